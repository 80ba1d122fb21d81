/*
 * Checks a waveform glow at two levels: the byte routines of GlowSurface against slow reference
 * arithmetic, and WaveGlow as a whole through its images, its repaint answers and its painted
 * pixels. A WaveGlow test gives the glow an area first, because advance draws nothing without one,
 * then feeds it one wave a frame and reads the surface's trace and glow images or paints them. The
 * fast routes are compared with plainer ones: blurs with per-pixel sums, combined passes with
 * their separate steps, painting over a backdrop with drawing both images, and the glow's own
 * strokes with the framework's. Random input comes from fixed seeds, so a failure repeats on the
 * next run.
 */
#include "ui/views/WaveGlow.h"
#include "support/RenderedMeters.h"
#include "support/UiHarness.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace tolvakor::ui;
using Wave = std::array<float, WaveGlow::wavePoints>;

// The cycles are spread over the whole array, so the default gives three full waves whatever
// wavePoints is. An amplitude above 1 is allowed and is how later tests push a trace past the
// images.
Wave sine (float amplitude, float cycles = 3.0f)
{
    Wave w {};
    // Dividing by the size and not by size - 1 leaves the last point one step short of the end of
    // the final cycle.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * cycles *
                                     static_cast<float> (i) / static_cast<float> (w.size()));
    return w;
}

// Reads the stored byte directly, so faint alpha is seen exactly. The image must be ARGB, where
// alpha is byte 3 of a pixel, and x and y must lie inside it, as nothing here checks them.
int alphaAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return pixels.getPixelPointer (x, y)[3];
}

// The first and one past the last row of an image that hold any alpha.
std::pair<int, int> litRows (const juce::Image& image)
{
    // The -1 survives when no row is lit, and the result is then {-1, 0}. Tests for an empty image
    // therefore look at the first value.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > 0)
            {
                // Only the first lit row may set this, while the last row moves on with each lit
                // row found.
                if (first < 0)
                    first = y;
                last = y;
                // One lit pixel settles the row, so the rest of it need not be read.
                break;
            }
    return {first, last + 1};
}

TEST (GlowSurface, rowFadesAreSmoothstepsAtTheTopAndTheBottom)
{
    // The area is 88 rows high and the fade table has 120 entries, so the images reach 32 rows
    // below the area. The opening fade covers rows 0 to 22 and the closing one the last 32 rows.
    WaveGlow glow (colors::subAccent, 0.17f);
    glow.setArea ({8, 0, 300, 88});
    const auto& fade = glow.surface.rowFade;
    ASSERT_EQ (fade.size(), 120u);

    // Smoothstep scaled to a byte. At the halfway point c = 0.5 it gives 255 x 0.25 x 2 = 127.5,
    // which lround takes up to 128, the value expected at rows 11 and 103.
    const auto smooth = [] (double c)
    { return static_cast<int> (std::lround (255.0 * c * c * (3.0 - 2.0 * c))); };
    struct Case
    {
        int row, expected;
    };
    // At the top c is row / 22. At the bottom it is (119 - row) / 32, so row 87 is still at 32 /
    // 32 = 255, row 88 is the first to drop, at 31 / 32, and the last row is exactly 0.
    const Case cases[] = {
        {0, 0},
        {1, smooth (1.0 / 22)},
        {11, 128},
        {21, smooth (21.0 / 22)},
        {22, 255},
        {60, 255},
        {87, 255},
        {88, smooth (31.0 / 32)},
        {103, 128},
        {119, 0},
        {118, smooth (1.0 / 32)},
    };
    for (const auto& c : cases)
        EXPECT_EQ (fade[static_cast<size_t> (c.row)], c.expected) << "row " << c.row;
}

TEST (GlowSurface, fadeRowsRoundsEachByte)
{
    GlowSurface surface;
    surface.rowFade = {255, 128, 127, 1, 0};
    juce::Image image (juce::Image::ARGB, 2, 5, true);
    struct Case
    {
        // One byte value and one fade. The same value goes into all four channels, alpha included,
        // because the fade must treat them alike for premultiplied pixels.
        int value, fade, expected;
    };
    // (v f + 127) / 255 in integers: 255 keeps f exactly.
    const Case cases[] = {{255, 128, 128}, {1, 128, 1}, {1, 127, 0},  {100, 128, 50},
                          {255, 1, 1},     {200, 0, 0}, {77, 255, 77}};
    for (const auto& c : cases)
    {
        // The table holds one entry per image row, so a single entry goes with the image of one
        // row.
        surface.rowFade.assign (1, static_cast<std::uint8_t> (c.fade));
        juce::Image one (juce::Image::ARGB, 1, 1, true);
        {
            // The bytes are written raw, since setting a colour would premultiply it and the
            // channels would no longer be equal. The inner scope ends the write access before
            // fadeRows opens the image.
            const juce::Image::BitmapData p (one, juce::Image::BitmapData::writeOnly);
            for (int i = 0; i < 4; ++i)
                p.getPixelPointer (0, 0)[i] = static_cast<juce::uint8> (c.value);
        }
        surface.fadeRows (one);
        const juce::Image::BitmapData p (one, juce::Image::BitmapData::readOnly);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (p.getPixelPointer (0, 0)[i], c.expected) << c.value << " x " << c.fade;
    }

    // With both bounds at 0 the only row stays white although its table entry is 0, so the table
    // alone does not decide which rows are faded.
    surface.fadeTop = surface.fadeBottom = 0;
    surface.rowFade.assign (1, 0);
    juce::Image kept (juce::Image::ARGB, 1, 1, true);
    kept.setPixelAt (0, 0, juce::Colours::white);
    surface.fadeRows (kept);
    EXPECT_EQ (kept.getPixelAt (0, 0), juce::Colours::white);
}

// A plain box blur, one pixel at a time, as the reference for the running sums.
juce::uint8 naiveBox (const juce::Image::BitmapData& in, int x, int y, int c, int r,
                      bool horizontal)
{
    // The sum of 2r + 1 taps around the pixel, for one channel. A tap beyond an edge reads the
    // edge pixel again, so the divisor is the same at the border as in the middle.
    int sum = 0;
    for (int k = -r; k <= r; ++k)
    {
        // Only the coordinate along the blur moves. At x = 0 with r = 2 the taps are columns 0, 0,
        // 0, 1 and 2.
        const auto px = horizontal ? juce::jlimit (0, in.width - 1, x + k) : x;
        const auto py = horizontal ? y : juce::jlimit (0, in.height - 1, y + k);
        sum += in.getPixelPointer (px, py)[c];
    }
    // Integer division rounds down, so five taps summing to 1274 give 254 and not 255.
    return static_cast<juce::uint8> (std::min (sum / (2 * r + 1), 255));
}

