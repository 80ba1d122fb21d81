/*
 * Compares a tanh saturator, whose output is the difference quotient of its curve's
 * antiderivative, with the plain tanh curve. The helper sets up a saturator, and the tests feed it
 * sample by sample, because an output depends on the input before it as well. Some also read norm,
 * x1 and f1 directly to see what setDrive and reset leave behind.
 */
#include "dsp/AdaaTanh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tolvakor::AdaaTanh;

AdaaTanh saturator (double drive, bool normalised)
{
    AdaaTanh s;
    // The flag goes in first because setDrive works out norm from it; set afterwards, it would
    // wait for the next setDrive.
    s.unnormalised = normalised ? 0 : 1;
    s.setDrive (drive);
    return s;
}
} // namespace

TEST (AdaaTanh, FollowsTheScaledTanhForSlowSignals)
{
    for (double drive : {0.15, 0.395, 1.0, 9.5})
        for (bool normalised : {true, false})
        {
            auto s = saturator (drive, normalised);
            const double norm = normalised ? 1.0 / std::tanh (drive) : 1.0;
            EXPECT_DOUBLE_EQ (s.norm, norm);
            double worst = 0.0;
            for (int n = 0; n < 10000; ++n)
            {
                const double x = 1.5 * std::sin (6.283185307179586 * n / 10000.0);
                const double y = s.process (x);
                // The difference quotient is the curve half a step back.
                const double mid = 1.5 * std::sin (6.283185307179586 * (n - 0.5) / 10000.0);
                // The first sample has no earlier point of this sine behind it, so there is no
                // half step to compare.
                if (n > 0)
                    worst = std::max (worst, std::abs (y - norm * std::tanh (drive * mid)));
            }
            EXPECT_LT (worst, 1e-4 * norm * std::max (1.0, drive)) << drive << " " << normalised;
        }
}

TEST (AdaaTanh, NormalisedMapsOneToOne)
{
    for (double drive : {0.2, 1.0, 3.0})
    {
        auto s = saturator (drive, true);
        // The first call averages the curve on the way to 1.0. The second holds the input still,
        // where the quotient would be 0 / 0, and must give tanh (drive) / tanh (drive) = 1.
        s.process (1.0);
        EXPECT_NEAR (s.process (1.0), 1.0, 1e-12) << drive;
    }
}

TEST (AdaaTanh, UnnormalisedNeverLeavesUnitRangeEvenForWildInput)
{
    auto s = saturator (1.0, false);
    double peak = 0.0;
    unsigned state = 12345u;
    for (int n = 0; n < 100000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double x = (static_cast<double> (state) / 4294967296.0 - 0.5) * 2000.0;
        const double y = s.process (x);
        ASSERT_TRUE (std::isfinite (y));
        peak = std::max (peak, std::abs (y));
    }
    EXPECT_LE (peak, 1.0 + 1e-12);
}

TEST (AdaaTanh, ChangingTheDriveKeepsTheStoredAntiderivativeConsistent)
{
    // After setDrive the memory must belong to the new curve: a held input then gives the new
    // curve's value at once instead of a spike.
    auto s = saturator (0.5, true);
    for (int n = 0; n < 10; ++n)
        s.process (0.8);
    s.setDrive (3.0);
    EXPECT_DOUBLE_EQ (s.f1, s.antiderivative (0.8));
    // The step is only 1e-3, so an f1 left from the old curve would have its error multiplied by a
    // thousand here.
    EXPECT_NEAR (s.process (0.8 + 1e-3), s.norm * std::tanh (3.0 * (0.8 + 0.5e-3)), 1e-5);
}

TEST (AdaaTanh, ZeroOrBrokenDriveStaysFiniteAndResetClearsTheMemory)
{
    for (double drive : {0.0, -1.0, std::nan ("")})
    {
        auto s = saturator (drive, true);
        EXPECT_GT (s.a, 0.0);
        for (double x : {0.0, 0.5, -2.0, 1e-9})
            EXPECT_TRUE (std::isfinite (s.process (x))) << drive;
        s.reset();
        EXPECT_EQ (s.x1, 0.0);
        EXPECT_EQ (s.f1, 0.0);
        EXPECT_EQ (s.process (0.0), 0.0);
    }
}

TEST (AdaaTanh, SwitchingNormalisationTakesEffectAtTheNextSetDrive)
{
    AdaaTanh s;
    s.setDrive (1.0);
    EXPECT_DOUBLE_EQ (s.norm, 1.0 / std::tanh (1.0));
    s.unnormalised = 1;
    // The drive is unchanged, so norm can only follow the flag if setDrive recomputes it for an
    // equal value too.
    s.setDrive (1.0);
    EXPECT_EQ (s.norm, 1.0);
    s.unnormalised = 0;
    s.setDrive (1.0);
    EXPECT_DOUBLE_EQ (s.norm, 1.0 / std::tanh (1.0));
}
