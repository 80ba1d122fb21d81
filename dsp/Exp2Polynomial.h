#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvakor
{
// 2^x without the library's call: x is split at the nearest integer n, which is exact, 2^(x - n)
// comes from the Taylor polynomial of e^y (y = (x - n) ln 2, |y| <= 0.35) to y^13, whose
// truncation lies below 1e-17, and 2^n is placed in the exponent. Against std::exp2 the result
// differs by a few units in the last place. x is limited to [-1000, 1000] (a NaN reads as 0),
// where 2^n stays a normal number.
inline double exp2Polynomial (double x) noexcept
{
    x = x > -1000.0 ? (x < 1000.0 ? x : 1000.0) : (x == x ? -1000.0 : 0.0);
    const double n = std::nearbyint (x);
    const double y = (x - n) * 0.6931471805599453;
    double e = 1.6059043836821613e-10; // 1/13!
    e = e * y + 2.08767569878681e-09;
    e = e * y + 2.505210838544172e-08;
    e = e * y + 2.755731922398589e-07;
    e = e * y + 2.7557319223985893e-06;
    e = e * y + 2.48015873015873e-05;
    e = e * y + 1.984126984126984e-04;
    e = e * y + 1.388888888888889e-03;
    e = e * y + 8.333333333333333e-03;
    e = e * y + 4.1666666666666664e-02;
    e = e * y + 1.6666666666666666e-01;
    e = e * y + 0.5;
    e = e * y + 1.0;
    e = e * y + 1.0;
    const auto bits = static_cast<std::uint64_t> (static_cast<std::int64_t> (n) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return e * scale;
}
} // namespace tolvakor
