#pragma once

#include "dsp/DelayLine.h"

#include <algorithm>

namespace tolvakor
{
// A delay-based widener: the right channel is blended toward its own copy delayed by up to
// 20 ms (a Haas offset), R = R + (R(t - d) - R) x blend. The left channel is never changed.
class Widener
{
public:
    static constexpr double lineSeconds = 0.03;

    void prepare (double fs)
    {
        sampleRate = fs;
        line.resize (std::max (0, static_cast<int> (lineSeconds * fs)) + 8);
    }

    void clear() noexcept { line.clear(); }

    inline double process (double r) noexcept
    {
        line.write (r);
        if (!(timeMs > 0.0))
            return r;
        const auto delayed = line.read (timeMs * 0.001 * sampleRate);
        return r + (delayed - r) * blend;
    }

    DelayLine line;
    double sampleRate = 48000.0;
    double timeMs = 0.0;
    double blend = 1.0;
};
} // namespace tolvakor
