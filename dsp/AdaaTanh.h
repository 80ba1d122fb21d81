#pragma once

#include "dsp/DistortionCurves.h"

#include <cmath>

namespace tolvakor
{
// tanh(a x) with first-order antiderivative antialiasing. With the antiderivative
//   F(v) = norm * ln(cosh(a v)) / a = norm * (log1p(exp(-2 |a v|)) + |a v| - ln 2) / a
// (the second form cannot overflow), each output is the mean of norm * tanh(a x) over the
// straight line from the previous input to this one: y = (F(x) - F(x1)) / (x - x1). When the two
// inputs are closer than 1e-6 the quotient is ill-conditioned and the curve is evaluated at the
// midpoint instead. norm = 1 / tanh(a) makes an input of 1 come out at 1 whatever the drive
// (normalised); unnormalised, norm = 1 and the output never leaves -1..+1.
// This is the drask chain's input drive, the sub saturation and the output ceiling.
class AdaaTanh
{
public:
    // Drives below this are raised to it: the curve is then linear to far below float precision,
    // and a drive of 0 would divide by zero.
    static constexpr double kMinDrive = 1e-4;

    inline void setDrive (double newDrive) noexcept
    {
        const double drive = newDrive >= kMinDrive ? newDrive : kMinDrive; // NaN: the floor too
        // Called every sample; an unchanged drive leaves norm and f1 exactly as they are.
        if (drive == a && unnormalised == normalisedFor)
            return;
        a = drive;
        normalisedFor = unnormalised;
        norm = unnormalised != 0 ? 1.0 : 1.0 / std::tanh (a);
        // Keep the stored antiderivative consistent with the new drive, so a moving drive does
        // not turn the next difference quotient into a click.
        f1 = antiderivative (x1);
    }

    inline double process (double x) noexcept
    {
        const double fx = antiderivative (x);
        const double dx = x - x1;
        const double y = std::abs (dx) < 1e-6
                             ? curves::tanhMidpoint<curves::ScalarMaths> (x, x1, a, norm)
                             : (fx - f1) / dx;
        x1 = x;
        f1 = fx;
        return y;
    }

    inline double antiderivative (double v) const noexcept
    {
        return curves::tanhIntegral<curves::ScalarMaths> (v, a, norm);
    }

    inline void reset() noexcept
    {
        x1 = 0.0;
        f1 = 0.0;
    }

    int unnormalised = 0;
    double a = 1.0;
    double norm = 1.0 / std::tanh (1.0);
    double x1 = 0.0;
    double f1 = 0.0;

private:
    int normalisedFor = 0; // the flag that norm was last made for
};
} // namespace tolvakor
