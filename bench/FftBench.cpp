#include "dsp/Fft.h"
#include "engine/SubOscillator.h"
#include "engine/Wavetable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// One forward transform of 2^order points in each layout: the split arrays (range 1 = 1), as the
// spectrum meter runs 1024 of them every hop it shows, and std::complex reordered in place (0);
// the input is copied back in before each transform. Then the two tables built with the split
// form whenever a processor is made: the drask wavetable (range 0) and the sub's bank (1).

namespace
{
void fftForward (benchmark::State& state)
{
    const tolvakor::Fft fft (static_cast<int> (state.range (0)));
    const bool split = state.range (1) != 0;
    const auto n = static_cast<size_t> (fft.getSize());
    std::vector<tolvakor::Fft::Complex> input (n), data (n);
    std::vector<double> inputRe (n), inputIm (n), re (n), im (n);
    for (size_t i = 0; i < n; ++i)
    {
        input[i] = {static_cast<double> (i * 7 % 13) * 0.1, static_cast<double> (i * 5 % 11) * 0.1};
        inputRe[static_cast<size_t> (fft.slotOf (static_cast<int> (i)))] = input[i].real();
        inputIm[static_cast<size_t> (fft.slotOf (static_cast<int> (i)))] = input[i].imag();
    }

    for (auto _ : state)
    {
        if (split)
        {
            std::memcpy (re.data(), inputRe.data(), n * sizeof (double));
            std::memcpy (im.data(), inputIm.data(), n * sizeof (double));
            fft.forward (re.data(), im.data());
            benchmark::DoNotOptimize (re.data());
            benchmark::DoNotOptimize (im.data());
        }
        else
        {
            data = input;
            fft.forward (data.data());
            benchmark::DoNotOptimize (data.data());
        }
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

BENCHMARK (tableBuilding)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (fftForward)
    ->Args ({10, 1})
    ->Args ({10, 0})
    ->Args ({11, 0})
    ->Unit (benchmark::kMicrosecond);
