#include "ui/views/NoteLoudnessMeter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>

namespace tolvakor::ui
{
const char* const NoteLoudnessMeter::emptyText = "play something";

void NoteLoudnessMeter::paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                                   const MeterFeed::Snapshot& snapshot)
{
    const auto n =
        std::min (snapshot.noteLoudnessCount, static_cast<int> (snapshot.noteLoudness.size()));
    if (n < 1)
    {
        g.setFont (type::font (type::Role::small));
        g.setColour (colors::meterEmptyText);
        g.drawText (emptyText, area, juce::Justification::centred, true);
        return;
    }

    auto top = snapshot.noteLoudness[0].lufs;
    for (int i = 1; i < n; ++i)
        top = std::max (top, snapshot.noteLoudness[static_cast<size_t> (i)].lufs);

    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = area.getBottom();

    // The tolerance band: the top 1.5 dB of the 12 dB scale.
    g.setColour (colors::ok.withAlpha (static_cast<juce::uint8> (0x1F)));
    g.fillRect (juce::Rectangle<float> (x, area.getY(), w, std::max (h / 8.0f, 0.0f)));

    const auto slot = w / static_cast<float> (slots);
    for (int i = 0; i < n; ++i)
    {
        const auto lufs = snapshot.noteLoudness[static_cast<size_t> (i)].lufs;
        const auto f = juce::jlimit (0.0f, 1.0f, (lufs - (top - scaleDb)) / scaleDb);
        const auto colour = top - lufs <= toleranceDb ? colors::ok : colors::warn;
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xBF)));
        g.fillRect (juce::Rectangle<float> (x + static_cast<float> (i) * slot, bottom - f * h,
                                            slot - 2.0f, f * h));
    }
}
bool NoteLoudnessMeter::drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const
{
    if (a.noteLoudnessCount != b.noteLoudnessCount)
        return false;
    // Only the loudness of the listed notes is drawn.
    const auto n = std::clamp (a.noteLoudnessCount, 0, MeterFeed::noteListLength);
    for (int i = 0; i < n; ++i)
        if (!sameBits (&a.noteLoudness[static_cast<size_t> (i)].lufs,
                       &b.noteLoudness[static_cast<size_t> (i)].lufs, 1))
            return false;
    return true;
}
} // namespace tolvakor::ui
