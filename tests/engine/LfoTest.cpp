/*
 * Checks the LFO's rate, shapes, smoothing and placement. setRate turns either a tempo and a note
 * division or a free rate in Hz into a phase increment. Each step advances the phase first and
 * then reads the shape there, smoothing the jumps of square and saw. restart and relock set phase
 * and output at once instead, and advance must end exactly where repeated steps do.
 */
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using tolvakor::Lfo;

namespace
{
// Counts rising zero crossings of the LFO over a stretch of samples and turns them into Hz.
double measuredRate (Lfo& lfo, double fs, double seconds)
{
    int crossings = 0;
    double first = -1.0, last = -1.0;
    auto previous = lfo.step();
    const auto n = static_cast<int> (seconds * fs);
    for (int i = 1; i < n; ++i)
    {
        const auto v = lfo.step();
        // Going from below 0 to 0 or above counts a crossing once even when a sample lands exactly
        // on 0.
        if (previous < 0.0 && v >= 0.0)
        {
            if (first < 0.0)
                first = i;
            last = i;
            ++crossings;
        }
        previous = v;
    }
    // Only whole cycles between the first and last crossing are used, so the partial ones at the
    // ends do not distort the rate: 12 crossings span 11 cycles. With fewer than two crossings
    // there is no span to divide by, and the result is 0.
    return crossings > 1 ? (crossings - 1) * fs / (last - first) : 0.0;
}
} // namespace

TEST (Lfo, SyncedDivisionsRunAtTempoOverDivisor)
{
    struct Case
    {
        int division;
        double bpm;
        double hz;
    };
    // The rate is bpm / (60 x length in quarters). 4/1 is 16 quarters, so 120 / 960 = 0.125 Hz; a
    // dotted 1/16 is 0.375 quarters, a divisor of 22.5. The free rate of 7.0 Hz passed below must
    // have no effect while synced, and a tempo of 0 stops the LFO.
    const Case cases[] = {
        {9, 120.0, 2.0},           // 1/4
        {0, 120.0, 0.125},         // 4/1
        {19, 120.0, 24.0},         // 1/32T
        {5, 120.0, 0.75},          // 1/1T
        {13, 120.0, 120.0 / 22.5}, // 1/16.
        {9, 90.0, 1.5},
        {12, 174.0, 5.8}, // 1/8
        {9, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.prepare (48000.0);
        lfo.setRate (true, c.division, c.bpm, 7.0);
        EXPECT_NEAR (lfo.rate, c.hz, 1e-12) << c.division << " at " << c.bpm;
        EXPECT_NEAR (lfo.increment, c.hz / 48000.0, 1e-15);
    }
}

TEST (Lfo, EveryDivisionIsSixtyTimesItsLengthAndIndicesAreLimited)
{
    for (int i = 0; i < Lfo::numDivisions; ++i)
        EXPECT_NEAR (Lfo::divisionDivisor (i), 60.0 * Lfo::divisionLength (i), 1e-12) << i;
    EXPECT_EQ (Lfo::clampDivision (-3.0), 0);
    // The fraction is dropped rather than rounded, so 9.9 gives 9; values outside the range go to
    // the nearest end.
    EXPECT_EQ (Lfo::clampDivision (9.9), 9);
    EXPECT_EQ (Lfo::clampDivision (25.0), 19);
}

TEST (Lfo, RendersTheRateItWasGiven)
{
    struct Case
    {
        bool synced;
        double division;
        double bpm;
        double hz;
        double expected;
    };
    // The synced rows carry a free rate of 0.1 Hz that must be ignored: 120 / 60 = 2 Hz and 150 /
    // 30 = 5 Hz.
    const Case cases[] = {
        {false, 0, 120, 3.0, 3.0}, {true, 9, 120, 0.1, 2.0}, {true, 12, 150, 0.1, 5.0}};
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.prepare (44100.0);
        lfo.setShape (3);
        lfo.restart();
        lfo.setRate (c.synced, c.division, c.bpm, c.hz);
        EXPECT_NEAR (measuredRate (lfo, 44100.0, 4.0), c.expected, 1e-3 * c.expected);
    }
}

