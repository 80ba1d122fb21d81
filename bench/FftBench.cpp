#include "dsp/Fft.h"
#include "engine/SubOscillator.h"
#include "engine/Wavetable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// One forward transform of 2^order points, as the spectrum meter runs one of 1024 every hop it
// shows; the input is copied back into its slots before each. Then the two tables built with the
// transform whenever a processor is made: the drask wavetable (range 0) and the sub's bank (1).

namespace
{
void fftForward (benchmark::State& state)
{
    const tolvakor::Fft fft (static_cast<int> (state.range (0)));
    const auto n = static_cast<size_t> (fft.getSize());
    std::vector<double> inputRe (n), inputIm (n), re (n), im (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto slot = static_cast<size_t> (fft.slotOf (static_cast<int> (i)));
        inputRe[slot] = static_cast<double> (i * 7 % 13) * 0.1;
        inputIm[slot] = static_cast<double> (i * 5 % 11) * 0.1;
    }

    for (auto _ : state)
    {
        std::memcpy (re.data(), inputRe.data(), n * sizeof (double));
        std::memcpy (im.data(), inputIm.data(), n * sizeof (double));
        fft.forward (re.data(), im.data());
        benchmark::DoNotOptimize (re.data());
        benchmark::DoNotOptimize (im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (n));
}

void tableBuilding (benchmark::State& state)
{
    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            tolvakor::Wavetable table;
            table.build();
            benchmark::DoNotOptimize (table.data.data());
        }
        else
        {
            tolvakor::SubOscillator sub;
            sub.buildBank();
            benchmark::DoNotOptimize (sub.hasBank());
        }
    }
}
} // namespace

BENCHMARK (fftForward)->Arg (10)->Arg (11)->Unit (benchmark::kMicrosecond);
BENCHMARK (tableBuilding)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
