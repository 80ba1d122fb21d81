#include "dsp/Smoother.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using tolvakor::Smoother;

TEST (Smoother, CoversNinetyPercentOfAStepInItsTime)
{
    struct Case
    {
        double fs, ms;
        int samples;
    };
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
    EXPECT_NEAR (Smoother::coefficientFor (20.0, 48000.0),
                 1.0 - std::exp (-1.0 / (0.008685889638065035 * 48000.0)), 1e-15);
}

TEST (Smoother, AParameterChangeBetweenBlocksReachesNinetyPercentAfterTwentyMilliseconds)
{
    tolvakor::testing::ProcessorRig rig (48000.0, 960);
    rig.render (960);
    auto& trim = rig.processor.smoothers[23];
    EXPECT_EQ (trim.value, -6.0);

    rig.set ("outTrim", -16.0f);
    rig.render (960);
    EXPECT_NEAR (trim.value, -6.0 - 0.9 * 10.0, 1e-6);
    rig.render (48000);
    EXPECT_EQ (trim.value, -16.0);
}
