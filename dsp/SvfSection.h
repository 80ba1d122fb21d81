#pragma once

#include <algorithm>
#include <cmath>

namespace tolvakor
{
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
            for (int step = 0; step < 2; ++step)
            {
                const double t = g * hp + s1;
                const double u = t * t;
                const double v = 1.0 / (1.0 + u);
                const double residual = hp - in + k * t + sat * t * u * v + g * t + s2;
                const double slope = 1.0 + g * (k + sat * u * (u + 3.0) * v * v + g);
                hp -= residual / std::max (slope, 1e-6);
            }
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
    }

    double g = 0.0;
    double k = 2.0;
    double sat = 0.5;
    double den = 1.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double bp = 0.0;
    bool saturating = true;
};
} // namespace tolvakor
