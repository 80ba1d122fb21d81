/*
 * Exercises the helpers that read, tidy, name and sort preset documents. Tests needing files use a
 * fixture that gives each of them a fresh home and a folder to write into; the rest work on
 * strings in memory. Reading goes through parseFile, which judges the file itself, or parseText,
 * which judges the text, and both answer null for a refusal. tidyValues then rewrites parameter
 * values in place, while presetName and writtenSize decide whether a name fits when written back.
 * Most tests are tables of cases, so a new rule usually means a new row.
 */
#include "presets/PresetFiles.h"
#include "plugin/PluginProcessor.h"
#include "presets/AppData.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolvakor::presets;

namespace
{
class PresetFiles : public ::testing::Test
{
protected:
    tolvakor::testing::TemporaryHome home;
    // Initialised from home, so it has to stay declared after it: members are built in declaration
    // order.
    juce::File folder = home.path().getChildFile ("files");

    // The member above only forms a path. The folder must be made before a test body writes into
    // it.
    void SetUp() override { folder.createDirectory(); }

    // The flags ask for UTF-8 without a byte order mark, and the null line ending leaves line
    // breaks as they are, so the file holds just the given text.
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // For content that must reach the disk byte for byte, such as broken UTF-8 or a document of
    // exact size.
    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A well-formed preset document padded with a comment to exactly `size` bytes.
    static juce::MemoryBlock documentOfSize (size_t size)
    {
        const juce::String head = "<TOLVAKOR_PRESET name=\"Big\"><!--";
        const juce::String tail = "--></TOLVAKOR_PRESET>";
        juce::MemoryBlock bytes;
        bytes.append (head.toRawUTF8(), head.getNumBytesAsUTF8());
        // The head is 32 bytes and the tail 21, so a size of 1048576 leaves 1048523 bytes of
        // padding. A size below 53 would wrap round, as the arithmetic is unsigned.
        const auto padding = size - head.getNumBytesAsUTF8() - tail.getNumBytesAsUTF8();
        juce::MemoryBlock pad (padding);
        pad.fillWith ('x');
        bytes.append (pad.getData(), pad.getSize());
        bytes.append (tail.toRawUTF8(), tail.getNumBytesAsUTF8());
        return bytes;
    }
};
} // namespace

TEST_F (PresetFiles, ApplicationDataFolderIsUnderTheUsersConfigFolder)
{
    // The expected path is built from the temporary home, so the lookup has to follow the home
    // that is in force while the test runs.
    EXPECT_EQ (
        tolvakor::appData::directory(),
        home.path().getChildFile (".config").getChildFile ("Kelvanmoor").getChildFile ("Tolvakor"));
    EXPECT_FALSE (tolvakor::appData::directory().exists()) << "never created by asking for it";
}

TEST_F (PresetFiles, TidyWritesEachValueSnappedWithItsStepsDecimals)
{
    PluginProcessor processor;
    struct Case
    {
        const char* id;
        const char* text;
        const char* expected;
    };
    // Each row gives the parameter, the raw text and the text expected after tidying. The text is
    // read as a number, brought into the range, snapped to the grid and printed. So "abc" on
    // lfoRate reads as 0, lies below the range and ends as 0.02, the range's start. The rows with
    // 1e999 and 1e300 differ on purpose: the first is infinite even as a double and becomes 0, the
    // second is finite and is clamped to 6.0. Whether a number is finite must therefore be judged
    // before it is narrowed to a float.
    const Case cases[] = {
        {"glideTime", "0.3", "0.3"}, // step 0.01: needless zeros dropped
        {"glideTime", "2", "2.0"},   // never without a decimal point
        {"ampDecay", "2886.12", "2886.12"},
        {"ampAttack", "7.97", "7.97"},
        {"chorusRate", "0.461", "0.461"}, // step 0.001: three decimals
        {"lfoRate", "1.23456", "1.235"},
        {"cleanupHz", "87.66", "87.7"}, // the grid starts at the range's start
        {"velocity", "0.25", "0.5"},    // half-way goes up
        {"outTrim", "-1.2", "-1.2"},
        {"outTrim", "-1.23", "-1.2"},
        {"outTrim", "100", "6.0"}, // clamped to the end
        {"outTrim", "-100", "-24.0"},
        {"tiltSubDb", "-0.004", "0.0"}, // never a negative zero
        {"tiltPivot", "44.6", "45.0"},  // step 1
        {"draskPos", "81.87", "81.87"},
        {"keytrack", "200", "200.0"},
        {"mode", "1", "1.0"}, // choices and switches: "1.0" and "0.0"
        {"mode", "0.7", "1.0"},
        {"shapeFlavor", "3.4", "3.0"},
        {"uniVoices", "9", "7.0"},
        {"chorusOn", "0", "0.0"},
        {"outTrim", "abc", "0.0"}, // no number reads as 0, then snapped
        {"lfoRate", "abc", "0.02"},
        {"outTrim", "", "0.0"},
        // Non-finite numbers count as no number at all.
        {"outTrim", "nan", "0.0"},
        {"outTrim", "inf", "0.0"},
        {"outTrim", "-inf", "0.0"},
        {"outTrim", "1e999", "0.0"},
        {"lfoRate", "NaN", "0.02"},
        {"mode", "inf", "0.0"},
        // A finite number beyond a float's range is just very large.
        {"outTrim", "1e300", "6.0"},
        {"outTrim", "-1e300", "-24.0"},
    };

    for (const auto& c : cases)
    {
        // A fresh tree for each case. The element owns its child, and tidyValues edits that child
        // in place, so the pointer stays good for reading the result.
        juce::XmlElement element ("TOLVAKOR");
        auto* param = element.createNewChildElement ("PARAM");
        param->setAttribute ("id", c.id);
        param->setAttribute ("value", c.text);
        tidyValues (element, processor.apvts);
        EXPECT_EQ (param->getStringAttribute ("value"), c.expected) << c.id << " " << c.text;
    }
}

