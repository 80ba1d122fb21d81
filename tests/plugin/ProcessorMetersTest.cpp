#include "support/ProcessorRig.h"
#include "support/MeterSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tolvakor::testing::ProcessorRig;
using tolvakor::testing::snapshotOf;
using R = ProcessorRig;

namespace
{
// A rig whose meter thread is stopped, so that the test sees the queues as the audio thread
// leaves them and analyses them itself.
struct StoppedMeters : ProcessorRig
{
    StoppedMeters() { EXPECT_TRUE (processor.meterFeed.stop()); }
    MeterFeed& feed() { return processor.meterFeed; }
};

void fillStemQueueLeaving (MeterFeed& feed, int freeSlots)
{
    std::vector<float> zeros (64, 0.0f);
    for (int left = MeterFeed::stemCapacity - freeSlots; left > 0; left -= 64)
        feed.pushStems (zeros.data(), zeros.data(), std::min (left, 64));
}
} // namespace

TEST (ProcessorMeters, StemsReachTheFeedInRunsOfSixtyFour)
{
    // With 30 free places, a block of 100 finds too little room twice: once for its run of 64
    // and once for the remaining 36. Handed over in one piece it would count once.
    StoppedMeters rig;
    fillStemQueueLeaving (rig.feed(), 30);
    ASSERT_EQ (rig.feed().stemDrops.load(), 0);
    rig.render (100);
    EXPECT_EQ (rig.feed().stemDrops.load(), 2);

    // 70 free: the run of 64 fits, the 36 after it do not.
    StoppedMeters second;
    fillStemQueueLeaving (second.feed(), 70);
    second.render (100);
    EXPECT_EQ (second.feed().stemDrops.load(), 1);
}

TEST (ProcessorMeters, EndOfBlockValuesDescribeTheSoundingNote)
{
    R rig;
    rig.block = 256;
    auto& feed = rig.processor.meterFeed;
    rig.render (256, {{0, R::on (45)}});
    EXPECT_EQ (feed.currentNote.load(), 45);
    EXPECT_FLOAT_EQ (feed.noteHz.load(), 110.0f);
    EXPECT_FLOAT_EQ (feed.cutoffHz.load(), static_cast<float> (rig.voice().cutoffHz));
    EXPECT_GT (feed.cutoffHz.load(), 0.0f);

    // Bent up two semitones (the default range), the pitch follows; the note stays 45.
    rig.render (256, {{0, R::bend (16383)}});
    EXPECT_NEAR (feed.noteHz.load(), 110.0f * std::exp2 (2.0f / 12.0f), 0.01f);
    EXPECT_EQ (feed.currentNote.load(), 45);

    rig.render (256, {{0, R::off (45)}});
    EXPECT_EQ (feed.currentNote.load(), -1);
}

TEST (ProcessorMeters, PeakIsTheBlocksLargestSampleOnEitherChannelUntilTaken)
{
    R rig;
    rig.block = 512;
    auto& feed = rig.processor.meterFeed;
    EXPECT_EQ (feed.peakLevel.load(), 0.0f);

    std::vector<float> right;
    const auto left = rig.render (512 * 8, {{0, R::on (40)}}, &right);
    float expected = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        expected = std::max ({expected, std::abs (left[i]), std::abs (right[i])});
    ASSERT_GT (expected, 0.01f);
    EXPECT_EQ (feed.peakLevel.exchange (0.0f), expected);

    // Taken: the next quiet block raises it only to its own peak.
    rig.render (512, {{0, R::cc (123, 0)}});
    rig.render (512 * 20);
    EXPECT_LT (feed.peakLevel.load(), expected);
}

TEST (ProcessorMeters, PeakOfAOneChannelBufferIsThatChannels)
{
    R rig;
    auto& feed = rig.processor.meterFeed;
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    midi.addEvent (R::on (40), 0);
    float peak = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        rig.processor.processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_EQ (feed.peakLevel.load(), peak);
}

TEST (ProcessorMeters, OutputAndStemsOfEveryBlockAreQueuedForAnalysis)
{
    StoppedMeters rig;
    rig.block = 128;
    rig.render (128 * 40, {{0, R::on (45)}});
    EXPECT_EQ (rig.feed().queuedOutput(), 128 * 40);

    rig.feed().analyseQueued();
    EXPECT_LT (rig.feed().queuedOutput(), MeterFeed::hopSize);
    const auto s = snapshotOf (rig.feed());
    EXPECT_EQ (s.currentNote, 45);
    EXPECT_FLOAT_EQ (s.noteHz, 110.0f);
    EXPECT_GT (s.momentaryLufs, -40.0f);
    EXPECT_GT (s.rmsSub + s.rmsDrask, 0.01f);
    EXPECT_EQ (s.noteLoudnessCount, 1);
    EXPECT_EQ (s.noteLoudness[0].note, 45);
    float traced = 0.0f;
    for (int q = 0; q < MeterFeed::scopePoints; ++q)
        traced = std::max ({ traced, std::abs (s.scopeSub[static_cast<size_t> (q)]),
                             std::abs (s.scopeDrask[static_cast<size_t> (q)]) });
    EXPECT_GT (traced, 0.01f);
}

TEST (ProcessorMeters, EmptyOrChannelLessBlocksPublishNoMeterValues)
{
    StoppedMeters rig;
    auto& feed = rig.feed();
    juce::MidiBuffer midi;
    midi.addEvent (R::on (50), 0);

    juce::AudioBuffer<float> empty (2, 0);
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (feed.currentNote.load(), -1);
    EXPECT_EQ (feed.queuedOutput(), 0);

    // No channels at all: the stems are still handed over, nothing else.
    juce::AudioBuffer<float> none (0, 600);
    midi.clear();
    rig.processor.processBlock (none, midi);
    EXPECT_EQ (feed.currentNote.load(), -1);
    EXPECT_EQ (feed.noteHz.load(), 0.0f);
    EXPECT_EQ (feed.peakLevel.load(), 0.0f);
    EXPECT_EQ (feed.queuedOutput(), 0);

    std::vector<float> silence (512, 0.0f);
    feed.pushOutput (silence.data(), silence.data(), 512);
    feed.analyseQueued();
    EXPECT_GT (snapshotOf (feed).rmsSub + snapshotOf (feed).rmsDrask, 0.0f);
}

TEST (ProcessorMeters, PreparingAtANewRateHandsItToTheMeterThread)
{
    R rig (44100.0, 64);
    EXPECT_EQ (rig.processor.meterFeed.sampleRate.load(), 44100.0);
    rig.processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (rig.processor.meterFeed.sampleRate.load(), 96000.0);
    rig.processor.prepareToPlay (0.0, 64); // ignored by the engine, and so by the meters
    EXPECT_EQ (rig.processor.meterFeed.sampleRate.load(), 96000.0);
}
