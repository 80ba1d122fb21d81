/*
 * Runs the preset manager of a whole PluginProcessor against real files in a temporary home
 * folder. Tests write preset documents into the preset folder, call list() so that the manager
 * rescans it, look an entry up by its path and load it by index. Parameters set and read in plain
 * units show what a load did, and isDirty() weighs them against the manager's baseline. User
 * entries follow the factory ones, so their indexes start at factoryCount. The static helpers that
 * turn typed names into folders and files are checked directly.
 */
#include "plugin/PluginProcessor.h"
#include "presets/BylinesDocument.h"
#include "presets/FactoryPresets.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
class PresetManagerTest : public ::testing::Test
{
protected:
    // Declared before the processor, so the home is set up before the processor is made and
    // outlives it: members are destroyed in reverse order.
    tolvakor::testing::TemporaryHome home;
    juce::File presets = home.presetFolder();
    // One test replaces this processor midway, so call manager() and state() afresh instead of
    // keeping their references.
    std::unique_ptr<PluginProcessor> processor;

    PresetManager& manager() { return processor->presetManager; }
    juce::AudioProcessorValueTreeState& state() { return processor->apvts; }

    void SetUp() override { processor = std::make_unique<PluginProcessor>(); }

    // Turns the normalised 0 to 1 value back into the units used in preset files. The id must
    // exist: getParameter gives null for an unknown one, and it is dereferenced here.
    float value (const char* id)
    {
        return state().getParameter (id)->convertFrom0to1 (state().getParameter (id)->getValue());
    }

    void set (const char* id, float v)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // A user preset document as the preset writer would write it, with a few values.
    static juce::String document (const juce::String& name, const juce::String& params)
    {
        // The name goes in unescaped, so it must not contain quotes, ampersands or angle brackets.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TOLVAKOR_PRESET name=\"" + name +
               "\" schema=\"2\" version=\"1.1.1\">\r\n  <TOLVAKOR>\r\n" + params +
               "  </TOLVAKOR>\r\n</TOLVAKOR_PRESET>\r\n";
    }

    // The file name and the name inside the document are independent, which the sorting and saving
    // tests rely on. Missing parent folders are created. The null line ending leaves the
    // document's own line breaks alone.
    juce::File writePreset (const juce::String& relativePath, const juce::String& name,
                            const juce::String& params = "<PARAM id=\"res\" value=\"77.0\"/>")
    {
        auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (document (name, params), false, false, nullptr);
        return file;
    }

    // Searches the entries of the last listing without rescanning, so call list() after writing
    // files. A path that is not found gives -1, which load() refuses, so a load of a missing
    // preset fails its assertion.
    int indexOf (const juce::String& path)
    {
        const auto& entries = manager().entries;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            if ((e.folder.isEmpty() ? e.name : e.folder + "/" + e.name) == path)
                return static_cast<int> (i);
        }
        return -1;
    }

    static constexpr int factoryCount = 34;
};
} // namespace

TEST_F (PresetManagerTest, StartsWithTheFactoryListInitCurrentAndNothingChanged)
{
    EXPECT_EQ (manager().userDir, presets);
    ASSERT_EQ (manager().entries.size(), static_cast<size_t> (factoryCount));
    for (size_t i = 0; i < manager().entries.size(); ++i)
    {
        EXPECT_EQ (manager().entries[i].name, tolvakor::presets::factory()[i].name);
        // An empty File marks a factory entry, which has no file on disk.
        EXPECT_EQ (manager().entries[i].file, juce::File());
    }
    EXPECT_EQ (manager().current, 0);
    EXPECT_EQ (manager().currentPath(), "Init");
    EXPECT_FALSE (manager().isDirty());
}

