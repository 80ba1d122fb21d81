/*
 * Drives the preset bar as a user would and checks the preset files, the current entry and the
 * label after each command. A press opens a menu that the scripted dialogs record instead of
 * showing; the test answers it with an item id, then answers the name, file or question dialog
 * that follows through its stored callback. Effects on files are measured by taking a snapshot of
 * the disk just before the action and naming the paths that may differ after it. List indexes move
 * when files come or go, so the tests identify user presets by file.
 */
#include "ui/header/PresetNavigator.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/FileSizeLimit.h"
#include "support/PresetFolderTest.h"
#include "ui/header/ScriptedDialogs.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ShownMenu.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include <sys/stat.h>

namespace
{
using namespace tolvakor;
using tolvakor::testing::LaunchRecord;
using tolvakor::testing::ScriptedDialogs;
using Navigator = ui::PresetNavigator;

// Factory presets come first in the manager's list, so this is also the index of the first user
// preset.
const int factoryCount = static_cast<int> (presets::factory().size());

// Needed for the ellipsis in captions such as "Save As…": a juce::String made from plain chars
// expects ASCII, and the ellipsis is three bytes of UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

using tolvakor::testing::document;

// The lines of a menu: "# HEADER", "---", "Name [x] (off)" and "Folder/ [x]" with its items
// indented below it.
void describe (const juce::PopupMenu& menu, juce::StringArray& lines,
               const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            lines.add (indent + "# " + item.text);
        else if (item.isSeparator)
            lines.add (indent + "---");
        else
            lines.add (indent + item.text + (item.subMenu != nullptr ? "/" : "") +
                       (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (off)"));

        // Recursing here, instead of letting the iterator enter sub-menus, keeps the depth known:
        // each level adds two spaces, so a preset two folders down is indented by four.
        if (item.subMenu != nullptr)
            describe (*item.subMenu, lines, indent + "  ");
    }
}

// One joined string makes a failed comparison print the whole menu, not just the first line that
// differs.
juce::String lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result.joinIntoString ("\n");
}

// Sub-menus are searched too, but an item that opens one is skipped, so a folder cannot be taken
// for a preset of the same name. The result points into the menu, which must outlive it; null
// means no such item.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu == nullptr)
            return &it.getItem();
    return nullptr;
}

// GoogleTest makes a new fixture for each test, so the recorded dialogs and launches start empty
// each time.
class PresetNavigatorTest : public tolvakor::testing::PresetFolderTest
{
protected:
    juce::SharedResourcePointer<ui::TolvakorLookAndFeel> lookAndFeel;
    // Shared with the navigator, so a test can still read and answer the recorded dialogs after
    // the navigator is destroyed.
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    LaunchRecord launched;
    // Declared last and so destroyed first, while the look and feel, the dialogs and the launch
    // record still exist.
    std::unique_ptr<Navigator> navigator;

    void SetUp() override
    {
        PresetFolderTest::SetUp();
        navigator = std::make_unique<Navigator> (*processor, processor->presetManager, dialogs,
                                                 launched.launcher());
    }

    // The value in the parameter's own units, which is how the preset documents in these tests
    // state it; getValue() alone gives the position from 0 to 1.
    float res()
    {
        return manager().state.getParameter ("res")->convertFrom0to1 (
            manager().state.getParameter ("res")->getValue());
    }

