/*
 * Draws a fixed-size preset bar and turns clicks on it into preset loads and file commands. A
 * click either steps through the list at once or opens a menu, whose answer arrives later and
 * leads to the manager for loads or to the library for file work. The manager's entries, current
 * index and baseline are the shared state; the bar remembers the name and dirty flag it last
 * showed, and a poll repaints when these no longer match. Since the list can be read again while a
 * dialog is open, callbacks carry files or a copied list, and indexes are looked up afresh.
 * Callbacks also hold a SafePointer, because the editor can close before the answer comes.
 */
#include "ui/header/PresetNavigator.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "ui/theme/FallbackFonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>

namespace tolvakor::ui
{
namespace
{
constexpr auto presetExtension = ".tolvakor";
// Filter for both the import and the export dialog.
constexpr auto presetPattern = "*.tolvakor";
constexpr auto saveFailed = "Could not save the preset.";
constexpr auto notAPreset = "That file is not a Tolvakor preset.";
constexpr auto exportFailed = "Could not export the preset.";
constexpr auto deleteFailed = "Could not delete the preset.";
constexpr auto importFailed = "Could not import the preset.";
constexpr auto folderFailed = "Could not show the presets folder.";

// Doubles as the first user index: an entry below this count is a factory preset, and one at or
// above it is a user preset.
int factoryCount() { return static_cast<int> (tolvakor::presets::factory().size()); }

// The three bytes are one UTF-8 character, so shownForm counts the result as a single character.
// CharPointer_UTF8 is needed because a plain char literal with bytes above 127 is not read as
// UTF-8 by juce::String.
juce::String ellipsis() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

// Builds the entries of one side (factory or user) whose folder lies at or below `prefix` into
// `menu`: the level's own presets first, in list order, then one sub-menu per folder in order
// of first appearance. Returns whether anything added is ticked.
bool buildLevel (juce::PopupMenu& menu, const std::vector<PresetManager::Entry>& listed,
                 bool userSide, const juce::String& prefix, int ticked)
{
    if (listed.empty())
        return false;

    // Passed back up through the recursion, so that each folder on the way to the current preset
    // can be ticked.
    bool anyTicked = false;
    juce::StringArray subFolders;
    // The slash keeps folders with a common beginning apart: with the prefix "Bass", "Bass/Deep"
    // lies below it but "Bassline" does not.
    const auto below = prefix + "/";

    // Walks the whole list at each level instead of a filtered one, so i stays the entry's index
    // in `listed` and can serve as its item id at any depth.
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& entry = listed[i];
        // An empty path marks a factory entry, so this keeps the entries of the requested side.
        if (entry.file.getFullPathName().isNotEmpty() != userSide)
            continue;

        // Item ids above the presets are the commands: an entry whose id would reach them is
        // left out rather than offered as a preset that runs Save or Delete.
        const auto index = static_cast<int> (i);
        // With save at 100000, index 99998 gets the last free id, 99999. Ids only grow from here
        // on, so the loop can end instead of skipping.
        if (index + 1 >= PresetNavigator::save)
            break;

        if (entry.folder == prefix)
        {
            // Ids are the index plus one because 0 reports a dismissed menu; menuChosen subtracts
            // the one again.
            menu.addItem (index + 1, PresetNavigator::shownForm (entry.name), true,
                          index == ticked);
            anyTicked = anyTicked || index == ticked;
        }
        else if (prefix.isEmpty() || entry.folder.startsWith (below))
        {
            // Cuts the prefix and its slash, then keeps the next folder level. With the prefix
            // "Bass", the folder "Bass/Deep/Old" leaves "Deep/Old" and gives "Deep"; the deeper
            // level is found by the recursive call.
            const auto rest =
                prefix.isEmpty() ? entry.folder : entry.folder.substring (prefix.length() + 1);
            const auto first = rest.upToFirstOccurrenceOf ("/", false, false);
            // Many presets can share a folder, which must give one sub-menu. The comparison is
            // case-sensitive, so "Bass" and "bass" become two.
            if (!subFolders.contains (first))
                subFolders.add (first);
        }
    }

