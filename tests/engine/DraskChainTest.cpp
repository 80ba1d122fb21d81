/*
 * Drives one DraskChain by hand, a host sample at a time, and checks what its setters store and
 * what runStage<0> puts out. The setter tests read the coefficients straight from the two low-pass
 * sections; the others judge the output for exact silence, bounded level, delay, settling and
 * freedom from allocation. A chain is built anew in each test or loop case, so no state passes
 * between them. Most tests call prepare before the setters, because the cutoff's limits depend on
 * the host rate.
 */
#include "engine/DraskChain.h"
#include "engine/WavetableOscillator.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tolvakor::DraskChain;
constexpr double kTwoPi = 6.283185307179586;

DraskChain preparedChain (double sampleRate)
{
    DraskChain chain;
    chain.prepare (sampleRate);
    return chain;
}
} // namespace

TEST (DraskChain, CutoffIsLimitedToTheHostRatesRange)
{
    struct Case
    {
        double sampleRate, requested, stored;
    };
    // The range runs from 10 Hz to 0.45 times the host rate: 0.45 * 48000 = 21600 and 0.45 * 44100
    // = 19845. NaN must land on the lower bound rather than reach the coefficients.
    const Case cases[] = {
        {48000.0, 100000.0, 21600.0},
        {48000.0, 1.0, 10.0},
        {48000.0, -5.0, 10.0},
        {48000.0, 440.0, 440.0},
        {44100.0, 30000.0, 19845.0},
        {20.0, 1000.0, 9.0}, // a tiny rate: the upper bound wins over 10 Hz
        {48000.0, std::nan (""), 10.0},
    };
    for (const auto& c : cases)
    {
        auto chain = preparedChain (c.sampleRate);
        chain.setCutoff (c.requested);
        EXPECT_DOUBLE_EQ (chain.cutoff, c.stored) << c.sampleRate << " " << c.requested;
        EXPECT_DOUBLE_EQ (chain.filterCutoff, c.stored);
        // The filters run at four times the host rate, hence the 4 under the fraction: 440 Hz at
        // 48 kHz gives tan (pi * 440 / 192000), about 0.0072. Both sections share this g.
        const double g = std::tan (3.14159265358979323846 * c.stored / (4.0 * c.sampleRate));
        EXPECT_DOUBLE_EQ (chain.lowpass1.g, g);
        EXPECT_DOUBLE_EQ (chain.lowpass2.g, g);
        EXPECT_DOUBLE_EQ (chain.lowpass2.k, std::sqrt (2.0));
        EXPECT_DOUBLE_EQ (chain.lowpass2.den, 1.0 / (1.0 + std::sqrt (2.0) * g + g * g));
    }
}

TEST (DraskChain, ResonanceSetsTheFirstSectionsDamping)
{
    struct Case
    {
        double resonance, damping;
    };
    // Requests outside 0 to 1 take the damping of the nearer end. At full resonance the damping is
    // slightly negative, which lets the section oscillate by itself; at 0.5 it is 0.5 - 0.06 / 256
    // = 0.499765625.
    const Case cases[] = {
        {0.0, 2.0},   {1.0, -0.06}, {-0.5, 2.0}, {0.5, 2.0 * 0.25 - 0.06 * std::pow (0.5, 8.0)},
        {3.0, -0.06},
    };
    for (const auto& c : cases)
    {
        auto chain = preparedChain (48000.0);
        chain.setCutoff (500.0);
        chain.setResonance (c.resonance);
        EXPECT_NEAR (chain.damping, c.damping, 1e-15) << c.resonance;
        EXPECT_NEAR (chain.lowpass1.k, c.damping, 1e-15);
        EXPECT_DOUBLE_EQ (chain.lowpass1.den, 1.0 / (1.0 + c.damping * chain.lowpass1.g +
                                                     chain.lowpass1.g * chain.lowpass1.g));
        // Resonance belongs to the first section alone, so the second keeps its fixed damping of
        // sqrt (2).
        EXPECT_DOUBLE_EQ (chain.lowpass2.k, std::sqrt (2.0));
    }
}

