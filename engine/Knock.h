#pragma once

#include "engine/PhaseFraction.h"

#include <cmath>
#include <limits>

namespace tolvakor
{
// The knock at a note's start. A pitch envelope p (1 at note-on, x coefPitch per sample,
// reaching 0.1 after 5 + 25 k ms) pushes the sub oscillator up by 12 k p semitones through
// an accumulated phase offset; a level burst rises with a 1 ms one-pole, then falls by
// x coefLevel per sample (to 0.1 after 3 + 17 k ms). A stronger knock is also a longer one.
class Knock
{
public:
    static constexpr double silenceFloor = 1e-4;

    // Remakes the three coefficients for amount k at rate fs and stores k.
    void setAmount (double k, double fs) noexcept
    {
        constexpr double ln10 = 2.302585092994046;
        amount = k;
        if (fs <= 0.0)
            return;
        pitchCoef = std::exp (-ln10 / ((5.0 + 25.0 * k) * 0.001 * fs));
        levelCoef = std::exp (-ln10 / ((3.0 + 17.0 * k) * 0.001 * fs));
        attackCoef = 1.0 - std::exp (-ln10 / (0.001 * fs));
    }

    // Knock amount from its smoothed percentage: the coefficients follow only real changes.
    inline void follow (double smoothedFraction, double fs) noexcept
    {
        const auto k =
            smoothedFraction < 0.0 ? 0.0 : (smoothedFraction > 1.0 ? 1.0 : smoothedFraction);
        if (k != amount)
            setAmount (k, fs);
    }

    // A note start: the pitch envelope restarts, the burst rises from wherever it is.
    void trigger (bool fresh) noexcept
    {
        pitchEnv = 1.0;
        attack = amount > 0.0;
        if (fresh)
            phase = 0.0;
    }

    void clear() noexcept
    {
        pitchEnv = phase = level = 0.0;
        attack = false;
    }

    // One sample at sub frequency fSub; returns the level burst times the amount.
    inline double step (double fSub, double fs) noexcept
    {
        const auto k = amount;
        if (k <= 0.0)
            return 0.0;
        const auto p = pitchEnv;
        // With the pitch envelope died away the step adds 0 x fSub / fs, which is +0 for a
        // finite fSub of at least 0 and an fs above 0: a phase inside (0, 1) stays as it is and
        // the envelope at +0, so the step is left out whole.
        if (p == 0.0 && phase > 0.0 && phase < 1.0 && fSub >= 0.0 &&
            fSub <= std::numeric_limits<double>::max() && fs > 0.0)
            pitchEnv = 0.0;
        else
        {
            // 2^0 - 1 is exactly 0: a dead envelope's exp2 is left out.
            const auto rise = p == 0.0 ? 0.0 : std::exp2 (k * p) - 1.0;
            const auto advance = rise * fSub / fs;
            phase += advance;
            phase = phaseFraction (phase);
            pitchEnv = p * pitchCoef;
            if (pitchEnv < silenceFloor)
                pitchEnv = 0.0;
        }
        if (attack)
        {
            level += (1.0 - level) * attackCoef;
            if (level > 0.999)
            {
                level = 1.0;
                attack = false;
            }
        }
        else
        {
            level *= levelCoef;
            if (level < silenceFloor)
                level = 0.0;
        }
        return k * level;
    }

    double amount = 0.0;
    double pitchEnv = 0.0;
    double phase = 0.0;
    double level = 0.0;
    bool attack = false;
    double pitchCoef = 0.0;
    double levelCoef = 0.0;
    double attackCoef = 0.0;
};
} // namespace tolvakor
