#pragma once

#include <cmath>

namespace tolvakor
{
// Exponential ADSR. Each segment runs from its start value toward a base that lies beyond the
// level where the segment ends (attack aims at 1.2 and ends at 1.0, decay aims at sustain - 0.2
// and ends at sustain, release aims at -0.2 and ends at 0), so it reaches its end in finite
// time: value = base + (value - base) * coef, with coef = ((target - base) / (start - base))^(1/N)
// and N = time in samples, lands on the target after exactly N samples.
class AdsrEnvelope
{
public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustaining = 3,
        release = 4
    };

    double sampleRate = 48000.0;
    double attackMs = 1.0;
    double decayMs = 120.0;
    double sustain = 0.0;
    double releaseMs = 80.0;
    int state = idle;
    double value = 0.0;
    double coef = 0.0;
    double base = 0.0;
    double target = 0.0;

    // Starts the attack from wherever the envelope stands, so a retriggered note does not click.
    void startAttack() noexcept;

    // Starts the release from the current value; an idle envelope stays idle.
    void startRelease() noexcept;

    // Back to silence: idle at 0.
    void clear() noexcept
    {
        state = idle;
        value = 0.0;
        coef = 0.0;
        base = 0.0;
        target = 0.0;
    }

    bool isIdle() const noexcept { return state == idle; }

    // One sample: the envelope's output for it.
    inline double advance() noexcept
    {
        switch (state)
        {
            case idle:
                return 0.0;
            case attack:
                value = base + (value - base) * coef;
                if (value >= target)
                {
                    value = target;
                    state = decay;
                    startSegment (1.0, sustain - 0.2, sustain, decayMs);
                    return 1.0;
                }
                return value;
            case decay:
                value = base + (value - base) * coef;
                if (value <= target)
                {
                    value = target;
                    state = sustaining;
                    return target;
                }
                return value;
            case sustaining:
                return value;
            case release:
                value = base + (value - base) * coef;
                if (value <= 0.0)
                {
                    value = 0.0;
                    state = idle;
                    return 0.0;
                }
                return value;
            default:
                return value;
        }
    }

    // Per-sample factor of a segment from start toward segmentBase that ends at segmentTarget
    // after timeMs; 0 (end on the next sample) when the segment is shorter than one sample or
    // starts on its base.
    static double segmentFactor (double start, double segmentBase, double segmentTarget,
                                 double timeMs, double fs) noexcept;

private:
    void startSegment (double start, double segmentBase, double segmentTarget,
                       double timeMs) noexcept
    {
        base = segmentBase;
        target = segmentTarget;
        coef = segmentFactor (start, segmentBase, segmentTarget, timeMs, sampleRate);
    }
};
} // namespace tolvakor