TEST (DraskChain, PrepareKeepsTheCutoffAndMakesTheSecondSectionLinear)
{
    DraskChain chain;
    EXPECT_TRUE (chain.lowpass2.saturating);
    // Set before prepare, so that prepare has to bring the stored 20000 Hz down to 0.45 * 44100 =
    // 19845 Hz.
    chain.setCutoff (20000.0);
    chain.prepare (44100.0);
    EXPECT_FALSE (chain.lowpass2.saturating);
    EXPECT_TRUE (chain.lowpass1.saturating);
    EXPECT_DOUBLE_EQ (chain.filterRate, 176400.0);
    EXPECT_DOUBLE_EQ (chain.cutoff, 19845.0);
    chain.prepare (0.0); // ignored
    EXPECT_DOUBLE_EQ (chain.sampleRate, 44100.0);
}

TEST (DraskChain, SilenceInGivesExactSilenceOutForEveryFlavourAndBias)
{
    for (int flavour = 0; flavour < 5; ++flavour)
        for (double bias : {-1.0, -0.37, 0.0, 0.5, 1.0})
            for (double mix : {0.0, 0.4, 1.0})
            {
                auto chain = preparedChain (48000.0);
                chain.shaper.setFlavor (flavour);
                chain.shaper.setBias (bias);
                chain.shaper.setMix (mix);
                chain.shaper.setDrive (std::pow (10.0, 36.0 / 20.0));
                chain.inputDrive.setDrive (0.15 * std::pow (10.0, 24.0 / 20.0));
                // Full resonance is the hardest case for silence: with negative damping, even a
                // rounding residue in the filter state could grow into a tone, so the comparison
                // below is exact.
                chain.setResonance (1.0);
                for (int n = 0; n < 2000; ++n)
                {
                    chain.setCutoff (200.0 + n);
                    ASSERT_EQ (chain.runStage<0> (0.0), 0.0)
                        << flavour << " " << bias << " " << mix;
                }
            }
}

TEST (DraskChain, ALongRunAtFullResonanceAndDriveStaysFiniteAndBounded)
{
    for (int flavour = 0; flavour < 5; ++flavour)
        for (double sampleRate : {44100.0, 96000.0})
        {
            auto chain = preparedChain (sampleRate);
            chain.shaper.setFlavor (flavour);
            chain.shaper.setDrive (std::pow (10.0, 36.0 / 20.0));
            chain.shaper.setBias (0.3);
            chain.inputDrive.setDrive (0.15 * std::pow (10.0, 36.0 / 20.0));
            chain.setResonance (1.0);
            double phase = 0.0, peak = 0.0;
            bool finite = true;
            const int length = static_cast<int> (sampleRate * 4.0);
            for (int n = 0; n < length; ++n)
            {
                // A saw at 55 Hz with the cutoff sweeping from 20 Hz to 0.45 fs and back.
                phase += 55.0 / sampleRate;
                phase -= std::floor (phase);
                // Three whole sweeps in the four seconds. The exponent moves between 0 and 1, so
                // the cutoff moves in octaves: at 44.1 kHz, half way up is sqrt (20 * 19845) = 630
                // Hz.
                const double sweep = 0.5 - 0.5 * std::cos (kTwoPi * n / length * 3.0);
                chain.setCutoff (20.0 * std::pow (0.45 * sampleRate / 20.0, sweep));
                const double y = chain.runStage<0> (2.0 * phase - 1.0);
                // Tracked apart from the peak because std::max keeps its first argument when the
                // second is NaN, so a NaN output would leave the peak looking normal.
                finite = finite && std::isfinite (y);
                peak = std::max (peak, std::abs (y));
            }
            EXPECT_TRUE (finite) << flavour << " " << sampleRate;
            EXPECT_LT (peak, 4.0) << flavour << " " << sampleRate;
            // The lower bound keeps a chain that has gone mute from passing as a bounded one.
            EXPECT_GT (peak, 0.01) << flavour << " " << sampleRate;
        }
}

TEST (DraskChain, ResetClearsEveryMemory)
{
    auto chain = preparedChain (48000.0);
    chain.setCutoff (2000.0);
    for (int n = 0; n < 500; ++n)
        chain.runStage<0> (std::sin (n * 0.1));
    chain.reset();
    EXPECT_EQ (chain.lowpass1.s1, 0.0);
    EXPECT_EQ (chain.lowpass2.s2, 0.0);
    EXPECT_EQ (chain.inputDrive.x1, 0.0);
    EXPECT_EQ (chain.inputDrive.f1, 0.0);
    EXPECT_EQ (chain.shaper.x1, 0.0);
    // 200 samples outlast the chain's 72-sample delay, so leftovers in memories not checked by
    // name above would still come out here.
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ (chain.runStage<0> (0.0), 0.0);
}

