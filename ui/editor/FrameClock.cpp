#include "ui/editor/FrameClock.h"

namespace tolvakor::ui
{
namespace
{
// A refresh this share of a period early still ticks: refreshes come at whole milliseconds
// and with jitter, and a tick that waited a whole extra refresh for a fraction of one would
// halve a rate equal to the display's.
constexpr double earlyShare = 0.25;

// A client ticked a refresh early to share it with another never follows its last tick
// sooner than this share of its period, so that no view shows two frames in quick succession.
constexpr double closestShare = 0.5;

// Refresh intervals outside this span (a stall, a hidden window, the first refresh) say nothing
// about when the next refresh comes.
constexpr double longestRefreshMs = 50.0;
} // namespace

FrameClock::FrameClock (Clock clockToUse)
    : clock (std::move (clockToUse))
{
}

void FrameClock::add (std::function<void()> tick, int rateHz)
{
    clients.push_back (
        {std::move (tick), 1000.0 / static_cast<double> (juce::jmax (1, rateHz)), 0.0, 0.0, false});
}

bool FrameClock::isDue (const Client& client, double atMs) noexcept
{
    return !client.started || atMs >= client.dueMs - earlyShare * client.periodMs;
}

void FrameClock::frame()
{
    const auto now = clock();
    const auto refreshMs = now - lastFrameMs;
    const auto knowsNextRefresh = hasFramed && refreshMs > 0.0 && refreshMs < longestRefreshMs;
    const auto nextMs = now + refreshMs;
    hasFramed = true;
    lastFrameMs = now;

    // Each refresh on which any view changes costs a paint of the window, whose fixed part (the
    // copy to the screen, the clearing, the calls to the display server) outweighs a meter's
    // drawing. Clients due now tick; a client due only on the next refresh ticks now too when
    // that spares the next refresh a paint, that is when no client due now is due again by then.
    auto anyDueNow = false;
    for (auto& client : clients)
    {
        client.ticksNow = isDue (client, now);
        anyDueNow = anyDueNow || client.ticksNow;
    }
    if (anyDueNow && knowsNextRefresh && nextRefreshCanBeSpared (now, nextMs))
        for (auto& client : clients)
            client.ticksNow = client.ticksNow || isDue (client, nextMs);

    for (auto& client : clients)
    {
        if (!client.ticksNow)
            continue;
        client.dueMs = nextDueMs (client, now);
        client.started = true;
        client.lastTickMs = now;
        client.tick();
    }
}

double FrameClock::nextDueMs (const Client& client, double nowMs) noexcept
{
    // The next time is counted from when this one was due, so that ticking on another refresh
    // than its own does not change the average; after a stall it starts afresh from now.
    return client.started && nowMs - client.dueMs < client.periodMs ? client.dueMs + client.periodMs
                                                                    : nowMs + client.periodMs;
}

bool FrameClock::nextRefreshCanBeSpared (double nowMs, double nextMs) const noexcept
{
    for (const auto& client : clients)
    {
        if (client.ticksNow)
        {
            // A fast client due again by the next refresh paints it anyway.
            if (nextMs >= nextDueMs (client, nowMs) - earlyShare * client.periodMs)
                return false;
        }
        else if (isDue (client, nextMs) &&
                 nowMs - client.lastTickMs < closestShare * client.periodMs)
        {
            return false;
        }
    }
    return true;
}
} // namespace tolvakor::ui
