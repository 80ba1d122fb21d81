#pragma once

#include "dsp/DelayLine.h"

#include <algorithm>
#include <array>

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
        if (line.length() < 6)
            return r + (0.0 - r) * blend;
        // A held delay reads at the same few fractions sample after sample: their weights are
        // made again only when the fraction changes.
        const auto at = line.place (timeMs * 0.001 * sampleRate);
        if (!(at.t == weightsFor))
        {
            weightsFor = at.t;
            weights = lagrangeWeights6 (at.t);
        }
        const auto delayed = line.sum (at.index, weights.data());
        return r + (delayed - r) * blend;
    }

    DelayLine line;
    double sampleRate = 48000.0;
    double timeMs = 0.0;
    double blend = 1.0;

private:
    double weightsFor = -1.0;
    std::array<double, 6> weights {};
};
} // namespace tolvakor