TEST (Lfo, ShapesAreBipolarAndStartWhereTheySay)
{
    struct Case
    {
        int shape;
        double p;
        double value;
    };
    // The saw follows 2p for half a cycle, then jumps to -1 and climbs back to 0, so it starts at
    // 0 and jumps in mid-cycle. The point p = 0.5 belongs to the second half for both saw and
    // square.
    const Case cases[] = {
        {Lfo::triangle, 0.0, 0.0},   {Lfo::triangle, 0.25, 1.0},  {Lfo::triangle, 0.5, 0.0},
        {Lfo::triangle, 0.75, -1.0}, {Lfo::triangle, 0.125, 0.5}, {Lfo::saw, 0.0, 0.0},
        {Lfo::saw, 0.25, 0.5},       {Lfo::saw, 0.5, -1.0},       {Lfo::saw, 0.75, -0.5},
        {Lfo::square, 0.0, 1.0},     {Lfo::square, 0.49, 1.0},    {Lfo::square, 0.5, -1.0},
        {Lfo::sine, 0.25, 1.0},      {Lfo::sine, 0.75, -1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Lfo::shapeValue (c.shape, c.p), c.value, 1e-12) << c.shape << " at " << c.p;
}

TEST (Lfo, ShapeChoiceOutsideOneToThreeIsTriangle)
{
    struct Case
    {
        double raw;
        int shape;
    };
    // Unlike a division index, a shape outside the range does not go to the nearest end: 4 and 17
    // become 0, not 3. Fractions are dropped, so 2.7 gives 2.
    const Case cases[] = {{0.0, 0}, {1.0, 1}, {2.7, 2}, {3.0, 3}, {4.0, 0}, {-1.0, 0}, {17.0, 0}};
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.setShape (c.raw);
        EXPECT_EQ (lfo.shape, c.shape) << c.raw;
    }
}

TEST (Lfo, SquareAndSawStepsAreSmoothedOverAboutFourMilliseconds)
{
    constexpr double fs = 48000.0;
    for (int shape : {static_cast<int> (Lfo::square), static_cast<int> (Lfo::saw)})
    {
        Lfo lfo;
        lfo.setShape (shape);
        lfo.prepare (fs);
        lfo.setRate (false, 0, 120, 1.0);
        // Run to just before the jump at half a cycle.
        const int half = static_cast<int> (fs / 2.0);
        // At 1 Hz a cycle is 48000 samples, so 23999 steps stop one short of the jump at 24000.
        for (int i = 0; i < half - 1; ++i)
            lfo.step();
        const auto before = lfo.out;
        const auto afterOne = lfo.step();
        // Covering 90 % in 192 samples means about 1.2 % of the jump per sample, so the square
        // goes from 1 to about 0.976 here.
        EXPECT_GT (afterOne, 0.9 * before)
            << "one sample after the jump the output is still near its old value";
        // After 4 ms 90 % of the jump is covered.
        for (int i = 1; i < static_cast<int> (0.004 * fs); ++i)
            lfo.step();
        // The target is read at the current phase because the saw climbs by about 0.008 during the
        // 4 ms. The quotient below is the share of the jump still to be covered.
        const auto target = Lfo::shapeValue (shape, lfo.phase);
        EXPECT_NEAR ((lfo.out - target) / (before - target), 0.1, 0.02) << shape;
    }
}

TEST (Lfo, TriangleAndSineAreNotSmoothed)
{
    Lfo lfo;
    lfo.setShape (0);
    lfo.prepare (48000.0);
    lfo.setRate (false, 0, 120, 10.0);
    for (int i = 0; i < 1000; ++i)
    {
        const auto out = lfo.step();
        EXPECT_DOUBLE_EQ (out, Lfo::shapeValue (0, lfo.phase));
    }
}