TEST (GlowSurface, blurPassMatchesANaiveBoxBlurAndGrowsTheRangeVertically)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> byte (0, 255);
    // A width of 37 is no multiple of four or eight, so a row has pixels left over after whole
    // vector steps.
    juce::Image source (juce::Image::ARGB, 37, 30, true);
    {
        const juce::Image::BitmapData p (source, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < 4; ++c)
                    // Every third row saturated, so sums reach 255 x (2r + 1).
                    p.getPixelPointer (x, y)[c] =
                        static_cast<juce::uint8> (y % 3 == 0 ? 255 : byte (random));
    }

    struct Case
    {
        int radius;
        bool horizontal;
        // Rows are half-open ranges: rowStart is included and rowEnd is not. The expected pair is
        // what blurPass must leave in the arguments it was given by reference.
        int rowStart, rowEnd;
        int expectedStart, expectedEnd;
    };
    // A vertical pass spreads light r rows each way, so rows 5..12 become 3..14 with radius 2, and
    // 1..29 with radius 3 would be -2..32 but is cut to 0..30. A horizontal pass cannot light new
    // rows and returns its range unchanged, even -4..50, which lies partly outside the image.
    const Case cases[] = {
        {2, true, 5, 12, 5, 12},  {2, false, 5, 12, 3, 14},  {0, false, 0, 30, 0, 30},
        {3, false, 1, 29, 0, 30}, {1, true, -4, 50, -4, 50}, {2, false, 27, 30, 25, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.radius) + (c.horizontal ? " h " : " v ") +
                      juce::String (c.rowStart));
        GlowSurface surface;
        juce::Image destination (juce::Image::ARGB, 37, 30, false);
        // The destination starts with a recognisable colour, so that a write outside the range
        // shows as a change.
        destination.clear (destination.getBounds(), juce::Colour (0x11223344u));
        // An Image shares its pixels when it is assigned, so only createCopy keeps the state from
        // before the pass.
        const auto before = destination.createCopy();
        // These are copies because blurPass changes them, and the case itself is constant.
        auto start = c.rowStart, end = c.rowEnd;
        surface.blurPass (source, destination, c.radius, c.horizontal, start, end);
        EXPECT_EQ (start, c.expectedStart);
        EXPECT_EQ (end, c.expectedEnd);

        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (destination, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData untouched (before, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 30; ++y)
        {
            // Uses the range as returned, not as passed in, so the rows gained by a vertical pass
            // must hold blurred pixels too. The limits 0 and 30 cover the case whose range goes
            // past the image.
            const auto inside = y >= std::max (start, 0) && y < std::min (end, 30);
            for (int x = 0; x < 37; ++x)
                for (int ch = 0; ch < 4; ++ch)
                {
                    const auto got = out.getPixelPointer (x, y)[ch];
                    if (inside)
                        ASSERT_EQ (got, naiveBox (in, x, y, ch, c.radius, c.horizontal))
                            << x << "," << y;
                    else
                        ASSERT_EQ (got, untouched.getPixelPointer (x, y)[ch]) << x << "," << y;
                }
        }
    }
}

// The box blur with the fixed-point division written out: sum x m >> 16 with
// m = (65536 + 2r) / (2r + 1), which is not the exact quotient for the widest boxes.
juce::uint8 fixedPointBox (const juce::Image::BitmapData& in, int x, int y, int c, int r,
                           bool horizontal)
{
    // Gathers the same edge-repeating taps as naiveBox. Only the division below differs.
    int sum = 0;
    for (int k = -r; k <= r; ++k)
    {
        const auto px = horizontal ? juce::jlimit (0, in.width - 1, x + k) : x;
        const auto py = horizontal ? y : juce::jlimit (0, in.height - 1, y + k);
        sum += in.getPixelPointer (px, py)[c];
    }
    // This is 65536 / (2r + 1) rounded up. For r = 20 it is 1599, and a sum of 10454 gives 10454 x
    // 1599 >> 16 = 255 where the exact quotient is 254, so naiveBox could not be the reference at
    // that radius.
    const auto m = (65536 + 2 * r) / (2 * r + 1);
    return static_cast<juce::uint8> (std::min ((sum * m) >> 16, 255));
}

// Widths around the vector width and its tails, radii on both sides of the widest box summed
// tap by tap, and saturated images where the sums reach 255 x (2r + 1).
TEST (GlowSurface, blurPassMatchesANaiveBoxBlurAtEveryWidthAndRadius)
{
    std::mt19937 random (11);
    std::uniform_int_distribution<int> byte (0, 255);
    for (const int width : {1, 2, 3, 4, 5, 8, 17, 64, 301})
        for (const int radius : {1, 2, 4, 7, 8, 20})
            for (const bool saturated : {false, true})
                for (const bool horizontal : {true, false})
                {
                    SCOPED_TRACE (juce::String (width) + " wide, r " + juce::String (radius) +
                                  (horizontal ? " h" : " v") + (saturated ? " saturated" : ""));
                    // With 11 rows and a radius of 20 each vertical box hangs over both the top
                    // and the bottom edge, so the repeated edge pixels carry most of the sum.
                    const int height = 11;
                    juce::Image source (juce::Image::ARGB, width, height, true);
                    {
                        const juce::Image::BitmapData p (source,
                                                         juce::Image::BitmapData::writeOnly);
                        for (int y = 0; y < height; ++y)
                            for (int x = 0; x < width; ++x)
                                for (int c = 0; c < 4; ++c)
                                    p.getPixelPointer (x, y)[c] =
                                        static_cast<juce::uint8> (saturated ? 255 : byte (random));
                    }
                    GlowSurface surface;
                    juce::Image destination (juce::Image::ARGB, width, height, true);
                    // The range is the whole image, so a vertical pass has nowhere to grow and
                    // every pixel can be compared below.
                    int start = 0, end = height;
                    surface.blurPass (source, destination, radius, horizontal, start, end);
                    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
                    const juce::Image::BitmapData out (destination,
                                                       juce::Image::BitmapData::readOnly);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            for (int ch = 0; ch < 4; ++ch)
                                ASSERT_EQ (out.getPixelPointer (x, y)[ch],
                                           fixedPointBox (in, x, y, ch, radius, horizontal))
                                    << x << "," << y;
                }
}

