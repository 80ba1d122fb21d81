#pragma once

#include "ui/controls/Gateable.h"
#include "ui/controls/KnobStyle.h"
#include "ui/theme/Palette.h"

#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// The editor's rotary control. It draws everything itself (track, value arc, shaded face with
// pointer, modulation ring, label and value texts); the mouse goes to an invisible slider that
// covers only the dial. A closed gate fades it to 0.32 over 8 ticks of 16 ms and stops clicks.
class Knob : public juce::Component,
             public Gateable,
             public juce::SettableTooltipClient,
             public juce::Timer
{
public:
    // The slider behind the dial. Alt-click returns to the parameter's default; on a bipolar
    // knob an Alt + double-click goes on to 0 inside the same host gesture, which stays open
    // for the double-click time after an Alt-click. In an absolute drag a bipolar knob lands on
    // exactly 0 near it.
    class BipolarSlider : public juce::Slider, private juce::Timer
    {
    public:
        ~BipolarSlider() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        double snapValue (double attemptedValue, DragMode dragMode) override;

        // Ends the gesture an Alt-click left open for a double-click; the timer calls it when
        // the double-click time has passed, tests call it instead of waiting.
        void closeGesture();
        bool gestureOpen() const noexcept { return altGesture != nullptr; }

        bool resetToZero = false;
        bool snapToZero = false;

    private:
        void timerCallback() override { closeGesture(); }

        std::unique_ptr<ScopedDragNotification> altGesture;
    };

    static constexpr float startAngle = 3.926991f;  // 1.25 pi: the bottom-left end of the track
    static constexpr float sweepAngle = 4.7123895f; // 1.5 pi: 270 degrees clockwise
    static constexpr float fadeStep = 17.0f / 180.0f;
    static constexpr int fadeIntervalMs = 16;

    Knob (juce::String label, Lane lane, KnobStyle style, bool bipolar);
    // Releases the attachment before the formatters and texts its callbacks would touch.
    ~Knob() override;

    // Binds the knob to the parameter `id` of `state`: the attachment, a drag of about 24
    // pixels per step for choice and integer parameters, a return to the default on
    // double-click or Alt-click, and the texts. An unknown id leaves the knob unbound.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& id);

    // Remakes valueText and readoutText from the slider's value; the caller repaints.
    void refreshText();

    void setGateOpen (bool open) override;
    void setTooltip (const juce::String& newTooltip) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // One step of the gate fade; the timer calls it every 16 ms while a fade runs.
    void timerCallback() override;

    // The angle (clockwise from 12 o'clock) of a normalised position.
    static float angleOf (float position) noexcept { return startAngle + sweepAngle * position; }
    // The value's normalised position, 0..1. Not const: JUCE 7's slider maps values to
    // proportions only through a non-const call.
    float position();
    // Where the value arc starts: 0, or the position of the value 0 for a bipolar knob.
    float origin();
    // The dial square in the knob's coordinates.
    juce::Rectangle<float> dialBounds() const;

    BipolarSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String label;
    juce::String valueText;
    juce::String readoutText;
    std::function<juce::String (double)> valueFormatter;
    std::function<juce::String (double)> readoutFormatter;
    Lane lane;
    KnobStyle style;
    bool bipolar;
    bool gateOpen = true;
    float alpha = 1.0f;
    float modulationDepth = 0.0f;

protected:
    // Whether the knob is on screen, so that a gate change fades rather than jumps.
    virtual bool showingOnScreen() const { return isShowing(); }

private:
    float geometryWidth() const noexcept;
    void drawValueTexts (juce::Graphics& g, juce::Rectangle<float> area,
                         juce::Justification justification) const;
    // Draws the face's drop shadow from a copy rendered once per geometry: blurring it is the
    // dearest part of a knob's paint, and it never changes with the value.
    void drawFaceShadow (juce::Graphics& g, const juce::Path& face);

    juce::Image shadow;
    juce::Rectangle<int> shadowArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace tolvakor::ui
