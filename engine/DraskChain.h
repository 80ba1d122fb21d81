#pragma once

#include "dsp/AdaaTanh.h"
#include "dsp/Oversampler2x.h"
#include "dsp/Shaper.h"
#include "dsp/SvfSection.h"

#include <cmath>

namespace tolvakor
{
// One unison element's distortion path. The host-rate signal is oversampled by 2 twice (two
// cascaded 97-tap half-band stages) and, at four times the rate, driven through an antialiased
// tanh, filtered by two state-variable low-pass sections (the first resonant and saturating, the
// second a plain Butterworth section, k = sqrt 2: together four poles), shaped by the Shaper and
// brought back down. Each stage delays by 24 samples of its outer rate each way, so the chain
// delays by 24 + 24 + 12 + 12 = 72 host samples (the latency the processor reports).
// Resonance r sets the first section's damping k = c0 (1 - r)^c1 - c2 r^c3 = 2 (1 - r)^2 - 0.06
// r^8: 2 at r = 0, just below 0 at r = 1, where the section's saturating damping keeps it stable.
class DraskChain
{
public:
    static constexpr int kHalfBandTaps = 97;
    static constexpr int kLatency = 72;
    static constexpr double kButterworthDamping = 1.4142135623730951; // the second section's k

    // Sets the host rate: filter rate 4 x rate, the second section linear, state cleared and the
    // stored cutoff re-limited for the new rate. A rate that is not positive is ignored.
    void prepare (double newSampleRate) noexcept;

    // Clears the state (oversampler lines, filter integrators, drive and shaper memories); the
    // settings stay.
    void reset() noexcept;

    // A cutoff limited to [min(10, 0.45 fs), 0.45 fs] of the host rate fs; NaN is the floor.
    static inline double limitCutoff (double hz, double fs) noexcept
    {
        const double hi = 0.45 * fs;
        const double lo = hi < 10.0 ? hi : 10.0;
        if (!(hz >= lo)) // NaN too
            hz = lo;
        if (hz > hi)
            hz = hi;
        return hz;
    }

    // Limited as above, prewarped for the filter rate.
    inline void setCutoff (double hz) noexcept
    {
        hz = limitCutoff (hz, sampleRate);
        cutoff = hz;
        filterCutoff = hz;
        const double g = directTangent ? SvfSection::prewarp (hz, filterRate)
                                       : SvfSection::prewarpRational (hz, filterRate);
        lowpass1.setCoefficients (g, damping);
        lowpass2.setCoefficients (g, kButterworthDamping);
    }

    // r in 0..1; values outside act as the nearest end.
    void setResonance (double r) noexcept;

    // The first section's damping c0 (1 - r)^c1 - c2 r^c3 for r in 0..1 (NaN acts as 0,
    // values outside as the nearest end). The resonance moves every sample when modulated;
    // the curve's whole exponents 2 and 8 are squarings then rather than two calls of pow.
    static inline double dampingFor (double r, const double (&curve)[4]) noexcept
    {
        r = r > 1.0 ? 1.0 : (r > 0.0 ? r : 0.0);
        if (curve[1] == 2.0 && curve[3] == 8.0)
        {
            const double r2 = r * r, r4 = r2 * r2;
            return curve[0] * ((1.0 - r) * (1.0 - r)) - curve[2] * (r4 * r4);
        }
        return curve[0] * std::pow (1.0 - r, curve[1]) - curve[2] * std::pow (r, curve[3]);
    }

    // Runs the stage: 0 is the host rate (the chain's entry), 1 twice the rate, 2 the nonlinear
    // core at four times the rate.
    template <int Stage>
    inline double runStage (double x) noexcept
    {
        if constexpr (Stage == 0)
            return stage2x.process (x, [this] (double v) noexcept { return runStage<1> (v); });
        else if constexpr (Stage == 1)
            return stage4x.process (x, [this] (double v) noexcept { return runStage<2> (v); });
        else
        {
            const double driven = inputDrive.process (x);
            const double first = lowpass1.process (driven).lp;
            const double second = lowpass2.process (first).lp;
            return shaper.process (second);
        }
    }

    Oversampler2x<kHalfBandTaps> stage2x;
    Oversampler2x<kHalfBandTaps> stage4x;
    double resonanceCurve[4] = {2.0, 2.0, 0.06, 8.0};
    SvfSection lowpass1;
    SvfSection lowpass2;
    AdaaTanh inputDrive;
    double filterRate = 96000.0;
    double filterCutoff = 1000.0;
    double damping = 2.0;
    Shaper shaper;
    double sampleRate = 48000.0;
    double cutoff = 1000.0;
    // The filter's gain from the library's tan (the reference) rather than the cheaper rational
    // function, which moving cutoffs make every sample.
    bool directTangent = true;
};
} // namespace tolvakor
