#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace tolvakor::testing
{
// The heaviest settings the product has, for the renderer's --worst-case and for the tests that
// must hold under it: seven unison voices, every modulation depth on, the stereo chorus, the
// widener at 10 ms, knock and drop, Track cleanup, a square LFO and the sine fold. Values in
// each parameter's own units.
inline constexpr std::pair<const char*, float> worstCaseSettings[] = {
    {"uniVoices", 7.0f},    {"uniDetune", 25.0f},  {"uniSpread", 100.0f},  {"lfoToPos", 40.0f},
    {"lfoToCut", 12.0f},    {"lfoToRes", 20.0f},   {"lfoToDrv", 30.0f},    {"envToPos", 50.0f},
    {"envToCut", 36.0f},    {"envToRes", 25.0f},   {"envToDrv", 40.0f},    {"wheelToPos", 60.0f},
    {"wheelToCut", 18.0f},  {"wheelToRes", 30.0f}, {"wheelToDrv", 50.0f},  {"chorusOn", 1.0f},
    {"chorusStereo", 1.0f}, {"chorusMix", 50.0f},  {"haasMs", 10.0f},      {"haasLevel", 100.0f},
    {"knock", 60.0f},       {"draskDrop", 24.0f},  {"draskDropMs", 40.0f}, {"cleanupMode", 0.0f},
    {"lfoShape", 1.0f},     {"shapeFlavor", 2.0f},
};

// Sets every parameter of the worst case, as a host would; false when an id names no parameter.
inline bool applyWorstCase (juce::AudioProcessorValueTreeState& state)
{
    bool all = true;
    for (const auto& [id, value] : worstCaseSettings)
    {
        if (auto* parameter = state.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        else
            all = false;
    }
    return all;
}
} // namespace tolvakor::testing
