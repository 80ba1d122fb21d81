#include "ui/editor/FrameClock.h"
#include "ui/editor/EditorRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tolvakor::ui::FrameClock;

// Refreshes of a display every `frameMs` (the framework's refresh clock runs at whole
// milliseconds) for `seconds`; the times at which a client at `rateHz` was ticked.
std::vector<double> tickTimes (std::vector<double> frameMs, int rateHz, double seconds)
{
    double now = 0.0;
    FrameClock clock ([&now] { return now; });
    std::vector<double> ticks;
    clock.add ([&] { ticks.push_back (now); }, rateHz);
    for (size_t i = 0; now < seconds * 1000.0; ++i)
    {
        clock.frame();
        now += frameMs[i % frameMs.size()];
    }
    return ticks;
}

TEST (FrameClock, eachClientKeepsItsRateOnEveryRefreshRateAtLeastAsFast)
{
    struct Case
    {
        const char* display;
        std::vector<double> frameMs;
        int rateHz;
    };
    const Case cases[] = {
        {"100 Hz", {10.0}, 60},
        {"100 Hz", {10.0}, 30},
        {"100 Hz", {10.0}, 24},
        {"60 Hz", {16.0, 17.0, 17.0}, 60},
        {"60 Hz", {16.0}, 60},
        {"60 Hz", {17.0}, 30},
        {"60 Hz", {16.0, 17.0, 17.0}, 24},
        {"144 Hz", {7.0}, 60},
        {"144 Hz", {7.0}, 24},
        {"jittery 100 Hz", {9.0, 11.0, 10.0, 12.0, 8.0}, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.display) + " refresh, " + juce::String (c.rateHz) + " Hz");
        const auto ticks = tickTimes (c.frameMs, c.rateHz, 10.0);
        const auto expected = 10 * c.rateHz;
        EXPECT_GE (static_cast<int> (ticks.size()), expected - 2);
        EXPECT_LE (static_cast<int> (ticks.size()), expected + 2);
        // No tick comes much earlier than its period after the one before.
        const auto period = 1000.0 / c.rateHz;
        for (size_t i = 1; i < ticks.size(); ++i)
            ASSERT_GE (ticks[i] - ticks[i - 1], 0.5 * period) << "tick " << i;
    }
}

TEST (FrameClock, aSlowerDisplayTicksOnEveryRefresh)
{
    // A 50 Hz display cannot show 60 frames a second; the client gets every refresh.
    EXPECT_EQ (tickTimes ({20.0}, 60, 1.0).size(), 50u);
}

TEST (FrameClock, aStallDropsTheMissedTicksInsteadOfBurstingThem)
{
    double now = 0.0;
    FrameClock clock ([&now] { return now; });
    int ticks = 0;
    clock.add ([&ticks] { ++ticks; }, 60);
    for (; now < 100.0; now += 10.0)
        clock.frame();
    const auto before = ticks;
    now += 500.0; // the message thread was busy, or the window hidden
    clock.frame();
    EXPECT_EQ (ticks, before + 1);
    now += 10.0;
    clock.frame();
    EXPECT_EQ (ticks, before + 1) << "the next tick waits a period from the late one";
    now += 10.0;
    clock.frame();
    EXPECT_EQ (ticks, before + 2);
}

using EditorFrameClock = tolvakor::testing::EditorRig;

TEST_F (EditorFrameClock, refreshesTickTheGlowsTheMetersAndTheReadoutAtTheirRates)
{
    auto& clock = editor->frameClock;
    ASSERT_EQ (clock.numClients(), 6);
    const double periods[] = {1000.0 / 30, 1000.0 / 60, 1000.0 / 24,
                              1000.0 / 24, 1000.0 / 30, 1000.0 / 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (clock.periodMsOf (i), periods[i]) << "client " << i;

    double now = 0.0;
    clock.clock = [&now] { return now; };
    const auto frames = [&] (int count)
    {
        for (int i = 0; i < count; ++i, now += 10.0)
            clock.frame();
    };
    frames (10);

    // New data reaches every view through the refreshes alone.
    MeterFeed::Snapshot snapshot;
    snapshot.currentNote = 45;
    snapshot.spectrumDb.fill (-30.0f);
    snapshot.correlation = {0.5f, -0.25f};
    snapshot.noteLoudnessCount = 1;
    {
        const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
        processor.meterFeed.snapshot = snapshot;
    }
    processor.meterFeed.peakLevel = 0.5f;
    const auto spectrum = editor->spectrumMeter.repaintRequests;
    const auto correlation = editor->correlationMeter.repaintRequests;
    const auto loudness = editor->loudnessMeter.repaintRequests;
    const auto readout = editor->outputReadout.repaintRequests;
    const auto navigator = editor->presetNavigator.pollRepaints;
    auto* res = processor.apvts.getParameter ("res");
    res->setValueNotifyingHost (res->getValue() < 0.5f ? 0.75f : 0.25f);
    frames (10);
    EXPECT_GT (editor->spectrumMeter.repaintRequests, spectrum);
    EXPECT_GT (editor->correlationMeter.repaintRequests, correlation);
    EXPECT_GT (editor->loudnessMeter.repaintRequests, loudness);
    EXPECT_GT (editor->outputReadout.repaintRequests, readout);
    EXPECT_NE (editor->voiceSection.subtitle, "no note");
    // The preset bar's poll too: its changed mark shows without a timer of its own.
    EXPECT_GT (editor->presetNavigator.pollRepaints, navigator);
    EXPECT_FALSE (editor->presetNavigator.pollsOnItsOwn());
}
} // namespace
