/*
 * Checks the falling pitch glide that Drop adds to a note, one sample at a time, through its
 * returned ratio, envelope and phase. The ratio is 2^(depth x env / 12), taken before that
 * sample's decay. The time is set before the trigger, while the helper passes the depth again with
 * each sample.
 */
#include "engine/Drop.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::Drop;

namespace
{
double step (Drop& drop, double depth, double f, double fs)
{
    drop.setDepth (depth);
    return drop.step (f, fs);
}
} // namespace

TEST (Drop, TwelveSemitonesOverTwentyMillisecondsFallsAsDescribed)
{
    constexpr double fs = 48000.0;
    Drop drop;
    drop.prepare (fs);
    drop.setTime (20.0, fs);
    drop.trigger (true);
    EXPECT_DOUBLE_EQ (step (drop, 12.0, 100.0, fs), 2.0) << "starts one octave up";
    int i = 1;
    // 20 ms at 48 kHz is 960 samples. Together with the step above, the loop makes 960 decays, so
    // the next ratio is read at env 0.1: 12 x 0.1 = 1.2 semitones.
    for (; i < static_cast<int> (0.020 * fs); ++i)
        step (drop, 12.0, 100.0, fs);
    EXPECT_NEAR (12.0 * std::log2 (step (drop, 12.0, 100.0, fs)), 1.2, 1e-9)
        << "a tenth of the interval after 20 ms";
    ++i;
    while (drop.env > 0.0 && i < 48000)
    {
        step (drop, 12.0, 100.0, fs);
        ++i;
    }
    EXPECT_NEAR (i / fs, 0.080, 0.002) << "reaches the note after about 80 ms";
    EXPECT_EQ (step (drop, 12.0, 100.0, fs), 1.0);
}

TEST (Drop, TimeIsLimitedToOneToThousandMilliseconds)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        double ms;
        double used;
    };
    const Case cases[] = {{0.0, 1.0}, {-5.0, 1.0}, {0.5, 1.0}, {250.0, 250.0}, {5000.0, 1000.0}};
    for (const auto& c : cases)
    {
        Drop drop;
        drop.setTime (c.ms, fs);
        EXPECT_EQ (drop.timeMs, c.used);
        // The envelope loses a factor of ten in the set time: 1 ms is 48 samples, so the
        // coefficient is e^(-2.3026 / 48), about 0.953.
        EXPECT_NEAR (drop.coef, std::exp (-std::log (10.0) / (c.used * 0.001 * fs)), 1e-15);
    }
}

TEST (Drop, PhaseOffsetIntegratesTheExtraFrequencyAndStaysWhenDone)
{
    constexpr double fs = 48000.0;
    Drop drop;
    drop.setTime (5.0, fs);
    drop.trigger (true);
    double expected = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        const auto e = drop.env;
        const auto ratio = step (drop, 7.0, 220.0, fs);
        if (e > 0.0)
        {
            EXPECT_DOUBLE_EQ (ratio, std::exp2 (7.0 * e / 12.0));
            // At the first sample 2^(7/12) - 1 is about 0.498, which times 220 / 48000 adds 0.0023
            // cycles. The sum is left unwrapped, hence the floor in the comparison below.
            expected += (ratio - 1.0) * 220.0 / fs;
        }
    }
    EXPECT_NEAR (drop.phase, expected - std::floor (expected), 1e-9);
    const auto held = drop.phase;
    drop.trigger (false);
    EXPECT_EQ (drop.phase, held) << "a legato-style restart keeps the offset";
    drop.trigger (true);
    EXPECT_EQ (drop.phase, 0.0);
}

TEST (Drop, ZeroDepthLeavesTheEnvelopeWhereItIs)
{
    Drop drop;
    drop.setTime (20.0, 48000.0);
    drop.trigger (true);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (step (drop, 0.0, 100.0, 48000.0), 1.0);
    EXPECT_EQ (drop.env, 1.0);
    EXPECT_EQ (drop.phase, 0.0);
}