TEST_F (PresetFiles, TidyLeavesUnknownAndValuelessElementsAlone)
{
    PluginProcessor processor;
    // Tag names match in any case but ids do not: the lower-case param is tidied to -1.2, while
    // the id outtrim matches no parameter and keeps -1.25. The PARAM without a value must not gain
    // one, and OTHER is skipped although its id is real.
    const auto element = parseText ("<TOLVAKOR>"
                                    "<param id=\"outTrim\" value=\"-1.25\"/>"
                                    "<PARAM id=\"noSuchThing\" value=\"1.2345\"/>"
                                    "<PARAM id=\"outtrim\" value=\"-1.25\"/>"
                                    "<PARAM id=\"res\"/>"
                                    "<OTHER id=\"res\" value=\"12.345\"/>"
                                    "</TOLVAKOR>");
    ASSERT_NE (element, nullptr);
    tidyValues (*element, processor.apvts);

    // One entry per child in document order. A null entry means the value attribute must be
    // absent, which is not the same as empty.
    const char* expected[] = {"-1.2", "1.2345", "-1.25", nullptr, "12.345"};
    int i = 0;
    for (auto* child : element->getChildIterator())
    {
        // The index moves on here, so the number printed on a failure counts from one.
        const auto* e = expected[i++];
        if (e == nullptr)
            EXPECT_FALSE (child->hasAttribute ("value"));
        else
            EXPECT_EQ (child->getStringAttribute ("value"), e) << i;
    }
}

TEST_F (PresetFiles, ParseFileReadsAPresetDocument)
{
    const auto file =
        write ("Good.tolvakor", "<?xml version=\"1.0\"?>\n<TOLVAKOR_PRESET name=\"Good\">\n"
                                "  <TOLVAKOR><PARAM id=\"res\" value=\"1.0\"/></TOLVAKOR>\n"
                                "</TOLVAKOR_PRESET>\n");
    // The declaration in front and the newline after the root must not get in the way.
    const auto root = parseFile (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "TOLVAKOR_PRESET");
    EXPECT_EQ (root->getStringAttribute ("name"), "Good");
    EXPECT_EQ (root->getNumChildElements(), 1) << "whitespace between elements is ignored";
}