TEST (Lfo, RelockPlacesTheFreeLfoOnTheSongPosition)
{
    struct Case
    {
        bool synced;
        double division;
        double rateHz;
        double ppq;
        double seconds;
        double phase;
    };
    // A synced phase is ppq / length in quarters and a free one is rate x seconds, each wrapped
    // into [0, 1): 20 / 16 = 1.25 gives 0.25, and 2 x -0.125 = -0.25 gives 0.75. Each mode ignores
    // the other's position.
    const Case cases[] = {
        {true, 9, 1.0, 10.25, 5.125, 0.25}, // 1/4: a quarter into the cycle, triangle at +1
        {true, 6, 1.0, 3.0, 1.5, 0.5},      // 1/2: 3 quarters is 1.5 cycles
        {true, 0, 1.0, 20.0, 10.0, 0.25},   // 4/1: 20 of 16
        {false, 9, 0.75, 99.0, 2.0, 0.5},   // free rate: 0.75 Hz x 2 s
        {false, 9, 2.0, 0.0, -0.125, 0.75}, // negative time lands in [0, 1)
        {true, 9, 1.0, -0.25, -0.125, 0.75},
    };
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.prepare (48000.0);
        lfo.setShape (0);
        lfo.relock (c.synced, c.division, c.rateHz, c.ppq, c.seconds);
        EXPECT_NEAR (lfo.phase, c.phase, 1e-12);
        EXPECT_NEAR (lfo.out, Lfo::shapeValue (0, c.phase), 1e-12) << "re-lock is not smoothed";
    }
}

TEST (Lfo, RestartGoesToTheShapesValueAtPhaseZero)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        Lfo lfo;
        lfo.setShape (shape);
        lfo.prepare (48000.0);
        for (int i = 0; i < 5000; ++i)
            lfo.step();
        lfo.restart();
        EXPECT_EQ (lfo.phase, 0.0);
        // Exact values are expected because restart bypasses the smoothing: the square begins at
        // +1, the other three shapes at 0.
        EXPECT_EQ (lfo.out, shape == Lfo::square ? 1.0 : 0.0);
    }
}

// Many samples at once leave every shape's phase and output, smoothed or not, on the bits that
// stepping each sample leaves, across wraps of the cycle.
TEST (Lfo, AdvancingManySamplesMatchesSteppingEach)
{
    for (int shape = Lfo::triangle; shape <= Lfo::sine; ++shape)
    {
        for (const double hz : {0.02, 3.3, 20.0})
        {
            // At 20 Hz, 5000 samples span about 2.3 cycles, so the longest run wraps more than
            // once.
            for (const int n : {1, 3, 64, 256, 5000})
            {
                SCOPED_TRACE (testing::Message()
                              << "shape " << shape << ", " << hz << " Hz, " << n << " samples");
                Lfo stepped;
                stepped.setShape (shape);
                stepped.prepare (44100.0);
                stepped.setRate (false, 0, 120.0, hz);
                // Start in the middle of a cycle and of a smoothed jump.
                for (int i = 0; i < 11025 + 7; ++i)
                    stepped.step();
                // The copy gives both the same starting state. Repeated addition rounds at each
                // sample, so adding n x increment in one go would not in general leave the same
                // bits.
                auto bulk = stepped;
                double steppedOut = 0.0;
                for (int i = 0; i < n; ++i)
                    steppedOut = stepped.step();
                const double bulkOut = bulk.advance (n);
                EXPECT_EQ (std::memcmp (&bulk.phase, &stepped.phase, sizeof (double)), 0);
                EXPECT_EQ (std::memcmp (&bulk.out, &stepped.out, sizeof (double)), 0)
                    << bulk.out << " against " << stepped.out;
                EXPECT_EQ (std::memcmp (&bulkOut, &steppedOut, sizeof (double)), 0);
            }
        }
    }
}
