#include "presets/PresetLibrary.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFiles.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace tolvakor::presets
{
namespace
{
constexpr auto presetExtension = ".tolvakor";

// How often a new preset moves on to the next free file name when other instances keep taking
// the one it was about to use.
constexpr int placementAttempts = 8;

juce::String quoted (const juce::File& file) { return "\"" + file.getFullPathName() + "\""; }

juce::String systemText (int error) { return juce::String (std::strerror (error)); }

FileOutcome writeFailure (const juce::File& file, int error)
{
    if (error == EACCES && isWriteProtected (file))
        return FileOutcome::failed (quoted (file) + " is write-protected.");

    return FileOutcome::failed (quoted (file) + " could not be written: " + systemText (error) +
                                ".");
}

// Makes `folder` with every missing parent; 0 or the system's error number. A file where a
// folder should be is reported as such, not as "exists".
int makeFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info
    {
    };
    if (::stat (path.toRawUTF8(), &info) == 0)
        return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;

    const auto parent = folder.getParentDirectory();
    if (parent != folder)
        if (const auto error = makeFolder (parent); error != 0)
            return error;

    if (::mkdir (path.toRawUTF8(), 0777) == 0)
        return 0;

    const auto error = errno;
    return error == EEXIST && folder.isDirectory() ? 0 : error;
}

FileOutcome folderFailure (const juce::File& folder, int error)
{
    return FileOutcome::failed ("The folder " + quoted (folder) +
                                " could not be made: " + systemText (error) + ".");
}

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
    if (root == nullptr)
        return {};

    // The same name rule as the list's, so an import never copies in a file the list would not
    // show (a name too long to be written back, say).
    const auto name = presetName (*root);
    if (name.isEmpty())
        return {};

    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (stateType.toString()))
            return name;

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

int PresetLibrary::writeDocument (const juce::File& file, const juce::String& name,
                                  Placement placement, Links links) const
{
    const auto document = manager.stateXml (name);
    if (document == nullptr)
        return EINVAL;

    const auto text = document->toString();
    return writeFileAtomically (
        file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), placement, links);
}

FileOutcome
PresetLibrary::place (const juce::File& folder, juce::File file, const juce::String& name,
                      bool replace,
                      const std::function<int (const juce::File&, Placement)>& write) const
{
    if (const auto error = makeFolder (folder); error != 0)
        return folderFailure (folder, error);

    for (int attempt = 0; attempt < placementAttempts; ++attempt)
    {
        if (!below (file))
            break;

        const auto error =
            write (file, replace ? Placement::replaceExisting : Placement::onlyIfNew);
        if (error == 0)
            return FileOutcome::done (file);

        if (error != EEXIST || replace)
            return writeFailure (file, error);

        // Something took the name since it was chosen (another instance saving the same new
        // name): a preset of this name is the caller's question; anything else moves this one
        // on to the next free name.
        file = PresetManager::fileForName (folder, name);
        if (file.existsAsFile())
            return FileOutcome::exists (file);
    }

    return FileOutcome::failed();
}

//==============================================================================
FileOutcome PresetLibrary::save (const juce::File& file, const juce::String& name) const
{
    if (!below (file))
        return FileOutcome::failed();

    // A preset that is a link (to a synced copy, say) is saved where it leads.
    if (const auto error =
            writeDocument (file, name, Placement::replaceExisting, Links::writeThrough);
        error != 0)
        return writeFailure (file, error);

    return FileOutcome::done (file);
}

PresetLibrary::NewPreset PresetLibrary::placeNew (const juce::String& text) const
{
    const auto parts = PresetManager::splitPath (text);
    if (parts.isEmpty())
        return {};

    NewPreset preset;
    if (parts.size() - 1 > PresetManager::maximumFolderDepth)
    {
        preset.reason = "Folders can be nested at most " +
                        juce::String (PresetManager::maximumFolderDepth) + " deep.";
        return preset;
    }

    preset.name = parts[parts.size() - 1];
    preset.folder = manager.folderFor (parts);
    if (!manager.contains (preset.folder))
        return {};

    const auto file = PresetManager::fileForName (preset.folder, preset.name);
    if (below (file))
        preset.file = file;

    return preset;
}

FileOutcome PresetLibrary::saveNew (const NewPreset& preset, bool replace) const
{
    if (!below (preset.file) || !manager.contains (preset.folder))
        return FileOutcome::failed();

    return place (preset.folder, preset.file, preset.name, replace,
                  [this, &preset] (const juce::File& file, Placement placement)
                  { return writeDocument (file, preset.name, placement, Links::writeThrough); });
}

FileOutcome PresetLibrary::remove (const juce::File& file) const
{
    if (!below (file))
        return FileOutcome::failed();

    // A file already gone is what the user asked for.
    if (::unlink (file.getFullPathName().toRawUTF8()) == 0)
        return FileOutcome::done (file);

    const auto error = errno;
    if (error == ENOENT)
        return FileOutcome::done (file);

    return FileOutcome::failed (quoted (file) + " could not be removed: " + systemText (error) +
                                ".");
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

FileOutcome PresetLibrary::copyIn (const Import& import, const juce::File& dest, bool replace) const
{
    if (!below (dest) || import.name.isEmpty())
        return FileOutcome::failed();

    if (dest == import.chosen)
        return FileOutcome::done (dest);

    return place (
        manager.userDir, dest, import.name, replace,
        [&import] (const juce::File& file, Placement placement)
        { return writeFileAtomically (file, import.bytes, placement, Links::writeThrough); });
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
    if (const auto error =
            writeDocument (target.file, target.name, Placement::replaceExisting, Links::replace);
        error != 0)
        return writeFailure (target.file, error);

    return FileOutcome::done (target.file);
}

FileOutcome PresetLibrary::makeUserFolder() const
{
    if (const auto error = makeFolder (manager.userDir); error != 0)
        return folderFailure (manager.userDir, error);

    return FileOutcome::done (manager.userDir);
}
} // namespace tolvakor::presets
