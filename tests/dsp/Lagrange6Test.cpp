#include "dsp/Lagrange6.h"
#include "dsp/DoublePair.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Whether weightOf (m, k), node m's weight in lane k, is for every lane what the single set gives
// for that lane's fraction, bit for bit.
template <typename WeightOf>
testing::AssertionResult eachLaneIsTheSingleSet (const double* t, int lanes, WeightOf weightOf)
{
    for (int k = 0; k < lanes; ++k)
    {
        const auto single = tolvakor::lagrangeWeights6 (t[k]);
        for (int m = 0; m < 6; ++m)
            if (!(weightOf (m, k) == single[static_cast<size_t> (m)]))
                return testing::AssertionFailure()
                       << "t " << t[k] << ", node " << m << ": " << weightOf (m, k) << " against "
                       << single[static_cast<size_t> (m)];
    }
    return testing::AssertionSuccess();
}

// Fractions in [0, 1), with every tenth round's fractions (all of them, or the first lane's)
// exactly 0, where the weights are a one and zeros.
struct Fractions
{
    explicit Fractions (unsigned seed)
        : random (seed)
    {
    }
    double next (bool zero) { return zero ? 0.0 : unit (random); }

    std::mt19937 random;
    std::uniform_real_distribution<double> unit {0.0, 1.0};
};

constexpr int rounds = 2000;
} // namespace

TEST (Lagrange6, FourSetsOfWeightsAtOnceAreEachTheSingleSetBitForBit)
{
    Fractions fractions (3);
    for (int round = 0; round < rounds; ++round)
    {
        double t[4];
        for (auto& x : t)
            x = fractions.next (round % 10 == 0);
        double w[6][4];
        tolvakor::lagrangeWeights6x4 (t, w);
        ASSERT_TRUE (eachLaneIsTheSingleSet (t, 4, [&] (int m, int k) { return w[m][k]; }));
    }
}

TEST (Lagrange6, WeightsInVectorLanesAreEachTheSingleSetBitForBit)
{
    Fractions fractions (5);
    for (int round = 0; round < rounds; ++round)
    {
        const double first = fractions.next (round % 10 == 0);
        const double t[2] = {first, fractions.next (false)};
        tolvakor::DoublePair w[6];
        tolvakor::lagrangeWeights6Lanes (tolvakor::DoublePair {t[0], t[1]}, w);
        ASSERT_TRUE (eachLaneIsTheSingleSet (t, 2, [&] (int m, int k) { return w[m][k]; }));
    }
}
