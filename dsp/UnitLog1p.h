#pragma once

#include "dsp/ForceInline.h"

// log1p(z) for z in [0, 1], the range the tanh's antiderivative takes it on (log1p of
// exp(-2|v|)), without the library's general call: z = 1 + z - 1 needs no exponent split there,
// so log1p(z) = 2 atanh(s) with s = z / (2 + z), or above sqrt 2 - 1 as ln 2 + 2 atanh(s) with
// s = (z - 1) / (z + 3), both exact up to the division's rounding and |s| <= 0.1716 either way;
// the series 2 s (1 + s^2/3 + ... + s^20/21), summed by Estrin's scheme so its chain of dependent
// steps is short, leaves a truncation below 1e-17. Within 4 ulps of std::log1p; for vectors (a
// kernel's lanes) about a third cheaper than glibc's vector log1p, which also handles the
// whole line. T is double or a vector of doubles; forced inline, so a kernel built for one
// instruction set never shares a copy with another.
namespace tolvakor::curves
{
template <typename T>
TOLVAKOR_FORCE_INLINE T log1pOfUnit (T z) noexcept
{
    constexpr double ln2 = 0.6931471805599453;
    constexpr double split = 0.41421356237309503; // sqrt 2 - 1
    const auto upper = z > split;
    const T s = (upper ? z - 1.0 : z) / (upper ? z + 3.0 : z + 2.0);
    const T s2 = s * s;
    const T s4 = s2 * s2;
    const T s8 = s4 * s4;
    // 1/3 + s^2/5 + ... + s^18/21.
    const T q01 = 1.0 / 3.0 + s2 * (1.0 / 5.0);
    const T q23 = 1.0 / 7.0 + s2 * (1.0 / 9.0);
    const T q45 = 1.0 / 11.0 + s2 * (1.0 / 13.0);
    const T q67 = 1.0 / 15.0 + s2 * (1.0 / 17.0);
    const T q89 = 1.0 / 19.0 + s2 * (1.0 / 21.0);
    const T q03 = q01 + s4 * q23;
    const T q47 = q45 + s4 * q67;
    const T q = (q03 + s8 * q47) + (s8 * s8) * q89;
    const T twoS = s + s;
    const T series = twoS + twoS * s2 * q;
    return upper ? series + ln2 : series;
}
} // namespace tolvakor::curves
