/*
 * Exercises SettingsFile on real files in a temporary folder. Small helpers build settings
 * documents and encoded blocks, each test plants or changes a file, opens it through the fixture,
 * and then checks both the values in memory and the bytes left on disk. Two tests run their body
 * in a forked child, because dropped privileges and a file-size limit must not outlive them, and
 * read the result from its exit code. The last test feeds the block check directly and needs no
 * file.
 */
#include "standalone/SettingsFile.h"

#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using tolvakor::standalone::SettingsFile;

// An unreadable or absent file gives a marker text instead of an empty string, so a comparison
// cannot mistake it for an empty file.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData (block))
        return "<missing>";
    return block.toString().toStdString();
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // A failed assertion returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// A settings document as the framework lays it out, each value stored as text.
std::string document (std::initializer_list<std::pair<const char*, juce::String>> values)
{
    juce::XmlElement root ("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* child = root.createNewChildElement ("VALUE");
        child->setAttribute ("name", key);
        // Writing the element out escapes markup characters. A value such as "<a>" therefore stays
        // attribute text, and a deeply nested value does not make the document itself deep.
        child->setAttribute ("val", value);
    }
    return root.toString().toStdString();
}

// The encoding is the decimal byte count, a dot, then one character for each started group of six
// bits. One byte gives "1." and 2 characters; 40 bytes are 320 bits and give "40." and 54
// characters.
juce::String blockOf (size_t size, char fill = 'x')
{
    juce::MemoryBlock block (size);
    block.fillWith (static_cast<juce::uint8> (fill));
    return block.toBase64Encoding();
}

// All opening tags come before the closing ones, so `depth` is a true nesting level: 2 gives
// "<a><a></a></a>".
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // Supplies only an unused path; SetUp turns that path into a directory. The members below are
    // derived from it in turn, so their order of declaration matters.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::File location = folder.getChildFile ("Tolvakor.settings");
    juce::File aside = SettingsFile::setAsidePath (location);

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override
    {
        ::chmod (location.getFullPathName().toRawUTF8(), 0644);
        // Recursive because a test may leave a directory where the file set aside would go.
        folder.deleteRecursively();
    }

    // A positive delay postpones writing, zero writes on each change, and a negative one leaves it
    // without a timer, for tests that call save themselves.
    static juce::PropertiesFile::Options options (int delayMs = 3000)
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Tolvakor";
        o.filenameSuffix = ".settings";
        o.millisecondsBeforeSaving = delayMs;
        return o;
    }

    std::unique_ptr<SettingsFile> open (int delayMs = 3000)
    {
        return std::make_unique<SettingsFile> (location, options (delayMs));
    }

    // Everything in the folder but the settings file and the file set aside.
    juce::StringArray leftOvers() const
    {
        // Two passes are needed: the first skips hidden entries, the second asks for names
        // starting with a dot. A temporary file left by a broken save shows up here either way.
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (
                 folder, false, "*",
                 juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getFileName());
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*"))
            names.add (entry.getFile().getFileName());
        names.removeString (location.getFileName());
        names.removeString (aside.getFileName());
        return names;
    }

    // Runs `body` in a child process and returns its exit code (-1 when it did not exit).
    template <typename Body>
    static int inChild (Body body)
    {
        // Output still buffered at the fork would be printed by both processes.
        std::fflush (nullptr);
        const auto child = ::fork();
        // Leaving through _exit keeps the child from running the test program's own shutdown.
        // Expectations recorded in the child would not reach the parent, so a body reports through
        // its return value.
        if (child == 0)
            ::_exit (body());

        int status = 0;
        // A child killed by a signal did not exit normally, so a crash becomes -1 and cannot pass
        // for one of the body's codes.
        if (child < 0 || ::waitpid (child, &status, 0) != child || !WIFEXITED (status))
            return -1;
        return WEXITSTATUS (status);
    }
};