    // Takes the parameter's own units and converts them, because setValueNotifyingHost expects 0
    // to 1. It leaves the current preset with unsaved changes but does not refresh the label; that
    // needs a poll.
    void set (const char* id, float value)
    {
        auto* parameter = manager().state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the list as it stands, so after files were written directly the list has to be rebuilt
    // first. Returns -1 for a file that is not in it.
    int indexOf (const juce::File& file)
    {
        for (size_t i = 0; i < manager().entries.size(); ++i)
            if (manager().entries[i].file == file)
                return static_cast<int> (i);
        return -1;
    }

    // The folder is listed anew before the lookup, since the test has usually just written the
    // file. The load goes straight to the manager, so the poll at the end is what brings the label
    // up to date.
    void makeCurrent (const juce::File& file)
    {
        manager().list();
        const auto index = indexOf (file);
        ASSERT_GE (index, 0) << file.getFullPathName();
        ASSERT_TRUE (manager().load (index));
        navigator->timerCallback();
    }

    // With no current preset, or an index outside the list, this gives an empty file, which makes
    // a comparison fail instead of reading past the entries.
    juce::File currentFile()
    {
        const auto current = manager().current;
        return current >= 0 && current < static_cast<int> (manager().entries.size())
                   ? manager().entries[static_cast<size_t> (current)].file
                   : juce::File();
    }

    // The press lands in the middle of the label area, which starts at x 34 and is 300 wide: 34 +
    // 150 = 184. The result is the newest recorded menu, left unanswered, so a test can change the
    // folder before it chooses an item.
    ScriptedDialogs::Menu& openMenu()
    {
        tolvakor::testing::press (*navigator, 184.0f, 17.0f);
        EXPECT_FALSE (dialogs->menus.empty());
        return dialogs->menus.back();
    }

    // Opens and answers in one go. Where something must happen in between, the test calls
    // openMenu() and onResult itself.
    void choose (int id) { openMenu().onResult (id); }

    juce::StringArray menuLines (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        describe (menu, lines);
        return lines;
    }

    // The lines of the menu from the USER header on.
    juce::StringArray userSection (const juce::PopupMenu& menu)
    {
        auto lines = menuLines (menu);
        lines.removeRange (0, lines.indexOf ("# USER"));
        return lines;
    }

    // The document that a save would write at this moment, taken from the manager's live state.
    // Call it while that state is the one to be saved. It comes from the manager's own serializer,
    // so a match shows that the right state went to the right file, not that the format is right.
    juce::String expectedDocument (const juce::String& name)
    {
        return manager().stateXml (name)->toString();
    }

    // The text is passed on as typed, untrimmed. A question about replacing a preset, if one
    // follows, is left for the test to answer.
    void saveAs (const juce::String& text)
    {
        choose (Navigator::saveAs);
        ASSERT_FALSE (dialogs->names.empty());
        dialogs->names.back().onName (text);
    }

    // An empty file stands for a cancelled dialog.
    void importFile (const juce::File& file)
    {
        choose (Navigator::importPreset);
        ASSERT_FALSE (dialogs->files.empty());
        dialogs->files.back().onChosen (file);
    }

    void exportTo (const juce::File& file)
    {
        choose (Navigator::exportPreset);
        ASSERT_FALSE (dialogs->files.empty());
        dialogs->files.back().onChosen (file);
    }
};

//==============================================================================
TEST_F (PresetNavigatorTest, theArrowsStepThroughTheListAndWrapAroundBothWays)
{
    // Zed lies in the user folder itself and Alpha in a sub-folder. Files come before folders, so
    // Alpha ends up last although its name sorts first.
    const auto zed = writePreset ("Zed.tolvakor", "Zed");
    const auto alpha = writePreset ("A/Alpha.tolvakor", "Alpha");
    manager().list();
    const auto n = static_cast<int> (manager().entries.size());
    ASSERT_EQ (n, factoryCount + 2);
    ASSERT_EQ (indexOf (zed), factoryCount);
    ASSERT_EQ (indexOf (alpha), n - 1);

    struct Case
    {
        int start;
        float x; // the previous arrow is on the left, the next arrow on the right
        int expected;
        // Null means that the entry's own name is expected.
        const char* label;
    };
    const Case cases[] = {
        {-1, 360.0f, 1, nullptr},                        // no current preset: next goes to index 1
        {-1, 10.0f, n - 1, "Alpha"},                     // and previous to the last entry
        {n - 1, 360.0f, 0, "Init"},                      // last to first
        {0, 10.0f, n - 1, "Alpha"},                      // first to last
        {factoryCount - 1, 360.0f, factoryCount, "Zed"}, // factory into user presets
        {factoryCount, 1.0f, factoryCount - 1, nullptr},
    };

    for (const auto& c : cases)
    {
        if (c.start >= factoryCount)
            makeCurrent (manager().entries[static_cast<size_t> (c.start)].file);
        else
            manager().current = c.start;

        // No poll follows the press: an arrow has to load the preset and refresh the label by
        // itself. x 1 and 10 hit the left arrow, 360 the right one.
        tolvakor::testing::press (*navigator, c.x, 17.0f);
        EXPECT_EQ (manager().current, c.expected) << "from " << c.start << " at x " << c.x;
        const auto name = manager().entries[static_cast<size_t> (c.expected)].name;
        EXPECT_EQ (navigator->labelText(), c.label != nullptr ? juce::String (c.label) : name);
        EXPECT_FALSE (manager().isDirty());
    }

    // A press on the separators' outer side of the bar or below it does nothing.
    manager().current = 3;
    // x 10 would hit the previous arrow. Only the height makes this a miss: the rows of the bar
    // run from 0 to 33.
    tolvakor::testing::press (*navigator, 10.0f, 34.0f);
    EXPECT_EQ (manager().current, 3);
    EXPECT_TRUE (dialogs->menus.empty());
}

TEST_F (PresetNavigatorTest, theMenuListsFactoryPresetsWithTheirFolderThenAnEmptyUserSection)
{
    ASSERT_TRUE (manager().load (0));
    auto& menu = openMenu();

    EXPECT_EQ (menu.options.getTargetComponent(), navigator.get());
    // The menu hangs from the label area between the two arrows, given in screen coordinates.
    EXPECT_EQ (menu.options.getTargetScreenArea(),
               navigator->localAreaToGlobal (juce::Rectangle<int> (34, 0, 300, 34)));

    // The factory part is built from the factory table, so it follows changes there. Presets with
    // a folder are set aside, because their sub-menu comes after the loose ones.
    juce::StringArray expected {"# FACTORY"};
    juce::StringArray folderLines;
    for (size_t i = 0; i < presets::factory().size(); ++i)
    {
        const auto& preset = presets::factory()[i];
        const auto line = preset.name + (i == 0 ? " [x]" : "");
        if (preset.folder.isEmpty())
            expected.add (line);
        else
            folderLines.add ("  " + line);
    }
    ASSERT_EQ (folderLines.size(), 16);
    expected.add ("QUELM/");
    expected.addArray (folderLines);
    // Save and Delete are off because a factory preset, which has no file to rewrite or remove, is
    // current.
    expected.addArray (juce::StringArray::fromLines (
        lines ({"# USER", "(no user presets yet) (off)", "---", "Save (off)",
                utf8 ("Save As\xe2\x80\xa6"), utf8 ("Delete\xe2\x80\xa6 (off)"), "---",
                utf8 ("Import\xe2\x80\xa6"), utf8 ("Export\xe2\x80\xa6"), "Show presets folder"})));
    EXPECT_EQ (menuLines (menu.menu).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Ids: a preset's list index plus one, the commands from 100000.
    for (juce::PopupMenu::MenuItemIterator it (menu.menu, true); it.next();)
    {
        // The plus one is needed because a popup menu reports 0 when it is dismissed, which would
        // otherwise mean the first preset. The filter keeps real presets only: no headers, no
        // placeholder with id -1, no commands.
        const auto& item = it.getItem();
        if (item.subMenu == nullptr && !item.isSeparator && !item.isSectionHeader &&
            item.itemID > 0 && item.itemID < Navigator::save)
        {
            EXPECT_EQ (presets::factory()[static_cast<size_t> (item.itemID - 1)].name, item.text);
        }
    }
    EXPECT_EQ (findItem (menu.menu, "Save")->itemID, Navigator::save);
    EXPECT_EQ (findItem (menu.menu, "(no user presets yet)")->itemID, -1);
}

TEST_F (PresetNavigatorTest, userFoldersAreNestedSubMenusTickedAlongThePathToTheCurrentPreset)
{
    writePreset ("Top.tolvakor", "Top");
    writePreset ("A/Mid.tolvakor", "Mid");
    const auto deep = writePreset ("A/B/Deep.tolvakor", "Deep");
    writePreset ("C/Other.tolvakor", "Other");
    // Deep lies in A/B, so both A and B carry the tick while C does not. Save and Delete are
    // enabled because the current preset is now a user file.
    makeCurrent (deep);

    auto& menu = openMenu();
    EXPECT_EQ (
        userSection (menu.menu).joinIntoString ("\n"),
        lines ({"# USER", "Top", "A/ [x]", "  Mid", "  B/ [x]", "    Deep [x]", "C/", "  Other",
                "---", "Save", utf8 ("Save As\xe2\x80\xa6"), utf8 ("Delete\xe2\x80\xa6"), "---",
                utf8 ("Import\xe2\x80\xa6"), utf8 ("Export\xe2\x80\xa6"), "Show presets folder"}));
    // indexOf compares whole lines; with a tick the line would read "QUELM/ [x]" and not be found.
    EXPECT_GE (menuLines (menu.menu).indexOf ("QUELM/"), 0); // not ticked
}

TEST_F (PresetNavigatorTest, aLongLibraryOpensAsOneColumnWithTheCommandsBelowThePresets)
{
    for (int i = 0; i < 300; ++i)
        writePreset ("P" + juce::String (i) + ".tolvakor", "P" + juce::String (i));
    for (int i = 0; i < 300; ++i)
        writePreset ("Deep/D" + juce::String (i) + ".tolvakor", "D" + juce::String (i));

    auto& menu = openMenu();
    // With both limits at one, the popup menu cannot spread a long list over several columns.
    EXPECT_EQ (menu.options.getMinimumNumColumns(), 1);
    EXPECT_EQ (menu.options.getMaximumNumColumns(), 1);
    EXPECT_EQ (menu.options.getTargetComponent(), navigator.get());

    // The framework puts a column break only where an item asks for one.
    for (juce::PopupMenu::MenuItemIterator it (menu.menu, true); it.next();)
        EXPECT_FALSE (it.getItem().shouldBreakAfter) << it.getItem().text;

    const auto shown = menuLines (menu.menu);
    // Header, factory presets, the QUELM line, the USER header, 300 loose presets, the Deep line,
    // its 300 presets, then six commands and two separators.
    EXPECT_EQ (shown.size(), 1 + factoryCount + 1 + 1 + 300 + 1 + 300 + 8);
    EXPECT_EQ (shown[shown.size() - 1], "Show presets folder");
}

TEST_F (PresetNavigatorTest, everyCommandOfALongMenuIsAFewKeysAwayAndScrolledIntoSight)
{
    for (int i = 0; i < 300; ++i)
        writePreset ("P" + juce::String (i).paddedLeft ('0', 3) + ".tolvakor",
                     "P" + juce::String (i).paddedLeft ('0', 3));
    // A user preset has to be current: otherwise Save and Delete would be disabled, and a disabled
    // item can neither be reached by key nor chosen. The zeros in the names make alphabetical
    // order follow the numbers, so P150 is in the middle.
    makeCurrent (presets.getChildFile ("P150.tolvakor"));
    tolvakor::testing::FocusedWindow foreground;
    ASSERT_TRUE (foreground.isInForeground());

    // From no highlight, Up wraps to the last item; each command above it is one key more.
    const auto& menu = openMenu();
    struct Case
    {
        int upKeys;
        int id;
    };
    const Case cases[] = {{1, Navigator::showPresetsFolder},
                          {2, Navigator::exportPreset},
                          {3, Navigator::importPreset},
                          {4, Navigator::deletePreset},
                          {5, Navigator::saveAs},
                          {6, Navigator::save}};
    for (const auto& c : cases)
    {
        // The menu is shown afresh for each case, so the count of key presses starts without a
        // highlight.
        tolvakor::testing::ShownMenu shown (menu.menu, menu.options);
        ASSERT_NE (shown.topWindow(), nullptr);
        // The rows end with Save, Save As, Delete, a separator, Import, Export, Show.
        const auto row = shown.rows() - 1 - (Navigator::showPresetsFolder - c.id) -
                         (c.id <= Navigator::deletePreset ? 1 : 0);
        // The row is counted from the bottom. Delete is three ids before the last command, plus
        // one for the separator: rows() - 1 - 3 - 1. The Up key skips the separator, so Delete
        // takes four presses. If the row were visible from the start, the check after the key
        // presses would prove nothing.
        ASSERT_GT (shown.rowBounds (row).getY(), shown.height()) << c.id; // out of sight

        for (int i = 0; i < c.upKeys; ++i)
            shown.press (juce::KeyPress::upKey);

        EXPECT_TRUE (shown.rowInSight (row)) << c.id;
        EXPECT_EQ (shown.choose(), c.id);
    }
}

TEST_F (PresetNavigatorTest, aMenuChoiceLoadsTheChosenFileEvenWhenTheFolderChangedMeanwhile)
{
    const auto chosen = writePreset ("Mm.tolvakor", "Mm", "11.0");
    auto& menu = openMenu();
    const auto* item = findItem (menu.menu, "Mm");
    ASSERT_NE (item, nullptr);

    // Another instance saves a preset that sorts first: every later index moves by one.
    writePreset ("Aa.tolvakor", "Aa", "22.0");
    writePreset ("Ab.tolvakor", "Ab", "23.0");
    // The id was given out when the menu opened. With Aa and Ab now ahead of Mm, the same index in
    // a new list would be Aa, so the id has to lead to the file it stood for at opening. The
    // values tell them apart: 11 is Mm, 22 is Aa.
    menu.onResult (item->itemID);

    EXPECT_EQ (currentFile(), chosen);
    EXPECT_FLOAT_EQ (res(), 11.0f);
    EXPECT_EQ (navigator->labelText(), "Mm");
}

TEST_F (PresetNavigatorTest, choosingAFactoryPresetLoadsItAndTellsTheHostTheProgramChanged)
{
    // Counts only notifications that carry the program flag. Parameter changes are ignored,
    // because loading a preset may move many of them.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
        }
        int programChanges = 0;
    } listener;
    processor->addListener (&listener);

