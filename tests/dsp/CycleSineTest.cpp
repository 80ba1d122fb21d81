#include "dsp/CycleSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using tolvakor::CycleSine;

TEST (CycleSine, FollowsTheLibrarysSineAndCosineAcrossTheCycleAndBeyond)
{
    // Within the rounding of 2 pi p itself (half a unit of 2 pi at most) on every quarter,
    // right at and beside the quarter cycles where the reduction turns, and on phases a
    // cycle either side of the one the oscillators keep.
    constexpr double twoPi = 6.283185307179586;
    std::mt19937 random (3);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> phases;
    for (int n = 0; n < 200000; ++n)
        phases.push_back (unit (random));
    for (int quarter = -8; quarter <= 8; ++quarter)
        for (double offset : {-1e-9, -1e-17, 0.0, 1e-17, 1e-9, 0.125, -0.125})
            phases.push_back (quarter * 0.25 + offset);
    for (int n = 0; n < 20000; ++n)
        phases.push_back (unit (random) * 4.0 - 2.0);
    for (const double p : phases)
    {
        const auto v = CycleSine::of (p);
        const double tolerance = std::fabs (p) <= 1.0 ? 1e-15 : 2e-15;
        ASSERT_NEAR (v.sine, std::sin (twoPi * p), tolerance) << "phase " << p;
        ASSERT_NEAR (v.cosine, std::cos (twoPi * p), tolerance) << "phase " << p;
    }
}

TEST (CycleSine, IsExactOnTheQuarterCycles)
{
    struct Case
    {
        double phase, sine, cosine;
    };
    const Case cases[] = {{0.0, 0.0, 1.0},   {0.25, 1.0, 0.0},  {0.5, 0.0, -1.0},
                          {0.75, -1.0, 0.0}, {1.0, 0.0, 1.0},   {-0.25, -1.0, 0.0},
                          {1.25, 1.0, 0.0},  {-0.5, 0.0, -1.0}, {2.75, -1.0, 0.0}};
    for (const auto& c : cases)
    {
        const auto v = CycleSine::of (c.phase);
        EXPECT_EQ (v.sine, c.sine) << "phase " << c.phase;
        EXPECT_EQ (v.cosine, c.cosine) << "phase " << c.phase;
    }
}

TEST (CycleSine, TheSineAloneIsTheSameBitsAsThePair)
{
    // Every quarter, its turning points and either side of them, and a random spread.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> spread (-3.0, 3.0);
    std::vector<double> phases;
    for (int quarter = -12; quarter <= 12; ++quarter)
        for (double offset : {-0.125, -1e-9, -1e-17, 0.0, 1e-17, 1e-9, 0.1, 0.125})
            phases.push_back (quarter * 0.25 + offset);
    for (int n = 0; n < 100000; ++n)
        phases.push_back (spread (random));
    int differing = 0;
    for (const double p : phases)
    {
        const double alone = CycleSine::sineOf (p), pair = CycleSine::of (p).sine;
        differing += std::memcmp (&alone, &pair, sizeof alone) != 0;
    }
    EXPECT_EQ (differing, 0);
}

TEST (CycleSine, BothPolynomialsSideBySideGiveTheBitsOfEachAlone)
{
    // The reduced angles the quarters leave, their ends, zero of either sign, tiny angles and a
    // random spread.
    constexpr double eighth = 0.7853981633974483;
    std::vector<double> angles = {0.0, -0.0, eighth, -eighth, 1e-300, -1e-300, 1e-9, 0.5, -0.3};
    std::mt19937 random (5);
    std::uniform_real_distribution<double> spread (-eighth, eighth);
    for (int n = 0; n < 100000; ++n)
        angles.push_back (spread (random));
    int differing = 0;
    for (const double x : angles)
    {
        const double x2 = x * x;
        const auto both = CycleSine::polynomials (x, x2);
        const double sine = CycleSine::sinePolynomial (x, x2);
        const double cosine = CycleSine::cosinePolynomial (x2);
        const double pairSine = both[0], pairCosine = both[1];
        differing += std::memcmp (&sine, &pairSine, sizeof sine) != 0;
        differing += std::memcmp (&cosine, &pairCosine, sizeof cosine) != 0;
    }
    EXPECT_EQ (differing, 0);
}
