#pragma once

#include "engine/DraskBank.h"

namespace tolvakor
{
// The output ceiling's five clippers as the lanes of one register: each is AdaaTanh's
// unnormalised tanh at drive 1 (antiderivative F(v) = log1p(exp(-2 |v|)) + |v| - ln 2, output
// the difference quotient (F(x) - F(x1)) / (x - x1), the midpoint's tanh when the two inputs are
// closer than 1e-6, zero after zero with no logarithm, held within -1..+1), stepped together so
// that the five pay for one vector exp and one vector log1p instead of five pairs. The
// arithmetic is PostChain::clip's; only exp, log1p and tanh are glibc's vector maths (within a
// few ulps of the scalar ones). The kernel is compiled for AVX2 and for AVX-512 and picked at
// preparation, like the drask bank's; baseline x86-64 keeps the scalar clippers, which beat
// glibc's two-lane SSE2 maths there.
class CeilingClippers
{
public:
    static constexpr int kCount = 5;
    static constexpr int kLanes = 8; // padded to a whole AVX-512 register
    using Target = DraskBank::Target;

    // Each lane's last input and antiderivative; the lanes past kCount stay at zero.
    struct alignas (64) State
    {
        double x1[kLanes];
        double f1[kLanes];
    };

    // The five inputs arrive as arguments (in registers) rather than through memory, so the
    // kernel's vector loads never wait for five scalar stores.
    using Kernel = void (*) (State&, double, double, double, double, double, double* out) noexcept;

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

    // One sample: x[k] in, the clipped y[k] out (y has kLanes slots).
    inline void process (double x0, double x1, double x2, double x3, double x4, double* y) noexcept
    {
        kernel (state, x0, x1, x2, x3, x4, y);
    }

    State state;

private:
    Kernel kernel = nullptr;
    Target chosen = Target::baseline;
};

namespace ceilingclippers
{
void runAvx2 (CeilingClippers::State&, double, double, double, double, double, double*) noexcept;
void runAvx512 (CeilingClippers::State&, double, double, double, double, double,
                double*) noexcept;
} // namespace ceilingclippers
} // namespace tolvakor
