// The drask bank's per-sample kernel, written once and compiled once per instruction set: each
// of DraskBankBaseline.cpp, DraskBankAvx2.cpp and DraskBankAvx512.cpp defines
//   TOLVAKOR_BANK_WIDTH  lanes per register (2, 4 or 8),
//   TOLVAKOR_BANK_MVEC   the glibc vector-maths name prefix for that width and instruction set,
//   TOLVAKOR_BANK_RUN    the name of the entry point,
// and includes this file, with its own instruction-set flags. Everything here has internal
// linkage and calls no inline function of another header, so no copy built for a wider
// instruction set can end up serving a CPU that lacks it.
//
// The arithmetic is DraskChain's, step for step, with three changes that only move the last
// bits: the vector maths of glibc (exp, log1p, tanh, sin, cos within a few ulps), the filter's
// Newton step multiplied through by (1 + u)^2 so that it divides once instead of twice, and
// FMA contraction where the instruction set has it.

#include "engine/DraskBank.h"

#include <cstdint>

namespace tolvakor::draskbank
{
namespace
{
constexpr int W = TOLVAKOR_BANK_WIDTH;
typedef double Vec __attribute__ ((vector_size (W * 8)));
typedef std::int64_t Mask __attribute__ ((vector_size (W * 8)));
typedef double VecU __attribute__ ((vector_size (W * 8), aligned (8)));
} // namespace

#define TOLVAKOR_BANK_CAT2(a, b) a##b
#define TOLVAKOR_BANK_CAT(a, b) TOLVAKOR_BANK_CAT2 (a, b)
#define TOLVAKOR_BANK_FN(name) TOLVAKOR_BANK_CAT (TOLVAKOR_BANK_MVEC, name)

extern "C"
{
    Vec TOLVAKOR_BANK_FN (exp) (Vec) noexcept;
    Vec TOLVAKOR_BANK_FN (log1p) (Vec) noexcept;
    Vec TOLVAKOR_BANK_FN (tanh) (Vec) noexcept;
    Vec TOLVAKOR_BANK_FN (sin) (Vec) noexcept;
    Vec TOLVAKOR_BANK_FN (cos) (Vec) noexcept;
}

namespace
{
using State = DraskBank::State;
using Settings = DraskBank::Settings;
constexpr int kLanes = DraskBank::kLanes;
constexpr int kOddTaps = DraskBank::kOddTaps;
constexpr int kEvenLength = DraskBank::kEvenLength;
constexpr int kOddLength = DraskBank::kOddLength;
constexpr int kDelay = DraskBank::kHalfBandDelay;
constexpr double kLn2 = 0.6931471805599453;

inline Vec splat (double x) noexcept { return Vec {} + x; }
inline Vec load (const double* p) noexcept { return *reinterpret_cast<const Vec*> (p); }
inline void store (double* p, Vec v) noexcept { *reinterpret_cast<Vec*> (p) = v; }
inline Mask loadMask (const std::int64_t* p) noexcept { return *reinterpret_cast<const Mask*> (p); }
// Writes only the running lanes; the others keep what they held.
inline void storeMasked (double* p, Vec v, Mask m) noexcept { store (p, m ? v : load (p)); }
inline Vec vabs (Vec v) noexcept
{
    return reinterpret_cast<Vec> (reinterpret_cast<Mask> (v) & (Mask {} + 0x7fffffffffffffffLL));
}
inline Vec vmax (Vec a, Vec b) noexcept { return a > b ? a : b; }
inline Vec vmin (Vec a, Vec b) noexcept { return a < b ? a : b; }
inline bool any (Mask m) noexcept
{
    std::int64_t r = 0;
    for (int i = 0; i < W; ++i)
        r |= m[i];
    return r != 0;
}
// floor() without SSE4.1: round to nearest through the 1.5 x 2^52 trick, then step down where
// that rounded up; values beyond 2^51 are whole numbers already.
inline Vec vfloor (Vec v) noexcept
{
    const Vec big = splat (6755399441055744.0);
    Vec r = (v + big) - big;
    r = r > v ? r - 1.0 : r;
    return vabs (v) < splat (2251799813685248.0) ? r : v;
}

inline Vec vexp (Vec v) noexcept { return TOLVAKOR_BANK_FN (exp) (v); }
inline Vec vlog1p (Vec v) noexcept { return TOLVAKOR_BANK_FN (log1p) (v); }
inline Vec vtanh (Vec v) noexcept { return TOLVAKOR_BANK_FN (tanh) (v); }
inline Vec vsin (Vec v) noexcept { return TOLVAKOR_BANK_FN (sin) (v); }
inline Vec vcos (Vec v) noexcept { return TOLVAKOR_BANK_FN (cos) (v); }

// log(cosh v) + ... as the tanh curve's antiderivative: log1p(exp(-2|v|)) + |v| - ln 2.
inline Vec logCoshShifted (Vec v) noexcept
{
    const Vec av = vabs (v);
    return vlog1p (vexp (-2.0 * av)) + av - kLn2;
}

// The shaper's curve for one flavour.
inline Vec shape (int flavor, Vec v) noexcept
{
    switch (flavor)
    {
        case 0:
            return vmax (vmin (v, splat (1.0)), splat (-1.0));
        case 1:
            return vtanh (v);
        case 2:
            return vsin (v * 1.5707963267948966) * 0.6366197723675814;
        case 3:
        {
            const Vec w = v - 4.0 * vfloor (v * 0.25);
            return w < 1.0 ? w : (w < 3.0 ? 2.0 - w : w - 4.0);
        }
        case 4:
        {
            const Vec c = v - v * v * v / 3.0;
            return v <= -1.0 ? splat (-2.0 / 3.0) : (v >= 1.0 ? splat (2.0 / 3.0) : c);
        }
        default:
            return v;
    }
}

// The antiderivative of the flavour's curve.
inline Vec shapeIntegral (int flavor, Vec v) noexcept
{
    switch (flavor)
    {
        case 0:
        {
            const Vec av = vabs (v);
            return av <= 1.0 ? v * v * 0.5 : av - 0.5;
        }
        case 1:
            return logCoshShifted (v);
        case 2:
            return -0.4052847345693511 * vcos (v * 1.5707963267948966);
        case 3:
        {
            const Vec w = v - 4.0 * vfloor (v * 0.25);
            const Vec low = w * w * 0.5;
            const Vec mid = 2.0 * w - w * w * 0.5 - 1.0;
            const Vec high = w * w * 0.5 - 4.0 * w + 8.0;
            return w < 1.0 ? low : (w < 3.0 ? mid : high);
        }
        case 4:
        {
            const Vec v2 = v * v;
            return vabs (v) <= 1.0 ? v2 * 0.5 - v2 * v2 / 12.0 : vabs (v) * (2.0 / 3.0) - 0.25;
        }
        default:
            return v * v * 0.5;
    }
}

// G(v) = S(v + bias) - S(bias) - v shape(bias).
inline Vec offsetIntegral (const Settings& p, Vec v) noexcept
{
    return shapeIntegral (p.flavor, v + p.bias) - p.integralOfBias - v * p.shapeOfBias;
}

// sum_i coef[i] ring[(start + i) mod length] for the lanes at o, four partial sums.
template <int Length>
inline Vec convolve (const double (&ring)[Length][kLanes], int start, int o,
                     const double* coef) noexcept
{
    Vec s0 {}, s1 {}, s2 {}, s3 {};
    int r = start;
    auto row = [&]() noexcept
    {
        const double* p = ring[r] + o;
        r = r + 1 == Length ? 0 : r + 1;
        return load (p);
    };
    for (int i = 0; i < kOddTaps; i += 4)
    {
        s0 += coef[i] * row();
        s1 += coef[i + 1] * row();
        s2 += coef[i + 2] * row();
        s3 += coef[i + 3] * row();
    }
    return (s0 + s1) + (s2 + s3);
}

struct Indices
{
    int up2, even2, odd2, up4, even4, odd4;
};

// One resonant section's sample; saturating sections solve for hp with two Newton steps.
inline Vec section (Vec in, double* s1p, double* s2p, double g, double k, double den, double sat,
                    bool saturating, Mask m) noexcept
{
    const Vec s1 = load (s1p), s2 = load (s2p);
    Vec hp = (in - (g + k) * s1 - s2) * den;
    if (saturating)
    {
        const double kg = k + g;
        const double base = 1.0 + g * kg;
        for (int step = 0; step < 2; ++step)
        {
            // The residual and slope of DraskChain's step, both multiplied by (1 + u)^2, so
            // the step needs one division: hp -= R / max(D, 1e-6).
            const Vec t = g * hp + s1;
            const Vec u = t * t;
            const Vec w = 1.0 + u;
            const Vec rw = w * (hp - in + kg * t + s2) + sat * t * u;
            const Vec w2 = w * w;
            const Vec dw2 = w2 * base + (g * sat) * u * (u + 3.0);
            hp -= (rw * w) / vmax (dw2, 1e-6 * w2);
        }
    }
    const Vec band = g * hp + s1;
    const Vec low = g * band + s2;
    storeMasked (s1p, g * hp + band, m);
    storeMasked (s2p, g * band + low, m);
    return low;
}

// The nonlinear core at four times the host rate for the lanes at o.
inline Vec core (State& s, const Settings& p, Vec e, Mask m, int o) noexcept
{
    // Input drive: antialiased tanh.
    const Vec x1 = load (s.driveX1 + o), f1 = load (s.driveF1 + o);
    const double a = p.driveA;
    const Vec fe = p.driveNorm * logCoshShifted (a * e) / a;
    const Vec dx = e - x1;
    const Mask near = vabs (dx) < 1e-6;
    Vec y = (fe - f1) / dx;
    if (any (near & m))
        y = near ? p.driveNorm * vtanh (a * (e + x1) * 0.5) : y;
    storeMasked (s.driveX1 + o, e, m);
    storeMasked (s.driveF1 + o, fe, m);

    const Vec first = section (y, s.s1a + o, s.s2a + o, p.g, p.k1, p.den1, p.sat, true, m);
    const Vec w = section (first, s.s1b + o, s.s2b + o, p.g, p.k2, p.den2, p.sat, p.saturating2, m);

    // Shaper, antialiased by its antiderivative.
    const Vec xs = load (s.shaperX1 + o);
    const Vec b = p.driveGain * w;
    const Vec aa = p.driveGain * xs;
    const Vec diff = b - aa;
    const Mask mid = vabs (diff) < 1e-7;
    Vec sv {};
    if (any (~mid & m))
    {
        const Vec gb = offsetIntegral (p, b);
        const Mask valid = loadMask (s.cacheValid + o) & (aa == load (s.cachedArgument + o)) &
                           (load (s.cachedBias + o) == p.bias);
        Vec ga = load (s.cachedIntegral + o);
        if (any (~valid & ~mid & m))
            ga = valid ? ga : offsetIntegral (p, aa);
        sv = (gb - ga) / diff;
        const Mask keep = ~mid & m;
        storeMasked (s.cachedArgument + o, b, keep);
        storeMasked (s.cachedBias + o, splat (p.bias), keep);
        storeMasked (s.cachedIntegral + o, gb, keep);
    }
    if (any (mid & m))
    {
        sv = mid ? shape (p.flavor, (aa + b) * 0.5 + p.bias) - p.shapeOfBias : sv;
        // The cache holds only after a difference quotient.
    }
    {
        Mask* valid = reinterpret_cast<Mask*> (s.cacheValid + o);
        const Mask ran = m;
        *valid = ran ? ~mid : *valid;
    }
    storeMasked (s.shaperX1 + o, w, m);
    return w * (1.0 - p.mix) + sv * p.outGain * p.mix;
}

// The 2x-to-4x stage: one sample at twice the host rate in and out.
inline Vec stage4 (State& s, const Settings& p, Indices& ix, Vec x, Mask m, int o) noexcept
{
    ix.up4 = ix.up4 == 0 ? kOddTaps - 1 : ix.up4 - 1;
    storeMasked (s.up4[ix.up4] + o, x, m);
    const int evenSlot = ix.up4 + kDelay < kOddTaps ? ix.up4 + kDelay : ix.up4 + kDelay - kOddTaps;
    const Vec even = load (s.up4[evenSlot] + o);
    const Vec odd = 2.0 * convolve (s.up4, ix.up4, o, p.coef);

    const Vec c = core (s, p, even, m, o);
    const Vec d = core (s, p, odd, m, o);

    ix.even4 = ix.even4 == 0 ? kEvenLength - 1 : ix.even4 - 1;
    storeMasked (s.even4[ix.even4] + o, c, m);
    ix.odd4 = ix.odd4 == 0 ? kOddLength - 1 : ix.odd4 - 1;
    storeMasked (s.odd4[ix.odd4] + o, d, m);
    const int oldestEven =
        ix.even4 + kDelay < kEvenLength ? ix.even4 + kDelay : ix.even4 + kDelay - kEvenLength;
    const int firstOdd = ix.odd4 + 1 < kOddLength ? ix.odd4 + 1 : 0;
    return 0.5 * load (s.even4[oldestEven] + o) + convolve (s.odd4, firstOdd, o, p.coef);
}

// The host-rate stage: host rate to 2x, the inner stage twice, and back.
inline Vec stage2 (State& s, const Settings& p, Indices& ix, Vec x, Mask m, int o) noexcept
{
    ix.up2 = ix.up2 == 0 ? kOddTaps - 1 : ix.up2 - 1;
    storeMasked (s.up2[ix.up2] + o, x, m);
    const int evenSlot = ix.up2 + kDelay < kOddTaps ? ix.up2 + kDelay : ix.up2 + kDelay - kOddTaps;
    const Vec even = load (s.up2[evenSlot] + o);
    const Vec odd = 2.0 * convolve (s.up2, ix.up2, o, p.coef);

    const Vec c = stage4 (s, p, ix, even, m, o);
    const Vec d = stage4 (s, p, ix, odd, m, o);

    ix.even2 = ix.even2 == 0 ? kEvenLength - 1 : ix.even2 - 1;
    storeMasked (s.even2[ix.even2] + o, c, m);
    ix.odd2 = ix.odd2 == 0 ? kOddLength - 1 : ix.odd2 - 1;
    storeMasked (s.odd2[ix.odd2] + o, d, m);
    const int oldestEven =
        ix.even2 + kDelay < kEvenLength ? ix.even2 + kDelay : ix.even2 + kDelay - kEvenLength;
    const int firstOdd = ix.odd2 + 1 < kOddLength ? ix.odd2 + 1 : 0;
    return 0.5 * load (s.even2[oldestEven] + o) + convolve (s.odd2, firstOdd, o, p.coef);
}
} // namespace

void TOLVAKOR_BANK_RUN (State& s, const Settings& p, const double* in, double* out,
                        int count) noexcept
{
    const Indices start {s.up2Index, s.even2Index, s.odd2Index,
                         s.up4Index, s.even4Index, s.odd4Index};
    Indices ix = start;
    for (int o = 0; o < count && o < kLanes; o += W)
    {
        ix = start;
        Mask m;
        for (int i = 0; i < W; ++i)
            m[i] = o + i < count ? -1 : 0;
        VecU x;
        __builtin_memcpy (&x, in + o, sizeof (x));
        const VecU y = stage2 (s, p, ix, x, m, o);
        __builtin_memcpy (out + o, &y, sizeof (y));
    }
    s.up2Index = ix.up2;
    s.even2Index = ix.even2;
    s.odd2Index = ix.odd2;
    s.up4Index = ix.up4;
    s.even4Index = ix.even4;
    s.odd4Index = ix.odd4;
}
} // namespace tolvakor::draskbank

#undef TOLVAKOR_BANK_FN
#undef TOLVAKOR_BANK_CAT
#undef TOLVAKOR_BANK_CAT2
