#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tolvakor::testing
{
using DiskContents = std::map<juce::String, juce::MemoryBlock>;

// Every file under a folder, hidden ones included, with its bytes, by relative path. The
// desktop's own cache is left out: JUCE asks `gsettings` for the theme in a child process,
// which may write `.cache/dconf` under the home at any moment of a test.
inline DiskContents filesUnder (const juce::File& folder)
{
    DiskContents result;
    const auto cache = folder.getChildFile (".cache");
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
    {
        if (file.isAChildOf (cache))
            continue;
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        result[file.getRelativePathFrom (folder)] = bytes;
    }
    return result;
}

// Everything on disk is as before, except the listed files (relative paths).
inline void expectUnchangedExcept (const DiskContents& before, const DiskContents& after,
                                   const std::set<juce::String>& changed = {})
{
    for (const auto& [path, bytes] : before)
    {
        if (changed.count (path) != 0)
            continue;
        const auto found = after.find (path);
        ASSERT_NE (found, after.end()) << "removed: " << path;
        EXPECT_TRUE (found->second == bytes) << "changed: " << path;
    }
    for (const auto& [path, bytes] : after)
        EXPECT_TRUE (before.count (path) != 0 || changed.count (path) != 0) << "new: " << path;
}
} // namespace tolvakor::testing
