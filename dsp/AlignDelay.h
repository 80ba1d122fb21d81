#pragma once

#include <array>
#include <cstddef>

namespace tolvakor
{
// A fixed delay of 72 samples, the latency of the drask chain's two half-band stages, so that
// the sub layer, the envelopes and the knock meet the drask signal that belongs to the same
// moment. y[n] = x[n - 72]: 73 slots with a write index running downwards; the slot to be
// written next holds the value pushed 72 calls ago.
class AlignDelay
{
public:
    static constexpr int delaySamples = 72;

    inline double push (double x) noexcept
    {
        index = index == 0 ? delaySamples : index - 1;
        slots[static_cast<std::size_t> (index)] = x;
        return index > 0 ? slots[static_cast<std::size_t> (index - 1)] : slots[delaySamples];
    }

    void clear() noexcept
    {
        slots.fill (0.0);
        index = 0;
    }

    std::array<double, delaySamples + 1> slots {};
    int index = 0;
};
} // namespace tolvakor
