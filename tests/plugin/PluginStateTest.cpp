/*
 * Saves and restores the plugin's state and checks what survives: parameter values, the current
 * preset, the host's program number and the editor scale. Tests build a state block from text or
 * take one from save, feed it to restore and compare the processor before and after. A fixture
 * gives each test a temporary preset folder and a processor that is often replaced halfway, so
 * that what is read back can only have come from the block. Refused blocks must leave everything
 * as it was, and accepted ones must save to a form that restores again. Several tests also compare
 * the preset folder, since a restore must not touch the files.
 */
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/FolderSnapshot.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Also the index of the first user preset, because user entries follow the factory ones in the
// list. The last factory index, 33, is what the host sees as the program while a user preset is
// current.
constexpr int factoryCount = 34;

// A state block in the framework's wrapper: magic, length, text, zero byte. The length field
// can be given to make a block that lies about its text.
juce::MemoryBlock block (const juce::String& text, std::optional<juce::int32> length = {},
                         juce::uint32 magic = 0x21324356)
{
    // The integers are written little-endian, so the default magic comes out as the bytes "VC2!".
    // Header and closing zero add 9 bytes to the text, a number that the tests below use to find
    // the text again. The length counts UTF-8 bytes, not characters.
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    out.writeInt (length ? *length : static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Pastes both arguments in unescaped, so that a test can write attributes and children which a
// proper XML writer would not produce.
juce::String stateText (const juce::String& rootAttributes, const juce::String& params = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOLVAKOR " + rootAttributes + ">" + params +
           "</TOLVAKOR>";
}

class PluginState : public ::testing::Test
{
protected:
    // The order of these members matters: the home must exist before the preset folder is taken
    // from it and before the processor is built, and it must outlive the processor when the test
    // ends.
    tolvakor::testing::TemporaryHome home;
    juce::File presets = home.presetFolder();
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    // Looks the processor up afresh on each call, because tests replace it. A reference kept from
    // before a replacement would dangle.
    PluginProcessor& p() { return *processor; }

    // Gives the value in the parameter's own units rather than the 0 to 1 that the host sees.
    float value (const char* id)
    {
        auto* parameter = p().apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    // Takes the same way as a change from the host, so the preset manager can notice the edit and
    // report the preset as dirty.
    void set (const char* id, float v)
    {
        auto* parameter = p().apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }

    void restore (const juce::MemoryBlock& b)
    {
        p().setStateInformation (b.getData(), static_cast<int> (b.getSize()));
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock b;
        p().getStateInformation (b);
        return b;
    }

    // The name inside the file is independent of the file's own name, which the tests on equal
    // names and on slashes need. Only the res value is stored. The strings go in unescaped.
    void writePreset (const juce::String& relativePath, const juce::String& name, float res)
    {
        auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<TOLVAKOR_PRESET name=\"" + name +
                              "\"><TOLVAKOR><PARAM id=\"res\" value=\"" + juce::String (res) +
                              "\"/></TOLVAKOR></TOLVAKOR_PRESET>");
    }

    // Everything a restore may change, to compare before and after a refused block.
    struct Snapshot
    {
        std::vector<float> values;
        // current is an index into the whole preset list, while program is the number shown to the
        // host. They differ when a user preset is loaded, so both are compared.
        int current, program;
        float scale;
        bool operator== (const Snapshot& o) const
        {
            return values == o.values && current == o.current && program == o.program &&
                   scale == o.scale;
        }
    };

    Snapshot snapshot()
    {
        Snapshot s {{}, p().presetManager.current, p().getCurrentProgram(), p().editorScale.load()};
        for (auto* parameter : p().getParameters())
            s.values.push_back (parameter->getValue());
        return s;
    }
};
} // namespace

TEST_F (PluginState, BlockIsTheFrameworksXmlWrapperAroundOneLineOfText)
{
    p().editorScale.store (0.75f);
    ASSERT_TRUE (p().presetManager.load (1));
    const auto b = save();

    // 4 bytes of magic, 4 of length and the closing zero make 9, so anything larger holds some
    // text. The length field counts the text alone.
    ASSERT_GT (b.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (b.getData());
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4),
               static_cast<juce::uint32> (b.getSize() - 9));
    EXPECT_EQ (bytes[b.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8),
                                              static_cast<int> (b.getSize() - 9));
    EXPECT_TRUE (text.startsWith (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
        "<TOLVAKOR program=\"1\" presetPath=\"Bylines\" editorScale=\"0.75\">"
        "<PARAM id=\"ampAttack\" value=\"7.97\"/><PARAM id=\"ampDecay\" value=\"2886.12\"/>"))
        << text;
    EXPECT_TRUE (text.endsWith ("<PARAM id=\"wheelToRes\" value=\"0.0\"/></TOLVAKOR>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (text.initialSectionNotContaining ("\n"), text);

    // The children stand in ascending byte order of their ids, every value tidied.
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), tolvakor::parameters::numParameters);
    juce::String previous;
    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        // The comparison is strict, so it also rules out the same id twice. Together with the
        // count above, each parameter appears exactly once.
        EXPECT_LT (previous.compare (id), 0) << id;
        previous = id;
    }
}

