#pragma once

#include "dsp/Lagrange6.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tolvakor
{
// A circular delay line read at a fractional delay d: the sample written d samples before the
// latest write, interpolated by six-point Lagrange. d is held inside [2, length - 4], so the
// six points around it are always samples of the line's own past.
class DelayLine
{
public:
    // Sizes and silences the line; called on a sample-rate change only, never per block.
    void resize (int newLength)
    {
        buffer.assign (static_cast<size_t> (std::max (newLength, 0)), 0.0);
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0);
        writeIndex = 0;
    }

    int length() const noexcept { return static_cast<int> (buffer.size()); }

    inline void write (double x) noexcept
    {
        if (buffer.empty())
            return;
        buffer[static_cast<size_t> (writeIndex)] = x;
        writeIndex = writeIndex + 1 == length() ? 0 : writeIndex + 1;
    }

    // Where a delay of d samples reads: the ring position of the point it starts after and the
    // fraction t toward the next. Only for a line of six samples or more.
    struct Place
    {
        int index;
        double t;
    };

    inline Place place (double d) const noexcept
    {
        const auto n = length();
        d = d < 2.0 ? 2.0 : std::min (static_cast<double> (n - 4), d);
        const auto latest = (writeIndex == 0 ? n : writeIndex) - 1;
        // latest - d lies in (-n, n): one turn of the ring at most brings it into [0, n).
        auto q = static_cast<double> (latest) - d;
        if (q < 0.0)
            q += n;
        auto i = static_cast<int> (q);
        const auto t = q - i;
        i = i >= n ? i - n : i;
        return {i, t};
    }

    // The six points around ring position i weighted by w[0 .. 5], w[m] taken every `stride`
    // values (several reads' weights side by side).
    inline double sum (int i, const double* w, int stride = 1) const noexcept
    {
        const auto n = length();
        const double* const x = buffer.data();
        auto total = 0.0;
        if (i >= 2 && i + 3 < n) // the six points lie side by side
        {
            for (int m = 0; m < 6; ++m)
                total += w[m * stride] * x[i - 2 + m];
            return total;
        }
        for (int m = 0; m < 6; ++m)
        {
            auto k = i - 2 + m;
            k = k < 0 ? k + n : (k >= n ? k - n : k);
            total += w[m * stride] * x[k];
        }
        return total;
    }

    inline double read (double d) const noexcept
    {
        if (length() < 6)
            return 0.0;
        const auto at = place (d);
        return sum (at.index, lagrangeWeights6 (at.t).data());
    }

    std::vector<double> buffer;
    int writeIndex = 0;
};
} // namespace tolvakor