TEST_F (PresetFiles, ParseFileRefusesWhatIsNoPresetDocument)
{
    // 1048576 is 1024 times 1024. The pair sits on both sides of the limit, which is inclusive.
    const auto exactly = writeBytes ("Exact.tolvakor", documentOfSize (1048576));
    const auto oneOver = writeBytes ("Over.tolvakor", documentOfSize (1048577));
    // Confirms the sizes on disk first, so that a failure further down speaks about parseFile and
    // not about the padding.
    ASSERT_EQ (exactly.getSize(), 1048576);
    ASSERT_EQ (oneOver.getSize(), 1048577);
    EXPECT_NE (parseFile (exactly), nullptr) << "a file of exactly 1 MiB is read";

    // Has the right extension, so the name alone cannot be what turns it away.
    auto folderNamedLikeAPreset = folder.getChildFile ("Folder.tolvakor");
    folderNamedLikeAPreset.createDirectory();

    const auto fifo = folder.getChildFile ("Fifo.tolvakor");
    // Opening a FIFO for reading normally blocks until a writer appears. If parseFile opened it
    // that way, this test would hang instead of failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto zeroLink = folder.getChildFile ("Zero.tolvakor");
    // The file the call is made on is the target, and the argument is the link to create.
    // /dev/zero never reaches an end, so reading until the end of the file would not finish.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));

    const auto loopA = folder.getChildFile ("LoopA.tolvakor");
    const auto loopB = folder.getChildFile ("LoopB.tolvakor");
    // The first link is made while its target does not exist yet, which symbolic links allow. The
    // second closes the circle, so neither path resolves to a file.
    ASSERT_TRUE (loopA.createSymbolicLink (loopB, true));
    ASSERT_TRUE (loopB.createSymbolicLink (loopA, true));

    // Acceptable on its own, so in the first two DOCTYPE rows it is the added text that causes the
    // refusal. The second row has it inside a comment and in lower case, which shows that the
    // search covers the raw text and ignores case.
    const auto body = juce::String ("<TOLVAKOR_PRESET name=\"x\"><TOLVAKOR/></TOLVAKOR_PRESET>");
    struct Case
    {
        const char* what;
        juce::File file;
    };
    const Case cases[] = {
        {"no path", juce::File()},
        {"nothing there", folder.getChildFile ("Missing.tolvakor")},
        {"one byte over 1 MiB", oneOver},
        {"a folder", folderNamedLikeAPreset},
        {"a FIFO", fifo},
        {"a link to /dev/zero", zeroLink},
        {"a link loop", loopA},
        {"DOCTYPE first", write ("D1.tolvakor", "<!DOCTYPE x [ <!ENTITY e \"e\"> ]>" + body)},
        {"doctype in lower case inside a comment",
         write ("D2.tolvakor", "<!-- <!doctype x> -->" + body)},
        {"DocType at the end", write ("D3.tolvakor", body + "<!DocType")},
        {"not well-formed", write ("Bad.tolvakor", "<TOLVAKOR_PRESET name=\"x\">")},
        {"empty", write ("Empty.tolvakor", "")},
        {"not XML", write ("Text.tolvakor", "just words")},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseFile (c.file), nullptr) << c.what;
}

TEST_F (PresetFiles, ParseFileFollowsALinkToARegularFile)
{
    const auto target = write ("Target.tolvakor", "<TOLVAKOR_PRESET name=\"Linked\"/>");
    const auto link = folder.getChildFile ("Link.tolvakor");
    // A link as such is no reason for refusal. What it leads to decides, unlike the links to a
    // device and to each other in the test above.
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const auto root = parseFile (link);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), "Linked");
}

TEST_F (PresetFiles, ParseFileSurvivesTextCutInsideACharacter)
{
    juce::MemoryBlock bytes;
    const juce::String text = "<TOLVAKOR_PRESET name=\"x";
    bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The lead byte announces four bytes but the file ends after two, so a decoder that trusted it
    // would run past the end of the data.
    const unsigned char cut[] = {0xf0, 0x9f}; // the start of a four-byte sequence
    bytes.append (cut, sizeof (cut));
    EXPECT_EQ (parseFile (writeBytes ("Cut.tolvakor", bytes)), nullptr);
}

TEST_F (PresetFiles, ParseTextRefusesBrokenUtf8EvenInAWholeDocument)
{
    // The control case: the two bytes c3 a9 form one valid character, so a name outside ASCII is
    // no ground for refusal.
    const char good[] = "<TOLVAKOR_PRESET name=\"Caf\xc3\xa9\"/>";
    EXPECT_NE (tolvakor::presets::parseText (juce::String::fromUTF8 (good)), nullptr);

    struct Case
    {
        const char* what;
        std::vector<unsigned char> name;
    };
    // Each name is broken in another way: too few bytes, a continuation byte with no lead, and a
    // lead byte followed by something that cannot continue it. The markup around them is complete,
    // so the bytes alone must cause the refusal.
    const Case cases[] = {
        {"cut four-byte sequence", {0xf0, 0x9f}},
        {"lone continuation byte", {0x80}},
        {"lead byte then ASCII", {0xc3, 'a'}},
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        // 23 and 3 are the lengths of the literals without their terminators. Counting a
        // terminator in would put a zero byte in the middle of the document.
        bytes.append ("<TOLVAKOR_PRESET name=\"", 23);
        bytes.append (c.name.data(), c.name.size());
        bytes.append ("\"/>", 3);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                                  static_cast<int> (bytes.getSize()));
        EXPECT_EQ (tolvakor::presets::parseText (text), nullptr) << c.what;
    }
}

