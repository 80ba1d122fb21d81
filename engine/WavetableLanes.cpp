#include "engine/WavetableLanes.h"

#include "engine/KernelChoice.h"

namespace tolvakor
{
void WavetableLanes::prepare (DraskBank::Target limit) noexcept
{
    const auto best = kernelchoice::best (limit);
    if (!kernelchoice::wavetableLanes (best))
        kernel = nullptr;
    else
        kernel =
            best == DraskBank::Target::avx512 ? wavetablelanes::runAvx512 : wavetablelanes::runAvx2;
}
} // namespace tolvakor