// Every pair of a new and an old byte, each on its own byte of a 64 x 256 image, for the
// glow's persistence and the ends of the range; then for every share a byte holds.
TEST (GlowSurface, addDimmedAddsTheOldByteTimesTheShareRoundedDownAndSaturates)
{
    // 64 pixels of four bytes make 256 bytes in a row. The byte's place in the row is the old
    // value and the row number the new one, which puts all 65536 pairs in one image.
    juce::Image old (juce::Image::ARGB, 64, 256, false), now (juce::Image::ARGB, 64, 256, false);
    // Writes either the column ramp of old bytes or the row ramp of new ones. It works on bytes
    // and not on colours, as the pairs take no account of which channel they fall on.
    const auto fill = [] (juce::Image& image, bool oldByte)
    {
        const juce::Image::BitmapData p (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 256; ++y)
            for (int i = 0; i < 256; ++i)
                p.getLinePointer (y)[i] = static_cast<juce::uint8> (oldByte ? i : y);
    };
    for (const int keep : {224, 0, 1, 128, 255})
    {
        SCOPED_TRACE (keep);
        // Both ramps are laid again for each share, because addDimmed leaves its result in the
        // second image.
        fill (old, true);
        fill (now, false);
        // Rows 3 to 249 are processed. The rows left out on both sides must come back unchanged.
        GlowSurface::addDimmed (old, now, keep, 3, 250);
        const juce::Image::BitmapData p (now, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 256; ++y)
            for (int i = 0; i < 256; ++i)
            {
                // The product is cut down before the addition. With keep 224, an old 200 gives
                // 44800 / 255 = 175, so a new 50 becomes 225, and a new 100 would be 275 and stops
                // at 255.
                const auto expected = y >= 3 && y < 250 ? std::min (255, y + i * keep / 255) : y;
                ASSERT_EQ (p.getLinePointer (y)[i], expected) << "new " << y << ", old " << i;
            }
    }

    for (int keep = 0; keep <= 255; ++keep)
    {
        fill (old, true);
        fill (now, false);
        GlowSurface::addDimmed (old, now, keep, 0, 256);
        const juce::Image::BitmapData p (now, juce::Image::BitmapData::readOnly);
        // Mismatches are counted and asserted once per share, which spares 65536 assertions for
        // each of the 256 shares.
        int differing = 0;
        for (int y = 0; y < 256; ++y)
            for (int i = 0; i < 256; ++i)
                differing += p.getLinePointer (y)[i] != std::min (255, y + i * keep / 255) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "keep " << keep;
    }
}

