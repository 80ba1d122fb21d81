#pragma once

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

namespace tolvakor::ui
{
// Paces the editor's moving parts by the window's own refresh. On Linux the framework already
// wakes the message thread at every refresh of the display to paint; timers of their own
// would wake it, and the framework's timer thread, again for each of them, which is most of
// what an open editor at rest costs. Each client is ticked at its own rate, on the refresh at
// or just before its time, so that a rate below the refresh rate keeps its average; a stall
// (a busy message thread, a hidden window) drops the missed ticks rather than bursting them.
// Clients due on neighbouring refreshes share one where that leaves a refresh with no paint.
class FrameClock
{
public:
    // Milliseconds of a monotonic clock; the framework's high-resolution counter by default.
    using Clock = std::function<double()>;

    explicit FrameClock (Clock clock = juce::Time::getMillisecondCounterHiRes);

    // Ticks `tick` about `rateHz` times a second, from the next refresh on.
    void add (std::function<void()> tick, int rateHz);

    // One refresh of the display: ticks every client whose time has come.
    void frame();

    int numClients() const noexcept { return static_cast<int> (clients.size()); }
    double periodMsOf (int client) const { return clients[static_cast<size_t> (client)].periodMs; }

    Clock clock;

private:
    struct Client
    {
        std::function<void()> tick;
        double periodMs;
        double dueMs;
        double lastTickMs;
        bool started;
        bool ticksNow = false;
    };

    static bool isDue (const Client&, double atMs) noexcept;
    static double nextDueMs (const Client&, double nowMs) noexcept;
    bool nextRefreshCanBeSpared (double nowMs, double nextMs) const noexcept;

    std::vector<Client> clients;
    double lastFrameMs = 0.0;
    bool hasFramed = false;
};
} // namespace tolvakor::ui
