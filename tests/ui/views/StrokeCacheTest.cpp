#include "ui/views/StrokeCache.h"
#include "ui/theme/Palette.h"
#include "ui/views/WaveGlow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace tolvakor::ui;
using Wave = StrokeCache::Wave;

Wave sine (float amplitude, float cycles, float phase = 0.0f)
{
    Wave w {};
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * cycles *
                                         static_cast<float> (i) / static_cast<float> (w.size()) +
                                     phase);
    return w;
}

// The premultiplied bytes of two images that differ at all.
int differingBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int i = 0; i < pa.width * pa.pixelStride; ++i)
            count += pa.getLinePointer (y)[i] != pb.getLinePointer (y)[i] ? 1 : 0;
    return count;
}

// A pattern that marks every byte of its rows, to see which rows a restore writes.
void fillRows (juce::Image& image, int from, int to, std::uint8_t value)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = from; y < to; ++y)
        std::memset (pixels.getLinePointer (y), value,
                     static_cast<size_t> (pixels.width * pixels.pixelStride));
}

TEST (StrokeCache, keptStrokesGiveTheSamePicturesAsStrokingEveryFrame)
{
    WaveGlow kept (colors::draskAccent, 0.17f), stroked (colors::draskAccent, 0.17f);
    stroked.strokeEveryFrame = true;
    for (auto* glow : {&kept, &stroked})
        glow->setArea ({8, 4, 300, 90});

    // A steady note comes back as a few exact traces; between them new ones, silence, a
    // colour and a height change, all of which must draw as if stroked afresh.
    const std::vector<Wave> waves {sine (0.8f, 3.0f), sine (0.8f, 3.0f, 0.01f), sine (0.5f, 7.0f),
                                   Wave {}};
    const int sequence[] = {0, 1, 0, 1, 0, 2, 1, 0, 3, 3, 0, 1, 2, 2, 2, 0};
    int frame = 0;
    for (const auto pass : {0, 1, 2})
    {
        if (pass == 1)
            for (auto* glow : {&kept, &stroked})
                glow->colour = colors::subAccent;
        if (pass == 2)
            for (auto* glow : {&kept, &stroked})
                glow->amplitude = 0.3f;
        for (const auto index : sequence)
        {
            const auto& wave = waves[static_cast<size_t> (index)];
            EXPECT_EQ (kept.advance (wave), stroked.advance (wave)) << "frame " << frame;
            EXPECT_EQ (differingBytes (kept.surface.trace, stroked.surface.trace), 0)
                << "frame " << frame;
            EXPECT_EQ (differingBytes (kept.surface.scratch, stroked.surface.scratch), 0)
                << "frame " << frame;
            EXPECT_EQ (differingBytes (kept.surface.glow, stroked.surface.glow), 0)
                << "frame " << frame;
            EXPECT_EQ (kept.changedRegion(), stroked.changedRegion()) << "frame " << frame;
            ++frame;
        }
    }
    // Three traces were kept for the last colour and height; silence is never stroked.
    EXPECT_EQ (kept.strokes.entries(), 3u);
    EXPECT_EQ (stroked.strokes.entries(), 0u);
}

TEST (StrokeCache, restoresOnlyTheSameBitsAtTheSameSizeAndOnlyTheKeptRows)
{
    StrokeCache cache;
    juce::Image trace (juce::Image::ARGB, 40, 30, true), scratch (juce::Image::ARGB, 40, 30, true);
    fillRows (trace, 10, 20, 0x11);
    fillRows (scratch, 10, 20, 0x22);
    auto wave = sine (0.5f, 2.0f);
    wave[5] = 0.0f;
    cache.store (wave, trace, scratch, {10, 20});

    juce::Image otherTrace (juce::Image::ARGB, 40, 30, true);
    juce::Image otherScratch (juce::Image::ARGB, 40, 30, true);
    fillRows (otherTrace, 0, 30, 0x77);
    fillRows (otherScratch, 0, 30, 0x77);
    const auto untouched = otherTrace.createCopy();
    juce::Range<int> rows;

    auto negativeZero = wave;
    negativeZero[5] = -0.0f;
    EXPECT_FALSE (cache.holds (negativeZero, otherTrace, otherScratch, rows));
    EXPECT_FALSE (cache.restore (negativeZero, otherTrace, otherScratch, rows));
    juce::Image wider (juce::Image::ARGB, 41, 30, true),
        widerScratch (juce::Image::ARGB, 41, 30, true);
    EXPECT_FALSE (cache.holds (wave, wider, widerScratch, rows));
    EXPECT_FALSE (cache.restore (wave, wider, widerScratch, rows));
    // Asking which rows a restore would write copies nothing.
    ASSERT_TRUE (cache.holds (wave, otherTrace, otherScratch, rows));
    EXPECT_EQ (rows, juce::Range<int> (10, 20));
    EXPECT_EQ (differingBytes (otherTrace, untouched), 0);
    rows = {};

    ASSERT_TRUE (cache.restore (wave, otherTrace, otherScratch, rows));
    EXPECT_EQ (rows, juce::Range<int> (10, 20));
    auto expectedTrace = otherTrace.createCopy(), expectedScratch = otherScratch.createCopy();
    fillRows (expectedTrace, 0, 30, 0x77);
    fillRows (expectedTrace, 10, 20, 0x11);
    fillRows (expectedScratch, 0, 30, 0x77);
    fillRows (expectedScratch, 10, 20, 0x22);
    EXPECT_EQ (differingBytes (otherTrace, expectedTrace), 0);
    EXPECT_EQ (differingBytes (otherScratch, expectedScratch), 0);
}

