#pragma once

#include "plugin/PluginProcessor.h"
#include "support/DiskContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tolvakor::testing
{
// A user preset document as the preset writer writes it, with one distinguishing value.
inline juce::String document (const juce::String& name, const juce::String& res = "77.0",
                              const juce::String& stateTag = "TOLVAKOR")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TOLVAKOR_PRESET name=\"" + name +
           "\" schema=\"2\" version=\"1.1.1\">\r\n  <" + stateTag +
           ">\r\n    <PARAM id=\"res\" value=\"" + res + "\"/>\r\n  </" + stateTag +
           ">\r\n</TOLVAKOR_PRESET>\r\n";
}

// A processor in a temporary home with its user preset folder, a folder outside it, and what
// the file tests ask of them: writing presets, and what is on disk before and after.
class PresetFolderTest : public ::testing::Test
{
protected:
    using Disk = DiskContents;

    TemporaryHome home;
    juce::File presets = home.presetFolder();
    juce::File outside = home.path().getChildFile ("Downloads");
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    void SetUp() override
    {
        ASSERT_EQ (manager().userDir, presets);
        outside.createDirectory();
    }

    PresetManager& manager() { return processor->presetManager; }

    juce::File write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    juce::File writePreset (const juce::String& relativePath, const juce::String& name,
                            const juce::String& res = "77.0")
    {
        return write (presets.getChildFile (relativePath), document (name, res));
    }

    Disk disk() { return filesUnder (home.path()); }

    // Everything on disk is as before, except the listed files (relative to the home).
    void expectUnchangedExcept (const Disk& before, const std::set<juce::String>& changed = {})
    {
        tolvakor::testing::expectUnchangedExcept (before, disk(), changed);
    }

    juce::String relative (const juce::File& file)
    {
        return file.getRelativePathFrom (home.path());
    }
};
} // namespace tolvakor::testing
