#include "ui/views/Meter.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>

namespace tolvakor::ui
{
Meter::Meter (MeterFeed& meterFeed, juce::String titleText, int rate, bool gradient)
    : feed (meterFeed)
    , title (std::move (titleText))
    , gradientWell (gradient)
    , rateHz (rate)
{
}

namespace
{
float wellTop (float height)
{
    const auto titleHeight = std::min (height, 13.0f);
    return titleHeight + std::min (height - titleHeight, 14.0f);
}
} // namespace

juce::Rectangle<int> Meter::wellBounds() const
{
    // The caption row and its gap are whole pixels, so the well starts on a pixel boundary.
    const auto top = static_cast<int> (wellTop (static_cast<float> (getHeight())));
    return {0, top, getWidth(), getHeight() - top};
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto titleHeight = std::min (h, 13.0f);
    const auto top = wellTop (h);
    const auto wellHeight = h - top;

    // A repaint of the well alone leaves the caption as it is.
    if (g.clipRegionIntersects (
            juce::Rectangle<float> (0.0f, 0.0f, w, titleHeight).getSmallestIntegerContainer()))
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

    // Only a paint of the whole well tells what the well shows; a partial one (a window
    // uncovered in part) leaves it unknown, so the next tick repaints.
    if (g.getClipBounds().contains (wellBounds()))
    {
        shown = snapshot;
        shownValid = true;
    }
    else if (!shownValid || !drawsSame (snapshot, shown))
    {
        shownValid = false;
    }
}

bool Meter::drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const
{
    const auto same = [] (const auto& x, const auto& y) { return sameBits (&x, &y, 1); };
    const auto sameArray = [] (const auto& x, const auto& y)
    { return sameBits (x.data(), y.data(), x.size()); };
    if (!(sameArray (a.spectrumDb, b.spectrumDb) && sameArray (a.correlation, b.correlation) &&
          same (a.crossoverHz, b.crossoverHz) &&
          sameArray (a.correlationHistoryA, b.correlationHistoryA) &&
          sameArray (a.correlationHistoryB, b.correlationHistoryB) &&
          a.correlationHistoryCount == b.correlationHistoryCount &&
          a.noteLoudnessCount == b.noteLoudnessCount && a.currentNote == b.currentNote &&
          same (a.noteHz, b.noteHz) && same (a.cutoffHz, b.cutoffHz) &&
          same (a.momentaryLufs, b.momentaryLufs) && sameArray (a.scopeSub, b.scopeSub) &&
          sameArray (a.scopeDrask, b.scopeDrask) && same (a.rmsSub, b.rmsSub) &&
          same (a.rmsDrask, b.rmsDrask)))
        return false;
    for (size_t i = 0; i < a.noteLoudness.size(); ++i)
        if (!(same (a.noteLoudness[i].lufs, b.noteLoudness[i].lufs) &&
              a.noteLoudness[i].note == b.noteLoudness[i].note))
            return false;
    return true;
}

void Meter::timerCallback()
{
    // Copied at every tick even when nothing is drawn: the feed computes the display data only
    // while a reader copies it.
    feed.copySnapshot (latest);
    if (shownValid && drawsSame (latest, shown))
        return;
    lastRepaintArea = wellBounds();
    ++repaintRequests;
    repaint (lastRepaintArea);
}
} // namespace tolvakor::ui
