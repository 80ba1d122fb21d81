#pragma once

#include "dsp/AdaaTanh.h"
#include "dsp/CycleSine.h"
#include "dsp/Lagrange6.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tolvakor
{
// The sub layer's oscillator: a sine or a band-limited triangle on the fundamental's phase
// (or on half of it, one octave down: ((cycles mod 2) + phase) / 2, so every sub cycle starts
// with an even fundamental cycle). The triangle reads an 11-level bank of 2048-sample cycles,
// level L holding the odd harmonics up to 1023 >> L with amplitudes (-1)^k / n^2, each level
// scaled to the RMS of a unit sine. The level is chosen from how many harmonics fit below
// Nyquist, m = log2(1023 / (fs / 2 / f)) + 1, and neighbouring levels are cross-faded.
// The wave then passes a normalised antialiased tanh (drive 0.2 to 1.5) and the level gain.
class SubOscillator
{
public:
    static constexpr int tableSize = 2048;
    static constexpr int numLevels = 11;

    enum Wave
    {
        sineWave = 0,
        triangleWave = 1
    };

    static constexpr double preparedDrive = 0.395;

    // New engine rate: the saturator starts over at the default drive.
    void prepare (double fs) noexcept
    {
        sampleRate = fs;
        saturator.unnormalised = 0;
        saturator.reset();
        saturator.setDrive (preparedDrive);
    }

    // Saturation from the smoothed sub drive fraction: 0.2 at 0 %, 1.5 at 100 %.
    inline void setDriveAmount (double fraction) noexcept
    {
        saturator.setDrive (std::clamp (fraction, 0.0, 1.0) * 1.3 + 0.2);
    }

    // One sample at the sub's phase (knock offset included) and frequency.
    inline double process (double p, double fSub) noexcept
    {
        return saturator.process (wave (p, fSub)) * levelGain;
    }

    // Silence: the saturator forgets its last input so the next note starts clean.
    void flush() noexcept { saturator.reset(); }

    // Builds the bank; the bank does not depend on the rate, so it is made only once.
    void buildBank();
    bool hasBank() const noexcept
    {
        return bank.size() == static_cast<size_t> (numLevels * tableSize);
    }

    // The sub's frequency for a fundamental at f: f / divisor to the bit (halving is exact, so
    // the usual divisors need no division).
    inline double frequencyFor (double f) const noexcept
    {
        if (divisor == 2)
            return f * 0.5;
        return divisor == 1 ? f : f / divisor;
    }

    // The phase the sub plays at, before the knock's offset.
    inline double phaseFor (double fundamentalPhase, std::int64_t cycles) const noexcept
    {
        if (divisor != 2)
            return fundamentalPhase;
        const auto odd = static_cast<double> (cycles & 1);
        return (odd + fundamentalPhase) * 0.5;
    }

    // The level position of a triangle at sub frequency fSub: integer part is the level.
    inline double levelPosition (double fSub) const noexcept
    {
        if (!(fSub > 0.0))
            return 0.0;
        const auto m = std::log2 (1023.0 / (0.5 * sampleRate / fSub)) + 1.0;
        return std::clamp (m, 0.0, static_cast<double> (numLevels - 1));
    }

    inline double readLevel (int level, int i, const std::array<double, 6>& w) const noexcept
    {
        return readPeriodic6 (bank.data() + level * tableSize, tableSize - 1, i, w);
    }

    // The raw wave at phase p in [0, 1) for a sub at fSub Hz, before saturation.
    inline double wave (double p, double fSub) const noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        if (waveform != triangleWave || !hasBank())
            return directSine ? std::sin (twoPi * p) : CycleSine::sineOf (p);
        const auto m = levelPosition (fSub);
        const auto level = static_cast<int> (m);
        const auto u = m - level;
        const auto q = p * tableSize;
        const auto i = static_cast<int> (q);
        const auto w = lagrangeWeights6 (q - i);
        auto x = readLevel (level, i, w);
        if (u > 0.0)
            x += (readLevel (std::min (level, numLevels - 2) + 1, i, w) - x) * u;
        return x;
    }

    std::vector<float> bank;
    double sampleRate = 48000.0;
    int waveform = sineWave;
    int divisor = 1;
    // The sine from the library's sin (the reference) rather than the cheaper polynomial.
    bool directSine = false;
    AdaaTanh saturator;
    double levelGain = 0.5011872336272722;
};
} // namespace tolvakor