// Random bytes in both images, so that every byte's path through the passes shows.
TEST (GlowSurface, afterglowLeavesTheBytesAndRowsOfPersistenceAndFourBlurPassesInTurn)
{
    std::mt19937 random (3);
    std::uniform_int_distribution<int> byte (0, 255);
    // Fills all four bytes independently, so colour often exceeds alpha. The generator is captured
    // by reference and moves on, which makes two images from successive calls differ.
    const auto noise = [&] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        const juce::Image::BitmapData p (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 4 * w; ++i)
                p.getLinePointer (y)[i] = static_cast<juce::uint8> (byte (random));
        return image;
    };
    struct Case
    {
        // from and to are the half-open rows that hold light before the passes, and keep is the
        // share of the old image in 255ths.
        int width, height, from, to, radius, keep;
    };
    // Ranges inside, at and across both edges, one row, the whole image; narrow images; the
    // glow's radius and others, one wider than the summed boxes go; rows of whole and broken
    // vector steps and the glow's own width; a share past a byte.
    const Case cases[] = {
        {61, 40, 12, 25, 2, 224}, {61, 40, 0, 40, 2, 224},   {61, 40, 0, 3, 2, 224},
        {61, 40, 37, 40, 2, 224}, {61, 40, 20, 21, 2, 224},  {61, 40, 1, 39, 2, 255},
        {61, 40, 5, 30, 1, 0},    {61, 40, 5, 30, 3, 128},   {61, 40, 2, 38, 7, 224},
        {61, 40, 5, 30, 9, 224},  {3, 12, 2, 9, 2, 224},     {1, 5, 0, 5, 2, 224},
        {40, 4, 1, 3, 2, 224},    {33, 2, 0, 2, 3, 224},     {4, 9, 1, 8, 2, 224},
        {8, 9, 0, 9, 2, 224},     {9, 9, 2, 7, 2, 224},      {12, 9, 0, 9, 1, 200},
        {17, 9, 3, 6, 2, 224},    {1123, 30, 4, 22, 2, 224}, {24, 12, 2, 10, 2, 300},
        {70, 20, 0, 20, 6, 224},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " rows " +
                      juce::String (c.from) + ".." + juce::String (c.to) + " r " +
                      juce::String (c.radius) + " keep " + juce::String (c.keep));
        // The two source images are kept as they are, and each route gets its own copies, since
        // both routes overwrite both images.
        const auto old = noise (c.width, c.height), now = noise (c.width, c.height);
        auto oldInTurn = old.createCopy(), nowInTurn = now.createCopy();
        auto oldTogether = old.createCopy(), nowTogether = now.createCopy();

        GlowSurface surface;
        // The vertical passes widen these on the way, so each later pass works on the rows the
        // earlier ones reached. Rows 12..25 with radius 2 become 10..27 and then 8..29.
        int from = c.from, to = c.to;
        // The order is fixed: persistence goes into the new image first, then the passes alternate
        // between the two images. After an even number of passes the result is back in the new
        // image.
        GlowSurface::addDimmed (oldInTurn, nowInTurn, c.keep, from, to);
        surface.blurPass (nowInTurn, oldInTurn, c.radius, true, from, to);
        surface.blurPass (oldInTurn, nowInTurn, c.radius, false, from, to);
        surface.blurPass (nowInTurn, oldInTurn, c.radius, true, from, to);
        surface.blurPass (oldInTurn, nowInTurn, c.radius, false, from, to);

        int start = c.from, end = c.to;
        // Does all of the above in one call from the same starting range, and must report the same
        // widened range.
        surface.afterglow (oldTogether, nowTogether, c.keep, c.radius, start, end);
        EXPECT_EQ (start, from);
        EXPECT_EQ (end, to);
        // Only the new image is compared. The old one serves as working space, and what is left in
        // it is not part of the result.
        const juce::Image::BitmapData a (nowInTurn, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (nowTogether, juce::Image::BitmapData::readOnly);
        int differing = 0;
        // All rows are compared, not just the reported ones, so a stray write outside the range
        // counts as a difference.
        for (int y = 0; y < c.height; ++y)
            for (int i = 0; i < 4 * c.width; ++i)
                differing += a.getLinePointer (y)[i] != b.getLinePointer (y)[i] ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

// The lit rows the afterglow reports as it writes them are those a scan of its result finds:
// a few specks in a transparent image, at both edges, none at all, and in the summed boxes.
TEST (GlowSurface, afterglowReportsTheLitRowsAndLargestAlphaOfItsResult)
{
    struct Case
    {
        int width, height, from, to, radius;
        // Single lit pixels on a transparent ground. The blur spreads them, so the lit rows are a
        // part of the range from start to end and not the whole of it.
        std::vector<juce::Point<int>> specks;
    };
    // In the first case the range 10..30 grows by 2 x 2 rows on each side to 6..34, but a speck in
    // row 20 of the new image lights only rows 16 to 24. The empty list must report no rows
    // although the range is not empty.
    const Case cases[] = {
        {61, 40, 10, 30, 2, {{5, 20}}}, {61, 40, 0, 40, 2, {{0, 0}, {60, 39}}},
        {61, 40, 12, 25, 2, {}},        {61, 40, 14, 16, 2, {{30, 15}, {31, 15}}},
        {33, 20, 2, 18, 9, {{16, 9}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " r " +
                      juce::String (c.radius) + " specks " + juce::String (c.specks.size()));
        // The specks go into either the old or the new image, so light that comes only from the
        // afterglow is reported too. In the old image an alpha of 240 enters the blur as 240 x 224
        // / 255 = 210.
        for (const bool withOld : {false, true})
        {
            juce::Image old (juce::Image::ARGB, c.width, c.height, true);
            juce::Image now (juce::Image::ARGB, c.width, c.height, true);
            for (const auto p : c.specks)
                (withOld ? old : now).setPixelAt (p.x, p.y, juce::Colour (0xf0a0c0e0u));

            GlowSurface surface;
            int start = c.from, end = c.to;
            // Passed as an optional last argument: the test above calls afterglow without it.
            GlowSurface::LitRows lit;
            surface.afterglow (old, now, 224, c.radius, start, end, &lit);

            // The reference scan, done after the call over the range that afterglow returned.
            int first = -1, last = -1, largest = 0;
            const juce::Image::BitmapData pixels (now, juce::Image::BitmapData::readOnly);
            for (int y = start; y < end; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (const int a = pixels.getLinePointer (y)[4 * x + 3]; a > 0)
                    {
                        first = first < 0 ? y : first;
                        last = y;
                        largest = std::max (largest, a);
                    }
            EXPECT_EQ (lit.largestAlpha, largest);
            // An empty range is how a result without light is reported. Its bounds are therefore
            // not compared in that case.
            EXPECT_EQ (lit.rows.isEmpty(), first < 0);
            if (first >= 0)
            {
                // The range is half-open, so its end is one past the last lit row.
                EXPECT_EQ (lit.rows, juce::Range<int> (first, last + 1));
            }
        }
    }
}

TEST (GlowSurface, largestAlphaReadsOnlyTheAlphaBytesOfTheGivenPixels)
{
    struct Case
    {
        // at is the pixel that gets the alpha. It may equal count, and then lies just past the
        // pixels to be read and must not be found.
        int count, at, alpha;
    };
    // Alone, at each end, in the tail past the vector steps, and past the count.
    const Case cases[] = {{0, 0, 9}, {1, 0, 9},  {4, 3, 200},  {5, 4, 17},  {9, 0, 255},
                          {9, 8, 1}, {16, 7, 3}, {33, 32, 90}, {33, 12, 0}, {7, 7, 250}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " pixels, alpha at " + juce::String (c.at));
        // Colour bytes at full, which must not count.
        std::vector<juce::uint8> pixels (static_cast<size_t> (4 * (c.count + 1)), 255);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0;
        pixels[static_cast<size_t> (4 * c.at + 3)] = static_cast<juce::uint8> (c.alpha);
        // With count 0 there is nothing to read, and the answer is 0.
        EXPECT_EQ (GlowSurface::largestAlpha (pixels.data(), c.count),
                   c.at < c.count ? c.alpha : 0);
    }
}

// Random pixels of every count around the vector steps and their unrolled groups, and the
// glow's own width, against the largest alpha byte read one pixel at a time; colour bytes above
// every alpha, and the largest alpha alone in each place, so that a lane lost or a colour byte
// counted shows.
TEST (GlowSurface, largestAlphaIsTheLargestOfThePixelsAlphaBytesAtEveryCount)
{
    std::mt19937 random (5);
    // Ordinary alphas stay below 100 so that the planted one, 100 or more, is the largest wherever
    // it stands.
    std::uniform_int_distribution<int> alpha (0, 99);
    std::vector<int> counts;
    for (int n = 0; n <= 80; ++n)
        counts.push_back (n);
    for (const int n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 1123})
        counts.push_back (n);
    // About nine places are tried in a long row, and each place in a row of fewer than 18 pixels,
    // where count / 9 is at most 1.
    for (const int count : counts)
        for (int at = 0; at < count; at += std::max (1, count / 9))
        {
            SCOPED_TRACE (juce::String (count) + " pixels, largest at " + juce::String (at));
            // The spare pixel at the end keeps an alpha of 255, above any planted value, so
            // reading one pixel too far changes the answer.
            std::vector<juce::uint8> pixels (static_cast<size_t> (4 * count + 4), 255);
            for (int i = 0; i < count; ++i)
                pixels[static_cast<size_t> (4 * i + 3)] = static_cast<juce::uint8> (alpha (random));
            // Gives 100 to 249: above the random alphas and below the 255 of the colour bytes. The
            // value changes with the place, so a fixed answer cannot pass.
            pixels[static_cast<size_t> (4 * at + 3)] = static_cast<juce::uint8> (100 + at % 150);
            int expected = 0;
            for (int i = 0; i < count; ++i)
                expected =
                    std::max (expected, static_cast<int> (pixels[static_cast<size_t> (4 * i + 3)]));
            ASSERT_EQ (GlowSurface::largestAlpha (pixels.data(), count), expected);
        }
}

TEST (GlowSurface, clearRowsMakesOnlyThoseRowsTransparent)
{
    juce::Image image (juce::Image::ARGB, 7, 6, false);
    image.clear (image.getBounds(), juce::Colours::white);
    // The end row is excluded, so rows 2 and 3 are cleared. The next two calls name rows wholly
    // above and wholly below the image and must change nothing.
    GlowSurface::clearRows (image, 2, 4);
    GlowSurface::clearRows (image, -3, 0);
    GlowSurface::clearRows (image, 6, 9);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), y == 2 || y == 3 ? 0u : 0xffffffffu)
                << x << "," << y;
}

