#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tolvakor::presets
{
// One stored parameter value of a factory preset, in the parameter's own units.
struct Setting
{
    juce::String id;
    float value = 0.0f;
};

// One factory preset, read once from the embedded files.
struct Preset
{
    juce::String name;
    juce::String folder;   // "/"-separated, empty at the top level
    juce::String fileName; // with its extension, without its folder; empty for "Init"
    std::vector<Setting> settings;
};

// "Init" (no settings: every parameter at its default) followed by the built-in presets
// sorted by folder and file name. Built on first use, from any thread; never changes after.
const std::vector<Preset>& factory();
} // namespace tolvakor::presets
