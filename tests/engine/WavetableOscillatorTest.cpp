/*
 * Checks the scalar wavetable read against samples and blends taken from the built table itself.
 * process() chooses the level from frequency and sample rate and the frame pair from position,
 * whereas blendFrames() is handed those choices, so calling it with hand-worked arguments gives
 * the reference for process(). The oscillator holds just a pointer to its table, which must be
 * bound before reading and outlive it, and the caller passes in the phase on each read.
 */
#include "engine/WavetableOscillator.h"

#include "support/BuiltWavetable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tolvakor::Wavetable;
using tolvakor::WavetableOscillator;

const Wavetable& builtTable() { return tolvakor::testing::builtWavetable(); }

WavetableOscillator boundOscillator (double sampleRate, double position = 0.0)
{
    WavetableOscillator osc;
    osc.table = &builtTable();
    osc.sampleRate = sampleRate;
    osc.position = position;
    return osc;
}

// The mask wraps n, so an index past the frame's end reads from its start. Widening from float to
// double is exact, which permits comparisons for equality.
double tableSample (int level, int frame, int n)
{
    return static_cast<double> (builtTable().frame (level, frame)[n & Wavetable::kFrameMask]);
}
} // namespace

TEST (WavetableOscillator, IsSilentUntilABuiltTableIsBound)
{
    WavetableOscillator osc;
    const Wavetable empty;
    // Both unbound states are covered: no table at all, and a table object on which build() was
    // never called.
    const Wavetable* const tables[] = {nullptr, &empty};
    for (const Wavetable* table : tables)
    {
        osc.table = table;
        for (double phase : {0.0, 0.1, 0.5, 0.99})
            for (double freq : {-1.0, 0.0, 55.0, 1000.0})
                EXPECT_EQ (osc.process (phase, freq), 0.0);
    }
}

TEST (WavetableOscillator, OnTheSampleGridItReadsTheTableItself)
{
    // At t = 0 the interpolation weights are {0, 0, 1, 0, 0, 0}: a phase of n / 2048 reads
    // sample n exactly; a phase of 1 reads like phase 0.
    const auto osc = boundOscillator (48000.0);
    // Passing one frame twice with fraction 0 rules out frame blending, and n / 2048 has an exact
    // binary form, so the result can be compared without tolerance.
    for (int frame = 0; frame < 4; ++frame)
        for (int n : {0, 1, 511, 1024, 2047})
            EXPECT_EQ (osc.blendFrames (0, frame, frame, 0.0, n / 2048.0),
                       tableSample (0, frame, n));

    for (double position : {0.0, 0.3, 1.0})
        for (double freq : {0.0, 55.0, 880.0})
        {
            const auto o = boundOscillator (44100.0, position);
            EXPECT_EQ (o.process (1.0, freq), o.process (0.0, freq)) << position << " " << freq;
        }
}

