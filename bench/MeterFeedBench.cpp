#include "meters/MeterFeed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The meter thread's cost: one 512-sample hop of a note (or of silence) with both stems, analysed
// on the calling thread, at the rate given as the argument. A hop arrives every 512 / rate seconds
// (10.7 ms at 48 kHz, 2.7 ms at 192 kHz); the "coreShare" counter is the share of one core the
// thread needs to keep up.

namespace
{
constexpr int kHop = MeterFeed::hopSize;

void hop (benchmark::State& state, bool displayWanted, bool silent = false)
{
    const double rate = static_cast<double> (state.range (0));
    MeterFeed feed;
    feed.sampleRate.store (rate);
    feed.noteHz = 55.0f;
    feed.currentNote = 33;
    // One second of the signal, made before timing starts, so that only the feed is measured.
    const int length = static_cast<int> (rate) / kHop * kHop;
    std::vector<float> left (static_cast<size_t> (length)), right (left.size()), sub (left.size()),
        drask (left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        const double t = static_cast<double> (n) / rate;
        sub[n] = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 55.0 * t));
        drask[n] = static_cast<float> (0.3 * std::sin (2.0 * 3.14159265358979 * 110.0 * t));
        left[n] = sub[n] + drask[n];
        right[n] = sub[n] - 0.5f * drask[n];
    }
    if (silent)
        for (auto* signal : {&left, &right, &sub, &drask})
            std::fill (signal->begin(), signal->end(), 0.0f);
    int at = 0;

    for (auto _ : state)
    {
        for (int run = 0; run < kHop / 64; ++run)
            feed.pushStems (sub.data() + at + run * 64, drask.data() + at + run * 64, 64);
        feed.pushOutput (left.data() + at, right.data() + at, kHop);
        feed.analyseQueued (displayWanted);
        at = at + kHop < length ? at + kHop : 0;
    }
    state.SetItemsProcessed (state.iterations() * kHop);
    // Seconds of analysis per second of audio.
    state.counters["coreShare"] = benchmark::Counter (
        static_cast<double> (kHop) / rate,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// With the editor open: every hop analysed in full.
void hopAnalysis (benchmark::State& state) { hop (state, true); }
// With no reader: the thread leaves out the spectrum and the scope traces.
void hopAnalysisUnseen (benchmark::State& state) { hop (state, false); }
// Audio running with nothing played: what every hop costs at rest, editor open and closed.
void silentHop (benchmark::State& state) { hop (state, true, true); }
void silentHopUnseen (benchmark::State& state) { hop (state, false, true); }
} // namespace

BENCHMARK (silentHopUnseen)->Unit (benchmark::kMicrosecond)->Arg (48000);
BENCHMARK (silentHop)->Unit (benchmark::kMicrosecond)->Arg (48000);

BENCHMARK (hopAnalysisUnseen)
    ->Unit (benchmark::kMicrosecond)
    ->Arg (44100)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000);
BENCHMARK (hopAnalysis)
    ->Unit (benchmark::kMicrosecond)
    ->Arg (44100)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000);
