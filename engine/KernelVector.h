// What every vector kernel builds on, for the one instruction set its unit is compiled for: the
// unit defines
//   TOLVAKOR_KERNEL_WIDTH  doubles per register (2, 4 or 8),
//   TOLVAKOR_KERNEL_MVEC   glibc's vector-maths name prefix for that width and instruction set,
// and includes this file first. Everything here has internal linkage, so no copy built for a
// wider instruction set can serve a CPU that lacks it; the curves of dsp/DistortionCurves.h run on
// the policies below for the same reason.
#pragma once

#include "dsp/DistortionCurves.h"

#include <cstdint>
#include <immintrin.h>

namespace tolvakor::kernel
{
namespace
{
constexpr int W = TOLVAKOR_KERNEL_WIDTH;
typedef double Vec __attribute__ ((vector_size (W * 8)));
typedef std::int64_t Mask __attribute__ ((vector_size (W * 8)));
typedef double VecU __attribute__ ((vector_size (W * 8), aligned (8))); // any alignment
} // namespace

#define TOLVAKOR_KERNEL_CAT2(a, b) a##b
#define TOLVAKOR_KERNEL_CAT(a, b) TOLVAKOR_KERNEL_CAT2 (a, b)
#define TOLVAKOR_KERNEL_FN(name) TOLVAKOR_KERNEL_CAT (TOLVAKOR_KERNEL_MVEC, name)

extern "C"
{
    Vec TOLVAKOR_KERNEL_FN (exp) (Vec) noexcept;
    Vec TOLVAKOR_KERNEL_FN (log1p) (Vec) noexcept;
    Vec TOLVAKOR_KERNEL_FN (tanh) (Vec) noexcept;
    Vec TOLVAKOR_KERNEL_FN (sin) (Vec) noexcept;
    Vec TOLVAKOR_KERNEL_FN (cos) (Vec) noexcept;
}

namespace
{
inline Vec splat (double x) noexcept { return Vec {} + x; }
inline Vec load (const double* p) noexcept { return *reinterpret_cast<const Vec*> (p); }
inline Vec loadU (const double* p) noexcept { return *reinterpret_cast<const VecU*> (p); }
inline void store (double* p, Vec v) noexcept { *reinterpret_cast<Vec*> (p) = v; }
inline Mask loadMask (const std::int64_t* p) noexcept { return *reinterpret_cast<const Mask*> (p); }
// Writes only the lanes m selects; the others keep what they held.
inline void storeMasked (double* p, Vec v, Mask m) noexcept { store (p, m ? v : load (p)); }
inline Vec vabs (Vec v) noexcept
{
    return reinterpret_cast<Vec> (reinterpret_cast<Mask> (v) & (Mask {} + 0x7fffffffffffffffLL));
}
inline Vec vmax (Vec a, Vec b) noexcept { return a > b ? a : b; }
inline Vec vmin (Vec a, Vec b) noexcept { return a < b ? a : b; }
// Whether any lane of m is set, from the lanes' sign bits in one instruction: a kernel's masks
// come from comparisons and their logic, so every lane is all ones or zero (extracting and ORing
// the lanes one by one cost measurably where the bank tests its lanes on every sub-sample).
inline bool any (Mask m) noexcept
{
#if TOLVAKOR_KERNEL_WIDTH == 8
    return _mm512_test_epi64_mask (reinterpret_cast<__m512i> (m), reinterpret_cast<__m512i> (m)) !=
           0;
#elif TOLVAKOR_KERNEL_WIDTH == 4
    return _mm256_movemask_pd (reinterpret_cast<__m256d> (m)) != 0;
#else
    return _mm_movemask_pd (reinterpret_cast<__m128d> (m)) != 0;
#endif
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

// exp(x) for x <= 0 (at most 745 below), as the tanh's antiderivative takes it (exp(-2|v|)),
// inline instead of glibc's call: x = k ln 2 + r with k whole and |r| <= ln 2 / 2 (Cody and
// Waite's split of ln 2, exact for every k here), e^r by a polynomial of degree 10 that
// interpolates it at Chebyshev nodes (within 5e-16 of it), and 2^k placed in the exponent's
// bits. Below -708 the result stays at e^-708 rather than going subnormal: what the curves add
// it to cannot tell 1e-308 from less.
inline Vec vexpOfNonPositive (Vec x) noexcept
{
    constexpr double roundingBias = 6755399441055744.0; // 1.5 x 2^52
    const Vec xc = vmax (x, splat (-708.0));
    const Vec shifted = xc * 1.4426950408889634 + roundingBias;
    const Vec k = shifted - roundingBias;
    const Vec r = (xc - k * 0.693147180559890330187) - k * 5.4979230187083711552e-14;
    const Vec r2 = r * r;
    const Vec r4 = r2 * r2;
    const Vec p01 = 1.0 + r * 1.0000000000000067;
    const Vec p23 = 0.50000000000000056 + r * 0.16666666666554406;
    const Vec p45 = 0.04166666666657326 + r * 0.0083333333856672707;
    const Vec p67 = 0.0013888888932466323 + r * 0.00019841170271065782;
    const Vec p89 = 2.4801504364318372e-05 + r * 2.7640180545621984e-06;
    const Vec p03 = p01 + r2 * p23;
    const Vec p47 = p45 + r2 * p67;
    const Vec p810 = p89 + r2 * 2.7626352277267699e-07;
    const Vec p = (p03 + r4 * p47) + (r4 * r4) * p810;
    const Mask exponent =
        (reinterpret_cast<Mask> (shifted) - reinterpret_cast<Mask> (splat (roundingBias)) + 1023)
        << 52;
    return p * reinterpret_cast<Vec> (exponent);
}

// The maths calls of dsp/DistortionCurves.h for this unit's vectors (glibc's vector maths, within a
// few ulps of the scalar calls) ...
struct VecMaths
{
    static TOLVAKOR_FORCE_INLINE Vec splat (double x) noexcept { return kernel::splat (x); }
    static TOLVAKOR_FORCE_INLINE Vec abs (Vec v) noexcept { return vabs (v); }
    static TOLVAKOR_FORCE_INLINE Vec floor (Vec v) noexcept { return vfloor (v); }
    static TOLVAKOR_FORCE_INLINE Vec exp (Vec v) noexcept { return TOLVAKOR_KERNEL_FN (exp) (v); }
    static TOLVAKOR_FORCE_INLINE Vec log1p (Vec v) noexcept
    {
        return TOLVAKOR_KERNEL_FN (log1p) (v);
    }
    static TOLVAKOR_FORCE_INLINE Vec tanh (Vec v) noexcept { return TOLVAKOR_KERNEL_FN (tanh) (v); }
    static TOLVAKOR_FORCE_INLINE Vec sin (Vec v) noexcept { return TOLVAKOR_KERNEL_FN (sin) (v); }
    static TOLVAKOR_FORCE_INLINE Vec cos (Vec v) noexcept { return TOLVAKOR_KERNEL_FN (cos) (v); }
    static TOLVAKOR_FORCE_INLINE Vec cosOfQuarterTurns (Vec v) noexcept
    {
        return cos (v * 1.5707963267948966);
    }
};

// ... and for its doubles, as the scalar code makes them (the C library's calls).
struct ScalarMaths : curves::ScalarMaths
{
};
} // namespace
} // namespace tolvakor::kernel
