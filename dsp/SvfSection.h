#pragma once

#include "dsp/ForceInline.h"

#include <cmath>

namespace tolvakor
{
// One Newton step's correction to hp for the saturating section, written once for the scalar
// section and the vector kernels (T is double or a kernel's vector; forced inline, so no copy is
// ever shared between units built for different instruction sets). With the band-pass
// t = g hp + s1 and u = t^2, the residual and its slope are
//   R = hp - in + (k + g) t + s2 + sat t u / (1 + u),   R' = base + g sat u (u + 3) / (1 + u)^2,
// base = 1 + g (k + g); both are multiplied by (1 + u)^2 so the step divides once, and the
// slope is floored at 1e-6 (times that factor) to keep the step finite.
template <typename T>
TOLVAKOR_FORCE_INLINE T svfNewtonCorrection (T hp, T in, T s1, T s2, double g, double kg,
                                             double base, double sat) noexcept
{
    const T t = g * hp + s1;
    const T u = t * t;
    const T w = 1.0 + u;
    const T rw = w * (hp - in + kg * t + s2) + sat * t * u;
    const T w2 = w * w;
    const T dw2 = w2 * base + (g * sat) * u * (u + 3.0);
    const T floor = 1e-6 * w2;
    return (rw * w) / (dw2 > floor ? dw2 : floor);
}

// The lone copy's kernel, which starts each solve from the correction the sample before needed,
// leaves the second Newton step out while the first one's correction is at most this large:
// what the second would still correct is of the order of the first's square times the
// saturation's curvature, which keeps the section's output within about -165 dBFS of the
// two-step solve even at self-oscillation and heavy drive. Larger tolerances measured barely
// faster there. (The bank, whose registers need the step when any lane does, has a looser one of
// its own.)
constexpr double kSvfSecondStepTolerance = 3e-4;

// One topology-preserving-transform (trapezoidal) state-variable filter section with
// g = tan(pi fc / rate) and damping k (k = 1/Q). Per sample, with integrator states s1, s2:
//   hp = (in - (g + k) s1 - s2) / (1 + g (g + k)),  bp = g hp + s1,  lp = g bp + s2,
//   s1 = g hp + bp,  s2 = g bp + lp.
// Saturating, the damping grows with the band-pass level: two Newton steps solve
//   hp + k bp + sat bp^3 / (1 + bp^2) + lp = in
// for hp, which keeps the section stable at high resonance, even with k below zero.
// The drask chain takes lp; the cleanup filter takes hp (high-pass) and lp + hp (notch).
class SvfSection
{
public:
    struct Outputs
    {
        double hp, bp, lp;
    };

    // The prewarped integrator gain g = tan(pi fc / rate).
    static inline double prewarp (double fc, double rate) noexcept
    {
        return std::tan (3.14159265358979323846 * fc / rate);
    }

    // The same gain without the library's tan while pi fc / rate is at most pi / 8 (a cutoff up to
    // an eighth of the rate, as the oversampled drask filter's always is): tan x as Lambert's
    // continued fraction cut after its seventh level, the rational function
    //   x (135135 - 17325 x^2 + 378 x^4 - x^6) / (135135 - 62370 x^2 + 3150 x^4 - 28 x^6),
    // whose own error there is below 1e-17 of tan, so what is left is rounding, a few units in
    // the last place. Beyond pi / 8 (or NaN) it is the library's tan.
    static inline double prewarpRational (double fc, double rate) noexcept
    {
        const double x = 3.14159265358979323846 * fc / rate;
        if (!(x <= 0.39269908169872414) || x < -0.39269908169872414)
            return std::tan (x);
        const double y = x * x;
        const double p = 135135.0 + y * (-17325.0 + y * (378.0 - y));
        const double q = 135135.0 + y * (-62370.0 + y * (3150.0 - 28.0 * y));
        return x * p / q;
    }

    // The implicit-solve denominator 1 / (1 + k g + g^2).
    static inline double denominator (double g, double k) noexcept
    {
        return 1.0 / (1.0 + k * g + g * g);
    }

    // Sets g and k and the implicit-solve denominator.
    inline void setCoefficients (double newG, double newK) noexcept
    {
        g = newG;
        k = newK;
        den = denominator (g, k);
    }

    inline Outputs process (double in) noexcept
    {
        double hp = (in - (g + k) * s1 - s2) * den;

        if (saturating)
        {
            const double kg = k + g;
            const double base = 1.0 + g * kg;
            const double linear = hp;
            for (int step = 0; step < 2; ++step)
                hp -= svfNewtonCorrection (hp, in, s1, s2, g, kg, base, sat);
            lastCorrection = hp - linear;
        }

        const double band = g * hp + s1;
        const double low = g * band + s2;
        s1 = g * hp + band;
        s2 = g * band + low;
        bp = band;
        return {hp, band, low};
    }

    inline void reset() noexcept
    {
        s1 = 0.0;
        s2 = 0.0;
        bp = 0.0;
        lastCorrection = 0.0;
    }

    double g = 0.0;
    double k = 2.0;
    double sat = 0.5;
    double den = 1.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double bp = 0.0;
    // How far the saturating solve moved hp from the linear estimate on the last sample: a
    // first estimate for the next.
    double lastCorrection = 0.0;
    bool saturating = true;
};
} // namespace tolvakor