// At 48000 Hz and 3000 Hz, 1023 / 8 is 127.875, its log2 is 6.9986, and adding 1 gives level 7
// with crossfade 0.9986. The added 1 keeps the chosen level's top harmonic below half the sample
// rate: level 7 ends at harmonic 7, which is 21 kHz.
TEST (WavetableOscillator, PicksTheLevelAndCrossfadeFromPitchAndRate)
{
    // d = log2(1023 / (fs / 2 / f)) + 1, level = floor(d), crossfade = frac(d) toward level + 1.
    struct Case
    {
        double sampleRate, freq;
        int level;
        double fade;
    };
    const Case cases[] = {
        {48000.0, 55.0, 2, 0.2290},   {48000.0, 0.0, 0, 0.0},      {48000.0, -20.0, 0, 0.0},
        {48000.0, 10.0, 0, 0.0}, // below the first octave: clamped to level 0
        {44100.0, 110.0, 3, 0.3513},  {96000.0, 440.0, 4, 0.2290}, {48000.0, 3000.0, 7, 0.9986},
        {48000.0, 4500.0, 8, 0.5836}, // fading out toward silent level 9
        {48000.0, 7000.0, 9, 0.2224}, // silent
        {48000.0, 20000.0, 10, 0.0},  // silent, clamped
    };
    for (const auto& c : cases)
    {
        for (double position : {0.0, 0.5})
        {
            const auto osc = boundOscillator (c.sampleRate, position);
            // Position is scaled by 3, the last frame's index: 0.5 becomes 1.5, halfway between
            // frames 1 and 2.
            const int frameA = position == 0.0 ? 0 : 1;
            const int frameB = position == 0.0 ? 1 : 2;
            const double frameFrac = position == 0.0 ? 0.0 : 0.5;
            for (double phase : {0.0, 0.123, 0.5, 0.777})
            {
                const double a = osc.blendFrames (c.level, frameA, frameB, frameFrac, phase);
                // The neighbour is capped at 10, the last level, so level 10 fades into itself
                // instead of reading past the end.
                const double b =
                    osc.blendFrames (std::min (c.level, 9) + 1, frameA, frameB, frameFrac, phase);
                const double expected = a + (b - a) * c.fade;
                // The crossfades are listed to four decimals, and an error in them scales with the
                // gap between the levels, so the tolerance grows with it.
                EXPECT_NEAR (osc.process (phase, c.freq), expected, 2e-4 * (1.0 + std::abs (b - a)))
                    << c.sampleRate << " Hz, " << c.freq << " Hz, phase " << phase;
                // Levels 9 and 10 hold no harmonics, so the output must be exactly zero, not
                // merely small.
                if (c.level >= 9)
                {
                    EXPECT_EQ (osc.process (phase, c.freq), 0.0);
                }
            }
        }
    }
}

TEST (WavetableOscillator, PositionBlendsNeighbouringFrames)
{
    struct Case
    {
        double position;
        int frameA, frameB;
        double weightB;
    };
    // Position 0.9 becomes 2.7: frames 2 and 3, with weight 0.7 on the latter. Position 1.0 lands
    // on frame 3, which has no successor to blend with.
    const Case cases[] = {
        {0.0, 0, 0, 0.0}, {1.0 / 3.0, 1, 1, 0.0}, {0.5, 1, 2, 0.5},
        {0.9, 2, 3, 0.7}, {1.0, 3, 3, 0.0},
    };
    const int level = 0;
    for (const auto& c : cases)
    {
        const auto osc = boundOscillator (48000.0, c.position);
        for (int n : {3, 200, 1000, 1500})
        {
            const double phase = n / 2048.0;
            const double expected = tableSample (level, c.frameA, n) * (1.0 - c.weightB) +
                                    tableSample (level, c.frameB, n) * c.weightB;
            // Frequency 0 pins the read to level 0 without a crossfade, and the phase lies on a
            // table sample, so only the frame blend is measured.
            EXPECT_NEAR (osc.process (phase, 0.0), expected, 1e-6)
                << "position " << c.position << " n " << n;
        }
    }
}

TEST (WavetableOscillator, InterpolatesSmoothlyBetweenTableSamples)
{
    // A level-8 "tri" is exactly cos(2 pi 3 n / 2048): between the table's samples the
    // interpolation must follow the cosine closely.
    const auto osc = boundOscillator (48000.0, 1.0);
    double worst = 0.0;
    // Ten thousand steps do not line up with 2048 samples; a step meets a table sample only once
    // in 625, so nearly all of them test the interpolation.
    for (int i = 0; i < 10000; ++i)
    {
        const double phase = i / 10000.0;
        worst = std::max (worst, std::abs (osc.blendFrames (8, 3, 3, 0.0, phase) -
                                           std::cos (6.283185307179586 * 3.0 * phase)));
    }
    EXPECT_LT (worst, 1e-6);
}

// The phase has to be wrapped and NaN caught before either becomes a table index, since converting
// NaN to an integer is undefined. Only finiteness is checked here, not the value read.
TEST (WavetableOscillator, OutOfRangeInputsStayFinite)
{
    const auto osc = boundOscillator (48000.0, 0.5);
    for (double phase : {-0.25, 1.5, 1e9, std::nan ("")})
        for (double freq : {110.0, std::nan (""), 1e12})
            EXPECT_TRUE (std::isfinite (osc.process (phase, freq))) << phase << " " << freq;
}
