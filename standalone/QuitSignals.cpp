/*
 * Carries a signal from its handler, where few calls are allowed, to ordinary code on the message
 * thread through a pipe. The constructor makes the pipe, publishes its write end, has the event
 * loop watch the read end and installs the handlers last; the destructor puts the old handlers
 * back before it takes the pipe away. The write end and the saved actions are file-level state, so
 * one active object at a time is assumed.
 */
#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tolvakor::standalone
{
namespace
{
constexpr std::array<int, 3> quitSignals {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, read by the signal handler; a lock-free atomic is safe to use there.
std::atomic<int> signalPipe {-1};
static_assert (std::atomic<int>::is_always_lock_free);

std::array<struct sigaction, quitSignals.size()> previousActions {};

extern "C" void onQuitSignal (int)
{
    // The handler can interrupt code that is about to read errno, and the write may change it.
    const auto savedErrno = errno;
    const auto fd = signalPipe.load();
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    : callback (std::move (onQuitRequest))
{
    int fds[2] = {-1, -1};
    // Non-blocking at both ends: drain() stops once the pipe is empty, and a full pipe cannot hold
    // up the handler.
    if (::pipe2 (fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = fds[0];
    writeEnd = fds[1];
    signalPipe.store (writeEnd);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction (quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    signalPipe.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::drain()
{
    // Several signals may have arrived since the last look; they make one request.
    char buffer[64];
    bool requested = false;
    while (::read (readEnd, buffer, sizeof (buffer)) > 0)
        requested = true;

    if (requested && callback)
        callback();
}
} // namespace tolvakor::standalone
