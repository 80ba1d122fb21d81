#pragma once

#include "engine/DraskBank.h"

#include <benchmark/benchmark.h>

namespace tolvakor::bench
{
// Whether the running CPU has the instruction set a benchmark asks for; a benchmark for one it
// lacks is skipped with a message rather than measuring a slower kernel under the wrong name.
inline bool cpuHasTarget (benchmark::State& state, DraskBank::Target target)
{
    if (static_cast<int> (target) <= static_cast<int> (DraskBank::bestSupportedTarget()))
        return true;
    state.SkipWithError ("this CPU lacks the instruction set");
    return false;
}
} // namespace tolvakor::bench
