#pragma once

#include "dsp/AdaaTanh.h"
#include "dsp/AlignDelay.h"
#include "engine/CeilingClippers.h"
#include "engine/PostChain.h"

namespace tolvakor
{
// The main pair's ceiling and the sub's saturation for a run of samples at once. Neither feeds
// back into the frame: the ceiling's output only leaves, and the sub's saturated sample is
// heard through the 72-sample alignment delay, so within a run shorter than the delay nobody
// reads it. The frame records their inputs sample by sample; finish() then takes each
// clipper's antiderivatives for the whole run side by side in time (a register of four or eight
// samples of one clipper instead of one sample of three clippers and idle lanes) and forms the
// difference quotients in order. The arithmetic is the output ceiling's kernel's, lane for
// lane, so the outputs are the same bits as clipping sample by sample.
class DeferredOutputs
{
public:
    // Shorter than the alignment delay, so that no sample of a run reads the delay's slots the
    // run writes.
    static constexpr int kMaxSamples = 64;
    static_assert (kMaxSamples < AlignDelay::delaySamples);
    static_assert (kMaxSamples % CeilingClippers::kSpanStep == 0);

    // The sub path's part of one sample: its wave x (when running), the saturator's drive and
    // normalisation and the level in force, the delay slot its output goes to, whether it runs
    // and whether its saturator is cleared first (the path has just fallen silent).
    struct SubSample
    {
        double x = 0.0, a = 1.0, norm = 1.0, level = 1.0;
        int slot = 0;
        bool running = false, flush = false;
    };

    int size() const noexcept { return count; }
    // Forgets a run that was never finished.
    void clear() noexcept { count = 0; }
    bool full() const noexcept { return count == kMaxSamples; }

    // One sample: the sub's part first, then the main pair's inputs to the ceiling, which
    // closes the sample. The saturator's memory is taken as the run begins (its drive for the
    // first sample already set); the drives set on later samples change only what they set
    // themselves, as finish() replays them in order.
    inline void addSub (const SubSample& s, const AdaaTanh& saturator) noexcept
    {
        if (count == 0)
        {
            subX1 = saturator.x1;
            subF1 = saturator.f1;
            subA0 = saturator.a;
        }
        const auto i = static_cast<std::size_t> (count);
        sub[i] = s;
        subX[i] = s.running ? s.x : 0.0;
        subA[i] = s.a;
        subNorm[i] = s.norm;
    }
    inline void addMain (double left, double right) noexcept
    {
        const auto i = static_cast<std::size_t> (count);
        mainX[0][i] = left;
        mainX[1][i] = right;
        ++count;
    }

    // Saturates the run's sub samples into their delay slots (leaving the saturator's memory
    // and drive as sample-by-sample stepping would), clips the main pair into outs[i]
    // (the drask and sub outputs are 0: their buses are off) and starts a new run.
    void finish (CeilingClippers& ceiling, AdaaTanh& saturator, AlignDelay& delay,
                 PostChain::Output* outs) noexcept;

private:
    int count = 0;
    double subX1 = 0.0, subF1 = 0.0, subA0 = 1.0;
    SubSample sub[kMaxSamples];
    alignas (CeilingClippers::kSpanAlignment) double subX[kMaxSamples] {}, subA[kMaxSamples] {},
        subNorm[kMaxSamples] {};
    alignas (CeilingClippers::kSpanAlignment) double mainX[2][kMaxSamples] {};
    alignas (CeilingClippers::kSpanAlignment) double antiderivative[kMaxSamples] {};

    // The main clipper `lane` over the run: its inputs in mainX[lane] (padded to the span step),
    // its outputs into y.
    void clipMain (CeilingClippers& ceiling, int lane, int padded, double* y) noexcept;
};
} // namespace tolvakor
