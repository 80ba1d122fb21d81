/*
 * Checks the two decibel conversions against known gains, including where levelToGain departs from
 * the plain formula to fall almost silent.
 */
#include "dsp/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvakor;

TEST (Decibels, GainIsTenToTheTwentiethOfTheDecibels)
{
    struct Case
    {
        double dB, gain, tolerance;
    };
    // For example, -6 dB is 10^(-6/20) = 0.50119; the zero tolerance makes 0 dB exactly 1.
    const Case cases[] = {
        {0.0, 1.0, 0.0},
        {-6.0, 0.5011872336272722, 1e-15},
        {6.0, 1.9952623149688795, 1e-14},
        {-20.0, 0.1, 1e-16},
        {40.0, 100.0, 1e-12},
        {-59.9, 0.0010115794542598982, 1e-18},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (decibelsToGain (c.dB), c.gain, c.tolerance) << c.dB << " dB";
    // A whole number of doublings is exact.
    EXPECT_EQ (decibelsToGain (kDecibelsPerDoubling), 2.0);
    EXPECT_EQ (decibelsToGain (-3.0 * kDecibelsPerDoubling), 0.125);
}

TEST (Decibels, LevelSixtyDecibelsDownIsSilentAndJustAboveIsNot)
{
    // The plain formula would give 0.001 at -60 dB, so this pins the drop to near silence.
    EXPECT_LT (levelToGain (-60.0), 1e-49);
    EXPECT_GT (levelToGain (-60.0), 0.0) << "never exactly zero";
    EXPECT_LT (levelToGain (-80.0), 1e-49);
    EXPECT_NEAR (levelToGain (-59.9), 0.001, 0.00002);
    EXPECT_EQ (levelToGain (-6.0), decibelsToGain (-6.0));
    EXPECT_EQ (levelToGain (0.0), 1.0);
}