// Pixels of every kind, each pair at every length around the vector widths, against the
// renderer's own blend and its drawing of an RGB pixel.
TEST (GlowSurface, blendOverAndTheRgbConversionsAreTheRenderersPixelOperations)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> byte (0, 255);
    // Makes a random pixel, either premultiplied, with v x alpha / 255 never above alpha, or raw,
    // with colour free to exceed alpha. Raw pixels reach the places where a blend saturates.
    const auto pixel = [&] (bool premultiplied)
    {
        const auto alpha = static_cast<juce::uint8> (byte (random));
        const auto channel = [&]
        {
            const auto v = byte (random);
            return static_cast<juce::uint8> (premultiplied ? v * alpha / 255 : v);
        };
        juce::PixelARGB p;
        p.setARGB (alpha, channel(), channel(), channel());
        return p;
    };

    for (const int count : {0, 1, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 100})
    {
        SCOPED_TRACE (count);
        for (const bool premultiplied : {true, false})
        {
            std::vector<juce::PixelARGB> over, under, expected;
            for (int i = 0; i < count; ++i)
            {
                over.push_back (pixel (premultiplied));
                under.push_back (pixel (premultiplied));
                // The expected pixel starts as a copy of the lower one and takes the renderer's
                // own blend, before blendOver changes the lower pixels in place.
                expected.push_back (under.back());
                expected.back().blend (over.back());
            }
            // The routine works on bytes, four to a pixel, while the reference works on JUCE's
            // pixel type. The casts let both read the same storage.
            GlowSurface::blendOver (reinterpret_cast<const std::uint8_t*> (over.data()),
                                    reinterpret_cast<std::uint8_t*> (under.data()), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (under[static_cast<size_t> (i)].getNativeARGB(),
                           expected[static_cast<size_t> (i)].getNativeARGB())
                    << "pixel " << i;
        }

        // There and back; the pixels past the last stay as they were.
        const auto n = static_cast<size_t> (count);
        // Two guard pixels follow the row. They are filled with known values, so that a conversion
        // that writes whole vectors past count is caught.
        std::vector<juce::PixelRGB> rgb (n + 2), back (n + 2);
        std::vector<juce::PixelARGB> argb (n + 2);
        for (size_t i = 0; i < n + 2; ++i)
        {
            rgb[i].setARGB (255, static_cast<juce::uint8> (byte (random)),
                            static_cast<juce::uint8> (byte (random)),
                            static_cast<juce::uint8> (byte (random)));
            // The target starts with something other than zero, which shows that converting
            // replaces the pixel instead of adding to it.
            argb[i].setARGB (1, 2, 3, 4);
            back[i].setARGB (255, 5, 6, 7);
        }
        GlowSurface::rgbToArgb (reinterpret_cast<const std::uint8_t*> (rgb.data()),
                                reinterpret_cast<std::uint8_t*> (argb.data()), count);
        GlowSurface::argbToRgb (reinterpret_cast<const std::uint8_t*> (argb.data()),
                                reinterpret_cast<std::uint8_t*> (back.data()), count);
        for (size_t i = 0; i < n + 2; ++i)
        {
            // An RGB pixel counts as opaque, so blending it over 1, 2, 3, 4 leaves its colour with
            // alpha 255. Past the row nothing is blended and the starting value is expected.
            juce::PixelARGB drawn;
            drawn.setARGB (1, 2, 3, 4);
            if (i < n)
                drawn.blend (rgb[i]);
            EXPECT_EQ (argb[i].getNativeARGB(), drawn.getNativeARGB()) << "pixel " << i;
            // An RGB pixel reports alpha 255 when read, hence the leading ff for the guard value
            // 5, 6, 7.
            EXPECT_EQ (back[i].getNativeARGB(), i < n ? rgb[i].getNativeARGB() : 0xff050607u)
                << "pixel " << i;
        }
    }
}

// A composite row in one pass leaves the bytes of converting, blending the glow and the trace
// and converting back one step after another, with either image left out, at every length
// around the vector widths and at the glow's own; nothing past the row is written. Pixels
// whose colour exceeds their alpha too, whose blend saturates before the next one.
TEST (GlowSurface, aCompositeRowIsItsStepsOneAfterAnother)
{
    std::mt19937 random (11);
    std::uniform_int_distribution<int> byte (0, 255);
    // Fills glow and trace rows the way the blend test makes its pixels. Alpha is drawn first
    // because the premultiplied colours are scaled by it.
    const auto fill = [&] (std::vector<std::uint8_t>& pixels, bool premultiplied)
    {
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            const auto alpha = byte (random);
            pixels[i + 3] = static_cast<std::uint8_t> (alpha);
            for (size_t c = 0; c < 3; ++c)
                pixels[i + c] = static_cast<std::uint8_t> (
                    premultiplied ? byte (random) * alpha / 255 : byte (random));
        }
    };
    std::vector<int> counts;
    // Going through each length up to 41 meets every remainder after steps of 4, 8, 16 or 32
    // pixels.
    for (int count = 0; count <= 41; ++count)
        counts.push_back (count);
    for (const int count : {64, 1123, 1125})
        counts.push_back (count);
    for (const int count : counts)
        for (const bool withGlow : {true, false})
            for (const bool withTrace : {true, false})
                for (const bool premultiplied : {true, false})
                {
                    SCOPED_TRACE (juce::String (count) + (withGlow ? " glow" : "") +
                                  (withTrace ? " trace" : "") + (premultiplied ? "" : " raw"));
                    const auto n = static_cast<size_t> (count);
                    // The row below is RGB with three bytes a pixel, while the glow and the trace
                    // are ARGB with four.
                    std::vector<std::uint8_t> under (3 * n + 1), glow (4 * n), trace (4 * n);
                    for (auto& b : under)
                        b = static_cast<std::uint8_t> (byte (random));
                    fill (glow, premultiplied);
                    fill (trace, premultiplied);

                    // The result starts as 0x5a throughout and has 8 bytes beyond the row. The
                    // other route's buffer is filled the same way, so comparing the whole vectors
                    // also checks that nothing past the row was written.
                    std::vector<std::uint8_t> row (4 * n), expected (3 * n + 8, 0x5a);
                    GlowSurface::rgbToArgb (under.data(), row.data(), count);
                    // The glow goes on before the trace. Blending is not commutative, so the
                    // single pass has to keep this order.
                    if (withGlow)
                        GlowSurface::blendOver (glow.data(), row.data(), count);
                    if (withTrace)
                        GlowSurface::blendOver (trace.data(), row.data(), count);
                    GlowSurface::argbToRgb (row.data(), expected.data(), count);

                    std::vector<std::uint8_t> out (3 * n + 8, 0x5a), scratch (4 * n);
                    // A null pointer leaves that image out. The scratch row has room for count
                    // ARGB pixels.
                    GlowSurface::compositeRow (under.data(), withGlow ? glow.data() : nullptr,
                                               withTrace ? trace.data() : nullptr, out.data(),
                                               scratch.data(), count);
                    EXPECT_EQ (out, expected);
                }
}

TEST (WaveGlow, aFullScaleSineReachesSeventeenHundredthsOfTheAreaAboveAndBelowTheCentre)
{
    WaveGlow glow (colors::draskAccent, 0.17f);
    glow.setArea ({8, 0, 400, 100});
    // Three full cycles touch both +1 and -1, so the trace reaches its highest and its lowest row
    // in one frame.
    glow.advance (sine (1.0f));
    const auto [first, end] = litRows (glow.surface.trace);
    // Centre 50, swing 17, and the 1.1 px stroke's half width with anti-aliasing.
    EXPECT_NEAR (first, 50 - 17, 1);
    // The end from litRows is one past the last lit row, hence the subtraction before comparing
    // with row 67.
    EXPECT_NEAR (end - 1, 50 + 17, 1);
}

