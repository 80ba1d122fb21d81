#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvakor
{
// One 2x up/down stage built on a linear-phase half-band FIR of Taps taps (Taps = 4 m + 1).
// Its centre tap is 0.5 and every other even tap is 0, so only the Taps / 2 odd taps are
// stored (offsets -(Taps-3)/2 .. +(Taps-3)/2 from the centre, all odd).
// Up: each input x[n] yields the even output x[n - D] (D = (Taps - 1) / 4, the centre tap times
// the gain of 2) and the odd output 2 sum_i coef[i] x[n - i]. Down: the two outer-rate samples
// c (even phase) and d (odd phase) give 0.5 c[n - D] + sum_i coef[i] d[n - 1 - i].
// Each direction delays by D outer-rate samples.
// Taps: Kaiser-windowed sinc(m / 2) / 2 with beta = 10, scaled so that the odd taps sum to
// exactly 0.5 (unit gain at DC together with the centre tap).
// All delay lines are fixed arrays with count-down indices; each convolution runs as two
// contiguous stretches around the wrap point instead of taking a modulo per tap.
template <int Taps>
class Oversampler2x
{
    static_assert (Taps % 4 == 1 && Taps > 4, "a half-band filter has 4 m + 1 taps");

public:
    static constexpr int kOddTaps = (Taps - 1) / 2; // 48 for 97 taps
    static constexpr int kDelay = kOddTaps / 2;     // 24
    static constexpr int kEvenLength = kDelay + 1;  // 25
    static constexpr int kOddLength = kOddTaps + 1; // 49

    Oversampler2x() noexcept { buildCoefficients (0.0); }

    // The taps do not depend on the rate; the argument is there for symmetry with prepare().
    void buildCoefficients (double /*sampleRate*/) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr double i0OfBeta = 2815.7166284662553; // I0(10)
        constexpr double halfSpan = (Taps - 1) / 2;     // 48 for 97 taps
        double sum = 0.0;
        for (int i = 0; i < kOddTaps; ++i)
        {
            const double m = 2.0 * i - (kOddTaps - 1);
            const double ideal = std::sin (m * pi / 2.0) / (m * pi);
            const double z =
                10.0 * std::sqrt (std::max (0.0, 1.0 - (m / halfSpan) * (m / halfSpan)));
            coef[static_cast<size_t> (i)] = ideal * besselI0 (z) / i0OfBeta;
            sum += coef[static_cast<size_t> (i)];
        }
        if (sum != 0.0)
            for (auto& c : coef)
                c *= 0.5 / sum;
    }

    void reset() noexcept
    {
        history.fill (0.0);
        evenDelay.fill (0.0);
        oddDelay.fill (0.0);
        historyIndex = 0;
        evenIndex = 0;
        oddIndex = 0;
    }

    // One outer-rate sample in and out; inner(v) runs on each of the two inner-rate samples.
    template <typename Inner>
    inline double process (double x, Inner&& inner) noexcept
    {
        historyIndex = historyIndex == 0 ? kOddTaps - 1 : historyIndex - 1;
        history[static_cast<size_t> (historyIndex)] = x;
        const double even = history[static_cast<size_t> ((historyIndex + kDelay) % kOddTaps)];
        const double odd = 2.0 * convolve (history.data(), kOddTaps, historyIndex);

        const double c = inner (even);
        const double d = inner (odd);

        evenIndex = evenIndex == 0 ? kEvenLength - 1 : evenIndex - 1;
        evenDelay[static_cast<size_t> (evenIndex)] = c;
        oddIndex = oddIndex == 0 ? kOddLength - 1 : oddIndex - 1;
        oddDelay[static_cast<size_t> (oddIndex)] = d;

        const int oldestEven = evenIndex + kDelay < kEvenLength ? evenIndex + kDelay
                                                                : evenIndex + kDelay - kEvenLength;
        const int firstOdd = oddIndex + 1 < kOddLength ? oddIndex + 1 : 0;
        return 0.5 * evenDelay[static_cast<size_t> (oldestEven)] +
               convolve (oddDelay.data(), kOddLength, firstOdd);
    }

    std::array<double, kOddTaps> coef {};
    std::array<double, kOddTaps> history {};
    int historyIndex = 0;
    std::array<double, kEvenLength> evenDelay {};
    int evenIndex = 0;
    std::array<double, kOddLength> oddDelay {};
    int oddIndex = 0;

private:
    // sum_i coef[i] * line[(start + i) mod length] for i = 0 .. kOddTaps - 1, as two contiguous
    // stretches on either side of the wrap point.
    inline double convolve (const double* line, int length, int start) const noexcept
    {
        const int firstRun = std::min (kOddTaps, length - start);
        return dot (coef.data(), line + start, firstRun) +
               dot (coef.data() + firstRun, line + start + firstRun - length, kOddTaps - firstRun);
    }

    // Four partial sums, so that the additions do not wait for each other.
    static inline double dot (const double* a, const double* b, int count) noexcept
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
            s2 += a[i + 2] * b[i + 2];
            s3 += a[i + 3] * b[i + 3];
        }
        for (; i < count; ++i)
            s0 += a[i] * b[i];
        return (s0 + s1) + (s2 + s3);
    }

    static double besselI0 (double z) noexcept
    {
        // sum over k = 0..39 of ((z/2)^k / k!)^2
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (z / 2.0) / k;
            sum += term * term;
        }
        return sum;
    }
};
} // namespace tolvakor
