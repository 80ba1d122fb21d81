/*
 * Draws two scrolling correlation traces over a shared well, with a label and a number for each
 * band in a column at the right. paintPlot derives its geometry from the area on each call and
 * takes its data from the snapshot, so nothing is carried from one paint to the next. The well and
 * guide lines go down first, then the bands, the readouts and the crossover text on top. drawsSame
 * compares the snapshot values that paintPlot reads, so the two must change together.
 */
#include "ui/views/CorrelationMeter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>
#include <cmath>

namespace tolvakor::ui
{
CorrelationMeter::CorrelationMeter (MeterFeed& meterFeed)
    : Meter (meterFeed, juce::CharPointer_UTF8 ("CORRELATION \xc2\xb7 SPLIT ABOVE f0"), 24, false)
{
}

juce::String CorrelationMeter::crossoverText (float hz)
{
    // Rounds to the nearest whole number, so 439.6 reads "440 Hz".
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

void CorrelationMeter::paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                                  const MeterFeed::Snapshot& snapshot)
{
    const auto ox = area.getX() + 6.0f;
    const auto oy = area.getY() + 4.0f;
    const auto innerW = std::max (area.getWidth() - 12.0f, 0.0f);
    const auto innerH = std::max (area.getHeight() - 8.0f, 0.0f);
    const auto bottom = oy + innerH;
    // The label column takes its width first, then the gap, and the trace gets what is left. An
    // inner width of 288 gives 70, 6 and 212; one of 50 gives 50, 0 and 0, so no width goes
    // negative.
    const auto labelColumn = std::min (innerW, 70.0f);
    const auto gap = std::min (innerW - labelColumn, 6.0f);
    const auto traceW = innerW - labelColumn - gap;

    g.setColour (colors::meterWell);
    g.fillRoundedRectangle ({ox, oy, traceW, innerH}, 1.5f);
    if (traceW > 0.0f)
    {
        // The middle line marks a correlation of 0 and the fainter one at the top marks +1.
        g.setColour (colors::textDim);
        g.fillRect (ox, std::floor (bottom - innerH / 2.0f), traceW, 1.0f);
        g.setColour (colors::textDim.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillRect (ox, std::floor (oy), traceW, 1.0f);
    }

    // Maps +1 to the top of the well, 0 to its middle and -1 to its bottom; values beyond that
    // range are held at the edge.
    const auto heightOf = [&] (float c)
    { return bottom - innerH * (juce::jlimit (-1.0f, 1.0f, c) + 1.0f) / 2.0f; };

    // A crafted or corrupt count never reads past the histories.
    const auto count = juce::jlimit (0, static_cast<int> (snapshot.correlationHistoryA.size()),
                                     snapshot.correlationHistoryCount);
    // 200 points have 199 steps between them. The newest point sits on the right edge and a
    // shorter history starts part way in: with a trace 199 wide, the oldest of 50 points lies 150
    // from the left.
    const auto step = traceW / 199.0f;

    struct Band
    {
        juce::Colour colour;
        // Points into the snapshot's own array, so it must not outlive the snapshot.
        const float* history;
        float value;
    };
    const Band bands[] = {
        {colors::subAccent, snapshot.correlationHistoryA.data(), snapshot.correlation[0]},
        {colors::draskAccent, snapshot.correlationHistoryB.data(), snapshot.correlation[1]},
    };
    for (const auto& band : bands)
    {
        // A single point makes no line, but the current value's marker below is still drawn.
        if (count >= 2)
        {
            juce::Path trace;
            trace.preallocateSpace (3 * count + 6);
            for (int i = 0; i < count; ++i)
            {
                const juce::Point<float> p (ox + traceW - static_cast<float> (count - 1 - i) * step,
                                            heightOf (band.history[i]));
                if (i == 0)
                    trace.startNewSubPath (p);
                else
                    trace.lineTo (p);
            }
            // The copy is closed along the top edge, so the shading lies between the trace and +1.
            // The trace itself stays open, which keeps the stroke off the fill's sides.
            auto fill = trace;
            fill.lineTo (ox + traceW, oy);
            fill.lineTo (ox + traceW - static_cast<float> (count - 1) * step, oy);
            fill.closeSubPath();
            g.setColour (band.colour.withAlpha (static_cast<juce::uint8> (0x29)));
            g.fillPath (fill);
            g.setColour (band.colour.withAlpha (static_cast<juce::uint8> (0xE6)));
            g.strokePath (trace, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered,
                                                       juce::PathStrokeType::butt));
        }
        g.setColour (band.colour);
        g.fillRect (ox + traceW - 2.0f, heightOf (band.value) - 1.0f, 2.0f, 2.0f);
    }

    const auto rowHeight = std::max (innerH / 2.0f, 0.0f);
    const auto labelWidth = std::min (labelColumn, 38.0f);
    const auto lx = ox + innerW - labelColumn;
    const auto valueFont = type::font (type::Role::value);
    const struct
    {
        const char* name;
        juce::Colour colour;
        float value;
        float y;
    } rows[] = {{"LOW", colors::subAccent, snapshot.correlation[0], oy},
                {"HIGH", colors::draskAccent, snapshot.correlation[1], oy + innerH / 2.0f}};
    for (const auto& row : rows)
    {
        drawTracked (g, row.name, {lx, row.y, labelWidth, rowHeight}, type::Role::controlLabel,
                     row.colour.withAlpha (static_cast<juce::uint8> (0xCC)),
                     juce::Justification::centredLeft);
        g.setFont (valueFont);
        g.setColour (colors::textPrimary);
        // The number is not clamped as the trace is, so a value outside -1 to 1 shows as it
        // stands.
        g.drawText (
            juce::String (row.value, 3),
            juce::Rectangle<float> (lx + labelWidth, row.y, labelColumn - labelWidth, rowHeight),
            juce::Justification::centredRight, true);
    }

    // The crossover follows the note, so it stands while the histories scroll: its text is
    // drawn from a kept image.
    drawTextLine (g, crossoverText (snapshot.crossoverHz),
                  juce::Rectangle<float> (ox + 3.0f, oy + 1.0f, 44.0f, 10.0f), type::Role::small,
                  colors::textDim, juce::Justification::centredLeft, true);
}
bool CorrelationMeter::drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const
{
    // Entries past the count are not drawn.
    const auto n =
        static_cast<size_t> (std::clamp (a.correlationHistoryCount, 0, MeterFeed::historyLength));
    // The counts are compared first, so by the time the histories are reached, n taken from a
    // holds for b as well. A negative count gives n = 0.
    return a.correlationHistoryCount == b.correlationHistoryCount &&
           sameBits (a.correlation.data(), b.correlation.data(), a.correlation.size()) &&
           sameBits (&a.crossoverHz, &b.crossoverHz, 1) &&
           sameBits (a.correlationHistoryA.data(), b.correlationHistoryA.data(), n) &&
           sameBits (a.correlationHistoryB.data(), b.correlationHistoryB.data(), n);
}
} // namespace tolvakor::ui
