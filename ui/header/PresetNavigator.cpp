#include "ui/header/PresetNavigator.h"

#include "presets/AtomicFile.h"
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
constexpr auto presetPattern = "*.tolvakor";
constexpr auto saveFailed = "Could not save the preset.";
constexpr auto notAPreset = "That file is not a Tolvakor preset.";
constexpr auto exportFailed = "Could not export the preset.";

int factoryCount() { return static_cast<int> (tolvakor::presets::factory().size()); }

juce::String ellipsis() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

// The file called `name` in the same folder. The framework's sibling and child lookups read a
// name that starts with "~" as a home folder ("~root.tolvakor"), so the path is put together
// here.
juce::File siblingNamed (const juce::File& file, const juce::String& name)
{
    return juce::File (file.getParentDirectory().getFullPathName() +
                       juce::File::getSeparatorString() + name);
}

// The bytes of a file the way the preset reader takes them: a regular file of at most the
// largest preset size, read once. Empty when refused.
juce::MemoryBlock readPresetBytes (const juce::File& file)
{
    if (tolvakor::presets::parseFile (file) == nullptr)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    const auto limit = static_cast<size_t> (tolvakor::presets::maximumFileBytes);
    if (stream.readIntoMemoryBlock (bytes, static_cast<juce::pointer_sized_int> (limit) + 1) >
        limit)
        return {};

    return bytes;
}

// The preset name held by these bytes when a load would accept them: a preset root with a
// non-empty name and a child of the parameter state's type (both tags ignoring case). Empty
// when a load would fail, so a broken file is refused before anything is replaced.
juce::String loadableName (const juce::MemoryBlock& bytes, const juce::Identifier& stateType)
{
    if (bytes.isEmpty())
        return {};

    const auto root = tolvakor::presets::parseText (juce::String::fromUTF8 (
        static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())));
    if (root == nullptr || !root->getTagName().equalsIgnoreCase ("TOLVAKOR_PRESET"))
        return {};

    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (stateType.toString()))
            return root->getStringAttribute ("name");

    return {};
}

// Builds the entries of one side (factory or user) whose folder lies at or below `prefix` into
// `menu`: the level's own presets first, in list order, then one sub-menu per folder in order
// of first appearance. Returns whether anything added is ticked.
bool buildLevel (juce::PopupMenu& menu, const std::vector<PresetManager::Entry>& listed,
                 bool userSide, const juce::String& prefix, int ticked)
{
    if (listed.empty())
        return false;

    bool anyTicked = false;
    juce::StringArray subFolders;

    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& entry = listed[i];
        if ((entry.file != juce::File()) != userSide)
            continue;

        // Item ids above the presets are the commands: an entry whose id would reach them is
        // left out rather than offered as a preset that runs Save or Delete.
        const auto index = static_cast<int> (i);
        if (index + 1 >= PresetNavigator::save)
            break;

        if (entry.folder == prefix)
        {
            menu.addItem (index + 1, PresetNavigator::shownForm (entry.name), true,
                          index == ticked);
            anyTicked = anyTicked || index == ticked;
        }
        else if (prefix.isEmpty() || entry.folder.startsWith (prefix + "/"))
        {
            const auto rest =
                prefix.isEmpty() ? entry.folder : entry.folder.substring (prefix.length() + 1);
            const auto first = rest.upToFirstOccurrenceOf ("/", false, false);
            if (!subFolders.contains (first))
                subFolders.add (first);
        }
    }

    for (const auto& folder : subFolders)
    {
        juce::PopupMenu sub;
        const auto subTicked = buildLevel (
            sub, listed, userSide, prefix.isEmpty() ? folder : prefix + "/" + folder, ticked);
        menu.addSubMenu (PresetNavigator::shownForm (folder), sub, true, nullptr, subTicked);
        anyTicked = anyTicked || subTicked;
    }

    return anyTicked;
}
} // namespace

