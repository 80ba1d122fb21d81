#include "ui/views/Meter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>

namespace tolvakor::ui
{
Meter::Meter (MeterFeed& meterFeed, juce::String titleText, int rateHz, bool gradient)
    : feed (meterFeed)
    , title (std::move (titleText))
    , gradientWell (gradient)
{
    startTimerHz (rateHz);
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto titleHeight = std::min (h, 13.0f);
    const auto gap = std::min (h - titleHeight, 14.0f);
    const auto top = titleHeight + gap;
    const auto wellHeight = h - top;

    drawTracked (g, title, {0.0f, 0.0f, w, titleHeight}, type::Role::caption, colors::textLabel,
                 juce::Justification::centredLeft);

    const juce::Rectangle<float> well (0.0f, top, w, wellHeight);
    if (gradientWell)
        g.setGradientFill (
            juce::ColourGradient::vertical (colors::spectrumTop, top, colors::spectrumBottom, h));
    else
        g.setColour (colors::controlBackground);
    g.fillRoundedRectangle (well, 2.0f);

    g.setColour (gradientWell ? colors::spectrumFrame : colors::outline);
    g.drawRoundedRectangle (0.5f, top + 0.5f, std::max (w - 1.0f, 0.0f),
                            std::max (wellHeight - 1.0f, 0.0f), 2.0f, 1.0f);

    // A copy under the lock and nothing else there: the meter thread waits on it to publish.
    MeterFeed::Snapshot snapshot;
    feed.copySnapshot (snapshot);

    paintPlot (g, {1.0f, top + 1.0f, std::max (w - 2.0f, 0.0f), std::max (wellHeight - 2.0f, 0.0f)},
               snapshot);
}

void Meter::timerCallback() { repaint(); }
} // namespace tolvakor::ui
