#pragma once

#include "dsp/CycleSine.h"
#include "dsp/DelayLine.h"

#include <cmath>
#include <limits>

namespace tolvakor
{
// The chorus's four taps in one AVX2 register (its own unit, compiled for AVX2): what it reads
// and weighs for one sample, the lines as plain pointers.
namespace chorusquad
{
struct Input
{
    const double* left;
    const double* right;
    int length, writeIndex;
    double base, s, c, mix;
    bool stereo;
};
void runAvx2 (const Input&, double& l, double& r) noexcept;
} // namespace chorusquad

// Two-voice chorus on the drask pair. Each channel keeps a 50 ms line; two taps swing around
// a 12 ms base by up to 6 ms in quadrature (sin and cos of one phase). Stereo mode reads each
// channel's own line, the right side swinging opposite to the left; mono mode crosses the
// lines so identical inputs stay identical. The wet signal is blended in by the mix.
class Chorus
{
public:
    static constexpr double lineSeconds = 0.05;
    static constexpr double baseSeconds = 0.012;
    static constexpr double swingSeconds = 0.006;

    void prepare (double fs)
    {
        sampleRate = fs;
        const auto n = std::max (0, static_cast<int> (lineSeconds * fs)) + 8;
        left.resize (n);
        right.resize (n);
        phase = 0.0;
    }

    void clearLines() noexcept
    {
        left.clear();
        right.clear();
    }

    // The transport places the phase where the song position puts it.
    void relock (double rawRateHz, double seconds) noexcept
    {
        const auto p = rawRateHz * seconds;
        phase = p - std::floor (p);
        if (phase >= 1.0)
            phase = 0.0;
    }

    bool running() const noexcept { return on && mix > 0.0; }

    // The phase keeps turning through silence, so a note picks the sweep up where it is.
    inline void advance() noexcept
    {
        updateStep();
        phase = stepped (phase);
    }

    inline void process (double& l, double& r) noexcept
    {
        left.write (l);
        right.write (r);
        if (!running())
            return;
        advance();
        constexpr double twoPi = 6.283185307179586;
        const auto base = baseSeconds * sampleRate;
        const auto swing = swingSeconds * sampleRate * depth;
        double sine, cosine;
        if (directSweep)
        {
            // glibc's sincos gives sin's and cos's own results in one call (std::sin and std::cos
            // are not fused into it by the compiler, as they may set errno).
            ::sincos (twoPi * phase, &sine, &cosine);
        }
        else
        {
            const auto sweep = CycleSine::of (phase);
            sine = sweep.sine;
            cosine = sweep.cosine;
        }
        const auto s = swing * sine;
        const auto c = swing * cosine;
        if (!scalarTaps && left.length() >= 6 && right.length() == left.length())
        {
            if (quadTaps != nullptr)
                quadTaps ({left.buffer.data(), right.buffer.data(), left.length(), left.writeIndex,
                           base, s, c, mix, stereo},
                          l, r);
            else
                tapsSideBySide (base, s, c, l, r);
            return;
        }
        // The four taps: stereo reads each channel's own line, the right side swinging opposite;
        // mono crosses the lines.
        const DelayLine* const lines[4] = {&left, stereo ? &left : &right, &right,
                                           stereo ? &right : &left};
        const double delays[4] = {base + s, base + c, stereo ? base - s : base + s,
                                  stereo ? base - c : base + c};
        double tap[4] {};
        if (left.length() >= 6 && right.length() == left.length())
        {
            // Both lines are written together, so the four places differ only by their delays;
            // the four sets of weights are made side by side.
            DelayLine::Place at[4];
            double t[4], w[6][4];
            for (int k = 0; k < 4; ++k)
            {
                at[k] = lines[k]->place (delays[k]);
                t[k] = at[k].t;
            }
            lagrangeWeights6x4 (t, w);
            for (int k = 0; k < 4; ++k)
                tap[k] = lines[k]->sum (at[k].index, &w[0][k], 4);
        }
        else
        {
            for (int k = 0; k < 4; ++k)
                tap[k] = lines[k]->read (delays[k]);
        }
        const double wetL = 0.5 * (tap[0] + tap[1]);
        const double wetR = 0.5 * (tap[2] + tap[3]);
        l += mix * (wetL - l);
        r += mix * (wetR - r);
    }

