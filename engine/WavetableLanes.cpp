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
    // A lone copy's taps fill two AVX2 registers either way.
    oneKernel = kernel != nullptr ? wavetablelanes::runOneAvx2 : nullptr;
}
} // namespace tolvakor