TEST_F (PresetManagerTest, ListsUserPresetsFromNestedFoldersByFolderThenDisplayName)
{
    writePreset ("zeta.tolvakor", "Alpha"); // sorted by display name, not file name
    writePreset ("alpha.tolvakor", "Zulu");
    writePreset ("Deep/b.tolvakor", "Low One");
    writePreset ("Deep/Sub/c.tolvakor", "Lowest");
    writePreset ("deeper/d.tolvakor", "Other");
    writePreset ("Nameless.tolvakor", ""); // an empty name is not listed
    // These three stay out of the list as well: a wrong root tag, a wrong extension, and a folder
    // that carries the preset extension. Five of the documents written above remain.
    presets.getChildFile ("NotAPreset.tolvakor").replaceWithText ("<SOMETHING name=\"x\"/>");
    presets.getChildFile ("Other.xml").replaceWithText (document ("Wrong extension", {}));
    presets.getChildFile ("Deep/Folder.tolvakor").createDirectory();

    const auto& entries = manager().list();
    ASSERT_EQ (entries.size(), static_cast<size_t> (factoryCount + 5));

    struct Row
    {
        const char* name;
        const char* folder;
        const char* file;
    };
    // Presets without a folder come first, then the folders in order, with "Deep" ahead of its own
    // subfolder and "deeper" last.
    const Row rows[] = {
        {"Alpha", "", "zeta.tolvakor"},           {"Zulu", "", "alpha.tolvakor"},
        {"Low One", "Deep", "Deep/b.tolvakor"},   {"Lowest", "Deep/Sub", "Deep/Sub/c.tolvakor"},
        {"Other", "deeper", "deeper/d.tolvakor"},
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& e = entries[factoryCount + i];
        EXPECT_EQ (e.name, rows[i].name);
        EXPECT_EQ (e.folder, rows[i].folder);
        EXPECT_EQ (e.file, presets.getChildFile (rows[i].file));
    }
}

TEST_F (PresetManagerTest, ListingSurvivesALinkLoopAndAMissingFolder)
{
    writePreset ("Loop/a.tolvakor", "In The Loop");
    // Both links lead back up: Loop/Again points to Loop, and Loop/Top to the preset folder
    // itself.
    ASSERT_TRUE (presets.getChildFile ("Loop").createSymbolicLink (
        presets.getChildFile ("Loop/Again"), true));
    ASSERT_TRUE (presets.createSymbolicLink (presets.getChildFile ("Loop/Top"), true));

    const auto& entries = manager().list();
    int found = 0;
    for (const auto& e : entries)
        found += e.name == "In The Loop" ? 1 : 0;
    // The file may be reached again through a link, so the test sets bounds instead of an exact
    // count: at least one hit, and at most 34 + 4 = 38 entries in all.
    EXPECT_GE (found, 1);
    EXPECT_LE (entries.size(), static_cast<size_t> (factoryCount + 4))
        << "a loop must not be followed round and round";

    // Passing false keeps the deletion from following the links, which would lead it round the
    // same loop.
    presets.deleteRecursively (false);
    EXPECT_EQ (manager().list().size(), static_cast<size_t> (factoryCount));
}

