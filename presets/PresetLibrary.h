#pragma once

#include "presets/AtomicFile.h"
#include "presets/PresetManager.h"

#include <functional>

namespace tolvakor::presets
{
// What a file operation of the preset library did. `file` is the file written, copied or
// removed, or, for `exists`, the file found in the way. A failure carries what failed and the
// system's reason in `reason` (empty when there is nothing more to say than that it failed).
struct FileOutcome
{
    enum class Result
    {
        done,
        exists,
        failed
    };

    Result result = Result::failed;
    juce::File file;
    juce::String reason;

    bool succeeded() const { return result == Result::done; }

    static FileOutcome done (const juce::File& file) { return {Result::done, file, {}}; }
    static FileOutcome exists (const juce::File& file) { return {Result::exists, file, {}}; }
    static FileOutcome failed (const juce::String& reason = {})
    {
        return {Result::failed, {}, reason};
    }
};

// Every write, copy and delete of user preset files. Each operation acts on the file it is
// given (the one the user chose, captured when the choice was made), makes, writes and removes
// only inside the user preset folder (Export excepted: its file is the user's choice), replaces
// a file only through the checked atomic write, and reports what happened. None asks anything
// and none moves the manager's current entry or baseline: that stays with the caller, which
// asks the questions and loads.
class PresetLibrary
{
public:
    explicit PresetLibrary (const PresetManager& manager);

    // Save: the current state named `name` over the preset file `file`, or over the file it
    // leads to when it is a link. A write-protected file is refused.
    FileOutcome save (const juce::File& file, const juce::String& name) const;

    // Where Save As files a text typed as "Folder/Name": the preset name, its folder and its
    // file (the existing file of that name in that folder, else a free name). `file` is empty
    // when the text leaves nothing usable, leads outside the user folder or nests folders
    // deeper than the list looks; `reason` then says why, when there is more to say than that.
    struct NewPreset
    {
        juce::String name;
        juce::File folder;
        juce::File file;
        juce::String reason;
    };
    NewPreset placeNew (const juce::String& text) const;

    // Save As: the current state named `preset.name` into `preset.file`, making the folder
    // first. With `replace` false a file that exists there by now is left alone: when it holds
    // the same preset name the outcome is `exists` with that file (the caller asks before
    // replacing it); otherwise the next free name is taken.
    FileOutcome saveNew (const NewPreset& preset, bool replace) const;

    // Delete: removes (does not move to a wastebasket) the preset file `file`; a file already
    // gone counts as removed.
    FileOutcome remove (const juce::File& file) const;

    // Import, checked before anything is asked: the chosen file read once and checked as a
    // load would check it, the preset name it holds and the file in the user folder it goes
    // to. `dest` is empty when the file is refused.
    struct Import
    {
        juce::File chosen;
        juce::MemoryBlock bytes;
        juce::String name;
        juce::File dest;
    };
    Import readImport (const juce::File& chosen) const;

    // Import: copies the bytes that passed the check to `dest` (nothing to copy when the chosen
    // file is already there), making the user folder first. `replace` as for saveNew.
    FileOutcome copyIn (const Import& import, const juce::File& dest, bool replace) const;

    // Export: the file a chosen file name leads to (with the preset extension) and the preset
    // name it gets (the chosen name without extension, made legal; never empty).
    struct Export
    {
        juce::File file;
        juce::String name;
    };
    static Export exportFor (const juce::File& chosen);

    // Export: the current state named `target.name` to `target.file`, replacing it.
    FileOutcome exportTo (const Export& target) const;

    // "Show presets folder": the user folder, made with its parents when missing.
    FileOutcome makeUserFolder() const;

private:
    // True only for files and folders below the user preset folder (not the folder itself).
    bool below (const juce::File& file) const;
    int writeDocument (const juce::File& file, const juce::String& name, Placement placement,
                       Links links) const;

    // Makes `folder`, then writes `file` with `write`; without `replace`, a name taken
    // meanwhile by another preset of this name comes back as `exists`, by anything else moves
    // the write on to the next free name.
    FileOutcome place (const juce::File& folder, juce::File file, const juce::String& name,
                       bool replace,
                       const std::function<int (const juce::File&, Placement)>& write) const;

    const PresetManager& manager;
};
} // namespace tolvakor::presets