TEST (DraskChain, ANearlyLinearChainDelaysAPulseBySeventyTwoSamples)
{
    // With the filter wide open, the drive almost linear and the shaper fully dry, the chain is
    // close to transparent: a smooth pulse comes out 72 samples later with its level intact,
    // plus what the open filter and the drive add at low frequencies: the group delay
    // (k1 + k2) / wc of the two low-pass sections and half a sample of the drive's difference
    // quotient, both at four times the rate.
    for (double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        auto chain = preparedChain (sampleRate);
        // Asks for more than the range allows, so the cutoff is held at 0.45 times the rate, the
        // value wc below is built on.
        chain.setCutoff (sampleRate);
        chain.inputDrive.setDrive (1e-3);
        chain.shaper.setMix (0.0);
        double centroid = 0.0, area = 0.0, peak = 0.0;
        for (int n = 0; n < 400; ++n)
        {
            // A Gaussian centred on sample 20 with a standard deviation of 4 samples. It begins
            // five deviations before its peak, where it is under 4e-6, so the cut-off start hardly
            // shifts the centroid.
            const double t = (n - 20) / 4.0;
            const double y = chain.runStage<0> (std::exp (-0.5 * t * t));
            centroid += n * y;
            area += y;
            peak = std::max (peak, y);
        }
        const double wc = kTwoPi * 0.45 / 4.0;
        // wc is about 0.707 radians per oversampled step, so the sections add 3.414 / 0.707 = 4.83
        // steps; with the drive's half step, 5.33 / 4 gives about 1.33 host samples on top of the
        // latency.
        const double coreDelay = ((2.0 + std::sqrt (2.0)) / wc + 0.5) / 4.0;
        EXPECT_NEAR (centroid / area - 20.0, DraskChain::kLatency + coreDelay, 0.1) << sampleRate;
        // The pulse's own area, 4 * sqrt (2 pi) or about 10.03, must survive, which means unit
        // gain at zero frequency.
        EXPECT_NEAR (area, 4.0 * std::sqrt (kTwoPi), 0.01) << sampleRate;
        EXPECT_NEAR (peak, 1.0, 0.02) << sampleRate;
    }
}

TEST (DraskChain, AConstantInputSettlesToAConstantOutput)
{
    for (int flavour = 0; flavour < 5; ++flavour)
    {
        auto chain = preparedChain (48000.0);
        chain.shaper.setFlavor (flavour);
        chain.shaper.setDrive (4.0);
        chain.shaper.setBias (0.25);
        chain.setResonance (0.3);
        chain.setCutoff (3000.0);
        double y = 0.0;
        // 4800 samples, a tenth of a second, let the filters settle; one further sample must then
        // repeat the last to within 1e-12.
        for (int n = 0; n < 4800; ++n)
            y = chain.runStage<0> (0.6);
        EXPECT_NEAR (chain.runStage<0> (0.6), y, 1e-12) << flavour;
        // Without this, an output stuck at zero would also count as settled.
        EXPECT_GT (std::abs (y), 1e-3) << flavour;
    }
}

TEST (DraskChain, PreparingAndRunningAnElementAllocatesAndLocksNothing)
{
    tolvakor::Wavetable table;
    table.build();
    tolvakor::WavetableOscillator osc;
    osc.table = &table;
    osc.position = 0.4;
    DraskChain chain;

    // Declared after the table is built, so that work stays out of the counts, while prepare and
    // reset fall inside them.
    tolvakor::testing::ScopedAudioThreadWatch watch;
    chain.prepare (44100.0);
    osc.sampleRate = 44100.0;
    double phase = 0.0, sum = 0.0;
    for (int n = 0; n < 4410; ++n)
    {
        chain.inputDrive.setDrive (0.3 + n * 1e-5);
        // Steps through flavours 0 to 4 during the 4410 samples, so switching flavour is watched
        // too.
        chain.shaper.setFlavor (n / 1000);
        chain.shaper.setDrive (2.0);
        chain.shaper.setBias (0.1);
        chain.shaper.setMix (0.7);
        // Alternates so that the resonance changes on each sample, as the cutoff does, and the
        // coefficient updates run under the watch.
        chain.setResonance (n % 2 == 0 ? 0.5 : 0.6);
        chain.setCutoff (300.0 + n);
        sum += chain.runStage<0> (osc.process (phase, 110.0));
        phase += 110.0 / 44100.0;
        phase -= std::floor (phase);
    }
    chain.reset();
    EXPECT_EQ (watch.allocations(), 0);
    EXPECT_EQ (watch.locks(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}