PresetNavigator::PresetNavigator (juce::AudioProcessor& processorToUse, PresetManager& managerToUse,
                                  std::shared_ptr<HeaderDialogs> dialogsToUse,
                                  SystemLauncher launcherToUse)
    : processor (processorToUse)
    , manager (managerToUse)
    , dialogs (std::move (dialogsToUse))
    , launcher (std::move (launcherToUse))
{
    setSize (barWidth, barHeight);
    shownName = currentName();
    startTimer (100);
}

PresetNavigator::~PresetNavigator() { stopTimer(); }

juce::String PresetNavigator::shownForm (const juce::String& name)
{
    if (name.length() <= longestShownName)
        return name;

    return name.substring (0, longestShownName - 1) + ellipsis();
}

juce::String PresetNavigator::currentName() const
{
    const auto current = manager.current;
    if (current < 0 || current >= static_cast<int> (manager.entries.size()))
        return {};

    return manager.entries[static_cast<size_t> (current)].name;
}

juce::String PresetNavigator::labelText() const
{
    if (shownName.isEmpty())
        return "(unsaved)";

    return shownForm (shownName) + (shownDirty ? " *" : "");
}

int PresetNavigator::indexOf (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    for (size_t i = 0; i < manager.entries.size(); ++i)
        if (manager.entries[i].file == file)
            return static_cast<int> (i);

    return -1;
}

bool PresetNavigator::insideUserFolder (const juce::File& file) const
{
    return manager.userDir != juce::File() && file.isAChildOf (manager.userDir);
}

bool PresetNavigator::writeDocument (const juce::File& file, const juce::String& name) const
{
    const auto document = manager.stateXml (name);
    return document != nullptr &&
           tolvakor::presets::replaceFileAtomically (file, document->toString());
}

void PresetNavigator::changed()
{
    const auto current = manager.current;
    if (current >= 0 && current < factoryCount())
        processor.updateHostDisplay (
            juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    shownName = currentName();
    shownDirty = manager.isDirty();
    repaint();
}

void PresetNavigator::timerCallback()
{
    const auto name = currentName();
    const auto dirty = manager.isDirty();
    if (name != shownName || dirty != shownDirty)
    {
        shownName = name;
        shownDirty = dirty;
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
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (index < 0)
        {
            manager.list();
            index = indexOf (file);
            if (index < 0)
                return false;
        }

        const auto loaded = manager.load (index);
        const auto now = indexOf (file);
        if (loaded && now == manager.current)
            return true;

        if (now == index)
            return false; // it was this file, and it did not load

        index = now;
    }

    return false;
}

bool PresetNavigator::loadEntry (const std::vector<PresetManager::Entry>& listed, int index)
{
    if (index < 0 || index >= static_cast<int> (listed.size()))
        return false;

    const auto& entry = listed[static_cast<size_t> (index)];
    if (entry.file == juce::File())
        return index < factoryCount() && manager.load (index);

    return loadFile (entry.file);
}

void PresetNavigator::step (int delta)
{
    const auto listed = manager.list();
    const auto n = static_cast<int> (listed.size());
    if (n > 0)
    {
        const auto base = juce::jmax (manager.current, 0);
        const auto target = ((base + delta) % n + n) % n;
        loadEntry (listed, target);
    }

    changed();
}

//==============================================================================
void PresetNavigator::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.x;
    const auto y = event.y;
    if (y < 0 || y >= barHeight)
        return;

    if (x >= 0 && x < arrowWidth)
        step (-1);
    else if (x >= arrowWidth && x < barWidth - arrowWidth)
        openMenu();
    else if (x >= barWidth - arrowWidth && x < barWidth)
        step (+1);
}