    auto& menu = openMenu();
    const auto& preset = presets::factory()[5];
    // Item ids are the list index plus one, so 6 asks for index 5.
    menu.onResult (6);
    EXPECT_EQ (manager().current, 5);
    EXPECT_EQ (navigator->labelText(), preset.name);
    EXPECT_EQ (listener.programChanges, 1);
    // The processor holds a bare pointer to this local listener, so it has to be removed before
    // the listener goes out of scope.
    processor->removeListener (&listener);

    // Dismissing the menu changes nothing.
    openMenu().onResult (0);
    EXPECT_EQ (manager().current, 5);
}

TEST_F (PresetNavigatorTest, thePollShowsHostLoadsAndParameterEdits)
{
    // A host changes the program on the processor, past the navigator. The first check shows that
    // the label does not follow by itself, so the second one really tests the poll.
    processor->setCurrentProgram (3);
    EXPECT_NE (navigator->labelText(), presets::factory()[3].name);
    navigator->timerCallback();
    EXPECT_EQ (navigator->labelText(), presets::factory()[3].name);

    set ("res", 42.0f);
    navigator->timerCallback();
    EXPECT_EQ (navigator->labelText(), presets::factory()[3].name + " *");

    // The edit to "res" is still in place, yet without a current preset the label has no star:
    // there is nothing to compare the state with.
    manager().current = -1;
    navigator->timerCallback();
    EXPECT_EQ (navigator->labelText(), "(unsaved)");
}

//==============================================================================
TEST_F (PresetNavigatorTest, saveRewritesOnlyTheCurrentPresetsFile)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    writePreset ("Other.tolvakor", "Other");
    // A second preset with the same name in a folder: a save that looked for its target by name
    // could hit this one.
    writePreset ("F/Bass.tolvakor", "Bass");
    makeCurrent (bass);
    set ("res", 33.0f);
    navigator->timerCallback();
    EXPECT_EQ (navigator->labelText(), "Bass *");

    const auto before = disk();
    choose (Navigator::save);

    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_EQ (bass.loadFileAsString(), expectedDocument ("Bass"));
    // Checked as literal text as well, because the comparison above uses the manager's own
    // serializer and would agree even if that left the edit out.
    EXPECT_TRUE (bass.loadFileAsString().contains ("<PARAM id=\"res\" value=\"33.0\"/>"));
    EXPECT_EQ (currentFile(), bass);
    EXPECT_FALSE (manager().isDirty());
    EXPECT_EQ (navigator->labelText(), "Bass");
    EXPECT_TRUE (dialogs->names.empty());
}

TEST_F (PresetNavigatorTest, saveWritesTheFileThatWasCurrentWhenTheMenuOpenedAfterTheFolderChanged)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    const auto other = writePreset ("Other.tolvakor", "Other");
    makeCurrent (bass);
    set ("res", 12.0f);

    auto& menu = openMenu();
    // Between opening the menu and choosing Save, an export lands in the folder and sorts
    // first: the list indexes of Bass and Other both move.
    const auto exported = writePreset ("Aaa.tolvakor", "Aaa");
    // Taken after the new file was written, so only what Save itself does can show up as a
    // difference.
    const auto before = disk();
    menu.onResult (Navigator::save);

    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_EQ (bass.loadFileAsString(), expectedDocument ("Bass"));
    EXPECT_EQ (currentFile(), bass);
    EXPECT_EQ (navigator->labelText(), "Bass");
    // The neighbours still hold their original documents, so no outdated index led the save to one
    // of them.
    EXPECT_EQ (other.loadFileAsString(), document ("Other"));
    EXPECT_EQ (exported.loadFileAsString(), document ("Aaa"));
}

