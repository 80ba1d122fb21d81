#include "ui/editor/FrameClock.h"
#include "ui/editor/EditorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The editor's clients at their rates (glows, spectrum, correlation, loudness, readout,
// preset bar), on refreshes every `frameMs` for ten seconds.
struct SharedRun
{
    std::vector<std::vector<double>> ticks; // per client
    int paintingRefreshes = 0;              // refreshes on which any client ticked
};

const int editorRates[] = {30, 60, 24, 24, 30, 10};

SharedRun runShared (const std::vector<double>& frameMs)
{
    double now = 0.0;
    FrameClock clock ([&now] { return now; });
    SharedRun run;
    run.ticks.resize (std::size (editorRates));
    auto ticked = false;
    for (size_t c = 0; c < std::size (editorRates); ++c)
        clock.add (
            [&, c]
            {
                run.ticks[c].push_back (now);
                ticked = true;
            },
            editorRates[c]);
    for (size_t i = 0; now < 10000.0; ++i)
    {
        ticked = false;
        clock.frame();
        run.paintingRefreshes += ticked ? 1 : 0;
        now += frameMs[i % frameMs.size()];
    }
    return run;
}

// Refreshes on which a client ticks when each client is paced alone.
int paintingRefreshesAlone (const std::vector<double>& frameMs)
{
    std::vector<double> all;
    for (const auto rate : editorRates)
    {
        const auto ticks = tickTimes (frameMs, rate, 10.0);
        all.insert (all.end(), ticks.begin(), ticks.end());
    }
    std::sort (all.begin(), all.end());
    return static_cast<int> (std::unique (all.begin(), all.end()) - all.begin());
}

TEST (FrameClock, clientsShareRefreshesWithoutLosingTheirRatesOrFallingBehind)
{
    struct Case
    {
        const char* display;
        std::vector<double> frameMs;
    };
    const Case cases[] = {
        {"100 Hz", {10.0}},
        {"60 Hz", {16.0, 17.0, 17.0}},
        {"144 Hz", {7.0, 7.0, 7.0, 7.0, 7.0, 7.0, 6.0}},
        {"jittery 100 Hz", {9.0, 11.0, 10.0, 12.0, 8.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.display) + " refresh");
        const auto run = runShared (c.frameMs);
        for (size_t client = 0; client < std::size (editorRates); ++client)
        {
            SCOPED_TRACE ("client at " + juce::String (editorRates[client]) + " Hz");
            const auto& ticks = run.ticks[client];
            const auto rate = editorRates[client];
            const auto expected = 10 * rate; // every display here is at least as fast
            EXPECT_GE (static_cast<int> (ticks.size()), expected - 2);
            EXPECT_LE (static_cast<int> (ticks.size()), expected + 2);
            const auto period = 1000.0 / rate;
            for (size_t i = 1; i < ticks.size(); ++i)
                ASSERT_GE (ticks[i] - ticks[i - 1], 0.5 * period) << "tick " << i;
            // Sharing only ever moves a tick earlier: at every moment the client has had at
            // least as many ticks as it would have had alone.
            const auto alone = tickTimes (c.frameMs, rate, 10.0);
            ASSERT_GE (ticks.size(), alone.size());
            for (size_t i = 0; i < alone.size(); ++i)
                ASSERT_LE (ticks[i], alone[i]) << "tick " << i;
        }
        // The slower clients ride on the fastest one's refreshes: hardly a refresh paints that
        // the spectrum does not paint already (alone, a fifth more at 100 Hz, half at 144 Hz).
        const auto fastest = static_cast<int> (run.ticks[1].size());
        EXPECT_LE (run.paintingRefreshes, fastest + fastest / 100);
        EXPECT_LE (run.paintingRefreshes, paintingRefreshesAlone (c.frameMs));
    }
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
