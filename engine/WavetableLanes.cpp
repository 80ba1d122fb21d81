#include "engine/WavetableLanes.h"

namespace tolvakor
{
void WavetableLanes::prepare (DraskBank::Target limit) noexcept
{
    const auto best = DraskBank::supportedUpTo (limit);
    // Narrower registers gain nothing over one scalar read per copy: gathering the copies'
    // samples costs them more than the arithmetic they save.
    kernel = best == DraskBank::Target::avx512 ? wavetablelanes::runAvx512 : nullptr;
}
} // namespace tolvakor
