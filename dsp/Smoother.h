#pragma once

#include <cmath>

namespace tolvakor
{
// One-pole smoother: value += (target - value) * coef each sample, with
// coef = 1 - exp(-ln 10 / (T * 0.001 * fs)), so that 90 % of a step is covered in T ms.
// Once the remaining distance is below max(|target|, 1) * 1e-6 the value lands exactly on the
// target, so a settled parameter is bit-exact and stops costing denormal-prone arithmetic.
// The same coefficient rule makes every one-pole time of the engine.
struct Smoother
{
    double sampleRate = 48000.0;
    double timeMs = 20.0;
    double coef = 1.0;
    double value = 0.0;
    double target = 0.0;

    // Coefficient that covers 90 % of a step in timeMs at rate fs; 1 (no smoothing) when the
    // rate or the time is not positive.
    static double coefficientFor (double timeInMs, double fs) noexcept
    {
        constexpr double ln10 = 2.302585092994046;
        if (!(fs > 0.0) || !(timeInMs > 0.0))
            return 1.0;
        return 1.0 - std::exp (-ln10 / (timeInMs * 0.001 * fs));
    }

    void setRateAndTime (double fs, double timeInMs) noexcept
    {
        sampleRate = fs;
        timeMs = timeInMs;
        coef = coefficientFor (timeMs, sampleRate);
    }

    void snapTo (double v) noexcept { value = target = v; }

    inline double step() noexcept
    {
        // A settled smoother (the usual case) has nothing to do; the step below would land on
        // the same value.
        if (value == target)
            return value;
        const double d = target - value;
        const double magnitude = std::abs (target);
        // A plain comparison rather than fmax: the same value (NaN gives 1) without a call.
        if (std::abs (d) <= (magnitude > 1.0 ? magnitude : 1.0) * 1e-6)
            value = target;
        else
            value += d * coef;
        return value;
    }

    // n steps at once, to the bit what n calls of step() leave; a settled smoother has nothing
    // left to do.
    inline double advance (int n) noexcept
    {
        for (int i = 0; i < n && value != target; ++i)
            step();
        return value;
    }
};
} // namespace tolvakor