    for (const auto& folder : subFolders)
    {
        // The level below is built from the same list with a longer prefix. The top level has no
        // prefix, so its folder is used alone to avoid a leading slash that would match no entry.
        juce::PopupMenu sub;
        const auto subTicked = buildLevel (
            sub, listed, userSide, prefix.isEmpty() ? folder : prefix + "/" + folder, ticked);
        // The tick lets the user follow the path to the current preset while the sub-menus are
        // still closed. The nullptr is the item's image.
        menu.addSubMenu (PresetNavigator::shownForm (folder), sub, true, nullptr, subTicked);
        anyTicked = anyTicked || subTicked;
    }

    return anyTicked;
}
} // namespace

// The processor and the manager are held by reference and must outlive the bar. The library works
// on the same manager, so both see one list and one state.
PresetNavigator::PresetNavigator (juce::AudioProcessor& processorToUse, PresetManager& managerToUse,
                                  std::shared_ptr<HeaderDialogs> dialogsToUse,
                                  SystemLauncher launcherToUse)
    : processor (processorToUse)
    , manager (managerToUse)
    , dialogs (std::move (dialogsToUse))
    , launcher (std::move (launcherToUse))
    , library (managerToUse)
{
    // Painting and hit testing use the same constants rather than the component's actual size, so
    // a different size would not scale the bar.
    setSize (barWidth, barHeight);
    // Taken before the timer starts, so that the first poll does not repaint merely because the
    // name is still empty. The dirty flag starts as false and is corrected by that poll if needed.
    shownName = currentName();
    startTimerHz (pollRateHz);
}

// Stops the callback before the members it reads are destroyed.
PresetNavigator::~PresetNavigator() { stopTimer(); }

juce::String PresetNavigator::shownForm (const juce::String& name)
{
    // The ellipsis counts towards the limit: a name of 64 characters stays whole, while one of 65
    // becomes 63 characters and the ellipsis.
    if (name.length() <= longestShownName)
        return name;

    return name.substring (0, longestShownName - 1) + ellipsis();
}

juce::String PresetNavigator::currentName() const
{
    // The index is -1 when there is no current preset. Both that and an index past the end give an
    // empty name, which labelText shows as unsaved.
    const auto current = manager.current;
    if (current < 0 || current >= static_cast<int> (manager.entries.size()))
        return {};

    return manager.entries[static_cast<size_t> (current)].name;
}

juce::String PresetNavigator::labelText() const
{
    // Works from the remembered name and flag, not from the manager, so a repaint for some other
    // reason draws the same label as before. The mark is added after the cut, so a long name
    // cannot push it out of the text.
    if (shownName.isEmpty())
        return "(unsaved)";

    return shownForm (shownName) + (shownDirty ? " *" : "");
}

int PresetNavigator::indexOf (const juce::File& file) const
{
    // Factory entries have an empty file, so an empty argument would match the first of them and
    // return a factory index.
    if (file == juce::File())
        return -1;

    // Searches the entries as they were last listed; a caller that needs the folder's present
    // contents calls manager.list() first.
    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].file == file)
            return static_cast<int> (i);

    return -1;
}

