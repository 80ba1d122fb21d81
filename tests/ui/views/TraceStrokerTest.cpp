/*
 * Holds TraceStroker to the result of juce's own path stroker, with no tolerance for difference.
 * One test compares the outline it builds with the path from juce::PathStrokeType, and the others
 * compare the pixels it leaves with those of Graphics::strokePath. The first two tests run every
 * entry of cases(), most of them built by trace and sine, the rest short hand-written point lists.
 * For the reference side pathThrough turns the same points into a juce::Path, and differingRows
 * compares the two finished images byte by byte.
 */
#include "ui/views/TraceStroker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using tolvakor::ui::TraceStroker;
using Points = std::vector<juce::Point<float>>;

// Both the default length of a trace and the period base of sine, whatever count a trace is given.
constexpr int tracePoints = 1536;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// A trace laid out as the glow lays one out: the points spread over the width, the wave about
// the middle row.
Points trace (int width, int height, float scale, const std::function<float (int)>& wave,
              int count = tracePoints)
{
    // The first point lies at x 0 and the last at x = width, so count must be at least 2 or the
    // division is by zero. At width 1123 the 1536 points are about 0.73 of a pixel apart, so many
    // columns hold more than one.
    Points points;
    // The wave is subtracted from this, so positive values go up the image: in a height of 122 the
    // centre is 61, and 0.9 at scale 30 lands on y 34.
    const auto centre = static_cast<float> (height) / 2.0f;
    for (int i = 0; i < count; ++i)
        points.push_back ({static_cast<float> (i) * static_cast<float> (width) /
                               (static_cast<float> (count) - 1.0f),
                           centre - wave (i) * scale});
    return points;
}

float sine (int i, float cycles)
{
    // Divides by tracePoints and not by the trace's own count. That is why the 16-point case
    // passes i * 100: its indices then run from 0 to 1500 and still span nearly all three cycles.
    return std::sin (twoPi * cycles * static_cast<float> (i) / tracePoints);
}

struct Case
{
    std::string name;
    int width, height;
    Points points;
};

std::vector<Case> cases()
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated. The values
    // lie from -1 up to, but not including, 1.
    juce::Random random (7);
    std::vector<float> noise;
    for (int i = 0; i < tracePoints; ++i)
        noise.push_back (random.nextFloat() * 2.0f - 1.0f);

    // The noise lambda may capture by reference because trace calls it only while building the
    // points, before the vector goes away. Some shapes leave the image on purpose: scale 80 about
    // the centre 30 takes y from -50 to 110 in an image of 60 rows.
    return {
        {"silence", 1123, 122, trace (1123, 122, 15.3f, [] (int) { return 0.0f; })},
        {"full scale", 1123, 122, trace (1123, 122, 45.0f, [] (int i) { return sine (i, 3.0f); })},
        {"clipped flat tops", 1123, 122,
         trace (1123, 122, 30.0f,
                [] (int i) { return juce::jlimit (-0.6f, 0.6f, 1.5f * sine (i, 5.0f)); })},
        {"beyond the image", 600, 60,
         trace (600, 60, 80.0f, [] (int i) { return sine (i, 2.0f); })},
        {"dense", 1123, 122, trace (1123, 122, 15.3f, [] (int i) { return sine (i, 97.0f); })},
        {"noise", 1123, 122,
         trace (1123, 122, 40.0f, [&] (int i) { return noise[static_cast<size_t> (i)]; })},
        {"steps", 1123, 122,
         trace (1123, 122, 30.0f, [] (int i) { return (i / 64) % 2 == 0 ? 0.9f : -0.9f; })},
        {"held points", 700, 90,
         trace (700, 90, 20.0f, [] (int i) { return sine ((i / 4) * 4, 4.0f); })},
        {"sawtooth", 1123, 122,
         trace (1123, 122, 30.0f,
                [] (int i) { return static_cast<float> (i % 200) / 100.0f - 1.0f; })},
        {"narrow", 7, 40, trace (7, 40, 15.0f, [] (int i) { return sine (i, 3.0f); })},
        {"one pixel wide", 1, 40, trace (1, 40, 15.0f, [] (int i) { return sine (i, 1.0f); })},
        {"small", 300, 122, trace (300, 122, 20.0f, [] (int i) { return sine (i, 11.0f); })},
        {"few points", 300, 50,
         trace (
             300, 50, 20.0f, [] (int i) { return sine (i * 100, 3.0f); }, 16)},
        {"two points", 300, 50, Points {{3.0f, 10.0f}, {250.0f, 40.0f}}},
        {"a vertical line", 300, 50, Points {{100.5f, 2.0f}, {100.5f, 47.0f}, {100.5f, 47.0f}}},
        {"a point", 300, 50, Points {{100.0f, 20.0f}, {100.0f, 20.0f}}},
        {"off the image", 300, 50, Points {{10.0f, -40.0f}, {290.0f, -30.0f}}},
        // Edges so nearly level that each adds a crossing per 1/256 of a pixel down, many to a
        // row, and the steepest slopes a row holds several of.
        {"nearly level and long", 2000, 40, Points {{0.0f, 20.2f}, {2000.0f, 20.9f}}},
        {"shallow across rows", 2000, 40, Points {{-50.0f, 3.0f}, {2050.0f, 37.0f}}},
        {"level zigzag", 1500, 30,
         trace (
             1500, 30, 0.4f, [] (int i) { return i % 2 == 0 ? 1.0f : -1.0f; }, 40)},
        {"far beyond the image", 300, 50,
         Points {{-1.0e5f, -2.0e4f}, {150.0f, 25.0f}, {1.0e5f, 3.0e4f}}},
        {"fractional offsets", 1123, 122,
         trace (1123, 122, 33.3f, [] (int i) { return 0.37f + 0.5f * sine (i, 1.3f); })},
    };
}

