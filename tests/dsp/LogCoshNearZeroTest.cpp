#include "dsp/LogCoshNearZero.h"
#include "dsp/DistortionCurves.h"
#include "dsp/DoublePair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using tolvakor::curves::kLogCoshNearZeroLimit;
using tolvakor::curves::logCoshNearZero;

namespace
{
// ln cosh x in long double, without the cancellation of ln(cosh x) near zero:
// cosh x - 1 = 2 sinh^2(x / 2).
long double exactLogCosh (double x)
{
    const long double s = std::sinh (static_cast<long double> (x) * 0.5L);
    return std::log1p (2.0L * s * s);
}

std::vector<double> nearZeroValues()
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> within (-kLogCoshNearZeroLimit, kLogCoshNearZeroLimit);
    std::uniform_real_distribution<double> exponent (-40.0, 0.0);
    std::vector<double> values;
    for (int n = 0; n < 100000; ++n)
        values.push_back (within (random));
    for (int n = 0; n < 20000; ++n)
        values.push_back (kLogCoshNearZeroLimit * std::exp2 (exponent (random)));
    for (double x : {1e-300, 1e-160, 1e-8, 0.125, 0.25, 0.375,
                     std::nextafter (kLogCoshNearZeroLimit, 0.0), kLogCoshNearZeroLimit})
    {
        values.push_back (x);
        values.push_back (-x);
    }
    return values;
}
} // namespace

// Within 4 units in the last place of ln cosh itself over the whole range, down to the
// smallest inputs, where the exp and log1p form is left with an error of ln 2's last place.
TEST (LogCoshNearZero, FollowsLnCoshToItsLastPlaces)
{
    for (const double x : nearZeroValues())
    {
        const double want = static_cast<double> (exactLogCosh (x));
        const double ulp = std::max (want * 0x1p-52, 0x1p-1074);
        ASSERT_LE (std::abs (logCoshNearZero (x) - want), 4.0 * ulp) << "ln cosh of " << x;
    }
}

// The antiderivative's difference quotients stay the tanh: over the same inputs, the
// polynomial and the curves' general form give the same quotient within what the general
// form's own error (ln 2's last place over the step) allows, on both sides of zero.
TEST (LogCoshNearZero, ItsDifferenceQuotientsAreTheTanhs)
{
    for (const double step : {1e-3, 1e-5})
        for (double x = -kLogCoshNearZeroLimit; x + step <= kLogCoshNearZeroLimit; x += 0.00937)
        {
            const double quotient = (logCoshNearZero (x + step) - logCoshNearZero (x)) / step;
            const double exact =
                static_cast<double> ((exactLogCosh (x + step) - exactLogCosh (x)) / step);
            const double general =
                (tolvakor::curves::logCoshShifted<tolvakor::curves::ScalarMaths> (x + step) -
                 tolvakor::curves::logCoshShifted<tolvakor::curves::ScalarMaths> (x)) /
                step;
            ASSERT_LE (std::abs (quotient - exact), 4e-16 / step) << x << " step " << step;
            ASSERT_LE (std::abs (quotient - general), 4e-16 / step) << x << " step " << step;
        }
}

TEST (LogCoshNearZero, IsEvenAndExactlyZeroAtZero)
{
    EXPECT_EQ (logCoshNearZero (0.0), 0.0);
    EXPECT_EQ (logCoshNearZero (-0.0), 0.0);
    for (const double x : nearZeroValues())
        ASSERT_EQ (logCoshNearZero (x), logCoshNearZero (-x)) << x;
}

// The kernels take it a register of lanes at a time: each lane is the scalar result, bit for bit.
TEST (LogCoshNearZero, EachVectorLaneIsTheScalarResult)
{
    const double values[] = {0.0, 1e-9, -0.03, 0.2, -0.4999, kLogCoshNearZeroLimit};
    for (const double a : values)
        for (const double b : values)
        {
            const tolvakor::DoublePair lanes = logCoshNearZero (tolvakor::DoublePair {a, b});
            EXPECT_EQ (lanes[0], logCoshNearZero (a)) << a << " beside " << b;
            EXPECT_EQ (lanes[1], logCoshNearZero (b)) << b << " beside " << a;
        }
}
