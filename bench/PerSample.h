#pragma once

#include <benchmark/benchmark.h>

namespace tolvakor::bench
{
// Reports the time per host sample as the "perSample" column, for a benchmark whose every
// iteration runs a block of `samples`.
inline void reportPerSample (benchmark::State& state, int samples)
{
    state.counters["perSample"] = benchmark::Counter (
        static_cast<double> (samples),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace tolvakor::bench
