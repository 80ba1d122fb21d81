#pragma once

#include "engine/DraskBank.h"
#include "engine/WavetableOscillator.h"

#include <algorithm>

namespace tolvakor
{
// What the unison copies share on a sample: the table, its two neighbouring frames and their
// blend.
struct WavetableFrames
{
    const float* table = nullptr;
    int frameCount = 0;
    int frameA = 0, frameB = 0;
    double frameFrac = 0.0;
};

// The AVX2 and AVX-512 kernels (each its own translation unit, compiled for its instruction set).
namespace wavetablelanes
{
void runAvx2 (const WavetableFrames&, const double* phase, const double* level, double* out,
              int count) noexcept;
double runOneAvx2 (const WavetableFrames&, double phase, double level) noexcept;
void runAvx512 (const WavetableFrames&, const double* phase, const double* level, double* out,
                int count) noexcept;
} // namespace wavetablelanes

// The unison copies' wavetable reads side by side: out[k] is what
// oscillator.processAtLevel (phase[k], level[k]) reads, within a few units in the last place.
// With AVX-512 every copy's six taps of both frames and both levels are loaded as one register
// (as two with AVX2), blended there and weighted by the Lagrange weights evaluated as
// polynomials, and the copies' sums are formed together (eight at once with AVX-512, four with
// AVX2); on baseline CPUs each copy is read by processAtLevel itself.
// The frames and their blend come from the oscillator's position, which all copies share.
class WavetableLanes
{
public:
    static constexpr int kLanes = DraskBank::kLanes;

    using Frames = WavetableFrames;
    using Kernel = void (*) (const Frames&, const double* phase, const double* level, double* out,
                             int count) noexcept;

    // Picks the kernel: the best instruction set the CPU has, at most `limit`.
    void prepare (DraskBank::Target limit) noexcept;

    // Whether the copies are read as lanes (AVX2 or AVX-512) rather than one after another.
    bool asLanes() const noexcept { return kernel != nullptr; }

    // The frames the oscillator's position reads, as processAtLevel forms them.
    static inline Frames framesOf (const WavetableOscillator& oscillator) noexcept
    {
        Frames f;
        const auto* table = oscillator.table;
        if (table == nullptr || table->frameCount <= 0)
            return f;
        f.table = table->data.data();
        f.frameCount = table->frameCount;
        const int lastFrame = table->frameCount - 1;
        const double h = lastFrame * std::clamp (oscillator.position, 0.0, 1.0);
        f.frameA = std::min (lastFrame, static_cast<int> (h));
        f.frameB = std::min (lastFrame, f.frameA + 1);
        f.frameFrac = h - f.frameA;
        return f;
    }

    // out[k] for lanes 0 .. count - 1 (at most kLanes); phase and level hold kLanes values each.
    inline void process (const WavetableOscillator& oscillator, const double* phase,
                         const double* level, double* out, int count) const noexcept
    {
        count = std::clamp (count, 0, kLanes);
        const Frames frames = framesOf (oscillator);
        if (kernel == nullptr || frames.table == nullptr)
        {
            for (int k = 0; k < count; ++k)
                out[k] = oscillator.processAtLevel (phase[k], level[k]);
            return;
        }
        kernel (frames, phase, level, out, count);
    }

    // One copy's read, for a copy that sounds alone: what processAtLevel (phase, level) reads,
    // within a few units in the last place (on AVX2 and AVX-512 its taps in two registers).
    inline double processOne (const WavetableOscillator& oscillator, double phase,
                              double level) const noexcept
    {
        const Frames frames = framesOf (oscillator);
        if (oneKernel == nullptr || frames.table == nullptr)
            return oscillator.processAtLevel (phase, level);
        return oneKernel (frames, phase, level);
    }

private:
    Kernel kernel = nullptr;
    double (*oneKernel) (const Frames&, double phase, double level) noexcept = nullptr;
};
} // namespace tolvakor
