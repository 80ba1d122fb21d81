#pragma once

#include "ui/controls/Gateable.h"
#include "ui/theme/Palette.h"

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// A row of mutually exclusive text segments bound to a parameter with a few choices; segment i
// stands for the value range start + i. It talks to its parameter only through the attachment,
// so host automation, preset loads and clicks all meet in one place.
class SegmentedControl : public juce::Component, public Gateable, public juce::SettableTooltipClient
{
public:
    // Where the caption goes: in a row above the track, in a column left of it, or nowhere.
    enum class Label
    {
        above = 0,
        left = 1,
        none = 2
    };

    static constexpr int captionRowHeight = 25; // the track's offset below an `above` caption
    static constexpr int captionColumnWidth = 56;

    SegmentedControl (juce::String caption, juce::StringArray segments, Lane lane, int padding,
                      bool compact, Label labelMode);

    // Binds the control to the parameter `id` of `state` and shows its value at once.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& id);

    void setGateOpen (bool open) override;

    int preferredWidth() const;
    juce::Rectangle<float> segmentBounds (int index) const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    juce::String caption;
    juce::StringArray segments;
    Lane lane;
    int padding;
    bool compact;
    Label labelMode;
    int selected = 0;
    bool gateOpen = true;
    juce::RangedAudioParameter* parameter = nullptr;
    // Last, so it goes first: no parameter callback reaches a control being torn down.
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    // The pixel width of segment i (text plus padding); 0 for an index with no segment.
    int segmentWidth (int index) const;
    int trackX() const noexcept;
    int trackTop() const noexcept;
    int trackHeight() const noexcept;
    void showValue (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
} // namespace tolvakor::ui
