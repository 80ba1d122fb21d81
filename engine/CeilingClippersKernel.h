// The output ceiling's kernel, written once and compiled once per instruction set: each of
// CeilingClippersAvx2.cpp and CeilingClippersAvx512.cpp defines
//   TOLVAKOR_KERNEL_WIDTH and TOLVAKOR_KERNEL_MVEC  (see KernelVector.h; 4 or 8 lanes),
//   TOLVAKOR_CEILING_RUN    the name of the entry point,
//   TOLVAKOR_CEILING_RUN_MAIN the name of the entry point for the main pair and the side lane
//                           alone, in one register,
//   TOLVAKOR_CEILING_SPAN and TOLVAKOR_CEILING_MIDPOINT the names of the entry points for a run
//                           of one clipper's samples (see CeilingClippers::antiderivatives),
// and includes this file, with its own instruction-set flags. Everything here has internal
// linkage and calls no inline function of another header, so no copy built for a wider
// instruction set can end up serving a CPU that lacks it.
//
// The arithmetic is AdaaTanh's, operation for operation (the clippers' drive and normalisation
// of 1 make their multiplications and divisions exact); there is no product to fuse with a sum,
// so FMA changes nothing.

#include "engine/KernelVector.h"

#include "dsp/UnitLog1p.h"

#include "engine/CeilingClippers.h"

namespace tolvakor::ceilingclippers
{
using namespace tolvakor::kernel;

namespace
{
// glibc's vector calls, but log1p as a polynomial (dsp/UnitLog1p.h): the clippers take it only
// of exp(-2|v|), in [0, 1], where its multiply-adds cost less than the library's call.
struct CeilingMaths : VecMaths
{
    static TOLVAKOR_FORCE_INLINE Vec log1p (Vec v) noexcept { return curves::log1pOfUnit (v); }
};

// kLanes inputs xs (the side lane's included) in the first kLanes slots of s and out; the side
// lane sits at kSideLane.
template <int kLanes, int kSideLane>
inline void step (CeilingClippers::State& s, const double (&xs)[kLanes],
                  CeilingClippers::Side* side, double* out) noexcept
{
    static_assert (kLanes % W == 0 && kLanes <= CeilingClippers::kLanes);
    constexpr int kRows = kLanes / W;
    constexpr int sideRow = kSideLane / W, sideSlot = kSideLane % W;
    Vec x[kRows], last[kRows], f1[kRows], a[kRows], norm[kRows];
    Mask isSide[kRows], idle[kRows];
    Mask running {};
    for (int r = 0; r < kRows; ++r)
    {
        for (int i = 0; i < W; ++i)
        {
            x[r][i] = xs[r * W + i];
            isSide[r][i] = r * W + i == kSideLane && side != nullptr ? -1 : 0;
        }
        last[r] = load (s.x1 + r * W);
        f1[r] = load (s.f1 + r * W);
        a[r] = norm[r] = Vec {} + 1.0;
    }
    if (side != nullptr)
    {
        last[sideRow][sideSlot] = side->x1;
        f1[sideRow][sideSlot] = side->f1;
        a[sideRow][sideSlot] = side->a;
        norm[sideRow][sideSlot] = side->norm;
    }
    for (int r = 0; r < kRows; ++r)
    {
        // A clipper's zero after zero is zero, and F(0) = 0: no logarithm needed for silence.
        idle[r] = (x[r] == 0.0) & (last[r] == 0.0) & ~isSide[r];
        running |= ~idle[r];
    }
    if (!any (running))
    {
        for (int r = 0; r < kRows; ++r)
        {
            store (s.f1 + r * W, Vec {});
            store (out + r * W, Vec {});
        }
        return;
    }
    for (int r = 0; r < kRows; ++r)
    {
        const Vec v = x[r];
        const Vec fx = curves::tanhIntegral<CeilingMaths> (v, a[r], norm[r]);
        const Vec dx = v - last[r];
        Vec y = (fx - f1[r]) / dx;
        const Mask near = vabs (dx) < 1e-6;
        if (any (near & ~idle[r]))
            y = near ? curves::tanhMidpoint<VecMaths> (v, last[r], a[r], norm[r]) : y;
        y = idle[r] ? Vec {} : y;
        // The difference quotient of two nearly equal antiderivatives can round a hair past 1
        // for very loud input; the ceiling never passes full scale.
        const Vec held = y > 1.0 ? Vec {} + 1.0 : (y < -1.0 ? Vec {} - 1.0 : y);
        y = isSide[r] ? y : held;
        // The side lane's memory lives with its owner; here it stays silent.
        store (s.x1 + r * W, isSide[r] ? Vec {} : v);
        store (s.f1 + r * W, (idle[r] | isSide[r]) ? Vec {} : fx);
        store (out + r * W, y);
        if (side != nullptr && r == sideRow)
        {
            side->y = y[sideSlot];
            side->x1 = v[sideSlot];
            side->f1 = fx[sideSlot];
        }
    }
}
} // namespace

void TOLVAKOR_CEILING_RUN (CeilingClippers::State& s, double x0, double x1, double x2, double x3,
                           double x4, CeilingClippers::Side* side, double* out) noexcept
{
    const double xs[CeilingClippers::kLanes] = {
        x0, x1, x2, x3, x4, side != nullptr ? side->x : 0.0, 0.0, 0.0};
    step<CeilingClippers::kLanes, CeilingClippers::kSideLane> (s, xs, side, out);
}

#ifdef TOLVAKOR_CEILING_SPAN
void TOLVAKOR_CEILING_SPAN (const double* x, const double* a, const double* norm, int n,
                            double* f) noexcept
{
    for (int i = 0; i < n; i += W)
        store (f + i,
               curves::tanhIntegral<CeilingMaths> (load (x + i), load (a + i), load (norm + i)));
}

double TOLVAKOR_CEILING_MIDPOINT (double x, double x1, double a, double norm) noexcept
{
    return curves::tanhMidpoint<VecMaths> (splat (x), splat (x1), splat (a), splat (norm))[0];
}
#endif

#ifdef TOLVAKOR_CEILING_RUN_MAIN
void TOLVAKOR_CEILING_RUN_MAIN (CeilingClippers::State& s, double x0, double x1,
                                CeilingClippers::Side* side, double* out) noexcept
{
    // The main lanes fill a register of their own, or the first half of a wider one; either way
    // each lane meets the maths the full set's lane meets, so the main pair sounds the same.
    constexpr int kLanes = CeilingClippers::kMainLanes > W ? CeilingClippers::kMainLanes : W;
    double xs[kLanes] = {x0, x1, side != nullptr ? side->x : 0.0};
    if constexpr (kLanes == CeilingClippers::kMainLanes)
        step<kLanes, CeilingClippers::kMainSideLane> (s, xs, side, out);
    else
    {
        alignas (64) double y[kLanes];
        step<kLanes, CeilingClippers::kMainSideLane> (s, xs, side, y);
        for (int k = 0; k < CeilingClippers::kMainLanes; ++k)
            out[k] = y[k];
    }
}
#endif
} // namespace tolvakor::ceilingclippers