void PresetNavigator::changed()
{
    // The host is told of a program change only while a factory preset is current; a user preset,
    // or none, just refreshes the label.
    const auto current = manager.current;
    if (current >= 0 && current < factoryCount())
        processor.updateHostDisplay (
            juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    // Remembering what is about to be drawn keeps the next poll from finding a difference and
    // repainting again.
    shownName = currentName();
    shownDirty = manager.isDirty();
    repaint();
}

bool PresetNavigator::dirtyNow()
{
    // The comparison copies the whole state, which would be most of what an editor at rest
    // costs on this thread; its answer can only change with a parameter's value or a new
    // baseline, so it is made again only then.
    bool moved = !checkedOnce || !(manager.baseline == checkedBaseline);
    const auto& parameters = manager.state.processor.getParameters();
    // Follows the parameter count; added slots start at 0, and the very first poll compares the
    // state whatever the values are.
    checkedValues.resize (static_cast<size_t> (parameters.size()));
    for (size_t i = 0; i < checkedValues.size(); ++i)
    {
        const auto* parameter = parameters[static_cast<int> (i)];
        // A null parameter counts as a constant 0, so it never triggers a comparison by itself.
        const auto value = parameter != nullptr ? parameter->getValue() : 0.0f;
        auto& checked = checkedValues[i];
        // The loop goes on after the first difference so that all new values are stored in one
        // pass. If two parameters move between polls, the state is compared once; stopping early
        // would leave the second one to cause another comparison on the next poll.
        if (!(value == checked))
        {
            checked = value;
            moved = true;
        }
    }
    if (moved)
    {
        // Copying a ValueTree shares the underlying tree, and == asks whether two of them refer to
        // the same one. Remembering the baseline is therefore cheap, and a newly taken one is
        // noticed even when its contents are equal.
        checkedBaseline = manager.baseline;
        checkedDirty = manager.isDirty();
        checkedOnce = true;
        ++dirtyChecks;
    }
    return checkedDirty;
}

void PresetNavigator::timerCallback()
{
    const auto name = currentName();
    const auto dirty = dirtyNow();
    // Repaints on a change of the label, not of a parameter: dragging a control repaints the bar
    // once, when the preset first becomes dirty.
    if (name != shownName || dirty != shownDirty)
    {
        shownName = name;
        shownDirty = dirty;
        ++pollRepaints;
        repaint();
    }
}

//==============================================================================
bool PresetNavigator::loadFile (const juce::File& file)
{
    // A load lists the folder again before it reads its index, so an index from an older list
    // can name another file by then. The list it leaves behind tells whether the file loaded
    // was this one; if not, the file's index in that list is tried.
    auto index = indexOf (file);
    // The limit ends the search when the folder keeps changing between the lookup and the load.
    // For example, the file is at 12 and a new one is listed before it: load(12) opens the
    // neighbour, the lookup then gives 13, and the second attempt loads that.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (index < 0)
        {
            // Reached when the file is not in the entries held so far, as with one just imported.
            // If a fresh list lacks it too, there is nothing to load.
            manager.list();
            index = indexOf (file);
            if (index < 0)
                return false;
        }

        const auto loaded = manager.load (index);
        const auto now = indexOf (file);
        // Success alone is not enough, since the load may have opened another file that had moved
        // to this index.
        if (loaded && now == manager.current)
            return true;

        if (now == index)
            return false; // it was this file, and it did not load

        // This can be -1 when the file has left the list; the next attempt then lists the folder
        // once more before giving up.
        index = now;
    }

    return false;
}

bool PresetNavigator::loadEntry (const std::vector<PresetManager::Entry>& listed, int index)
{
    // The index refers to the caller's copy of the list, which may be older than manager.entries.
    if (index < 0 || index >= static_cast<int> (listed.size()))
        return false;

    const auto& entry = listed[static_cast<size_t> (index)];
    // A factory preset has no file to search for, but its index can be used directly because the
    // factory presets come first in the list. The range check refuses an entry without a file
    // anywhere else.
    if (entry.file == juce::File())
        return index < factoryCount() && manager.load (index);

    return loadFile (entry.file);
}

void PresetNavigator::step (int delta)
{
    // This is a copy, so the target entry stays the same while loadFile lists the folder again.
    const auto listed = manager.list();
    const auto n = static_cast<int> (listed.size());
    if (n > 0)
    {
        // Without a current preset (-1), stepping counts from entry 0.
        const auto base = juce::jmax (manager.current, 0);
        // Wraps at both ends. In C++ the remainder of a negative number is negative, hence the
        // added n: with 10 entries, going back from 0 gives -1 % 10 = -1, then 9, the last one.
        const auto target = ((base + delta) % n + n) % n;
        loadEntry (listed, target);
    }

    // Runs even when the list was empty or the load failed, because listing alone can have changed
    // the current entry.
    changed();
}

//==============================================================================
void PresetNavigator::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.x;
    const auto y = event.y;
    // Clicks outside the drawn bar are ignored, should the component ever be larger than it.
    if (y < 0 || y >= barHeight)
        return;

    // The ranges share no pixel: 0 to 33 is the left arrow, 34 to 333 the menu, 334 to 367 the
    // right arrow.
    if (x >= 0 && x < arrowWidth)
        step (-1);
    else if (x >= arrowWidth && x < barWidth - arrowWidth)
        openMenu();
    else if (x >= barWidth - arrowWidth && x < barWidth)
        step (+1);
}

