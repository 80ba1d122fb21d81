#include "bench/CpuTarget.h"
#include "bench/PerSample.h"
#include "support/BuiltWavetable.h"
#include "engine/Wavetable.h"
#include "engine/WavetableLanes.h"
#include "engine/WavetableOscillator.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The seven unison copies' wavetable reads per host sample, as WavetableLanes makes them with
// each instruction set as the limit, beside the scalar read once per copy. The copies are detuned
// around 55 Hz, the position sweeps the frames and the level sits between two levels, so every read
// blends both frames and both levels, as with the heaviest settings.

namespace
{
constexpr int kBlock = 4096;
constexpr int kCopies = 7;
constexpr double kSampleRate = 48000.0;
using Target = tolvakor::DraskBank::Target;

struct Copies
{
    alignas (64) double phase[tolvakor::WavetableLanes::kLanes] {};
    alignas (64) double level[tolvakor::WavetableLanes::kLanes] {};
    double inc[kCopies] {};

    Copies()
    {
        for (int k = 0; k < kCopies; ++k)
        {
            const double ratio = std::exp2 ((k - 3) * 25.0 / 3.0 / 1200.0);
            inc[k] = 55.0 * ratio / kSampleRate;
            level[k] = std::log2 (2046.0 * 55.0 * ratio / kSampleRate) + 1.0 + 2.5;
            phase[k] = 0.1 * k;
        }
    }

    void advance() noexcept
    {
        for (int k = 0; k < kCopies; ++k)
        {
            phase[k] += inc[k];
            phase[k] -= phase[k] >= 1.0 ? 1.0 : 0.0;
        }
    }
};

void perSample (benchmark::State& state) { tolvakor::bench::reportPerSample (state, kBlock); }

tolvakor::WavetableOscillator oscillatorOnTable()
{
    tolvakor::WavetableOscillator oscillator;
    oscillator.table = &tolvakor::testing::builtWavetable();
    oscillator.sampleRate = kSampleRate;
    return oscillator;
}

// range(0): the target (0 baseline, 1 AVX2, 2 AVX-512).
void WavetableLanesCopies (benchmark::State& state)
{
    const auto target = static_cast<Target> (state.range (0));
    if (!tolvakor::bench::cpuHasTarget (state, target))
        return;
    tolvakor::WavetableLanes lanes;
    lanes.prepare (target);
    state.SetLabel (lanes.asLanes() ? "as lanes" : "one copy after another");
    auto oscillator = oscillatorOnTable();
    Copies copies;
    alignas (64) double out[tolvakor::WavetableLanes::kLanes];
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            oscillator.position = 0.1 + 0.8 * n / kBlock;
            copies.advance();
            lanes.process (oscillator, copies.phase, copies.level, out, kCopies);
            benchmark::DoNotOptimize (out[0]);
        }
    }
    perSample (state);
}

// The same reads, one copy after another.
void WavetableScalarCopies (benchmark::State& state)
{
    auto oscillator = oscillatorOnTable();
    Copies copies;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            oscillator.position = 0.1 + 0.8 * n / kBlock;
            copies.advance();
            for (int k = 0; k < kCopies; ++k)
                benchmark::DoNotOptimize (
                    oscillator.processAtLevel (copies.phase[k], copies.level[k]));
        }
    }
    perSample (state);
}
} // namespace

BENCHMARK (WavetableLanesCopies)->Arg (0)->Arg (1)->Arg (2)->ArgName ("target");
BENCHMARK (WavetableScalarCopies);
