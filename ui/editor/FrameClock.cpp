#include "ui/editor/FrameClock.h"

namespace tolvakor::ui
{
namespace
{
// A refresh this share of a period early still ticks: refreshes come at whole milliseconds
// and with jitter, and a tick that waited a whole extra refresh for a fraction of one would
// halve a rate equal to the display's.
constexpr double earlyShare = 0.25;
} // namespace

FrameClock::FrameClock (Clock clockToUse)
    : clock (std::move (clockToUse))
{
}

void FrameClock::add (std::function<void()> tick, int rateHz)
{
    clients.push_back (
        {std::move (tick), 1000.0 / static_cast<double> (juce::jmax (1, rateHz)), 0.0, false});
}

void FrameClock::frame()
{
    const auto now = clock();
    for (auto& client : clients)
    {
        if (client.started && now < client.dueMs - earlyShare * client.periodMs)
            continue;
        // The next time is counted from when this one was due, so that ticking on a later
        // refresh does not slow the average; after a stall it starts afresh from now.
        client.dueMs = client.started && now - client.dueMs < client.periodMs
                           ? client.dueMs + client.periodMs
                           : now + client.periodMs;
        client.started = true;
        client.tick();
    }
}
} // namespace tolvakor::ui
