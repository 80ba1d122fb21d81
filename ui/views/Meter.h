#pragma once

#include "meters/MeterFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// A titled meter panel of the editor's bottom row: a caption above a framed well, and a plot
// that a subclass draws from a copy of the meter feed's snapshot. It repaints itself on its own
// timer and takes no input.
class Meter : public juce::Component, public juce::Timer
{
public:
    Meter (MeterFeed& feed, juce::String title, int rateHz, bool gradientWell);

    void paint (juce::Graphics& g) override;
    // Draws the data inside the well, in `area` (the well inset by 1 pixel).
    virtual void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                            const MeterFeed::Snapshot& snapshot) = 0;
    void timerCallback() override;

    MeterFeed& feed;
    juce::String title;
    bool gradientWell;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace tolvakor::ui
