#include "engine/DeferredOutputs.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tolvakor
{
namespace
{
// The ceiling's clippers run at drive 1, unnormalised.
alignas (CeilingClippers::kSpanAlignment)
    const std::array<double, DeferredOutputs::kMaxSamples> ones = []
{
    std::array<double, DeferredOutputs::kMaxSamples> a {};
    a.fill (1.0);
    return a;
}();

constexpr int roundUp (int n, int step) noexcept { return (n + step - 1) / step * step; }
} // namespace

void DeferredOutputs::clipMain (CeilingClippers& ceiling, int lane, int padded, double* y) noexcept
{
    const double* x = mainX[lane];
    ceiling.antiderivatives (x, ones.data(), ones.data(), padded, antiderivative);
    double& x1 = ceiling.state.x1[lane];
    double& f1 = ceiling.state.f1[lane];
    for (int i = 0; i < count; ++i)
    {
        const double v = x[i], last = x1, fx = antiderivative[i];
        // A clipper's zero after zero is zero, and F(0) = 0.
        if (v == 0.0 && last == 0.0)
        {
            y[i] = 0.0;
            f1 = 0.0;
            continue;
        }
        const double dx = v - last;
        double out = std::fabs (dx) < 1e-6 ? ceiling.midpoint (v, last, 1.0, 1.0) : (fx - f1) / dx;
        // The difference quotient of two nearly equal antiderivatives can round a hair past 1
        // for very loud input; the ceiling never passes full scale.
        out = out > 1.0 ? 1.0 : (out < -1.0 ? -1.0 : out);
        y[i] = out;
        x1 = v;
        f1 = fx;
    }
}

void DeferredOutputs::finish (CeilingClippers& ceiling, AdaaTanh& saturator, AlignDelay& delay,
                              PostChain::Output* outs) noexcept
{
    if (count == 0)
        return;
    const int padded = roundUp (count, CeilingClippers::kSpanStep);
    for (int i = count; i < padded; ++i)
    {
        const auto k = static_cast<std::size_t> (i);
        subX[k] = mainX[0][k] = mainX[1][k] = 0.0;
        subA[k] = subNorm[k] = 1.0;
    }

    // The sub's saturation, replaying in order what each sample did to the saturator: a new
    // drive keeps the stored antiderivative consistent with it (as AdaaTanh::setDrive does), a
    // path falling silent clears the memory, a running path steps it.
    ceiling.antiderivatives (subX, subA, subNorm, padded, antiderivative);
    double x1 = subX1, f1 = subF1, a = subA0;
    for (int i = 0; i < count; ++i)
    {
        const auto& s = sub[i];
        if (s.a != a)
        {
            a = s.a;
            f1 = curves::tanhIntegral<curves::ScalarMaths> (x1, s.a, s.norm);
        }
        if (s.flush)
            x1 = f1 = 0.0;
        double y = 0.0;
        if (s.running)
        {
            const double dx = s.x - x1;
            y = std::fabs (dx) < 1e-6 ? ceiling.midpoint (s.x, x1, s.a, s.norm)
                                      : (antiderivative[i] - f1) / dx;
            x1 = s.x;
            f1 = antiderivative[i];
            y *= s.level;
        }
        delay.slots[static_cast<std::size_t> (s.slot)] = y;
    }
    saturator.x1 = x1;
    saturator.f1 = f1;

    // The main pair. A mono signal into two clippers that remember the same thing needs one of
    // them: the other would make the same bits.
    auto& state = ceiling.state;
    const auto bytes = sizeof (double) * static_cast<std::size_t> (count);
    const bool mono = std::memcmp (mainX[0], mainX[1], bytes) == 0 &&
                      std::memcmp (&state.x1[0], &state.x1[1], sizeof (double)) == 0 &&
                      std::memcmp (&state.f1[0], &state.f1[1], sizeof (double)) == 0;
    double y[2][kMaxSamples];
    clipMain (ceiling, 0, padded, y[0]);
    if (mono)
    {
        state.x1[1] = state.x1[0];
        state.f1[1] = state.f1[0];
    }
    else
        clipMain (ceiling, 1, padded, y[1]);
    const double* const right = mono ? y[0] : y[1];
    for (int i = 0; i < count; ++i)
    {
        auto& out = outs[i];
        out.mainLeft = y[0][i];
        out.mainRight = right[i];
        out.draskLeft = out.draskRight = out.sub = 0.0;
    }
    count = 0;
}
} // namespace tolvakor
