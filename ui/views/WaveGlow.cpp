#include "ui/views/WaveGlow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvakor::ui
{
namespace
{
constexpr int blurRadius = 2;
constexpr float silentPeak = 1e-4f;
// The afterglow keeps 224/255 of its brightness from one frame to the next.
constexpr int persistence = 224;

// The smallest range holding both; an empty range adds nothing.
juce::Range<int> unite (juce::Range<int> a, juce::Range<int> b)
{
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a.getUnionWith (b);
}

// Makes `rows` of the image transparent, except those in `kept`.
void clearRowsBut (juce::Image& image, juce::Range<int> rows, juce::Range<int> kept)
{
    if (kept.isEmpty())
    {
        GlowSurface::clearRows (image, rows.getStart(), rows.getEnd());
        return;
    }
    GlowSurface::clearRows (image, rows.getStart(), std::min (rows.getEnd(), kept.getStart()));
    GlowSurface::clearRows (image, std::max (rows.getStart(), kept.getEnd()), rows.getEnd());
}
} // namespace

WaveGlow::WaveGlow (juce::Colour glowColour, float traceAmplitude)
    : colour (glowColour)
    , amplitude (traceAmplitude)
{
}

void WaveGlow::setArea (juce::Rectangle<int> newArea)
{
    area = newArea;
    rowScale = 1;
    const auto w = std::max (area.getWidth(), 1);
    const auto h = std::max (area.getHeight(), 1) + 32;

    auto& s = surface;
    if (s.glow.isValid() && s.glow.getWidth() == w && s.glow.getHeight() == h && s.rowsAbove == 0 &&
        s.rowsBelow == 32 && s.fadeTop == 22 && s.fadeBottom == 32)
        return;

    s.rowsAbove = 0;
    s.rowsBelow = 32;
    s.fadeTop = 22;
    s.fadeBottom = 32;
    s.glow = juce::Image (juce::Image::ARGB, w, h, true);
    s.scratch = juce::Image (juce::Image::ARGB, w, h, true);
    s.trace = juce::Image (juce::Image::ARGB, w, h, true);
    dirtyStart = dirtyEnd = peakAlpha = 0;
    imagesBlank = true;
    traceRows = scratchRows = changedRows = {};
    strokes.clear();
    s.makeRowFades (h);
}

juce::Rectangle<int> WaveGlow::region() const
{
    return {area.getX(), area.getY() - rowScale * surface.rowsAbove, area.getWidth(),
            area.getHeight() + rowScale * (surface.rowsAbove + surface.rowsBelow)};
}

juce::Rectangle<int> WaveGlow::changedRegion() const
{
    const auto whole = region();
    if (changedRows.isEmpty())
        return {whole.getX(), whole.getY(), whole.getWidth(), 0};
    return {whole.getX(), whole.getY() + rowScale * changedRows.getStart(), whole.getWidth(),
            rowScale * changedRows.getLength()};
}

juce::Range<int> WaveGlow::litRows() const { return unite ({dirtyStart, dirtyEnd}, traceRows); }

juce::Range<int> WaveGlow::paintedRows() const
{
    if (!surface.glow.isValid() || peakAlpha <= 1)
        return {};
    const auto lit = litRows();
    return juce::Range<int> (lit.getStart() - 2, lit.getEnd() + 2)
        .getIntersectionWith ({0, surface.glow.getHeight()});
}

juce::Range<int> WaveGlow::drawTrace (const std::array<float, wavePoints>& wave)
{
    auto& s = surface;
    const auto height = s.glow.getHeight();
    const auto width = static_cast<float> (s.glow.getWidth());
    const auto inner = static_cast<float> (height - s.rowsAbove - s.rowsBelow);
    const auto centre = static_cast<float> (s.rowsAbove) + inner / 2.0f;
    const auto scale = inner * amplitude;

    tracePoints.resize (wavePoints);
    auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (size_t i = 0; i < wave.size(); ++i)
    {
        tracePoints[i] = {static_cast<float> (i) * width / (wavePoints - 1.0f),
                          centre - wave[i] * scale};
        top = std::min (top, tracePoints[i].y);
        bottom = std::max (bottom, tracePoints[i].y);
    }

    const auto sharp = colour.interpolatedWith (juce::Colours::white, 0.7f)
                           .withAlpha (static_cast<juce::uint8> (0xF2));
    const auto soft = colour.withAlpha (static_cast<juce::uint8> (0x29));
    if (frameworkStrokes)
    {
        juce::Path path;
        path.preallocateSpace (3 * wavePoints + 3);
        for (size_t i = 0; i < tracePoints.size(); ++i)
            i == 0 ? path.startNewSubPath (tracePoints[i]) : path.lineTo (tracePoints[i]);
        const auto strokeWith = [&] (juce::Image& image, juce::Colour c, float thickness)
        {
            juce::Graphics g (image);
            g.setColour (c);
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        };
        strokeWith (s.trace, sharp, 1.1f);
        strokeWith (s.scratch, soft, 3.0f);
    }
    else
    {
        stroker.stroke (s.trace, tracePoints.data(), tracePoints.size(), 1.1f, sharp);
        stroker.stroke (s.scratch, tracePoints.data(), tracePoints.size(), 3.0f, soft);
    }

    // The wider stroke's half width and a pixel of anti-aliasing on each side, about the
    // trace's bounds as its path holds them.
    const juce::Rectangle<float> bounds (0.0f, top, width, bottom - top);
    return juce::Range<int> (static_cast<int> (std::floor (bounds.getY() - 3.0f)),
                             static_cast<int> (std::ceil (bounds.getBottom() + 3.0f)))
        .getIntersectionWith ({0, height});
}

juce::Range<int> WaveGlow::keptStrokeRows (const std::array<float, wavePoints>& wave)
{
    if (strokeEveryFrame)
        return {};
    if (colour != strokedColour || amplitude != strokedAmplitude)
    {
        strokes.clear();
        strokedColour = colour;
        strokedAmplitude = amplitude;
    }
    juce::Range<int> rows;
    return strokes.holds (wave, surface.trace, surface.scratch, rows) ? rows : juce::Range<int>();
}

juce::Range<int> WaveGlow::strokeTrace (const std::array<float, wavePoints>& wave)
{
    auto& s = surface;
    if (strokeEveryFrame)
        return drawTrace (wave);
    juce::Range<int> rows;
    if (strokes.restore (wave, s.trace, s.scratch, rows))
        return rows;
    rows = drawTrace (wave);
    strokes.store (wave, s.trace, s.scratch, rows);
    return rows;
}

juce::Range<int> WaveGlow::rowsWithAlpha (const juce::Image& image, int from, int to,
                                          int* largestAlpha)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int first = -1, last = -1, largest = 0;
    for (int y = std::max (from, 0); y < std::min (to, pixels.height); ++y)
    {
        const auto rowLargest = GlowSurface::largestAlpha (pixels.getLinePointer (y), pixels.width);
        if (rowLargest > 0)
        {
            if (first < 0)
                first = y;
            last = y;
            largest = std::max (largest, rowLargest);
        }
    }
    if (largestAlpha != nullptr)
        *largestAlpha = largest;
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

void WaveGlow::addAfterglow (int from, int to)
{
    GlowSurface::addDimmed (surface.glow, surface.scratch, persistence, from, to);
}

bool WaveGlow::advance (const std::array<float, wavePoints>& wave)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return false;

    // A sample that is not a number is drawn on the centre line and one far out of range at the
    // limit, so the stroke's arithmetic and the rows it covers stay finite and in range.
    constexpr float limit = 16.0f;
    if (!std::all_of (wave.begin(), wave.end(), [] (float v) { return std::abs (v) <= limit; }))
    {
        auto drawable = wave;
        for (auto& v : drawable)
            v = std::isnan (v) ? 0.0f : std::clamp (v, -limit, limit);
        return advance (drawable);
    }

    auto& s = surface;
    const auto paintedBefore = paintedRows();
    if (s.glow.isValid())
    {
        float peak = 0.0f;
        for (const auto v : wave)
            peak = std::max (peak, std::abs (v));

        juce::Range<int> range;
        if (!(imagesBlank && peak < silentPeak))
        {
            // Outside the rows of the last stroke and the last passes both images are
            // transparent already; so are they, after this frame's stroke, outside its rows.
            const juce::Range<int> all (0, s.glow.getHeight());
            // The rows a kept stroke is copied into are overwritten whole in both images.
            const auto kept = peak >= silentPeak ? keptStrokeRows (wave) : juce::Range<int>();
            clearRowsBut (s.trace, wholeImages ? all : traceRows, kept);
            clearRowsBut (s.scratch, wholeImages ? all : unite (traceRows, scratchRows), kept);
            traceRows = peak >= silentPeak ? strokeTrace (wave) : juce::Range<int>();
            const auto lit = wholeImages ? all : traceRows;
            s.fadeRows (s.trace, lit.getStart(), lit.getEnd());
            s.fadeRows (s.scratch, lit.getStart(), lit.getEnd());
            range = rowsWithAlpha (s.scratch, lit.getStart(), lit.getEnd(), nullptr);
            scratchRows = traceRows;
            imagesBlank = peak < silentPeak && range.isEmpty();
        }
        if (dirtyEnd > dirtyStart)
            range = range.isEmpty() ? juce::Range<int> (dirtyStart, dirtyEnd)
                                    : range.getUnionWith ({dirtyStart, dirtyEnd});

        if (range.isEmpty())
        {
            peakAlpha = 0;
            dirtyStart = dirtyEnd = 0;
        }
        else
        {
            auto start = range.getStart(), end = range.getEnd();
            GlowSurface::LitRows lit;
            if (separatePasses)
            {
                addAfterglow (start, end);
                s.blurPass (s.scratch, s.glow, blurRadius, true, start, end);
                s.blurPass (s.glow, s.scratch, blurRadius, false, start, end);
                s.blurPass (s.scratch, s.glow, blurRadius, true, start, end);
                s.blurPass (s.glow, s.scratch, blurRadius, false, start, end);
                lit.rows = rowsWithAlpha (s.scratch, start, end, &lit.largestAlpha);
            }
            else
            {
                s.afterglow (s.glow, s.scratch, persistence, blurRadius, start, end, &lit);
            }
            std::swap (s.glow, s.scratch);
            imagesBlank = false;
            // The range only grew, and it held every lit row of the old glow.
            scratchRows = unite (scratchRows, {start, end});

            peakAlpha = lit.largestAlpha;
            dirtyStart = lit.rows.getStart();
            dirtyEnd = lit.rows.getEnd();
        }
    }

    changedRows = unite (paintedBefore, paintedRows());
    const auto repaint = peakAlpha > 1 || !idle;
    idle = peakAlpha < 2;
    return repaint;
}

