#include "meters/MeterFeed.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The meter thread's cost: one 512-sample hop of a note with both stems, analysed on the
// calling thread. At 48 kHz a hop arrives every 10.7 ms.

namespace
{
constexpr int kHop = MeterFeed::hopSize;

void hopAnalysis (benchmark::State& state)
{
    MeterFeed feed;
    feed.noteHz = 55.0f;
    feed.currentNote = 33;
    std::vector<float> left (kHop), right (kHop), sub (64), drask (64);
    long n = 0;

    for (auto _ : state)
    {
        for (int run = 0; run < kHop / 64; ++run)
        {
            for (int i = 0; i < 64; ++i, ++n)
            {
                const double t = static_cast<double> (n) / 48000.0;
                sub[static_cast<size_t> (i)] =
                    static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 55.0 * t));
                drask[static_cast<size_t> (i)] =
                    static_cast<float> (0.3 * std::sin (2.0 * 3.14159265358979 * 110.0 * t));
                left[static_cast<size_t> (run * 64 + i)] =
                    sub[static_cast<size_t> (i)] + drask[static_cast<size_t> (i)];
                right[static_cast<size_t> (run * 64 + i)] =
                    sub[static_cast<size_t> (i)] - 0.5f * drask[static_cast<size_t> (i)];
            }
            feed.pushStems (sub.data(), drask.data(), 64);
        }
        feed.pushOutput (left.data(), right.data(), kHop);
        feed.analyseQueued();
    }
    state.SetItemsProcessed (state.iterations() * kHop);
}

} // namespace

BENCHMARK (hopAnalysis)->Unit (benchmark::kMicrosecond);
