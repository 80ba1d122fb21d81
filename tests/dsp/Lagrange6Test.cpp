#include "dsp/Lagrange6.h"

#include <gtest/gtest.h>

#include <random>

TEST (Lagrange6, FourSetsOfWeightsAtOnceAreEachTheSingleSetBitForBit)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int round = 0; round < 2000; ++round)
    {
        double t[4];
        for (auto& x : t)
            x = round % 10 == 0 ? 0.0 : unit (random);
        double w[6][4];
        tolvakor::lagrangeWeights6x4 (t, w);
        for (int k = 0; k < 4; ++k)
        {
            const auto single = tolvakor::lagrangeWeights6 (t[k]);
            for (int m = 0; m < 6; ++m)
                ASSERT_EQ (w[m][k], single[static_cast<size_t> (m)])
                    << "t " << t[k] << ", node " << m;
        }
    }
}

TEST (Lagrange6, WeightsInVectorLanesAreEachTheSingleSetBitForBit)
{
    typedef double Pair __attribute__ ((vector_size (16)));
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int round = 0; round < 2000; ++round)
    {
        const Pair t = {round % 10 == 0 ? 0.0 : unit (random), unit (random)};
        Pair w[6];
        tolvakor::lagrangeWeights6Lanes (t, w);
        for (int k = 0; k < 2; ++k)
        {
            const auto single = tolvakor::lagrangeWeights6 (t[k]);
            for (int m = 0; m < 6; ++m)
                ASSERT_EQ (w[m][k], single[static_cast<size_t> (m)])
                    << "t " << t[k] << ", node " << m;
        }
    }
}