TEST (WaveGlow, theTraceFadesOutAtTheTopAndBottomOfTheImage)
{
    // A swing of 0.9 x 100 = 90 about the centre at 50 would run from -40 to 140, past the area at
    // both ends. The outermost rows are still clear because the fade is 0 there.
    WaveGlow glow (colors::draskAccent, 0.9f);
    glow.setArea ({0, 0, 200, 100});
    glow.advance (sine (1.0f, 1.0f));
    const auto& trace = glow.surface.trace;
    for (int x = 0; x < trace.getWidth(); ++x)
    {
        EXPECT_EQ (alphaAt (trace, x, 0), 0);
        EXPECT_EQ (alphaAt (trace, x, trace.getHeight() - 1), 0);
    }
}

TEST (WaveGlow, silenceLetsTheAfterglowDieThenAsksForExactlyOneMoreRepaint)
{
    WaveGlow glow (colors::subAccent, 0.17f);
    // This call must also leave no state behind: after setArea the glow still counts as idle.
    EXPECT_FALSE (glow.advance (sine (1.0f))); // no area yet: nothing to draw
    glow.setArea ({8, 0, 300, 88});
    EXPECT_FALSE (glow.advance (Wave {})); // idle and silent: no repaint
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (glow.advance (sine (1.0f)));
    // The loop below treats a peak of 1 or less as dead, so the glow has to start above that.
    EXPECT_GT (glow.peakAlpha, 1);

    const Wave silence {};
    int frames = 0;
    // The cap of 1000 ends the loop if the glow never dies, and the assertion after it reports
    // that case.
    while (glow.peakAlpha > 1 && frames < 1000)
    {
        // Also true for the frame whose peak falls to 1 or below. That last repaint wipes the
        // remaining light off the screen.
        EXPECT_TRUE (glow.advance (silence));
        ++frames;
    }
    ASSERT_LT (frames, 1000);
    EXPECT_GT (frames, 3); // the afterglow lingers for a few frames
    // The frame that found the glow dead asked for one last repaint; now it stays quiet.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (glow.advance (silence));

    // A peak below 1e-4 counts as silence.
    EXPECT_FALSE (glow.advance (sine (0.00009f)));
    // Going idle is not final: the next audible wave starts the drawing again.
    EXPECT_TRUE (glow.advance (sine (0.5f)));
}

TEST (WaveGlow, theDirtyRangeCoversEveryLitRowOfTheGlow)
{
    WaveGlow glow (colors::subAccent, 0.17f);
    glow.setArea ({8, 0, 300, 88});
    for (int i = 0; i < 3; ++i)
        glow.advance (sine (1.0f));
    // In these silent frames the light in the glow image is what the blur and the persistence
    // leave of earlier traces, so its rows change from frame to frame.
    for (int i = 0; i < 4; ++i)
    {
        glow.advance (Wave {});
        const auto [first, end] = litRows (glow.surface.glow);
        // Equality is asked for, not mere coverage: a range too small would leave stale light on
        // the screen, and one too large would repaint rows for nothing.
        EXPECT_EQ (glow.dirtyStart, first);
        EXPECT_EQ (glow.dirtyEnd, end);
    }
}

TEST (WaveGlow, aResizeToTheSameSizeKeepsTheAfterglow)
{
    WaveGlow glow (colors::subAccent, 0.17f);
    glow.setArea ({8, 0, 300, 88});
    glow.advance (sine (1.0f));
    const auto peak = glow.peakAlpha;
    // Copying an Image shares its pixel data, and comparing two of them asks whether they share
    // it. The check below therefore fails if setArea allocates a new image, even one with equal
    // pixels.
    const auto before = glow.surface.glow;

    // Only the position changes here, which must not cost the afterglow.
    glow.setArea ({20, 5, 300, 88});
    EXPECT_EQ (glow.peakAlpha, peak);
    EXPECT_EQ (glow.surface.glow, before); // the same image object
    // The region takes the area's position and width and adds the 32 rows below it: 88 + 32 = 120.
    EXPECT_EQ (glow.region(), juce::Rectangle<int> (20, 5, 300, 120));

    // One pixel more in width needs new images, which start empty, and the peak must go back to 0
    // with them.
    glow.setArea ({20, 5, 301, 88});
    EXPECT_EQ (glow.peakAlpha, 0);
    EXPECT_EQ (litRows (glow.surface.glow).first, -1);
}

TEST (WaveGlow, paintingOnlyTheLitRowsLooksTheSameAsPaintingBothImagesWhole)
{
    WaveGlow glow (colors::draskAccent, 0.17f);
    glow.setArea ({8, 4, 300, 90});
    for (int i = 0; i < 4; ++i)
        glow.advance (sine (0.8f));
    for (const auto scale : {1.0f, 1.5f, 0.5f})
    {
        // The bottom right corner, and not the size, decides how big the picture must be, since
        // the region does not begin at 0, 0. One pixel is added because a scale of 1.5 or 0.5 can
        // end between pixels.
        const auto size = glow.region().getBottomRight().toFloat() * scale;
        juce::Image painted (juce::Image::ARGB, juce::roundToInt (size.x) + 1,
                             juce::roundToInt (size.y) + 1, true);
        auto whole = painted.createCopy();
        {
            // Each Graphics lives in its own scope, so drawing is finished before the pixels are
            // read.
            juce::Graphics g (painted);
            g.addTransform (juce::AffineTransform::scale (scale));
            glow.paint (g);
        }
        {
            juce::Graphics g (whole);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            const auto target = glow.region().toFloat();
            // The reference draws the glow first and the trace on top, each stretched over the
            // whole region, with no regard to which rows are lit.
            g.drawImage (glow.surface.glow, target, juce::RectanglePlacement::stretchToFit);
            g.drawImage (glow.surface.trace, target, juce::RectanglePlacement::stretchToFit);
        }
        // The renderer takes another route for a clipped image, so premultiplied bytes may
        // round one or two steps apart; nothing more.
        const juce::Image::BitmapData w (whole, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData p (painted, juce::Image::BitmapData::readOnly);
        int differing = 0;
        // Compares stored bytes, alpha included, and counts only those more than two steps apart.
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x)
                for (int c = 0; c < 4; ++c)
                    differing +=
                        std::abs (w.getPixelPointer (x, y)[c] - p.getPixelPointer (x, y)[c]) > 2
                            ? 1
                            : 0;
        EXPECT_EQ (differing, 0) << "scale " << scale;
    }
}