TEST (StrokeCache, staysWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    // Each entry holds 10 rows of two 40-pixel images: 3,200 bytes; room for three.
    StrokeCache cache (3 * 3200);
    juce::Image trace (juce::Image::ARGB, 40, 40, true), scratch (juce::Image::ARGB, 40, 40, true);
    std::vector<Wave> waves;
    for (int i = 0; i < 5; ++i)
        waves.push_back (sine (0.1f * static_cast<float> (i + 1), 2.0f));
    juce::Range<int> rows;

    for (int i = 0; i < 3; ++i)
        cache.store (waves[static_cast<size_t> (i)], trace, scratch, {0, 10});
    EXPECT_EQ (cache.bytesHeld(), 3u * 3200u);
    ASSERT_TRUE (cache.restore (waves[0], trace, scratch, rows)); // the first is used again
    cache.store (waves[3], trace, scratch, {0, 10});
    EXPECT_EQ (cache.entries(), 3u);
    EXPECT_EQ (cache.bytesHeld(), 3u * 3200u);
    EXPECT_TRUE (cache.restore (waves[0], trace, scratch, rows));
    EXPECT_FALSE (cache.restore (waves[1], trace, scratch, rows));
    EXPECT_TRUE (cache.restore (waves[2], trace, scratch, rows));
    EXPECT_TRUE (cache.restore (waves[3], trace, scratch, rows));

    // Strokes larger than the whole budget are not kept.
    cache.store (waves[4], trace, scratch, {0, 40});
    EXPECT_FALSE (cache.restore (waves[4], trace, scratch, rows));
    EXPECT_EQ (cache.bytesHeld(), 3u * 3200u);
}

