#pragma once

#include <array>
#include <cstddef>

namespace tolvakor
{
// Six-point Lagrange interpolation through the samples at i - 2 .. i + 3, evaluated at i + t
// (t in [0, 1)). The weight of node m is the product of (t - n) / (m - n) over the other five
// nodes n; in full:
//   w(-2) = -(t+1) t (t-1) (t-2) (t-3) / 120      w(1) =  (t+2) (t+1) t (t-2) (t-3) / 12
//   w(-1) =  (t+2) t (t-1) (t-2) (t-3) / 24       w(2) = -(t+2) (t+1) t (t-1) (t-3) / 24
//   w(0)  = -(t+2) (t+1) (t-1) (t-2) (t-3) / 12   w(3) =  (t+2) (t+1) t (t-1) (t-2) / 120
// At t = 0 the weights are exactly {0, 0, 1, 0, 0, 0}. The wavetable, the sub triangle bank and
// the chorus and widener delay lines all read with these weights.
inline std::array<double, 6> lagrangeWeights6 (double t) noexcept
{
    const double d[6] = {t + 2.0, t + 1.0, t, t - 1.0, t - 2.0, t - 3.0};

    // Products of all factors before and after each node.
    double before[6], after[6];
    before[0] = 1.0;
    for (int n = 1; n < 6; ++n)
        before[n] = before[n - 1] * d[n - 1];
    after[5] = 1.0;
    for (int n = 4; n >= 0; --n)
        after[n] = after[n + 1] * d[n + 1];

    constexpr double inverseDenominator[6] = {-1.0 / 120.0, 1.0 / 24.0,  -1.0 / 12.0,
                                              1.0 / 12.0,   -1.0 / 24.0, 1.0 / 120.0};
    std::array<double, 6> w {};
    for (int n = 0; n < 6; ++n)
        w[static_cast<size_t> (n)] = before[n] * after[n] * inverseDenominator[n];
    return w;
}

// The same weights for four fractions at once: w[m][k] is lagrangeWeights6 (t[k])[m], rounded
// exactly as there (the same products in the same order, lane by lane), so that the compiler
// can form the four side by side in vector registers.
inline void lagrangeWeights6x4 (const double (&t)[4], double (&w)[6][4]) noexcept
{
    constexpr double inverseDenominator[6] = {-1.0 / 120.0, 1.0 / 24.0,  -1.0 / 12.0,
                                              1.0 / 12.0,   -1.0 / 24.0, 1.0 / 120.0};
    double d[6][4], before[6][4], after[6][4];
    for (int k = 0; k < 4; ++k)
    {
        d[0][k] = t[k] + 2.0;
        d[1][k] = t[k] + 1.0;
        d[2][k] = t[k];
        d[3][k] = t[k] - 1.0;
        d[4][k] = t[k] - 2.0;
        d[5][k] = t[k] - 3.0;
        before[0][k] = 1.0;
        after[5][k] = 1.0;
    }
    for (int n = 1; n < 6; ++n)
        for (int k = 0; k < 4; ++k)
            before[n][k] = before[n - 1][k] * d[n - 1][k];
    for (int n = 4; n >= 0; --n)
        for (int k = 0; k < 4; ++k)
            after[n][k] = after[n + 1][k] * d[n + 1][k];
    for (int n = 0; n < 6; ++n)
        for (int k = 0; k < 4; ++k)
            w[n][k] = before[n][k] * after[n][k] * inverseDenominator[n];
}

// The same weights for as many fractions as a vector of type V holds (a GCC vector of doubles),
// lane by lane rounded exactly as lagrangeWeights6: w[m] holds node m's weight for every lane.
template <typename V>
inline void lagrangeWeights6Lanes (V t, V (&w)[6]) noexcept
{
    constexpr double inverseDenominator[6] = {-1.0 / 120.0, 1.0 / 24.0,  -1.0 / 12.0,
                                              1.0 / 12.0,   -1.0 / 24.0, 1.0 / 120.0};
    const V d[6] = {t + 2.0, t + 1.0, t, t - 1.0, t - 2.0, t - 3.0};
    V before[6], after[6];
    before[0] = V {} + 1.0;
    for (int n = 1; n < 6; ++n)
        before[n] = before[n - 1] * d[n - 1];
    after[5] = before[0];
    for (int n = 4; n >= 0; --n)
        after[n] = after[n + 1] * d[n + 1];
    for (int n = 0; n < 6; ++n)
        w[n] = before[n] * after[n] * inverseDenominator[n];
}

// Reads a periodic table whose length is a power of two (mask = length - 1) at integer index i
// and fraction t; every index wraps, negative ones included.
template <typename Sample>
inline double readPeriodic6 (const Sample* table, int mask, int i,
                             const std::array<double, 6>& w) noexcept
{
    double sum = 0.0;
    for (int n = 0; n < 6; ++n)
        sum += w[static_cast<size_t> (n)] * static_cast<double> (table[(i - 2 + n) & mask]);
    return sum;
}
} // namespace tolvakor