void WaveGlow::paint (juce::Graphics& g) const
{
    if (!surface.glow.isValid() || peakAlpha <= 1)
        return;

    const auto target = region().toFloat();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    // Only the rows that hold the afterglow or the trace are drawn: everything else of both
    // images is transparent. Two rows of margin keep the resampling at their edges intact.
    const auto lit = litRows();
    const auto rowHeight = target.getHeight() / static_cast<float> (surface.glow.getHeight());
    const auto rowsOnScreen = [&] (juce::Range<int> rows)
    {
        return target.withTrimmedTop (static_cast<float> (rows.getStart() - 2) * rowHeight)
            .withHeight (static_cast<float> (rows.getLength() + 4) * rowHeight)
            .getSmallestIntegerContainer();
    };
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (rowsOnScreen (lit));

    const auto placement = juce::RectanglePlacement::stretchToFit;
    g.drawImage (surface.glow, target, placement);
    // The sharp trace holds nothing outside the rows of its stroke, and blending a transparent
    // pixel leaves the one below as it is; the afterglow's rows are often many more.
    if (traceRows.isEmpty())
        return;
    g.reduceClipRegion (rowsOnScreen (traceRows));
    g.drawImage (surface.trace, target, placement);
}

juce::Range<int> WaveGlow::compositeRows (const juce::Graphics& g,
                                          const juce::Image& backdrop) const
{
    if (!surface.glow.isValid() || peakAlpha <= 1)
        return {};

    // Only where the images' pixels are the screen's pixels, and the backdrop holds every row
    // to be drawn; anywhere else the images are drawn as they are.
    const auto whole = region();
    const auto clip = g.getClipBounds();
    const auto rows =
        (paintedRows() + whole.getY()).getIntersectionWith ({clip.getY(), clip.getBottom()});
    if (rows.isEmpty() || !backdrop.isValid() || backdrop.getFormat() != juce::Image::RGB ||
        rowScale != 1 || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f ||
        whole.getX() < 0 || whole.getRight() > backdrop.getWidth() || rows.getStart() < 0 ||
        rows.getEnd() > backdrop.getHeight())
        return {};
    return rows;
}

