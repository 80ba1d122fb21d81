#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/header/PresetNavigator.h"

#include <gtest/gtest.h>

namespace
{
struct NavigatorPoll : ::testing::Test
{
    tolvakor::testing::TemporaryHome home;
    PluginProcessor processor;
    tolvakor::ui::PresetNavigator navigator {processor, processor.presetManager};
};

// The navigator's 100 ms poll repaints only when the name or the changed mark it shows moves.
TEST_F (NavigatorPoll, anUnchangedPresetAsksForNoRepaintAndANewNameOrMarkDoes)
{
    navigator.timerCallback();
    const auto rested = navigator.pollRepaints;
    for (int i = 0; i < 5; ++i)
        navigator.timerCallback();
    EXPECT_EQ (navigator.pollRepaints, rested);

    auto* res = processor.apvts.getParameter ("res");
    res->setValueNotifyingHost (res->getValue() < 0.5f ? 0.75f : 0.25f);
    navigator.timerCallback();
    EXPECT_EQ (navigator.pollRepaints, rested + 1) << "the changed mark";
    navigator.timerCallback();
    EXPECT_EQ (navigator.pollRepaints, rested + 1);

    processor.setCurrentProgram (3);
    navigator.timerCallback();
    EXPECT_EQ (navigator.pollRepaints, rested + 2) << "a load by the host";
    navigator.timerCallback();
    EXPECT_EQ (navigator.pollRepaints, rested + 2);
}

// The poll compares the whole state with the preset only when a parameter moved or a new
// baseline was taken; the mark it shows still follows every change, a save included.
TEST_F (NavigatorPoll, theStateIsComparedAgainOnlyAfterAChange)
{
    navigator.timerCallback();
    const auto checks = navigator.dirtyChecks;
    for (int i = 0; i < 5; ++i)
        navigator.timerCallback();
    EXPECT_EQ (navigator.dirtyChecks, checks) << "nothing moved";

    auto* res = processor.apvts.getParameter ("res");
    res->setValueNotifyingHost (res->getValue() < 0.5f ? 0.75f : 0.25f);
    navigator.timerCallback();
    EXPECT_TRUE (navigator.labelText().endsWith (" *"));
    navigator.timerCallback();
    EXPECT_EQ (navigator.dirtyChecks, checks + 1);

    // Saved: the values stay, the baseline is new.
    processor.presetManager.baseline = processor.apvts.copyState();
    navigator.timerCallback();
    EXPECT_FALSE (navigator.labelText().endsWith (" *"));
    EXPECT_EQ (navigator.dirtyChecks, checks + 2);

    // Moved and back again between two polls: nothing to compare.
    const auto settled = navigator.dirtyChecks;
    const auto kept = res->getValue();
    res->setValueNotifyingHost (kept < 0.5f ? 0.8f : 0.2f);
    res->setValueNotifyingHost (kept);
    navigator.timerCallback();
    EXPECT_EQ (navigator.dirtyChecks, settled);
    EXPECT_FALSE (navigator.labelText().endsWith (" *"));

    // Moved, polled, and moved back: compared again, and clean.
    const auto before = res->getValue();
    res->setValueNotifyingHost (before < 0.5f ? 0.9f : 0.1f);
    navigator.timerCallback();
    EXPECT_TRUE (navigator.labelText().endsWith (" *"));
    res->setValueNotifyingHost (before);
    navigator.timerCallback();
    EXPECT_FALSE (navigator.labelText().endsWith (" *"));
}
} // namespace