TEST_F (PluginState, FreshStateRoundTripsIntoAFreshProcessor)
{
    const auto b = save();
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8,
                                              static_cast<int> (b.getSize() - 9));
    EXPECT_TRUE (
        text.contains ("<TOLVAKOR program=\"0\" presetPath=\"Init\" editorScale=\"1.0\">"));

    // A second processor, built while the first still holds the state, must end up on Init with
    // the defaults and without counting as edited.
    PluginProcessor other;
    other.setStateInformation (b.getData(), static_cast<int> (b.getSize()));
    EXPECT_EQ (other.presetManager.current, 0);
    EXPECT_EQ (other.getCurrentProgram(), 0);
    EXPECT_FALSE (other.presetManager.isDirty());
    for (auto* parameter : other.getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
}

TEST_F (PluginState, EditedPresetComesBackEditedAtItsScale)
{
    ASSERT_TRUE (p().presetManager.load (7));
    // The three values have two, one and three decimals, so the text must keep at least three for
    // them to come back unchanged.
    set ("res", 12.34f);
    set ("outTrim", -2.5f);
    set ("lfoRate", 1.235f);
    p().editorScale.store (1.25f);
    const auto b = save();

    // Starts from a new processor, so the edits can only return through the block. It must report
    // them as edits of preset 7, since they differ from what that preset holds.
    processor = std::make_unique<PluginProcessor>();
    restore (b);
    EXPECT_EQ (p().presetManager.current, 7);
    EXPECT_EQ (p().getCurrentProgram(), 7);
    EXPECT_FLOAT_EQ (p().editorScale.load(), 1.25f);
    EXPECT_FLOAT_EQ (value ("res"), 12.34f);
    EXPECT_FLOAT_EQ (value ("outTrim"), -2.5f);
    EXPECT_FLOAT_EQ (value ("lfoRate"), 1.235f);
    EXPECT_TRUE (p().presetManager.isDirty());
}

