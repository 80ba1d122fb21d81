#include "engine/DraskBank.h"
#include "engine/DraskChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// The bank runs the unison copies' chains as lanes; each lane must give what its own scalar
// DraskChain gives, sample by sample, on every instruction set the CPU has, for every number of
// copies (one or two registers of lanes, and more on SSE2; on AVX2 five to seven copies pack the
// second register's idle lanes into the vector maths), with every shaper flavour, with copies
// falling silent and coming back, and whatever the settings do meanwhile. The tolerance is far
// tighter than the product's -100 dBFS: what the bank may change is rounding, and a tap of the
// half-band sums taken from the wrong sample or left out shows far above it.

namespace
{
using tolvakor::DraskBank;
using tolvakor::DraskChain;
using Target = DraskBank::Target;

constexpr double kLimit = 1e-8; // -160 dBFS
constexpr int kCopies = DraskBank::kLanes - 1;

std::vector<Target> targets()
{
    std::vector<Target> list;
    for (int t = 0; t <= static_cast<int> (DraskBank::bestSupportedTarget()); ++t)
        list.push_back (static_cast<Target> (t));
    return list;
}

struct Settings
{
    double cutoff, resonance, inputDrive, shaperDrive, bias, mix;
};

// Sample n of a sweep: the cutoff up and down, resonance and both drives rising, the bias across
// its range, some dry mixed in near the end.
Settings sweep (int n, int total)
{
    const double t = static_cast<double> (n) / total;
    return {300.0 + 3000.0 * std::abs (std::sin (0.0007 * n)),
            0.9 * t,
            0.15 * std::pow (10.0, (-6.0 + 24.0 * t) / 20.0),
            std::pow (10.0, (6.0 + 24.0 * t) / 20.0),
            -0.8 + 1.6 * t,
            t < 0.8 ? 1.0 : 0.7};
}

void apply (DraskBank& bank, const Settings& s)
{
    bank.setCutoff (s.cutoff);
    bank.setResonance (s.resonance);
    bank.setInputDrive (s.inputDrive);
    bank.setShaperDrive (s.shaperDrive);
    bank.setShaperBias (s.bias);
    bank.setShaperMix (s.mix);
}

void apply (DraskChain& chain, const Settings& s)
{
    chain.setCutoff (s.cutoff);
    chain.setResonance (s.resonance);
    chain.inputDrive.setDrive (s.inputDrive);
    chain.shaper.setDrive (s.shaperDrive);
    chain.shaper.setBias (s.bias);
    chain.shaper.setMix (s.mix);
}

// Copy k's input: a 55 Hz saw, each copy detuned and a little quieter, with a held stretch (the
// near-equal cases of both antiderivatives).
double input (int k, int n, double rate)
{
    if (n > 3000 && n < 3300)
        return 0.25;
    const double phase = std::fmod (55.0 * (1.0 + 0.013 * k) * n / rate, 1.0);
    return (1.6 * phase - 0.8) * (1.0 - 0.04 * k);
}

// One host sample at the settings through the bank's first `sounding` lanes and their scalar
// chains, each given copy k's input; `compare (chain, want, got)` sees each lane. False when a
// lane of the bank gave something not finite.
template <typename Compare>
bool stepBankAndChains (DraskBank& bank, std::array<DraskChain, kCopies>& chains,
                        double (&in)[DraskBank::kLanes], double (&out)[DraskBank::kLanes],
                        const Settings& s, int sounding, int n, double rate, Compare&& compare)
{
    apply (bank, s);
    for (int k = 0; k < sounding; ++k)
        in[k] = input (k, n, rate);
    bank.process (in, out, sounding);
    bool finite = true;
    for (int k = 0; k < sounding; ++k)
    {
        auto& chain = chains[static_cast<size_t> (k)];
        apply (chain, s);
        finite = finite && std::isfinite (out[k]);
        compare (chain, chain.runStage<0> (in[k]), out[k]);
    }
    return finite;
}
} // namespace