// Each damaged file as a user could find it: either set aside whole with the defaults used, or
// read with only its undecodable values left out. Whatever is read, the framework's wrapper then
// decodes the state and the device setup exactly as it does at start-up.
TEST_F (SettingsFileTest, damagedFilesNeverCrashTheStartAndLoseNothingSaved)
{
    // The damaged variants are cut from this one block, "40." and 54 characters. Dropping three
    // leaves 51, and replacing index 5 hits the third character after the dot.
    const auto good = blockOf (40);
    const auto fullDocument = document ({{"filterState", good}, {"windowX", "120"}});

    struct Case
    {
        const char* what;
        std::string bytes;
        // When this is true no value at all may survive; when false, windowX must still read 120
        // even if the state was dropped.
        bool setAside;
        bool keepsState;
    };
    const Case cases[] = {
        {"an intact file", fullDocument, false, true},
        {"nesting 40000 levels deep",
         "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowX\" val=\"120\"/>" +
             nested (40000) + "</PROPERTIES>",
         true, false},
        {"a negative size prefix", document ({{"filterState", "-1.ABCD"}, {"windowX", "120"}}),
         false, false},
        {"a huge size prefix", document ({{"filterState", "2000000000.ABCD"}, {"windowX", "120"}}),
         false, false},
        {"a size prefix beyond the state limit",
         document ({{"filterState",
                     blockOf (static_cast<size_t> (tolvakor::presets::maximumFileBytes + 1))},
                    {"windowX", "120"}}),
         false, false},
        {"fewer characters than the size needs",
         document ({{"filterState", good.dropLastCharacters (3)}, {"windowX", "120"}}), false,
         false},
        {"more characters than the size needs",
         document ({{"filterState", good + "AAAA"}, {"windowX", "120"}}), false, false},
        {"characters outside the alphabet",
         document ({{"filterState", good.replaceSection (5, 1, "*")}, {"windowX", "120"}}), false,
         false},
        {"no size prefix", document ({{"filterState", "ABCD"}, {"windowX", "120"}}), false, false},
        {"a deeply nested device setup",
         document ({{"filterState", good}, {"windowX", "120"}, {"audioSetup", nested (40000)}}),
         false, true},
        {"a device setup holding text beside elements",
         ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"filterState\" val=\"" + good +
          "\"/><VALUE name=\"windowX\" val=\"120\"/><VALUE name=\"audioSetup\"><DEVICESETUP>"
          "text<MIDIINPUT><A/></MIDIINPUT></DEVICESETUP></VALUE></PROPERTIES>")
             .toStdString(),
         false, true},
        {"a file cut short", fullDocument.substr (0, fullDocument.size() / 2), true, false},
        {"another document", "<TOLVAKOR_PRESET name=\"x\"/>", true, false},
        {"bytes that are no text", std::string ("PROP\xff\xfe\x01\x02", 8), true, false},
        {"a file larger than any settings", std::string (SettingsFile::maximumBytes + 1, ' '), true,
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one folder, so what an earlier case set aside must go before this one is
        // judged.
        aside.deleteFile();
        writeBytes (location, c.bytes);

        ::testing::internal::CaptureStderr();
        // Reading and setting aside happen while the object is constructed, so capturing stderr
        // around this call gets the whole report.
        auto settings = open();
        const auto errors = ::testing::internal::GetCapturedStderr();

        // What the standalone wrapper does with the values it finds.
        juce::MemoryBlock state;
        // Requiring a size above zero keeps a value that was left out from counting as a restored
        // state.
        const auto decoded =
            state.fromBase64Encoding (settings->getValue ("filterState")) && state.getSize() > 0;
        // Holds for every row: the key is either absent or carries a setup that must be refused.
        EXPECT_EQ (settings->getXmlValue ("audioSetup"), nullptr);

        EXPECT_EQ (decoded, c.keepsState);
        if (c.keepsState)
        {
            EXPECT_EQ (state.toBase64Encoding(), good);
        }

        if (c.setAside)
        {
            // The damaged file is moved, not copied, which leaves its old path free for the next
            // save.
            EXPECT_FALSE (location.exists());
            EXPECT_TRUE (bytesOf (aside) == c.bytes) << "the unreadable file is kept whole";
            EXPECT_NE (errors.find (aside.getFullPathName().toStdString()), std::string::npos)
                << errors;
            EXPECT_TRUE (settings->getAllProperties().getAllKeys().isEmpty());
        }
        else
        {
            EXPECT_FALSE (aside.exists());
            EXPECT_EQ (errors, "");
            EXPECT_EQ (settings->getIntValue ("windowX"), 120) << "the rest of the file counts";
        }

        // The next write makes a new file and leaves the one set aside alone.
        settings->setValue ("windowY", 90);
        EXPECT_TRUE (settings->save());
        // A second object reads from disk, so the value cannot come from the memory of the one
        // that wrote it.
        EXPECT_EQ (open()->getIntValue ("windowY"), 90);
        if (c.setAside)
        {
            EXPECT_TRUE (bytesOf (aside) == c.bytes);
        }
    }
}

