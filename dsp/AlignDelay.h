#pragma once

#include <algorithm>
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

    // push in two halves, for a value made after the delayed one is needed: advance returns
    // what push would return, write then stores the new value where push would have.
    inline double advance() noexcept
    {
        index = index == 0 ? delaySamples : index - 1;
        return index > 0 ? slots[static_cast<std::size_t> (index - 1)] : slots[delaySamples];
    }
    inline void write (double x) noexcept { slots[static_cast<std::size_t> (index)] = x; }

    // n pushes (n >= 1) of the same x at once, returning what the last of them would. The
    // pushes write downwards from index - 1, wrapping from 0 to delaySamples; more than a
    // whole turn writes every slot.
    inline double pushRepeated (double x, int n) noexcept
    {
        constexpr int size = delaySamples + 1;
        const int count = n < size ? n : size;
        const int lowest = index - count;
        auto* const first = slots.data();
        if (lowest >= 0)
            std::fill (first + lowest, first + index, x);
        else
        {
            std::fill (first, first + index, x);
            std::fill (first + size + lowest, first + size, x);
        }
        index = (index + size - n % size) % size;
        return index > 0 ? slots[static_cast<std::size_t> (index - 1)] : slots[delaySamples];
    }

    // Every slot zero: what comes out for the next delaySamples + 1 pushes of 0 is 0.
    bool holdsSilence() const noexcept
    {
        for (const double x : slots)
            if (x != 0.0)
                return false;
        return true;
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
