#pragma once

#include "dsp/Decibels.h"

#include <cmath>

namespace tolvakor
{
// Note-keyed level tilt of a layer: gain = 10^(octaves x dB per octave / 20) with
// octaves = (pitch - pivot) / 12, so a note one octave above the pivot changes by exactly the
// tilt's value. The pitch it keys on follows the played pitch through a one-pole smoother
// (90 % in 20 ms) while the voice sounds and jumps to it in silence.
class Tilt
{
public:
    static constexpr double smoothingMs = 20.0;

    static inline double gainFor (double octaves, double dbPerOctave) noexcept
    {
        return decibelsToGain (octaves * dbPerOctave);
    }

    void prepare (double fs) noexcept
    {
        constexpr double ln10 = 2.302585092994046;
        coef = fs > 0.0 ? 1.0 - std::exp (-ln10 / (smoothingMs * 0.001 * fs)) : 1.0;
        settle();
    }

    // The smoothed pitch sits on the pivot, where both gains are 1.
    void settle() noexcept { pitch = target = pivot; }

    // One sample: returns the distance from the pivot in octaves.
    inline double octaves (double playedPitch, bool silent) noexcept
    {
        target = playedPitch;
        if (silent)
            pitch = target;
        else
        {
            const auto d = target - pitch;
            const auto magnitude = std::fabs (target);
            // A plain comparison rather than fmax: the same value (NaN gives 1) without a call.
            if (std::fabs (d) <= (magnitude > 1.0 ? magnitude : 1.0) * 1e-6)
                pitch = target;
            else
                pitch += d * coef;
        }
        return (pitch - pivot) / 12.0;
    }

    double pivot = 45.0;
    double pitch = 45.0;
    double target = 45.0;
    double coef = 1.0;
};
} // namespace tolvakor
