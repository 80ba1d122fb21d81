#pragma once

#include "dsp/DoublePair.h"

#include <cmath>

namespace tolvakor
{
// sin(2 pi p) and cos(2 pi p) for a phase p in cycles, without the library's general range
// reduction: p is split at the nearest quarter cycle, which is exact, and the remainder, within
// an eighth of a cycle (x in [-pi/4, pi/4]), goes through the Taylor polynomials of sin and cos
// to x^15 and x^16, whose truncation lies below 5e-17. Against std::sin (2 pi p) the result
// differs by a few units in the last place; the sweep it serves moves by far more per sample.
// Phases far outside [-1, 1] lose the precision their product with 2 pi would lose too; the
// phase must stay within 2^49 cycles.
struct CycleSine
{
    double sine, cosine;

    static inline CycleSine of (double p) noexcept
    {
        const auto r = reduce (p);
        const auto both = polynomials (r.x, r.x2);
        const double s = both[0], c = both[1];
        // The quarter cycles: (sin, cos) of x turned by n quarters.
        const auto quarter = r.quarter;
        const double sinOut = (quarter & 1) != 0 ? c : s;
        const double cosOut = (quarter & 1) != 0 ? s : c;
        return {(quarter & 2) != 0 ? -sinOut : sinOut, ((quarter + 1) & 2) != 0 ? -cosOut : cosOut};
    }

    // of (p).sine alone, to the same bits: only the polynomial the quarter turns into the sine
    // is evaluated. A phase that moves smoothly stays in one quarter for many samples, so the
    // choice is a well-predicted branch.
    static inline double sineOf (double p) noexcept
    {
        const auto r = reduce (p);
        double y;
        if ((r.quarter & 1) == 0)
            y = sinePolynomial (r.x, r.x2);
        else
            y = cosinePolynomial (r.x2);
        return (r.quarter & 2) != 0 ? -y : y;
    }

    // p split at its nearest quarter cycle n: the rest as an angle x (and x^2), n mod 4.
    struct Reduced
    {
        double x, x2;
        long long quarter;
    };
    static inline Reduced reduce (double p) noexcept
    {
        constexpr double halfPi = 1.5707963267948966;
        // Adding and taking away 1.5 x 2^52 rounds to the nearest integer as nearbyint does in
        // the default rounding mode, without its call (baseline x86-64 has no rounding
        // instruction); exact for |q| < 2^51.
        constexpr double shifter = 6755399441055744.0;
        const double q = p * 4.0;
        const double n = (q + shifter) - shifter;
        const double x = (q - n) * halfPi;
        return {x, x * x, static_cast<long long> (n) & 3};
    }

    // sin x = x (1 - x^2/3! + x^4/5! - ...) and cos x = 1 - x^2/2! + x^4/4! - ..., x2 = x^2.
    static inline double sinePolynomial (double x, double x2) noexcept
    {
        double s = -7.647163731819816e-13; // -1/15!
        s = s * x2 + 1.6059043836821613e-10;
        s = s * x2 - 2.505210838544172e-08;
        s = s * x2 + 2.7557319223985893e-06;
        s = s * x2 - 1.984126984126984e-04;
        s = s * x2 + 8.333333333333333e-03;
        s = s * x2 - 1.6666666666666666e-01;
        return x + x * x2 * s;
    }
    // sinePolynomial (x, x2) and cosinePolynomial (x2) side by side, to the same bits: the
    // cosine's first step alone, then the two chains in the lanes of one register, each lane
    // making the very products and sums its scalar chain makes.
    static inline DoublePair polynomials (double x, double x2) noexcept
    {
        const DoublePair z = {x2, x2};
        DoublePair v = {-7.647163731819816e-13,
                        4.779477332387385e-14 * x2 - 1.1470745597729725e-11};
        v = v * z + DoublePair {1.6059043836821613e-10, 2.08767569878681e-09};
        v = v * z + DoublePair {-2.505210838544172e-08, -2.755731922398589e-07};
        v = v * z + DoublePair {2.7557319223985893e-06, 2.48015873015873e-05};
        v = v * z + DoublePair {-1.984126984126984e-04, -1.388888888888889e-03};
        v = v * z + DoublePair {8.333333333333333e-03, 4.1666666666666664e-02};
        v = v * z + DoublePair {-1.6666666666666666e-01, -0.5};
        return DoublePair {x, 1.0} + DoublePair {x * x2, x2} * v;
    }

    static inline double cosinePolynomial (double x2) noexcept
    {
        double c = 4.779477332387385e-14; // 1/16!
        c = c * x2 - 1.1470745597729725e-11;
        c = c * x2 + 2.08767569878681e-09;
        c = c * x2 - 2.755731922398589e-07;
        c = c * x2 + 2.48015873015873e-05;
        c = c * x2 - 1.388888888888889e-03;
        c = c * x2 + 4.1666666666666664e-02;
        c = c * x2 - 0.5;
        return 1.0 + x2 * c;
    }
};
} // namespace tolvakor
