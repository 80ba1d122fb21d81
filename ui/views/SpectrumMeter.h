#pragma once

#include "ui/views/Meter.h"

namespace tolvakor::ui
{
// The output's 128-band spectrum on a logarithmic axis from 20 Hz to 20 kHz, with markers for
// the played note ("f0") and the filter cutoff ("res").
class SpectrumMeter : public Meter
{
public:
    using Meter::Meter;

    void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                    const MeterFeed::Snapshot& snapshot) override;
    bool drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const override;

    // The x of a frequency on the axis of `area`.
    static float frequencyX (juce::Rectangle<float> area, float hz);
};
} // namespace tolvakor::ui