TEST (WaveGlow, paintDrawsNothingWhileIdle)
{
    WaveGlow glow (colors::subAccent, 0.17f);
    // The area is set but no wave has been given, so the images exist and hold nothing. The
    // picture is 72 rows high to take in the 32 rows below the area.
    glow.setArea ({0, 0, 100, 40});
    juce::Image image (juce::Image::ARGB, 100, 72, true);
    {
        juce::Graphics g (image);
        glow.paint (g);
    }
    EXPECT_EQ (litRows (image).first, -1);
}

TEST (WaveGlow, screenshotsOfARealBassNote)
{
    tolvakor::testing::RenderedMeters meters;
    WaveGlow sub (colors::subAccent, 0.17f), drask (colors::draskAccent, 0.17f);
    sub.setArea ({8, 0, 560, 88});
    drask.setArea ({8, 0, 560, 90});
    // One editor frame (33 ms) is about three hops at 48 kHz.
    int hop = 0;
    meters.play (60,
                 [&] (const MeterFeed::Snapshot& s)
                 {
                     // Only every third snapshot reaches the glows, which gives the afterglow the
                     // pace it has in the editor.
                     if (++hop % 3 == 0)
                     {
                         sub.advance (s.scopeSub);
                         drask.advance (s.scopeDrask);
                     }
                 });
    // Guards against saving blank pictures: both glows must still hold light when the note has
    // been played.
    EXPECT_GT (sub.peakAlpha, 1);
    EXPECT_GT (drask.peakAlpha, 1);

    for (const auto scale : {1.0f, 2.0f})
    {
        for (auto* glow : {&sub, &drask})
        {
            const auto region = glow->region();
            juce::Image image (juce::Image::ARGB,
                               juce::roundToInt (static_cast<float> (region.getRight()) * scale),
                               juce::roundToInt (static_cast<float> (region.getBottom()) * scale),
                               true);
            juce::Graphics g (image);
            g.fillAll (colors::sectionBackground);
            g.addTransform (juce::AffineTransform::scale (scale));
            glow->paint (g);
            // The pictures are saved for the eye and compared with nothing. The name joins the
            // glow and the scale, as in glow-sub-x2.
            tolvakor::testing::saveScreenshot (
                image, juce::String (glow == &sub ? "glow-sub" : "glow-drask") + "-x" +
                           juce::String (static_cast<int> (scale)));
        }
    }
}

// A section's texture: every pixel a different colour, so that any slip in the blending shows.
juce::Image noisyBackdrop (int width, int height)
{
    // The image is RGB, so it is opaque and has the three-channel layout that rgbToArgb reads.
    juce::Image image (juce::Image::RGB, width, height, false);
    std::mt19937 random (11);
    std::uniform_int_distribution<int> byte (0, 255);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // The byte count comes from the image's own pixel stride, so the loop fills a row whatever the
    // stride is.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * pixels.pixelStride; ++i)
            pixels.getLinePointer (y)[i] = static_cast<juce::uint8> (byte (random));
    return image;
}

// The section's pixels: the backdrop, then the glow over it, both within `clip`.
juce::Image paintedOver (const WaveGlow& glow, const juce::Image& backdrop, bool given,
                         juce::Rectangle<int> clip, float scale = 1.0f)
{
    juce::Image screen (juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true);
    juce::Graphics g (screen);
    // The clip and the backdrop come before the transform, so both are in screen pixels. Only the
    // glow is scaled.
    g.reduceClipRegion (clip);
    g.drawImageAt (backdrop, 0, 0);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Whatever colour was set last, the glow is drawn at full opacity.
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    // The first form is given the pixels that lie under the glow, while the second blends onto
    // whatever is already on the screen. The two must look the same.
    if (given)
        glow.paint (g, backdrop);
    else
        glow.paint (g);
    return screen;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Exact comparison, with no tolerance. The size is taken from the first image, so the second
    // must have the same one.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return count;
}

TEST (WaveGlow, paintingOverItsBackdropGivesThePixelsOfDrawingBothImagesOverIt)
{
    tolvakor::testing::RenderedMeters meters;
    meters.rig.set ("uniVoices", 5.0f);
    meters.rig.set ("chorusOn", 1.0f);
    WaveGlow sub (colors::subAccent, 0.17f), drask (colors::draskAccent, 0.17f);
    // The two glows have different offsets and widths, so a mistake in turning screen positions
    // into image positions does not cancel out.
    sub.setArea ({8, 30, 560, 88});
    drask.setArea ({9, 24, 523, 90});
    const auto backdrop = noisyBackdrop (600, 180);

    int frames = 0;
    // Paints each glow both ways through several clips. A failed assertion leaves only this
    // lambda, so the frames after it still run and report under their own number.
    const auto compare = [&] (const char* stage)
    {
        ++frames;
        for (const auto* glow : {&sub, &drask})
        {
            // The whole section, the rows a frame repaints, a band across them and one
            // beside the images.
            const juce::Rectangle<int> clips[] = {
                backdrop.getBounds(), glow->changedRegion(), {0, 70, 600, 13}, {0, 0, 600, 20}};
            for (const auto& clip : clips)
                ASSERT_EQ (differingPixels (paintedOver (*glow, backdrop, true, clip),
                                            paintedOver (*glow, backdrop, false, clip)),
                           0)
                    << stage << ", frame " << frames << ", clip " << clip.toString();
        }
    };
    const auto playFrames = [&] (int count, const char* stage)
    {
        // The count starts again with each call, so a stage of n frames takes 3n hops and compares
        // on the third, the sixth and so on.
        int hop = 0;
        meters.play (3 * count,
                     [&] (const MeterFeed::Snapshot& s)
                     {
                         if (++hop % 3 != 0)
                             return;
                         sub.advance (s.scopeSub);
                         drask.advance (s.scopeDrask);
                         compare (stage);
                     });
    };

    playFrames (12, "a note");
    meters.changeNote (45);
    playFrames (6, "another note");
    // Colour and height are set straight on the members, without setArea, so they act on images
    // that still hold light in the old colour.
    sub.colour = colors::modAccent;
    drask.amplitude = 0.4f;
    playFrames (4, "a new colour and height");
    // A change of size empties the images, so this stage starts again with no afterglow.
    sub.setArea ({8, 20, 560, 100});
    playFrames (4, "a new size");
    EXPECT_GT (sub.peakAlpha, 1);
    EXPECT_GT (drask.peakAlpha, 1);

    const std::array<float, WaveGlow::wavePoints> silence {};
    // Runs until both glows are idle, with a limit of 300 frames. A glow that is idle before the
    // other goes on being compared, which covers painting nothing over the backdrop.
    for (int i = 0; i < 300 && !(sub.idle && drask.idle); ++i)
    {
        sub.advance (silence);
        drask.advance (silence);
        compare ("silence");
    }
    EXPECT_TRUE (sub.idle && drask.idle);

    // Where the images' pixels are not the screen's, the images are drawn as they are.
    for (int i = 0; i < 3; ++i)
        sub.advance (sine (0.8f));
    // At half scale one screen pixel covers several image pixels, so the backdrop cannot be
    // blended pixel for pixel, and both calls must end in the same drawing.
    EXPECT_EQ (differingPixels (paintedOver (sub, backdrop, true, backdrop.getBounds(), 0.5f),
                                paintedOver (sub, backdrop, false, backdrop.getBounds(), 0.5f)),
               0);
}
} // namespace

