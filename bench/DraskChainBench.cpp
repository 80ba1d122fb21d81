#include "bench/PerSample.h"
#include "support/BuiltWavetable.h"
#include "engine/DraskChain.h"
#include "engine/WavetableOscillator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Figures are reported as "perSample": the time per host sample for one unison element.

namespace
{
constexpr int kBlock = 4096;
constexpr double kSampleRate = 48000.0;

// A 55 Hz saw-to-fold blend, as the oscillator delivers it.
std::vector<double> oscillatorBlock()
{
    tolvakor::WavetableOscillator osc;
    osc.table = &tolvakor::testing::builtWavetable();
    osc.sampleRate = kSampleRate;
    osc.position = 0.2;
    std::vector<double> block (kBlock);
    double phase = 0.0;
    for (auto& x : block)
    {
        x = osc.process (phase, 55.0);
        phase += 55.0 / kSampleRate;
        phase -= std::floor (phase);
    }
    return block;
}

void perSample (benchmark::State& state) { tolvakor::bench::reportPerSample (state, kBlock); }

tolvakor::DraskChain preparedChain (int flavour)
{
    tolvakor::DraskChain chain;
    chain.prepare (kSampleRate);
    chain.setResonance (0.2);
    chain.inputDrive.setDrive (0.15 * std::pow (10.0, 6.0 / 20.0));
    chain.shaper.setFlavor (flavour);
    chain.shaper.setDrive (std::pow (10.0, 12.0 / 20.0));
    return chain;
}
} // namespace

// The chain alone with the cutoff set every sample, as block rendering does for a sounding element.
static void DraskChainElement (benchmark::State& state)
{
    const auto input = oscillatorBlock();
    auto chain = preparedChain (static_cast<int> (state.range (0)));
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
            chain.setCutoff (cutoff);
            benchmark::DoNotOptimize (chain.runStage<0> (input[static_cast<size_t> (n)]));
        }
    }
    perSample (state);
}
BENCHMARK (DraskChainElement)->DenseRange (0, 4)->ArgName ("flavour");

// The same plus the per-sample setters that the modulation stage calls on every chain.
static void DraskChainElementWithModulation (benchmark::State& state)
{
    const auto input = oscillatorBlock();
    auto chain = preparedChain (1);
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
            chain.inputDrive.setDrive (0.3);
            chain.shaper.setBias (0.1);
            chain.shaper.setMix (0.9);
            chain.shaper.setDrive (4.0);
            chain.setCutoff (cutoff);
            benchmark::DoNotOptimize (chain.runStage<0> (input[static_cast<size_t> (n)]));
        }
    }
    perSample (state);
}
BENCHMARK (DraskChainElementWithModulation);

// Only the moving cutoff's coefficients, its gain from the library's tan (0) or from the rational
// function (1).
static void MovingCutoff (benchmark::State& state)
{
    auto chain = preparedChain (1);
    chain.directTangent = state.range (0) == 0;
    double cutoff = 800.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            cutoff = cutoff > 4000.0 ? 800.0 : cutoff * 1.0001;
            chain.setCutoff (cutoff);
            benchmark::DoNotOptimize (chain.lowpass1);
        }
    }
    perSample (state);
}
BENCHMARK (MovingCutoff)->Arg (0)->Arg (1)->ArgName ("rational");

// Only the two half-band stages, with the nonlinear core left out.
static void HalfBandStagesOnly (benchmark::State& state)
{
    const auto input = oscillatorBlock();
    tolvakor::Oversampler2x<97> stage2x, stage4x;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
            benchmark::DoNotOptimize (
                stage2x.process (input[static_cast<size_t> (n)], [&] (double v)
                                 { return stage4x.process (v, [] (double u) { return u; }); }));
    }
    perSample (state);
}
BENCHMARK (HalfBandStagesOnly);

// The wavetable oscillator: position 0 reads one frame, position 0.5 blends two; both crossfade
// between two levels at 55 Hz.
static void WavetableOscillator (benchmark::State& state)
{
    tolvakor::WavetableOscillator osc;
    osc.table = &tolvakor::testing::builtWavetable();
    osc.sampleRate = kSampleRate;
    osc.position = static_cast<double> (state.range (0)) / 100.0;
    double phase = 0.0;
    const double freq = 55.0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            benchmark::DoNotOptimize (osc.process (phase, freq));
            phase += freq / kSampleRate;
            phase -= std::floor (phase);
        }
    }
    perSample (state);
}
BENCHMARK (WavetableOscillator)->Arg (0)->Arg (50)->ArgName ("positionPercent");

static void WavetableBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        tolvakor::Wavetable t;
        t.build();
        benchmark::DoNotOptimize (t.data.data());
    }
}
BENCHMARK (WavetableBuild)->Unit (benchmark::kMillisecond);