void PresetNavigator::openMenu()
{
    const auto listed = manager.list();
    const auto ticked = manager.current;
    const auto factory = factoryCount();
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

    const auto nameArea = localAreaToGlobal (
        juce::Rectangle<int> (arrowWidth, 0, barWidth - 2 * arrowWidth, barHeight));

    juce::Component::SafePointer<PresetNavigator> safe (this);
    dialogs->showMenu (
        menu, juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (nameArea),
        [safe, listed, currentFile] (int id)
        {
            if (safe != nullptr)
                safe->menuChosen (id, listed, currentFile);
        });
}

void PresetNavigator::menuChosen (int id, const std::vector<PresetManager::Entry>& listed,
                                  const juce::File& currentFile)
{
    switch (id)
    {
        case save:
            saveCurrent (currentFile);
            return;
        case saveAs:
            saveAsDialog();
            return;
        case deletePreset:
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

    if (id < 1 || id >= save)
        return;

    // The entry the user clicked, from the list the menu was built from.
    loadEntry (listed, id - 1);
    changed();
}

//==============================================================================
void PresetNavigator::saveCurrent (const juce::File& chosen)
{
    manager.list();

    // Only the file that was current when the menu opened, and only while it still is.
    const auto index = indexOf (chosen);
    if (index >= 0 && index == manager.current && insideUserFolder (chosen) &&
        writeDocument (chosen, manager.entries[static_cast<size_t> (index)].name))
    {
        manager.baseline = manager.state.copyState();
        changed();
        return;
    }

    saveAsDialog();
    changed();
}

void PresetNavigator::saveAsDialog()
{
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
    const auto parts = PresetManager::splitPath (text);
    if (parts.isEmpty())
    {
        dialogs->showWarning (saveFailed);
        changed();
        return;
    }

    const auto name = parts[parts.size() - 1];
    const auto folder = manager.folderFor (parts);
    const auto folderInside = folder == manager.userDir || insideUserFolder (folder);
    const auto target = folderInside ? PresetManager::fileForName (folder, name) : juce::File();
    if (!folderInside || !insideUserFolder (target))
    {
        dialogs->showWarning (saveFailed);
        changed();
        return;
    }

    // The question and the write use one lookup: the file asked about is the file written.
    juce::Component::SafePointer<PresetNavigator> safe (this);
    confirmReplace (target,
                    [safe, folder, target, name]
                    {
                        if (safe != nullptr)
                            safe->writeNewPreset (folder, target, name);
                    });
}

void PresetNavigator::writeNewPreset (const juce::File& folder, const juce::File& target,
                                      const juce::String& name)
{
    const auto written = insideUserFolder (target) &&
                         (folder == manager.userDir || insideUserFolder (folder)) &&
                         folder.createDirectory().wasOk() && writeDocument (target, name);

    if (written)
    {
        manager.list();
        if (const auto index = indexOf (target); index >= 0)
            manager.current = index;
        manager.baseline = manager.state.copyState();
    }
    else
    {
        dialogs->showWarning (saveFailed);
    }

    changed();
}

void PresetNavigator::confirmReplace (const juce::File& target, std::function<void()> action)
{
    if (!target.existsAsFile())
    {
        action();
        return;
    }

    dialogs->askOkCancel (*this, "Replace preset",
                          "\"" + shownForm (PresetManager::nameOf (target)) +
                              "\" already exists. Replace it?",
                          "Replace", "Cancel",
                          [action = std::move (action)] (bool replace)
                          {
                              if (replace)
                                  action();
                          });
}

//==============================================================================
void PresetNavigator::deleteCurrent()
{
    // The entry the label shows now, found again by its file in a fresh list.
    manager.list();
    const auto current = manager.current;
    if (current < factoryCount() || current >= static_cast<int> (manager.entries.size()))
        return;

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
    if (insideUserFolder (file) && file.existsAsFile())
        file.deleteFile();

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
                             if (safe != nullptr && chosen.getFullPathName().isNotEmpty())
                                 safe->importChosen (chosen);
                         });
}

