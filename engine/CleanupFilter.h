#pragma once

#include "dsp/SvfSection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tolvakor
{
// The drask layer's cleanup: distortion regenerates energy at the fundamental, where the sub
// plays, so a two-pole Butterworth high-pass (k = sqrt 2) removes it. In Track mode the cutoff
// follows the sounding note (two semitones below it) and a notch with damping 0.5 sits exactly
// on the note; in Fixed mode it is a plain high-pass at the set frequency. The cutoff moves
// through a one-pole smoother (90 % in 20 ms) while the voice sounds and jumps in silence.
// The sections run their linear step: the saturating damping is for the drask chain only.
class CleanupFilter
{
public:
    static constexpr double smoothingMs = 20.0;
    static constexpr double trackRatio = 0.8908987181403393; // 2^(-1/6)
    static constexpr double highPassDamping = 1.4142135623730951;
    static constexpr double notchDamping = 0.5;

    enum Section
    {
        highPassLeft = 0,
        highPassRight,
        notchLeft,
        notchRight
    };

    void prepare (double fs, double hz, bool trackMode) noexcept
    {
        constexpr double ln10 = 2.302585092994046;
        rate = fs;
        coef = fs > 0.0 ? 1.0 - std::exp (-ln10 / (smoothingMs * 0.001 * fs)) : 1.0;
        frequency = hz;
        track = trackMode;
        cutoff = target = hz;
        for (auto& s : sections)
        {
            s.saturating = false;
            s.reset();
        }
        setSections (hz);
    }

    void clear() noexcept
    {
        for (auto& s : sections)
            s.reset();
    }

    inline double limit (double hz) const noexcept
    {
        const auto upper = 0.45 * rate;
        return std::clamp (hz, std::min (10.0, upper), upper);
    }

    // Once per sample, before the gate: the cutoff follows the note (Track) or the setting,
    // and the sections are set for it.
    inline void update (double noteHz, bool silent) noexcept
    {
        follow (noteHz, silent);
        makeCoefficients();
    }

    // The cutoff's smoother step alone; the sections need their coefficients only on samples
    // they filter, so the post chain makes them there (makeCoefficients) and skips the tangents
    // while the drask layer is closed.
    inline void follow (double noteHz, bool silent) noexcept
    {
        target = limit (track ? noteHz : frequency);
        if (silent)
            cutoff = target;
        else
        {
            const auto d = target - cutoff;
            if (std::fabs (d) <= std::max (std::fabs (target), 1.0) * 1e-6)
                cutoff = target;
            else
                cutoff += d * coef;
        }
    }

    inline void makeCoefficients() noexcept { setSections (cutoff); }

    inline double process (double x, int channel) noexcept
    {
        auto& hp = sections[static_cast<std::size_t> (highPassLeft + channel)];
        auto y = hp.process (x).hp;
        if (track)
        {
            const auto o = sections[static_cast<std::size_t> (notchLeft + channel)].process (y);
            y = o.lp + o.hp;
        }
        return y;
    }

    // Both channels at once, as the two lanes of one register: lane by lane the operations of
    // process (x, 0) and process (x, 1), in their order (the sections run their linear step),
    // so the same bits.
    inline void processPair (double& left, double& right) noexcept
    {
        auto& hpL = sections[highPassLeft];
        auto& hpR = sections[highPassRight];
        const Pair y = step (hpL, hpR, Pair {left, right}).hp;
        if (!track)
        {
            left = y[0];
            right = y[1];
            return;
        }
        const auto o = step (sections[notchLeft], sections[notchRight], y);
        const Pair notched = o.lp + o.hp;
        left = notched[0];
        right = notched[1];
    }

    double rate = 48000.0;
    double coef = 1.0;
    double cutoff = 0.0; // the smoothed cutoff
    double target = 0.0;
    double frequency = 80.0;
    double highPassCutoff = 80.0;
    bool track = true;
    // The sections' gains from the library's tan (the reference) rather than the cheaper rational
    // function, which a moving note makes every sample.
    bool directTangent = true;
    std::array<SvfSection, 4> sections {};

    // The reference runs the channels one after the other (process); the fast path as a pair.
    bool pairedChannels = false;

private:
    typedef double Pair __attribute__ ((vector_size (16)));
    struct PairOutputs
    {
        Pair hp, lp;
    };

    // SvfSection::process's linear step for a left and a right section that share their
    // coefficients (setSections sets them together).
    static inline PairOutputs step (SvfSection& l, SvfSection& r, Pair in) noexcept
    {
        const double g = l.g, k = l.k, den = l.den;
        const Pair s1 {l.s1, r.s1}, s2 {l.s2, r.s2};
        const Pair hp = (in - (g + k) * s1 - s2) * den;
        const Pair band = g * hp + s1;
        const Pair low = g * band + s2;
        const Pair n1 = g * hp + band, n2 = g * band + low;
        l.s1 = n1[0];
        r.s1 = n1[1];
        l.s2 = n2[0];
        r.s2 = n2[1];
        l.bp = band[0];
        r.bp = band[1];
        return {hp, low};
    }

    double madeForCutoff = std::numeric_limits<double>::quiet_NaN();
    double madeForRate = 0.0;
    bool madeForTrack = false;

    inline void setSections (double fc) noexcept
    {
        constexpr double pi = 3.141592653589793;
        if (!(rate > 0.0))
            return;
        // Remade every sample the chain runs; a cutoff that sits still needs no new tangents.
        if (fc == madeForCutoff && rate == madeForRate && track == madeForTrack)
            return;
        madeForCutoff = fc;
        madeForRate = rate;
        madeForTrack = track;
        highPassCutoff = track ? limit (trackRatio * fc) : fc;
        if (track && pairedChannels && !directTangent && setBothPaired (highPassCutoff, fc))
            return;
        const auto gHigh = directTangent ? std::tan (pi * highPassCutoff / rate)
                                         : SvfSection::prewarpRational (highPassCutoff, rate);
        sections[highPassLeft].setCoefficients (gHigh, highPassDamping);
        copyCoefficients (highPassLeft, highPassRight);
        if (track)
        {
            const auto gNotch =
                directTangent ? std::tan (pi * fc / rate) : SvfSection::prewarpRational (fc, rate);
            sections[notchLeft].setCoefficients (gNotch, notchDamping);
            copyCoefficients (notchLeft, notchRight);
        }
    }

    // The right section takes the left's coefficients as they are (the same settings would
    // make the same ones).
    inline void copyCoefficients (Section from, Section to) noexcept
    {
        auto& s = sections[to];
        s.g = sections[from].g;
        s.k = sections[from].k;
        s.den = sections[from].den;
    }

    // Both gains as SvfSection::prewarpRational makes them, and both denominators as
    // SvfSection::setCoefficients does, as the two lanes of one register (the same operations
    // lane by lane, so the same bits), while both cutoffs are in the rational function's range;
    // false, setting nothing, otherwise.
    inline bool setBothPaired (double highPassFc, double notchFc) noexcept
    {
        const Pair x = 3.14159265358979323846 * Pair {highPassFc, notchFc} / rate;
        constexpr double range = 0.39269908169872414;
        if (!(x[0] <= range && x[0] >= -range && x[1] <= range && x[1] >= -range))
            return false;
        const Pair y = x * x;
        const Pair p = 135135.0 + y * (-17325.0 + y * (378.0 - y));
        const Pair q = 135135.0 + y * (-62370.0 + y * (3150.0 - 28.0 * y));
        const Pair g = x * p / q;
        const Pair k {highPassDamping, notchDamping};
        const Pair den = 1.0 / (1.0 + k * g + g * g);
        for (const auto section : {highPassLeft, highPassRight})
        {
            sections[section].g = g[0];
            sections[section].k = k[0];
            sections[section].den = den[0];
        }
        for (const auto section : {notchLeft, notchRight})
        {
            sections[section].g = g[1];
            sections[section].k = k[1];
            sections[section].den = den[1];
        }
        return true;
    }
};
} // namespace tolvakor
