#pragma once

#include "dsp/Biquad.h"
#include "dsp/DoublePair.h"

namespace tolvakor
{
// Two filters, one per channel, run side by side as the two lanes of a vector, each lane doing
// what Biquad::process does in the same order. Loaded from the two filters before a run of samples
// and stored back after it.
struct BiquadPair
{
    DoublePair b0, b1, b2, a1, a2, z1, z2;

    static BiquadPair of (const Biquad& l, const Biquad& r) noexcept
    {
        BiquadPair p;
        p.b0 = DoublePair {l.b0, r.b0};
        p.b1 = DoublePair {l.b1, r.b1};
        p.b2 = DoublePair {l.b2, r.b2};
        p.a1 = DoublePair {l.a1, r.a1};
        p.a2 = DoublePair {l.a2, r.a2};
        p.z1 = DoublePair {l.z1, r.z1};
        p.z2 = DoublePair {l.z2, r.z2};
        return p;
    }

    inline DoublePair process (DoublePair x) noexcept
    {
        const DoublePair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void storeInto (Biquad& l, Biquad& r) const noexcept
    {
        l.z1 = z1[0];
        l.z2 = z2[0];
        r.z1 = z1[1];
        r.z2 = z2[1];
    }
};
} // namespace tolvakor
