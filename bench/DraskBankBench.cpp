#include "bench/CpuTarget.h"
#include "bench/PerSample.h"
#include "engine/DraskBank.h"
#include "engine/DraskChain.h"
#include "engine/WavetableOscillator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The unison copies' chains per host sample: the bank with every count of copies on each
// instruction set the CPU has, beside the same number of scalar chains one after another. The
// "perSample" column is the time per host sample for all the copies together.

namespace
{
constexpr int kBlock = 4096;
constexpr double kSampleRate = 48000.0;
using Target = tolvakor::DraskBank::Target;

std::vector<double> sawBlock()
{
    std::vector<double> block (kBlock);
    double phase = 0.0;
    for (auto& x : block)
    {
        x = 2.0 * phase - 1.0;
        phase += 55.0 / kSampleRate;
        phase -= std::floor (phase);
    }
    return block;
}

void perSample (benchmark::State& state) { tolvakor::bench::reportPerSample (state, kBlock); }

// The bank on `target` at kSampleRate with the input drive both bank runs use, labelled with the
// target that `count` copies run on.
void prepareBank (tolvakor::DraskBank& bank, Target target, int count, benchmark::State& state)
{
    bank.targetLimit = target;
    bank.prepare (kSampleRate);
    bank.setInputDrive (0.15 * std::pow (10.0, 6.0 / 20.0));
    state.SetLabel (tolvakor::DraskBank::targetName (bank.targetFor (count)));
}

// range(0): copies; range(1): the target (0 baseline, 1 AVX2, 2 AVX-512).
void DraskBankCopies (benchmark::State& state)
{
    const int count = static_cast<int> (state.range (0));
    const auto target = static_cast<Target> (state.range (1));
    if (!tolvakor::bench::cpuHasTarget (state, target))
        return;
    const auto input = sawBlock();
    tolvakor::DraskBank bank;
    prepareBank (bank, target, count, state);
    bank.setResonance (0.2);
    bank.setShaperFlavor (1);
    bank.setShaperDrive (std::pow (10.0, 12.0 / 20.0));
    double in[tolvakor::DraskBank::kLanes] {}, out[tolvakor::DraskBank::kLanes] {};
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
            bank.setCutoff (cutoff);
            for (int k = 0; k < count; ++k)
                in[k] = input[static_cast<size_t> (n)] * (1.0 - 0.01 * k);
            bank.process (in, out, count);
            benchmark::DoNotOptimize (out[0]);
        }
    }
    perSample (state);
}

// The seven copies as the heaviest settings run them: the sine fold, and the cutoff, the
// resonance and the shaper's drive moving every sample under modulation (so the shaper's stored
// antiderivative never holds). range(0): the target.
void DraskBankHeaviest (benchmark::State& state)
{
    const auto target = static_cast<Target> (state.range (0));
    if (!tolvakor::bench::cpuHasTarget (state, target))
        return;
    constexpr int count = tolvakor::DraskBank::kLanes - 1;
    const auto input = sawBlock();
    tolvakor::DraskBank bank;
    prepareBank (bank, target, count, state);
    bank.setShaperFlavor (2);
    double in[tolvakor::DraskBank::kLanes] {}, out[tolvakor::DraskBank::kLanes] {};
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            const double sweep = 0.5 + 0.5 * std::sin (0.003 * n);
            bank.setCutoff (400.0 + 3000.0 * sweep);
            bank.setResonance (0.2 + 0.3 * sweep);
            bank.setShaperDrive (2.0 + 6.0 * sweep);
            for (int k = 0; k < count; ++k)
                in[k] = input[static_cast<size_t> (n)] * (1.0 - 0.01 * k);
            bank.process (in, out, count);
            benchmark::DoNotOptimize (out[0]);
        }
    }
    perSample (state);
}

// The same work on `count` scalar chains.
void DraskChainCopies (benchmark::State& state)
{
    const int count = static_cast<int> (state.range (0));
    const auto input = sawBlock();
    std::vector<tolvakor::DraskChain> chains (static_cast<size_t> (count));
    for (auto& chain : chains)
    {
        chain.prepare (kSampleRate);
        chain.setResonance (0.2);
        chain.inputDrive.setDrive (0.15 * std::pow (10.0, 6.0 / 20.0));
        chain.shaper.setFlavor (1);
        chain.shaper.setDrive (std::pow (10.0, 12.0 / 20.0));
    }
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
            for (int k = 0; k < count; ++k)
            {
                auto& chain = chains[static_cast<size_t> (k)];
                chain.setCutoff (cutoff);
                benchmark::DoNotOptimize (
                    chain.runStage<0> (input[static_cast<size_t> (n)] * (1.0 - 0.01 * k)));
            }
        }
    }
    perSample (state);
}

// One copy alone: its scalar chain's state through the bank's kernel for a lone chain.
// range(0): the target (0 baseline, 1 AVX2); range(1): 1 when the cutoff moves every sample (as
// the copies above), 0 when it holds still (the default patch: no tangent then).
void DraskSoloChain (benchmark::State& state)
{
    const auto target = static_cast<Target> (state.range (0));
    const bool moving = state.range (1) != 0;
    if (!tolvakor::bench::cpuHasTarget (state, target))
        return;
    const auto input = sawBlock();
    tolvakor::DraskBank bank;
    bank.targetLimit = target;
    bank.prepare (kSampleRate);
    state.SetLabel (tolvakor::DraskBank::targetName (bank.soloTarget()));
    tolvakor::DraskChain chain;
    chain.prepare (kSampleRate);
    chain.setResonance (0.2);
    chain.inputDrive.setDrive (0.15 * std::pow (10.0, 6.0 / 20.0));
    chain.shaper.setFlavor (1);
    chain.shaper.setDrive (std::pow (10.0, 12.0 / 20.0));
    chain.setCutoff (800.0);
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            if (moving)
            {
                cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
                chain.setCutoff (cutoff);
            }
            benchmark::DoNotOptimize (bank.processSolo (chain, input[static_cast<size_t> (n)]));
        }
    }
    perSample (state);
}
} // namespace

BENCHMARK (DraskSoloChain)->ArgsProduct ({{0, 1}, {1, 0}})->ArgNames ({"target", "cutoffMoves"});
BENCHMARK (DraskBankCopies)
    ->ArgsProduct ({{1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->ArgNames ({"copies", "target"});
BENCHMARK (DraskBankHeaviest)->Arg (0)->Arg (1)->Arg (2)->ArgName ("target");
BENCHMARK (DraskChainCopies)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Arg (7)->ArgName ("copies");
