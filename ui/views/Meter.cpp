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

juce::ColourGradient wellGradient (juce::Rectangle<float> well)
{
    return juce::ColourGradient::vertical (colors::spectrumTop, well.getY(), colors::spectrumBottom,
                                           well.getBottom());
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

    const juce::Rectangle<float> well (0.0f, top, w, wellHeight);
    const auto copiesWell = canCopyWell (g, well);

    // An opaque meter lays the parent's colour itself: where the copied well covers its rows
    // only over the caption's, else over everything the paint may touch.
    if (isOpaque() && paintedOver.has_value())
    {
        g.setColour (*paintedOver);
        if (copiesWell)
            g.fillRect (0, 0, getWidth(), wellBounds().getY());
        else
            g.fillAll();
    }

    // A repaint of the well alone leaves the caption as it is.
    if (g.clipRegionIntersects (
            juce::Rectangle<float> (0.0f, 0.0f, w, titleHeight).getSmallestIntegerContainer()))
        drawTracked (g, title, {0.0f, 0.0f, w, titleHeight}, type::Role::caption, colors::textLabel,
                     juce::Justification::centredLeft);

    if (copiesWell)
        copyWell (g, well);
    else
        drawWell (g, well);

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

void Meter::drawWell (juce::Graphics& g, juce::Rectangle<float> well)
{
    if (gradientWell)
        fillGradientWell (g, well);
    else
    {
        g.setColour (colors::controlBackground);
        g.fillRoundedRectangle (well, 2.0f);
    }

    g.setColour (gradientWell ? colors::spectrumFrame : colors::outline);
    g.drawRoundedRectangle (well.getX() + 0.5f, well.getY() + 0.5f,
                            std::max (well.getWidth() - 1.0f, 0.0f),
                            std::max (well.getHeight() - 1.0f, 0.0f), 2.0f, 1.0f);
}

bool Meter::canCopyWell (const juce::Graphics& g, juce::Rectangle<float> well) const
{
    const auto whole = well.toNearestInt();
    // A plain well fills faster than an image copies; only the gradient gains.
    return gradientWell && wellCacheEnabled && paintedOver.has_value() && paintedOver->isOpaque() &&
           !whole.isEmpty() && well == whole.toFloat() &&
           g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

void Meter::copyWell (juce::Graphics& g, juce::Rectangle<float> well)
{
    const auto whole = well.toNearestInt();
    if (framedWellBounds != whole || framedWellOver != *paintedOver || !framedWell.isValid())
    {
        // Drawn as the paint would draw it over the parent's fill, in ARGB as the window is;
        // the result is opaque, so its colour bytes are all the copy needs.
        juce::Image drawn (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), false);
        {
            juce::Graphics dg (drawn);
            dg.fillAll (*paintedOver);
            dg.setOrigin (-whole.getPosition());
            drawWell (dg, well);
        }
        framedWell = drawn.convertedToFormat (juce::Image::RGB);
        framedWellBounds = whole;
        framedWellOver = *paintedOver;
    }
    // An image is drawn with the opacity of the current colour, which the caption may have set.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageAt (framedWell, whole.getX(), whole.getY());
}

void Meter::fillGradientWell (juce::Graphics& g, juce::Rectangle<float> well)
{
    g.setGradientFill (wellGradient (well));

    // Inside its rounded corners the well is opaque and its colour depends on the row alone,
    // the same at any whole-pixel offset; so at whole device pixels it is drawn once per size
    // into an image and copied, and only the rim with its corners is filled at each paint.
    const auto inside = well.reduced (2.0f).toNearestInt();
    if (!wellCacheEnabled || inside.isEmpty() || well != well.toNearestInt().toFloat() ||
        g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.fillRoundedRectangle (well, 2.0f);
        return;
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (inside);
        g.fillRoundedRectangle (well, 2.0f);
    }

    // The image holds the whole well, so that the copied inside keeps away from its edges.
    const auto whole = well.toNearestInt();
    if (wellImage.getWidth() != whole.getWidth() || wellImage.getHeight() != whole.getHeight() ||
        wellImageOrigin != whole.getPosition())
    {
        wellImage = juce::Image (juce::Image::RGB, whole.getWidth(), whole.getHeight(), false);
        wellImageOrigin = whole.getPosition();
        juce::Graphics ig (wellImage);
        ig.setOrigin (-whole.getPosition());
        ig.setGradientFill (wellGradient (well));
        ig.fillRoundedRectangle (well, 2.0f);
    }
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inside);
    g.drawImageAt (wellImage, whole.getX(), whole.getY());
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
