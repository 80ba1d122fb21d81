#pragma once

#include "engine/DraskBank.h"

namespace tolvakor
{
// The output ceiling's five clippers as the lanes of one register: each is AdaaTanh's
// unnormalised tanh at drive 1 (antiderivative F(v) = log1p(exp(-2 |v|)) + |v| - ln 2, output
// the difference quotient (F(x) - F(x1)) / (x - x1), the midpoint's tanh when the two inputs are
// closer than 1e-6, zero after zero with no logarithm, held within -1..+1), stepped together so
// that the five pay for one vector exp and one log1p instead of five pairs. The arithmetic is
// PostChain::clip's; only exp and tanh are glibc's vector maths and log1p the unit interval's
// polynomial (dsp/UnitLog1p.h), each within a few ulps of the scalar calls. A sixth antialiased
// tanh of any drive (the sub's saturation) can step in a spare lane on the same call. The kernel is
// compiled for AVX2 and for AVX-512 and picked at preparation, like the drask bank's; baseline
// x86-64 keeps the scalar clippers, which beat glibc's two-lane SSE2 maths there.
//
// While only the main bus is in use, the drask pair's and the sub's clippers have nobody to
// listen to them. The main pair and the side lane then run alone in one register (on AVX2 one
// instead of two; on AVX-512 the same register with more lanes idle), and a run of samples can
// take each clipper's antiderivatives side by side in time (antiderivatives, below). Each
// instruction set keeps to its own register width for all of it: glibc's four-lane exp and
// tanh need not round every value as its eight-lane ones do, and the main bus must sound the
// same whichever buses are on.
class CeilingClippers
{
public:
    static constexpr int kCount = 5;
    static constexpr int kLanes = 8; // padded to a whole AVX-512 register
    using Target = DraskBank::Target;

    // The clippers' last inputs and antiderivatives; the lanes past kCount stay at zero.
    struct alignas (64) State
    {
        double x1[kLanes];
        double f1[kLanes];
    };

    // One more antialiased tanh that steps in the spare lane kSideLane on the same call (the
    // sub's saturation): its drive a, normalisation, memory x1 and f1 = F(x1) and input x go
    // in; its output y (not held within -1..+1), x1 and f1 come out. Its memory stays with its
    // owner between calls.
    struct Side
    {
        double x = 0.0, x1 = 0.0, f1 = 0.0, a = 1.0, norm = 1.0;
        double y = 0.0;
        bool stepped = false; // set by the caller once the kernel has run it
    };
    static constexpr int kSideLane = kCount;

    // The main pair alone: lanes 0 and 1 (the main clippers, where they sit in the full set),
    // the side lane next to them, one idle lane.
    static constexpr int kMainLanes = 4;
    static constexpr int kMainSideLane = 2;

    // The five inputs arrive as arguments (in registers) rather than through memory, so the
    // kernel's vector loads never wait for five scalar stores. side may be null.
    using Kernel = void (*) (State&, double, double, double, double, double, Side* side,
                             double* out) noexcept;
    using MainKernel = void (*) (State&, double, double, Side* side, double* out) noexcept;

    CeilingClippers() noexcept
    {
        select (Target::numTargets);
        clear();
    }

    // Picks the fastest kernel the CPU has, never beyond `limit`; none below AVX2.
    void select (Target limit) noexcept;
    Target target() const noexcept { return chosen; }
    // Whether a kernel was picked; without one the caller runs the scalar clippers.
    bool vectorised() const noexcept { return kernel != nullptr; }

    void clear() noexcept;

    // Asks for the main pair alone (the drask and sub buses are off), when the processor is
    // prepared; mainOnly() tells whether the chosen kernel does so. The main pair keeps its
    // memory across the change; the lanes that stop or start again begin from silence.
    void setMainOnly (bool only) noexcept;
    bool mainOnly() const noexcept { return onlyMain && mainKernel != nullptr; }

    // One sample: x[k] in, the clipped y[k] out (y has kLanes slots), and the side lane's step
    // when side is not null.
    inline void process (double x0, double x1, double x2, double x3, double x4, double* y,
                         Side* side = nullptr) noexcept
    {
        kernel (state, x0, x1, x2, x3, x4, side, y);
    }

    // The main pair alone (mainOnly()): y has kMainLanes slots, the main pair in 0 and 1.
    inline void processMain (double x0, double x1, double* y, Side* side = nullptr) noexcept
    {
        mainKernel (state, x0, x1, side, y);
    }

    State state;

    // A run of one antialiased tanh's samples at once, on the kernel the main pair uses alone
    // (so the same vector maths, lane for lane): antiderivatives(x, a, norm, n, f) gives
    // f[i] = F(x[i]) at drive a[i] and normalisation norm[i] for i < n, n a multiple of
    // kSpanStep and every array aligned to 64 bytes; midpoint gives the curve at the midpoint
    // of x and x1 as a lane of the kernel makes it. Only while spans() is true.
    static constexpr int kSpanStep = 8; // a whole register on every kernel
    static constexpr int kSpanAlignment = 64;
    bool spans() const noexcept { return mainOnly() && span != nullptr; }
    inline void antiderivatives (const double* x, const double* a, const double* norm, int n,
                                 double* f) const noexcept
    {
        span (x, a, norm, n, f);
    }
    inline double midpoint (double x, double x1, double a, double norm) const noexcept
    {
        return spanMidpoint (x, x1, a, norm);
    }

    // Every clipper's memory zero: an input of 0 then gives 0 and leaves it so.
    bool atRest() const noexcept
    {
        for (int k = 0; k < kLanes; ++k)
            if (state.x1[k] != 0.0 || state.f1[k] != 0.0)
                return false;
        return true;
    }

    using SpanKernel = void (*) (const double*, const double*, const double*, int,
                                 double*) noexcept;
    using MidpointKernel = double (*) (double, double, double, double) noexcept;

private:
    Kernel kernel = nullptr;
    MainKernel mainKernel = nullptr;
    SpanKernel span = nullptr;
    MidpointKernel spanMidpoint = nullptr;
    Target chosen = Target::baseline;
    bool onlyMain = false;

    void clearFrom (int lane) noexcept;
};

namespace ceilingclippers
{
void runAvx2 (CeilingClippers::State&, double, double, double, double, double,
              CeilingClippers::Side*, double*) noexcept;
void runAvx512 (CeilingClippers::State&, double, double, double, double, double,
                CeilingClippers::Side*, double*) noexcept;
void runMainAvx2 (CeilingClippers::State&, double, double, CeilingClippers::Side*,
                  double*) noexcept;
void spanAvx2 (const double*, const double*, const double*, int, double*) noexcept;
double midpointAvx2 (double, double, double, double) noexcept;
void runMainAvx512 (CeilingClippers::State&, double, double, CeilingClippers::Side*,
                    double*) noexcept;
void spanAvx512 (const double*, const double*, const double*, int, double*) noexcept;
double midpointAvx512 (double, double, double, double) noexcept;
} // namespace ceilingclippers
} // namespace tolvakor
