#pragma once

#include "dsp/Biquad.h"
#include "dsp/DoubleQuad.h"

namespace tolvakor
{
// Four filters run side by side as the lanes of one AVX2 vector, each lane doing what
// Biquad::process does in the same order. Loaded from the four filters before a run of samples
// and stored back after it; only for functions compiled for AVX2, into which all of it is
// inlined.
struct BiquadQuad
{
    DoubleQuad b0, b1, b2, a1, a2, z1, z2;

    [[gnu::always_inline]] static inline BiquadQuad of (const Biquad& p, const Biquad& q,
                                                        const Biquad& r, const Biquad& s) noexcept
    {
        return {DoubleQuad {p.b0, q.b0, r.b0, s.b0}, DoubleQuad {p.b1, q.b1, r.b1, s.b1},
                DoubleQuad {p.b2, q.b2, r.b2, s.b2}, DoubleQuad {p.a1, q.a1, r.a1, s.a1},
                DoubleQuad {p.a2, q.a2, r.a2, s.a2}, DoubleQuad {p.z1, q.z1, r.z1, s.z1},
                DoubleQuad {p.z2, q.z2, r.z2, s.z2}};
    }

    // By reference: by value, a four-lane vector would take a different calling convention with
    // AVX than without. Always inlined into the AVX2 functions that use it.
    [[gnu::always_inline]] inline void process (DoubleQuad& x) noexcept
    {
        const DoubleQuad y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        x = y;
    }

    [[gnu::always_inline]] inline void storeInto (Biquad& p, Biquad& q, Biquad& r,
                                                  Biquad& s) const noexcept
    {
        p.z1 = z1[0];
        q.z1 = z1[1];
        r.z1 = z1[2];
        s.z1 = z1[3];
        p.z2 = z2[0];
        q.z2 = z2[1];
        r.z2 = z2[2];
        s.z2 = z2[3];
    }
};
} // namespace tolvakor
