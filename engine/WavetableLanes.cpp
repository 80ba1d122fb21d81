#include "engine/WavetableLanes.h"

#include "engine/KernelChoice.h"

namespace tolvakor
{
void WavetableLanes::prepare (DraskBank::Target limit) noexcept
{
    kernel = kernelchoice::wavetableLanes (kernelchoice::best (limit)) ? wavetablelanes::runAvx512
                                                                       : nullptr;
}
} // namespace tolvakor