void PresetNavigator::openMenu()
{
    // Listed before the current index is read, because listing can move that index. The copy also
    // goes into the callback, so an item id still means the entry the user saw if the folder
    // changes while the menu is open.
    const auto listed = manager.list();
    const auto ticked = manager.current;
    const auto factory = factoryCount();
    // Save and Delete are enabled by this; factory presets have no file to write or remove.
    const auto userCurrent = ticked >= factory && ticked < static_cast<int> (listed.size());

    // The file of the current preset as the user sees it now: Save acts on this file only.
    const auto currentFile = userCurrent ? listed[static_cast<size_t> (ticked)].file : juce::File();

    juce::PopupMenu menu;
    menu.addSectionHeader ("FACTORY");
    buildLevel (menu, listed, false, {}, ticked);

    menu.addSectionHeader ("USER");
    const auto anyUser =
        std::any_of (listed.begin(), listed.end(),
                     [] (const PresetManager::Entry& entry) { return entry.file != juce::File(); });
    // The placeholder is disabled, and its id of -1 would be ignored by menuChosen anyway.
    if (anyUser)
        buildLevel (menu, listed, true, {}, ticked);
    else
        menu.addItem (noUserPresets, "(no user presets yet)", false, false);

    menu.addSeparator();
    menu.addItem (save, "Save", userCurrent);
    menu.addItem (saveAs, juce::CharPointer_UTF8 ("Save As\xe2\x80\xa6"));
    menu.addItem (deletePreset, juce::CharPointer_UTF8 ("Delete\xe2\x80\xa6"), userCurrent);
    menu.addSeparator();
    menu.addItem (importPreset, juce::CharPointer_UTF8 ("Import\xe2\x80\xa6"));
    menu.addItem (exportPreset, juce::CharPointer_UTF8 ("Export\xe2\x80\xa6"));
    menu.addItem (showPresetsFolder, "Show presets folder");

    // The name section between the arrows, 300 pixels wide, in screen coordinates. It must be set
    // after the target component below, since withTargetComponent sets the target area to the
    // whole component's bounds.
    const auto nameArea = localAreaToGlobal (
        juce::Rectangle<int> (arrowWidth, 0, barWidth - 2 * arrowWidth, barHeight));

    juce::Component::SafePointer<PresetNavigator> safe (this);
    dialogs->showMenu (menu,
                       menuOptions().withTargetComponent (this).withTargetScreenArea (nameArea),
                       [safe, listed, currentFile] (int id)
                       {
                           if (safe != nullptr)
                               safe->menuChosen (id, listed, currentFile);
                       });
}

juce::PopupMenu::Options PresetNavigator::menuOptions()
{
    // A long library stays one column that scrolls (its sub-menus inherit this), instead of
    // columns side by side that push the commands out of reach beyond the screen's edge.
    return juce::PopupMenu::Options().withMinimumNumColumns (1).withMaximumNumColumns (1);
}

void PresetNavigator::menuChosen (int id, const std::vector<PresetManager::Entry>& listed,
                                  const juce::File& currentFile)
{
    // The commands return without refreshing the label here, because most of them finish later in
    // a dialog's callback. Their own last step calls changed() where the current preset or its
    // dirty state can be affected.
    switch (id)
    {
        case save:
            saveCurrent (currentFile);
            return;
        case saveAs:
            saveAsDialog();
            return;
        case deletePreset:
            // Unlike Save, this takes no file from the menu: it asks about the preset that is
            // current now, and the question shows its name.
            deleteCurrent();
            return;
        case importPreset:
            importDialog();
            return;
        case exportPreset:
            exportDialog();
            return;
        case showPresetsFolder:
            revealPresetsFolder();
            return;
        default:
            break;
    }

    // Drops 0, a dismissed menu, and the placeholder's -1, so that id - 1 is a valid kind of
    // index; loadEntry checks the upper end.
    if (id < 1 || id >= save)
        return;

    // The entry the user clicked, from the list the menu was built from.
    loadEntry (listed, id - 1);
    changed();
}