juce::Rectangle<int> WaveGlow::opaqueArea (const juce::Graphics& g,
                                           const juce::Image& backdrop) const
{
    const auto rows = compositeRows (g, backdrop);
    return {region().getX(), rows.getStart(), rows.isEmpty() ? 0 : region().getWidth(),
            rows.getLength()};
}

void WaveGlow::paint (juce::Graphics& g, const juce::Image& backdrop) const
{
    const auto rows = compositeRows (g, backdrop);
    if (rows.isEmpty())
        paint (g);
    else
        paintComposite (g, backdrop, rows);
}

void WaveGlow::paintComposite (juce::Graphics& g, const juce::Image& backdrop,
                               juce::Range<int> rows) const
{
    const auto whole = region();
    const auto width = whole.getWidth();
    if (composite.getWidth() != width || composite.getHeight() != whole.getHeight())
        composite = juce::Image (juce::Image::RGB, width, whole.getHeight(), false);
    compositeRow.resize (static_cast<size_t> (4 * width));

    // The rows paint draws each image into: two of margin around the lit ones; outside them
    // it leaves the pixels below as they are.
    const auto lit = litRows();
    const juce::Range<int> glowRows (lit.getStart() - 2, lit.getEnd() + 2);
    const juce::Range<int> sharpRows (traceRows.getStart() - 2, traceRows.getEnd() + 2);

    {
        const juce::Image::BitmapData under (backdrop, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData glow (surface.glow, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData trace (surface.trace, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (composite, juce::Image::BitmapData::writeOnly);
        auto* row = compositeRow.data();
        for (int y = rows.getStart(); y < rows.getEnd(); ++y)
        {
            const auto imageRow = y - whole.getY();
            GlowSurface::compositeRow (under.getPixelPointer (whole.getX(), y),
                                       glowRows.contains (imageRow) ? glow.getLinePointer (imageRow)
                                                                    : nullptr,
                                       !traceRows.isEmpty() && sharpRows.contains (imageRow)
                                           ? trace.getLinePointer (imageRow)
                                           : nullptr,
                                       out.getLinePointer (imageRow), row, width);
        }
    }

    // An image is drawn with the opacity of the current colour, whatever was drawn last; as
    // the images' own paint, this one leaves the opacity and the resampling quality set.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (whole.getX(), rows.getStart(), width, rows.getLength());
    g.drawImageAt (composite, whole.getX(), whole.getY());
}
} // namespace tolvakor::ui