TEST (DraskBank, EveryLaneMatchesItsScalarChainForEachCountAndTarget)
{
    constexpr double rate = 48000.0;
    constexpr int total = 6000;
    for (const auto target : targets())
        for (int flavour : {0, 1, 2, 3, 4})
            for (int count = 1; count <= kCopies; ++count)
            {
                DraskBank bank;
                bank.targetLimit = target;
                bank.prepare (rate);
                bank.setShaperFlavor (flavour);
                std::array<DraskChain, kCopies> chains;
                for (auto& chain : chains)
                {
                    chain.prepare (rate);
                    chain.shaper.setFlavor (flavour);
                }
                double peak = 0.0, signal = 0.0;
                alignas (64) double in[DraskBank::kLanes] {}, out[DraskBank::kLanes] {};
                for (int n = 0; n < total; ++n)
                {
                    // The last copy sits out for a while in the middle, then comes back.
                    const int sounding = n >= 2000 && n < 2600 && count > 1 ? count - 1 : count;
                    ASSERT_TRUE (stepBankAndChains (
                        bank, chains, in, out, sweep (n, total), sounding, n, rate,
                        [&] (DraskChain&, double want, double got)
                        {
                            peak = std::max (peak, std::abs (want - got));
                            signal = std::max (signal, std::abs (want));
                        }));
                }
                const std::string what = std::string (DraskBank::targetName (target)) + ", " +
                                         std::to_string (count) + " copies, flavour " +
                                         std::to_string (flavour);
                EXPECT_GT (signal, 0.05) << what;
                EXPECT_LT (peak, kLimit) << what << ": " << 20.0 * std::log10 (peak) << " dBFS";
            }
}

// The first section's solve starts from the correction the sub-sample before needed and leaves
// out the second Newton step while the first one's correction is small in every sounding lane
// of a register. What that leaves uncorrected must stay within what the bank's tolerance is
// designed for, about -140 dBFS (far inside the product's -100 dBFS), through resonance up to
// self-oscillation and heavy drive, at the lowest and the highest rate (the second step always
// left out shows at about -109 dBFS); and the correction each lane carries must be the one its
// scalar section records, so a copy handed to its own chain keeps its estimate.
TEST (DraskBank, ItsShorterSolveMeetsTheScalarChainsUpToSelfOscillation)
{
    for (const auto target : targets())
        for (double rate : {44100.0, 192000.0})
        {
            DraskBank bank;
            bank.targetLimit = target;
            bank.prepare (rate);
            bank.setShaperFlavor (1);
            std::array<DraskChain, kCopies> chains;
            for (auto& chain : chains)
            {
                chain.prepare (rate);
                chain.shaper.setFlavor (1);
            }
            constexpr int total = 12000;
            double peak = 0.0, largestCorrection = 0.0;
            alignas (64) double in[DraskBank::kLanes] {}, out[DraskBank::kLanes] {};
            for (int n = 0; n < total; ++n)
            {
                // Resonance rising to self-oscillation and held there, the input drive up to
                // +24 dB, the cutoff sweeping.
                const double t = static_cast<double> (n) / total;
                Settings s = sweep (n, total);
                s.resonance = std::min (1.0, 1.5 * t);
                s.inputDrive = 0.15 * std::pow (10.0, 24.0 * t / 20.0);
                ASSERT_TRUE (stepBankAndChains (bank, chains, in, out, s, kCopies, n, rate,
                                                [&] (DraskChain& chain, double want, double got)
                                                {
                                                    peak = std::max (peak, std::abs (want - got));
                                                    largestCorrection = std::max (
                                                        largestCorrection,
                                                        std::abs (chain.lowpass1.lastCorrection));
                                                }));
            }
            const std::string what = std::string (DraskBank::targetName (target)) + " at " +
                                     std::to_string (static_cast<int> (rate));
            constexpr double kShorterSolveLimit = 1.78e-7; // -135 dBFS
            EXPECT_LT (peak, kShorterSolveLimit)
                << what << ": " << 20.0 * std::log10 (peak) << " dBFS";
            EXPECT_GT (largestCorrection, 0.1) << what;
            for (int k = 0; k < kCopies; ++k)
            {
                DraskChain handed;
                handed.prepare (rate);
                bank.storeLane (k, handed);
                EXPECT_NEAR (handed.lowpass1.lastCorrection,
                             chains[static_cast<size_t> (k)].lowpass1.lastCorrection, 1e-6)
                    << what << ", lane " << k;
            }
        }
}