    DelayLine left, right;
    double sampleRate = 48000.0;
    double phase = 0.0;
    double rateHz = 0.4;
    double depth = 0.5;
    double mix = 0.0;
    bool on = false;
    bool stereo = false;
    // The sweep from the library's sincos (the reference) rather than the cheaper polynomial.
    bool directSweep = false;
    // The four taps one after another (the reference) rather than side by side in pairs.
    bool scalarTaps = false;
    // Set (only where the CPU has AVX2), the four taps side by side in one register instead;
    // the same bits either way.
    void (*quadTaps) (const chorusquad::Input&, double& l, double& r) noexcept = nullptr;

private:
    typedef double Pair __attribute__ ((vector_size (16)));

    // rateHz / sampleRate for the rate and engine rate it was made from.
    double stepRate = std::numeric_limits<double>::quiet_NaN(), stepSampleRate = 0.0, step = 0.0;

    // The rate is set every block and seldom moves: its step is divided out only when it (or
    // the engine's rate) does.
    inline void updateStep() noexcept
    {
        if (!(rateHz == stepRate && sampleRate == stepSampleRate))
        {
            stepRate = rateHz;
            stepSampleRate = sampleRate;
            step = rateHz / sampleRate;
        }
    }

    inline double stepped (double p) const noexcept
    {
        p += step;
        if (p >= 1.0)
            p -= std::floor (p);
        return p;
    }

    // The four taps in two pairs of lanes, the left side's taps beside the right side's: the
    // lines' places, the Lagrange weights and the six-point sums made for both sides at once, and
    // the wet pair and the mix formed as a pair. Lane by lane every operation is the one the taps
    // one after another make, in the same order, so both give the same bits. Both lines are
    // written together, so they share the write position and length.
    inline void tapsSideBySide (double base, double s, double c, double& l, double& r) noexcept
    {
        const Pair sine = {s, stereo ? -s : s}, cosine = {c, stereo ? -c : c};
        const DelayLine* const sineLines[2] = {&left, &right};
        const DelayLine* const cosineLines[2] = {stereo ? &left : &right, stereo ? &right : &left};
        const Pair sineTaps = pairOfTaps (sineLines, base + sine);
        const Pair cosineTaps = pairOfTaps (cosineLines, base + cosine);
        const Pair wet = 0.5 * (sineTaps + cosineTaps);
        Pair out = {l, r};
        out += mix * (wet - out);
        l = out[0];
        r = out[1];
    }

    // Two taps as DelayLine::read makes them, each of its own line at its own delay.
    inline Pair pairOfTaps (const DelayLine* const (&lines)[2], Pair d) const noexcept
    {
        const auto n = left.length();
        const Pair lowest = Pair {} + 2.0, highest = Pair {} + static_cast<double> (n - 4);
        d = d < lowest ? lowest : (d < highest ? d : highest);
        const auto latest = (left.writeIndex == 0 ? n : left.writeIndex) - 1;
        auto q = static_cast<double> (latest) - d;
        q = q < 0.0 ? q + static_cast<double> (n) : q;
        int index[2];
        Pair whole;
        for (int k = 0; k < 2; ++k)
        {
            index[k] = static_cast<int> (q[k]);
            whole[k] = static_cast<double> (index[k]);
            index[k] = index[k] >= n ? index[k] - n : index[k];
        }
        Pair w[6];
        lagrangeWeights6Lanes (q - whole, w);
        const double* points[2];
        double wrapped[2][6];
        for (int k = 0; k < 2; ++k)
        {
            const double* const x = lines[k]->buffer.data();
            const auto i = index[k];
            if (i >= 2 && i + 3 < n)
            {
                points[k] = x + i - 2;
                continue;
            }
            for (int m = 0; m < 6; ++m)
            {
                auto j = i - 2 + m;
                j = j < 0 ? j + n : (j >= n ? j - n : j);
                wrapped[k][m] = x[j];
            }
            points[k] = wrapped[k];
        }
        Pair total = {};
        for (int m = 0; m < 6; ++m)
            total += w[m] * Pair {points[0][m], points[1][m]};
        return total;
    }
};
} // namespace tolvakor
