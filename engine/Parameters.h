#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvakor::parameters
{
// The twelve modulation depths: row = source (LFO, modulation envelope, wheel),
// column = destination (wavetable position, cutoff, resonance, shaper drive).
inline constexpr int numModSources = 3;
inline constexpr int numModDestinations = 4;
extern const char* const modDepthIds[numModSources][numModDestinations];

inline constexpr int numParameters = 65;

// Every parameter id in layout order, the order the host sees.
extern const char* const allIds[numParameters];

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// After the whole state tree has been replaced, pushes each stored value into its parameter
// (with host notification) wherever the two differ.
void pinToState (juce::AudioProcessorValueTreeState& state);
} // namespace tolvakor::parameters