TEST_F (SettingsFileTest, anOlderFileSetAsideIsReplaced)
{
    writeBytes (aside, "older");
    // An element that is never closed is enough to make the document unreadable.
    writeBytes (location, "<PROPERTIES>");

    ::testing::internal::CaptureStderr();
    // The returned object is dropped at once; constructing it already does the replacing.
    open();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (bytesOf (aside), "<PROPERTIES>");
}

TEST_F (SettingsFileTest, aFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // A folder in the way, with something in it: the rename fails even for the superuser.
    ASSERT_TRUE (aside.getChildFile ("keep").create());
    const std::string damaged = "<PROPERTIES><VALUE name=\"windowX\" val=\"1";
    writeBytes (location, damaged);

    ::testing::internal::CaptureStderr();
    {
        // With no delay there are three chances to overwrite: setValue, the explicit save and the
        // closing of the object. The inner scope ends before the checks so that all three have
        // passed.
        auto settings = open (0);
        settings->setValue ("windowX", 300);
        EXPECT_FALSE (settings->save());
    }
    const auto errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (bytesOf (location), damaged);
    EXPECT_NE (errors.find ("left as it is"), std::string::npos) << errors;
    EXPECT_TRUE (leftOvers().isEmpty()) << leftOvers().joinIntoString (", ").toStdString();
}

