/*
 * Checks that the preset list stays right although it reuses what it read before. Each
 * parameterised case lists a small folder, applies one change and compares the second listing with
 * that of a new manager, so no expected lists have to be written out. A separate test builds many
 * folder and name combinations and checks each neighbouring pair of user presets against pathLess.
 */
#include "plugin/PluginProcessor.h"
#include "presets/PresetFiles.h"
#include "support/CaseNames.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

// The preset list reads each file once and keeps what it read; whatever happens to the folder
// between two listings, the list must be the one a manager that never listed before builds.
namespace
{
// The name goes into the XML unescaped, so pass only names without markup characters.
juce::String document (const juce::String& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TOLVAKOR_PRESET name=\"" + name +
           "\" schema=\"2\" version=\"1.1.1\">\r\n  <TOLVAKOR>\r\n"
           "    <PARAM id=\"res\" value=\"77.0\"/>\r\n  </TOLVAKOR>\r\n</TOLVAKOR_PRESET>\r\n";
}

// Writes into the existing file instead of putting a new one in its place, so the change has to be
// noticed from the file itself. The stream opens at the end of an existing file, hence the move to
// 0 and the truncation; without them the new text would follow the old.
void rewriteInPlace (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.setPosition (0);
    ASSERT_TRUE (out.truncate().wasOk());
    out.writeText (text, false, false, nullptr);
}

struct FolderChange
{
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // folder as their argument.
    void (*change) (const juce::File& presets);
};

// Each change starts from One, Two and Junk in the folder itself and Three in Deep. "nothing"
// covers a list served with no change at all.
const FolderChange folderChanges[] = {
    {"nothing", [] (const juce::File&) {}},
    {"a preset added", [] (const juce::File& p)
     { p.getChildFile ("Deep/New.tolvakor").replaceWithText (document ("Aaa")); }},
    {"a preset deleted",
     [] (const juce::File& p) { p.getChildFile ("Two.tolvakor").deleteFile(); }},
    {"a preset renamed", [] (const juce::File& p)
     { p.getChildFile ("One.tolvakor").moveFileTo (p.getChildFile ("Deep/Moved.tolvakor")); }},
    {"a folder renamed",
     [] (const juce::File& p) { p.getChildFile ("Deep").moveFileTo (p.getChildFile ("Abyss")); }},
    {"a preset renamed inside", [] (const juce::File& p)
     { rewriteInPlace (p.getChildFile ("Two.tolvakor"), document ("Zwei")); }},
    {"a preset made unreadable", [] (const juce::File& p)
     { rewriteInPlace (p.getChildFile ("Two.tolvakor"), "<TOLVAKOR_PRESET"); }},
    {"a preset replaced by another file",
     [] (const juce::File& p)
     {
         // Prepared beside the preset folder and then moved over One.tolvakor, so the path stays
         // the same while the file behind it is a different one.
         const auto other = p.getParentDirectory().getChildFile ("other.tolvakor");
         other.replaceWithText (document ("Uno"));
         other.moveFileTo (p.getChildFile ("One.tolvakor"));
     }},
    {"a not-preset becoming one", [] (const juce::File& p)
     { p.getChildFile ("Junk.tolvakor").replaceWithText (document ("Junk")); }},
};

class PresetListCacheTest : public ::testing::TestWithParam<FolderChange>
{
};

// Position counts: the same entries in another order are not the same list.
bool sameEntries (const std::vector<PresetManager::Entry>& a,
                  const std::vector<PresetManager::Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].file != b[i].file || a[i].folder != b[i].folder)
            return false;
    return true;
}

juce::String describe (const std::vector<PresetManager::Entry>& entries)
{
    juce::String text;
    for (const auto& e : entries)
        text << e.folder << "|" << e.name << "|" << e.file.getFileName() << "\n";
    return text;
}
} // namespace

TEST_P (PresetListCacheTest, ListsWhatAFreshListingLists)
{
    // Declared before the processor, so the temporary home is in place when the processor is made
    // and outlasts it.
    tolvakor::testing::TemporaryHome home;
    const auto presets = home.presetFolder();
    presets.getChildFile ("Deep").createDirectory();
    presets.getChildFile ("One.tolvakor").replaceWithText (document ("One"));
    presets.getChildFile ("Two.tolvakor").replaceWithText (document ("Two"));
    presets.getChildFile ("Deep/Three.tolvakor").replaceWithText (document ("Three"));
    presets.getChildFile ("Junk.tolvakor").replaceWithText ("not a preset");

    PluginProcessor processor;
    auto& manager = processor.presetManager;
    // Fills the cache with the state before the change; without this call the later listing would
    // have nothing old to reuse.
    manager.list();

    GetParam().change (presets);

    const auto cached = manager.list();
    // This manager has no earlier listing to draw on, so it serves as the reference. Its entries
    // are read without calling list(), which relies on the constructor having filled them.
    PresetManager fresh (processor.apvts, presets);
    EXPECT_TRUE (sameEntries (cached, fresh.entries)) << "cached:\n"
                                                      << describe (cached) << "fresh:\n"
                                                      << describe (fresh.entries);
}

INSTANTIATE_TEST_SUITE_P (Changes, PresetListCacheTest, ::testing::ValuesIn (folderChanges),
                          tolvakor::testing::NamedByWhat());

// The list works out the order's parts once per folder and name; it must still be the one order
// of presets, with folders the order holds equal ("a" and "A", a blank folder dropped) mixed by
// name.
TEST (PresetListOrder, FollowsTheOneOrderOfPresetsAcrossCaseTwinsAndBlankFolders)
{
    tolvakor::testing::TemporaryHome home;
    const auto presets = home.presetFolder();
    // Folders such as "a", "A" and " /a" are separate on disk but equal in the order, so their
    // presets must come out interleaved by name rather than grouped by folder.
    const char* folders[] = {"", "a", "A", " /a", "a/b", "A/B", "_x", "Z", "z/ ", "ab", "a b"};
    const char* names[] = {"b", "B", "_", "Zed", "alpha", "Alpha2", "~t", "\xc3\xa9t\xc3\xa9"};

    int n = 0;
    for (const auto* folder : folders)
        for (const auto* name : names)
        {
            // The running number makes all 88 file names different (11 folders by 8 names), so
            // folders that differ only in case cannot overwrite each other's files where the file
            // system treats them as one.
            const auto file =
                presets.getChildFile (folder).getChildFile ("f" + juce::String (n++) + ".tolvakor");
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (document (juce::CharPointer_UTF8 (name))));
        }

    PluginProcessor processor;
    const auto& entries = processor.presetManager.list();
    // The factory presets come first in the list, so whatever exceeds the n files written here is
    // their number.
    const auto factoryCount = entries.size() - static_cast<size_t> (n);
    ASSERT_EQ (entries.size() - factoryCount, static_cast<size_t> (n));

    // Starts one past the first user preset so that the pair never reaches back into the factory
    // presets.
    for (size_t i = factoryCount + 1; i < entries.size(); ++i)
    {
        const auto& a = entries[i - 1];
        const auto& b = entries[i];
        EXPECT_FALSE (tolvakor::presets::pathLess (b.folder, b.name, a.folder, a.name))
            << a.folder << "|" << a.name << " before " << b.folder << "|" << b.name;
        // Neither entry sorts before the other, as for "b" in "a" and in "A". The full path then
        // decides, which keeps the order the same from one listing to the next.
        if (!tolvakor::presets::pathLess (a.folder, a.name, b.folder, b.name))
        {
            EXPECT_LT (a.file.getFullPathName(), b.file.getFullPathName());
        }
    }
}