//==============================================================================
void PresetNavigator::showFailure (const juce::String& what,
                                   const tolvakor::presets::FileOutcome& outcome)
{
    // An empty reason leaves the sentence alone, without trailing blank lines.
    dialogs->showWarning (outcome.reason.isEmpty() ? what : what + "\n\n" + outcome.reason);
}

//==============================================================================
void PresetNavigator::saveCurrent (const juce::File& chosen)
{
    // Refreshes the entries first, so a file removed while the menu was open is no longer found.
    manager.list();

    // Only the file that was current when the menu opened, and only while it still is.
    const auto index = indexOf (chosen);
    // The test for a negative index is needed beside the comparison: a missing file gives -1,
    // which would equal manager.current when there is no current preset.
    if (index < 0 || index != manager.current)
    {
        saveAsDialog();
        // The name window has only been opened at this point, so the label is brought up to date
        // with the fresh list now, whatever the user answers.
        changed();
        return;
    }

    // A write that fails says why; asking for another name instead would hide that the
    // changes were not saved where the user thinks.
    const auto outcome = library.save (chosen, manager.entries[static_cast<size_t> (index)].name);
    // The state just written becomes the one that edits are compared with, which clears the mark.
    // After a failure the old baseline stays, and so does the mark.
    if (outcome.succeeded())
        manager.baseline = manager.state.copyState();
    else
        showFailure (saveFailed, outcome);

    changed();
}

void PresetNavigator::saveAsDialog()
{
    // A user preset proposes its own path, ready to be edited; a factory preset or none (-1)
    // starts with an empty field.
    const auto initial = manager.current >= factoryCount() ? manager.currentPath() : juce::String();

    juce::Component::SafePointer<PresetNavigator> safe (this);
    askForName ("Save preset as", initial,
                [safe] (juce::String text)
                {
                    if (safe != nullptr)
                        safe->saveAsNamed (text);
                });
}

void PresetNavigator::askForName (const juce::String& title, const juce::String& initial,
                                  std::function<void (juce::String)> onName)
{
    dialogs->askForName (*this, title, "Folder/Name files it in a folder.", initial,
                         std::move (onName));
}

void PresetNavigator::saveAsNamed (const juce::String& text)
{
    // An empty file means that the text could not be turned into a place for a preset, and the
    // reason says why. It is wrapped as a failed outcome so that it is shown like any other.
    const auto preset = library.placeNew (text);
    if (preset.file == juce::File())
    {
        showFailure (saveFailed, tolvakor::presets::FileOutcome::failed (preset.reason));
        changed();
        return;
    }

    // The question and the write use one lookup: the file asked about is the file written.
    juce::Component::SafePointer<PresetNavigator> safe (this);
    // When no such file exists, the function runs before confirmReplace returns, with false.
    // Otherwise it runs after the user agrees, which is why the preset is captured by value.
    confirmReplace (preset.file,
                    [safe, preset] (bool replace)
                    {
                        if (safe != nullptr)
                            safe->writeNewPreset (preset, replace);
                    });
}

void PresetNavigator::writeNewPreset (tolvakor::presets::PresetLibrary::NewPreset preset,
                                      bool replace)
{
    // With replace false, a file that has appeared since the check is reported as existing instead
    // of being overwritten.
    const auto outcome = library.saveNew (preset, replace);
    using Result = tolvakor::presets::FileOutcome::Result;

    if (outcome.result == Result::exists)
    {
        // Another instance saved this name since the question: ask again, about that file.
        preset.file = outcome.file;
        juce::Component::SafePointer<PresetNavigator> safe (this);
        confirmReplace (preset.file,
                        [safe, preset] (bool agreed)
                        {
                            if (safe != nullptr)
                                safe->writeNewPreset (preset, agreed);
                        });
        // Nothing has been written yet, so the label is left alone; the next call finishes the
        // work, and declining ends it.
        return;
    }

    if (outcome.succeeded())
    {
        // The new file has an index only after listing again. It is made current without a load,
        // because the parameters already hold what was saved.
        manager.list();
        if (const auto index = indexOf (outcome.file); index >= 0)
            manager.current = index;
        manager.baseline = manager.state.copyState();
    }
    else
    {
        showFailure (saveFailed, outcome);
    }

    changed();
}

