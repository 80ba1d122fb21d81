#pragma once

#include <juce_core/juce_core.h>

namespace tolvakor::appData
{
// The product's per-user application-data folder: ~/.config/Kelvanmoor/Tolvakor on Linux,
// ~/Library/Application Support/Kelvanmoor/Tolvakor on macOS. Computed on every call and
// never created here; the user preset folder "Presets" lies inside it.
juce::File directory();
} // namespace tolvakor::appData
