#include "plugin/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/header/PresetNavigator.h"

#include <gtest/gtest.h>

namespace
{
// The navigator's 100 ms poll repaints only when the name or the changed mark it shows moves.
TEST (NavigatorPoll, anUnchangedPresetAsksForNoRepaintAndANewNameOrMarkDoes)
{
    tolvakor::testing::TemporaryHome home;
    PluginProcessor processor;
    tolvakor::ui::PresetNavigator navigator (processor, processor.presetManager);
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
} // namespace