TEST_F (PresetNavigatorTest, saveWritesNothingWhenTheCurrentFileIsGoneAndAsksForANameInstead)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    writePreset ("Other.tolvakor", "Other");
    makeCurrent (bass);

    auto& menu = openMenu();
    // Removed after the menu opened, while Save was still on offer. The choice must notice that
    // the file is gone and ask for a name, not quietly create it again.
    bass.deleteFile();
    const auto before = disk();
    menu.onResult (Navigator::save);

    expectUnchangedExcept (before);
    ASSERT_EQ (dialogs->names.size(), 1u);
    EXPECT_EQ (dialogs->names.back().title, "Save preset as");
    EXPECT_EQ (dialogs->names.back().message, "Folder/Name files it in a folder.");
    EXPECT_EQ (navigator->labelText(), "(unsaved)");
}

//==============================================================================
TEST_F (PresetNavigatorTest, saveAsWritesANewPresetAndMakesItCurrent)
{
    ASSERT_TRUE (manager().load (4));
    set ("res", 21.0f);
    choose (Navigator::saveAs);
    ASSERT_EQ (dialogs->names.size(), 1u);
    EXPECT_EQ (dialogs->names.back().initial, ""); // a factory preset offers no name

    // Fixed before the answer, so it describes the edited factory sound as it was when the name
    // was asked for.
    const auto expected = expectedDocument ("Wobble");
    const auto before = disk();
    // Blanks around the name are dropped: the file becomes "Wobble.tolvakor".
    dialogs->names.back().onName ("  Wobble ");

    const auto file = presets.getChildFile ("Wobble.tolvakor");
    expectUnchangedExcept (before, {relative (file)});
    EXPECT_EQ (file.loadFileAsString(), expected);
    EXPECT_EQ (currentFile(), file);
    EXPECT_EQ (navigator->labelText(), "Wobble");
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (dialogs->warnings.isEmpty());

    // The new file is current now, so its name is offered where the factory preset gave an empty
    // field.
    choose (Navigator::saveAs);
    EXPECT_EQ (dialogs->names.back().initial, "Wobble");
}

TEST_F (PresetNavigatorTest, saveAsWithAFolderFilesThePresetInItAndOffersThePathNextTime)
{
    const auto before = disk();
    saveAs ("X/Y");

    const auto file = presets.getChildFile ("X/Y.tolvakor");
    expectUnchangedExcept (before, {relative (file)});
    // Only the last part of "X/Y" is stored as the name; the folder is known from where the file
    // lies, and the next Save As puts the two together again.
    EXPECT_EQ (file.loadFileAsString(), expectedDocument ("Y"));
    EXPECT_EQ (currentFile(), file);
    EXPECT_EQ (navigator->labelText(), "Y");

    choose (Navigator::saveAs);
    EXPECT_EQ (dialogs->names.back().initial, "X/Y");
}

TEST_F (PresetNavigatorTest, saveAsOverAnExistingNameAsksAndReplacesThatSameFileOnlyWhenConfirmed)
{
    // The file is called "old" but the preset inside is named "Bass". Save As matches the stored
    // name and must rewrite this file, not add a "Bass.tolvakor" beside it.
    const auto old = writePreset ("old.tolvakor", "Bass");
    const auto other = writePreset ("Zz.tolvakor", "Zz");
    makeCurrent (other);
    set ("res", 66.0f);

    // The refusal comes first. It must leave the edit and the current preset as they were, because
    // the second round confirms from that same state.
    for (const bool confirm : {false, true})
    {
        const auto before = disk();
        saveAs ("Bass");
        ASSERT_FALSE (dialogs->questions.empty());
        const auto& question = dialogs->questions.back();
        EXPECT_EQ (question.title, "Replace preset");
        EXPECT_EQ (question.message, "\"Bass\" already exists. Replace it?");
        EXPECT_EQ (question.okText, "Replace");
        EXPECT_EQ (question.cancelText, "Cancel");

        // Taken before the answer, so it records the state that the question was about.
        const auto expected = expectedDocument ("Bass");
        question.onAnswer (confirm);

        if (confirm)
        {
            expectUnchangedExcept (before, {relative (old)});
            EXPECT_EQ (old.loadFileAsString(), expected);
            EXPECT_EQ (currentFile(), old);
            EXPECT_EQ (navigator->labelText(), "Bass");
        }
        else
        {
            expectUnchangedExcept (before);
            EXPECT_EQ (currentFile(), other);
            // The poll brings out the star for the edit made before the loop, which the refused
            // save must not have cleared.
            navigator->timerCallback();
            EXPECT_EQ (navigator->labelText(), "Zz *");
        }
    }
}

TEST_F (PresetNavigatorTest, saveAsComparesFilesExactlySoACaseTwinIsNeverMadeCurrent)
{
    // Two files whose names differ only in case are two presets on Linux.
    const auto lower = writePreset ("Bass.tolvakor", "A bass");
    const auto upper = writePreset ("BASS.tolvakor", "BASS");
    // The lower-case file is current and its stored name is "A bass". Typing "BASS" must lead to
    // the other file; comparing paths without regard to case would take the current one for the
    // target.
    makeCurrent (lower);
    set ("res", 5.0f);

    const auto before = disk();
    saveAs ("BASS");
    ASSERT_EQ (dialogs->questions.size(), 1u);
    dialogs->questions.back().onAnswer (true);

    expectUnchangedExcept (before, {relative (upper)});
    EXPECT_EQ (upper.loadFileAsString(), expectedDocument ("BASS"));
    EXPECT_EQ (currentFile(), upper);
    EXPECT_EQ (navigator->labelText(), "BASS");
}

TEST_F (PresetNavigatorTest,
        saveAsRefusesNamesThatLeaveNothingAndKeepsEveryWriteInsideTheUserFolder)
{
    const auto saved = writePreset ("Kept.tolvakor", "Kept");
    makeCurrent (saved);

    for (const auto* text : {"", "~~/ /"})
    {
        const auto before = disk();
        // Warnings pile up over the rounds, so the count from before is also the index of the one
        // expected next.
        const auto warnings = dialogs->warnings.size();
        // Once tildes, slashes and blanks are taken away, nothing remains of either text to name a
        // file with.
        saveAs (text);
        expectUnchangedExcept (before);
        EXPECT_EQ (dialogs->warnings.size(), warnings + 1) << "[" << text << "]";
        EXPECT_EQ (dialogs->warnings[warnings], "Could not save the preset.");
        EXPECT_EQ (currentFile(), saved);
    }

    struct Case
    {
        const char* text;
        const char* file; // where it lands, relative to the user folder
    };
    // The whole table of texts is the library's; here the navigator makes the file current.
    const Case cases[] = {{"~/x", "x.tolvakor"}, {"a/../../x2", "a/x2.tolvakor"}};
    // "~" is dropped and not expanded to the home folder, and ".." parts are dropped and not
    // followed, so "a/../../x2" ends up as "x2" in the folder "a".
    for (const auto& c : cases)
    {
        const auto before = disk();
        saveAs (c.text);
        const auto file = presets.getChildFile (c.file);
        expectUnchangedExcept (before, {relative (file)});
        EXPECT_TRUE (file.existsAsFile()) << c.text;
        EXPECT_EQ (currentFile(), file) << c.text;
    }
}