TEST_F (PresetManagerTest, LoadingAFactoryPresetSetsDefaultsThenItsValues)
{
    // Moves a parameter first, so that the load has a leftover value to overwrite.
    set ("knock", 55.0f);
    ASSERT_TRUE (manager().load (1));
    EXPECT_EQ (manager().current, 1);
    EXPECT_EQ (manager().currentPath(), "Bylines");
    EXPECT_FALSE (manager().isDirty());

    for (const auto& [id, text] : tolvakor::testing::bylinesValues())
        EXPECT_FLOAT_EQ (value (id), juce::String (text).getFloatValue()) << id;

    ASSERT_TRUE (manager().load (0));
    for (auto* p : processor->getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (40);
    EXPECT_FALSE (manager().isDirty());

    ASSERT_TRUE (manager().load (18));
    EXPECT_EQ (manager().currentPath(), "QUELM/BibidiBass");
}

TEST_F (PresetManagerTest, KeysNameTheFileOfAUserPresetAndThePathOfAFactoryOne)
{
    writePreset ("Deep/b.tolvakor", "Low One");
    // The slash is part of this name, so both presets show the path "Deep/Low One" although their
    // files differ. A key made from the shown path could not tell them apart.
    writePreset ("Slash.tolvakor", "Deep/Low One");
    manager().list();
    const auto inFolder = factoryCount + 1; // top-level presets come first
    ASSERT_EQ (manager().entries[static_cast<size_t> (inFolder)].folder, "Deep");

    EXPECT_EQ (manager().keyOf (0), "Init");
    EXPECT_EQ (manager().keyOf (18), "QUELM/BibidiBass");
    EXPECT_EQ (manager().keyOf (factoryCount), "Slash.tolvakor");
    EXPECT_EQ (manager().keyOf (inFolder), "Deep/b.tolvakor");
    EXPECT_EQ (manager().keyOf (-1), "");
    EXPECT_EQ (manager().keyOf (factoryCount + 2), "");

    struct Case
    {
        const char* key;
        int stored, index;
    };
    // A key that names a file wins over the stored index: the first two rows each store the index
    // of the other preset. A shown path shared by both goes to the stored index if that entry
    // matches, else to the first match, so a stored 3 gives 34. "Deep/b" is neither a file with
    // its extension nor a shown path, so it finds nothing.
    const Case cases[] = {
        {"Deep/b.tolvakor", factoryCount, inFolder},
        {"Slash.tolvakor", inFolder, factoryCount},
        {"QUELM/BibidiBass", 0, 18},
        // As sessions of earlier versions stored it: the stored index decides between the two.
        {"Deep/Low One", inFolder, inFolder},
        {"Deep/Low One", factoryCount, factoryCount},
        {"Deep/Low One", 3, factoryCount},
        {"Deep/b", 0, -1},
        {"", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (manager().indexOfKey (c.key, c.stored), c.index) << c.key << " " << c.stored;
}

TEST_F (PresetManagerTest, LoadingAUserPresetReplacesTheState)
{
    writePreset (
        "Mine/Big.tolvakor", "Big",
        "    <PARAM id=\"res\" value=\"77.0\"/>\r\n    <PARAM id=\"outTrim\" value=\"-3.5\"/>\r\n");
    manager().list();
    const auto index = indexOf ("Mine/Big");
    ASSERT_EQ (index, factoryCount);

    ASSERT_TRUE (manager().load (index));
    EXPECT_EQ (manager().current, index);
    EXPECT_FLOAT_EQ (value ("res"), 77.0f);
    EXPECT_FLOAT_EQ (value ("outTrim"), -3.5f);
    EXPECT_FALSE (manager().isDirty());

    // With one user preset the valid indexes are 0 to 34, so these are the nearest ones outside. A
    // refused load must leave the current index alone.
    EXPECT_FALSE (manager().load (-1));
    EXPECT_FALSE (manager().load (factoryCount + 1));
    EXPECT_EQ (manager().current, index);
}

TEST_F (PresetManagerTest, RefusesUserFilesThatAreNoPreset)
{
    // Both documents have a name and are therefore listed, but the first has no state element
    // inside. Being listed does not promise that a preset can be loaded.
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"a.tolvakor", "<TOLVAKOR_PRESET name=\"No State\"><OTHER/></TOLVAKOR_PRESET>"},
        {"b.tolvakor", "<tolvakor_preset name=\"Lower\"><tolvakor><PARAM id=\"res\" "
                       "value=\"5.0\"/></tolvakor></tolvakor_preset>"},
    };
    for (const auto& c : cases)
        presets.getChildFile (c.file).replaceWithText (c.text);

    manager().list();
    const auto noState = indexOf ("No State");
    const auto lower = indexOf ("Lower");
    ASSERT_GE (noState, factoryCount);
    ASSERT_GE (lower, factoryCount);

    set ("res", 33.0f);
    EXPECT_FALSE (manager().load (noState));
    EXPECT_FLOAT_EQ (value ("res"), 33.0f);

    EXPECT_TRUE (manager().load (lower)) << "tags are compared ignoring case";
    EXPECT_FLOAT_EQ (value ("res"), 5.0f);
    // The lower-case tag of the file must not become the type of the live state tree.
    EXPECT_EQ (state().state.getType().toString(), "TOLVAKOR");
}

TEST_F (PresetManagerTest, NonFiniteValuesInAUserPresetCountAsZero)
{
    // The value 1e999 is too large for a floating-point number and overflows to infinity. Each bad
    // value is taken as zero and then has to fit the parameter's range, which is why lfoRate ends
    // at 0.02 and not at 0.
    writePreset ("Odd.tolvakor", "Odd",
                 "<PARAM id=\"outTrim\" value=\"nan\"/><PARAM id=\"res\" value=\"1e999\"/>"
                 "<PARAM id=\"lfoRate\" value=\"-inf\"/><PARAM id=\"mode\" value=\"inf\"/>");
    manager().list();
    ASSERT_TRUE (manager().load (indexOf ("Odd")));
    EXPECT_FLOAT_EQ (value ("outTrim"), 0.0f);
    EXPECT_FLOAT_EQ (value ("res"), 0.0f);
    EXPECT_FLOAT_EQ (value ("lfoRate"), 0.02f);
    EXPECT_FLOAT_EQ (value ("mode"), 0.0f);
    for (auto* p : processor->getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST_F (PresetManagerTest, DirtyFollowsTheParametersAgainstTheBaseline)
{
    ASSERT_TRUE (manager().load (1));
    EXPECT_FALSE (manager().isDirty());

    set ("cutoffSemis", 30.0f);
    EXPECT_TRUE (manager().isDirty());
    set ("cutoffSemis", 17.9f);
    EXPECT_FALSE (manager().isDirty()) << "moved back to the stored value";

    set ("mode", 1.0f);
    EXPECT_TRUE (manager().isDirty());
    set ("mode", 0.0f);
    EXPECT_FALSE (manager().isDirty());

    // Dropping the baseline while the values still match shows that a missing one is not mistaken
    // for an unchanged preset.
    manager().baseline = {};
    EXPECT_TRUE (manager().isDirty()) << "no baseline: everything counts as changed";
}

TEST_F (PresetManagerTest, AnUnchangedPresetRestoredFromASessionIsNotDirty)
{
    for (int index : {1, 7, 18, 33})
    {
        ASSERT_TRUE (manager().load (index));
        juce::MemoryBlock session;
        processor->getStateInformation (session);

        PluginProcessor restored;
        restored.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
        EXPECT_EQ (restored.presetManager.current, index);
        EXPECT_FALSE (restored.presetManager.isDirty()) << index;
    }

    // Values with several decimals, so that rounding on the way through the parameters and the
    // session must not count as a change.
    writePreset (
        "Exact.tolvakor", "Exact",
        "<PARAM id=\"draskPos\" value=\"81.87\"/><PARAM id=\"chorusRate\" value=\"0.461\"/>"
        "<PARAM id=\"ampDecay\" value=\"2886.12\"/><PARAM id=\"lfoRate\" value=\"1.235\"/>");
    manager().list();
    ASSERT_TRUE (manager().load (indexOf ("Exact")));
    juce::MemoryBlock session;
    processor->getStateInformation (session);
    // From here manager() means the new processor. The test does not call list() on it, so it has
    // to find the user preset on its own while being created or restored.
    processor = std::make_unique<PluginProcessor>();
    processor->setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    EXPECT_EQ (manager().currentPath(), "Exact");
    EXPECT_FALSE (manager().isDirty());
}

TEST_F (PresetManagerTest, ADirtyTestOverAFileWithManyUnknownIdsStaysLinear)
{
    // The one known id comes last, so a search that started from the front for each parameter
    // would walk past 20000 elements every time.
    juce::MemoryOutputStream params;
    for (int i = 0; i < 20000; ++i)
        params << "<PARAM id=\"unknown" << i << "\" value=\"1.0\"/>";
    params << "<PARAM id=\"res\" value=\"12.0\"/>";
    writePreset ("Crowded.tolvakor", "Crowded", params.toString());
    manager().list();
    ASSERT_TRUE (manager().load (indexOf ("Crowded")));

    // A quadratic search would take seconds here; the test only checks the answers, the
    // linear scan keeps it quick.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (manager().isDirty());
    set ("res", 13.0f);
    EXPECT_TRUE (manager().isDirty());
}

TEST_F (PresetManagerTest, CurrentFollowsItsFileWhenTheListChanges)
{
    writePreset ("b.tolvakor", "Bravo");
    manager().list();
    ASSERT_TRUE (manager().load (indexOf ("Bravo")));
    ASSERT_EQ (manager().current, factoryCount);

    writePreset ("a.tolvakor", "Alpha"); // another instance saves a preset that sorts first
    manager().list();
    // Bravo moved from 34 to 35 because Alpha sorts ahead of it. The manager has to find its file
    // again instead of keeping the number.
    EXPECT_EQ (manager().current, factoryCount + 1);
    EXPECT_EQ (manager().currentPath(), "Bravo");

    presets.getChildFile ("b.tolvakor").deleteFile(); // and another deletes ours
    manager().list();
    EXPECT_EQ (manager().current, -1);
    EXPECT_EQ (manager().currentPath(), "");

    ASSERT_TRUE (manager().load (5));
    writePreset ("0.tolvakor", "0 First");
    manager().list();
    EXPECT_EQ (manager().current, 5) << "factory indexes never move";
}

TEST_F (PresetManagerTest, SanitizesTypedNames)
{
    struct Case
    {
        juce::String typed;
        juce::String expected;
    };
    // Separators and control characters vanish, names made of dots become empty, and length is cut
    // at 64. Leading tildes and spaces are stripped until neither is left, so "~~ ~Bass" gives
    // "Bass", while a tilde at the end stays. One literal is split before "ass" because the "a"
    // would otherwise be read as another digit of the hex escape.
    const Case cases[] = {
        {"  a/b\\c  ", "abc"},
        {"..", ""},
        {".", ""},
        {" . ", ""},
        {juce::String::repeatedString ("x", 70), juce::String::repeatedString ("x", 64)},
        {"Bass\tLine\x7f", "BassLine"},
        {"~/Bass", "Bass"}, // a leading "~" would make a path absolute
        {"~root", "root"},
        {"~~ ~Bass", "Bass"},
        {"Bass~", "Bass~"},
        {"My: Pad", "My: Pad"},
        // Characters the reader refuses would make the saved preset vanish from the list.
        {juce::String (juce::CharPointer_UTF8 ("Bass\xef\xbf\xbf\xef\xbf\xbe")), "Bass"},
        {juce::String (juce::CharPointer_UTF8 ("B\xed\xa0\x80"
                                               "ass")),
         "Bass"},
        {juce::String (juce::CharPointer_UTF8 ("Bass \xef\xbf\xbd")),
         juce::String (juce::CharPointer_UTF8 ("Bass \xef\xbf\xbd"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::sanitizeName (c.typed), c.expected) << c.typed;
}

TEST_F (PresetManagerTest, MakesFileNamesThatStayInTheirFolder)
{
    struct Case
    {
        juce::String typed;
        juce::String expected;
    };
    // File names are stricter than shown names: "My: Pad" keeps its colon as a name, but here ":"
    // and "?" go. Leading tildes and dot names must be checked after those removals, and a name
    // with nothing left becomes "Preset".
    const Case cases[] = {
        {"a:b?", "ab"},    {"///", "Preset"}, {"", "Preset"}, {"Deep Bass", "Deep Bass"},
        {"#~x", "x"},      // removing "#" must not leave a leading "~"
        {".:.", "Preset"}, // removing ":" must not leave ".."
        {"~/etc", "etc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::fileNameFor (c.typed), c.expected) << c.typed;
}

TEST_F (PresetManagerTest, SplitsTypedPathsIntoFoldersAndAName)
{
    EXPECT_EQ (PresetManager::splitPath ("Bass\\Deep/ /My: Pad"),
               juce::StringArray ("Bass", "Deep", "My: Pad"));
    EXPECT_EQ (PresetManager::splitPath ("Only"), juce::StringArray ("Only"));
    EXPECT_TRUE (PresetManager::splitPath (" / / ").isEmpty());
    // "~" and ".." leave nothing and are dropped. The folder "x:y" follows the file name rule and
    // loses its colon, whereas a last part such as "My: Pad" keeps it.
    EXPECT_EQ (PresetManager::splitPath ("~/../x:y/Name"), juce::StringArray ("xy", "Name"));
}

TEST_F (PresetManagerTest, FoldersForTypedPathsNeverLeaveThePresetFolder)
{
    // The last part is the preset's name and adds no folder, so one part, or none, means the
    // preset folder itself.
    EXPECT_EQ (manager().folderFor ({"Name"}), presets);
    EXPECT_EQ (manager().folderFor ({}), presets);
    EXPECT_EQ (manager().folderFor ({"Bass", "Deep", "Name"}), presets.getChildFile ("Bass/Deep"));
    EXPECT_EQ (manager().folderFor (PresetManager::splitPath ("~/Evil/Name")),
               presets.getChildFile ("Evil"));

    // Parts that did not pass splitPath are checked too.
    EXPECT_EQ (manager().folderFor ({"..", "Name"}), juce::File());
    EXPECT_EQ (manager().folderFor ({"~", "Name"}), juce::File());
    EXPECT_EQ (manager().folderFor ({"/tmp", "Name"}), juce::File());

    // The preset folder counts as inside itself. The paths need not exist, as no a/b.tolvakor was
    // written.
    EXPECT_TRUE (manager().contains (presets));
    EXPECT_TRUE (manager().contains (presets.getChildFile ("a/b.tolvakor")));
    EXPECT_FALSE (manager().contains (presets.getParentDirectory()));
    EXPECT_FALSE (manager().contains (juce::File ("/tmp/x.tolvakor")));
    EXPECT_FALSE (manager().contains (juce::File ("~/x.tolvakor")));
}

TEST_F (PresetManagerTest, FindsTheFileAPresetNameIsSavedTo)
{
    // A file whose document already has the name is reused whatever the file is called, so saving
    // "Wobble" again does not create a second preset of that name.
    writePreset ("old.tolvakor", "Wobble");
    EXPECT_EQ (PresetManager::fileForName (presets, "Wobble"),
               presets.getChildFile ("old.tolvakor"));
    EXPECT_EQ (PresetManager::fileForName (presets, "New"), presets.getChildFile ("New.tolvakor"));

    // Bass.tolvakor now belongs to a preset with another name, so saving "Bass" must not overwrite
    // it and moves on to the next free number.
    writePreset ("Bass.tolvakor", "Something Else");
    EXPECT_EQ (PresetManager::fileForName (presets, "Bass"),
               presets.getChildFile ("Bass 2.tolvakor"));
    writePreset ("Bass 2.tolvakor", "And Another");
    EXPECT_EQ (PresetManager::fileForName (presets, "Bass"),
               presets.getChildFile ("Bass 3.tolvakor"));

    EXPECT_EQ (PresetManager::fileForName (presets, "~root"),
               presets.getChildFile ("root.tolvakor"));
    // This shrinks to "Bass" and meets the same two taken files, so it gives 3 again: asking for a
    // file does not create it.
    EXPECT_EQ (PresetManager::fileForName (presets, "~/Bass"),
               presets.getChildFile ("Bass 3.tolvakor"));
    // Without its separators the text is one plain file name, dots included, and cannot climb out
    // of the folder.
    EXPECT_EQ (PresetManager::fileForName (presets, "../../x"),
               presets.getChildFile ("....x.tolvakor"));
}

TEST_F (PresetManagerTest, NamesFilesByTheirDocument)
{
    writePreset ("a.tolvakor", "Named");
    presets.getChildFile ("b.tolvakor").replaceWithText ("<OTHER name=\"Not A Preset\"/>");
    presets.getChildFile ("c.tolvakor").replaceWithText ("<tolvakor_preset name=\"lower\"/>");
    EXPECT_EQ (PresetManager::nameOf (presets.getChildFile ("a.tolvakor")), "Named");
    EXPECT_EQ (PresetManager::nameOf (presets.getChildFile ("b.tolvakor")), "");
    EXPECT_EQ (PresetManager::nameOf (presets.getChildFile ("c.tolvakor")), "lower");
    EXPECT_EQ (PresetManager::nameOf (presets.getChildFile ("missing.tolvakor")), "");
}

TEST_F (PresetManagerTest, BuildsThePresetDocumentOfTheCurrentState)
{
    ASSERT_TRUE (manager().load (1));
    const auto document = manager().stateXml ("Bylines");
    ASSERT_NE (document, nullptr);
    // Compares the whole text, so attribute order, number format and line breaks all count.
    EXPECT_EQ (document->toString(), tolvakor::testing::bylinesDocument ("1.1.1"));

    const auto named = manager().stateXml ("A \"quoted\" & <odd> name");
    EXPECT_EQ (named->getStringAttribute ("name"), "A \"quoted\" & <odd> name");
    EXPECT_TRUE (
        named->toString().contains ("name=\"A &quot;quoted&quot; &amp; &lt;odd&gt; name\""));
}

TEST_F (PresetManagerTest, LoadingAUserPresetWhoseFileWentAwayFailsAndChangesNothing)
{
    writePreset ("Gone.tolvakor", "Gone");
    manager().list();
    const auto index = indexOf ("Gone");
    ASSERT_EQ (index, factoryCount);
    ASSERT_TRUE (manager().load (3));
    set ("res", 21.0f);

    presets.getChildFile ("Gone.tolvakor").deleteFile();
    // The list was not refreshed after the deletion, so the index is still valid and load() itself
    // has to notice that the file is gone.
    EXPECT_FALSE (manager().load (index));
    EXPECT_EQ (manager().current, 3);
    EXPECT_FLOAT_EQ (value ("res"), 21.0f);
    EXPECT_TRUE (manager().isDirty()) << "the baseline is still the one of the loaded preset";
}
