#pragma once

#include "engine/Wavetable.h"

namespace tolvakor::testing
{
// The product's table, built once per test binary: building it takes a millisecond, but
// several suites read it many times over.
inline const Wavetable& builtWavetable()
{
    static const Wavetable table = []
    {
        Wavetable t;
        t.build();
        return t;
    }();
    return table;
}
} // namespace tolvakor::testing
