#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tolvakor::testing
{
// Everything under a folder, links not followed: each file's bytes, each link's target and
// each folder, by relative path. Two snapshots compare equal when nothing was added, removed
// or changed by a single byte.
inline std::map<juce::String, juce::String> snapshotOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                juce::File::FollowSymlinks::no))
    {
        const auto path = f.getRelativePathFrom (folder);
        if (f.isSymbolicLink())
            entries[path] = "link to " + f.getNativeLinkedTarget();
        else if (f.isDirectory())
            entries[path] = "folder";
        else
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            entries[path] = "file " + juce::String::toHexString (
                                          bytes.getData(), static_cast<int> (bytes.getSize()), 0);
        }
    }
    return entries;
}
} // namespace tolvakor::testing
