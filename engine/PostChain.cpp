/*
 * Returns the chain to silence: prepare sets its stages up for a new rate, while reset keeps the
 * rate and rewinds the chorus phase. Both use clearClippers, which leaves each clipper
 * unnormalised at drive 1.
 */
#include "engine/PostChain.h"

namespace tolvakor
{
void PostChain::clearClippers() noexcept
{
    for (auto& c : clippers)
    {
        c.unnormalised = 1;
        c.reset();
        c.setDrive (1.0);
    }
    ceiling.clear();
}

void PostChain::prepare (double fs, double cleanupHz, bool track)
{
    tilt.prepare (fs);
    cleanup.prepare (fs, cleanupHz, track);
    chorus.prepare (fs);
    widener.prepare (fs);
    clearClippers();
}

void PostChain::reset() noexcept
{
    tilt.settle();
    cleanup.clear();
    chorus.clearLines();
    chorus.phase = 0.0;
    widener.clear();
    clearClippers();
    flushed = false;
}
} // namespace tolvakor
