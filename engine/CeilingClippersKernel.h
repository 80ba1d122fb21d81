// The output ceiling's kernel, written once and compiled once per instruction set: each of
// CeilingClippersAvx2.cpp and CeilingClippersAvx512.cpp defines
//   TOLVAKOR_CEILING_WIDTH  lanes per register (4 or 8),
//   TOLVAKOR_CEILING_MVEC   the glibc vector-maths name prefix for that width and instruction set,
//   TOLVAKOR_CEILING_RUN    the name of the entry point,
// and includes this file, with its own instruction-set flags. Everything here has internal
// linkage and calls no inline function of another header, so no copy built for a wider
// instruction set can end up serving a CPU that lacks it.
//
// The arithmetic is the scalar clipper's, operation for operation (at drive 1 the scalar
// path's multiplications and divisions by the drive and its normalisation are exact and left
// out); there is no product to fuse with a sum, so FMA changes nothing.

#include "engine/CeilingClippers.h"

#include <cstdint>

namespace tolvakor::ceilingclippers
{
namespace
{
constexpr int W = TOLVAKOR_CEILING_WIDTH;
constexpr int kLanes = CeilingClippers::kLanes;
typedef double Vec __attribute__ ((vector_size (W * 8)));
typedef std::int64_t Mask __attribute__ ((vector_size (W * 8)));
} // namespace

#define TOLVAKOR_CEILING_CAT2(a, b) a##b
#define TOLVAKOR_CEILING_CAT(a, b) TOLVAKOR_CEILING_CAT2 (a, b)
#define TOLVAKOR_CEILING_FN(name) TOLVAKOR_CEILING_CAT (TOLVAKOR_CEILING_MVEC, name)

extern "C"
{
    Vec TOLVAKOR_CEILING_FN (exp) (Vec) noexcept;
    Vec TOLVAKOR_CEILING_FN (log1p) (Vec) noexcept;
    Vec TOLVAKOR_CEILING_FN (tanh) (Vec) noexcept;
}

namespace
{
inline Vec load (const double* p) noexcept { return *reinterpret_cast<const Vec*> (p); }
inline void store (double* p, Vec v) noexcept { *reinterpret_cast<Vec*> (p) = v; }
inline Vec vabs (Vec v) noexcept
{
    return reinterpret_cast<Vec> (reinterpret_cast<Mask> (v) & (Mask {} + 0x7fffffffffffffffLL));
}
inline bool any (Mask m) noexcept
{
    std::int64_t r = 0;
    for (int i = 0; i < W; ++i)
        r |= m[i];
    return r != 0;
}
} // namespace

void TOLVAKOR_CEILING_RUN (CeilingClippers::State& s, double x0, double x1, double x2, double x3,
                           double x4, double* out) noexcept
{
    constexpr double kLn2 = 0.6931471805599453;
    const double xs[kLanes] = {x0, x1, x2, x3, x4, 0.0, 0.0, 0.0};
    Vec x[kLanes / W], last[kLanes / W];
    Mask idle[kLanes / W];
    Mask running {};
    for (int r = 0; r < kLanes / W; ++r)
    {
        for (int i = 0; i < W; ++i)
            x[r][i] = xs[r * W + i];
        last[r] = load (s.x1 + r * W);
        // Zero after zero is zero, and F(0) = 0: no logarithm needed for silence.
        idle[r] = (x[r] == 0.0) & (last[r] == 0.0);
        running |= ~idle[r];
    }
    if (!any (running))
    {
        for (int r = 0; r < kLanes / W; ++r)
        {
            store (s.f1 + r * W, Vec {});
            store (out + r * W, Vec {});
        }
        return;
    }
    for (int r = 0; r < kLanes / W; ++r)
    {
        const Vec v = x[r];
        const Vec av = vabs (v);
        const Vec fx = TOLVAKOR_CEILING_FN (log1p) (TOLVAKOR_CEILING_FN (exp) (-2.0 * av)) + av - kLn2;
        const Vec dx = v - last[r];
        Vec y = (fx - load (s.f1 + r * W)) / dx;
        const Mask near = vabs (dx) < 1e-6;
        if (any (near & ~idle[r]))
            y = near ? TOLVAKOR_CEILING_FN (tanh) ((v + last[r]) * 0.5) : y;
        y = idle[r] ? Vec {} : y;
        // The difference quotient of two nearly equal antiderivatives can round a hair past 1
        // for very loud input; the ceiling never passes full scale.
        y = y > 1.0 ? Vec {} + 1.0 : (y < -1.0 ? Vec {} - 1.0 : y);
        store (s.x1 + r * W, v);
        store (s.f1 + r * W, idle[r] ? Vec {} : fx);
        store (out + r * W, y);
    }
}
} // namespace tolvakor::ceilingclippers

#undef TOLVAKOR_CEILING_FN
#undef TOLVAKOR_CEILING_CAT
#undef TOLVAKOR_CEILING_CAT2
