// The unison copies' wavetable reads for AVX2 with FMA, compiled with that instruction set's flags
// (engine/CMakeLists.txt); WavetableLanes only calls it when the CPU has them. Everything here
// has internal linkage and calls no inline function of another header (the intrinsics are always
// inlined and never emitted on their own), so no AVX2 copy of a shared inline function can end
// up serving a CPU that lacks it.
//
// Per copy, processAtLevel's read with its sums in another order, as the AVX-512 kernel makes
// it: a copy's six taps (padded to eight) fill two registers, the taps of both frames and both
// levels are blended first and then weighted, the weights come from their polynomials in the
// fraction, and four copies' sums are formed together. The result differs from the scalar
// read's by a few units in the last place.

#include "engine/WavetableLanes.h"

#include <cstdint>
#include <immintrin.h>

namespace tolvakor::wavetablelanes
{
namespace
{
// Four doubles: half of one copy's taps, or one value for each of four copies.
typedef double Quad __attribute__ ((vector_size (32)));

constexpr int kFrameSize = Wavetable::kFrameSize;
constexpr int kFrameMask = Wavetable::kFrameMask;
constexpr int kLastLevel = Wavetable::kLevels - 1;

// The six Lagrange weights (nodes -2 .. 3) as polynomials in t, by power, split into the
// nodes -2 .. 1 and 2 .. 3 (the last two lanes weigh nothing). At t = 0 they are exactly
// {0, 0, 1, 0, 0, 0}.
constexpr Quad kWeightLow[6] = {
    {0.0, 0.0, 1.0, 0.0},
    {1.0 / 20.0, -1.0 / 2.0, -1.0 / 3.0, 1.0},
    {-1.0 / 24.0, 2.0 / 3.0, -5.0 / 4.0, 2.0 / 3.0},
    {-1.0 / 24.0, -1.0 / 24.0, 5.0 / 12.0, -7.0 / 12.0},
    {1.0 / 24.0, -1.0 / 6.0, 1.0 / 4.0, -1.0 / 6.0},
    {-1.0 / 120.0, 1.0 / 24.0, -1.0 / 12.0, 1.0 / 12.0},
};
constexpr Quad kWeightHigh[6] = {
    {0.0, 0.0, 0.0, 0.0},         {-1.0 / 4.0, 1.0 / 30.0, 0.0, 0.0},
    {-1.0 / 24.0, 0.0, 0.0, 0.0}, {7.0 / 24.0, -1.0 / 24.0, 0.0, 0.0},
    {1.0 / 24.0, 0.0, 0.0, 0.0},  {-1.0 / 24.0, 1.0 / 120.0, 0.0, 0.0},
};

struct Taps
{
    Quad low, high;
};

[[gnu::always_inline]] inline Taps weightsAt (double t) noexcept
{
    Taps w {kWeightLow[5], kWeightHigh[5]};
    for (int j = 4; j >= 0; --j)
    {
        w.low = w.low * t + kWeightLow[j];
        w.high = w.high * t + kWeightHigh[j];
    }
    return w;
}

// A frame's samples at index - 2 .. index + 5, widened to double; `inside` when none of them
// wraps around the cycle's end (the last two are weighted by 0).
[[gnu::always_inline]] inline Taps tapsAt (const float* frame, int index, bool inside) noexcept
{
    if (inside)
    {
        // Each half widened straight from memory: no extraction of the upper half.
        const float* const at = frame + index - 2;
        return {reinterpret_cast<Quad> (_mm256_cvtps_pd (_mm_loadu_ps (at))),
                reinterpret_cast<Quad> (_mm256_cvtps_pd (_mm_loadu_ps (at + 4)))};
    }
    alignas (32) float wrapped[8];
    for (int n = 0; n < 8; ++n)
        wrapped[n] = frame[(index - 2 + n) & kFrameMask];
    return {reinterpret_cast<Quad> (_mm256_cvtps_pd (_mm_load_ps (wrapped))),
            reinterpret_cast<Quad> (_mm256_cvtps_pd (_mm_load_ps (wrapped + 4)))};
}

[[gnu::always_inline]] inline Taps blendOf (const Taps& a, const Taps& b, double frac) noexcept
{
    return {a.low + (b.low - a.low) * frac, a.high + (b.high - a.high) * frac};
}

// Four copies' weighted taps, each summed: lane k holds copy k's sum.
[[gnu::always_inline]] inline Quad sums (const Quad (&s)[4]) noexcept
{
    const Quad a = __builtin_shufflevector (s[0], s[1], 0, 4, 2, 6) +
                   __builtin_shufflevector (s[0], s[1], 1, 5, 3, 7);
    const Quad b = __builtin_shufflevector (s[2], s[3], 0, 4, 2, 6) +
                   __builtin_shufflevector (s[2], s[3], 1, 5, 3, 7);
    return __builtin_shufflevector (a, b, 0, 1, 4, 5) + __builtin_shufflevector (a, b, 2, 3, 6, 7);
}
} // namespace

namespace
{
// What every copy's read shares on a sample, made once: the two frames' first samples at level
// 0, the size of a level and the frames' blend.
struct Shared
{
    const float* frameA;
    const float* frameB;
    std::int64_t levelSize;
    double frameFrac;

