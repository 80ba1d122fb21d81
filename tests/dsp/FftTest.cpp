#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tolvakor::Fft;
constexpr double kTwoPi = 6.283185307179586;

// The textbook O(N^2) sum, for reference.
std::vector<Fft::Complex> slowDft (const std::vector<Fft::Complex>& x, double sign)
{
    const auto n = x.size();
    std::vector<Fft::Complex> out (n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar (1.0, sign * kTwoPi * static_cast<double> ((k * j) % n) /
                                                  static_cast<double> (n));
    return out;
}

std::vector<Fft::Complex> testSignal (int n)
{
    std::vector<Fft::Complex> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = {std::sin (0.37 * i * i + 1.0), std::cos (1.3 * i) - 0.25};
    return x;
}
} // namespace

TEST (Fft, ForwardAndInverseMatchTheDefiningSumsForEverySmallSize)
{
    for (int order = 0; order <= 9; ++order)
    {
        const Fft fft (order);
        const int n = fft.getSize();
        ASSERT_EQ (n, 1 << order);
        const auto x = testSignal (n);

        for (bool inverse : {false, true})
        {
            auto fast = x;
            inverse ? fft.inverse (fast.data()) : fft.forward (fast.data());
            const auto slow = slowDft (x, inverse ? 1.0 : -1.0);
            for (int k = 0; k < n; ++k)
                EXPECT_LT (std::abs (fast[static_cast<size_t> (k)] - slow[static_cast<size_t> (k)]),
                           1e-11 * n)
                    << "order " << order << " bin " << k << (inverse ? " inverse" : " forward");
        }
    }
}

TEST (Fft, RoundTripReturnsTheInputScaledBySize)
{
    const Fft fft (11);
    const auto x = testSignal (2048);
    auto y = x;
    fft.forward (y.data());
    fft.inverse (y.data());
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (y[i] / 2048.0 - x[i]));
    EXPECT_LT (worst, 1e-14);
}

TEST (Fft, PureToneLandsInItsBinOnly)
{
    const Fft fft (11);
    std::vector<Fft::Complex> x (2048);
    for (int i = 0; i < 2048; ++i)
        x[static_cast<size_t> (i)] = std::cos (kTwoPi * 5.0 * i / 2048.0);
    fft.forward (x.data());
    for (int k = 0; k < 2048; ++k)
    {
        const double expected = (k == 5 || k == 2043) ? 1024.0 : 0.0;
        EXPECT_NEAR (std::abs (x[static_cast<size_t> (k)]), expected, 1e-9) << "bin " << k;
    }
}
