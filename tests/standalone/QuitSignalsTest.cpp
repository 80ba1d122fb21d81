/*
 * Raises real quit signals in the test process and checks that QuitSignals turns them into a
 * callback run later by the message loop. Each test pumps that loop by hand after raising, so
 * nothing arrives before pumpMessages().
 */
#include "standalone/QuitSignals.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

namespace juce
{
// JUCE's Linux message loop step; the tests pump it by hand, since modal loops are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using tolvakor::standalone::QuitSignals;

// Passing true makes a step return when nothing is pending, so a missing request fails the test
// instead of hanging it.
void pumpMessages()
{
    for (int i = 0; i < 20; ++i)
        juce::dispatchNextMessageOnSystemQueue (true);
}

// With a null new action, sigaction just reports the current handler and changes nothing.
sighandler_t currentHandler (int signal)
{
    struct sigaction action
    {
    };
    ::sigaction (signal, nullptr, &action);
    return action.sa_handler;
}

TEST (QuitSignals, eachQuitSignalBecomesOneRequestOnTheMessageThread)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        int requests = 0;
        bool onMessageThread = false;
        QuitSignals signals (
            [&]
            {
                ++requests;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        ASSERT_TRUE (signals.isActive());

        // Handled by the handler, not by the default action that would end the test.
        std::raise (signal);
        EXPECT_EQ (requests, 0) << "the request waits for the message loop";
        pumpMessages();
        EXPECT_EQ (requests, 1) << "signal " << signal;
        EXPECT_TRUE (onMessageThread);
    }
}

TEST (QuitSignals, signalsArrivingTogetherMakeOneRequest)
{
    int requests = 0;
    QuitSignals signals ([&] { ++requests; });
    // raise() returns after the handler has run, so all three signals are in before the loop
    // moves.
    std::raise (SIGTERM);
    std::raise (SIGHUP);
    std::raise (SIGTERM);
    pumpMessages();
    EXPECT_EQ (requests, 1);
}

TEST (QuitSignals, previousHandlersComeBackAfterwards)
{
    const auto before = currentHandler (SIGHUP);
    {
        // The inner scope ends the object's life, which is what must restore the handler.
        QuitSignals signals ([] {});
        EXPECT_NE (currentHandler (SIGHUP), before);
    }
    EXPECT_EQ (currentHandler (SIGHUP), before);
}
} // namespace