namespace
{
// The glow's own stroker against the framework's, frame by frame through a real phrase and
// traces past the edges of the images, at the sizes and heights the editor can give a glow.
TEST (WaveGlow, itsOwnStrokesLeaveTheImagesTheFrameworksStrokesLeave)
{
    tolvakor::testing::RenderedMeters meters;
    meters.rig.set ("uniVoices", 5.0f);
    meters.rig.set ("chorusOn", 1.0f);
    // Two glows with the same settings and the same waves. The stroker is the only difference, so
    // a pixel that differs comes from the strokes.
    WaveGlow own (colors::draskAccent, 0.17f), framework (colors::draskAccent, 0.17f);
    framework.frameworkStrokes = true;
    // Set on both glows, to keep them alike in everything but the stroker.
    for (auto* glow : {&own, &framework})
        glow->strokeEveryFrame = true;

    int frames = 0;
    // A difference in one frame would live on in the afterglow, so the images are compared after
    // each frame, and the frame number in the message points to where it began.
    const auto advanceBoth = [&] (const Wave& wave, const char* stage)
    {
        ++frames;
        EXPECT_EQ (own.advance (wave), framework.advance (wave)) << stage << ", " << frames;
        // The working image is compared as well as the two that are painted, which catches a
        // difference before it has reached the glow.
        const std::pair<const juce::Image*, const juce::Image*> images[] = {
            {&own.surface.trace, &framework.surface.trace},
            {&own.surface.scratch, &framework.surface.scratch},
            {&own.surface.glow, &framework.surface.glow}};
        for (const auto& [a, b] : images)
            ASSERT_EQ (differingPixels (*a, *b), 0) << stage << ", frame " << frames;
        EXPECT_EQ (own.changedRegion(), framework.changedRegion()) << stage << ", " << frames;
    };
    const auto play = [&] (int count, const char* stage)
    {
        int hop = 0;
        meters.play (3 * count,
                     [&] (const MeterFeed::Snapshot& s)
                     {
                         if (++hop % 3 == 0)
                             advanceBoth (s.scopeDrask, stage);
                     });
    };

    // The last entry swings 0.9 x 40 = 36 rows about a centre of 20, from -16 to 56, so its
    // strokes are cut by the top edge of the image.
    const struct
    {
        juce::Rectangle<int> area;
        float amplitude;
        const char* stage;
    } sizes[] = {{{8, 0, 1123, 90}, 0.17f, "the design size"},
                 {{0, 0, 560, 88}, 0.17f, "a narrower glow"},
                 {{3, 5, 1700, 135}, 0.17f, "a larger one"},
                 {{8, 0, 300, 40}, 0.9f, "a trace past the images' edges"}};
    for (const auto& size : sizes)
    {
        // Both glows get the new size and height before the next wave, so no frame is drawn with
        // one of them changed and the other not.
        for (auto* glow : {&own, &framework})
        {
            glow->setArea (size.area);
            glow->amplitude = size.amplitude;
        }
        play (8, size.stage);
        // Switches between two notes, so the sizes are not all tested with the same shape of wave.
        meters.changeNote (meters.note == 33 ? 45 : 33);
    }
    // These run at the last size. An amplitude of 3 swings 3 x 36 = 108 rows, far outside the
    // image, and 700 cycles pack the strokes closely together. The silent wave comes last, while
    // the others' afterglow is still there.
    for (const auto& wave : {sine (1.0f), sine (3.0f, 40.0f), sine (0.8f, 700.0f), Wave {}})
        advanceBoth (wave, "full scale, clipped, dense, silence");
}

TEST (WaveGlow, aTraceOfNonNumbersOrFarOutOfRangeDrawsAsItsNearestDrawableTrace)
{
    // What the stroke would otherwise do arithmetic on: NaN points and coordinates beyond any
    // integer. Either stroker must draw what the cleaned trace draws.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // The wave is taken by value, so the damaged and the cleaned version can both start from the
    // same sine without touching each other.
    const auto withSamples = [] (Wave w, std::initializer_list<std::pair<size_t, float>> samples)
    {
        for (const auto& [i, v] : samples)
            w[i] = v;
        return w;
    };
    // Each bad wave is paired with the one it must look like: NaN of either sign becomes 0, and
    // anything too large, infinities included, becomes 16 or -16. At 0.17 x 90 = 15.3 rows per
    // unit, 16 is about 245 rows from the centre and still far outside the image.
    const struct
    {
        Wave bad, drawable;
        const char* name;
    } cases[] = {
        {withSamples ({}, {{0, nan}, {700, nan}, {1535, nan}}), Wave {}, "NaN in silence"},
        {withSamples (sine (0.8f), {{300, nan}, {301, -nan}}),
         withSamples (sine (0.8f), {{300, 0.0f}, {301, 0.0f}}), "NaN inside a sine"},
        {withSamples (sine (0.5f), {{10, inf}, {900, -inf}}),
         withSamples (sine (0.5f), {{10, 16.0f}, {900, -16.0f}}), "infinities"},
        {withSamples (sine (0.5f), {{400, 1e30f}, {401, -3e9f}}),
         withSamples (sine (0.5f), {{400, 16.0f}, {401, -16.0f}}), "beyond any integer"},
    };
    for (const bool framework : {false, true})
        for (const auto& c : cases)
        {
            WaveGlow bad (colors::draskAccent, 0.17f), clean (colors::draskAccent, 0.17f);
            // Both glows first draw an ordinary sine, so there is afterglow for the bad wave to
            // fall on, and NaN in silence is tested while the glow is still dying.
            for (auto* glow : {&bad, &clean})
            {
                glow->frameworkStrokes = framework;
                glow->setArea ({8, 0, 1123, 90});
                glow->advance (sine (1.0f));
            }
            // The repaint answer must match too: a NaN must not pass for sound, nor make a wave
            // that can be heard pass for silence.
            EXPECT_EQ (bad.advance (c.bad), clean.advance (c.drawable)) << c.name;
            EXPECT_EQ (differingPixels (bad.surface.glow, clean.surface.glow), 0)
                << c.name << (framework ? ", framework strokes" : ", own strokes");
            // The rows to repaint are derived from the drawn light, so a coordinate out of range
            // must not stretch them.
            EXPECT_EQ (bad.changedRegion(), clean.changedRegion()) << c.name;
        }
}
} // namespace