TEST_F (PluginState, RestoreFindsThePresetByPathFirst)
{
    // User entries follow the factory ones: the two "Twin" files at the top level (34, 35),
    // then the folder Many (36..43), then Mine (44).
    writePreset ("Twin1.tolvakor", "Twin", 11.0f);
    writePreset ("Twin2.tolvakor", "Twin", 22.0f);
    for (int i = 0; i < 8; ++i)
        writePreset ("Many/P" + juce::String (i) + ".tolvakor", "P" + juce::String (i),
                     static_cast<float> (i));
    writePreset ("Mine/Deep.tolvakor", "Deep", 71.0f);
    const auto& entries = p().presetManager.list();
    // 34 factory presets, two Twins, eight in Many and one in Mine make 45. Many starts at 36, so
    // index 40 is P4. These checks pin the numbers that the table below relies on.
    ASSERT_EQ (entries.size(), static_cast<size_t> (factoryCount + 11));
    ASSERT_EQ (entries[34].name, "Twin");
    ASSERT_EQ (entries[35].name, "Twin");
    ASSERT_EQ (entries[40].name, "P4");
    ASSERT_EQ (p().presetManager.entries[44].folder, "Mine");

    struct Case
    {
        const char* what;
        juce::String attributes;
        // The host's program is the index itself up to 33, and stays at 33 for each user preset.
        int current, program;
    };
    // The path is tried first and the index only settles what is left open. Both Twin files match
    // the path "Twin", so index 35 picks the second, while index 2 is no match and the first one,
    // 34, is taken. With an unmatched path a factory index is kept, but 36 is not: user indices
    // shift with the files in the folder. An empty path trusts the index, and an index outside the
    // list ends at Init.
    const Case cases[] = {
        {"path beats program", "program=\"1\" presetPath=\"Mine/Deep\"", 44, 33},
        {"the file's own path", "program=\"1\" presetPath=\"Mine/Deep.tolvakor\"", 44, 33},
        {"a file path wins over a stale index", "program=\"34\" presetPath=\"Twin2.tolvakor\"", 35,
         33},
        {"path of a factory preset", "program=\"40\" presetPath=\"QUELM/Punchy\"", 30, 30},
        {"unmatched path keeps a factory index", "program=\"5\" presetPath=\"Gone\"", 5, 5},
        {"unmatched path with a user index falls back to Init",
         "program=\"36\" presetPath=\"Gone\"", 0, 0},
        {"several matches: the stored index decides", "program=\"35\" presetPath=\"Twin\"", 35, 33},
        {"several matches: otherwise the first", "program=\"2\" presetPath=\"Twin\"", 34, 33},
        {"empty path: the index alone", "program=\"40\" presetPath=\"\"", 40, 33},
        {"index beyond the list", "program=\"400\"", 0, 0},
        {"negative index", "program=\"-1\"", 0, 0},
        {"overflowing index saturates", "program=\"99999999999999999999999\"", 0, 0},
        {"overflowing negative index", "program=\"-99999999999999999999999\"", 0, 0},
        {"index read like atoi", "program=\"  +7xyz\"", 7, 7},
        {"no digits reads 0", "program=\"abc\"", 0, 0},
        {"no program at all", "", 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a new processor, so neither the preset nor the values of the previous
        // case can make it pass.
        processor = std::make_unique<PluginProcessor>();
        restore (block (
            stateText (c.attributes,
                       "<PARAM id=\"res\" value=\"50.0\"/><PARAM id=\"knock\" value=\"5.0\"/>")));
        EXPECT_EQ (p().presetManager.current, c.current);
        EXPECT_EQ (p().getCurrentProgram(), c.program);
        // The stored values always win over the preset's own.
        EXPECT_FLOAT_EQ (value ("res"), 50.0f);
        EXPECT_FLOAT_EQ (value ("knock"), 5.0f);
        EXPECT_EQ (value ("outTrim"), -6.0f)
            << "a value the state does not mention keeps its default";
    }
}

TEST_F (PluginState, FallbackAppliesTheValuesAsInitWithAFreshBaseline)
{
    // No user presets exist here, so index 40 lies beyond the 34 entries and Init takes over.
    restore (
        block (stateText ("program=\"40\" presetPath=\"\"", "<PARAM id=\"res\" value=\"50.0\"/>")));
    EXPECT_EQ (p().presetManager.current, 0);
    EXPECT_EQ (p().getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value ("res"), 50.0f);
    // The restored values become the baseline of this fallback, so the sound does not count as
    // edited, although res is not Init's own. When a block names Init itself, the same kind of
    // difference does count as an edit.
    EXPECT_FALSE (p().presetManager.isDirty());
}

TEST_F (PluginState, EditorScaleIsClampedAndNonFiniteCountsAsMissing)
{
    struct Case
    {
        const char* attribute;
        float scale;
    };
    // The accepted range is 0.5 to 1.5, and a missing scale means 1.0. 1e999 overflows to infinity
    // when read, so it counts as missing and is not clamped to 1.5.
    const Case cases[] = {
        {"", 1.0f},
        {"editorScale=\"3\"", 1.5f},
        {"editorScale=\"0.1\"", 0.5f},
        {"editorScale=\"-2\"", 0.5f},
        {"editorScale=\"0.8\"", 0.8f},
        {"editorScale=\"nan\"", 1.0f},
        {"editorScale=\"inf\"", 1.0f},
        {"editorScale=\"-inf\"", 1.0f},
        {"editorScale=\"1e999\"", 1.0f},
        {"editorScale=\"wide\"", 0.5f}, // not a number reads as 0, then clamped
    };
    for (const auto& c : cases)
    {
        // None of the cases expects 1.2, so a restore that left the scale alone would fail.
        p().editorScale.store (1.2f);
        restore (block (stateText (c.attribute)));
        EXPECT_FLOAT_EQ (p().editorScale.load(), c.scale) << c.attribute;
    }
}

TEST_F (PluginState, NonFiniteStoredValuesCountAsZero)
{
    restore (block (stateText (
        "", "<PARAM id=\"outTrim\" value=\"nan\"/><PARAM id=\"res\" value=\"inf\"/>"
            "<PARAM id=\"lfoRate\" value=\"1e999\"/><PARAM id=\"mode\" value=\"-inf\"/>")));
    // Zero here is the number and not the default, which is -6 for outTrim. It still passes
    // through the parameter's range, so lfoRate ends at its minimum of 0.02.
    EXPECT_FLOAT_EQ (value ("outTrim"), 0.0f);
    EXPECT_FLOAT_EQ (value ("res"), 0.0f);
    EXPECT_FLOAT_EQ (value ("lfoRate"), 0.02f);
    EXPECT_FLOAT_EQ (value ("mode"), 0.0f);
    for (auto* parameter : p().getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

TEST_F (PluginState, AcceptsALowerCaseRootAndALengthBeyondTheBlock)
{
    restore (block ("<tolvakor><PARAM id=\"res\" value=\"40.0\"/></tolvakor>"));
    EXPECT_FLOAT_EQ (value ("res"), 40.0f);
    // However the root was spelled in the block, the live state keeps its upper-case type.
    EXPECT_EQ (p().apvts.state.getType().toString(), "TOLVAKOR");

    // The length field claims a million bytes, far more than the block has. Reading must stop at
    // the end of the data and still accept the text, which is complete.
    restore (block (stateText ("", "<PARAM id=\"res\" value=\"41.0\"/>"), 1000000));
    EXPECT_FLOAT_EQ (value ("res"), 41.0f);
}

TEST_F (PluginState, RefusedAndHostileBlocksChangeNothing)
{
    ASSERT_TRUE (p().presetManager.load (3));
    p().setCurrentProgram (3);
    // Edits the preset after loading it, so that even a mere reload of preset 3 would show up as a
    // change in the snapshot.
    set ("res", 33.0f);
    p().editorScale.store (0.9f);
    const auto before = snapshot();

    // On its own this is a valid state that would change the program, the scale and res. The cases
    // below each spoil it or its wrapper in one way, so a wrong acceptance is visible.
    const auto good =
        stateText ("program=\"1\" editorScale=\"1.3\"", "<PARAM id=\"res\" value=\"1.0\"/>");

    juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each entity refers ten times to the one before it, so lol9 stands for 10^9 copies of a
    // three-letter word, about three billion characters, from a text of well under a kilobyte per
    // level.
    for (int i = 1; i < 10; ++i)
    {
        laughs << "<!ENTITY lol" << i << " \"";
        for (int j = 0; j < 10; ++j)
            laughs << "&lol" << (i == 1 ? juce::String() : juce::String (i - 1)) << ";";
        laughs << "\">";
    }
    laughs << "]><TOLVAKOR program=\"1\">&lol9;</TOLVAKOR>";

    // The header and text stay valid and only zero bytes follow. The size limit therefore has to
    // apply to the whole block and not just to the length field.
    juce::MemoryBlock huge = block (good);
    {
        juce::MemoryBlock padding (1048576, true);
        huge.append (padding.getData(), padding.getSize());
    }

    juce::MemoryBlock truncatedCharacter = block ("<TOLVAKOR program=\"1\"/>");
    // Keeps only the magic and the length, then appends text without a closing zero. The last two
    // bytes begin a four-byte UTF-8 character, so a decoder that trusts the lead byte would read
    // past the end. The length field, the second 32-bit word, claims 500 bytes, so it does not
    // stop the reader either.
    truncatedCharacter.setSize (8);
    {
        const unsigned char text[] = {'<', 'T', 'O', 'L', 'V', 'A', 'K', 'O', 'R', '>', 0xf0, 0x9f};
        truncatedCharacter.append (text, sizeof (text));
        static_cast<juce::uint32*> (truncatedCharacter.getData())[1] = 500;
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // The doctype variants drop the XML declaration first, so that the DOCTYPE stands at the very
    // start. It is refused in any letter case and even inside a comment, where XML would ignore
    // it. The last three hold characters that XML 1.0 does not allow, so a state saved from them
    // could not be read back.
    const std::vector<Case> cases = {
        {"nothing", {}},
        {"eight bytes", juce::MemoryBlock (block (good).getData(), 8)},
        {"another magic", block (good, {}, 0x12345678)},
        {"length 0", block (good, 0)},
        {"negative length", block (good, -5)},
        {"zero byte first", block (juce::String(), 10)},
        {"not XML", block ("just some words")},
        {"not well-formed", block ("<TOLVAKOR program=\"1\">")},
        {"another root", block ("<OTHER program=\"1\"><PARAM id=\"res\" value=\"1.0\"/></OTHER>")},
        {"a DOCTYPE",
         block ("<!DOCTYPE TOLVAKOR>" + good.fromFirstOccurrenceOf ("?>", false, false))},
        {"a doctype in lower case",
         block ("<!doctype TOLVAKOR>" + good.fromFirstOccurrenceOf ("?>", false, false))},
        {"a DocType inside a comment",
         block ("<!-- <!DocType x> -->" + good.fromFirstOccurrenceOf ("?>", false, false))},
        {"billion laughs", block (laughs)},
        {"over 1 MiB", huge},
        {"text cut inside a character", truncatedCharacter},
        {"a raw surrogate, written back as a reference no reader takes",
         block (juce::String (
             juce::CharPointer_UTF8 ("<TOLVAKOR program=\"1\" x=\"\xed\xa0\x80\"/>")))},
        {"a raw U+FFFE", block (juce::String (juce::CharPointer_UTF8 (
                             "<TOLVAKOR program=\"1\"><PARAM id=\"res\" value=\"1.0\" "
                             "n=\"\xef\xbf\xbe\"/></TOLVAKOR>")))},
        {"a raw U+FFFF in the preset path",
         block (juce::String (juce::CharPointer_UTF8 ("<TOLVAKOR presetPath=\"\xef\xbf\xbf\"/>")))},
    };

    for (const auto& c : cases)
    {
        p().setStateInformation (c.data.getData(), static_cast<int> (c.data.getSize()));
        EXPECT_TRUE (snapshot() == before) << c.what;
        EXPECT_FLOAT_EQ (value ("res"), 33.0f) << c.what;
    }

    // A null pointer with a size that is not zero must be refused before a single byte is read.
    p().setStateInformation (nullptr, 100);
    EXPECT_TRUE (snapshot() == before) << "no data";
}

TEST_F (PluginState, ProgramsAreTheFactoryPresets)
{
    ASSERT_EQ (p().getNumPrograms(), factoryCount);
    for (int i = 0; i < factoryCount; ++i)
        EXPECT_EQ (p().getProgramName (i),
                   tolvakor::presets::factory()[static_cast<size_t> (i)].name);
    EXPECT_EQ (p().getProgramName (0), "Init");
    EXPECT_EQ (p().getProgramName (4), "DRASK IT IN");
    // An index outside the list gives an empty name, on either side.
    EXPECT_EQ (p().getProgramName (34), "");
    EXPECT_EQ (p().getProgramName (-1), "");

    p().setCurrentProgram (1);
    EXPECT_EQ (p().getCurrentProgram(), 1);
    EXPECT_EQ (p().presetManager.current, 1);
    EXPECT_FLOAT_EQ (value ("res"), 65.76f);
    EXPECT_FALSE (p().presetManager.isDirty());

    // Selecting a program outside the list is ignored, not clamped: 34 does not end at 33, and -1
    // does not end at Init.
    for (int outside : {34, -1, 1000})
    {
        p().setCurrentProgram (outside);
        EXPECT_EQ (p().getCurrentProgram(), 1);
        EXPECT_EQ (p().presetManager.current, 1);
    }

    // Factory presets keep their names, so a rename from the host has no effect.
    p().changeProgramName (1, "Renamed");
    EXPECT_EQ (p().getProgramName (1), "Bylines");
}

TEST_F (PluginState, EveryCutOfARealBlockChangesNothing)
{
    writePreset ("Mine.tolvakor", "Mine", 61.0f);
    ASSERT_TRUE (p().presetManager.load (1));
    set ("res", 12.5f);
    p().editorScale.store (0.8f);
    const auto whole = save();
    const auto textEnd = whole.getSize() - 1; // the zero byte after the text

    PluginProcessor other;
    // The target stands on another preset and another scale than the saved block, so even a partly
    // applied cut would differ from its starting point.
    ASSERT_TRUE (other.presetManager.load (2));
    other.editorScale.store (1.2f);
    const auto before = tolvakor::testing::snapshotOf (presets);

    auto restoreInto = [] (PluginProcessor& target, const juce::MemoryBlock& b, size_t size)
    { target.setStateInformation (b.getData(), static_cast<int> (size)); };

    // A block cut anywhere inside its text (a session file or a settings value cut short) is
    // no state: not the root's start tag alone ("<TOLVAKOR", "<TOLVAKOR program=\"1\""),
    // nor any part of a child.
    const auto untouched = [&]
    {
        std::vector<float> values;
        for (auto* parameter : other.getParameters())
            values.push_back (parameter->getValue());
        return std::make_tuple (values, other.presetManager.current, other.getCurrentProgram(),
                                other.editorScale.load());
    };
    const auto expected = untouched();
    int accepted = 0;
    // Size 9 is the header plus one character of text. The loop stops one short of the full text,
    // so the longest cut lacks only the final \">\" of the root's end tag.
    for (size_t size = 9; size < textEnd; ++size)
    {
        restoreInto (other, whole, size);
        if (untouched() != expected)
        {
            ++accepted;
            ADD_FAILURE() << "a block cut to " << size << " of " << whole.getSize()
                          << " bytes was restored";
            // After a wrong acceptance the target is put back, so that the following sizes are
            // judged on their own and do not fail through this one.
            other.presetManager.load (2);
            other.editorScale.store (1.2f);
        }
    }
    EXPECT_EQ (accepted, 0);

    // The whole text, with or without its zero byte, is the state.
    for (const auto size : {textEnd, whole.getSize()})
    {
        PluginProcessor fresh;
        restoreInto (fresh, whole, size);
        EXPECT_EQ (fresh.presetManager.currentPath(), "Bylines") << size;
        EXPECT_TRUE (fresh.presetManager.isDirty());
        EXPECT_FLOAT_EQ (fresh.editorScale.load(), 0.8f);
    }

    EXPECT_EQ (tolvakor::testing::snapshotOf (presets), before);
}

namespace
{
// Runs `work` on a thread with a small stack, as some hosts give their state calls.
void runOnSmallStack (std::function<void()> work)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> w)
            : juce::Thread ("small stack", 512 * 1024)
            , job (std::move (w))
        {
        }
        void run() override { job(); }
        std::function<void()> job;
    };

    Runner runner (std::move (work));
    ASSERT_TRUE (runner.startThread());
    ASSERT_TRUE (runner.waitForThreadToExit (60000));
}
} // namespace

TEST_F (PluginState, DeeplyNestedBlocksAreRefusedWithoutOverflowingASmallStack)
{
    writePreset ("Mine.tolvakor", "Mine", 61.0f);
    ASSERT_TRUE (p().presetManager.load (3));
    set ("res", 33.0f);
    const auto before = snapshot();
    const auto files = tolvakor::testing::snapshotOf (presets);

    struct Case
    {
        const char* what;
        int levels;
        bool closed;
    };
    // The unclosed case matters because a recursive reader would already be 20,000 levels down
    // before it met the missing end tags. The last case is the smallest depth that must be
    // refused.
    const Case cases[] = {
        {"2,000 levels, all closed (6 KB)", 2000, true},
        {"20,000 levels left open", 20000, false},
        {"one level past the limit", tolvakor::presets::maximumDepth + 1, true},
    };
    for (const auto& c : cases)
    {
        juce::String inner;
        // Starts at 1 because the root is the first level, so the text is nested exactly c.levels
        // deep.
        for (int i = 1; i < c.levels; ++i)
            inner += "<a>";
        if (c.closed)
            for (int i = 1; i < c.levels; ++i)
                inner += "</a>";
        const auto b = block ("<TOLVAKOR program=\"1\"><PARAM id=\"res\" value=\"1.0\"/>" + inner +
                              (c.closed ? "</TOLVAKOR>" : ""));
        runOnSmallStack ([&] { restore (b); });
        EXPECT_TRUE (snapshot() == before) << c.what;
    }

    // The deepest block we accept is far deeper than any we write.
    juce::String inner;
    // The same count up to the limit itself. Together with the refused case one level deeper, this
    // pins the exact border.
    for (int i = 1; i < tolvakor::presets::maximumDepth; ++i)
        inner += "<a>";
    for (int i = 1; i < tolvakor::presets::maximumDepth; ++i)
        inner += "</a>";
    const auto deepest =
        block ("<TOLVAKOR><PARAM id=\"res\" value=\"2.0\"/>" + inner + "</TOLVAKOR>");
    runOnSmallStack ([&] { restore (deepest); });
    EXPECT_FLOAT_EQ (value ("res"), 2.0f);

    EXPECT_EQ (tolvakor::testing::snapshotOf (presets), files);
}

TEST_F (PluginState, RestoreKeepsOneValuePerKnownParameter)
{
    const auto clean = save();

    // Built in a stream: appending to a juce::String copies it each time.
    juce::MemoryOutputStream params;
    params << "<PARAM id=\"outTrim\" value=\"-3.0\"/><PARAM id=\"outTrim\" value=\"-6.0\"/>"
              "<X id=\"outTrim\" value=\"nan\"/><X id=\"res\" value=\"70.0\"/>";
    for (int i = 0; i < 30000; ++i)
        params << "<PARAM id=\"u" << i << "\" value=\"1\"/>";
    const auto b = block (stateText ("program=\"0\" presetPath=\"Init\"", params.toString()));
    // The 30,000 unknown entries come to about 890 KB. If the block were over the limit it would
    // be refused for its size, and the checks below would say nothing about how entries are
    // chosen.
    ASSERT_LT (b.getSize(), static_cast<size_t> (tolvakor::presets::maximumFileBytes));
    restore (b);

    EXPECT_FLOAT_EQ (value ("outTrim"), -3.0f) << "the first PARAM with the id wins";
    EXPECT_FLOAT_EQ (value ("res"), 20.0f) << "another tag is no value";
    // The unknown ids must not stay in the state, or they would be written into each later save.
    EXPECT_EQ (p().apvts.state.getNumChildren(), tolvakor::parameters::numParameters);
    EXPECT_TRUE (p().presetManager.isDirty());

    // What is written back is a block of the 65 parameters, like any other, and it restores.
    const auto again = save();
    // Both saves hold the same parameters, so only a few characters of value and header text may
    // differ.
    EXPECT_LT (again.getSize(), clean.getSize() + 16);
    // Moves the value away first, so that -3 can only come from the second restore.
    set ("outTrim", 0.0f);
    restore (again);
    EXPECT_FLOAT_EQ (value ("outTrim"), -3.0f);
}

TEST_F (PluginState, AMatchingPresetThatNoLongerLoadsFallsBackToInit)
{
    // Listed (it has a name) but not loadable (no parameters).
    presets.getChildFile ("Hollow.tolvakor").replaceWithText ("<TOLVAKOR_PRESET name=\"Hollow\"/>");
    writePreset ("Other.tolvakor", "Other", 61.0f);
    p().presetManager.list();
    const auto& entries = p().presetManager.entries;
    // Looks the index up by name, so the test does not depend on how the list sorts the two files.
    int other = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == "Other")
            other = static_cast<int> (i);
    // Makes a user preset current before the restore. If the failed load of Hollow left the
    // current preset alone, the restored sound would be taken for an edit of Other.
    ASSERT_TRUE (p().presetManager.load (other));
    const auto files = tolvakor::testing::snapshotOf (presets);

    restore (block (
        stateText ("program=\"0\" presetPath=\"Hollow\"", "<PARAM id=\"res\" value=\"50.0\"/>")));

    EXPECT_EQ (p().presetManager.current, 0) << "a save must not write this sound over \"Other\"";
    EXPECT_EQ (p().getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value ("res"), 50.0f);
    EXPECT_FALSE (p().presetManager.isDirty());
    EXPECT_EQ (tolvakor::testing::snapshotOf (presets), files);
}