// The rows of two images whose bytes differ anywhere, as a readable list.
std::string differingRows (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    std::string rows;
    // Compares only width times pixelStride bytes, so padding at the end of a row cannot count as
    // a difference. Both images must have the same size and format, since the loop bounds come
    // from the first alone.
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y),
                         static_cast<size_t> (pa.width * pa.pixelStride)) != 0)
            rows += std::to_string (y) + " ";
    return rows;
}

juce::Path pathThrough (const Points& points)
{
    juce::Path path;
    // The first point has to open the sub-path; an empty list leaves the path empty.
    for (size_t i = 0; i < points.size(); ++i)
        i == 0 ? path.startNewSubPath (points[i]) : path.lineTo (points[i]);
    return path;
}

TEST (TraceStroker, theOutlineIsThePathTheFrameworksStrokerMakes)
{
    for (const auto& c : cases())
        for (const auto thickness : {1.1f, 3.0f, 0.4f, 9.0f})
        {
            juce::Path expected, outline;
            juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                  juce::PathStrokeType::rounded)
                .createStrokedPath (expected, pathThrough (c.points));
            TraceStroker::outline (outline, c.points.data(), c.points.size(), thickness);
            EXPECT_TRUE (outline == expected) << c.name << ", " << thickness;
        }
}

TEST (TraceStroker, strokesTheFrameworksPixelsOverAnything)
{
    // The glow's two colours, and an opaque one, whose full runs replace the pixels.
    const juce::Colour colours[] = {juce::Colour (0xf2e8f0ff), juce::Colour (0x2936c0ff),
                                    juce::Colours::white};
    const float thicknesses[] = {1.1f, 3.0f, 0.4f, 9.0f};
    TraceStroker stroker; // one, to show that nothing is left over from the last stroke
    // Each case takes 4 x 3 = 12 strokes, an even number, so every case starts at the same parity.
    // With three colours the parity flips between thicknesses: at 1.1 only the second colour goes
    // over the picture, at 3.0 the first and third.
    int stroke = 0;
    for (const auto& c : cases())
        for (const auto thickness : thicknesses)
            for (const auto colour : colours)
            {
                // Every other stroke over a picture, for the blending.
                const auto overPicture = ++stroke % 2 == 0;
                juce::Image expected (juce::Image::ARGB, c.width, c.height, true);
                if (overPicture)
                {
                    juce::Graphics g (expected);
                    // The gradient runs from half transparent to opaque, so the blending meets
                    // both kinds of destination alpha.
                    g.setGradientFill (juce::ColourGradient (
                        juce::Colour (0x80204080), 0.0f, 0.0f, juce::Colour (0xffc0a000),
                        static_cast<float> (c.width), static_cast<float> (c.height), false));
                    g.fillAll();
                }
                // A juce::Image shares its pixels when assigned, so a real copy is needed, taken
                // after the background is drawn and before the reference stroke.
                auto stroked = expected.createCopy();
                {
                    juce::Graphics g (expected);
                    g.setColour (colour);
                    g.strokePath (pathThrough (c.points),
                                  juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                        juce::PathStrokeType::rounded));
                }
                stroker.stroke (stroked, c.points.data(), c.points.size(), thickness, colour);
                // An empty string means that no row differs; otherwise the failure message lists
                // the row numbers.
                EXPECT_EQ (differingRows (stroked, expected), "")
                    << c.name << ", " << thickness << ", " << colour.toString()
                    << (overPicture ? ", over a picture" : "");
            }
}

TEST (TraceStroker, leavesImagesItCannotStrokeToTheFramework)
{
    const auto points = trace (200, 40, 15.0f, [] (int i) { return sine (i, 3.0f); });
    // One format has no alpha channel and the other has a single channel, unlike the ARGB images
    // above.
    for (const auto format : {juce::Image::RGB, juce::Image::SingleChannel})
    {
        juce::Image expected (format, 200, 40, true);
        auto stroked = expected.createCopy();
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colours::orange);
            g.strokePath (pathThrough (points),
                          juce::PathStrokeType (3.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        }
        TraceStroker().stroke (stroked, points.data(), points.size(), 3.0f, juce::Colours::orange);
        EXPECT_EQ (differingRows (stroked, expected), "") << format;
    }
}
} // namespace
