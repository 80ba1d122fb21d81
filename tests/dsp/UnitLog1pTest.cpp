#include "dsp/UnitLog1p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using tolvakor::curves::log1pOfUnit;

// Within 4 units in the last place of the library's log1p over the whole unit interval: random
// values, the exponentials the tanh's antiderivative feeds it (exp(-2|v|) up to |v| = 400),
// the ends, the smallest numbers, and both sides of the split at sqrt 2 - 1.
TEST (UnitLog1p, FollowsTheLibrarysLog1pOnTheUnitInterval)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> values;
    for (int n = 0; n < 200000; ++n)
        values.push_back (unit (random));
    for (int n = 0; n < 200000; ++n)
        values.push_back (std::exp (-800.0 * unit (random)));
    const double split = std::sqrt (2.0) - 1.0;
    for (double z :
         {0.0, 1.0, 0x1p-1074, 0x1p-1022, 1e-300, 1e-17, 1e-9, 0.5, split,
          std::nextafter (split, 0.0), std::nextafter (split, 1.0), std::nextafter (1.0, 0.0)})
        values.push_back (z);
    for (const double z : values)
    {
        const double want = std::log1p (z);
        const double ulp = std::max (std::abs (want) * 0x1p-52, 0x1p-1074);
        ASSERT_LE (std::abs (log1pOfUnit (z) - want), 4.0 * ulp) << "log1p of " << z;
    }
}

TEST (UnitLog1p, IsExactAtZeroAndOne)
{
    EXPECT_EQ (log1pOfUnit (0.0), 0.0);
    EXPECT_DOUBLE_EQ (log1pOfUnit (1.0), std::log (2.0));
}
