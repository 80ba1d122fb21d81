// The unison copies' wavetable reads for AVX-512, compiled with that instruction set's flags
// (engine/CMakeLists.txt); WavetableLanes only calls it when the CPU has them. Everything here
// has internal linkage and calls no inline function of another header (the intrinsic is always
// inlined and never emitted on its own), so no AVX-512 copy of a shared inline function can end
// up serving a CPU that lacks it.
//
// Per copy, processAtLevel's read with its sums in another order: the taps of both frames and
// both levels are blended first and then weighted, the weights come from their polynomials in
// the fraction, and fused multiply-adds round once where the scalar read rounds twice. The
// result differs from the scalar read's by a few units in the last place.

#include "engine/WavetableLanes.h"

#include <cstdint>
#include <immintrin.h>

namespace tolvakor::wavetablelanes
{
namespace
{
// Eight doubles: one copy's six taps padded to eight, or one value for each of eight copies.
typedef double Taps __attribute__ ((vector_size (64)));
typedef double TapsU __attribute__ ((vector_size (64), aligned (8)));
typedef std::int64_t Int __attribute__ ((vector_size (64)));
typedef float TapsF __attribute__ ((vector_size (32)));
typedef float TapsFU __attribute__ ((vector_size (32), aligned (4)));

constexpr int kFrameSize = Wavetable::kFrameSize;
constexpr int kFrameMask = Wavetable::kFrameMask;
constexpr int kLastLevel = Wavetable::kLevels - 1;

// The six Lagrange weights (nodes -2 .. 3) as polynomials in t, by power: kWeight[j][n] is the
// coefficient of t^j in the weight of node n - 2. At t = 0 they are exactly {0, 0, 1, 0, 0, 0}.
constexpr Taps kWeight[6] = {
    {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {1.0 / 20.0, -1.0 / 2.0, -1.0 / 3.0, 1.0, -1.0 / 4.0, 1.0 / 30.0, 0.0, 0.0},
    {-1.0 / 24.0, 2.0 / 3.0, -5.0 / 4.0, 2.0 / 3.0, -1.0 / 24.0, 0.0, 0.0, 0.0},
    {-1.0 / 24.0, -1.0 / 24.0, 5.0 / 12.0, -7.0 / 12.0, 7.0 / 24.0, -1.0 / 24.0, 0.0, 0.0},
    {1.0 / 24.0, -1.0 / 6.0, 1.0 / 4.0, -1.0 / 6.0, 1.0 / 24.0, 0.0, 0.0, 0.0},
    {-1.0 / 120.0, 1.0 / 24.0, -1.0 / 12.0, 1.0 / 12.0, -1.0 / 24.0, 1.0 / 120.0, 0.0, 0.0},
};

[[gnu::always_inline]] inline Taps weightsAt (double t) noexcept
{
    Taps w = kWeight[5];
    for (int j = 4; j >= 0; --j)
        w = w * t + kWeight[j];
    return w;
}

[[gnu::always_inline]] inline Taps loadU (const double* p) noexcept
{
    TapsU v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

// A frame's samples at index - 2 .. index + 5, widened to double; `inside` when none of them
// wraps around the cycle's end (the last two are weighted by 0).
[[gnu::always_inline]] inline Taps tapsAt (const float* frame, int index, bool inside) noexcept
{
    TapsF v;
    if (inside)
    {
        TapsFU u;
        __builtin_memcpy (&u, frame + index - 2, sizeof (u));
        v = u;
    }
    else
    {
        for (int n = 0; n < 8; ++n)
            v[n] = frame[(index - 2 + n) & kFrameMask];
    }
    return reinterpret_cast<Taps> (_mm512_maskz_cvtps_pd (0xff, reinterpret_cast<__m256> (v)));
}

// Each copy's weighted taps summed, all eight copies at once: neighbours are added pairwise
// while the copies are interleaved into one register.
[[gnu::always_inline]] inline Taps sums (const Taps (&s)[8]) noexcept
{
    Taps u[4];
    for (int j = 0; j < 4; ++j)
        u[j] = __builtin_shufflevector (s[2 * j], s[2 * j + 1], 0, 8, 2, 10, 4, 12, 6, 14) +
               __builtin_shufflevector (s[2 * j], s[2 * j + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    Taps v[2];
    for (int j = 0; j < 2; ++j)
        v[j] = __builtin_shufflevector (u[2 * j], u[2 * j + 1], 0, 1, 8, 9, 4, 5, 12, 13) +
               __builtin_shufflevector (u[2 * j], u[2 * j + 1], 2, 3, 10, 11, 6, 7, 14, 15);
    return __builtin_shufflevector (v[0], v[1], 0, 1, 2, 3, 8, 9, 10, 11) +
           __builtin_shufflevector (v[0], v[1], 4, 5, 6, 7, 12, 13, 14, 15);
}
} // namespace

void runAvx512 (const WavetableFrames& f, const double* phase, const double* level, double* out,
                int count) noexcept
{
    // Every copy's level, crossfade, index and fraction at once, lane k for copy k, limited
    // and wrapped as processAtLevel does.
    Taps d = loadU (level);
    d = d >= 0.0 ? d : 0.0; // a NaN level reads the brightest level
    d = d > static_cast<double> (kLastLevel) ? static_cast<double> (kLastLevel) : d;
    const Int lv = __builtin_convertvector(d, Int);
    const Taps mipFrac = d - __builtin_convertvector(lv, Taps);

    Taps ph = loadU (phase);
    const Int inRange = (ph >= 0.0) & (ph <= 1.0);
    for (int k = 0; k < 8; ++k)
    {
        if (inRange[k] == 0)
        {
            const double x = ph[k] - __builtin_floor (ph[k]);
            ph[k] = x >= 0.0 && x < 1.0 ? x : 0.0;
        }
    }
    const Taps p = ph * static_cast<double> (kFrameSize);
    const Int index = __builtin_convertvector(p, Int);
    const Taps t = p - __builtin_convertvector(index, Taps);
    const Int next = (lv < kLastLevel - 1 ? lv : kLastLevel - 1) + 1;
    const std::int64_t levelSize = static_cast<std::int64_t> (f.frameCount) * kFrameSize;
    const Int levelAt = lv * levelSize, nextAt = next * levelSize;
    // Eight samples from index - 2 stay inside the frame.
    const Int inside = (index >= 2) & (index <= kFrameSize - 6);

    const float* frameA = f.table + f.frameA * kFrameSize;
    const float* frameB = f.table + f.frameB * kFrameSize;
    const bool blend = f.frameFrac > 0.0;
    // Each lane set once: an array cleared first is cleared by a string store, which costs
    // more than the reads of a copy.
    Taps s[8];
    for (int k = 0; k < 8; ++k)
    {
        if (k >= count)
        {
            s[k] = Taps {};
            continue;
        }
        const int i = static_cast<int> (index[k]);
        const bool in = inside[k] != 0;
        Taps taps = tapsAt (frameA + levelAt[k], i, in);
        if (blend)
            taps += (tapsAt (frameB + levelAt[k], i, in) - taps) * f.frameFrac;
        if (mipFrac[k] > 0.0)
        {
            Taps upper = tapsAt (frameA + nextAt[k], i, in);
            if (blend)
                upper += (tapsAt (frameB + nextAt[k], i, in) - upper) * f.frameFrac;
            taps += (upper - taps) * mipFrac[k];
        }
        s[k] = taps * weightsAt (t[k]);
    }
    const Taps y = sums (s);
    for (int k = 0; k < count && k < 8; ++k)
        out[k] = y[k];
}
} // namespace tolvakor::wavetablelanes