TEST_F (PluginState, ABlockWithAnAttributeGivenTwiceChangesNothing)
{
    // Found by fuzzing: the element read the first id and the parameter state the second, so
    // the state saved afterwards restored to a different sound. The framework's value tree reads
    // a "base64:" attribute as the binary form of the name after the prefix.
    ASSERT_TRUE (p().presetManager.load (3));
    set ("res", 33.0f);
    const auto before = snapshot();

    const char* const cases[] = {
        "<PARAM id=\"cutoffSemis\" value=\"17.9\" id=\"draskLevel\" value=\"0.0\"/>",
        "<PARAM base64:id=\"AAAA\" id=\"cutoffSemis\" value=\"17.9\"/>",
        "<PARAM id=\"cutoffSemis\" value=\"17.9\" base64:value=\"AAAA\"/>",
    };
    for (const auto* params : cases)
    {
        // The stored program is 0 while preset 3 is loaded, so an accepted block would show in the
        // snapshot even if its values happened to be ignored.
        restore (block (stateText ("program=\"0\"", params)));
        EXPECT_TRUE (snapshot() == before) << params;
    }
}

TEST_F (PluginState, WhatARestoreAcceptsIsSavedInAFormItAcceptsAgain)
{
    writePreset ("Mine.tolvakor", "Mine", 61.0f);
    // Serves as the yardstick for size: whatever a block brings along, the state saved afterwards
    // must stay about as small as this one.
    const auto clean = save();

    // Built in streams: appending to a juce::String copies it each time.
    juce::MemoryOutputStream wideRoot, manyAttributes, wideParam;
    wideRoot << "<TOLVAKOR program=\"1\" presetPath=\"Bylines\" x=\"";
    // A \">\" may stand unescaped in an attribute, so this is valid and fits the limit. Written
    // back as a four-character reference it would grow to 1.2 MB, and the saved block would be
    // refused by the next restore.
    for (int i = 0; i < 300000; ++i)
        wideRoot << ">";
    wideRoot << "\"><PARAM id=\"res\" value=\"50.0\"/></TOLVAKOR>";
    manyAttributes << "<TOLVAKOR program=\"1\" presetPath=\"Bylines\"";
    for (int i = 0; i < 20000; ++i)
        manyAttributes << " a" << i << "=\"" << i << "\"";
    manyAttributes << "><PARAM id=\"res\" value=\"50.0\"/></TOLVAKOR>";
    // Places extra attributes both before and after the id and value, so dropping them cannot
    // depend on their position.
    wideParam << "<TOLVAKOR program=\"1\" presetPath=\"Bylines\"><PARAM note=\"";
    for (int i = 0; i < 300000; ++i)
        wideParam << ">";
    wideParam << "\" id=\"res\" value=\"50.0\" more=\"1\"/></TOLVAKOR>";

    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        {"300,000 \">\" in a root attribute, 1.2 MB once escaped", wideRoot.toString()},
        {"20,000 attributes on the root", manyAttributes.toString()},
        {"attributes beside a stored value", wideParam.toString()},
        {"a preset path naming the file", stateText ("program=\"0\" presetPath=\"Mine.tolvakor\"",
                                                     "<PARAM id=\"res\" value=\"50.0\"/>")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto b = block (c.text);
        ASSERT_LE (static_cast<juce::int64> (b.getSize()), tolvakor::presets::maximumFileBytes);
        processor = std::make_unique<PluginProcessor>();
        restore (b);
        ASSERT_FLOAT_EQ (value ("res"), 50.0f) << "the block is accepted";
        EXPECT_EQ (p().apvts.state.getNumProperties(), 0) << "only the values reach the state";
        for (const auto& child : p().apvts.state)
            for (int i = 0; i < child.getNumProperties(); ++i)
                EXPECT_TRUE (child.getPropertyName (i) == juce::Identifier ("id") ||
                             child.getPropertyName (i) == juce::Identifier ("value"))
                    << child.getPropertyName (i).toString();

        const auto saved = save();
        EXPECT_LT (saved.getSize(), clean.getSize() + 64);
        // The second restore must find the same entry again, including the user preset that the
        // last case names by its file.
        const auto current = p().presetManager.current;
        processor = std::make_unique<PluginProcessor>();
        restore (saved);
        EXPECT_FLOAT_EQ (value ("res"), 50.0f);
        EXPECT_EQ (p().presetManager.current, current);
    }
}

