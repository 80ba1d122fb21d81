/*
 * Picks the clippers' kernels and zeroes lane memory when the lane layout changes. The four
 * function pointers are set together, all from one instruction set or all null.
 */
#include "engine/CeilingClippers.h"

#include "engine/KernelChoice.h"

namespace tolvakor
{
void CeilingClippers::select (Target limit) noexcept
{
    // Read before the pointers change, since mainOnly() depends on mainKernel too.
    const bool wasMainOnly = mainOnly();
    const Target best = kernelchoice::best (limit);
    chosen = best;
    kernel = !kernelchoice::ceilingVectorised (best) ? nullptr
             : best == Target::avx512                ? ceilingclippers::runAvx512
                                                     : ceilingclippers::runAvx2;
    const bool wide = kernel != nullptr && best == Target::avx512;
    const bool narrow = kernel != nullptr && !wide;
    mainKernel = wide     ? ceilingclippers::runMainAvx512
                 : narrow ? ceilingclippers::runMainAvx2
                          : nullptr;
    span = wide ? ceilingclippers::spanAvx512 : narrow ? ceilingclippers::spanAvx2 : nullptr;
    spanMidpoint = wide     ? ceilingclippers::midpointAvx512
                   : narrow ? ceilingclippers::midpointAvx2
                            : nullptr;
    // Lanes 0 and 1 keep their memory; a new kernel with the same layout clears nothing.
    if (mainOnly() != wasMainOnly)
        clearFrom (kMainSideLane);
}

void CeilingClippers::clear() noexcept { clearFrom (0); }

void CeilingClippers::setMainOnly (bool only) noexcept
{
    const bool was = mainOnly();
    // Without a kernel the request is only remembered, and a later select() can put it into
    // effect.
    onlyMain = only;
    // Past the main pair the two layouts differ: those lanes start from silence.
    if (mainOnly() != was)
        clearFrom (kMainSideLane);
}

void CeilingClippers::clearFrom (int lane) noexcept
{
    // Both go to zero together because F(0) = log1p(1) - ln 2 = 0; a stale f1 would distort the
    // next difference quotient.
    for (int k = lane; k < kLanes; ++k)
        state.x1[k] = state.f1[k] = 0.0;
}
} // namespace tolvakor