TEST_F (PresetNavigatorTest, saveAsReportsAFolderThatCannotBeMade)
{
    // A plain file in the folder's place makes the system refuse with ENOTDIR, a failure that does
    // not depend on permissions.
    write (presets.getChildFile ("X"), "a file where the folder would go");
    const auto before = disk();
    saveAs ("X/Y");
    expectUnchangedExcept (before);
    EXPECT_EQ (dialogs->warnings, juce::StringArray ("Could not save the preset.\n\nThe folder \"" +
                                                     presets.getChildFile ("X").getFullPathName() +
                                                     "\" could not be made: " +
                                                     juce::String (std::strerror (ENOTDIR)) + "."));
    // The label still shows the entry that was current at the start.
    EXPECT_EQ (navigator->labelText(), presets::factory()[0].name);
}

//==============================================================================
TEST_F (PresetNavigatorTest, deleteAsksThenRemovesOnlyTheCurrentPresetsFile)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    writePreset ("Other.tolvakor", "Other");
    makeCurrent (bass);

    // One snapshot serves both answers, because the refused one must not have changed anything.
    const auto before = disk();
    choose (Navigator::deletePreset);
    ASSERT_EQ (dialogs->questions.size(), 1u);
    const auto& question = dialogs->questions.back();
    EXPECT_EQ (question.title, "Delete preset");
    EXPECT_EQ (question.message, "Delete \"Bass\"? This removes the file.");
    EXPECT_EQ (question.okText, "Delete");
    EXPECT_EQ (question.cancelText, "Cancel");

    question.onAnswer (false);
    expectUnchangedExcept (before);
    EXPECT_EQ (currentFile(), bass);

    choose (Navigator::deletePreset);
    dialogs->questions.back().onAnswer (true);
    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_FALSE (bass.exists());
    // Deleting leaves no current preset; it does not move on to a neighbour.
    EXPECT_EQ (manager().current, -1);
    EXPECT_EQ (navigator->labelText(), "(unsaved)");

    // The list was rebuilt at once: the menu no longer offers the deleted preset.
    auto& menu = openMenu();
    EXPECT_EQ (findItem (menu.menu, "Bass"), nullptr);
    // Without a current file there is nothing to rewrite or remove.
    EXPECT_FALSE (findItem (menu.menu, "Save")->isEnabled);
    EXPECT_FALSE (findItem (menu.menu, utf8 ("Delete\xe2\x80\xa6"))->isEnabled);
}

TEST_F (PresetNavigatorTest, deleteRemovesTheAskedAboutFileWhateverChangedBeforeTheAnswer)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    const auto later = writePreset ("Ccc.tolvakor", "Ccc");
    makeCurrent (bass);

    choose (Navigator::deletePreset);
    ASSERT_EQ (dialogs->questions.size(), 1u);

    // Before the answer: a preset that sorts first appears, and the host moves to a later one.
    const auto first = writePreset ("Aaa.tolvakor", "Aaa");
    // Aaa now holds the index that Bass had when the question was asked, and Ccc is current.
    // Deleting by the old index would hit Aaa, deleting the current preset would hit Ccc.
    makeCurrent (later);
    const auto before = disk();
    dialogs->questions.back().onAnswer (true);

    expectUnchangedExcept (before, {relative (bass)});
    EXPECT_FALSE (bass.exists());
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (currentFile(), later);
    // Removing Bass moves Ccc up by one, from factoryCount + 2 to factoryCount + 1. The current
    // index has to follow, or it would point past its preset.
    EXPECT_EQ (manager().current, indexOf (later));
    EXPECT_EQ (navigator->labelText(), "Ccc");
}

TEST_F (PresetNavigatorTest, deleteDoesNothingForAFactoryPreset)
{
    writePreset ("Bass.tolvakor", "Bass");
    ASSERT_TRUE (manager().load (2));
    const auto before = disk();
    // The menu shows Delete as disabled, but the scripted answer delivers its id all the same.
    // This tests the command's own check and not just the greyed item.
    choose (Navigator::deletePreset);
    EXPECT_TRUE (dialogs->questions.empty());
    expectUnchangedExcept (before);
    EXPECT_EQ (manager().current, 2);
}

//==============================================================================
TEST_F (PresetNavigatorTest, importCopiesAValidPresetByteForByteAndLoadsIt)
{
    // The file name differs from the stored name on purpose: the copy is named after the preset
    // inside, "Fat Bass".
    const auto source =
        write (outside.getChildFile ("whatever.tolvakor"), document ("Fat Bass", "55.0"));
    const auto before = disk();
    importFile (source);

    const auto& request = dialogs->files.back().request;
    EXPECT_EQ (request.title, "Import preset");
    EXPECT_EQ (request.initial, presets);
    EXPECT_EQ (request.pattern, "*.tolvakor");
    EXPECT_FALSE (request.save);

    const auto dest = presets.getChildFile ("Fat Bass.tolvakor");
    expectUnchangedExcept (before, {relative (dest)});
    // Compares the source as it was with the copy as it is now. Writing the preset out anew could
    // change the bytes even when it loads the same.
    EXPECT_TRUE (before.at (relative (source)) == disk().at (relative (dest)));
    EXPECT_EQ (currentFile(), dest);
    EXPECT_FLOAT_EQ (res(), 55.0f);
    EXPECT_EQ (navigator->labelText(), "Fat Bass");
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (dialogs->warnings.isEmpty());
}

TEST_F (PresetNavigatorTest, importRefusesAnythingALoadWouldRefuseBeforeAskingOrCopying)
{
    // The broken file below carries this same name, so asking about a replacement before checking
    // the content would show up as a question.
    const auto kept = writePreset ("Bass.tolvakor", "Bass");
    struct Case
    {
        const char* file;
        juce::String text;
    };
    // The whole table of refused files is the library's; here the navigator says so.
    const Case cases[] = {
        {"notes.tolvakor", "hello"},
        {"broken.tolvakor", document ("Bass", "1.0", "SETTINGS")}, // right root, wrong state child
    };

    for (const auto& c : cases)
    {
        const auto source = write (outside.getChildFile (c.file), c.text);
        const auto before = disk();
        const auto warnings = dialogs->warnings.size();
        importFile (source);
        expectUnchangedExcept (before);
        EXPECT_TRUE (dialogs->questions.empty()) << c.file;
        ASSERT_EQ (dialogs->warnings.size(), warnings + 1) << c.file;
        EXPECT_EQ (dialogs->warnings[warnings], "That file is not a Tolvakor preset.");
        EXPECT_EQ (kept.loadFileAsString(), document ("Bass"));
    }

    // A cancelled dialog does nothing at all.
    const auto before = disk();
    importFile (juce::File());
    expectUnchangedExcept (before);
}

