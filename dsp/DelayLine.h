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

    inline double read (double d) const noexcept
    {
        const auto n = length();
        if (n < 6)
            return 0.0;
        d = d < 2.0 ? 2.0 : std::min (static_cast<double> (n - 4), d);
        const auto latest = (writeIndex == 0 ? n : writeIndex) - 1;
        // latest - d lies in (-n, n): one turn of the ring at most brings it into [0, n).
        auto q = static_cast<double> (latest) - d;
        if (q < 0.0)
            q += n;
        auto i = static_cast<int> (q);
        const auto t = q - i;
        i = i >= n ? i - n : i;
        const auto w = lagrangeWeights6 (t);
        const double* const x = buffer.data();
        auto sum = 0.0;
        if (i >= 2 && i + 3 < n) // the six points lie side by side
        {
            for (int m = 0; m < 6; ++m)
                sum += w[static_cast<std::size_t> (m)] * x[i - 2 + m];
            return sum;
        }
        for (int m = 0; m < 6; ++m)
        {
            auto k = i - 2 + m;
            k = k < 0 ? k + n : (k >= n ? k - n : k);
            sum += w[static_cast<std::size_t> (m)] * x[k];
        }
        return sum;
    }

    std::vector<double> buffer;
    int writeIndex = 0;
};
} // namespace tolvakor