void PresetNavigator::confirmReplace (const juce::File& target, std::function<void (bool)> action)
{
    // With nothing to replace, the action runs at once, inside this call. False tells the writer
    // that no consent was given, so a file appearing in between is still protected.
    if (!target.existsAsFile())
    {
        action (false);
        return;
    }

    dialogs->askOkCancel (*this, "Replace preset",
                          "\"" + shownForm (PresetManager::nameOf (target)) +
                              "\" already exists. Replace it?",
                          "Replace", "Cancel",
                          [action = std::move (action)] (bool replace)
                          {
                              // Declining drops the action altogether: the caller hears nothing,
                              // and no write or label refresh follows.
                              if (replace)
                                  action (true);
                          });
}

//==============================================================================
void PresetNavigator::deleteCurrent()
{
    // The entry the label shows now, found again by its file in a fresh list.
    manager.list();
    const auto current = manager.current;
    // Covers three cases: a factory preset, no current preset (-1), and an index beyond the list.
    if (current < factoryCount() || current >= static_cast<int> (manager.entries.size()))
        return;

    // A copy, since the manager's entries can be rebuilt while the question is open. The callback
    // keeps the file, so what is deleted is what the question named, even if another preset has
    // become current.
    const auto entry = manager.entries[static_cast<size_t> (current)];
    if (entry.file == juce::File())
        return;

    juce::Component::SafePointer<PresetNavigator> safe (this);
    dialogs->askOkCancel (*this, "Delete preset",
                          "Delete \"" + shownForm (entry.name) + "\"? This removes the file.",
                          "Delete", "Cancel",
                          [safe, file = entry.file] (bool confirmed)
                          {
                              if (safe != nullptr && confirmed)
                                  safe->deleteChosen (file);
                          });
}

void PresetNavigator::deleteChosen (const juce::File& file)
{
    // A failure does not return early: the file may have gone by other means, so the list is read
    // again either way.
    if (const auto outcome = library.remove (file); !outcome.succeeded())
        showFailure (deleteFailed, outcome);

    // The list follows the current preset by its file, so the label and the menu never show
    // the deleted one: without it there is no current preset (-1).
    manager.list();
    changed();
}

//==============================================================================
void PresetNavigator::importDialog()
{
    juce::Component::SafePointer<PresetNavigator> safe (this);
    dialogs->chooseFile ({"Import preset", manager.userDir, presetPattern, false},
                         [safe] (juce::File chosen)
                         {
                             // A cancelled dialog hands over an empty file, which ends the import
                             // silently.
                             if (safe != nullptr && chosen.getFullPathName().isNotEmpty())
                                 safe->importChosen (chosen);
                         });
}

void PresetNavigator::importChosen (const juce::File& chosen)
{
    // The whole file is checked as a load would check it before anything is asked or copied,
    // and the bytes that passed are the bytes copied.
    const auto import = library.readImport (chosen);
    // An empty destination is the sign that the file did not pass the check.
    if (import.dest == juce::File())
    {
        dialogs->showWarning (notAPreset);
        changed();
        return;
    }

    // The import is captured by value, so the checked contents stay available for as long as the
    // question is open.
    juce::Component::SafePointer<PresetNavigator> safe (this);
    confirmReplace (import.dest,
                    [safe, import] (bool replace)
                    {
                        if (safe != nullptr)
                            safe->copyIn (import, import.dest, replace);
                    });
}

void PresetNavigator::copyIn (const tolvakor::presets::PresetLibrary::Import& import,
                              const juce::File& dest, bool replace)
{
    const auto outcome = library.copyIn (import, dest, replace);
    if (outcome.result == tolvakor::presets::FileOutcome::Result::exists)
    {
        // The conflicting file becomes the new destination, while the import itself stays
        // unchanged; this is why the destination is passed separately.
        juce::Component::SafePointer<PresetNavigator> safe (this);
        confirmReplace (outcome.file,
                        [safe, import, dest = outcome.file] (bool agreed)
                        {
                            if (safe != nullptr)
                                safe->copyIn (import, dest, agreed);
                        });
        return;
    }

    // A failure with a reason is shown with it. One without a reason, and a copied file that then
    // does not load, give the general message. loadFile runs only after a successful copy and
    // makes the imported preset current.
    if (!outcome.succeeded() && outcome.reason.isNotEmpty())
        showFailure (importFailed, outcome);
    else if (!outcome.succeeded() || !loadFile (outcome.file))
        dialogs->showWarning (notAPreset);

    changed();
}