TEST_F (PresetNavigatorTest, importOverAnExistingNameAsksAndReplacesThatFileOnlyWhenConfirmed)
{
    // The two values tell which content is in force afterwards: 10 is the old file, 90 the
    // imported one.
    const auto old = writePreset ("old.tolvakor", "Bass", "10.0");
    const auto source = write (outside.getChildFile ("Bass.tolvakor"), document ("Bass", "90.0"));

    for (const bool confirm : {false, true})
    {
        const auto before = disk();
        importFile (source);
        ASSERT_FALSE (dialogs->questions.empty());
        EXPECT_EQ (dialogs->questions.back().title, "Replace preset");
        EXPECT_EQ (dialogs->questions.back().message, "\"Bass\" already exists. Replace it?");
        dialogs->questions.back().onAnswer (confirm);

        if (confirm)
        {
            expectUnchangedExcept (before, {relative (old)});
            // The content is the source's while the file keeps its own name, "old.tolvakor".
            EXPECT_TRUE (disk().at (relative (old)) == before.at (relative (source)));
            EXPECT_EQ (currentFile(), old);
            EXPECT_FLOAT_EQ (res(), 90.0f);
        }
        else
        {
            expectUnchangedExcept (before);
            // A refused import does not load the preset either; the entry from the start stays
            // current.
            EXPECT_EQ (manager().current, 0);
        }
    }
    EXPECT_TRUE (dialogs->warnings.isEmpty());
}

TEST_F (PresetNavigatorTest, importAsksAboutTheFileItWouldReplaceNotAboutAFolderTheNameSuggests)
{
    // The name "Deep/Bass" is stored as text; it files nothing in a folder "Deep".
    const auto inFolder = writePreset ("Deep/x.tolvakor", "Bass");
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("Deep/Bass", "3.0"));

    const auto before = disk();
    // If the slash were read as a path, this would ask about "Deep/x.tolvakor", whose preset is
    // named "Bass". Instead the slash is left out of the file name, giving "DeepBass", and no
    // question is needed.
    importFile (source);
    EXPECT_TRUE (dialogs->questions.empty());
    const auto dest = presets.getChildFile ("DeepBass.tolvakor");
    expectUnchangedExcept (before, {relative (dest)});
    EXPECT_TRUE (disk().at (relative (dest)) == before.at (relative (source)));
    EXPECT_EQ (inFolder.loadFileAsString(), document ("Bass"));
    EXPECT_EQ (currentFile(), dest);

    // Importing it again asks about that same file.
    importFile (source);
    ASSERT_EQ (dialogs->questions.size(), 1u);
    // The stored name keeps its slash and is matched as a whole, so the second import finds the
    // file made by the first.
    EXPECT_EQ (dialogs->questions.back().message, "\"Deep/Bass\" already exists. Replace it?");
}

TEST_F (PresetNavigatorTest, importOfAFileAlreadyInPlaceLoadsItWithoutCopying)
{
    const auto file = writePreset ("Solo.tolvakor", "Solo", "44.0");
    const auto before = disk();
    // Source and target are the same file here. A copy onto itself could destroy the content, so
    // confirming has to load the file and leave it as it is.
    importFile (file);
    ASSERT_EQ (dialogs->questions.size(), 1u); // it exists under that name
    dialogs->questions.back().onAnswer (true);
    expectUnchangedExcept (before);
    EXPECT_EQ (currentFile(), file);
    EXPECT_FLOAT_EQ (res(), 44.0f);
}

//==============================================================================
TEST_F (PresetNavigatorTest, exportWritesThePresetFileWithTheExtensionItNeeds)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    makeCurrent (bass);
    set ("res", 31.0f);
    // A deep copy, because a plain copy of a ValueTree refers to the same data and would change
    // along with it.
    const auto baseline = manager().baseline.createCopy();

    const auto before = disk();
    // ".txt" is replaced by the preset extension, not kept in front of it.
    exportTo (outside.getChildFile ("Name.txt"));
    const auto& request = dialogs->files.back().request;
    EXPECT_EQ (request.title, "Export preset");
    EXPECT_EQ (request.initial, presets.getChildFile ("Bass.tolvakor"));
    EXPECT_EQ (request.pattern, "*.tolvakor");
    EXPECT_TRUE (request.save);

    const auto file = outside.getChildFile ("Name.tolvakor");
    expectUnchangedExcept (before, {relative (file)});
    // The exported document takes its name from the chosen file, not from the current preset
    // "Bass".
    EXPECT_EQ (file.loadFileAsString(), expectedDocument ("Name"));
    EXPECT_EQ (currentFile(), bass);
    // The baseline is what unsaved changes are measured against. An export is no save, so the edit
    // must still count as unsaved.
    EXPECT_TRUE (manager().baseline.isEquivalentTo (baseline));
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (dialogs->warnings.isEmpty());

    // Without a current preset the dialog proposes "Preset.tolvakor".
    manager().current = -1;
    choose (Navigator::exportPreset);
    EXPECT_EQ (dialogs->files.back().request.initial, presets.getChildFile ("Preset.tolvakor"));
}

TEST_F (PresetNavigatorTest, exportAsksBeforeOverwritingTheFileTheExtensionChangeLeadsTo)
{
    const auto existing = write (outside.getChildFile ("Bass.tolvakor"), "someone else's file");
    set ("res", 8.0f);

    for (const bool confirm : {false, true})
    {
        const auto before = disk();
        // The typed name is "Bass.v2", so the file dialog had no reason to ask about
        // "Bass.tolvakor". The navigator has to ask once the changed extension leads there.
        exportTo (outside.getChildFile ("Bass.v2"));
        ASSERT_FALSE (dialogs->questions.empty());
        EXPECT_EQ (dialogs->questions.back().title, "Replace file");
        EXPECT_EQ (dialogs->questions.back().message,
                   "\"Bass.tolvakor\" already exists. Replace it?");
        dialogs->questions.back().onAnswer (confirm);

        if (confirm)
        {
            expectUnchangedExcept (before, {relative (existing)});
            EXPECT_EQ (existing.loadFileAsString(), expectedDocument ("Bass"));
        }
        else
        {
            expectUnchangedExcept (before);
        }
    }

    // The name as typed already ends in the extension: the file dialog asked, no second question.
    const auto questions = dialogs->questions.size();
    exportTo (existing);
    EXPECT_EQ (dialogs->questions.size(), questions);
    EXPECT_EQ (existing.loadFileAsString(), expectedDocument ("Bass"));
}

TEST_F (PresetNavigatorTest, exportReportsAWriteThatFailsWithTheReason)
{
    const auto notAFolder = write (outside.getChildFile ("file.txt"), "plain");
    struct Case
    {
        juce::File target;
        int error;
    };
    // One parent is a plain file and the other does not exist. An export reports a missing folder
    // and does not create it, unlike Save As, which makes folders in the user folder.
    for (const auto& c : {Case {notAFolder.getChildFile ("Out.tolvakor"), ENOTDIR},
                          Case {outside.getChildFile ("missing/Out.tolvakor"), ENOENT}})
    {
        const auto before = disk();
        const auto warnings = dialogs->warnings.size();
        exportTo (c.target);
        expectUnchangedExcept (before);
        ASSERT_EQ (dialogs->warnings.size(), warnings + 1);
        EXPECT_EQ (dialogs->warnings[warnings],
                   "Could not export the preset.\n\n\"" + c.target.getFullPathName() +
                       "\" could not be written: " + juce::String (std::strerror (c.error)) + ".");
    }
}

