#include "presets/PresetLibrary.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFiles.h"

namespace tolvakor::presets
{
namespace
{
constexpr auto presetExtension = ".tolvakor";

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
    if (parseFile (file) == nullptr)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    const auto limit = static_cast<size_t> (maximumFileBytes);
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

    const auto root = parseText (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                                         static_cast<int> (bytes.getSize())));
    if (root == nullptr || !root->getTagName().equalsIgnoreCase ("TOLVAKOR_PRESET"))
        return {};

    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (stateType.toString()))
            return root->getStringAttribute ("name");

    return {};
}
} // namespace

PresetLibrary::PresetLibrary (const PresetManager& managerToUse)
    : manager (managerToUse)
{
}

bool PresetLibrary::below (const juce::File& file) const
{
    return file != manager.userDir && manager.contains (file);
}

FileOutcome PresetLibrary::writeDocument (const juce::File& file, const juce::String& name) const
{
    const auto document = manager.stateXml (name);
    if (document == nullptr || !replaceFileAtomically (file, document->toString()))
        return FileOutcome::failed();

    return FileOutcome::done (file);
}

//==============================================================================
FileOutcome PresetLibrary::save (const juce::File& file, const juce::String& name) const
{
    if (!below (file))
        return FileOutcome::failed();

    return writeDocument (file, name);
}

PresetLibrary::NewPreset PresetLibrary::placeNew (const juce::String& text) const
{
    const auto parts = PresetManager::splitPath (text);
    if (parts.isEmpty())
        return {};

    NewPreset preset;
    preset.name = parts[parts.size() - 1];
    preset.folder = manager.folderFor (parts);
    if (!manager.contains (preset.folder))
        return {};

    const auto file = PresetManager::fileForName (preset.folder, preset.name);
    if (below (file))
        preset.file = file;

    return preset;
}

FileOutcome PresetLibrary::saveNew (const NewPreset& preset, bool /*replace*/) const
{
    if (!below (preset.file) || !manager.contains (preset.folder) ||
        !preset.folder.createDirectory().wasOk())
        return FileOutcome::failed();

    return writeDocument (preset.file, preset.name);
}

FileOutcome PresetLibrary::remove (const juce::File& file) const
{
    if (below (file) && file.existsAsFile() && file.deleteFile())
        return FileOutcome::done (file);

    return FileOutcome::failed();
}

//==============================================================================
PresetLibrary::Import PresetLibrary::readImport (const juce::File& chosen) const
{
    Import import;
    import.chosen = chosen;
    import.bytes = readPresetBytes (chosen);
    import.name = loadableName (import.bytes, manager.state.state.getType());
    if (import.name.isNotEmpty())
    {
        const auto dest = PresetManager::fileForName (manager.userDir, import.name);
        if (below (dest))
            import.dest = dest;
    }

    return import;
}

FileOutcome PresetLibrary::copyIn (const Import& import, const juce::File& dest,
                                   bool /*replace*/) const
{
    if (!below (dest) || import.name.isEmpty())
        return FileOutcome::failed();

    if (dest != import.chosen &&
        (!manager.userDir.createDirectory().wasOk() || !replaceFileAtomically (dest, import.bytes)))
        return FileOutcome::failed();

    return FileOutcome::done (dest);
}

//==============================================================================
PresetLibrary::Export PresetLibrary::exportFor (const juce::File& chosen)
{
    // The name before the extension; "" for ".tolvakor", which the framework counts as both.
    const auto base = chosen.getFileName().dropLastCharacters (chosen.getFileExtension().length());

    Export target;
    target.file = chosen.hasFileExtension (presetExtension)
                      ? chosen
                      : siblingNamed (chosen, base + presetExtension);

    // A name that leaves nothing usable ("~.txt", ".tolvakor") still gives a file that lists
    // and imports.
    target.name = PresetManager::sanitizeName (base);
    if (target.name.isEmpty())
        target.name = PresetManager::fileNameFor ({});
    if (base.trim().isEmpty())
        target.file = siblingNamed (chosen, target.name + presetExtension);

    return target;
}

FileOutcome PresetLibrary::exportTo (const Export& target) const
{
    return writeDocument (target.file, target.name);
}

FileOutcome PresetLibrary::makeUserFolder() const
{
    if (manager.userDir.createDirectory().wasOk())
        return FileOutcome::done (manager.userDir);

    return FileOutcome::failed();
}
} // namespace tolvakor::presets
