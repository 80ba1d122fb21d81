#pragma once

#include <cmath>
#include <cstdint>

namespace tolvakor
{
// x - std::floor (x), to the same bits, for the phases the voice wraps every sample. Baseline
// x86-64 has no rounding instruction, so the library's floor is a longer sequence; for a
// positive x below 2^52 truncation is the floor and both conversions are exact, which is every
// phase a sounding voice wraps. Anything else (zero, a negative, a huge or a NaN value) takes
// the library's floor.
inline double phaseFraction (double x) noexcept
{
    constexpr double exactIntegers = 4503599627370496.0; // 2^52
    // Marked as the usual case: otherwise the compiler may lay the library's path out in line
    // and jump to this one on every sample.
    if (__builtin_expect (x > 0.0 && x < exactIntegers, 1))
        return x - static_cast<double> (static_cast<std::int64_t> (x));
    return x - std::floor (x);
}
} // namespace tolvakor
