#pragma once

#include <cstdint>

namespace tolvakor::testing
{
// Counts heap allocations and mutex locks made on the calling thread while it is alive.
// The audio thread must do neither; tests wrap processBlock in one of these to prove it.
class ScopedAudioThreadWatch
{
public:
    ScopedAudioThreadWatch();
    ~ScopedAudioThreadWatch();

    std::int64_t allocations() const noexcept;
    std::int64_t locks() const noexcept;

    ScopedAudioThreadWatch (const ScopedAudioThreadWatch&) = delete;
    ScopedAudioThreadWatch& operator= (const ScopedAudioThreadWatch&) = delete;

private:
    bool wasWatching;
    std::int64_t allocationsAtStart, locksAtStart;
};
} // namespace tolvakor::testing
