#pragma once

#include "dsp/ForceInline.h"

// ln(cosh(x)) for |x| <= kLogCoshNearZeroLimit, as x^2 R(x^2): R interpolates ln(cosh(x)) / x^2
// at the Chebyshev nodes of x^2 on [0, 1/4] (degree 10, within 2e-19 of it), summed by Estrin's
// scheme. Near zero, where a light drive keeps the tanh's antiderivative, this costs neither
// the exp nor the log1p of |x| + log1p(exp(-2|x|)) - ln 2, and its chain of dependent steps is
// about a third as long. It is also closer: that form cancels its terms of about ln 2 down to
// x^2 / 2 and keeps an error of ln 2's last place, where this one stays within a few ulps of
// the value itself. Even in x (it only sees x^2) and exactly 0 at 0. T is double or a vector
// of doubles.
namespace tolvakor::curves
{
inline constexpr double kLogCoshNearZeroLimit = 0.5;

template <typename T>
TOLVAKOR_FORCE_INLINE T logCoshNearZero (T x) noexcept
{
    const T y = x * x;
    const T y2 = y * y;
    const T y4 = y2 * y2;
    const T p01 = 0.5 + y * -0.08333333333333322;
    const T p23 = 0.02222222222220464 + y * -0.0067460317449306514;
    const T p45 = 0.0021869488181796267 + y * -0.0007386022938034345;
    const T p67 = 0.0002565727173183133 + y * -9.092986784967451e-05;
    const T p89 = 3.2484115789495745e-05 + y * -1.10330037424675e-05;
    const T p03 = p01 + y2 * p23;
    const T p47 = p45 + y2 * p67;
    const T p810 = p89 + y2 * 2.6907621419496424e-06;
    return y * ((p03 + y4 * p47) + (y4 * y4) * p810);
}
} // namespace tolvakor::curves
