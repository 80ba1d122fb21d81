/*
 * Draws a row of text segments with the selected one filled in the lane's accent, and turns a
 * click into a parameter change. A click only hands a value to the attachment; the attachment
 * reports it to showValue, which sets the selection and repaints, so host changes take the same
 * path. Painting and hit testing both take their rectangles from segmentBounds, so what is seen
 * and what is clicked stay the same. Clicks have no effect until attach has bound a parameter.
 */
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ParameterBinding.h"

#include "ui/theme/Typography.h"

#include <cmath>

namespace tolvakor::ui
{
SegmentedControl::SegmentedControl (juce::String captionText, juce::StringArray segmentTexts,
                                    Lane laneToUse, int paddingPixels, bool isCompact, Label mode)
    : caption (std::move (captionText))
    , segments (std::move (segmentTexts))
    , lane (laneToUse)
    , padding (paddingPixels)
    , compact (isCompact)
    , labelMode (mode)
{
}

void SegmentedControl::attach (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // The old attachment goes first, since its callback reads parameter, which bindParameter is
    // about to overwrite. An unknown id leaves both null: the control still paints but ignores
    // clicks.
    attachment.reset();
    attachment = bindParameter (state, id, parameter, [this] (float value) { showValue (value); });
}

// A closed gate fades the control and refuses clicks, but the attachment keeps running, so the
// selection still follows the host.
void SegmentedControl::setGateOpen (bool open)
{
    gateOpen = open;
    // setAlpha repaints only when the stored byte changes.
    setAlpha (open ? 1.0f : closedAlpha);
}

int SegmentedControl::segmentWidth (int index) const
{
    if (!juce::isPositiveAndBelow (index, segments.size()))
        return 0;
    // Rounded halves to even, the one rounding shared with the toggle switch's width.
    const auto text = type::width (type::Role::segment, segments[index].toUpperCase());
    return static_cast<int> (std::nearbyint (text)) + 2 * padding;
}

int SegmentedControl::trackX() const noexcept
{
    return labelMode == Label::left ? captionColumnWidth : 0;
}

int SegmentedControl::trackTop() const noexcept
{
    return labelMode == Label::above ? captionRowHeight : 0;
}

int SegmentedControl::trackHeight() const noexcept { return compact ? 27 : 31; }

int SegmentedControl::preferredWidth() const
{
    int total = 2; // the 1 px border on each side
    for (int i = 0; i < segments.size(); ++i)
        total += segmentWidth (i);
    return total + trackX();
}

// The filled area of one segment, inside the border. With widths 40, 50 and 60 and no left
// caption, segment 2 starts at 1 + 40 + 50 = 91. An index with no segment gives zero width, so it
// paints nothing and no click hits it.
juce::Rectangle<float> SegmentedControl::segmentBounds (int index) const
{
    const auto x0 = trackX();
    // These follow the track less its border: 26 is captionRowHeight + 1, and 25 or 29 is
    // trackHeight() - 2, so they must change together.
    const auto y = labelMode == Label::above ? 26 : 1;
    const auto height = compact ? 25 : 29;

    auto room = std::max (preferredWidth() - x0 - 2, 0);
    auto x = x0 + 1;
    for (int i = 0; i < std::min (index, segments.size()); ++i)
    {
        const auto step = std::min (room, segmentWidth (i));
        x += step;
        room -= step;
    }
    return juce::Rectangle<int> (x, y, std::max (segmentWidth (index), 0), height).toFloat();
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto captionText = caption.toUpperCase();
    if (labelMode == Label::above)
        drawTracked (g, captionText, {0.0f, 0.0f, static_cast<float> (getWidth()), 13.0f},
                     type::Role::caption, colors::textLabel, juce::Justification::centredLeft);
    else if (labelMode == Label::left)
        drawTracked (
            g, captionText,
            {0.0f, 0.0f, static_cast<float> (captionColumnWidth), static_cast<float> (getHeight())},
            type::Role::controlLabel, colors::textLabel, juce::Justification::centredLeft);

    const auto x0 = static_cast<float> (trackX());
    const auto top = static_cast<float> (trackTop());
    const auto h = static_cast<float> (trackHeight());
    const auto trackWidth = static_cast<float> (preferredWidth()) - x0;

    g.setColour (colors::controlBackground);
    g.fillRoundedRectangle ({x0, top, trackWidth, h}, 3.0f);

    {
        // The clip rounds the outer corners of the first and last segment.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path inner;
        inner.addRoundedRectangle (x0 + 1.0f, top + 1.0f, std::max (trackWidth - 2.0f, 0.0f),
                                   std::max (h - 2.0f, 0.0f), 2.0f);
        g.reduceClipRegion (inner);
        g.setColour (laneAccent (lane));
        g.fillRect (segmentBounds (selected));
    }

    for (int i = 0; i < segments.size(); ++i)
        drawTracked (g, segments[i].toUpperCase(), segmentBounds (i), type::Role::segment,
                     i == selected ? laneOnAccent (lane) : colors::segmentText,
                     juce::Justification::centred);

    // Drawn last so that the border lies over the fills; the half-pixel inset puts the 1 px stroke
    // on whole pixels.
    g.setColour (colors::outlineStrong);
    g.drawRoundedRectangle (x0 + 0.5f, top + 0.5f, std::max (trackWidth - 1.0f, 0.0f),
                            std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);
}

void SegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    if (!gateOpen || parameter == nullptr || attachment == nullptr)
        return;

    // The attachment takes values in the parameter's own units: with a range starting at 1,
    // segment 2 sends 3.
    const auto start = parameter->getNormalisableRange().start;
    for (int i = 0; i < segments.size(); ++i)
    {
        // Left and top edges inside, right and bottom edges outside.
        if (segmentBounds (i).contains (e.position))
        {
            attachment->setValueAsCompleteGesture (start + static_cast<float> (i));
            return;
        }
    }
}

void SegmentedControl::showValue (float value)
{
    const auto start = parameter != nullptr ? parameter->getNormalisableRange().start : 0.0f;
    // The inverse of mouseDown: with start 1, the value 3 gives index 2. A value past the last
    // segment selects the last one.
    const auto index = static_cast<int> (std::nearbyint (value - start));
    selected = segments.isEmpty() ? 0 : juce::jlimit (0, segments.size() - 1, index);
    repaint();
}
} // namespace tolvakor::ui
