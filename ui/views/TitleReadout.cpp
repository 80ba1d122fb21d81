#include "ui/views/TitleReadout.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolvakor::ui
{
namespace
{
// Where the parts sit in a readout of the given size.
struct Layout
{
    Layout (float w, float h)
        : loudnessWidth (std::min (w, 74.0f))
        , peakWidth (std::min (w - loudnessWidth, 58.0f))
        , rest (w - loudnessWidth - peakWidth)
        , bw (rest - 16.0f)
        , y0 ((h - 8.0f) / 2.0f)
    {
    }

    static constexpr float x0 = 8.0f;
    float loudnessWidth, peakWidth, rest, bw, y0;
};

Layout layoutOf (const juce::Component& c)
{
    return {static_cast<float> (c.getWidth()), static_cast<float> (c.getHeight())};
}
} // namespace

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
    return {std::max (peakDb, floorDb), std::max (holdDb, floorDb), digitsOf (peakDb),
            digitsOf (readoutLufs)};
}

TitleReadout::Digits TitleReadout::digitsOf (float value)
{
    Digits digits;
    // The framework's String (double, 1) writes through a stream in fixed notation with one
    // decimal, which is printf's "%.1f".
    if (value > floorDb)
        std::snprintf (digits.text.data(), digits.text.size(), "%.1f", static_cast<double> (value));
    return digits;
}

juce::Rectangle<int> TitleReadout::barArea() const
{
    const Layout l = layoutOf (*this);
    if (!(l.bw > 0.0f))
        return {};
    // A pixel round it, for the edges' coverage.
    return juce::Rectangle<float> (Layout::x0, l.y0, l.bw, 8.0f)
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> TitleReadout::textArea() const
{
    const Layout l = layoutOf (*this);
    // The texts are centred on the middle row in a line a font height tall; their glyphs stay
    // within a font height of it. They start at the end of the bar's part.
    const auto reach = type::font (type::Role::value).getHeight();
    const auto middle = static_cast<float> (getHeight()) / 2.0f;
    const auto left = static_cast<int> (std::floor (l.rest)) - 2;
    const auto top = static_cast<int> (std::floor (middle - reach));
    const auto bottom = static_cast<int> (std::ceil (middle + reach));
    return juce::Rectangle<int> (left, top, getWidth() - left, bottom - top)
        .getIntersection (getLocalBounds());
}

void TitleReadout::timerCallback()
{
    update();
    if (shownValid && shownNow() == shown)
        return;
    ++repaintRequests;
    // Both parts, whatever changed: the paint takes the newest peak itself, which may move
    // either.
    lastRepaintAreas = {barArea(), textArea()};
    for (const auto& area : lastRepaintAreas)
        if (!area.isEmpty())
            repaint (area);
    repaintPending = true;
}

template <typename MakeText>
void TitleReadout::Line::draw (juce::Graphics& g, const Digits& digits, juce::Rectangle<float> area,
                               MakeText makeText, bool keep)
{
    // As juce::Graphics::drawText lays out and draws a line that may not be cut short.
    const auto& current = g.getCurrentFont();
    if (!keep)
    {
        g.drawText (makeText(), area, juce::Justification::centredLeft, false);
        return;
    }
    if (!laidOut || !(key == digits) || laidIn != area || font != current)
    {
        glyphs.clear();
        glyphs.addCurtailedLineOfText (current, makeText(), 0.0f, 0.0f, area.getWidth(), false);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                              area.getHeight(), juce::Justification::centredLeft);
        key = digits;
        laidIn = area;
        font = current;
        laidOut = true;
    }
    if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        glyphs.draw (g);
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

    const auto h = static_cast<float> (getHeight());
    const Layout l = layoutOf (*this);
    const auto rest = l.rest, bw = l.bw, x0 = Layout::x0, y0 = l.y0;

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
    const auto now = shownNow();
    g.setColour (colors::textBody);
    peakLine.draw (
        g, now.peak, juce::Rectangle<float> (rest, 0.0f, l.peakWidth, h),
        [this] { return peakText (peakDb); }, keptLines);
    g.setColour (colors::textLabel);
    loudnessLine.draw (
        g, now.loudness, juce::Rectangle<float> (rest + l.peakWidth, 0.0f, l.loudnessWidth, h),
        [this] { return loudnessText (readoutLufs); }, keptLines);

    // Only a paint of all the readout draws tells what it shows: the whole readout, or the
    // parts a tick asked for (the framework paints all it was asked for at once).
    const auto clip = g.getClipBounds();
    const auto covers = [&clip] (juce::Rectangle<int> area)
    { return area.isEmpty() || clip.contains (area); };
    const auto coversParts = covers (barArea()) && covers (textArea());
    if (clip.contains (getLocalBounds()) || (repaintPending && coversParts))
    {
        shown = now;
        shownValid = true;
    }
    else if (!(shownValid && now == shown))
    {
        shownValid = false;
    }
    if (coversParts)
        repaintPending = false;
}
} // namespace tolvakor::ui
