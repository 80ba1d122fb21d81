#pragma once

#include "dsp/Lagrange6.h"
#include "engine/Wavetable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvakor
{
// Reads the band-limited wavetable at a phase given by the caller (it keeps no phase itself).
// Level: d = log2(1023 / (fs / 2 / freq)) + 1 = log2(2046 freq / fs) + 1, limited to [0, 10]; the
// integer part picks a level one step above the one whose top harmonic would just reach Nyquist,
// and the fraction crossfades toward the next, duller level as the pitch rises, so nothing folds
// back at any pitch. From fs / 8 upward (d >= 9) only the silent levels remain. Frames: position
// 0..1 spans frame 0 .. frameCount - 1, blending two neighbours linearly. Each read is a six-point
// Lagrange interpolation on the 2048-sample cycle.
class WavetableOscillator
{
public:
    // One sample for phase in cycles (0..1) and the frequency in Hz. 0 until a built table is
    // bound.
    inline double process (double phase, double freq) const noexcept
    {
        if (table == nullptr || table->frameCount <= 0)
            return 0.0;

        return processAtLevel (phase, levelFor (freq, sampleRate));
    }

    // The level position d = log2(2046 freq / fs) + 1 for a frequency at rate fs (the formula
    // above), as process makes it; 0 for a frequency that is not positive. A unison copy at
    // ratio q of freq reads at levelFor (freq, fs) + log2 q.
    static inline double levelFor (double freq, double fs) noexcept
    {
        return freq > 0.0 ? std::log2 (2046.0 * freq / fs) + 1.0 : 0.0;
    }

    // The same for a level position d = log2(2046 freq / fs) + 1 made by the caller (the unison
    // copies share most of it); limited to [0, 10] here.
    inline double processAtLevel (double phase, double d) const noexcept
    {
        if (table == nullptr || table->frameCount <= 0)
            return 0.0;
        d = std::clamp (d, 0.0, 10.0);
        if (!(d >= 0.0)) // a NaN rate or frequency reads the brightest level rather than garbage
            d = 0.0;

        const int level = static_cast<int> (d);
        const double mipFrac = d - level;

        const int lastFrame = table->frameCount - 1;
        const double h = lastFrame * std::clamp (position, 0.0, 1.0);
        const int frameA = std::min (lastFrame, static_cast<int> (h));
        const int frameB = std::min (lastFrame, frameA + 1);
        const double frameFrac = h - frameA;

        // Both levels read at the same phase: the wrap, the index and the six weights are
        // made once for the sample.
        const Read at = readAt (phase);
        double out = blendFrames (level, frameA, frameB, frameFrac, at);
        if (mipFrac > 0.0)
        {
            const double out2 =
                blendFrames (std::min (level, 9) + 1, frameA, frameB, frameFrac, at);
            out += (out2 - out) * mipFrac;
        }
        return out;
    }

    // One level's value at phase, frameA blended toward frameB by frameFrac.
    inline double blendFrames (int level, int frameA, int frameB, double frameFrac,
                               double phase) const noexcept
    {
        return blendFrames (level, frameA, frameB, frameFrac, readAt (phase));
    }

    // Where a phase reads the cycle: the integer index and the interpolation weights.
    struct Read
    {
        int index;
        std::array<double, 6> weights;
    };

    static inline Read readAt (double phase) noexcept
    {
        if (!(phase >= 0.0 && phase <= 1.0))
        {
            phase -= std::floor (phase);
            if (!(phase >= 0.0 && phase < 1.0))
                phase = 0.0;
        }
        const double p = phase * Wavetable::kFrameSize;
        const int i = static_cast<int> (p);
        return {i, lagrangeWeights6 (p - i)};
    }

    inline double blendFrames (int level, int frameA, int frameB, double frameFrac,
                               const Read& at) const noexcept
    {
        const double vA = readPeriodic6 (table->frame (level, frameA), Wavetable::kFrameMask,
                                         at.index, at.weights);
        if (frameFrac <= 0.0)
            return vA;
        const double vB = readPeriodic6 (table->frame (level, frameB), Wavetable::kFrameMask,
                                         at.index, at.weights);
        return vA + (vB - vA) * frameFrac;
    }

    const Wavetable* table = nullptr;
    double sampleRate = 48000.0;
    double position = 0.0;
};
} // namespace tolvakor
