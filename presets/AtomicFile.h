#pragma once

#include <juce_core/juce_core.h>

namespace tolvakor::presets
{
// Whether a write may replace what is at the target's path, or places a new file only.
enum class Placement
{
    replaceExisting,
    onlyIfNew
};

// What a write does when the target's path is a symbolic link: replace the link with a plain
// file, or write the file it leads to (in that file's own folder, the link staying as it is).
enum class Links
{
    replace,
    writeThrough
};

// Writes `bytes` to `target` so that it holds either its old content or the whole new content,
// never a part: the bytes go to a hidden temporary file in the same folder, every byte is
// checked as written and flushed to the disk, and only then is the temporary file moved to the
// target's name. With Placement::onlyIfNew that move never replaces anything: when something
// appeared at the name meanwhile the result is EEXIST and nothing is changed. A write-protected
// target (no write permission bit, or one this process may not write) is refused with EACCES,
// as a user who protected a file expects. On any failure (a full disk, a size limit, a missing
// folder, a folder in the target's place) the temporary file is removed and the target is left
// exactly as it was. Returns 0 on success, otherwise the system's error number.
int writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes,
                         Placement placement, Links links);

// Replaces `target` (a link at its path is replaced, not followed); true on success.
bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

// The same for text, written as UTF-8 without a byte-order mark.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);

// True for an existing file (or the file a link leads to) that its permissions protect from
// being written: no write bit set, or none that applies to this process.
bool isWriteProtected (const juce::File& file);

// Removes the file at `path` (named `name`) when it is a temporary file of these writes (its
// name has their pattern, of this version or an older one) that a crash left behind: a plain
// file not changed for an hour, so a write still under way is never touched. True when removed.
bool removeStaleTemporary (const juce::String& path, const juce::String& name);

// How long a temporary file must lie unchanged before it counts as left behind.
inline constexpr int staleTemporarySeconds = 3600;

// The name of a temporary file: short, hidden and independent of the target's name, so any
// target name that fits the file system leaves room for it.
juce::String temporaryName();
} // namespace tolvakor::presets
