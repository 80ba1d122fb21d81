#include "support/DisplayErrors.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every suite runs with JUCE initialised and a message manager on the main thread, as the
// processor and the editor expect in a host, and in a home of its own: a processor lists (and
// a standalone run writes) the user's folders, and no test may touch the real ones.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    tolvakor::testing::TemporaryHome home;
    tolvakor::testing::carryOnAfterDisplayErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
