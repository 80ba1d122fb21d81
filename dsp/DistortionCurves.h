#pragma once

#include "dsp/ForceInline.h"

#include <cmath>

// The saturating curves of the drask chain and the output ceiling, written once for the scalar
// blocks (AdaaTanh, Shaper) and for the vector kernels that run many copies of them: each function
// is a template over the value type T (double, or a kernel's vector of doubles) and a maths policy
// M that supplies the calls for that type (abs, floor, exp, log1p, tanh, sin, cos,
// cosOfQuarterTurns and splat, which makes a T of a constant).
//
// Everything here is forced inline, since the kernels built for each instruction set share it.

namespace tolvakor::curves
{
// The maths calls for doubles.
struct ScalarMaths
{
    static TOLVAKOR_FORCE_INLINE double splat (double x) noexcept { return x; }
    static TOLVAKOR_FORCE_INLINE double abs (double v) noexcept { return std::fabs (v); }
    static TOLVAKOR_FORCE_INLINE double floor (double v) noexcept { return std::floor (v); }
    static TOLVAKOR_FORCE_INLINE double exp (double v) noexcept { return std::exp (v); }
    static TOLVAKOR_FORCE_INLINE double log1p (double v) noexcept { return std::log1p (v); }
    static TOLVAKOR_FORCE_INLINE double tanh (double v) noexcept { return std::tanh (v); }
    static TOLVAKOR_FORCE_INLINE double sin (double v) noexcept { return std::sin (v); }
    static TOLVAKOR_FORCE_INLINE double cos (double v) noexcept { return std::cos (v); }
    // cos(pi v / 2), the sine fold's antiderivative's call: a policy may evaluate it without a
    // general range reduction.
    static TOLVAKOR_FORCE_INLINE double cosOfQuarterTurns (double v) noexcept
    {
        return std::cos (v * 1.5707963267948966);
    }
};

// log cosh v shifted to 0 at v = 0, the tanh's antiderivative: log1p(exp(-2|v|)) + |v| - ln 2,
// which never overflows; here from |v| and exp(-2|v|).
template <typename M, typename T>
TOLVAKOR_FORCE_INLINE T logCoshShiftedFromExp (T av, T expOfMinusTwiceAv) noexcept
{
    return M::log1p (expOfMinusTwiceAv) + av - 0.6931471805599453;
}

// The same from v, in one go; the two-part form above lets vector code take every exp of a
// block before any log1p, so that the log1ps run side by side.
template <typename M, typename T>
TOLVAKOR_FORCE_INLINE T logCoshShifted (T v) noexcept
{
    const T av = M::abs (v);
    return logCoshShiftedFromExp<M> (av, M::exp (-2.0 * av));
}

// The antialiased tanh's antiderivative F(v) = norm ln(cosh(a v)) / a (see AdaaTanh).
template <typename M, typename T, typename S>
TOLVAKOR_FORCE_INLINE T tanhIntegral (T v, S a, S norm) noexcept
{
    return norm * logCoshShifted<M> (a * v) / a;
}

// The antialiased tanh at the midpoint of two inputs too close for a difference quotient.
template <typename M, typename T, typename S>
TOLVAKOR_FORCE_INLINE T tanhMidpoint (T x, T x1, S a, S norm) noexcept
{
    return norm * M::tanh (a * (x + x1) * 0.5);
}

// The shaper's curve shape(v) of one flavour (Clip, Tanh, Sine Fold, Linear Fold, Cubic); any other
// flavour passes v through.
template <typename M, typename T>
TOLVAKOR_FORCE_INLINE T shape (int flavor, T v) noexcept
{
    switch (flavor)
    {
        case 0:
            return v > 1.0 ? M::splat (1.0) : (v < -1.0 ? M::splat (-1.0) : v);
        case 1:
            return M::tanh (v);
        case 2:
            return M::sin (v * 1.5707963267948966) * 0.6366197723675814;
        case 3:
        {
            const T w = v - 4.0 * M::floor (v * 0.25);
            return w < 1.0 ? w : (w < 3.0 ? 2.0 - w : w - 4.0);
        }
        case 4:
        {
            const T cubic = v - v * v * v / 3.0;
            return v <= -1.0 ? M::splat (-2.0 / 3.0) : (v >= 1.0 ? M::splat (2.0 / 3.0) : cubic);
        }
        default:
            return v;
    }
}

// The antiderivative S(v) of the flavour's curve.
template <typename M, typename T>
TOLVAKOR_FORCE_INLINE T shapeIntegral (int flavor, T v) noexcept
{
    switch (flavor)
    {
        case 0:
        {
            const T av = M::abs (v);
            return av <= 1.0 ? v * v * 0.5 : av - 0.5;
        }
        case 1:
            return logCoshShifted<M> (v);
        case 2:
            return -0.4052847345693511 * M::cosOfQuarterTurns (v);
        case 3:
        {
            const T w = v - 4.0 * M::floor (v * 0.25);
            const T low = w * w * 0.5;
            const T mid = 2.0 * w - w * w * 0.5 - 1.0;
            const T high = w * w * 0.5 - 4.0 * w + 8.0;
            return w < 1.0 ? low : (w < 3.0 ? mid : high);
        }
        case 4:
        {
            const T v2 = v * v;
            return M::abs (v) <= 1.0 ? v2 * 0.5 - v2 * v2 / 12.0 : M::abs (v) * (2.0 / 3.0) - 0.25;
        }
        default:
            return v * v * 0.5;
    }
}

// G(v) = S(v + bias) - S(bias) - v shape(bias): the antiderivative of shape(v + bias) -
// shape(bias), zero at v = 0, given the curve's values at the bias; here from S(v + bias)
// already at hand.
template <typename T>
TOLVAKOR_FORCE_INLINE T offsetIntegralFrom (T integralAtBiasedV, T v, double integralOfBias,
                                            double shapeOfBias) noexcept
{
    return integralAtBiasedV - integralOfBias - v * shapeOfBias;
}

// The same from v, in one go.
template <typename M, typename T>
TOLVAKOR_FORCE_INLINE T offsetIntegral (int flavor, T v, double bias, double integralOfBias,
                                        double shapeOfBias) noexcept
{
    return offsetIntegralFrom (shapeIntegral<M> (flavor, v + bias), v, integralOfBias, shapeOfBias);
}
} // namespace tolvakor::curves
