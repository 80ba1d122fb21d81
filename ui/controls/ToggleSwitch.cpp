/*
 * Draws an on/off switch and answers a click by sending its parameter the opposite value, while
 * the flag on changes only when the attachment reports a value back, so clicks and host changes
 * reach the picture by one path.
 */
#include "ui/controls/ToggleSwitch.h"
#include "ui/controls/ParameterBinding.h"

#include "ui/theme/Typography.h"

#include <cmath>

namespace tolvakor::ui
{
ToggleSwitch::ToggleSwitch (juce::String labelText, Lane laneToUse)
    : label (std::move (labelText))
    , lane (laneToUse)
{
}

void ToggleSwitch::attach (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Dropped before rebinding so that two attachments never drive the switch at once.
    attachment.reset();
    attachment = bindParameter (state, id, parameter,
                                [this] (float value)
                                {
                                    on = value > 0.5f;
                                    repaint();
                                });
}

void ToggleSwitch::setGateOpen (bool open)
{
    gateOpen = open;
    setAlpha (open ? 1.0f : closedAlpha);
}

// The label's text starts at x = 56, and the one pixel more covers a width rounded down: a text
// 30.5 wide gives 87, which leaves it 31.
int ToggleSwitch::naturalWidth (const juce::String& labelText)
{
    if (labelText.isEmpty())
        return trackWidth;
    // Rounded halves to even, as the segmented control's widths.
    return 57 + static_cast<int> (std::nearbyint (
                    type::width (type::Role::toggleLabel, labelText.toUpperCase())));
}

void ToggleSwitch::paint (juce::Graphics& g)
{
    g.setColour (on ? laneAccent (lane) : colors::toggleOffTrack);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (trackWidth),
                            static_cast<float> (trackHeight), 10.5f);

    g.setColour (on ? colors::toggleOnThumb : colors::toggleOffThumb);
    // The 16 px thumb keeps 2.5 px from the track's edges, so its x when on is 42 - 16 - 2.5 =
    // 23.5.
    g.fillEllipse (on ? 23.5f : 2.5f, 2.5f, 16.0f, 16.0f);

    if (label.isNotEmpty())
        drawTracked (
            g, label.toUpperCase(),
            {56.0f, 0.0f, static_cast<float> (getWidth() - 56), static_cast<float> (trackHeight)},
            type::Role::toggleLabel, colors::textBody, juce::Justification::centredLeft);
}

void ToggleSwitch::mouseDown (const juce::MouseEvent&)
{
    if (gateOpen && attachment != nullptr)
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}
} // namespace tolvakor::ui
