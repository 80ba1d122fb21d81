#include "ui/views/TraceStroker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tolvakor::ui
{
namespace
{
// Every step below repeats the framework's stroker and scanline table operation for operation,
// in the same types, so that each edge lands on the same 1/256 of a pixel.

using Section = TraceStroker::Section;

// How far down, in 1/256 of a pixel, an edge goes per crossing it adds, from the whole
// pixels it moves across per pixel down: jlimit (1, 256, 256 / (1 + across)), by table; and
// the most crossings that step size can add to one row.
struct Step
{
    int size, perRow;
};

struct StepSizes
{
    constexpr StepSizes()
    {
        for (int across = 0; across < 256; ++across)
        {
            const auto size = 256 / (1 + across);
            table[across] = {size, (256 + size - 1) / size};
        }
    }
    Step table[256] {};
};
constexpr StepSizes stepSizes;

Step stepFor (double across)
{
    // Past 255 the quotient is 0 and the limit makes it 1; so it is for a slope too steep for
    // an int (the framework's conversion gives the smallest int there), compared before any
    // conversion so that no slope converts out of range.
    return across >= 0.0 && across < 256.0 ? stepSizes.table[static_cast<int> (across)]
                                           : Step {1, 256};
}

// Where the lines (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) cross; true when within both.
bool lineIntersection (float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4, float& intersectionX, float& intersectionY)
{
    if (x2 == x3 && y2 == y3)
    {
        intersectionX = x2;
        intersectionY = y2;
        return true;
    }

    const auto dx1 = x2 - x1;
    const auto dy1 = y2 - y1;
    const auto dx2 = x4 - x3;
    const auto dy2 = y4 - y3;
    const auto divisor = dx1 * dy2 - dx2 * dy1;

    if (divisor == 0.0f)
    {
        if (!((dx1 == 0.0f && dy1 == 0.0f) || (dx2 == 0.0f && dy2 == 0.0f)))
        {
            if (dy1 == 0.0f && dy2 != 0.0f)
            {
                const auto along = (y1 - y3) / dy2;
                intersectionX = x3 + along * dx2;
                intersectionY = y1;
                return along >= 0 && along <= 1.0f;
            }
            if (dy2 == 0.0f && dy1 != 0.0f)
            {
                const auto along = (y3 - y1) / dy1;
                intersectionX = x1 + along * dx1;
                intersectionY = y3;
                return along >= 0 && along <= 1.0f;
            }
            if (dx1 == 0.0f && dx2 != 0.0f)
            {
                const auto along = (x1 - x3) / dx2;
                intersectionX = x1;
                intersectionY = y3 + along * dy2;
                return along >= 0 && along <= 1.0f;
            }
            if (dx2 == 0.0f && dx1 != 0.0f)
            {
                const auto along = (x3 - x1) / dx1;
                intersectionX = x3;
                intersectionY = y1 + along * dy1;
                return along >= 0 && along <= 1.0f;
            }
        }
        intersectionX = 0.5f * (x2 + x3);
        intersectionY = 0.5f * (y2 + y3);
        return false;
    }

    const auto along1 = ((y1 - y3) * dx2 - (x1 - x3) * dy2) / divisor;
    intersectionX = x1 + along1 * dx1;
    intersectionY = y1 + along1 * dy1;
    if (along1 >= 0 && along1 <= 1.0f)
    {
        const auto along2 = ((y1 - y3) * dx1 - (x1 - x3) * dy1) / divisor;
        if (along2 >= 0 && along2 <= 1.0f)
            return true;
    }
    return false;
}

// False only where the joint's two arms, (ux, uy) and (vx, vy) from its middle, are surely
// less than the arc's step of 0.1 apart in the bearings the stroker works out for them; then
// it adds no arc, and both bearings, two arc tangents, are not needed. True where they might
// be further apart, and wherever the bearings could wrap round from pi to -pi between them.
bool turnsFurtherThanOneStep (float ux, float uy, float vx, float vy)
{
    const auto sameHalf =
        (ux > 0.0f && vx > 0.0f) || (ux < 0.0f && vx < 0.0f) || (uy > 0.0f && vy > 0.0f);
    if (!sameHalf)
        return true;
    // Within one open half plane the bearings differ by the angle between the arms, whose
    // tangent is |cross| / dot; below 0.099 the angle is under 0.0987, far enough from 0.1
    // for the arc tangents' and the subtraction's rounding.
    const auto cross = static_cast<double> (ux) * static_cast<double> (vy) -
                       static_cast<double> (uy) * static_cast<double> (vx);
    const auto dot = static_cast<double> (ux) * static_cast<double> (vx) +
                     static_cast<double> (uy) * static_cast<double> (vy);
    return !(dot > 0.0 && std::abs (cross) < 0.099 * dot);
}

// The side (x1, y1)-(x2, y2) and its joint, round about (midX, midY), to the next side.
template <typename Sink>
void addEdgeAndJoint (Sink& out, float width, float x1, float y1, float x2, float y2, float x3,
                      float y3, float x4, float y4, float midX, float midY)
{
    if ((x3 == x4 && y3 == y4) || (x1 == x2 && y1 == y2))
    {
        out.lineTo (x2, y2);
        out.lineTo (x3, y3);
        return;
    }

    float jx, jy;
    if (lineIntersection (x1, y1, x2, y2, x3, y3, x4, y4, jx, jy))
    {
        out.lineTo (jx, jy);
        return;
    }

    constexpr float angleIncrement = 0.1f;
    constexpr auto pi = juce::MathConstants<float>::pi;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    out.lineTo (x2, y2);
    if (turnsFurtherThanOneStep (x2 - midX, y2 - midY, x3 - midX, y3 - midY))
    {
        auto angle1 = std::atan2 (x2 - midX, y2 - midY);
        auto angle2 = std::atan2 (x3 - midX, y3 - midY);
        if (!(std::abs (angle1 - angle2) > angleIncrement))
        {
            out.lineTo (x3, y3);
            return;
        }
        if (angle2 > angle1 + pi || (angle2 < angle1 && angle2 >= angle1 - pi))
        {
            if (angle2 > angle1)
                angle2 -= twoPi;
            angle1 -= angleIncrement;
            while (angle1 > angle2)
            {
                out.lineTo (midX + width * std::sin (angle1), midY + width * std::cos (angle1));
                angle1 -= angleIncrement;
            }
        }
        else
        {
            if (angle1 > angle2)
                angle1 -= twoPi;
            angle1 += angleIncrement;
            while (angle1 < angle2)
            {
                out.lineTo (midX + width * std::sin (angle1), midY + width * std::cos (angle1));
                angle1 += angleIncrement;
            }
        }
    }
    out.lineTo (x3, y3);
}

// The rounded end from (x1, y1) to (x2, y2) on the other side.
template <typename Sink>
void addRoundEnd (Sink& out, float x1, float y1, float x2, float y2, float width)
{
    float offx1, offy1, offx2, offy2;
    auto dx = x2 - x1;
    auto dy = y2 - y1;
    const auto len = juce::juce_hypot (dx, dy);
    if (len == 0.0f)
    {
        offx1 = offx2 = x1;
        offy1 = offy2 = y1;
    }
    else
    {
        const auto offset = width / len;
        dx *= offset;
        dy *= offset;
        offx1 = x1 + dy;
        offy1 = y1 - dx;
        offx2 = x2 + dy;
        offy2 = y2 - dx;
    }

    const auto midx = (offx1 + offx2) * 0.5f;
    const auto midy = (offy1 + offy2) * 0.5f;
    out.cubicTo (x1 + (offx1 - x1) * 0.55f, y1 + (offy1 - y1) * 0.55f,
                 offx1 + (midx - offx1) * 0.45f, offy1 + (midy - offy1) * 0.45f, midx, midy);
    out.cubicTo (midx + (offx2 - midx) * 0.55f, midy + (offy2 - midy) * 0.55f,
                 offx2 + (x2 - offx2) * 0.45f, offy2 + (y2 - offy2) * 0.45f, x2, y2);
}

// The outline of the stroke, one closed shape: out along the left side, round the end, and
// back along the right.
template <typename Sink>
void strokeOutline (Sink& out, const juce::Point<float>* points, std::size_t count, float thickness,
                    std::vector<Section>& sections)
{
    sections.clear();
    if (count < 2 || thickness <= 0.0f)
        return;

    const auto width = 0.5f * thickness;
    constexpr float minSegmentLength = 0.0001f;
    auto fromX = points[0].x, fromY = points[0].y;
    for (std::size_t i = 1; i < count; ++i)
    {
        const auto toX = points[i].x, toY = points[i].y;
        auto dx = toX - fromX;
        auto dy = toY - fromY;
        const auto hypotSquared = dx * dx + dy * dy;
        if (!(hypotSquared > minSegmentLength || i == count - 1))
            continue;

        // Written field by field in place: a whole section built on the stack and copied
        // stalls on its loads.
        auto& l = sections.emplace_back();
        l.x1 = fromX;
        l.y1 = fromY;
        l.x2 = toX;
        l.y2 = toY;
        const auto len = std::sqrt (hypotSquared);
        if (len == 0.0f)
        {
            l.rx1 = l.rx2 = l.lx1 = l.lx2 = fromX;
            l.ry1 = l.ry2 = l.ly1 = l.ly2 = fromY;
        }
        else
        {
            const auto offset = width / len;
            dx *= offset;
            dy *= offset;
            l.rx2 = fromX - dy;
            l.ry2 = fromY + dx;
            l.lx1 = fromX + dy;
            l.ly1 = fromY - dx;
            l.lx2 = toX + dy;
            l.ly2 = toY - dx;
            l.rx1 = toX - dy;
            l.ry1 = toY + dx;
        }
        fromX = toX;
        fromY = toY;
    }

    const auto& first = sections.front();
    out.moveTo (first.rx2, first.ry2);
    addRoundEnd (out, first.rx2, first.ry2, first.lx1, first.ly1, width);

    // Each side's lines in turn, each joined to the last about the point between them.
    float lastX1 = first.lx1, lastY1 = first.ly1, lastX2 = first.lx2, lastY2 = first.ly2;
    const auto join = [&] (float x1, float y1, float x2, float y2, float midX, float midY)
    {
        addEdgeAndJoint (out, width, lastX1, lastY1, lastX2, lastY2, x1, y1, x2, y2, midX, midY);
        lastX1 = x1;
        lastY1 = y1;
        lastX2 = x2;
        lastY2 = y2;
    };
    for (std::size_t i = 1; i < sections.size(); ++i)
    {
        const auto& s = sections[i];
        join (s.lx1, s.ly1, s.lx2, s.ly2, s.x1, s.y1);
    }

    const auto& last = sections.back();
    out.lineTo (lastX2, lastY2);
    out.turn();
    addRoundEnd (out, lastX2, lastY2, last.rx1, last.ry1, width);

    lastX1 = last.rx1;
    lastY1 = last.ry1;
    lastX2 = last.rx2;
    lastY2 = last.ry2;
    for (auto i = sections.size() - 1; i-- > 0;)
    {
        const auto& s = sections[i];
        join (s.rx1, s.ry1, s.rx2, s.ry2, s.x2, s.y2);
    }
    out.lineTo (lastX2, lastY2);
    out.close();
}

struct PathSink
{
    juce::Path& path;

    void moveTo (float x, float y) { path.startNewSubPath (x, y); }
    void lineTo (float x, float y) { path.lineTo (x, y); }
    void cubicTo (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        path.cubicTo (x1, y1, x2, y2, x3, y3);
    }
    void close() { path.closeSubPath(); }
    void turn() {}
};

// Sorts items that mostly come in order already, as each side of the outline adds them.
void sortNearlySorted (TraceStroker::Item* begin, TraceStroker::Item* end)
{
    // An empty side may start at the end of the row's storage, where begin + 1 is not a pointer.
    if (begin == end)
        return;
    for (auto* i = begin + 1; i < end; ++i)
    {
        const auto item = *i;
        auto* j = i;
        for (; j > begin && item.x < (j - 1)->x; --j)
            *j = *(j - 1);
        *j = item;
    }
}
} // namespace

// The outline's edges, added to the scanlines as the framework's table adds a path's, with
// the bounds the path would have had.
struct TraceStroker::Edges
{
    TraceStroker& owner;
    int rightLimit, heightLimit;
    float startX = 0, startY = 0, lastX = 0, lastY = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    void extend (float x, float y)
    {
        minX = std::min (minX, x);
        maxX = std::max (maxX, x);
        minY = std::min (minY, y);
        maxY = std::max (maxY, y);
    }

    void moveTo (float x, float y)
    {
        startX = lastX = minX = maxX = x;
        startY = lastY = minY = maxY = y;
    }

    void lineTo (float x, float y)
    {
        extend (x, y);
        edge (lastX, lastY, x, y);
        lastX = x;
        lastY = y;
    }

    void cubicTo (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        extend (x1, y1);
        extend (x2, y2);
        extend (x3, y3);
        // Only the two rounded ends are curves: they are flattened by the framework itself.
        auto& curve = owner.curve;
        curve.clear();
        curve.startNewSubPath (lastX, lastY);
        curve.cubicTo (x1, y1, x2, y2, x3, y3);
        juce::PathFlatteningIterator it (curve);
        while (it.next())
            edge (it.x1, it.y1, it.x2, it.y2);
        lastX = x3;
        lastY = y3;
    }

    // The outline runs back along the other side from here: each row's edges so far rise in
    // x, mostly, and those still to come fall.
    void turn()
    {
        for (auto y = owner.firstRow; y < owner.endRow; ++y)
        {
            auto& row = owner.rows[static_cast<std::size_t> (y)];
            row.turn = row.size;
        }
    }

    void close()
    {
        if (lastX != startX || lastY != startY)
            edge (lastX, lastY, startX, startY);
    }

    void edge (float x1, float y1, float x2, float y2)
    {
        auto top = juce::roundToInt (y1 * 256.0f);
        auto bottom = juce::roundToInt (y2 * 256.0f);
        if (top == bottom)
            return;

        const auto startRow = top;
        int direction = -1;
        if (top > bottom)
        {
            std::swap (top, bottom);
            direction = 1;
        }
        top = std::max (top, 0);
        bottom = std::min (bottom, heightLimit);
        if (top >= bottom)
            return;

        const double start = 256.0f * x1;
        const double multiplier = (x2 - x1) / (y2 - y1);
        const auto [stepSize, mostPerRow] = stepFor (std::abs (multiplier));
        owner.firstRow = std::min (owner.firstRow, top >> 8);
        owner.endRow = std::max (owner.endRow, ((bottom - 1) >> 8) + 1);
        // A row at a time: its room is made once, and its crossings are written without going
        // back to the row between them.
        do
        {
            const auto rowEnd = std::min (bottom, (top | 255) + 1);
            auto& row = owner.rows[static_cast<std::size_t> (top >> 8)];
            auto* item = row.reserve (static_cast<std::size_t> (mostPerRow));
            do
            {
                const auto step = std::min (stepSize, rowEnd - top);
                auto x = juce::roundToInt (start + multiplier * ((top + (step >> 1)) - startRow));
                item->x = x < 0 ? 0 : (x >= rightLimit ? rightLimit - 1 : x);
                item->level = direction * step;
                ++item;
                top += step;
            } while (top < rowEnd);
            row.size = static_cast<std::size_t> (item - row.items.data());
        } while (top < bottom);
    }
};

void TraceStroker::outline (juce::Path& path, const juce::Point<float>* points, std::size_t count,
                            float thickness)
{
    path.clear();
    path.setUsingNonZeroWinding (true);
    PathSink sink {path};
    std::vector<Section> sections;
    strokeOutline (sink, points, count, thickness, sections);
}

void TraceStroker::stroke (juce::Image& image, const juce::Point<float>* points, std::size_t count,
                           float thickness, juce::Colour colour)
{
    if (count < 2 || !image.isValid() || image.getFormat() != juce::Image::ARGB)
    {
        juce::Path path;
        for (std::size_t i = 0; i < count; ++i)
            i == 0 ? path.startNewSubPath (points[i]) : path.lineTo (points[i]);
        juce::Graphics g (image);
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
        return;
    }

    rows.resize (static_cast<std::size_t> (image.getHeight()));
    firstRow = image.getHeight();
    endRow = 0;
    Edges edges {*this, 256 * image.getWidth(), 256 * image.getHeight()};
    strokeOutline (edges, points, count, thickness, sections);

    // The framework fills nothing when the path's bounds miss the image.
    const auto bounds = juce::Rectangle<float> (edges.minX, edges.minY, edges.maxX - edges.minX,
                                                edges.maxY - edges.minY)
                            .transformedBy ({});
    if (bounds.getSmallestIntegerContainer().intersects (image.getBounds()))
        fill (image, colour);
    for (auto y = firstRow; y < endRow; ++y)
        rows[static_cast<std::size_t> (y)].size = rows[static_cast<std::size_t> (y)].turn = 0;
}

void TraceStroker::fill (juce::Image& image, juce::Colour colour)
{
    const auto source = colour.getPixelARGB();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (auto y = firstRow; y < endRow; ++y)
    {
        auto& row = rows[static_cast<std::size_t> (y)];
        if (row.size == 0)
            continue;

        // Sorted, points at the same x merged, and the windings made coverage levels. Each
        // side's points are sorted, then both merged; points at the same x are summed, so
        // their order does not matter.
        auto* first = row.items.data();
        auto* back = first + row.turn;
        auto* end = first + row.size;
        std::reverse (back, end);
        sortNearlySorted (first, back);
        sortNearlySorted (back, end);
        if (sorted.size() < row.size)
            sorted.resize (row.size);
        auto* items = sorted.data();
        std::size_t count = 0;
        int level = 0;
        for (auto *a = first, *b = back; a < back || b < end;)
        {
            const auto x = b == end || (a < back && a->x <= b->x) ? a->x : b->x;
            for (; a < back && a->x == x; ++a)
                level += a->level;
            for (; b < end && b->x == x; ++b)
                level += b->level;
            const auto covered = std::abs (level);
            items[count].x = x;
            items[count++].level = covered >= 256 ? 255 : covered;
        }
        items[count - 1].level = 0;
        if (count < 2)
            continue;

        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        const auto plot = [&] (int at, int alpha)
        {
            if (alpha >= 255)
                line[at].blend (source);
            else
                line[at].blend (source, static_cast<juce::uint32> (alpha));
        };

        auto x = items[0].x;
        int accumulated = 0;
        for (std::size_t i = 0; i + 1 < count; ++i)
        {
            const auto runLevel = items[i].level;
            const auto endX = items[i + 1].x;
            const auto endOfRun = endX / 256;
            if (endOfRun == x / 256)
            {
                accumulated += (endX - x) * runLevel;
            }
            else
            {
                accumulated += (0x100 - (x & 0xff)) * runLevel;
                accumulated /= 256;
                x /= 256;
                if (accumulated > 0)
                    plot (x, accumulated);
                if (runLevel > 0)
                {
                    ++x;
                    if (endOfRun > x)
                    {
                        auto run = source;
                        run.multiplyAlpha (runLevel);
                        if (run.getAlpha() >= 0xff)
                            std::fill (line + x, line + endOfRun, run);
                        else
                            for (auto* p = line + x; p < line + endOfRun; ++p)
                                p->blend (run);
                    }
                }
                accumulated = (endX & 0xff) * runLevel;
            }
            x = endX;
        }
        accumulated /= 256;
        if (accumulated > 0)
            plot (x / 256, accumulated);
    }
}
} // namespace tolvakor::ui
