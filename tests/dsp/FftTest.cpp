/*
 * Tests the FFT against two references computed here: the defining sum, which must agree within a
 * tolerance, and a plain radix-2 transform, which must agree exactly. Most tests go through the
 * transformed helper on complex vectors, while the exact one fills separate real and imaginary
 * arrays itself and runs the transform in place. A round trip and a pure tone check the scaling
 * and the placing of bins.
 */
#include "dsp/Fft.h"
#include "support/FftOfComplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using tolvakor::Fft;
using tolvakor::testing::Complex;
using tolvakor::testing::transformed;
constexpr double kTwoPi = 6.283185307179586;

// The textbook O(N^2) sum, for reference.
std::vector<Complex> slowDft (const std::vector<Complex>& x, double sign)
{
    const auto n = x.size();
    std::vector<Complex> out (n);
    // The angle depends only on k * j modulo n, so taking the remainder keeps it within one turn
    // and its rounding error small. With n = 8, k = 3 and j = 5, 15 becomes 7.
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar (1.0, sign * kTwoPi * static_cast<double> ((k * j) % n) /
                                                  static_cast<double> (n));
    return out;
}

std::vector<Complex> testSignal (int n)
{
    std::vector<Complex> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = {std::sin (0.37 * i * i + 1.0), std::cos (1.3 * i) - 0.25};
    return x;
}

// The textbook radix-2 on std::complex: the input reordered by swaps, a table of the N / 2
// twiddles e^(-2 pi i j / N) from sin and cos, each stage taking every (N / (2 h))-th entry,
// conjugated for the inverse.
void textbookTransform (std::vector<Complex>& data, bool inverse)
{
    const int n = static_cast<int> (data.size());
    int order = 0;
    // A size of 8 gives order 3. A size of 1 gives 0, and the loops below then leave the data as
    // it is.
    while ((1 << order) < n)
        ++order;
    for (int i = 0; i < n; ++i)
    {
        // r is i with its bits in reverse order: for n = 8, i = 3 (011) gives r = 6 (110).
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= ((i >> bit) & 1) << (order - 1 - bit);
        // Swapping only when r is the larger handles each pair once; without the test the second
        // visit would undo the first.
        if (r > i)
            std::swap (data[static_cast<size_t> (i)], data[static_cast<size_t> (r)]);
    }
    // For n = 1, n / 2 is 0, and the minimum keeps one entry in the table.
    std::vector<Complex> twiddles (static_cast<size_t> (std::max (1, n / 2)));
    const double step = -2.0 * 3.14159265358979323846 / static_cast<double> (n);
    for (size_t j = 0; j < twiddles.size(); ++j)
        twiddles[j] = {std::cos (step * static_cast<double> (j)),
                       std::sin (step * static_cast<double> (j))};

    for (int half = 1; half < n; half *= 2)
        for (int start = 0; start < n; start += 2 * half)
            for (int j = 0; j < half; ++j)
            {
                // With n = 8 and half = 2 the stride is 2, so j = 1 takes entry 2, the angle -pi /
                // 2.
                const auto& tw = twiddles[static_cast<size_t> (j * (n / (2 * half)))];
                const Complex w = inverse ? std::conj (tw) : tw;
                auto& a = data[static_cast<size_t> (start + j)];
                auto& b = data[static_cast<size_t> (start + j + half)];
                const Complex t (b.real() * w.real() - b.imag() * w.imag(),
                                 b.real() * w.imag() + b.imag() * w.real());
                // b is written while a still holds its old value; the other way round, b would
                // come out as the old a.
                b = a - t;
                a += t;
            }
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
            const auto fast = transformed (fft, x, inverse);
            const auto slow = slowDft (x, inverse ? 1.0 : -1.0);
            // Each bin sums n terms, so the allowed error grows with n.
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
    // Neither direction divides by the size, so going there and back multiplies the input by 2048.
    const auto y = transformed (fft, transformed (fft, x), true);
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (y[i] / 2048.0 - x[i]));
    EXPECT_LT (worst, 1e-14);
}

TEST (Fft, PureToneLandsInItsBinOnly)
{
    const Fft fft (11);
    std::vector<Complex> tone (2048);
    for (int i = 0; i < 2048; ++i)
        tone[static_cast<size_t> (i)] = std::cos (kTwoPi * 5.0 * i / 2048.0);
    const auto x = transformed (fft, tone);
    for (int k = 0; k < 2048; ++k)
    {
        // A real cosine splits evenly between bin 5 and its mirror, 2048 - 5 = 2043, each getting
        // half of 2048.
        const double expected = (k == 5 || k == 2043) ? 1024.0 : 0.0;
        EXPECT_NEAR (std::abs (x[static_cast<size_t> (k)]), expected, 1e-9) << "bin " << k;
    }
}

// Forward and inverse must give exactly what the textbook butterflies give, bit for bit, whatever
// the input and size, with four-lane vectors where the processor has them and with two-lane ones
// only: the spectrum meter's figures and the built tables rest on it.
TEST (Fft, GivesTheTextbookButterfliesResultsToTheBit)
{
    for (const int order : {0, 1, 2, 3, 4, 5, 10, 11})
        for (const bool inverse : {false, true})
            for (const bool quad : {true, false})
            {
                SCOPED_TRACE (testing::Message()
                              << "order " << order << (inverse ? ", inverse" : ", forward")
                              << (quad ? "" : ", two lanes"));
                const Fft fft (order, quad);
                const int n = fft.getSize();

                std::vector<Complex> expected (static_cast<size_t> (n));
                std::vector<double> re (expected.size()), im (expected.size());
                // The seed depends on the order alone, so both directions and both lane settings
                // get the same input.
                unsigned state = 12345u + static_cast<unsigned> (order);
                for (int i = 0; i < n; ++i)
                {
                    state = state * 1664525u + 1013904223u;
                    // The top 24 bits divided by 2^24 give a in [-0.5, 0.5). b is spread ten times
                    // wider, in [-5, 5), and is exactly zero at every third index.
                    const double a = static_cast<double> (state >> 8) / 16777216.0 - 0.5;
                    state = state * 1664525u + 1013904223u;
                    const double b =
                        i % 3 == 0 ? 0.0 : static_cast<double> (state >> 8) / 1677721.6 - 5.0;
                    expected[static_cast<size_t> (i)] = {a, b};
                    // The transform expects input i at slotOf (i), whereas the textbook version
                    // reorders its own data. Results need no such mapping: bin k is read at index
                    // k.
                    re[static_cast<size_t> (fft.slotOf (i))] = a;
                    im[static_cast<size_t> (fft.slotOf (i))] = b;
                }

                textbookTransform (expected, inverse);
                inverse ? fft.inverse (re.data(), im.data()) : fft.forward (re.data(), im.data());
                for (int k = 0; k < n; ++k)
                {
                    const auto at = static_cast<size_t> (k);
                    ASSERT_EQ (re[at], expected[at].real()) << "bin " << k;
                    ASSERT_EQ (im[at], expected[at].imag()) << "bin " << k;
                }
            }
}