    explicit Shared (const WavetableFrames& f) noexcept
        : frameA (f.table + f.frameA * kFrameSize)
        , frameB (f.table + f.frameB * kFrameSize)
        , levelSize (static_cast<std::int64_t> (f.frameCount) * kFrameSize)
        , frameFrac (f.frameFrac)
    {
    }
};

// One copy's six weighted taps, to be summed across the register; `blend` when the frames'
// blend is above 0 (the same for every copy, so it is decided once for them all).
template <bool blend>
[[gnu::always_inline]] inline Quad weightedTaps (const Shared& f, double phase,
                                                 double level) noexcept
{
    // The copy's level, crossfade, index and fraction, limited and wrapped as processAtLevel
    // does.
    double d = level >= 0.0 ? level : 0.0; // a NaN level reads the brightest level
    d = d > static_cast<double> (kLastLevel) ? static_cast<double> (kLastLevel) : d;
    const int lv = static_cast<int> (d);
    const double mipFrac = d - lv;
    double ph = phase;
    if (!(ph >= 0.0 && ph <= 1.0))
    {
        ph -= __builtin_floor (ph);
        if (!(ph >= 0.0 && ph < 1.0))
            ph = 0.0;
    }
    const double p = ph * static_cast<double> (kFrameSize);
    const int i = static_cast<int> (p);
    const double t = p - i;
    // Eight samples from i - 2 stay inside the frame.
    const bool in = i >= 2 && i <= kFrameSize - 6;
    const std::int64_t at = lv * f.levelSize;

    Taps taps = tapsAt (f.frameA + at, i, in);
    if (blend)
        taps = blendOf (taps, tapsAt (f.frameB + at, i, in), f.frameFrac);
    if (mipFrac > 0.0)
    {
        const std::int64_t nextAt = ((lv < kLastLevel - 1 ? lv : kLastLevel - 1) + 1) * f.levelSize;
        Taps upper = tapsAt (f.frameA + nextAt, i, in);
        if (blend)
            upper = blendOf (upper, tapsAt (f.frameB + nextAt, i, in), f.frameFrac);
        taps = blendOf (taps, upper, mipFrac);
    }
    const Taps w = weightsAt (t);
    return taps.low * w.low + taps.high * w.high;
}

// Up to four copies from `first`, their sums into out; the lanes past count weigh nothing.
template <bool blend>
[[gnu::always_inline]] inline void fourCopies (const Shared& f, const double* phase,
                                               const double* level, double* out, int first,
                                               int count) noexcept
{
    // Each lane set once: an array cleared first is cleared by a string store, which costs
    // more than the reads of a copy.
    Quad s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = first + k < count ? weightedTaps<blend> (f, phase[first + k], level[first + k])
                                 : Quad {};
    const Quad y = sums (s);
    for (int k = first; k < count && k < first + 4; ++k)
        out[k] = y[k - first];
}

template <bool blend>
void copies (const Shared& f, const double* phase, const double* level, double* out,
             int count) noexcept
{
    fourCopies<blend> (f, phase, level, out, 0, count);
    if (count > 4)
        fourCopies<blend> (f, phase, level, out, 4, count);
}
} // namespace

void runAvx2 (const WavetableFrames& f, const double* phase, const double* level, double* out,
              int count) noexcept
{
    if (count > 8)
        count = 8;
    if (count <= 0)
        return;
    const Shared shared (f);
    if (f.frameFrac > 0.0)
        copies<true> (shared, phase, level, out, count);
    else
        copies<false> (shared, phase, level, out, count);
}

double runOneAvx2 (const WavetableFrames& f, double phase, double level) noexcept
{
    const Shared shared (f);
    const Quad s = f.frameFrac > 0.0 ? weightedTaps<true> (shared, phase, level)
                                     : weightedTaps<false> (shared, phase, level);
    const Quad pairs = s + __builtin_shufflevector (s, s, 2, 3, 0, 1);
    return pairs[0] + pairs[1];
}
} // namespace tolvakor::wavetablelanes
