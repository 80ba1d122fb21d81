/*
 * Holds phaseFraction to the exact bits of x minus its floor, over chosen edge values and 100000
 * random ones from a fixed seed, so a failure repeats on the next run.
 */
#include "engine/PhaseFraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST (PhaseFraction, GivesTheBitsOfTakingAwayTheFloor)
{
    // The phases a voice wraps, the ends of the range truncation serves, and everything the
    // library's floor must still take: zero of either sign, negatives, huge values, infinities
    // and NaN.
    constexpr double twoTo52 = 4503599627370496.0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Just below 2^52 doubles are 0.5 apart, and from there on they are whole numbers, so the
    // fraction is zero. At -1e-300 the floor is -1 and the difference rounds to exactly 1.0, so a
    // negative input can give a result of one.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  1e-300,
                                  0.25,
                                  std::nextafter (1.0, 0.0),
                                  1.0,
                                  std::nextafter (1.0, 2.0),
                                  1.75,
                                  3.5,
                                  std::nextafter (twoTo52, 0.0),
                                  twoTo52 - 0.5,
                                  twoTo52,
                                  twoTo52 * 3.0,
                                  1e300,
                                  -1e-300,
                                  -0.25,
                                  -1.0,
                                  -1.75,
                                  -twoTo52 - 2.0,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random (17);
    std::uniform_real_distribution<double> spread (-4.0, 8.0);
    for (int n = 0; n < 100000; ++n)
        values.push_back (spread (random));
    for (const double x : values)
    {
        const double expected = x - std::floor (x), got = tolvakor::phaseFraction (x);
        // Comparing bytes tells -0.0 from 0.0 and lets NaN match NaN; with == the first pair would
        // pass and the second would fail.
        EXPECT_EQ (std::memcmp (&expected, &got, sizeof got), 0) << "x = " << x;
    }
}
