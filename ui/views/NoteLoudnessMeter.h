#pragma once

#include "ui/views/Meter.h"

#include <array>

namespace tolvakor::ui
{
// Bars of the loudness of the last notes relative to the loudest on a 12 dB scale, so that
// uneven notes show at a glance: within 1.5 dB of the loudest a bar is "ok", else "warn".
class NoteLoudnessMeter : public Meter
{
public:
    using Meter::Meter;

    static constexpr float scaleDb = 12.0f;
    static constexpr float toleranceDb = 1.5f;
    static constexpr int slots = 16;

    // One bar as drawn: its height as a share of the plot's, and whether it is out of the
    // tolerance.
    struct Bar
    {
        float height = 0.0f;
        bool warn = false;
    };
    using Bars = std::array<Bar, MeterFeed::noteListLength>;

    // The bars a snapshot draws, and how many.
    static int barsOf (const MeterFeed::Snapshot& snapshot, Bars& bars);

    void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                    const MeterFeed::Snapshot& snapshot) override;
    // Compares the bars drawn rather than the loudness values: a held note's level moves at
    // every tick while its bar, the loudest one, stays full.
    bool drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const override;

    static const char* const emptyText;
};
} // namespace tolvakor::ui
