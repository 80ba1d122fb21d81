#pragma once

#include "dsp/DistortionCurves.h"

#include <cmath>

namespace tolvakor
{
// The drask chain's waveshaper: one of five curves shape(v) (Clip, Tanh, Sine Fold, Linear Fold,
// Cubic, the order of the "Distortion Flavor" choices; written in dsp/DistortionCurves.h), fed with
// driveGain * x + bias, where driveGain is the drive times a per-flavour gain that evens out the
// flavours' loudness. First-order antiderivative antialiasing: with B = driveGain * x, A =
// driveGain * x1 and
//   G(v) = S(v + bias) - S(bias) - v shape(bias)     (S the curve's antiderivative),
// the wet signal is (G(B) - G(A)) / (B - A), the mean of shape(v + bias) - shape(bias) between
// A and B; closer than 1e-7 it is the midpoint value. Subtracting shape(bias) keeps silence
// silent whatever the bias. Output: dry * (1 - mix) + wet * outGain * mix.
class Shaper
{
public:
    static constexpr int kFlavours = 5;
    static constexpr double kFlavourGain[kFlavours] = {0.248, 0.523, 0.095, 0.037, 0.245};

    // 0..4; any other value selects Tanh.
    inline void setFlavor (int newFlavor) noexcept
    {
        flavor = newFlavor >= 0 && newFlavor < kFlavours ? newFlavor : 1;
        cacheValid = false;
        shapeOfBias = shape (bias);
        integralOfBias = shapeIntegral (bias);
        curveAtBiasFor = flavor;
        driveGain = drive * kFlavourGain[flavor];
    }

    inline void setDrive (double linear) noexcept
    {
        drive = linear >= 0.0 ? linear : 0.0; // a NaN drive would poison the state for good
        driveGain = drive * kFlavourGain[flavor];
    }

    inline void setBias (double b) noexcept
    {
        const double clamped = std::isnan (b) ? 0.0 : (b > 1.0 ? 1.0 : (b < -1.0 ? -1.0 : b));
        // Set every sample; the curve's values at an unchanged bias are already there.
        if (clamped == bias && curveAtBiasFor == flavor)
            return;
        bias = clamped;
        shapeOfBias = shape (bias);
        integralOfBias = shapeIntegral (bias);
        curveAtBiasFor = flavor;
    }

    inline void setMix (double m) noexcept
    {
        mix = m > 1.0 ? 1.0 : (m >= 0.0 ? m : 0.0); // NaN: dry
    }

    inline double process (double w) noexcept
    {
        const double b = driveGain * w;
        const double a = driveGain * x1;
        double s;
        if (std::abs (b - a) < 1e-7)
        {
            s = shape ((a + b) * 0.5 + bias) - shapeOfBias;
            cacheValid = false;
        }
        else
        {
            // While drive, bias and flavour hold still, G(A) is the G(B) of the previous sample.
            const double integralA = cacheValid && a == cachedArgument && bias == cachedBias
                                         ? cachedIntegral
                                         : offsetIntegral (a);
            const double integralB = offsetIntegral (b);
            s = (integralB - integralA) / (b - a);
            cachedArgument = b;
            cachedBias = bias;
            cachedIntegral = integralB;
            cacheValid = true;
        }
        x1 = w;
        return w * (1.0 - mix) + s * outGain * mix;
    }

    inline double shape (double v) const noexcept
    {
        return curves::shape<curves::ScalarMaths> (flavor, v);
    }

    // The antiderivative of the current curve.
    inline double shapeIntegral (double v) const noexcept
    {
        return curves::shapeIntegral<curves::ScalarMaths> (flavor, v);
    }

    inline void reset() noexcept
    {
        x1 = 0.0;
        cacheValid = false;
    }

    int flavor = 1;
    double drive = 1.0;
    double driveGain = 0.523;
    double outGain = 1.0;
    double bias = 0.0;
    double mix = 1.0;
    double shapeOfBias = 0.0;
    double integralOfBias = 0.0;
    double x1 = 0.0;

    // The last antiderivative value, reused as the next sample's G(A) when its argument and the
    // bias are unchanged (bit for bit the value a fresh evaluation would give). Public for the
    // drask bank's kernel for a lone chain, which runs this shaper's samples on its own state.
    bool cacheValid = false;
    double cachedArgument = 0.0;
    double cachedBias = 0.0;
    double cachedIntegral = 0.0;

private:
    int curveAtBiasFor = -1; // the flavour shapeOfBias and integralOfBias were made for

    // G(v): the antiderivative of shape(v + bias) - shape(bias), zero at v = 0.
    inline double offsetIntegral (double v) const noexcept
    {
        return curves::offsetIntegral<curves::ScalarMaths> (flavor, v, bias, integralOfBias,
                                                            shapeOfBias);
    }
};
} // namespace tolvakor
