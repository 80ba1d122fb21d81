#pragma once

#include "ui/controls/Gateable.h"
#include "ui/theme/Palette.h"

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// An on/off switch bound to a boolean parameter, with an optional label right of the track.
// A click anywhere on it, the label included, flips the parameter as one complete gesture.
class ToggleSwitch : public juce::Component, public Gateable, public juce::SettableTooltipClient
{
public:
    static constexpr int trackWidth = 42;
    static constexpr int trackHeight = 21;

    ToggleSwitch (juce::String label, Lane lane);

    // Binds the switch to the parameter `id` of `state` and shows its value at once.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& id);

    void setGateOpen (bool open) override;

    // The switch's natural width: the bare track, or the track, a gap and the label.
    static int naturalWidth (const juce::String& label);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    juce::String label;
    Lane lane;
    bool on = false;
    bool gateOpen = true;
    juce::RangedAudioParameter* parameter = nullptr;
    // Last, so it goes first: no parameter callback reaches a switch being torn down.
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
} // namespace tolvakor::ui