TEST_F (PluginState, ANameHoldingASlashNeverTakesAnotherPresetsPlace)
{
    // Both show as "Deep/Bass"; the top-level one sorts first.
    writePreset ("Slash.tolvakor", "Deep/Bass", 11.0f);
    writePreset ("Deep/Bass.tolvakor", "Bass", 22.0f);

    for (const auto* file : {"Slash.tolvakor", "Deep/Bass.tolvakor"})
    {
        SCOPED_TRACE (file);
        processor = std::make_unique<PluginProcessor>();
        const auto& entries = p().presetManager.list();
        // Searches by file, because the path shown is the same for both presets and could not tell
        // them apart.
        int index = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].file == presets.getChildFile (file))
                index = static_cast<int> (i);
        ASSERT_TRUE (p().presetManager.load (index));
        set ("knock", 7.0f);
        const auto b = save();

        // Another preset now sorts before both, so the stored index names the other one.
        writePreset ("A.tolvakor", "Aaa", 33.0f);
        processor = std::make_unique<PluginProcessor>();
        restore (b);
        const auto current = p().presetManager.current;
        ASSERT_GE (current, factoryCount);
        EXPECT_EQ (p().presetManager.entries[static_cast<size_t> (current)].file,
                   presets.getChildFile (file))
            << "a later save must go to the file the session had";
        EXPECT_FLOAT_EQ (value ("knock"), 7.0f);
        // Removes the extra preset, so the second round starts from the same two files and the
        // shift happens anew.
        presets.getChildFile ("A.tolvakor").deleteFile();
    }
}
