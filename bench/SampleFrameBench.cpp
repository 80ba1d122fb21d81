#include "bench/PerSample.h"
#include "dsp/Chorus.h"
#include "engine/DraskBank.h"
#include "engine/SubOscillator.h"
#include "engine/Synth.h"
#include "engine/WavetableLanes.h"
#include "engine/WavetableOscillator.h"
#include "support/BuiltWavetable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

// Parts of the sample frame beside the drask chains, each the reference's way (range 0) and the
// fast path's (range 1): the sub's sine, the chorus with its sweep and its taps, and a lone copy's
// wavetable read; and the whole frame of the default sound with the main bus alone, its outputs
// clipped sample by sample (range 0) or a run at a time (range 1).

namespace
{
constexpr int kBlock = 4096;
constexpr double kSampleRate = 48000.0;

void perSample (benchmark::State& state) { tolvakor::bench::reportPerSample (state, kBlock); }

void SubSine (benchmark::State& state)
{
    tolvakor::SubOscillator sub;
    sub.prepare (kSampleRate);
    sub.directSine = state.range (0) == 0;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            phase += 41.2 / kSampleRate;
            phase -= phase >= 1.0 ? 1.0 : 0.0;
            benchmark::DoNotOptimize (sub.wave (phase, 41.2));
        }
    }
    perSample (state);
}

void runChorus (benchmark::State& state, tolvakor::Chorus& chorus)
{
    chorus.prepare (kSampleRate);
    chorus.on = chorus.stereo = true;
    chorus.depth = 1.0;
    chorus.mix = 0.5;
    chorus.rateHz = 0.4;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            double l = 0.25 * (n & 63), r = 0.5 - l;
            chorus.process (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    perSample (state);
}

void ChorusSweep (benchmark::State& state)
{
    tolvakor::Chorus chorus;
    chorus.directSweep = chorus.scalarTaps = state.range (0) == 0;
    runChorus (state, chorus);
}

// The chorus with the cheaper sweep, its taps one after another (0), side by side in two SSE2
// pairs (1) or in one AVX2 register (2).
void ChorusTaps (benchmark::State& state)
{
    tolvakor::Chorus chorus;
    chorus.scalarTaps = state.range (0) == 0;
    if (state.range (0) == 2)
    {
        if (!__builtin_cpu_supports ("avx2"))
        {
            state.SkipWithError ("no AVX2");
            return;
        }
        chorus.quadTaps = tolvakor::chorusquad::runAvx2;
    }
    runChorus (state, chorus);
}

void WavetableLoneCopy (benchmark::State& state)
{
    tolvakor::WavetableOscillator oscillator;
    oscillator.table = &tolvakor::testing::builtWavetable();
    oscillator.sampleRate = kSampleRate;
    tolvakor::WavetableLanes lanes;
    lanes.prepare (tolvakor::DraskBank::Target::avx2);
    const bool scalar = state.range (0) == 0;
    const double level = std::log2 (2046.0 * 55.0 / kSampleRate) + 1.0 + 2.5;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            oscillator.position = 0.1 + 0.8 * n / kBlock;
            phase += 55.0 / kSampleRate;
            phase -= phase >= 1.0 ? 1.0 : 0.0;
            benchmark::DoNotOptimize (scalar ? oscillator.processAtLevel (phase, level)
                                             : lanes.processOne (oscillator, phase, level));
        }
    }
    perSample (state);
}

void DefaultFrame (benchmark::State& state)
{
    auto synth = std::make_unique<tolvakor::Synth>();
    synth->deferOutputs = state.range (0) == 1;
    synth->prepare (kSampleRate, tolvakor::testing::builtWavetable());
    synth->post.ceiling.setMainOnly (true);
    synth->voice.noteOn (33, 0.8f);
    const tolvakor::ModulationInput modulation;
    std::array<tolvakor::SynthOutput, tolvakor::Synth::kDeferredSamples> outs;
    const bool deferred = synth->defersOutputs();
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; n += tolvakor::Synth::kDeferredSamples)
        {
            for (size_t i = 0; i < outs.size(); ++i)
                outs[i] = deferred ? synth->renderSampleDeferred (modulation)
                                   : synth->renderSample (modulation);
            if (deferred)
                synth->finishDeferred (outs.data());
            benchmark::DoNotOptimize (outs);
        }
    }
    perSample (state);
}
} // namespace

BENCHMARK (SubSine)->Arg (0)->Arg (1)->ArgName ("fast");
BENCHMARK (ChorusSweep)->Arg (0)->Arg (1)->ArgName ("fast");
BENCHMARK (ChorusTaps)->DenseRange (0, 2)->ArgName ("sideBySide");
BENCHMARK (WavetableLoneCopy)->Arg (0)->Arg (1)->ArgName ("fast");
BENCHMARK (DefaultFrame)->Arg (0)->Arg (1)->ArgName ("runs");