void PresetNavigator::importChosen (const juce::File& chosen)
{
    // The whole file is checked as a load would check it before anything is asked or copied,
    // and the bytes that passed are the bytes copied.
    const auto bytes = readPresetBytes (chosen);
    const auto name = loadableName (bytes, manager.state.state.getType());
    const auto dest =
        name.isEmpty() ? juce::File() : PresetManager::fileForName (manager.userDir, name);
    if (!insideUserFolder (dest))
    {
        dialogs->showWarning (notAPreset);
        changed();
        return;
    }

    juce::Component::SafePointer<PresetNavigator> safe (this);
    confirmReplace (dest,
                    [safe, chosen, bytes, dest]
                    {
                        if (safe != nullptr)
                            safe->copyIn (chosen, bytes, dest);
                    });
}

void PresetNavigator::copyIn (const juce::File& chosen, const juce::MemoryBlock& bytes,
                              const juce::File& dest)
{
    auto ok = insideUserFolder (dest);
    if (ok && dest != chosen)
        ok = manager.userDir.createDirectory().wasOk() &&
             tolvakor::presets::replaceFileAtomically (dest, bytes);

    if (!ok || !loadFile (dest))
        dialogs->showWarning (notAPreset);

    changed();
}

//==============================================================================
void PresetNavigator::exportDialog()
{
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
    // The name before the extension; "" for ".tolvakor", which the framework counts as both.
    const auto base = chosen.getFileName().dropLastCharacters (chosen.getFileExtension().length());
    auto target = chosen.hasFileExtension (presetExtension)
                      ? chosen
                      : siblingNamed (chosen, base + presetExtension);

    // A name that leaves nothing usable ("~.txt", ".tolvakor") still gives a file that lists
    // and imports.
    auto name = PresetManager::sanitizeName (base);
    if (name.isEmpty())
        name = PresetManager::fileNameFor ({});
    if (base.trim().isEmpty())
        target = siblingNamed (chosen, name + presetExtension);

    // The file dialog asked about the name as typed; a changed extension can point at another
    // existing file, which gets its own question.
    if (target != chosen && target.exists())
    {
        juce::Component::SafePointer<PresetNavigator> safe (this);
        dialogs->askOkCancel (*this, "Replace file",
                              "\"" + target.getFileName() + "\" already exists. Replace it?",
                              "Replace", "Cancel",
                              [safe, target, name] (bool replace)
                              {
                                  if (safe != nullptr && replace)
                                      safe->writeExport (target, name);
                              });
        return;
    }

    writeExport (target, name);
}

void PresetNavigator::writeExport (const juce::File& target, const juce::String& name)
{
    if (!writeDocument (target, name))
        dialogs->showWarning (exportFailed);
}

//==============================================================================
void PresetNavigator::revealPresetsFolder()
{
    manager.userDir.createDirectory();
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
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    g.setColour (colors::presetArrow);
    g.setFont (type::mono (14.0f));
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x80\xb9"),
                juce::Rectangle<float> (0.0f, 0.0f, arrow, h), juce::Justification::centred, false);
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x80\xba"),
                juce::Rectangle<float> (w - arrow, 0.0f, arrow, h), juce::Justification::centred,
                false);

    g.setColour (colors::presetBorder);
    g.fillRect (juce::Rectangle<float> (arrow, 1.0f, 1.0f, h - 2.0f));
    g.fillRect (juce::Rectangle<float> (w - arrow, 1.0f, 1.0f, h - 2.0f));

    fallback::drawText (g, labelText(), type::mono (12.0f), colors::textPrimary,
                        juce::Rectangle<float> (48.0f, 0.0f, 258.0f, h),
                        juce::Justification::centredLeft, true);

    juce::Path mark;
    mark.addTriangle (313.0f, 16.0f, 321.0f, 16.0f, 317.0f, 21.0f);
    g.setColour (colors::presetArrow);
    g.fillPath (mark);
}
} // namespace tolvakor::ui
