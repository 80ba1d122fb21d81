#pragma once

#include "engine/PhaseFraction.h"

#include <cmath>

namespace tolvakor
{
// The start-of-note drop of the drask layer: the layer starts depth semitones above the note
// and falls back, ratio = 2^(depth x e / 12), with e = 1 at note-on multiplied by coef each
// sample (to 0.1 after the drop time). The extra frequency is integrated into a phase offset
// that every unison element adds, scaled by its own ratio, so the elements' accumulators are
// never touched and the layer stays in phase with itself when the drop has died away.
class Drop
{
public:
    static constexpr double silenceFloor = 1e-4;
    static constexpr double minTimeMs = 1.0;
    static constexpr double maxTimeMs = 1000.0;

    // Once per block: the coefficient is remade only when the time really changes.
    void setTime (double ms, double fs) noexcept
    {
        const auto t = ms < minTimeMs ? minTimeMs : std::fmin (maxTimeMs, ms);
        if (t != timeMs)
        {
            timeMs = t;
            prepare (fs);
        }
    }

    void prepare (double fs) noexcept
    {
        constexpr double ln10 = 2.302585092994046;
        if (fs > 0.0)
            coef = std::exp (-ln10 / (timeMs * 0.001 * fs));
    }

    void trigger (bool fresh) noexcept
    {
        env = 1.0;
        if (fresh)
            phase = 0.0;
    }

    void clear() noexcept { env = phase = 0.0; }

    // Depth in semitones from its smoother, every sample.
    inline void setDepth (double semitones) noexcept { depth = semitones > 0.0 ? semitones : 0.0; }

    // One sample at fundamental frequency f; returns the frequency ratio of the drask layer.
    inline double step (double f, double fs) noexcept
    {
        const auto e = env;
        if (!(depth > 0.0 && e > 0.0))
            return 1.0;
        const auto ratio = std::exp2 (depth * e / 12.0);
        phase += (ratio - 1.0) * f / fs;
        phase = phaseFraction (phase);
        env = e * coef;
        if (env < silenceFloor)
            env = 0.0;
        return ratio;
    }

    double depth = 0.0;
    double timeMs = 20.0;
    double env = 0.0;
    double phase = 0.0;
    double coef = 0.0;
};
} // namespace tolvakor
