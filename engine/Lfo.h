#pragma once

#include <cmath>

namespace tolvakor
{
// The voice's low-frequency oscillator: a phase accumulator p += rate / fs, wrapped into
// [0, 1), read through one of four bipolar shapes. Saw and Square pass a one-pole smoother
// (90 % of a step in 4 ms) so their jumps do not click; Triangle and Sine are continuous and
// are used as they are. A tempo-synced rate is tempo / (60 x length in quarter notes).
class Lfo
{
public:
    enum Shape
    {
        triangle = 0,
        saw = 1,
        square = 2,
        sine = 3
    };

    static constexpr int numDivisions = 20;
    static constexpr double smoothingMs = 4.0;

    // Length of a synced division in quarter notes and the divisor of the tempo (60 x length).
    static double divisionLength (int index) noexcept;
    static double divisionDivisor (int index) noexcept;
    static int clampDivision (double rawIndex) noexcept;

    // Bipolar value of a shape at phase p in [0, 1).
    static inline double shapeValue (int s, double p) noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        switch (s)
        {
            case saw:
                return p < 0.5 ? 2.0 * p : 2.0 * p - 2.0;
            case square:
                return p < 0.5 ? 1.0 : -1.0;
            case sine:
                return std::sin (twoPi * p);
            default:
                if (p < 0.25)
                    return 4.0 * p;
                if (p < 0.75)
                    return 2.0 - 4.0 * p;
                return 4.0 * p - 4.0;
        }
    }

    // New engine rate: increment and smoothing remade, phase back to the start.
    void prepare (double newSampleRate) noexcept;

    // Once per block: a synced rate follows the tempo, otherwise the rate in Hz is used.
    void setRate (bool synced, double divisionIndex, double bpm, double rateHz) noexcept;
    void setShape (double rawShape) noexcept;

    // Back to the start of the cycle (note trigger, preparation, reset).
    void restart() noexcept;

    // A free LFO takes the phase the song position gives it.
    void relock (bool synced, double divisionIndex, double rateHz, double ppq,
                 double seconds) noexcept;

    inline double step() noexcept
    {
        phase = nextPhase (phase, increment);
        const auto raw = shapeValue (shape, phase);
        if (smoothed())
            out += (raw - out) * smoothCoef;
        else
            out = raw;
        return out;
    }

    // n samples at once (n >= 1), to the bit what n calls of step() leave, returning what the
    // last of them would. An unsmoothed output forgets its past, so only the last phase is read.
    inline double advance (int n) noexcept
    {
        if (smoothed())
        {
            for (int i = 0; i < n; ++i)
                step();
            return out;
        }
        auto p = phase;
        for (int i = 0; i < n; ++i)
            p = nextPhase (p, increment);
        phase = p;
        out = shapeValue (shape, p);
        return out;
    }

    bool smoothed() const noexcept { return shape == saw || shape == square; }

    double sampleRate = 48000.0;
    double rate = 1.0;
    double increment = 1.0 / 48000.0;
    double phase = 0.0;
    double out = 0.0;
    double smoothCoef = 1.0;
    int shape = triangle;

private:
    static inline double nextPhase (double p, double inc) noexcept
    {
        p += inc;
        if (p >= 1.0)
            p -= std::floor (p);
        return p;
    }
};
} // namespace tolvakor
