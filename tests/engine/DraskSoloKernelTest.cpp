#include "engine/DraskBank.h"
#include "engine/DraskChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

// A copy that plays alone runs its scalar chain's state through the bank's kernel for a lone
// chain; the chain's own runStage<0> is the reference it must match within -100 dBFS, on every
// instruction set the CPU has, whatever the shaper's flavour and the settings do meanwhile.

namespace
{
using tolvakor::DraskBank;
using tolvakor::DraskChain;
using Target = DraskBank::Target;

constexpr double kLimit = 1e-5; // -100 dBFS

std::vector<Target> targets()
{
    std::vector<Target> list {Target::baseline};
    if (static_cast<int> (DraskBank::bestSupportedTarget()) >= static_cast<int> (Target::avx2))
        list.push_back (Target::avx2);
    return list;
}

DraskBank bankFor (Target t, double rate)
{
    DraskBank bank;
    bank.targetLimit = t;
    bank.prepare (rate);
    return bank;
}

// The settings the chain takes on sample n of a sweep: bias across its whole range, input and
// shaper drive from light to heavy, resonance up to self-oscillation, the cutoff up and down,
// some dry mixed in. `held` keeps everything but the cutoff half way.
void applySweep (DraskChain& chain, int n, int total, bool held)
{
    const double t = held ? 0.5 : static_cast<double> (n) / total;
    chain.shaper.setBias (-1.0 + 2.0 * t);
    chain.shaper.setDrive (std::pow (10.0, (6.0 + 30.0 * t) / 20.0));
    chain.shaper.setMix (t < 0.8 ? 1.0 : 0.7);
    chain.inputDrive.setDrive (0.15 * std::pow (10.0, (-6.0 + 30.0 * t) / 20.0));
    chain.setResonance (t);
    chain.setCutoff (300.0 + 3000.0 * std::abs (std::sin (0.0007 * n)));
}

// A 55 Hz saw with a pause in the middle (the near-equal cases of both antiderivatives).
double input (int n, double rate)
{
    if (n > 6000 && n < 6400)
        return 0.25;
    const double phase = std::fmod (55.0 * n / rate, 1.0);
    return 1.6 * phase - 0.8;
}
} // namespace

TEST (DraskSoloKernel, MatchesTheScalarChainForEveryFlavourWhileTheSettingsSweep)
{
    for (const auto target : targets())
        for (double rate : {44100.0, 96000.0})
            for (int flavour = 0; flavour < 5; ++flavour)
                for (bool held : {true, false})
                {
                    auto bank = bankFor (target, rate);
                    DraskChain reference;
                    reference.prepare (rate);
                    reference.shaper.setFlavor (flavour);
                    auto fast = reference;
                    constexpr int total = 12000;
                    double peak = 0.0, signal = 0.0;
                    for (int n = 0; n < total; ++n)
                    {
                        applySweep (reference, n, total, held);
                        applySweep (fast, n, total, held);
                        const double x = input (n, rate);
                        const double want = reference.runStage<0> (x);
                        const double got = bank.processSolo (fast, x);
                        ASSERT_TRUE (std::isfinite (got));
                        peak = std::max (peak, std::abs (want - got));
                        signal = std::max (signal, std::abs (want));
                    }
                    const std::string what = std::string (DraskBank::targetName (target)) +
                                             " flavour " + std::to_string (flavour) + " at " +
                                             std::to_string (static_cast<int> (rate)) +
                                             (held ? " held" : " swept");
                    EXPECT_GT (signal, 0.05) << what;
                    EXPECT_LT (peak, kLimit) << what << ": " << 20.0 * std::log10 (peak) << " dBFS";
                }
}

// The state is the chain's own: the reference and the kernel can take turns on one chain, as the
// chain and the bank hand a lone copy over, and the sound goes on as if one of them ran alone.
TEST (DraskSoloKernel, TakesTurnsWithTheScalarChainOnOneState)
{
    for (const auto target : targets())
    {
        auto bank = bankFor (target, 48000.0);
        DraskChain reference, shared;
        reference.prepare (48000.0);
        reference.setResonance (0.7);
        reference.shaper.setBias (0.3);
        shared = reference;
        double peak = 0.0;
        for (int n = 0; n < 8000; ++n)
        {
            const double x = input (n, 48000.0);
            const double want = reference.runStage<0> (x);
            const double got =
                (n / 37) % 2 == 0 ? bank.processSolo (shared, x) : shared.runStage<0> (x);
            peak = std::max (peak, std::abs (want - got));
        }
        EXPECT_LT (peak, kLimit) << DraskBank::targetName (target);
    }
}

