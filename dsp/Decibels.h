#pragma once

#include <cmath>

namespace tolvakor
{
// Decibels as a linear gain, 10^(dB / 20), computed as 2^(dB / (20 log10 2)): exp2 is cheaper
// than pow, and every level, trim, tilt and drive in dB goes through this one function.
constexpr double kDecibelsPerDoubling = 6.020599913279624; // 20 log10(2)

inline double decibelsToGain (double dB) noexcept { return std::exp2 (dB / kDecibelsPerDoubling); }

// A layer's level in dB as a gain; -60 dB and below is 1e-50 rather than 0, so the layer keeps
// running without sounding and nothing downstream divides by or takes the logarithm of zero.
inline double levelToGain (double dB) noexcept { return dB <= -60.0 ? 1e-50 : decibelsToGain (dB); }
} // namespace tolvakor