TEST_F (PresetNavigatorTest, onAFirstRunSaveAsAndImportCreateTheUserFolder)
{
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("First", "9.0"));
    // With the whole user folder gone, the first write has to create it. The source file lies
    // outside and survives.
    ASSERT_TRUE (presets.deleteRecursively());

    saveAs ("Mine");
    EXPECT_EQ (presets.getChildFile ("Mine.tolvakor").loadFileAsString(),
               expectedDocument ("Mine"));
    // Removed again, so that the import meets the same empty start and does not profit from the
    // folder that Save As made.
    ASSERT_TRUE (presets.deleteRecursively());

    importFile (source);
    const auto dest = presets.getChildFile ("First.tolvakor");
    EXPECT_EQ (dest.loadFileAsString(), source.loadFileAsString());
    EXPECT_EQ (currentFile(), dest);
    EXPECT_TRUE (dialogs->warnings.isEmpty());
}

//==============================================================================
TEST_F (PresetNavigatorTest, showPresetsFolderCreatesTheFolderAndRevealsIt)
{
    ASSERT_TRUE (presets.deleteRecursively());
    choose (Navigator::showPresetsFolder);
    EXPECT_TRUE (presets.isDirectory());
    // The launcher only records the folder, so the test opens no file manager.
    ASSERT_EQ (launched.folders.size(), 1u);
    EXPECT_EQ (launched.folders.front(), presets);
}

TEST_F (PresetNavigatorTest, answersArrivingAfterTheNavigatorIsGoneDoNothing)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    makeCurrent (bass);
    set ("res", 50.0f);

    // A copy of the callback, because the commands below open further menus and add to the
    // recorded ones.
    const auto answerMenu = openMenu().onResult;
    // Each of these leaves its dialog unanswered: a name, a question and two file dialogs, the
    // import at index 0 and the export at index 1.
    choose (Navigator::saveAs);
    choose (Navigator::deletePreset);
    choose (Navigator::importPreset);
    choose (Navigator::exportPreset);
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("New"));
    const auto before = disk();

    // From here on the stored callbacks outlive the object they were made for. Each has to notice
    // that and return without touching it.
    navigator.reset();
    // 3 is an ordinary preset choice, index 2. The casts give the list a single type, because the
    // commands are not plain ints.
    for (const int id : {int (Navigator::save), int (Navigator::deletePreset),
                         int (Navigator::showPresetsFolder), 3})
        answerMenu (id);
    dialogs->names.back().onName ("Fresh");
    dialogs->questions.back().onAnswer (true);
    dialogs->files[0].onChosen (source);
    dialogs->files[1].onChosen (outside.getChildFile ("Out.tolvakor"));

    expectUnchangedExcept (before);
    EXPECT_TRUE (launched.folders.empty());
    EXPECT_TRUE (dialogs->warnings.isEmpty());
    EXPECT_EQ (currentFile(), bass);
}

//==============================================================================
TEST_F (PresetNavigatorTest, longNamesAreCutForTheLabelAndTheMenu)
{
    const auto longName = juce::String::repeatedString ("Sub", 2000);
    const auto file = writePreset ("Long.tolvakor", longName);
    makeCurrent (file);

    const auto shown = navigator->labelText();
    EXPECT_EQ (shown.length(), Navigator::longestShownName);
    EXPECT_TRUE (shown.endsWith (utf8 ("\xe2\x80\xa6")));
    // The ellipsis takes up the last of the allowed characters; without it, what is left must be
    // the unchanged start of the name.
    EXPECT_TRUE (longName.startsWith (shown.dropLastCharacters (1)));

    set ("res", 1.0f);
    navigator->timerCallback();
    // The mark is added after the name has been cut, so a long name cannot hide that there are
    // changes.
    EXPECT_TRUE (navigator->labelText().endsWith (utf8 ("\xe2\x80\xa6 *")));

    auto& menu = openMenu();
    // The menu cuts names in the same way as the label, so the label's text finds the item.
    EXPECT_NE (findItem (menu.menu, shown), nullptr);

    EXPECT_EQ (Navigator::shownForm ("Short"), "Short");
    // At 64 characters a name is still shown whole, without an ellipsis.
    EXPECT_EQ (Navigator::shownForm (juce::String::repeatedString ("x", 64)),
               juce::String::repeatedString ("x", 64));
}

// The columns of an image that hold text-coloured ink within a band of rows.
std::vector<int> inkColumns (const juce::Image& image, int top, int bottom)
{
    // Each column is listed once, at its first bright pixel, and from left to right, so front()
    // and back() are the edges of the text.
    std::vector<int> columns;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = top; y < bottom; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                columns.push_back (x);
                break;
            }
    return columns;
}

TEST_F (PresetNavigatorTest, rendersTheBarWithTheCutNameAndTheChangedMark)
{
    const auto file =
        writePreset ("Long.tolvakor", "Very Long Preset Name That Keeps Going Far Beyond The Bar");
    makeCurrent (file);
    set ("res", 3.0f);
    navigator->timerCallback();

    tolvakor::testing::writeScreenshot (*navigator, ui::colors::chromeBackground,
                                        "preset-navigator-long-dirty.png");
    // The screenshot is for looking at; the checks work on this separate picture, which starts
    // transparent.
    juce::Image image (juce::Image::ARGB, Navigator::barWidth, Navigator::barHeight, true);
    {
        juce::Graphics g (image);
        navigator->paintEntireComponent (g, false);
    }
    // Rows 4 to 29 leave out the border at the top and bottom of the bar.
    const auto columns = inkColumns (image, 4, 30);
    ASSERT_FALSE (columns.empty());
    // The text starts 14 pixels right of the arrow's 34 and has 258 pixels of room, so it has to
    // end before x 306.
    EXPECT_GE (columns.front(), 48);
    EXPECT_LT (columns.back(), 48 + 258); // the text stops inside the label area
}

TEST_F (PresetNavigatorTest, rendersAShortNameWithItsChangedMark)
{
    set ("res", 3.0f);
    navigator->timerCallback();
    EXPECT_EQ (navigator->labelText(), "Init *");
    tolvakor::testing::writeScreenshot (*navigator, ui::colors::chromeBackground,
                                        "preset-navigator.png");

    juce::Image image (juce::Image::ARGB, Navigator::barWidth, Navigator::barHeight, true);
    {
        juce::Graphics g (image);
        navigator->paintEntireComponent (g, false);
    }
    // The short name starts the label area and ends well inside it.
    const auto columns = inkColumns (image, 4, 30);
    ASSERT_FALSE (columns.empty());
    EXPECT_GE (columns.front(), 48);
    // A short name must not be stretched or moved to fill the space: its ink ends within 80 pixels
    // of the start.
    EXPECT_LT (columns.back(), 48 + 80);
    // The well, its border, the two stepper columns and their dividers, the menu mark.
    EXPECT_EQ (image.getPixelAt (200, 4), ui::colors::controlBackground);
    EXPECT_EQ (image.getPixelAt (200, 0), ui::colors::presetBorder);
    EXPECT_EQ (image.getPixelAt (Navigator::arrowWidth, 17), ui::colors::presetBorder);
    EXPECT_EQ (image.getPixelAt (Navigator::barWidth - Navigator::arrowWidth, 17),
               ui::colors::presetBorder);
    // Counts the pixels whose red, green and blue each lie within the tolerance of the arrow
    // colour. A count is used because smoothed edges make the exact pixels of a small shape hard
    // to predict.
    const auto inkOf = [&] (juce::Rectangle<int> area, int tolerance)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const auto arrow = ui::colors::presetArrow;
                count += std::abs (p.getRed() - arrow.getRed()) <= tolerance &&
                                 std::abs (p.getGreen() - arrow.getGreen()) <= tolerance &&
                                 std::abs (p.getBlue() - arrow.getBlue()) <= tolerance
                             ? 1
                             : 0;
            }
        return count;
    };
    // The arrows are tested with a wide tolerance of 40, which accepts pixels blended with the
    // background. The areas stop short of the dividers, so those are not counted.
    EXPECT_GT (inkOf ({1, 4, Navigator::arrowWidth - 2, 26}, 40), 3);
    EXPECT_GT (
        inkOf ({Navigator::barWidth - Navigator::arrowWidth + 1, 4, Navigator::arrowWidth - 2, 26},
               40),
        3);
    // The menu mark sits just left of the right-hand divider and is tested with a narrow tolerance
    // of 3, so the near-exact colour is required.
    EXPECT_GT (inkOf ({313, 16, 9, 5}, 3), 6);
}

