#pragma once

#include <functional>

namespace tolvakor::standalone
{
// Turns the signals by which Linux asks a program to end (SIGTERM from a logout or `kill`,
// SIGINT, SIGHUP) into a quit request on the message thread. The handler only writes one byte
// to a pipe, which is async-signal-safe; the message loop watches the pipe's other end and
// calls the callback there. The previous handlers come back when this object goes.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    // False when the pipe could not be made; the signals then keep their previous handlers.
    bool isActive() const noexcept { return readEnd >= 0; }

private:
    void drain();

    std::function<void()> callback;
    int readEnd = -1;
    int writeEnd = -1;
};
} // namespace tolvakor::standalone
