#include "dsp/Exp2Polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using tolvakor::exp2Polynomial;

TEST (Exp2Polynomial, FollowsTheLibrarysExp2WithinAFewUnitsInTheLastPlace)
{
    // Every range the cutoff's octaves can take and far beyond, with the halves where the split
    // at the nearest integer turns.
    std::mt19937 random (5);
    std::uniform_real_distribution<double> wide (-60.0, 60.0);
    for (int n = 0; n < 200000; ++n)
    {
        const double x = n % 2 == 0 ? wide (random) : std::round (wide (random)) + 0.5;
        const double expected = std::exp2 (x);
        ASSERT_NEAR (exp2Polynomial (x), expected, expected * 5e-16) << "x " << x;
    }
}

TEST (Exp2Polynomial, IsExactOnIntegersAndLimitedFarOut)
{
    for (int n = -60; n <= 60; ++n)
        EXPECT_EQ (exp2Polynomial (n), std::ldexp (1.0, n)) << n;
    EXPECT_EQ (exp2Polynomial (1e9), std::ldexp (1.0, 1000));
    EXPECT_EQ (exp2Polynomial (-1e9), std::ldexp (1.0, -1000));
    EXPECT_EQ (exp2Polynomial (std::numeric_limits<double>::infinity()), std::ldexp (1.0, 1000));
    EXPECT_EQ (exp2Polynomial (std::numeric_limits<double>::quiet_NaN()), 1.0);
}
