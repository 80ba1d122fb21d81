/*
 * Draws the spectrum as a filled and outlined shape over three grid lines, with the markers last
 * so that the shape cannot cover them. Markers are placed by frequencyX but bands evenly by index,
 * so the two line up only while the feed spaces its bands logarithmically over the same axis. Both
 * paintPlot and drawsSame pass levels through drawnLevel, which keeps the repaint test in step
 * with the drawing.
 */
#include "ui/views/SpectrumMeter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>
#include <cmath>

namespace tolvakor::ui
{
namespace
{
// 100 Hz, 1 kHz and 10 kHz as fractions of the 20 Hz .. 20 kHz axis.
constexpr float gridLines[] = {0.23299f, 0.56632334f, 0.89965665f};

// The level a band is drawn at: the plot spans -100 .. 0 dB.
float drawnLevel (float db) { return juce::jlimit (-100.0f, 0.0f, db); }

void drawMarker (juce::Graphics& g, juce::Rectangle<float> area, float hz, juce::Colour colour,
                 const juce::String& text)
{
    // Negated so that NaN is turned away along with anything under 20 Hz, where the axis starts.
    if (!(hz >= 20.0f))
        return;
    // Above 20 kHz the marker stays at the right edge.
    const auto x = SpectrumMeter::frequencyX (area, std::min (hz, 20000.0f));
    g.setColour (colour);
    if (area.getHeight() > 0.0f)
        g.fillRect (std::floor (x), area.getY(), 1.0f, area.getHeight());
    drawTextLine (g, text, juce::Rectangle<float> (x + 3.0f, area.getY() + 1.0f, 24.0f, 10.0f),
                  type::Role::small, colour, juce::Justification::centredLeft, true);
}
} // namespace

float SpectrumMeter::frequencyX (juce::Rectangle<float> area, float hz)
{
    // 1000 is 20 kHz / 20 Hz, so 200 Hz lands at log 10 / log 1000, a third of the width; hz must
    // be above 0.
    return area.getX() + area.getWidth() * std::log (hz / 20.0f) / std::log (1000.0f);
}

void SpectrumMeter::paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                               const MeterFeed::Snapshot& snapshot)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = area.getBottom();

    if (h > 0.0f)
    {
        g.setColour (colors::spectrumFrame);
        for (const auto fraction : gridLines)
            g.fillRect (std::floor (x + fraction * w), y, 1.0f, h);
    }

    const auto bands = static_cast<int> (snapshot.spectrumDb.size());
    juce::Path shape;
    shape.preallocateSpace (3 * (bands + 3));
    shape.startNewSubPath (x, bottom);
    for (int i = 0; i < bands; ++i)
    {
        const auto level = drawnLevel (snapshot.spectrumDb[static_cast<size_t> (i)]);
        // Dividing by bands - 1 puts the last band on the right edge; a level of -50 sits at half
        // the height.
        shape.lineTo (x + static_cast<float> (i) * w / static_cast<float> (bands - 1),
                      bottom - (level + 100.0f) / 100.0f * h);
    }
    shape.lineTo (x + w, bottom);
    shape.closeSubPath();

    g.setColour (colors::draskAccent.withAlpha (static_cast<juce::uint8> (0x38)));
    g.fillPath (shape);
    g.setColour (colors::draskAccent.withAlpha (static_cast<juce::uint8> (0xD9)));
    // The path is closed, so the outline also runs along the bottom and both sides.
    g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));

    drawMarker (g, area, snapshot.noteHz,
                colors::subAccent.withAlpha (static_cast<juce::uint8> (0xBF)), "f0");
    drawMarker (g, area, snapshot.cutoffHz,
                colors::modAccent.withAlpha (static_cast<juce::uint8> (0xBF)), "res");
}
bool SpectrumMeter::drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const
{
    // The raw frequencies are compared, so a move from 5 to 10 Hz counts as a change though
    // neither draws a marker.
    if (!sameBits (&a.noteHz, &b.noteHz, 1) || !sameBits (&a.cutoffHz, &b.cutoffHz, 1))
        return false;
    // A band moving below the floor draws nothing new.
    for (size_t i = 0; i < a.spectrumDb.size(); ++i)
    {
        const auto levelA = drawnLevel (a.spectrumDb[i]), levelB = drawnLevel (b.spectrumDb[i]);
        if (!sameBits (&levelA, &levelB, 1))
            return false;
    }
    return true;
}
} // namespace tolvakor::ui