TEST_F (SettingsFileTest, aFileThatCannotBeOpenedIsSetAsideNotReplaced)
{
    const auto saved = document ({{"windowX", "120"}, {"filterState", blockOf (64)}});
    writeBytes (location, saved);
    // Mode 0 blocks reading the content, while renaming depends on the folder's permissions, which
    // the next line opens to other users.
    ASSERT_EQ (::chmod (location.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    // Permissions bind only an ordinary user, so the superuser runs this as "nobody".
    const auto code = inChild (
        [this]
        {
            // The group has to change first, since after setuid the process no longer has the
            // right to do it. Code 3 means the precondition could not be set up, not that
            // SettingsFile misbehaved.
            if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
                return 3;
            if (::access (location.getFullPathName().toRawUTF8(), R_OK) == 0)
                return 3;

            SettingsFile settings (location, options (0));
            // Code 4 means a value was read from a file that should be unreadable, and 5 below
            // means the save failed.
            if (settings.getValue ("windowX").isNotEmpty())
                return 4;
            settings.setValue ("windowY", 90);
            return settings.save() ? 0 : 5;
        });
    ASSERT_NE (code, 3) << "the file could not be made unreadable";
    EXPECT_EQ (code, 0);

    ::chmod (aside.getFullPathName().toRawUTF8(), 0644);
    // The moved file kept mode 0, hence the chmod before its bytes can be compared.
    EXPECT_EQ (bytesOf (aside), saved) << "the session that could not be read is still there";
    EXPECT_EQ (open()->getIntValue ("windowY"), 90);
}

TEST_F (SettingsFileTest, aFailedWriteLeavesTheOldFileWholeAndIsReportedAsAFailure)
{
    const auto saved = document ({{"windowX", "120"}, {"filterState", blockOf (600)}});
    writeBytes (location, saved);

    const auto code = inChild (
        [this]
        {
            // By default this signal ends the process when a write passes the limit; ignored, the
            // write returns an error that save can report.
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit small {1000, 1000};
            if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
                return 3;

            SettingsFile settings (location, options (-1));
            // 2000 bytes encode to 2667 characters, well over the 1000-byte limit, so the new file
            // cannot be completed.
            settings.setValue ("filterState", blockOf (2000));
            return settings.save() ? 1 : 0;
        });

    // Here 1 means save claimed success, 3 that the limit could not be set and -1 that the child
    // was killed.
    EXPECT_EQ (code, 0) << "a write cut short is not a success";
    EXPECT_EQ (bytesOf (location), saved);
    EXPECT_TRUE (leftOvers().isEmpty()) << leftOvers().joinIntoString (", ").toStdString();
}

TEST_F (SettingsFileTest, settingsTooLargeToReadBackAreNotWritten)
{
    const auto saved = document ({{"windowX", "120"}});
    writeBytes (location, saved);

    ::testing::internal::CaptureStderr();
    {
        auto settings = open();
        // The value alone has maximumBytes characters, so the markup around it pushes the document
        // over the limit at which reading would set it aside.
        settings->setValue (
            "lastStateFile",
            juce::String::repeatedString ("a", static_cast<int> (SettingsFile::maximumBytes)));
        EXPECT_FALSE (settings->save());
    }
    const auto errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (bytesOf (location), saved);
    EXPECT_NE (errors.find ("could not be saved"), std::string::npos) << errors;
}

// Whatever is written reads back as the same values, in the framework's layout: the device
// setup as a nested element, everything else as text.
TEST_F (SettingsFileTest, whatIsWrittenReadsBackUnchanged)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1,0,0");

    const juce::StringPairArray expected = [&]
    {
        juce::StringPairArray values;
        values.set ("filterState", blockOf (3000, 'q'));
        values.set ("audioSetup",
                    setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        // Markup characters, both kinds of quotes, a newline and a tab have to survive being
        // stored in an attribute.
        values.set ("lastStateFile", "/home/u/<odd> & \"quoted\" 'name'\n\ttab");
        // Well-formed markup under another key must stay text and not become a nested element.
        values.set ("looksLikeXml", "<a>" + juce::String (nested (20)) + "</a>");
        values.set ("windowX", "-40");
        return values;
    }();

    {
        auto settings = open (0);
        for (const auto& key : expected.getAllKeys())
            settings->setValue (key, expected[key]);
        EXPECT_FALSE (settings->needsToBeSaved()) << "written at once with no delay";
    }

    const auto text = bytesOf (location);
    // A literal "<" proves a real element; a setup stored as text would have it escaped.
    EXPECT_NE (text.find ("<DEVICESETUP"), std::string::npos) << text;
    EXPECT_NE (tolvakor::presets::parseText (juce::String (text)), nullptr);

    const auto again = open();
    EXPECT_EQ (again->getAllProperties(), expected);
    EXPECT_NE (again->getXmlValue ("audioSetup"), nullptr);
    EXPECT_TRUE (leftOvers().isEmpty()) << leftOvers().joinIntoString (", ").toStdString();
}

TEST_F (SettingsFileTest, aChangeIsWrittenLaterOrWhenTheFileCloses)
{
    {
        auto settings = open();
        settings->setValue ("windowX", 12);
        EXPECT_FALSE (location.exists()) << "not before the delay";
        EXPECT_TRUE (settings->needsToBeSaved());
        EXPECT_TRUE (settings->saveIfNeeded());
        EXPECT_FALSE (settings->needsToBeSaved());
        EXPECT_EQ (open()->getIntValue ("windowX"), 12);

        // This change is still waiting for its delay when the scope ends, so only closing the
        // object can write it.
        settings->setValue ("windowX", 13);
    }
    EXPECT_EQ (open()->getIntValue ("windowX"), 13);
}

TEST (SettingsFileBlocks, onlyBlocksTheDecoderTakesWholeAreDecodable)
{
    struct Case
    {
        juce::String text;
        bool decodable;
    };
    // One byte needs exactly two characters, which rules out "1.A" and "1.ABC". 4294967297 is 2^32
    // + 1 and would wrap to 1 in 32 bits, making "AB" look like a fitting length; the 20-digit
    // count exceeds even 64 bits. A sign or a leading space is refused although many number
    // parsers accept it.
    const Case cases[] = {
        {blockOf (1), true},
        {blockOf (9), true},
        {blockOf (static_cast<size_t> (tolvakor::presets::maximumFileBytes)), true},
        {"", false},
        {".", false},
        {"0.", false},
        {"-1.ABCD", false},
        {"+1.AB", false},
        {" 1.AB", false},
        {"1.ABC", false},
        {"1.A", false},
        {"99999999999999999999.AB", false},
        {"4294967297.AB", false},
        {"1.A?", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsFile::isDecodableBlock (c.text), c.decodable) << c.text.toStdString();
}
} // namespace
