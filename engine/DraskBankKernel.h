// The drask bank's per-sample kernel, written once and compiled once per instruction set: each
// of DraskBankBaseline.cpp, DraskBankAvx2.cpp and DraskBankAvx512.cpp defines
//   TOLVAKOR_KERNEL_WIDTH and TOLVAKOR_KERNEL_MVEC  (see KernelVector.h),
//   TOLVAKOR_BANK_RUN                               the name of the entry point,
// and includes this file, with its own instruction-set flags. Everything here has internal
// linkage and calls no inline function of another header that is not forced inline, so no copy
// built for a wider instruction set can end up serving a CPU that lacks it.
//
// The arithmetic is DraskChain's, step for step, with three changes that only move the last
// bits: the vector maths of glibc (exp, log1p, tanh, sin, cos within a few ulps), the filter's
// Newton step multiplied through by (1 + u)^2 so that it divides once instead of twice, and
// FMA contraction where the instruction set has it.

#include "engine/KernelVector.h"

#include "dsp/SvfSection.h"
#include "engine/DraskBank.h"

namespace tolvakor::draskbank
{
using namespace tolvakor::kernel;

namespace
{
using State = DraskBank::State;
using Settings = DraskBank::Settings;
constexpr int kLanes = DraskBank::kLanes;
constexpr int kOddTaps = DraskBank::kOddTaps;
constexpr int kEvenLength = DraskBank::kEvenLength;
constexpr int kOddLength = DraskBank::kOddLength;
constexpr int kDelay = DraskBank::kHalfBandDelay;

// G(v) = S(v + bias) - S(bias) - v shape(bias).
inline Vec offsetIntegral (const Settings& p, Vec v) noexcept
{
    return curves::offsetIntegral<VecMaths> (p.flavor, v, p.bias, p.integralOfBias, p.shapeOfBias);
}

// sum_i coef[i] ring[(start + i) mod length] for the lanes at o, four partial sums.
template <int Length>
inline Vec convolve (const double (&ring)[Length][kLanes], int start, int o,
                     const double* coef) noexcept
{
    Vec s0 {}, s1 {}, s2 {}, s3 {};
    // A pointer that steps a row at a time and jumps back once, at the wrap: a branch taken
    // once per sum is cheaper than an index wrapped on every row.
    const double* p = ring[start] + o;
    const double* const end = ring[0] + Length * kLanes + o;
    auto row = [&]() noexcept
    {
        const Vec v = load (p);
        p += kLanes;
        if (p == end)
            p = ring[0] + o;
        return v;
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

// Four sub-samples at four times the host rate, one register of lanes each.
struct Quad
{
    Vec v[4];
};

// The up half of a 2x stage: pushes x into the ring and gives the two outer-rate samples.
inline void upsample (double (&ring)[kOddTaps][kLanes], int& index, const double* coef, Vec x,
                      Mask m, int o, Vec& even, Vec& odd) noexcept
{
    index = index == 0 ? kOddTaps - 1 : index - 1;
    storeMasked (ring[index] + o, x, m);
    const int evenSlot = index + kDelay < kOddTaps ? index + kDelay : index + kDelay - kOddTaps;
    even = load (ring[evenSlot] + o);
    odd = 2.0 * convolve (ring, index, o, coef);
}

// The down half of a 2x stage: pushes the even-phase c and odd-phase d outer-rate samples and
// gives one inner-rate sample.
inline Vec downsample (double (&evenRing)[kEvenLength][kLanes], int& evenIndex,
                       double (&oddRing)[kOddLength][kLanes], int& oddIndex, const double* coef,
                       Vec c, Vec d, Mask m, int o) noexcept
{
    evenIndex = evenIndex == 0 ? kEvenLength - 1 : evenIndex - 1;
    storeMasked (evenRing[evenIndex] + o, c, m);
    oddIndex = oddIndex == 0 ? kOddLength - 1 : oddIndex - 1;
    storeMasked (oddRing[oddIndex] + o, d, m);
    const int oldestEven =
        evenIndex + kDelay < kEvenLength ? evenIndex + kDelay : evenIndex + kDelay - kEvenLength;
    const int firstOdd = oddIndex + 1 < kOddLength ? oddIndex + 1 : 0;
    return 0.5 * load (evenRing[oldestEven] + o) + convolve (oddRing, firstOdd, o, coef);
}

// One resonant section's sample with its state in registers; saturating sections solve for hp
// with two Newton steps.
inline Vec section (Vec in, Vec& s1, Vec& s2, double g, double k, double den, double sat,
                    bool saturating) noexcept
{
    Vec hp = (in - (g + k) * s1 - s2) * den;
    if (saturating)
    {
        const double kg = k + g;
        const double base = 1.0 + g * kg;
        for (int step = 0; step < 2; ++step)
            hp -= svfNewtonCorrection (hp, in, s1, s2, g, kg, base, sat);
    }
    const Vec band = g * hp + s1;
    const Vec low = g * band + s2;
    s1 = g * hp + band;
    s2 = g * band + low;
    return low;
}

// The input drive, an antialiased tanh, for the four sub-samples. Their antiderivatives do not
// depend on each other, so they are all evaluated before the quotients that chain them.
inline Quad drive (State& s, const Settings& p, const Quad& e, Mask m, int o) noexcept
{
    const double a = p.driveA;
    Vec f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = curves::tanhIntegral<VecMaths> (e.v[i], a, p.driveNorm);

    Vec x1 = load (s.driveX1 + o), f1 = load (s.driveF1 + o);
    Quad y;
    for (int i = 0; i < 4; ++i)
    {
        const Vec dx = e.v[i] - x1;
        const Mask near = vabs (dx) < 1e-6;
        y.v[i] = (f[i] - f1) / dx;
        if (any (near & m))
            y.v[i] = near ? curves::tanhMidpoint<VecMaths> (e.v[i], x1, a, p.driveNorm) : y.v[i];
        x1 = e.v[i];
        f1 = f[i];
    }
    storeMasked (s.driveX1 + o, x1, m);
    storeMasked (s.driveF1 + o, f1, m);
    return y;
}

// The two sections, one sub-sample after another: the only part that cannot run side by side.
inline Quad filter (State& s, const Settings& p, const Quad& y, Mask m, int o) noexcept
{
    Vec s1a = load (s.s1a + o), s2a = load (s.s2a + o);
    Vec s1b = load (s.s1b + o), s2b = load (s.s2b + o);
    Quad w;
    for (int i = 0; i < 4; ++i)
    {
        const Vec first = section (y.v[i], s1a, s2a, p.g, p.k1, p.den1, p.sat, true);
        w.v[i] = section (first, s1b, s2b, p.g, p.k2, p.den2, p.sat, p.saturating2);
    }
    storeMasked (s.s1a + o, s1a, m);
    storeMasked (s.s2a + o, s2a, m);
    storeMasked (s.s1b + o, s1b, m);
    storeMasked (s.s2b + o, s2b, m);
    return w;
}

// The shaper, antialiased by its antiderivative, for the four sub-samples. Sub-sample i's G(A)
// is G of the previous sub-sample's B, the same argument, so only the first needs the cache;
// the four G(B) are evaluated side by side.
inline Quad shaper (State& s, const Settings& p, const Quad& w, Mask m, int o) noexcept
{
    Vec b[4], gb[4];
    for (int i = 0; i < 4; ++i)
    {
        // Lanes that sit out carry whatever their unstored state makes of it, NaN included; one
        // such lane sends glibc's vector cos, exp and log1p down their slow scalar path for the
        // whole register, so they are given 0 instead (their results are never stored).
        b[i] = m ? p.driveGain * w.v[i] : 0.0;
        gb[i] = offsetIntegral (p, b[i]);
    }

    const Vec x1 = load (s.shaperX1 + o);
    Vec cachedArgument = load (s.cachedArgument + o);
    Vec cachedBias = load (s.cachedBias + o);
    Vec cachedIntegral = load (s.cachedIntegral + o);
    Mask valid = loadMask (s.cacheValid + o);
    Quad out;
    for (int i = 0; i < 4; ++i)
    {
        const Vec aa = i == 0 ? p.driveGain * x1 : b[i - 1];
        const Vec diff = b[i] - aa;
        const Mask mid = vabs (diff) < 1e-7;
        Vec ga;
        if (i == 0)
        {
            const Mask hit = valid & (aa == cachedArgument) & (cachedBias == p.bias);
            ga = cachedIntegral;
            if (any (~hit & ~mid & m))
                ga = hit ? ga : offsetIntegral (p, aa);
        }
        else
        {
            ga = gb[i - 1];
        }
        Vec sv = (gb[i] - ga) / diff;
        if (any (mid & m))
            sv =
                mid ? curves::shape<VecMaths> (p.flavor, (aa + b[i]) * 0.5 + p.bias) - p.shapeOfBias
                    : sv;
        // The cache holds only after a difference quotient.
        cachedArgument = mid ? cachedArgument : b[i];
        cachedBias = mid ? cachedBias : splat (p.bias);
        cachedIntegral = mid ? cachedIntegral : gb[i];
        valid = ~mid;
        out.v[i] = w.v[i] * (1.0 - p.mix) + sv * p.outGain * p.mix;
    }
    storeMasked (s.cachedArgument + o, cachedArgument, m);
    storeMasked (s.cachedBias + o, cachedBias, m);
    storeMasked (s.cachedIntegral + o, cachedIntegral, m);
    Mask* stored = reinterpret_cast<Mask*> (s.cacheValid + o);
    *stored = m ? valid : *stored;
    storeMasked (s.shaperX1 + o, w.v[3], m);
    return out;
}

// One host sample for the lanes at o: up to twice and four times the rate, the nonlinear core
// on the four sub-samples, and back down.
inline Vec chain (State& s, const Settings& p, Indices& ix, Vec x, Mask m, int o) noexcept
{
    Vec u[2];
    upsample (s.up2, ix.up2, p.coef, x, m, o, u[0], u[1]);
    Quad e;
    upsample (s.up4, ix.up4, p.coef, u[0], m, o, e.v[0], e.v[1]);
    upsample (s.up4, ix.up4, p.coef, u[1], m, o, e.v[2], e.v[3]);

    const Quad c = shaper (s, p, filter (s, p, drive (s, p, e, m, o), m, o), m, o);

    const Vec d0 = downsample (s.even4, ix.even4, s.odd4, ix.odd4, p.coef, c.v[0], c.v[1], m, o);
    const Vec d1 = downsample (s.even4, ix.even4, s.odd4, ix.odd4, p.coef, c.v[2], c.v[3], m, o);
    return downsample (s.even2, ix.even2, s.odd2, ix.odd2, p.coef, d0, d1, m, o);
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
        const VecU y = chain (s, p, ix, x, m, o);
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
