#pragma once

#include "dsp/ForceInline.h"

// cos(pi v / 2) for v in quarter turns, as the sine fold's antiderivative takes it, without the
// library's general range reduction and without a choice of quadrant: v less its nearest whole
// number of turns (4 quarters, exact) leaves u in [-2, 2], and cos(pi u / 2) is
// sin(pi (1 - |u|) / 2), one odd polynomial on [-1, 1] for every u. Its coefficients interpolate
// sin(pi t / 2) / t at the Chebyshev nodes of t^2 (degree 15 in t), within 5e-16 of the true
// value. Because every u goes through the same polynomial, and u = +-2 and u = 0 meet the
// polynomial at the same point from either side, the result is a continuous function of v: an
// antialiased curve's difference quotient over inputs 1e-7 apart sees the derivative of the
// polynomial's error, not a step where a quadrant changes. T is double or a vector of doubles;
// v must stay within 2^50.
namespace tolvakor::curves
{
template <typename T>
TOLVAKOR_FORCE_INLINE T cosOfQuarterTurns (T v) noexcept
{
    constexpr double roundingBias = 6755399441055744.0; // 1.5 x 2^52
    const T turns = (v * 0.25 + roundingBias) - roundingBias;
    const T u = v - 4.0 * turns;
    const T t = 1.0 - (u < 0.0 ? -u : u);
    const T s = t * t;
    const T s2 = s * s;
    const T p01 = 1.5707963267948963 + s * -0.64596409750622319;
    const T p23 = 0.079692626245683365 + s * -0.0046817541314471203;
    const T p45 = 0.00016044116956331702 + s * -3.598810706673751e-06;
    const T p67 = 5.6883180925647423e-08 + s * -6.4494720893445769e-10;
    const T p03 = p01 + s2 * p23;
    const T p47 = p45 + s2 * p67;
    return t * (p03 + (s2 * s2) * p47);
}
} // namespace tolvakor::curves
