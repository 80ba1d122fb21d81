#pragma once

#include "ui/views/Meter.h"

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

    void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                    const MeterFeed::Snapshot& snapshot) override;
    bool drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const override;

    static const char* const emptyText;
};
} // namespace tolvakor::ui
