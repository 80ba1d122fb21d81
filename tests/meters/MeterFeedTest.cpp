#include "meters/MeterFeed.h"
#include "meters/StemScope.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MeterSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace tolvakor::testing;

namespace
{
// Waits (without a deadline that could fail the test on a slow machine, but never forever)
// until the running thread has analysed every whole hop queued.
void waitUntilAnalysed (const MeterFeed& feed)
{
    for (int i = 0; i < 60000 && feed.queuedOutput() >= MeterFeed::hopSize; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void expectInitial (const MeterFeed::Snapshot& s)
{
    for (auto db : s.spectrumDb)
        EXPECT_EQ (db, 0.0f);
    EXPECT_EQ (s.correlation[0], 1.0f);
    EXPECT_EQ (s.correlation[1], 1.0f);
    EXPECT_EQ (s.crossoverHz, 120.0f);
    EXPECT_EQ (s.correlationHistoryCount, 0);
    for (int i = 0; i < MeterFeed::historyLength; ++i)
    {
        EXPECT_EQ (s.correlationHistoryA[static_cast<size_t> (i)], 0.0f);
        EXPECT_EQ (s.correlationHistoryB[static_cast<size_t> (i)], 0.0f);
    }
    EXPECT_EQ (s.noteLoudnessCount, 0);
    for (const auto& entry : s.noteLoudness)
    {
        EXPECT_EQ (entry.lufs, -200.0f);
        EXPECT_EQ (entry.note, -1);
    }
    EXPECT_EQ (s.currentNote, -1);
    EXPECT_EQ (s.noteHz, 0.0f);
    EXPECT_EQ (s.cutoffHz, 0.0f);
    EXPECT_EQ (s.momentaryLufs, -100.0f);
    for (int q = 0; q < MeterFeed::scopePoints; ++q)
    {
        EXPECT_EQ (s.scopeSub[static_cast<size_t> (q)], 0.0f);
        EXPECT_EQ (s.scopeDrask[static_cast<size_t> (q)], 0.0f);
    }
    EXPECT_EQ (s.rmsSub, 0.0f);
    EXPECT_EQ (s.rmsDrask, 0.0f);
}

void pushConstantStems (MeterFeed& feed, float sub, float drask, int count)
{
    std::vector<float> s (64, sub), d (64, drask);
    while (count > 0)
    {
        const int n = std::min (count, 64);
        feed.pushStems (s.data(), d.data(), n);
        count -= n;
    }
}
} // namespace

TEST (MeterFeed, ReadersSeeTheInitialSnapshotUntilAWholeHopArrives)
{
    MeterFeed feed;
    EXPECT_EQ (feed.sampleRate.load(), 48000.0);
    EXPECT_EQ (feed.momentaryLufs.load(), -100.0f);
    EXPECT_EQ (feed.peakLevel.load(), 0.0f);
    EXPECT_EQ (feed.currentNote.load(), -1);
    EXPECT_EQ (feed.stemDrops.load(), 0);
    expectInitial (snapshotOf (feed));

    feed.start();
    std::vector<float> loud (MeterFeed::hopSize - 1, 0.9f);
    feed.pushOutput (loud.data(), loud.data(), MeterFeed::hopSize - 1);
    pushConstantStems (feed, 0.5f, 0.5f, 1000);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // 511 samples are not a hop: nothing is published however long the thread runs.
    EXPECT_EQ (feed.queuedOutput(), MeterFeed::hopSize - 1);
    expectInitial (snapshotOf (feed));
    EXPECT_EQ (feed.momentaryLufs.load(), -100.0f);
}

TEST (MeterFeed, StoppingWhileTheThreadWaitsEndsItsLoopInTime)
{
    MeterFeed feed;
    feed.start();
    EXPECT_TRUE (feed.isThreadRunning());
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    // A thread that missed the timeout would be killed and stop() would say so.
    EXPECT_TRUE (feed.stop());
    EXPECT_FALSE (feed.isThreadRunning());
}

TEST (MeterFeed, ProcessorRunsTheMeterThreadFromConstructionAndStopsItWhenDestroyed)
{
    for (int i = 0; i < 5; ++i)
    {
        auto processor = std::make_unique<PluginProcessor>();
        EXPECT_TRUE (processor->meterFeed.isThreadRunning());
        processor.reset(); // never prepared: must not hang
    }
}

TEST (MeterFeed, RunningThreadAnalysesQueuedOutputAndPublishesIt)
{
    MeterFeed feed;
    feed.start();
    feed.noteHz = 55.0f;
    feed.cutoffHz = 900.0f;
    feed.currentNote = 33;

    long clock = 0;
    std::vector<float> l (MeterFeed::hopSize), r (MeterFeed::hopSize);
    for (int hop = 0; hop < 8; ++hop)
    {
        for (int i = 0; i < MeterFeed::hopSize; ++i, ++clock)
            l[static_cast<size_t> (i)] = r[static_cast<size_t> (i)] =
                sine (997.0, 48000.0, clock, 0.5);
        feed.pushOutput (l.data(), r.data(), MeterFeed::hopSize);
    }
    waitUntilAnalysed (feed);
    ASSERT_LT (feed.queuedOutput(), MeterFeed::hopSize);

    const auto s = snapshotOf (feed);
    EXPECT_EQ (s.currentNote, 33);
    EXPECT_EQ (s.noteHz, 55.0f);
    EXPECT_EQ (s.cutoffHz, 900.0f);
    EXPECT_NEAR (s.crossoverHz, 55.0f * std::sqrt (2.0f), 1e-3f);
    EXPECT_GT (s.momentaryLufs, -10.0f);
    EXPECT_EQ (feed.momentaryLufs.load(), s.momentaryLufs);
    EXPECT_EQ (s.noteLoudnessCount, 1);
    EXPECT_EQ (s.noteLoudness[0].note, 33);
}

TEST (MeterFeed, NewRateTakesEffectBeforeTheNextHop)
{
    MeterFeed feed;
    long clock = 0;
    feed.currentNote = 45;
    playMonoHops (feed, 4, clock, [] (long n) { return sine (440.0, 48000.0, n); });
    ASSERT_EQ (snapshotOf (feed).noteLoudnessCount, 1);

    // Had the old rate still been in force, the note would now be finished and listed. The
    // set-up for the new rate forgets it instead, and restarts the loudness window.
    feed.sampleRate = 44100.0;
    feed.currentNote = -1;
    playMonoHops (feed, 1, clock, [] (long n) { return sine (440.0, 44100.0, n); });
    const auto s = snapshotOf (feed);
    EXPECT_EQ (s.noteLoudnessCount, 0);
    EXPECT_EQ (s.noteLoudness[0].note, -1);
    EXPECT_EQ (s.correlationHistoryCount, 0); // 2 hops per entry: none yet after one hop
}

TEST (MeterFeed, UnusableRatesAreIgnored)
{
    for (double rate : {0.0, -44100.0, std::nan (""), std::numeric_limits<double>::infinity()})
    {
        MeterFeed feed;
        feed.sampleRate = rate;
        long clock = 0;
        playMonoHops (feed, 40, clock, [] (long n) { return sine (997.0, 48000.0, n); });
        const auto s = snapshotOf (feed);
        EXPECT_NEAR (s.momentaryLufs, 0.0f, 0.1f) << rate;
        EXPECT_EQ (s.correlationHistoryCount, 20) << rate;
    }
}

TEST (MeterFeed, OutputQueueHoldsItsFullCapacityAndDropsTheRest)
{
    MeterFeed feed;
    std::vector<float> block (20000, 0.25f);
    feed.pushOutput (block.data(), block.data(), MeterFeed::outputCapacity - 100);
    EXPECT_EQ (feed.queuedOutput(), MeterFeed::outputCapacity - 100);
    feed.pushOutput (block.data(), block.data(), 1000);
    EXPECT_EQ (feed.queuedOutput(), MeterFeed::outputCapacity);
    feed.pushOutput (block.data(), block.data(), 10);
    EXPECT_EQ (feed.queuedOutput(), MeterFeed::outputCapacity);

    feed.analyseQueued();
    EXPECT_EQ (feed.queuedOutput(), 0);

    feed.pushOutput (block.data(), block.data(), 20000);
    EXPECT_EQ (feed.queuedOutput(), MeterFeed::outputCapacity);
}

TEST (MeterFeed, FullStemQueueDropsWhatDoesNotFitAndCountsTheCallOnce)
{
    MeterFeed feed;
    pushConstantStems (feed, 0.0f, 0.0f, MeterFeed::stemCapacity - 10);
    EXPECT_EQ (feed.stemDrops.load(), 0);

    // Only 10 of these 64 fit.
    pushConstantStems (feed, 1.0f, 0.5f, 64);
    EXPECT_EQ (feed.stemDrops.load(), 1);
    pushConstantStems (feed, 1.0f, 0.5f, 64);
    EXPECT_EQ (feed.stemDrops.load(), 2);

    playSilence (feed, 1);
    const auto s = snapshotOf (feed);
    const double received = MeterFeed::stemCapacity;
    EXPECT_NEAR (s.rmsSub, std::sqrt (10.0 / received), 1e-6);
    EXPECT_NEAR (s.rmsDrask, 0.5 * std::sqrt (10.0 / received), 1e-6);
    EXPECT_EQ (feed.stemDrops.load(), 0); // taken by the hop

    // The whole capacity is usable again once read.
    pushConstantStems (feed, 0.0f, 0.0f, MeterFeed::stemCapacity);
    EXPECT_EQ (feed.stemDrops.load(), 0);
}

TEST (MeterFeed, StemLevelsKeepTheirLastValueWhenAHopBringsNoStems)
{
    MeterFeed feed;
    pushConstantStems (feed, 0.5f, -0.25f, 512);
    playSilence (feed, 1);
    auto s = snapshotOf (feed);
    EXPECT_FLOAT_EQ (s.rmsSub, 0.5f);
    EXPECT_FLOAT_EQ (s.rmsDrask, 0.25f);

    playSilence (feed, 3);
    s = snapshotOf (feed);
    EXPECT_FLOAT_EQ (s.rmsSub, 0.5f);
    EXPECT_FLOAT_EQ (s.rmsDrask, 0.25f);
}

TEST (MeterFeed, ScopesStandStillAfterADropUntilTheGapHasPassedTheWindow)
{
    MeterFeed feed;
    const double fs = 48000.0;
    const int window = tolvakor::StemScope::windowLength (fs);
    const int span = tolvakor::StemScope::searchSpan (fs);
    long stemClock = 0;

    const auto pushStemSine = [&] (double hz, int count)
    {
        std::vector<float> sub (64), drask (64);
        for (int done = 0; done < count; done += 64)
        {
            for (int i = 0; i < 64; ++i, ++stemClock)
            {
                sub[static_cast<size_t> (i)] = sine (hz, fs, stemClock, 0.8);
                drask[static_cast<size_t> (i)] = sine (hz, fs, stemClock, 0.4);
            }
            feed.pushStems (sub.data(), drask.data(), 64);
        }
    };

    for (int hop = 0; hop < 20; ++hop)
    {
        pushStemSine (110.0, 512);
        playSilence (feed, 1);
    }
    const auto before = snapshotOf (feed);
    ASSERT_GT (*std::max_element (before.scopeSub.begin(), before.scopeSub.end()), 0.5f);

    // The meter thread falls behind: the stem queue fills and a call is dropped.
    pushStemSine (220.0, MeterFeed::stemCapacity + 64);
    ASSERT_EQ (feed.stemDrops.load(), 1);

    playSilence (feed, 1);
    auto s = snapshotOf (feed);
    EXPECT_EQ (s.scopeSub, before.scopeSub);
    EXPECT_EQ (s.scopeDrask, before.scopeDrask);

    // Fresh samples after the gap: the traces wait for a whole window and search span of them.
    int fresh = 0;
    while (fresh < window + span)
    {
        pushStemSine (220.0, 512);
        fresh += 512;
        playSilence (feed, 1);
        s = snapshotOf (feed);
        EXPECT_EQ (s.scopeSub, before.scopeSub) << fresh;
        EXPECT_EQ (s.scopeDrask, before.scopeDrask) << fresh;
    }
    // The hop that counts the last of them still stands still; the next one draws afresh.
    pushStemSine (220.0, 512);
    playSilence (feed, 1);
    s = snapshotOf (feed);
    EXPECT_NE (s.scopeSub, before.scopeSub);
    EXPECT_NE (s.scopeDrask, before.scopeDrask);
}

TEST (MeterFeed, PeakOnlyRisesUntilTakenWithAnExchange)
{
    MeterFeed feed;
    struct Step
    {
        float level;
        float expected;
    };
    const Step steps[] = {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.75f, 0.75f}, {0.0f, 0.75f}};
    for (const auto& step : steps)
    {
        feed.raisePeak (step.level);
        EXPECT_EQ (feed.peakLevel.load(), step.expected);
    }
    EXPECT_EQ (feed.peakLevel.exchange (0.0f), 0.75f);
    EXPECT_EQ (feed.peakLevel.load(), 0.0f);

    // Raised from several threads at once, the largest value wins.
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back (
            [&feed, t]
            {
                for (int i = 0; i < 10000; ++i)
                    feed.raisePeak (static_cast<float> ((i * 7 + t) % 1000) / 1000.0f);
            });
    for (auto& r : raisers)
        r.join();
    EXPECT_EQ (feed.peakLevel.load(), 0.999f);
}

// The audio side hands over hop after hop, each with its own values, while a reader copies
// snapshots as fast as it can. Each snapshot must come from one hop: its fields agree.
TEST (MeterFeed, EverySnapshotAReaderCopiesIsWhole)
{
    MeterFeed feed;
    feed.start();

    std::atomic<bool> done {false};
    std::atomic<int> copies {0}, torn {0};
    std::thread reader (
        [&]
        {
            MeterFeed::Snapshot s;
            while (!done.load())
            {
                feed.copySnapshot (s);
                copies.fetch_add (1);
                if (s.currentNote < 0)
                    continue;
                const float k = static_cast<float> (s.currentNote);
                const bool whole =
                    s.noteHz == 100.0f + k && s.cutoffHz == 1000.0f + k &&
                    std::abs (s.crossoverHz - (100.0f + k) * std::sqrt (2.0f)) < 0.01f &&
                    std::abs (s.rmsSub - k / 1000.0f) < 1e-5f &&
                    std::abs (s.rmsDrask - k / 2000.0f) < 1e-5f &&
                    std::abs (s.scopeSub.back() - k / 1000.0f) < 1e-5f;
                if (!whole)
                    torn.fetch_add (1);
            }
        });

    // The feed makes the traces only while someone reads; a hop analysed before the reader's
    // first copy (a slow thread start on a busy machine) would rightly be published without
    // them, so the hops begin once the reader is there.
    while (copies.load() == 0)
        std::this_thread::yield();

    std::vector<float> out (MeterFeed::hopSize, 0.1f);
    for (int k = 0; k < 300; ++k)
    {
        // One block per hop, handed over the way processBlock does it: stems in runs of 64
        // while rendering, then the values and the output at the end of the block.
        pushConstantStems (feed, static_cast<float> (k) / 1000.0f, static_cast<float> (k) / 2000.0f,
                           MeterFeed::hopSize);
        feed.noteHz.store (100.0f + static_cast<float> (k), std::memory_order_relaxed);
        feed.cutoffHz.store (1000.0f + static_cast<float> (k), std::memory_order_relaxed);
        feed.currentNote.store (k, std::memory_order_relaxed);
        feed.pushOutput (out.data(), out.data(), MeterFeed::hopSize);
        waitUntilAnalysed (feed);
    }
    done = true;
    reader.join();

    EXPECT_GT (copies.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}

TEST (MeterFeed, AudioSideAllocatesNothingAndTakesNoLockWhileTheThreadRuns)
{
    MeterFeed feed;
    feed.start();
    std::vector<float> block (256, 0.2f), stems (64, 0.1f);

    ScopedAudioThreadWatch watch;
    for (int b = 0; b < 2000; ++b)
    {
        for (int run = 0; run < 4; ++run)
            feed.pushStems (stems.data(), stems.data(), 64);
        feed.noteHz.store (55.0f, std::memory_order_relaxed);
        feed.cutoffHz.store (800.0f, std::memory_order_relaxed);
        feed.currentNote.store (33, std::memory_order_relaxed);
        feed.raisePeak (0.2f);
        feed.pushOutput (block.data(), block.data(), 256);
    }
    EXPECT_EQ (watch.allocations(), 0);
    EXPECT_EQ (watch.locks(), 0);
}

// With no reader the thread skips the spectrum and the scope traces. A reader that comes back
// must see exactly what a feed that never skipped shows: the spectrum's falling levels after a
// replay, the traces of the rings as they are, and a freeze that began unseen holding the
// traces from before it.
TEST (MeterFeed, AReturningReaderSeesWhatAFeedThatNeverSkippedShows)
{
    MeterFeed always, skipping;
    for (auto* f : {&always, &skipping})
    {
        f->noteHz = 55.0f;
        f->currentNote = 33;
    }
    struct Gap
    {
        int from, to;
    };
    const Gap gaps[] = {{20, 40}, {60, 200}, {232, 262}, {280, 312}};
    // The last drop freezes the traces unseen; the reader comes back while they stand still.
    const int drops[] = {150, 230, 305};
    auto unseen = [&] (int hop)
    {
        for (const auto& g : gaps)
            if (hop >= g.from && hop < g.to)
                return true;
        return false;
    };

    long clock = 0;
    std::vector<float> l (MeterFeed::hopSize), r (MeterFeed::hopSize), sub (64), drask (64);
    for (int hop = 0; hop < 330; ++hop)
    {
        // Loud and quiet stretches at moving pitches, so the levels rise and fall.
        const double amplitude = (hop / 7) % 2 == 0 ? 0.7 : 0.001;
        const double hz = 60.0 * (1.0 + (hop % 23));
        const long start = clock;
        for (int i = 0; i < MeterFeed::hopSize; ++i, ++clock)
        {
            l[static_cast<size_t> (i)] = sine (hz, 48000.0, clock, amplitude);
            r[static_cast<size_t> (i)] = sine (hz * 1.5, 48000.0, clock, amplitude * 0.5);
        }
        const bool drop = std::find (std::begin (drops), std::end (drops), hop) != std::end (drops);
        for (auto* f : {&always, &skipping})
        {
            long stemClock = start;
            for (int run = 0; run < MeterFeed::hopSize / 64 + (drop ? 1030 : 0); ++run)
            {
                for (int i = 0; i < 64; ++i, ++stemClock)
                {
                    sub[static_cast<size_t> (i)] = sine (hz / 2.0, 48000.0, stemClock, 0.8);
                    drask[static_cast<size_t> (i)] = sine (hz, 48000.0, stemClock, amplitude);
                }
                f->pushStems (sub.data(), drask.data(), 64);
            }
            f->pushOutput (l.data(), r.data(), MeterFeed::hopSize);
        }
        always.analyseQueued (true);
        skipping.analyseQueued (!unseen (hop));

        if (!unseen (hop))
        {
            const auto a = snapshotOf (always), s = snapshotOf (skipping);
            ASSERT_EQ (a.spectrumDb, s.spectrumDb) << "hop " << hop;
            ASSERT_EQ (a.scopeSub, s.scopeSub) << "hop " << hop;
            ASSERT_EQ (a.scopeDrask, s.scopeDrask) << "hop " << hop;
            ASSERT_EQ (std::memcmp (&a, &s, sizeof (a)), 0) << "hop " << hop;
        }
    }
}

// The thread sleeps until the hop is due, longer while nothing arrives, but never so long that
// the output queue could fill up behind it (the audio side does not wake it).
TEST (MeterFeed, WaitsUntilTheHopIsDueAndLongerOnlyWhileNothingArrives)
{
    struct Case
    {
        int needed;
        double fs;
        int quietPasses;
        int ms;
    };
    const Case cases[] = {
        {512, 48000.0, 0, 11},
        {512, 48000.0, 1, 11},
        {512, 48000.0, 2, 22},
        {512, 48000.0, 3, 44},
        {512, 48000.0, 4, 85},
        {512, 48000.0, 1000, 85},
        {1, 48000.0, 0, 1},
        {0, 48000.0, 0, 1},
        {256, 44100.0, 0, 6},
        {512, 192000.0, 0, 3},
        {512, 192000.0, 50, 21},
        {512, 0.0, 3, MeterFeed::idleWaitMs},
        {512, std::numeric_limits<double>::quiet_NaN(), 3, MeterFeed::idleWaitMs},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MeterFeed::waitBeforeNextPassMs (c.needed, c.fs, c.quietPasses), c.ms)
            << c.needed << " samples at " << c.fs << " Hz after " << c.quietPasses;

    for (const double fs : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
        for (int quiet = 0; quiet < 70; ++quiet)
        {
            const int ms = MeterFeed::waitBeforeNextPassMs (MeterFeed::hopSize, fs, quiet);
            EXPECT_GE (ms, 1);
            // What arrives while it sleeps, with a whole hop already queued, still fits.
            EXPECT_LE (ms * fs / 1000.0 + MeterFeed::hopSize, MeterFeed::outputCapacity / 2.0)
                << fs << " Hz after " << quiet;
        }
}

// After a long silence the thread sleeps longer; the first audio that comes after it must be
// analysed exactly as a feed that analyses each hop at once analyses it.
TEST (MeterFeed, FirstAudioAfterALongSilenceIsAnalysedAsBefore)
{
    MeterFeed running, reference;
    for (auto* f : {&running, &reference})
    {
        f->noteHz = 82.0f;
        f->currentNote = 40;
    }
    running.start();

    // Silence long enough for the waits to reach their longest, with a reader looking on as an
    // open editor does.
    for (int i = 0; i < 25; ++i)
    {
        (void) snapshotOf (running);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // The stems first and then all the output at once, so that the thread cannot begin a hop
    // while its stems are still arriving.
    constexpr int length = 12 * MeterFeed::hopSize;
    std::vector<float> l (length), r (length), sub (length), drask (length);
    for (long n = 0; n < length; ++n)
    {
        const auto i = static_cast<size_t> (n);
        l[i] = sine (82.0, 48000.0, n, 0.6);
        r[i] = sine (123.0, 48000.0, n, 0.3);
        sub[i] = sine (41.0, 48000.0, n, 0.8);
        drask[i] = sine (82.0, 48000.0, n, 0.4);
    }
    for (auto* f : {&running, &reference})
    {
        for (int at = 0; at < length; at += 64)
            f->pushStems (sub.data() + at, drask.data() + at, 64);
        f->pushOutput (l.data(), r.data(), length);
    }
    waitUntilAnalysed (running);
    ASSERT_LT (running.queuedOutput(), MeterFeed::hopSize);
    running.stop();
    reference.analyseQueued (true);

    const auto a = snapshotOf (reference), s = snapshotOf (running);
    EXPECT_EQ (a.spectrumDb, s.spectrumDb);
    EXPECT_EQ (a.scopeSub, s.scopeSub);
    EXPECT_EQ (a.momentaryLufs, s.momentaryLufs);
    EXPECT_EQ (std::memcmp (&a, &s, sizeof (a)), 0);
    EXPECT_GT (s.momentaryLufs, -20.0f);
}

// Unseen silence into filters at rest changes nothing a reader could see, so the thread may wait
// longer for it; anything else (sound, its die-away, a reader looking) must keep it at its pace.
TEST (MeterFeed, OnlyUnseenSilenceAtRestCountsAsNothingArriving)
{
    MeterFeed feed;
    feed.noteHz = 55.0f;
    feed.currentNote = 33;
    long clock = 0;
    std::vector<float> l (MeterFeed::hopSize), r (MeterFeed::hopSize);
    auto play = [&] (bool sounding, bool seen)
    {
        for (int i = 0; i < MeterFeed::hopSize; ++i, ++clock)
        {
            l[static_cast<size_t> (i)] = sounding ? sine (55.0, 48000.0, clock, 0.5) : 0.0f;
            r[static_cast<size_t> (i)] = sounding ? sine (55.0, 48000.0, clock, 0.4, 0.3) : 0.0f;
        }
        feed.pushOutput (l.data(), r.data(), MeterFeed::hopSize);
        feed.analyseQueued (seen);
        return feed.lastHopRested();
    };

    EXPECT_TRUE (play (false, false));
    EXPECT_FALSE (play (false, true));
    EXPECT_TRUE (play (false, false));
    EXPECT_FALSE (play (true, false));
    EXPECT_FALSE (play (true, true));

    // The note's die-away through the filters takes a while; then it rests again for good.
    int hops = 0;
    while (!play (false, false))
        ASSERT_LT (++hops, static_cast<int> (20.0 * 48000.0 / MeterFeed::hopSize));
    EXPECT_GT (hops, 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (play (false, false)) << i;
    EXPECT_FALSE (play (false, true));
    EXPECT_FALSE (play (true, false));
}

// A new rate starts the correlation history over; what a reader copies beyond its new count must
// be as blank as in a feed that never ran at the old rate.
TEST (MeterFeed, HistoryAfterANewRateHoldsNothingBeyondItsCount)
{
    MeterFeed moved, fresh;
    fresh.sampleRate = 96000.0;
    long clock = 0;
    playHops (
        moved, 120, clock, [] (long n) { return sine (70.0, 48000.0, n, 0.5); },
        [] (long n) { return sine (70.0, 48000.0, n, 0.5, 2.0); });
    ASSERT_GT (snapshotOf (moved).correlationHistoryCount, 20);
    moved.sampleRate = 96000.0;
    for (auto* feed : {&moved, &fresh})
    {
        long at = 0;
        playHops (
            *feed, 5, at, [] (long n) { return sine (70.0, 96000.0, n, 0.5); },
            [] (long n) { return sine (70.0, 96000.0, n, 0.5, 2.0); });
    }
    const auto a = snapshotOf (moved), b = snapshotOf (fresh);
    ASSERT_EQ (a.correlationHistoryCount, b.correlationHistoryCount);
    EXPECT_EQ (a.correlationHistoryA, b.correlationHistoryA);
    EXPECT_EQ (a.correlationHistoryB, b.correlationHistoryB);
}

// With a reader looking, the thread rests through silence only while nothing it shows can
// change. A feed that leaves its queue unanalysed whenever the thread would rest must show, after
// every block, exactly what a feed analysing each hop at once shows: through a note, the rest
// after it, a cutoff and a note that change in silence, a click, and sound coming back.
TEST (MeterFeed, AThreadRestingThroughSilenceInViewShowsWhatItWouldHaveShown)
{
    struct Phase
    {
        double seconds;
        float level;
        int note;
        float cutoffHz;
    };
    const Phase phases[] = {
        {0.5, 0.6f, 33, 900.0f},      // a note
        {20.0, 0.0f, -1, 900.0f},     // its silence, long enough for everything to come to rest
        {0.3, 0.0f, -1, 1500.0f},     // the cutoff moves in silence
        {0.3, 0.0f, 45, 1500.0f},     // a note that makes no sound
        {8.0, 0.0f, -1, 1500.0f},     // rest again
        {0.002, 0.001f, -1, 1500.0f}, // a click
        {20.0, 0.0f, -1, 1500.0f},    // rest after it
        {0.3, 0.5f, 28, 700.0f},      // sound comes back
        {2.0, 0.0f, -1, 700.0f},
    };
    struct Rate
    {
        double fs;
        int block;
    };
    for (const auto [fs, block] : {Rate {44100.0, 301}, Rate {48000.0, 512}, Rate {96000.0, 1031}})
    {
        SCOPED_TRACE (testing::Message() << fs << " Hz, blocks of " << block);
        MeterFeed always, resting;
        for (auto* f : {&always, &resting})
            f->sampleRate = fs;
        const int mostQueued =
            static_cast<int> (MeterFeed::longestWaitShareOfQueue * MeterFeed::outputCapacity);

        std::vector<float> l (static_cast<size_t> (block)), r (l), sub (l), drask (l);
        long clock = 0;
        int blocks = 0, deferred = 0;
        for (const auto& phase : phases)
        {
            const auto length = static_cast<long> (phase.seconds * fs);
            const float hz =
                phase.note >= 0
                    ? 440.0f * std::exp2 ((static_cast<float> (phase.note) - 69.0f) / 12.0f)
                    : 0.0f;
            for (long done = 0; done < length; done += block, ++blocks)
            {
                for (int i = 0; i < block; ++i)
                {
                    const long n = clock + i;
                    const bool sounding = done + i < length && phase.level > 0.0f;
                    const auto at = static_cast<size_t> (i);
                    l[at] = sounding ? sine (110.0, fs, n, phase.level) : 0.0f;
                    r[at] = sounding ? sine (165.0, fs, n, phase.level, 0.7) : 0.0f;
                    sub[at] = sounding ? sine (55.0, fs, n, phase.level) : 0.0f;
                    drask[at] = sounding
                                    ? sine (110.0, fs, n, 0.5 * static_cast<double> (phase.level))
                                    : 0.0f;
                }
                clock += block;
                for (auto* f : {&always, &resting})
                {
                    f->setVoice (phase.note, hz, phase.cutoffHz);
                    f->pushStems (sub.data(), drask.data(), block);
                    f->pushOutput (l.data(), r.data(), block);
                }
                always.analyseQueued (true);
                // As the thread: it rests while it may, but never so long that its queue fills.
                if (resting.mayRestInView() && resting.queuedOutput() + block <= mostQueued)
                    ++deferred;
                else
                    resting.analyseQueued (true);

                const auto a = snapshotOf (always), s = snapshotOf (resting);
                ASSERT_EQ (a.spectrumDb, s.spectrumDb) << "block " << blocks;
                ASSERT_EQ (a.noteLoudness[0].lufs, s.noteLoudness[0].lufs) << "block " << blocks;
                ASSERT_EQ (a.rmsSub, s.rmsSub) << "block " << blocks;
                ASSERT_EQ (std::memcmp (&a, &s, sizeof (a)), 0) << "block " << blocks;
            }
        }
        // It did rest, for most of the silence.
        EXPECT_GT (deferred, blocks / 3);
    }
}

// A reader calls a resting thread back for sound queued, in the output or the stems, and for a
// new note, pitch or cutoff; for silence, or nothing new, it lets it rest.
TEST (MeterFeed, AReaderCallsARestingThreadBackForSoundOrANewVoiceOnly)
{
    struct Case
    {
        const char* what;
        std::function<void (MeterFeed&)> happen;
        bool calledBack;
    };
    const std::vector<float> silence (MeterFeed::hopSize, 0.0f);
    std::vector<float> sound (MeterFeed::hopSize, 0.0f);
    sound[300] = 0.001f;
    const Case cases[] = {
        {"nothing", [] (MeterFeed&) {}, false},
        {"silence",
         [&] (MeterFeed& f)
         {
             f.pushStems (silence.data(), silence.data(), MeterFeed::hopSize);
             f.pushOutput (silence.data(), silence.data(), MeterFeed::hopSize);
         },
         false},
        {"the same voice again", [] (MeterFeed& f) { f.setVoice (-1, 0.0f, 0.0f); }, false},
        {"sound",
         [&] (MeterFeed& f) { f.pushOutput (silence.data(), sound.data(), MeterFeed::hopSize); },
         true},
        {"sound in a stem",
         [&] (MeterFeed& f) { f.pushStems (silence.data(), sound.data(), MeterFeed::hopSize); },
         true},
        {"a note", [] (MeterFeed& f) { f.setVoice (40, 82.4f, 0.0f); }, true},
        {"a cutoff", [] (MeterFeed& f) { f.setVoice (-1, 0.0f, 1200.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MeterFeed feed;
        (void) snapshotOf (feed); // a reader already looking
        feed.resting = true;
        c.happen (feed);
        (void) snapshotOf (feed);
        EXPECT_EQ (!feed.resting.load(), c.calledBack);
    }
}