// The kernel starts each filter sample's solve from the correction the sample before needed and
// leaves out the second Newton step while the first one's correction is small. What that leaves
// uncorrected must stay far below what the float output can show, through resonance up to
// self-oscillation and heavy drive; and the correction it carries must be the one the scalar
// section records, so either can take over the other's estimate.
TEST (DraskSoloKernel, ItsShorterSolveStaysBelowTheFloatOutputsResolution)
{
    for (const auto target : targets())
        for (double rate : {44100.0, 192000.0})
        {
            auto bank = bankFor (target, rate);
            DraskChain reference;
            reference.prepare (rate);
            auto fast = reference;
            constexpr int total = 12000;
            double peak = 0.0, correctionGap = 0.0, largestCorrection = 0.0;
            for (int n = 0; n < total; ++n)
            {
                applySweep (reference, n, total, false);
                applySweep (fast, n, total, false);
                const double x = input (n, rate);
                peak = std::max (peak,
                                 std::abs (reference.runStage<0> (x) - bank.processSolo (fast, x)));
                for (auto section : {&DraskChain::lowpass1, &DraskChain::lowpass2})
                {
                    const double want = (reference.*section).lastCorrection;
                    correctionGap =
                        std::max (correctionGap, std::abs (want - (fast.*section).lastCorrection));
                    largestCorrection = std::max (largestCorrection, std::abs (want));
                }
            }
            const std::string what = std::string (DraskBank::targetName (target)) + " at " +
                                     std::to_string (static_cast<int> (rate));
            EXPECT_LT (peak, 1e-8) << what << ": " << 20.0 * std::log10 (peak) << " dBFS";
            EXPECT_GT (largestCorrection, 0.1) << what;
            EXPECT_LT (correctionGap, 1e-6) << what;
        }
}

// A carried correction that no longer fits (one a lane kept while its copy sat out, or one from
// before the settings jumped) only makes the first estimate worse: the solve still meets the
// reference.
TEST (DraskSoloKernel, AStaleCarriedCorrectionStillMeetsTheReference)
{
    for (const auto target : targets())
        for (double stale : {-2.0, -0.3, 0.3, 2.0})
        {
            auto bank = bankFor (target, 48000.0);
            DraskChain reference;
            reference.prepare (48000.0);
            reference.setResonance (0.9);
            reference.inputDrive.setDrive (0.15 * std::pow (10.0, 18.0 / 20.0));
            auto fast = reference;
            double peak = 0.0;
            for (int n = 0; n < 4000; ++n)
            {
                if (n % 500 == 250)
                    fast.lowpass1.lastCorrection = fast.lowpass2.lastCorrection = stale;
                const double x = input (n, 48000.0);
                peak = std::max (peak,
                                 std::abs (reference.runStage<0> (x) - bank.processSolo (fast, x)));
            }
            EXPECT_LT (peak, 1e-8) << DraskBank::targetName (target) << " " << stale << ": "
                                   << 20.0 * std::log10 (peak) << " dBFS";
        }
}

TEST (DraskSoloKernel, SilenceInGivesExactSilenceOutForEveryFlavourAndBias)
{
    for (const auto target : targets())
    {
        auto bank = bankFor (target, 48000.0);
        for (int flavour = 0; flavour < 5; ++flavour)
            for (double bias : {-1.0, -0.37, 0.0, 0.5, 1.0})
            {
                DraskChain chain;
                chain.prepare (48000.0);
                chain.shaper.setFlavor (flavour);
                chain.shaper.setBias (bias);
                chain.shaper.setMix (0.4);
                chain.shaper.setDrive (std::pow (10.0, 36.0 / 20.0));
                chain.inputDrive.setDrive (0.15 * std::pow (10.0, 24.0 / 20.0));
                chain.setResonance (1.0);
                for (int n = 0; n < 500; ++n)
                    ASSERT_EQ (bank.processSolo (chain, 0.0), 0.0)
                        << DraskBank::targetName (target) << " " << flavour << " " << bias;
            }
    }
}

// The kernel runs on any x86-64 CPU: it never goes beyond the bank's limit or the CPU.
TEST (DraskSoloKernel, RunsOnTheTargetTheLimitAllows)
{
    EXPECT_EQ (bankFor (Target::baseline, 48000.0).soloTarget(), Target::baseline);
    const auto best = DraskBank::bestSupportedTarget();
    const auto solo = bankFor (Target::numTargets, 48000.0).soloTarget();
    EXPECT_LE (static_cast<int> (solo), static_cast<int> (best));
    EXPECT_LE (static_cast<int> (solo), static_cast<int> (Target::avx2));
}
