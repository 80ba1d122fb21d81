#pragma once

#include "presets/PresetNameCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The list of presets the user can choose from (the factory presets, then the user's own files
// under the preset folder), loading an entry into the parameter state, the test whether the
// parameters have moved since the last load or save, the preset document of the current
// state, and the naming rules for preset names, folders and files. Writing and deleting preset
// files is the PresetLibrary's; every file or folder it touches must pass `contains`.
class PresetManager
{
public:
    struct Entry
    {
        juce::String name;
        juce::File file;     // empty for factory presets
        juce::String folder; // relative to userDir, "/"-separated, empty at the top level
    };

    PresetManager (juce::AudioProcessorValueTreeState& parameterState,
                   const juce::File& presetFolder);

    // Rebuilds the list from the factory presets and the files now under userDir, reading only
    // the files that are new or changed since the last listing. When the
    // current entry is a user preset, `current` follows its file to its new index (-1 when the
    // file is gone), so a later save or delete never hits a file the user did not choose.
    const std::vector<Entry>& list();

    // Applies entry `index`; on success it becomes current and the new baseline is taken.
    bool load (int index);

    // True when some parameter differs from the baseline, both compared as the parameter holds
    // them (snapped to its grid), so decimal text from a file and a float compare equal.
    bool isDirty() const;

    // folder + "/" + name of the current entry, the name alone at the top level, empty when
    // `current` is out of range.
    juce::String currentPath() const;

    // What a session stores to find entry `index` again: for a user preset its file's path
    // relative to userDir ("Deep/Bass.tolvakor"), which no other entry shares whatever the
    // names hold; for a factory preset its folder + "/" + name, or the name alone. Empty when
    // `index` is out of range.
    juce::String keyOf (int index) const;

    // The entry a stored key names: the user preset whose file the key names, else the first
    // entry whose folder + "/" + name (or name alone) equals it, as sessions of earlier
    // versions store it; of several such entries `storedIndex` when it is one of them. -1 when
    // none matches.
    int indexOfKey (const juce::String& key, int storedIndex) const;

    // The preset document of the current parameter state, named `name`.
    std::unique_ptr<juce::XmlElement> stateXml (const juce::String& name) const;

    // userDir with every part but the last appended as a sub-folder; nothing is created. An
    // empty file when the result would lie outside userDir.
    juce::File folderFor (const juce::StringArray& parts) const;

    // True for userDir itself and anything inside it: the only places the preset library may
    // make, write, copy or delete.
    bool contains (const juce::File& file) const;

    static juce::String nameOf (const juce::File& file);
    static juce::String sanitizeName (const juce::String& text);
    static juce::String fileNameFor (const juce::String& text);
    static juce::StringArray splitPath (const juce::String& text);
    static juce::File fileForName (const juce::File& folder, const juce::String& name);

    // How many folders deep below userDir the list looks for presets.
    static constexpr int maximumFolderDepth = 32;

    juce::AudioProcessorValueTreeState& state;
    juce::File userDir;
    int current = 0;
    juce::ValueTree baseline;
    std::vector<Entry> entries;

private:
    tolvakor::presets::PresetNameCache names {[] (const juce::File& file)
                                              { return nameOf (file); }};

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
