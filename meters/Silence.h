#pragma once

#include "dsp/Biquad.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvakor
{
// A filter whose memory is zero gives exactly zero for an input of zero and stays so; a hop of
// silence through such filters can be left out. (A zero's sign in the memory can never reach a
// non-zero result, so either sign counts.)
inline bool holdsNothing (const Biquad& b) noexcept { return b.z1 == 0.0 && b.z2 == 0.0; }

// Every sample is zero of either sign. The bits are gathered without a branch (a NaN has bits
// set too), which lets the compiler check several samples at a time; a run of them at a time,
// so that sound, which usually shows in the first run, is not read to its end.
inline bool isSilence (const float* samples, int count) noexcept
{
    const auto bitsOf = [samples] (int from, int to) noexcept
    {
        std::uint32_t bits = 0;
        for (int i = from; i < to; ++i)
        {
            std::uint32_t b;
            std::memcpy (&b, samples + i, sizeof b);
            bits |= b << 1;
        }
        return bits;
    };
    constexpr int run = 64;
    int start = 0;
    for (; start + run <= count; start += run)
        if (bitsOf (start, start + run) != 0)
            return false;
    return bitsOf (start, count) == 0;
}

// Fed silence, a filter's memory decays towards zero but, rounded at every step, may never get
// there: it can settle into a cycle among the smallest numbers there are, which also makes every
// step slow. A value this small (300 dB below full scale, its square far below every floor the
// meters show) is taken as the zero it stands for.
constexpr double inaudible = 1e-15;

inline void settle (Biquad& b) noexcept
{
    if (std::abs (b.z1) < inaudible && std::abs (b.z2) < inaudible)
        b.clearState();
}
} // namespace tolvakor
