#include "ui/views/TitleReadout.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>
#include <cmath>

namespace tolvakor::ui
{
TitleReadout::TitleReadout (MeterFeed& meterFeed, Clock clockToUse)
    : feed (meterFeed)
    , clock (std::move (clockToUse))
    , lastTick (clock())
{
}

void TitleReadout::update()
{
    const auto now = clock();
    const auto dt = std::clamp ((now - lastTick) / 1000.0, 0.0, 0.5);
    lastTick = now;

    const auto peak = feed.peakLevel.exchange (0.0f);
    const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
    readoutLufs = feed.momentaryLufs.load (std::memory_order_relaxed);

    const auto fall = static_cast<float> (static_cast<double> (fallDbPerSecond) * dt);
    peakDb = std::max (peakDb - fall, level);

    if (level >= holdDb)
    {
        holdDb = level;
        holdTime = holdSeconds;
    }
    else
    {
        holdTime -= dt;
        // The hold time is not reset, so the marker keeps falling until a peak reaches it.
        if (holdTime <= 0.0)
            holdDb = std::max (holdDb - fall, peakDb);
    }
}

TitleReadout::Shown TitleReadout::shownNow() const
{
    // Below the floor neither the bar nor the marker is drawn and the peak reads "-inf"; the
    // loudness shows only through its text.
    return {std::max (peakDb, floorDb), std::max (holdDb, floorDb), loudnessText (readoutLufs)};
}

void TitleReadout::timerCallback()
{
    update();
    if (shownValid && shownNow() == shown)
        return;
    ++repaintRequests;
    repaint();
}

juce::String TitleReadout::peakText (float db)
{
    return db <= floorDb ? juce::String ("-inf") : juce::String (db, 1) + " dB";
}

juce::String TitleReadout::loudnessText (float lufs)
{
    return lufs <= floorDb ? juce::String ("-inf LUFS") : juce::String (lufs, 1) + " LUFS";
}

void TitleReadout::paint (juce::Graphics& g)
{
    update();

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto loudnessWidth = std::min (w, 74.0f);
    const auto peakWidth = std::min (w - loudnessWidth, 58.0f);
    const auto rest = w - loudnessWidth - peakWidth;
    const auto x0 = 8.0f;
    const auto bw = rest - 16.0f;
    const auto y0 = (h - 8.0f) / 2.0f;

    if (bw > 0.0f)
    {
        g.setColour (colors::meterWell);
        g.fillRoundedRectangle ({x0, y0, bw, 8.0f}, 2.0f);

        const auto xOf = [&] (float db)
        { return x0 + juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb) * bw; };
        const auto warnX = x0 + 0.875f * bw;

        if (peakDb > floorDb)
        {
            g.setColour (colors::ok);
            g.fillRoundedRectangle ({x0, y0, std::min (xOf (peakDb), warnX) - x0, 8.0f}, 2.0f);
            if (peakDb > warnDb)
            {
                g.setColour (colors::warn);
                g.fillRect (juce::Rectangle<float> (warnX, y0, xOf (peakDb) - warnX, 8.0f));
            }
        }
        if (holdDb > floorDb)
        {
            g.setColour (holdDb > warnDb ? colors::warn : colors::textBody);
            g.fillRect (
                juce::Rectangle<float> (std::min (xOf (holdDb), x0 + bw - 1.5f), y0, 1.5f, 8.0f));
        }
    }

    g.setFont (type::font (type::Role::value));
    g.setColour (colors::textBody);
    g.drawText (peakText (peakDb), juce::Rectangle<float> (rest, 0.0f, peakWidth, h),
                juce::Justification::centredLeft, false);
    g.setColour (colors::textLabel);
    g.drawText (loudnessText (readoutLufs),
                juce::Rectangle<float> (rest + peakWidth, 0.0f, loudnessWidth, h),
                juce::Justification::centredLeft, false);

    // Only a paint of the whole readout tells what it shows.
    const auto now = shownNow();
    if (g.getClipBounds().contains (getLocalBounds()))
    {
        shown = now;
        shownValid = true;
    }
    else if (!(shownValid && now == shown))
    {
        shownValid = false;
    }
}
} // namespace tolvakor::ui