TEST (PathLess, OrdersFoldersThenNamesIgnoringCase)
{
    struct Case
    {
        const char* folderA;
        const char* nameA;
        const char* folderB;
        const char* nameB;
        bool less;
    };
    // Each row asks whether A comes before B. Several pairs appear in both directions, because a
    // sort needs a strict order: if A is less, B must not be, and equal items give false both
    // ways. Folders are compared part by part after blank parts are dropped, so "A//B/" equals
    // "A/B" and the names x and y decide. In "Deep/Low" against "Deep/high" the first parts tie
    // and H comes before L, hence false.
    const Case cases[] = {
        {"", "Zed", "A", "Alpha", true}, // top level before every folder
        {"A", "Alpha", "", "Zed", false},
        {"A", "b", "a", "B", false}, // equal ignoring case: neither way
        {"a", "B", "A", "b", false},
        {"A/B", "x", "A", "y", false}, // a folder's own presets before its sub-folders
        {"A", "y", "A/B", "x", true},
        {" /A", "x", "A", "y", true}, // blank parts are dropped
        {"A//B/", "x", "A/B", "y", true},
        {"a", "x", "B", "a", true},           // folders decide before names
        {"AB", "x", "A_", "x", true},         // "_" sorts after the letters
        {"", "BoomPluck", "", "BooWa", true}, // "M" before "W"
        {"", "Da Sub", "", "DaSub2", true},   // a space before "S"
        {"", "Bass", "", "Bass 2", true},     // a prefix comes first
        {"", "Bass 2", "", "Bass", false},
        {"QUELM", "Punchy", "QUELM", "punchy", false},
        {"Deep/Low", "a", "Deep/high", "a", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (pathLess (c.folderA, c.nameA, c.folderB, c.nameB), c.less)
            << "(" << c.folderA << ", " << c.nameA << ") < (" << c.folderB << ", " << c.nameB
            << ")";
}

TEST (CompareIgnoringCase, UpperCasesEachCodePoint)
{
    EXPECT_EQ (compareIgnoringCase ("abc", "ABC"), 0);
    EXPECT_LT (compareIgnoringCase ("ab", "abc"), 0);
    // Shows that the folding goes to upper case: "_" is 0x5f, above "B" at 0x42 but below "b" at
    // 0x62. Folding to lower case would turn this result round, and the order of presets with it.
    EXPECT_GT (compareIgnoringCase ("a_", "ab"), 0);
    EXPECT_LT (compareIgnoringCase ("", "a"), 0);
}

TEST (ParseText, AcceptsOneCompleteShallowDocumentAndNothingElse)
{
    // Marks the bytes as UTF-8. Building a juce::String straight from a char pointer is meant for
    // plain ASCII.
    const auto utf8 = [] (const char* bytes)
    { return juce::String (juce::CharPointer_UTF8 (bytes)); };
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };
    juce::String deepest = "<A>", tooDeep = "<A>";
    // Starts at 1 because the root A already counts as a level, so deepest has exactly
    // maximumDepth levels.
    for (int i = 1; i < maximumDepth; ++i)
        deepest += "<b>";
    for (int i = 1; i < maximumDepth; ++i)
        deepest += "</b>";
    // Starts at 0 and so adds one more element, giving maximumDepth + 1 levels.
    for (int i = 0; i < maximumDepth; ++i)
        tooDeep += "<b>";
    for (int i = 0; i < maximumDepth; ++i)
        tooDeep += "</b>";
    // The root is closed last, which keeps both strings well-formed. Depth is then the one thing
    // that sets them apart.
    deepest += "</A>";
    tooDeep += "</A>";

    // Character rules are tested both raw and as references, since a reference could otherwise
    // bring in what the raw form may not: 55296 is 0xD800, the first surrogate, and 65535 is
    // U+FFFF. U+1FFFE is accepted, so the rule covers U+FFFE and U+FFFF themselves, not each code
    // point with that ending. An attribute given twice is refused because it leaves open which one
    // counts: in that row the id could be res or outTrim. The base64: prefix does not make a name
    // different for this purpose.
    const Case cases[] = {
        {"the declaration, comments and white space around the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a < b -->\r\n<A x='1'/>\r\n<!-- end "
         "-->\r\n",
         true},
        {"text, references and CDATA inside",
         "<A n=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F600;\">a &gt; b<![CDATA[<x>]]><B/></A >", true},
        // The framework's parser loops forever on text after an instruction inside an element.
        {"text after a processing instruction inside", "<A><B/><?pi x?>text</A>", false},
        {"a processing instruction inside", "<A><?pi x?><B/></A>", false},
        {"nesting to the limit", deepest, true},
        {"one level past it", tooDeep, false},
        {"cut inside the start tag", "<A", false},
        {"cut inside an attribute", "<A x=\"1", false},
        {"cut after the start tag", "<A>", false},
        {"cut inside a comment after the root", "<A/><!-- ", false},
        {"an element after the root", "<A/><B/>", false},
        {"text after the root", "<A/>x", false},
        {"a close tag that is not the open one's", "<A><B></A></B>", false},
        {"an unknown entity reference", "<A>&x;</A>", false},
        {"a reference that is not closed", "<A x=\"&amp\"/>", false},
        {"a numeric reference to no character", "<A>&#0;</A>", false},
        {"a numeric reference too long", "<A>&#x1234567890;</A>", false},
        {"a space before the tag name", "< A/>", false},
        {"a comment inside a tag", "<A <!-- x --> y=\"1\"/>", false},
        {"no space between attributes", "<A x=\"1\"y=\"2\"/>", false},
        {"an attribute twice", "<A><PARAM id=\"res\" value=\"1\" id=\"outTrim\" value=\"2\"/></A>",
         false},
        {"a raw < in an attribute", "<A x=\"<\"/>", false},
        {"empty", "", false},
        {"a raw surrogate", utf8 ("<A x=\"\xed\xa0\x80\"/>"), false},
        {"a surrogate as a reference", "<A x=\"&#55296;\"/>", false},
        {"a raw U+FFFE", utf8 ("<A>\xef\xbf\xbe</A>"), false},
        {"U+FFFE as a reference", "<A>&#xfffe;</A>", false},
        {"a raw U+FFFF in a comment", utf8 ("<A/><!-- \xef\xbf\xbf -->"), false},
        {"U+FFFF as a reference", "<A x=\"&#65535;\"/>", false},
        {"U+FFFD and U+1FFFE, raw and as references",
         utf8 ("<A x=\"\xef\xbf\xbd\xf0\x9f\xbf\xbe&#65533;&#x1fffe;\"/>"), true},
        {"an attribute again in its base64: form",
         "<A><PARAM base64:id=\"AAAA\" id=\"res\" value=\"1\"/></A>", false},
        {"a base64: attribute alone", "<A base64:x=\"AAAA\"/>", true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseText (c.text) != nullptr, c.accepted) << c.what;
}

TEST (WrittenSize, CountsTheBytesTheFrameworksWriterTakesForAnAttribute)
{
    struct Case
    {
        juce::String text;
        juce::int64 bytes;
    };
    // Sizes are those of the escaped text. ">" becomes &gt; and takes 4 bytes, a quote becomes
    // &quot; and takes 6, and a newline becomes &#10; and takes 5. Characters outside ASCII are
    // written as decimal references, so their cost follows the digits of the code point and not
    // their UTF-8 length: a two-byte letter takes 6 and a four-byte emoji 9.
    const Case cases[] = {
        {"", 0},
        {"Deep Bass", 9},
        {">", 4},
        {"\"", 6},
        {"&", 5},
        {"\n", 5},
        {juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 6},         // &#233;
        {juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80")), 9}, // &#128512;
    };
    for (const auto& c : cases)
        EXPECT_EQ (writtenSize (c.text), c.bytes) << c.text;
}

TEST (PresetName, IsTheRootsNameWhenItCanBeWrittenBack)
{
    // Builds a bare root with the given tag and name, so each check below varies just those two.
    const auto named = [] (const juce::String& tag, const juce::String& name)
    {
        juce::XmlElement root (tag);
        root.setAttribute ("name", name);
        return presetName (root);
    };
    // A quote takes 6 bytes when written, so this is the longest run of quotes within the limit.
    // If the limit were 100, it would be 16 quotes at 96 bytes, and a seventeenth would make 102.
    // Counting characters instead of written bytes would let the longer name through.
    const auto fits = juce::String::repeatedString ("\"", maximumNameBytes / 6);
    EXPECT_EQ (named ("TOLVAKOR_PRESET", "Deep"), "Deep");
    // The root's tag is matched without regard to case, but a different tag gives no name at all.
    EXPECT_EQ (named ("tolvakor_preset", "Deep"), "Deep");
    EXPECT_EQ (named ("OTHER", "Deep"), "");
    EXPECT_EQ (named ("TOLVAKOR_PRESET", fits), fits);
    EXPECT_EQ (named ("TOLVAKOR_PRESET", fits + "\""), "") << "written, it would pass the limit";
    // A missing attribute gives the same empty string as a wrong tag or an overlong name, so a
    // caller cannot tell these apart from the result.
    EXPECT_EQ (presetName (juce::XmlElement ("TOLVAKOR_PRESET")), "");
}
