/*
 * Checks an exponential smoother that covers 90 % of a step in its set time and then lands exactly
 * on its target. The rate and time give a coefficient, and step moves value towards target by it
 * once per sample. The same behaviour is checked through the whole processor, and advance is held
 * to the bits of repeated single steps.
 */
#include "dsp/Smoother.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cstring>

using tolvakor::Smoother;

TEST (Smoother, CoversNinetyPercentOfAStepInItsTime)
{
    struct Case
    {
        double fs, ms;
        int samples;
    };
    // The count is rate times time: 48000 * 0.020 = 960. One step fewer must still be below 0.9,
    // which pins the time to the sample.
    const Case cases[] = {{48000.0, 20.0, 960}, {44100.0, 20.0, 882}, {96000.0, 5.0, 480}};
    for (const auto& c : cases)
    {
        Smoother s;
        s.setRateAndTime (c.fs, c.ms);
        s.target = 1.0;
        for (int i = 0; i < c.samples - 1; ++i)
            s.step();
        EXPECT_LT (s.value, 0.9) << c.fs;
        s.step();
        EXPECT_NEAR (s.value, 0.9, 1e-9) << c.fs;
    }
}

TEST (Smoother, LandsExactlyOnItsTargetOnceWithinTheTolerance)
{
    for (double target : {1.0, -3.5, 1000.0, 1e-3})
    {
        Smoother s;
        s.setRateAndTime (48000.0, 20.0);
        s.target = target;
        int steps = 0;
        // The cap ends the loop if the value only creeps towards the target and never equals it.
        while (s.value != target && steps < 100000)
        {
            s.step();
            ++steps;
        }
        EXPECT_EQ (s.value, target);
        EXPECT_LT (steps, 10000) << target;
    }
}

TEST (Smoother, WithoutARateOrTimeItJumps)
{
    EXPECT_EQ (Smoother::coefficientFor (20.0, 0.0), 1.0);
    EXPECT_EQ (Smoother::coefficientFor (0.0, 48000.0), 1.0);
    EXPECT_EQ (Smoother::coefficientFor (-5.0, 48000.0), 1.0);
    // The time constant is 20 ms / ln 10, so after 960 samples exp(-ln 10) = 0.1 of the step is
    // left.
    EXPECT_NEAR (Smoother::coefficientFor (20.0, 48000.0),
                 1.0 - std::exp (-1.0 / (0.008685889638065035 * 48000.0)), 1e-15);
}

TEST (Smoother, AParameterChangeBetweenBlocksReachesNinetyPercentAfterTwentyMilliseconds)
{
    tolvakor::testing::ProcessorRig rig (48000.0, 960);
    rig.render (960);
    // The trim has settled at -6 before the change. One 960-sample block is 20 ms, so nine tenths
    // of the way to -16 is -15.
    auto& trim = rig.processor.smoothers[23];
    EXPECT_EQ (trim.value, -6.0);

    rig.set ("outTrim", -16.0f);
    rig.render (960);
    EXPECT_NEAR (trim.value, -6.0 - 0.9 * 10.0, 1e-6);
    rig.render (48000);
    EXPECT_EQ (trim.value, -16.0);
}

// Many steps at once land on the very bits that stepping one sample at a time does, whether
// the smoother settles within them or not.
TEST (Smoother, AdvancingManyStepsMatchesSteppingEach)
{
    struct Case
    {
        double from, to;
        int n;
    };
    const Case cases[] = {{0.0, 1.0, 1},     {0.0, 1.0, 100},  {0.0, 1.0, 20000},
                          {5.0, -3.0, 777},  {-2.0, -2.0, 50}, {1e-9, 0.0, 4000},
                          {440.0, 220.0, 5}, {0.25, 0.75, 960}};
    for (const auto& c : cases)
    {
        Smoother stepped;
        stepped.setRateAndTime (48000.0, 5.0);
        stepped.snapTo (c.from);
        stepped.target = c.to;
        // Copied before the loop, so both start from the same value, target and coefficient.
        auto bulk = stepped;
        for (int i = 0; i < c.n; ++i)
            stepped.step();
        const double out = bulk.advance (c.n);
        // Comparing bytes also tells 0.0 from -0.0, which == would not.
        EXPECT_EQ (std::memcmp (&bulk.value, &stepped.value, sizeof (double)), 0)
            << c.from << " to " << c.to << " in " << c.n << ": " << bulk.value << " against "
            << stepped.value;
        EXPECT_EQ (std::memcmp (&out, &stepped.value, sizeof (double)), 0);
    }
}
