#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// Strokes an open polyline with curved joints and rounded ends into an ARGB image, giving
// exactly the pixels juce::Graphics::strokePath gives for the same line in a solid colour on
// a context drawing straight into the image (no transform, the whole image as its clip). It
// takes the framework's own steps, in its own arithmetic, but sends the outline's edges
// straight into its scanlines instead of building a path, flattening it again and sorting a
// table sized for any path; and it keeps its buffers from one stroke to the next. A held
// note keeps giving the glows traces they have not stroked before, two strokes each.
class TraceStroker
{
public:
    // Blends the stroke of the polyline through `points` into `image`. Images of any other
    // format than ARGB, and fewer than two points, are left to the framework.
    void stroke (juce::Image& image, const juce::Point<float>* points, std::size_t count,
                 float thickness, juce::Colour colour);

    // The outline stroke builds its edges from, as the path
    // juce::PathStrokeType::createStrokedPath makes of the same line.
    static void outline (juce::Path& path, const juce::Point<float>* points, std::size_t count,
                         float thickness);

    // A piece of the line and the two sides of its stroke.
    struct Section
    {
        float x1, y1, x2, y2;
        float lx1, ly1, lx2, ly2;
        float rx1, ry1, rx2, ry2;
    };

    // An edge's crossing of a scanline: where, in 1/256 of a pixel, and its winding.
    struct Item
    {
        int x, level;
        bool operator<(const Item& other) const noexcept { return x < other.x; }
    };

private:
    struct Edges;

    void fill (juce::Image& image, juce::Colour colour);

    std::vector<Section> sections;
    // A scanline's crossings, kept in storage that only grows.
    struct Row
    {
        // Where the next `count` crossings go; the caller moves `size` past those it writes.
        // Written field by field: a whole item built on the stack and copied stalls on its load.
        Item* reserve (std::size_t count)
        {
            if (size + count > items.size())
                items.resize (std::max<std::size_t> (64, 2 * (size + count)));
            return items.data() + size;
        }

        std::vector<Item> items;
        std::size_t size = 0;
        // Where the edges of the way back begin.
        std::size_t turn = 0;
    };

    std::vector<Row> rows;
    std::vector<Item> sorted;
    int firstRow = 0, endRow = 0;
    juce::Path curve;
};
} // namespace tolvakor::ui
