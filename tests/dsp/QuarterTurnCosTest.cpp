#include "dsp/QuarterTurnCos.h"
#include "dsp/DoublePair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using tolvakor::curves::cosOfQuarterTurns;

namespace
{
// cos(pi v / 2) has a period of 4 in v, and v less a multiple of 4 near it is exact in doubles;
// what is left goes to the long double cosine.
long double exactCos (double v)
{
    const double u = v - 4.0 * std::nearbyint (v * 0.25);
    return cosl (static_cast<long double> (u) * 1.5707963267948966192313216916397514L);
}
} // namespace

// Within 1e-15 of the exact cos(pi v / 2) (a few units in the last place of 1) over the sine
// fold's arguments: random values, every whole number of quarter turns with its neighbours on
// either side, where the fold of the turns changes, and far out.
TEST (QuarterTurnCos, FollowsTheExactCosine)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> wide (-60.0, 60.0);
    std::vector<double> values;
    for (int n = 0; n < 300000; ++n)
        values.push_back (wide (random));
    for (int k = -12; k <= 12; ++k)
        for (const double v : {static_cast<double> (k), k + 0.5})
        {
            values.push_back (v);
            values.push_back (std::nextafter (v, -1e9));
            values.push_back (std::nextafter (v, 1e9));
        }
    for (const double v : {1e-300, -1e-12, 1e3 + 0.25, -4096.75, 123456.5})
        values.push_back (v);
    for (const double v : values)
        ASSERT_NEAR (static_cast<double> (cosOfQuarterTurns (v) - exactCos (v)), 0.0, 1e-15)
            << "cos of " << v << " quarter turns";
}

// The sine fold's antiderivative is divided by input steps down to 1e-7: across each place where
// the turns are counted or folded (every whole number of quarters), the difference quotient must
// be the exact curve's, to what the doubles' rounding allows there (1e-16 / 1e-7). A step in the
// curve of even 1e-13 at one of them would show as 1e-6.
TEST (QuarterTurnCos, ItsDifferenceQuotientsHoldAcrossEveryQuarter)
{
    for (int k = -9; k <= 9; ++k)
        for (const double h : {1e-7, 3e-7, 1e-5})
            for (const double offset : {0.0, 0.3, -0.7})
            {
                const double a = k - offset * h, b = a + h;
                const double step = b - a;
                const double quotient = (cosOfQuarterTurns (b) - cosOfQuarterTurns (a)) / step;
                const long double exact = (exactCos (b) - exactCos (a)) / step;
                EXPECT_NEAR (quotient, static_cast<double> (exact), 4e-9)
                    << "between " << a << " and " << b;
            }
}

// The kernels run it on vectors: every lane is what the scalar call gives for its value, bit for
// bit, whichever turn and side of the fold its neighbour is on.
TEST (QuarterTurnCos, EachVectorLaneIsTheScalarResult)
{
    const double values[] = {0.0, -0.0, 0.4, -1.0, 1.9999999, 2.0, 2.5, -3.0, 7.25, -31.5};
    for (const double a : values)
        for (const double b : values)
        {
            const tolvakor::DoublePair lanes = cosOfQuarterTurns (tolvakor::DoublePair {a, b});
            EXPECT_EQ (lanes[0], cosOfQuarterTurns (a)) << a << " beside " << b;
            EXPECT_EQ (lanes[1], cosOfQuarterTurns (b)) << b << " beside " << a;
        }
}
