#pragma once

#include "plugin/PluginProcessor.h"

#include <cstdlib>

namespace tolvakor::fuzz
{
// One processor for the whole run, in a temporary home of its own so nothing reaches the real
// preset folder, with one ordinary user preset beside the file under test. Made once and never
// destroyed: the fuzzer ends the process, and the processor's threads must not be torn down
// under it.
struct Rig
{
    juce::File home = juce::File::createTempFile ("tolvakor-fuzz-home");
    juce::File presets;
    PluginProcessor* processor = nullptr;

    Rig()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        presets = home.getChildFile (".config/Kelvanmoor/Tolvakor/Presets");
        presets.createDirectory();
        presets.getChildFile ("Mine.tolvakor")
            .replaceWithText ("<TOLVAKOR_PRESET name=\"Mine\"><TOLVAKOR>"
                              "<PARAM id=\"res\" value=\"61.0\"/></TOLVAKOR></TOLVAKOR_PRESET>");
        juce::MessageManager::getInstance();
        processor = new PluginProcessor();
        folder() = home;
        std::atexit ([] { folder().deleteRecursively(); });
    }

    // The home to remove at exit, reachable without the rig.
    static juce::File& folder()
    {
        static juce::File f;
        return f;
    }

    static Rig& get()
    {
        static auto* rig = new Rig();
        return *rig;
    }
};
} // namespace tolvakor::fuzz