//==============================================================================
void PresetNavigator::exportDialog()
{
    // Proposes the whole name of the current preset, not the form cut for display, inside the user
    // folder.
    const auto initial =
        manager.userDir.getChildFile (PresetManager::fileNameFor (currentName()) + presetExtension);

    juce::Component::SafePointer<PresetNavigator> safe (this);
    dialogs->chooseFile ({"Export preset", initial, presetPattern, true},
                         [safe] (juce::File chosen)
                         {
                             if (safe != nullptr && chosen.getFullPathName().isNotEmpty())
                                 safe->exportChosen (chosen);
                         });
}

void PresetNavigator::exportChosen (const juce::File& chosen)
{
    const auto target = tolvakor::presets::PresetLibrary::exportFor (chosen);

    // The file dialog asked about the name as typed; a changed extension can point at another
    // existing file, which gets its own question.
    if (target.file != chosen && target.file.exists())
    {
        juce::Component::SafePointer<PresetNavigator> safe (this);
        dialogs->askOkCancel (*this, "Replace file",
                              "\"" + target.file.getFileName() + "\" already exists. Replace it?",
                              "Replace", "Cancel",
                              [safe, target] (bool replace)
                              {
                                  if (safe != nullptr && replace)
                                      safe->writeExport (target);
                              });
        return;
    }

    writeExport (target);
}

void PresetNavigator::writeExport (const tolvakor::presets::PresetLibrary::Export& target)
{
    // The label is not refreshed, because an export changes neither the current preset nor its
    // baseline. Success is silent.
    const auto outcome = library.exportTo (target);
    if (!outcome.succeeded())
        showFailure (exportFailed, outcome);
}

//==============================================================================
void PresetNavigator::revealPresetsFolder()
{
    // The folder is made first, so that there is something to show even before a first preset is
    // saved.
    if (const auto outcome = library.makeUserFolder(); !outcome.succeeded())
    {
        showFailure (folderFailed, outcome);
        return;
    }

    launcher.revealFolder (manager.userDir);
}

void PresetNavigator::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (barWidth);
    const auto h = static_cast<float> (barHeight);
    const auto arrow = static_cast<float> (arrowWidth);

    g.setColour (colors::controlBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (colors::presetBorder);
    // A stroke is centred on its path, so the half-pixel inset makes the 1-pixel border fill whole
    // pixels along the edge instead of blurring over two.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    g.setColour (colors::presetArrow);
    g.setFont (type::mono (14.0f));
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x80\xb9"),
                juce::Rectangle<float> (0.0f, 0.0f, arrow, h), juce::Justification::centred, false);
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x80\xba"),
                juce::Rectangle<float> (w - arrow, 0.0f, arrow, h), juce::Justification::centred,
                false);

    // The dividers start at x 34 and 334, the same limits mouseDown uses, so the drawn sections
    // match the clickable ones. They leave out the top and bottom pixel, where the border runs.
    g.setColour (colors::presetBorder);
    g.fillRect (juce::Rectangle<float> (arrow, 1.0f, 1.0f, h - 2.0f));
    g.fillRect (juce::Rectangle<float> (w - arrow, 1.0f, 1.0f, h - 2.0f));

    // The text area runs from x 48 to 306, which leaves 7 pixels before the mark at 313.
    fallback::drawText (g, labelText(), type::mono (12.0f), colors::textPrimary,
                        juce::Rectangle<float> (48.0f, 0.0f, 258.0f, h),
                        juce::Justification::centredLeft, true);

    // A triangle pointing down, as y grows downwards: 8 pixels wide and 5 high. It lies within the
    // name section, so a click on it opens the menu.
    juce::Path mark;
    mark.addTriangle (313.0f, 16.0f, 321.0f, 16.0f, 317.0f, 21.0f);
    g.setColour (colors::presetArrow);
    g.fillPath (mark);
}
} // namespace tolvakor::ui
