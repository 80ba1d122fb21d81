#pragma once

#include "dsp/Biquad.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace tolvakor
{
// A filter whose memory is zero gives exactly zero for an input of zero and stays so; a hop of
// silence through such filters can be left out. (A zero's sign in the memory can never reach a
// non-zero result, so either sign counts.)
inline bool holdsNothing (const Biquad& b) noexcept { return b.z1 == 0.0 && b.z2 == 0.0; }

inline bool isSilence (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}
} // namespace tolvakor
