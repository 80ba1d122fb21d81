/*
 * Turns note levels into bars measured against the loudest one and draws them. Both paintPlot and
 * drawsSame go through barsOf, so the test that decides on a repaint sees the same heights and
 * warn flags that are drawn. Anything new that changes how a bar looks has to reach drawsSame too,
 * or the plot would go stale.
 */
#include "ui/views/NoteLoudnessMeter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>

namespace tolvakor::ui
{
const char* const NoteLoudnessMeter::emptyText = "play something";

int NoteLoudnessMeter::barsOf (const MeterFeed::Snapshot& snapshot, Bars& bars)
{
    const auto n =
        std::min (snapshot.noteLoudnessCount, static_cast<int> (snapshot.noteLoudness.size()));
    if (n < 1)
        return 0;

    auto top = snapshot.noteLoudness[0].lufs;
    for (int i = 1; i < n; ++i)
        top = std::max (top, snapshot.noteLoudness[static_cast<size_t> (i)].lufs);

    for (int i = 0; i < n; ++i)
    {
        const auto lufs = snapshot.noteLoudness[static_cast<size_t> (i)].lufs;
        // With a top of -14, a note at -20 gets (-20 + 26) / 12 = 0.5 and, being 6 dB down, warns;
        // 12 dB or more down gives height 0. The negated test also makes a NaN level warn.
        bars[static_cast<size_t> (i)] = {
            juce::jlimit (0.0f, 1.0f, (lufs - (top - scaleDb)) / scaleDb),
            !(top - lufs <= toleranceDb)};
    }
    return n;
}

void NoteLoudnessMeter::paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                                   const MeterFeed::Snapshot& snapshot)
{
    Bars bars;
    const auto n = barsOf (snapshot, bars);
    if (n < 1)
    {
        g.setFont (type::font (type::Role::small));
        g.setColour (colors::meterEmptyText);
        g.drawText (emptyText, area, juce::Justification::centred, true);
        return;
    }

    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = area.getBottom();

    // The tolerance band: the top 1.5 dB of the 12 dB scale.
    g.setColour (colors::ok.withAlpha (static_cast<juce::uint8> (0x1F)));
    // The divisor 8 is scaleDb / toleranceDb and has to follow when either changes.
    g.fillRect (juce::Rectangle<float> (x, area.getY(), w, std::max (h / 8.0f, 0.0f)));

    // Divided by slots rather than n, so bars keep their width however many notes there are.
    const auto slot = w / static_cast<float> (slots);
    for (int i = 0; i < n; ++i)
    {
        const auto f = bars[static_cast<size_t> (i)].height;
        const auto colour = bars[static_cast<size_t> (i)].warn ? colors::warn : colors::ok;
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xBF)));
        g.fillRect (juce::Rectangle<float> (x + static_cast<float> (i) * slot, bottom - f * h,
                                            slot - 2.0f, f * h));
    }
}
bool NoteLoudnessMeter::drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const
{
    Bars barsA, barsB;
    const auto n = barsOf (a, barsA);
    if (barsOf (b, barsB) != n)
        return false;
    // Two snapshots without notes skip this loop and count as the same, since both draw emptyText.
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        if (!sameBits (&barsA[i].height, &barsB[i].height, 1) || barsA[i].warn != barsB[i].warn)
            return false;
    return true;
}
} // namespace tolvakor::ui
