#pragma once

#include "plugin/PluginProcessor.h"

#include <cstdlib>
#include <vector>

namespace tolvakor::fuzz
{
// One processor for the whole run, in a temporary home of its own so nothing reaches the real
// preset folder, with a few ordinary user presets beside the file under test: one at the top,
// and two that both show as "Deep/Bass" (a name holding a slash, and a preset in a folder), so
// restores have something to find and to tell apart. Made once and never destroyed: the
// fuzzer ends the process, and the processor's threads must not be torn down under it.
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
        writePreset ("Mine.tolvakor", "Mine", "61.0");
        writePreset ("Slash.tolvakor", "Deep/Bass", "12.0");
        writePreset ("Deep/Bass.tolvakor", "Bass", "24.0");
        presets.getChildFile ("Copy").createDirectory();
        juce::MessageManager::getInstance();
        processor = new PluginProcessor();
        folder() = home;
        std::atexit ([] { folder().deleteRecursively(); });
    }

    void writePreset (const juce::String& path, const juce::String& name, const juce::String& res)
    {
        const auto file = presets.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<TOLVAKOR_PRESET name=\"" + name +
                              "\"><TOLVAKOR><PARAM id=\"res\" value=\"" + res +
                              "\"/></TOLVAKOR></TOLVAKOR_PRESET>");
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

// Everything a restore or a load decides, to compare one with another.
struct Outcome
{
    std::vector<float> values;
    int current = 0;
    int program = 0;
    float scale = 0.0f;

    bool operator== (const Outcome& o) const
    {
        return values == o.values && current == o.current && program == o.program &&
               scale == o.scale;
    }
    bool operator!= (const Outcome& o) const { return !(*this == o); }
};

inline Outcome outcomeOf (PluginProcessor& processor)
{
    Outcome o;
    for (auto* parameter : processor.getParameters())
        o.values.push_back (parameter->getValue());
    o.current = processor.presetManager.current;
    o.program = processor.getCurrentProgram();
    o.scale = processor.editorScale.load();
    return o;
}

// Stops the run with a message on standard error, so the input is kept as a find.
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "oracle: %s\n", what);
    std::abort();
}
} // namespace tolvakor::fuzz
