#include "engine/CeilingClippers.h"

namespace tolvakor
{
void CeilingClippers::select (Target limit) noexcept
{
    auto best = DraskBank::bestSupportedTarget();
    if (static_cast<int> (limit) < static_cast<int> (best))
        best = limit;
    chosen = best;
    kernel = best == Target::avx512 ? ceilingclippers::runAvx512
             : best == Target::avx2 ? ceilingclippers::runAvx2
                                    : nullptr;
}

void CeilingClippers::clear() noexcept
{
    for (int k = 0; k < kLanes; ++k)
        state.x1[k] = state.f1[k] = 0.0;
}
} // namespace tolvakor