//==============================================================================
TEST_F (PresetNavigatorTest, aFailedSaveSaysWhyInsteadOfAskingForANewName)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    const auto locked = writePreset ("Locked.tolvakor", "Locked");
    // Read and no write permission for everybody, which the save has to report as write
    // protection.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);

    struct Case
    {
        juce::File file;
        juce::String reason;
        rlim_t sizeLimit; // 0: none
    };
    // 100 bytes is less than a preset document needs, so that write breaks off with EFBIG; the
    // other case fails because of the file's permissions.
    const Case cases[] = {
        {bass, "could not be written: " + juce::String (std::strerror (EFBIG)) + ".", 100},
        {locked, "is write-protected.", 0},
    };

    for (const auto& c : cases)
    {
        makeCurrent (c.file);
        set ("res", 12.0f);
        const auto before = disk();
        const auto warnings = dialogs->warnings.size();
        if (c.sizeLimit > 0)
        {
            // The limit lasts as long as this object. Its scope ends right after the save, so
            // later writes by the test are not affected.
            const tolvakor::testing::FileSizeLimit limit (c.sizeLimit);
            choose (Navigator::save);
        }
        else
        {
            choose (Navigator::save);
        }

        // The old document must be intact even where the write broke off part way.
        expectUnchangedExcept (before);
        EXPECT_TRUE (dialogs->names.empty()) << "no Save As in place of the message";
        ASSERT_EQ (dialogs->warnings.size(), warnings + 1);
        EXPECT_EQ (dialogs->warnings[warnings], "Could not save the preset.\n\n\"" +
                                                    c.file.getFullPathName() + "\" " + c.reason);
        // The preset stays current and changed, so the user can try again or save it elsewhere.
        EXPECT_EQ (currentFile(), c.file);
        EXPECT_TRUE (manager().isDirty()) << "the changes are still unsaved";
    }
}

TEST_F (PresetNavigatorTest, saveOfAPresetThatIsALinkWritesWhereItLeads)
{
    const auto synced = write (home.path().getChildFile ("Sync/Bass.tolvakor"), document ("Bass"));
    const auto link = presets.getChildFile ("Bass.tolvakor");
    // Makes an entry in the user folder that leads to the file in "Sync"; false means that nothing
    // already there is overwritten.
    ASSERT_TRUE (synced.createSymbolicLink (link, false));
    makeCurrent (link);
    set ("res", 44.0f);

    choose (Navigator::save);
    // Writing a new file and moving it over the preset's path would replace the link with a plain
    // file and leave the file it leads to behind. Both checks are needed to rule that out.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (synced.loadFileAsString(), expectedDocument ("Bass"));
    EXPECT_EQ (currentFile(), link);
    EXPECT_EQ (navigator->labelText(), "Bass");
    EXPECT_TRUE (dialogs->warnings.isEmpty());
}

TEST_F (PresetNavigatorTest, aFailedDeleteSaysWhatFailedAndWhy)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    makeCurrent (bass);
    choose (Navigator::deletePreset);
    ASSERT_EQ (dialogs->questions.size(), 1u);

    // Before the answer, something that cannot be removed as a file takes the preset's place.
    ASSERT_TRUE (bass.deleteFile());
    // Creating the inner folder also makes a folder at the preset's own path. Removing that as a
    // file fails with EISDIR, and it is not empty, so it cannot vanish as an empty folder either.
    ASSERT_TRUE (bass.getChildFile ("inside").createDirectory());
    dialogs->questions.back().onAnswer (true);

    EXPECT_TRUE (bass.isDirectory());
    EXPECT_EQ (dialogs->warnings,
               juce::StringArray (
                   "Could not delete the preset.\n\n\"" + bass.getFullPathName() +
                   "\" could not be removed: " + juce::String (std::strerror (EISDIR)) + "."));
}

TEST_F (PresetNavigatorTest, showPresetsFolderSaysWhyWhenTheFolderCannotBeMade)
{
    ASSERT_TRUE (presets.deleteRecursively());
    // A plain file now stands at the folder's path, so the folder can be neither found nor made.
    write (presets, "a file where the folder would go");
    choose (Navigator::showPresetsFolder);
    // Nothing may be revealed when there is no folder to show.
    EXPECT_TRUE (launched.folders.empty());
    EXPECT_EQ (dialogs->warnings,
               juce::StringArray ("Could not show the presets folder.\n\nThe folder \"" +
                                  presets.getFullPathName() + "\" could not be made: " +
                                  juce::String (std::strerror (ENOTDIR)) + "."));
}

TEST_F (PresetNavigatorTest, saveAsDeeperThanTheListLooksIsRefusedWithAMessage)
{
    const auto bass = writePreset ("Bass.tolvakor", "Bass");
    makeCurrent (bass);
    set ("res", 12.0f);

    juce::StringArray folders;
    // 34 levels are two more than the 32 that the message allows. A preset saved there would not
    // appear in the list again, so the save is refused before any folder is made.
    for (int depth = 1; depth <= 34; ++depth)
        folders.add ("d" + juce::String (depth));
    const auto before = disk();
    saveAs (folders.joinIntoString ("/") + "/Deep");

    expectUnchangedExcept (before);
    EXPECT_EQ (
        dialogs->warnings,
        juce::StringArray ("Could not save the preset.\n\nFolders can be nested at most 32 deep."));
    EXPECT_EQ (currentFile(), bass);
    // The star shows that the edit is still waiting to be saved.
    EXPECT_EQ (navigator->labelText(), "Bass *");
}

TEST_F (PresetNavigatorTest, anImportThatCannotBeCopiedSaysWhyNotThatTheFileIsNoPreset)
{
    const auto source = write (outside.getChildFile ("in.tolvakor"), document ("Good", "9.0"));
    ASSERT_TRUE (presets.deleteRecursively());
    write (presets, "a file where the folder would go");

    const auto before = disk();
    // The source itself is a valid preset. The trouble lies at the destination, so the message has
    // to name the folder and must not blame the file.
    importFile (source);
    expectUnchangedExcept (before);
    EXPECT_EQ (dialogs->warnings,
               juce::StringArray (
                   "Could not import the preset.\n\nThe folder \"" + presets.getFullPathName() +
                   "\" could not be made: " + juce::String (std::strerror (ENOTDIR)) + "."));
    // An import that could not be copied is not loaded from its source either; the first entry
    // stays current.
    EXPECT_EQ (manager().current, 0);
}

} // namespace