// The cutoff and the resonance share the filter's coefficients, which the bank makes once per
// sample whichever of them moved: each moving alone, or the two moving on different samples,
// must reach every lane as it reaches the scalar chains.
TEST (DraskBank, ItsFilterFollowsTheCutoffAndTheResonanceEachMovingAlone)
{
    // Each moves on the samples n with n mod every = at; every = 0: never.
    struct Case
    {
        const char* name;
        int cutoffEvery, resonanceEvery, resonanceAt;
    };
    const Case cases[] = {{"the cutoff alone", 1, 0, 0},
                          {"the resonance alone", 0, 1, 0},
                          {"the resonance alone, now and then", 0, 37, 0},
                          {"both, on different samples", 2, 2, 1}};
    constexpr double rate = 48000.0;
    constexpr int total = 3000;
    for (const auto target : targets())
        for (const auto& c : cases)
        {
            DraskBank bank;
            bank.targetLimit = target;
            bank.prepare (rate);
            std::array<DraskChain, kCopies> chains;
            for (auto& chain : chains)
                chain.prepare (rate);
            Settings s = sweep (0, total);
            double peak = 0.0;
            alignas (64) double in[DraskBank::kLanes] {}, out[DraskBank::kLanes] {};
            for (int n = 0; n < total; ++n)
            {
                const Settings moved = sweep (n, total);
                if (c.cutoffEvery > 0 && n % c.cutoffEvery == 0)
                    s.cutoff = moved.cutoff;
                if (c.resonanceEvery > 0 && n % c.resonanceEvery == c.resonanceAt)
                    s.resonance = std::min (1.0, 0.1 + 1.2 * moved.resonance);
                stepBankAndChains (bank, chains, in, out, s, kCopies, n, rate,
                                   [&] (DraskChain&, double want, double got)
                                   { peak = std::max (peak, std::abs (want - got)); });
            }
            EXPECT_LT (peak, kLimit) << DraskBank::targetName (target) << ", " << c.name << ": "
                                     << 20.0 * std::log10 (peak) << " dBFS";
        }
}

// A copy handed from its lane to a chain of its own (storeLane), played there alone for a while
// and handed back (loadLane) must carry on as if it had stayed on a chain all along: every ring
// moved, sample by sample, between the bank's shared write position and the chain's own, in
// both directions, for one register of lanes and for more.
TEST (DraskBank, ALaneHandedToItsOwnChainAndBackCarriesOn)
{
    constexpr double rate = 48000.0;
    constexpr int total = 4000, handedFrom = 1500, handedUntil = 2170;
    for (const auto target : targets())
        for (int count : {3, kCopies})
        {
            DraskBank bank;
            bank.targetLimit = target;
            bank.prepare (rate);
            bank.setShaperFlavor (1);
            std::array<DraskChain, kCopies> chains;
            DraskChain alone;
            for (auto* chain : {&chains[0], &chains[1], &chains[2], &chains[3], &chains[4],
                                &chains[5], &chains[6], &alone})
            {
                chain->prepare (rate);
                chain->shaper.setFlavor (1);
            }
            const int last = count - 1;
            auto& reference = chains[static_cast<size_t> (last)];
            double peak = 0.0, alonePeak = 0.0, signal = 0.0;
            alignas (64) double in[DraskBank::kLanes] {}, out[DraskBank::kLanes] {};
            for (int n = 0; n < total; ++n)
            {
                const Settings s = sweep (n, total);
                if (n == handedFrom)
                    bank.storeLane (last, alone);
                if (n == handedUntil)
                    bank.loadLane (last, alone);
                const bool handed = n >= handedFrom && n < handedUntil;
                ASSERT_TRUE (stepBankAndChains (
                    bank, chains, in, out, s, handed ? count - 1 : count, n, rate,
                    [&] (DraskChain&, double want, double got)
                    {
                        peak = std::max (peak, std::abs (want - got));
                        signal = std::max (signal, std::abs (want));
                    }));
                if (handed)
                {
                    apply (alone, s);
                    apply (reference, s);
                    const double x = input (last, n, rate);
                    alonePeak = std::max (alonePeak, std::abs (reference.runStage<0> (x) -
                                                               alone.runStage<0> (x)));
                }
            }
            const std::string what = std::string (DraskBank::targetName (target)) + ", " +
                                     std::to_string (count) + " copies";
            EXPECT_GT (signal, 0.05) << what;
            EXPECT_LT (alonePeak, kLimit) << what << ", alone: " << 20.0 * std::log10 (alonePeak)
                                          << " dBFS";
            EXPECT_LT (peak, kLimit) << what << ": " << 20.0 * std::log10 (peak) << " dBFS";
        }
}
