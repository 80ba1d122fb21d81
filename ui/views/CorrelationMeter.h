#pragma once

#include "ui/views/Meter.h"

namespace tolvakor::ui
{
// The stereo correlation of the band below and the band above a crossover that follows the
// played note: two scrolling histories, newest at the right, with their current values.
class CorrelationMeter : public Meter
{
public:
    explicit CorrelationMeter (MeterFeed& feed);

    void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                    const MeterFeed::Snapshot& snapshot) override;
    bool drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const override;

    // The crossover as the meter shows it: a whole number of hertz.
    static juce::String crossoverText (float hz);
};
} // namespace tolvakor::ui
