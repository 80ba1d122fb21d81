#include "bench/PerSample.h"
#include "engine/PostChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Figures are reported as "perSample": the time per host sample.

namespace
{
constexpr int kBlock = 4096;
constexpr double kSampleRate = 48000.0;
using Target = tolvakor::DraskBank::Target;

// Argument: 0 the scalar clippers, 1 + the instruction set the ceiling's kernel may use at most.
tolvakor::PostChain preparedPostChain (int variant)
{
    tolvakor::PostChain post;
    post.scalarClippers = variant == 0;
    post.ceiling.select (variant <= 1   ? Target::baseline
                            : variant == 2 ? Target::avx2
                                           : Target::avx512);
    post.prepare (kSampleRate, 80.0, true);
    post.setTrimDb (-6.0);
    return post;
}
} // namespace

// Tilt, envelopes, mix, trim and the five clippers of the output ceiling, with a loud 55 Hz
// pair on both layers.
static void PostChainMix (benchmark::State& state)
{
    auto post = preparedPostChain (static_cast<int> (state.range (0)));
    std::vector<double> left (kBlock), right (kBlock), sub (kBlock);
    for (int n = 0; n < kBlock; ++n)
    {
        const double p = 6.283185307179586 * 55.0 * n / kSampleRate;
        left[static_cast<size_t> (n)] = 1.5 * std::sin (p);
        right[static_cast<size_t> (n)] = 1.4 * std::sin (p + 0.1);
        sub[static_cast<size_t> (n)] = 0.9 * std::sin (0.5 * p);
    }
    post.silent = false;
    for (auto _ : state)
    {
        for (int n = 0; n < kBlock; ++n)
        {
            const auto i = static_cast<size_t> (n);
            benchmark::DoNotOptimize (post.mix (left[i], right[i], sub[i], 1.0, 1.0, 33.0));
        }
    }
    tolvakor::bench::reportPerSample (state, kBlock);
}
BENCHMARK (PostChainMix)->DenseRange (0, 3)->ArgName ("scalar|sse2|avx2|avx512");