// Lit bytes anywhere in the kept rows come back, and every other byte of those rows comes back
// transparent, whatever the images held: lone bytes at the first and last byte of a row, in the
// middle, at the edges of blocks, runs across them, and rows left empty, over widths whose rows
// do and do not end on a whole block, up to rows of more than 64 blocks.
TEST (StrokeCache, restoresEveryLitByteAndClearsTheRestOfTheKeptRows)
{
    std::mt19937 random (11);
    for (const auto width : {1, 7, 8, 9, 24, 61, 300, 520, 1703})
    {
        SCOPED_TRACE ("width " + juce::String (width));
        constexpr int height = 12;
        const juce::Range<int> kept (2, 11);
        const auto bytes = 4 * width;
        juce::Image trace (juce::Image::ARGB, width, height, true);
        juce::Image scratch (juce::Image::ARGB, width, height, true);
        {
            const juce::Image::BitmapData t (trace, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData s (scratch, juce::Image::BitmapData::readWrite);
            std::uniform_int_distribution<int> at (0, bytes - 1);
            t.getLinePointer (2)[0] = 1;
            t.getLinePointer (3)[bytes - 1] = 2;
            t.getLinePointer (4)[bytes / 2] = 3;
            for (int i = std::min (31, bytes - 1); i < std::min (33, bytes); ++i)
                t.getLinePointer (5)[i] = 4;
            for (int i = bytes / 3; i < bytes; ++i)
                s.getLinePointer (6)[i] = static_cast<std::uint8_t> (i % 255 + 1);
            for (int k = 0; k < 6; ++k)
                s.getLinePointer (9)[at (random)] = 0x80;
            // Across the 64th block and wherever a row's blocks pass a multiple of 64.
            for (int i = 2040; i < std::min (2056, bytes); ++i)
                t.getLinePointer (7)[i] = 9;
            for (int i = 4096 - 3; i < std::min (4096 + 70, bytes); ++i)
                t.getLinePointer (8)[i] = 10;
            if (bytes > 2048 + 64)
                s.getLinePointer (8)[2048 + 63] = 11;
            s.getLinePointer (10)[0] = 5;
            s.getLinePointer (10)[bytes - 1] = 6;
            // Outside the kept rows: never restored.
            t.getLinePointer (0)[0] = 7;
            s.getLinePointer (11)[bytes - 1] = 8;
        }
        StrokeCache cache;
        const auto wave = sine (0.3f, 2.0f);
        cache.store (wave, trace, scratch, kept);

        juce::Image intoTrace (juce::Image::ARGB, width, height, true);
        juce::Image intoScratch (juce::Image::ARGB, width, height, true);
        fillRows (intoTrace, 0, height, 0x5a);
        fillRows (intoScratch, 0, height, 0x5a);
        juce::Range<int> rows;
        ASSERT_TRUE (cache.restore (wave, intoTrace, intoScratch, rows));
        EXPECT_EQ (rows, kept);
        auto expectedTrace = trace.createCopy(), expectedScratch = scratch.createCopy();
        fillRows (expectedTrace, 0, kept.getStart(), 0x5a);
        fillRows (expectedTrace, kept.getEnd(), height, 0x5a);
        fillRows (expectedScratch, 0, kept.getStart(), 0x5a);
        fillRows (expectedScratch, kept.getEnd(), height, 0x5a);
        EXPECT_EQ (differingBytes (intoTrace, expectedTrace), 0);
        EXPECT_EQ (differingBytes (intoScratch, expectedScratch), 0);
        // The budget counts the rows whole, lit or not.
        EXPECT_EQ (cache.bytesHeld(), 2u * static_cast<size_t> (bytes * kept.getLength()));
    }
}

// An evicted entry's storage is reused by the next, smaller or larger: each restore gives back
// exactly the rows of its own strokes. Two of the traces differ only in the order of two
// values, which a hash of the values alone would confuse.
TEST (StrokeCache, aReusedEntryGivesBackOnlyItsOwnStrokes)
{
    constexpr int width = 24, height = 40;
    StrokeCache cache (2u * width * 4 * 30); // one entry of 30 rows, or a few smaller ones
    auto swapped = sine (0.4f, 3.0f);
    std::swap (swapped[3], swapped[12]);
    const std::vector<Wave> waves {sine (0.4f, 3.0f), swapped, sine (0.2f, 5.0f),
                                   sine (0.7f, 1.0f)};
    const juce::Range<int> kept[] = {{0, 20}, {5, 10}, {0, 30}, {12, 14}};

    for (size_t i = 0; i < waves.size(); ++i)
    {
        juce::Image trace (juce::Image::ARGB, width, height, true);
        juce::Image scratch (juce::Image::ARGB, width, height, true);
        const auto value = static_cast<std::uint8_t> (0x10 * (i + 1));
        fillRows (trace, kept[i].getStart(), kept[i].getEnd(), value);
        fillRows (scratch, kept[i].getStart(), kept[i].getEnd(),
                  static_cast<std::uint8_t> (value + 1));
        cache.store (waves[i], trace, scratch, kept[i]);

        // Restored into images full of another pattern, every kept row and only those change.
        for (size_t j = 0; j <= i; ++j)
        {
            juce::Image intoTrace (juce::Image::ARGB, width, height, true);
            juce::Image intoScratch (juce::Image::ARGB, width, height, true);
            fillRows (intoTrace, 0, height, 0xee);
            fillRows (intoScratch, 0, height, 0xee);
            juce::Range<int> rows;
            if (!cache.restore (waves[j], intoTrace, intoScratch, rows))
                continue;
            SCOPED_TRACE ("stored " + juce::String (static_cast<int> (i)) + ", restored " +
                          juce::String (static_cast<int> (j)));
            EXPECT_EQ (rows, kept[j]);
            auto expectedTrace = intoTrace.createCopy(), expectedScratch = intoScratch.createCopy();
            fillRows (expectedTrace, 0, height, 0xee);
            fillRows (expectedScratch, 0, height, 0xee);
            const auto v = static_cast<std::uint8_t> (0x10 * (j + 1));
            fillRows (expectedTrace, kept[j].getStart(), kept[j].getEnd(), v);
            fillRows (expectedScratch, kept[j].getStart(), kept[j].getEnd(),
                      static_cast<std::uint8_t> (v + 1));
            EXPECT_EQ (differingBytes (intoTrace, expectedTrace), 0);
            EXPECT_EQ (differingBytes (intoScratch, expectedScratch), 0);
        }
        // The latest is always kept, and the budget holds.
        juce::Range<int> rows;
        EXPECT_TRUE (cache.holds (waves[i], trace, scratch, rows));
        EXPECT_LE (cache.bytesHeld(), 2u * width * 4 * 30);
    }
    // The swapped trace was evicted for the larger one; the first two shared no entry.
    juce::Image trace (juce::Image::ARGB, width, height, true);
    juce::Image scratch (juce::Image::ARGB, width, height, true);
    juce::Range<int> rows;
    EXPECT_FALSE (cache.holds (waves[0], trace, scratch, rows));
    EXPECT_FALSE (cache.holds (waves[1], trace, scratch, rows));
}
} // namespace
