/*
 * Plays notes through the whole plugin processor and checks when a note starts, how loud the sub
 * bus is, that a released note ends in exact zeros and that rendering neither allocates nor locks.
 * The tests use a rig whose parameters are already in place, or a bare processor where extra
 * output buses are needed. They send MIDI at sample offsets and read the audio, the display values
 * or the voice's own state. A play head lent to the processor must be taken back before it is
 * destroyed.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using tolvakor::testing::firstNonZero;
using tolvakor::testing::ProcessorRig;
using R = ProcessorRig;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// A rig whose parameters are set before the preparation, so no smoother ramps in.
std::unique_ptr<ProcessorRig> rigWith (const Settings& settings, double fs = 48000.0,
                                       int block = 64)
{
    auto rig = std::make_unique<ProcessorRig> (fs, block, false);
    for (const auto& [id, value] : settings)
        rig->set (id, value);
    rig->processor.prepareToPlay (fs, block);
    return rig;
}

// Every setting of the voice that has state of its own, switched on.
const Settings busyVoice = {
    {"uniVoices", 7.0f},    {"subWave", 1.0f},      {"subOct", 1.0f},       {"subDrive", 80.0f},
    {"knock", 70.0f},       {"draskDrop", 24.0f},   {"draskDropMs", 40.0f}, {"chorusOn", 1.0f},
    {"chorusStereo", 1.0f}, {"chorusMix", 60.0f},   {"haasMs", 12.0f},      {"haasLevel", 70.0f},
    {"lfoToCut", 12.0f},    {"lfoToPos", 40.0f},    {"envToRes", 50.0f},    {"envToDrv", 30.0f},
    {"wheelToPos", 30.0f},  {"envSustain", 50.0f},  {"res", 70.0f},         {"shapeBias", 20.0f},
    {"subRelOfs", 120.0f},  {"ampRelease", 150.0f}, {"lfoShape", 2.0f},
};

// A fake host position: a tempo and, when playing, a song position in quarter notes.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // A tempo of 0 or less is left out of the answer, not reported as 0, and the song position is
    // given only while playing, so a test can stand in for a host that lacks either.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm (bpm);
        info.setIsPlaying (playing);
        if (playing)
            info.setPpqPosition (ppq);
        return info;
    }

    double bpm = 0.0;
    double ppq = 0.0;
    bool playing = false;
};
} // namespace

TEST (CompleteVoice, EveryLayerMeetsTheDraskOutputSeventyTwoSamplesLate)
{
    struct Case
    {
        const char* what;
        Settings settings;
    };
    const Case cases[] = {
        {"sub alone", {{"draskLevel", -60.0f}, {"subLevel", 0.0f}}},
        {"drask alone", {{"subLevel", -60.0f}}},
        {"triangle sub an octave down",
         {{"draskLevel", -60.0f}, {"subWave", 1.0f}, {"subOct", 1.0f}}},
        {"everything", busyVoice},
    };
    for (const auto& c : cases)
    {
        auto rig = rigWith (c.settings);
        // The note is at sample 0, so the index of the first non-zero sample is the delay itself.
        const auto out = rig->render (2048, {{0, R::on (40)}});
        EXPECT_EQ (firstNonZero (out), 72) << c.what;
    }

    // The knock's burst is the drask layer gated by the aligned knock level: turning it on
    // changes nothing before sample 72.
    auto plain = rigWith ({{"subLevel", -60.0f}});
    auto knocked = rigWith ({{"subLevel", -60.0f}, {"knock", 100.0f}});
    const auto a = plain->render (1024, {{0, R::on (40)}});
    const auto b = knocked->render (1024, {{0, R::on (40)}});
    int firstDifference = -1;
    for (int i = 0; i < 1024 && firstDifference < 0; ++i)
        if (a[size_t (i)] != b[size_t (i)])
            firstDifference = i;
    // If the renders never differ, firstDifference stays -1 and fails here too. The upper bound
    // gives the burst until sample 79 to grow large enough to change a float.
    EXPECT_GE (firstDifference, 72);
    EXPECT_LT (firstDifference, 80);
}

TEST (CompleteVoice, SubLevelAtSixtyDecibelsDownIsSilentAndJustAboveIsNot)
{
    struct Case
    {
        float db;
        float lowest;
        float highest;
    };
    // Peak of the sub bus with the default drive, trim -6 dB and tilt on A1: about 0.001 x 0.5.
    const Case cases[] = {{-60.0f, 0.0f, 0.0f}, {-59.9f, 2e-4f, 1e-3f}, {-20.0f, 0.02f, 0.1f}};
    // At -20 dB the same estimate gives 0.1 x 0.5 = 0.05, inside 0.02 to 0.1. At -60 dB both
    // bounds are 0, so the peak must be exactly zero and not merely small.
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        auto layout = processor.getBusesLayout();
        layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout (layout));
        auto* level = processor.apvts.getParameter ("subLevel");
        // The host-facing setter takes a value from 0 to 1, so the decibels are converted through
        // the parameter's own range first.
        level->setValueNotifyingHost (level->convertTo0to1 (c.db));
        processor.prepareToPlay (48000.0, 512);
        // Two channels for the main pair and two for the sub bus, whose left channel is therefore
        // number 2.
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        midi.addEvent (R::on (33), 0);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            processor.processBlock (buffer, midi);
            // The buffer is reused, so without this the note would start again in each of the 40
            // blocks.
            midi.clear();
            peak = std::max (peak, buffer.getMagnitude (2, 0, 512));
        }
        EXPECT_GE (peak, c.lowest) << c.db;
        EXPECT_LE (peak, c.highest) << c.db;
    }
}

TEST (CompleteVoice, AfterTheReleaseEveryBusSettlesToExactZeros)
{
    PluginProcessor processor;
    auto layout = processor.getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    for (const auto& [id, value] : busyVoice)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.prepareToPlay (48000.0, 480);

    // Three stereo buses of 10 ms blocks: block 50 is at 0.5 s and block 120 at 1.2 s.
    juce::AudioBuffer<float> buffer (6, 480);
    juce::MidiBuffer midi;
    // 0.5 s of a note, then 0.6 s of release (150 ms amp, 270 ms sub) and then silence.
    for (int b = 0; b < 200; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (R::on (33), 0);
        if (b == 50)
            midi.addEvent (R::off (33), 0);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 6; ++ch)
            for (int i = 0; i < 480; ++i)
            {
                const float v = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (v));
                // A tail that fades towards zero passes through subnormal numbers, which can be
                // slow to compute with, so none may reach the output even while the release is
                // still running.
                ASSERT_FALSE (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL);
                // 0.7 s after the note-off, well past the longer release of 270 ms.
                if (b >= 120)
                {
                    ASSERT_EQ (v, 0.0f) << "channel " << ch << ", block " << b << ", sample " << i;
                }
            }
    }
}

TEST (CompleteVoice, ANoteAfterSilenceStartsExactlyLikeTheFirstNote)
{
    // The chorus keeps turning through silence by design and a free LFO keeps running; with both
    // of those left at their defaults everything else must start from scratch.
    Settings settings = busyVoice;
    // rigWith applies the pairs in order, so these later entries override the ones that busyVoice
    // already holds for the same ids.
    settings.push_back ({"chorusOn", 0.0f});
    settings.push_back ({"lfoTrigger", 0.0f});

    auto used = rigWith (settings);
    // The note-off at 12000 leaves 36000 samples, 0.75 s, for the 270 ms sub release to end before
    // the next note.
    used->render (48000, {{0, R::on (36)}, {12000, R::off (36)}});
    const auto again = used->render (9600, {{0, R::on (43)}});

    auto fresh = rigWith (settings);
    const auto first = fresh->render (9600, {{0, R::on (43)}});

    ASSERT_EQ (again.size(), first.size());
    // Compared without a tolerance: a leftover in any filter, delay or envelope that reaches the
    // output would show as a different last bit.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (again[i], first[i]) << "sample " << i;
}

TEST (CompleteVoice, ModulationDisplayShowsTheLastSamplesOffsets)
{
    auto rig = rigWith ({{"envAttack", 0.0f},
                         {"envSustain", 100.0f},
                         {"envToPos", 50.0f},
                         {"envToCut", 12.0f},
                         {"envToRes", 30.0f},
                         {"envToDrv", 100.0f},
                         {"shapeDrive", 12.0f}});
    // With no attack and full sustain the envelope stands at 1 by the end, so each display shows
    // its whole amount: 50 % as 0.5 and 12 semitones as 12/72.
    rig->render (4800, {{0, R::on (45)}});
    const auto& d = rig->processor.modDisplay;
    EXPECT_NEAR (d[0].load(), 0.5f, 1e-6f);
    EXPECT_NEAR (d[1].load(), 12.0f / 72.0f, 1e-6f);
    EXPECT_NEAR (d[2].load(), 0.3f, 1e-6f);
    // The base drive of 12 dB leaves 24 dB below the limit, so the display shows 24/36 = 0.667 and
    // not 1.
    EXPECT_NEAR (d[3].load(), 24.0f / 36.0f, 1e-6f) << "12 dB plus 36 is limited to 36";
    // Keytrack 100 %, offset 24 + 12 on A2: note 81.
    EXPECT_NEAR (rig->voice().cutoffHz, 880.0, 1e-6);
}

TEST (CompleteVoice, SyncedLfoFollowsTheHostTempoOr120AndRelocksOnAJump)
{
    auto rig = rigWith ({{"lfoSync", 1.0f}, {"lfoDiv", 9.0f}, {"lfoTrigger", 1.0f}});
    rig->render (64);
    // One cycle lasts a quarter note here, so the rate is bpm / 60: 2 Hz at 120 and 1.5 Hz at 90.
    EXPECT_DOUBLE_EQ (rig->voice().lfo.rate, 2.0) << "no play head: 120 bpm";

    FakePlayHead head;
    rig->processor.setPlayHead (&head);
    head.bpm = 90.0;
    rig->render (64);
    EXPECT_DOUBLE_EQ (rig->voice().lfo.rate, 1.5);

    head.bpm = 0.0;
    rig->render (64);
    EXPECT_DOUBLE_EQ (rig->voice().lfo.rate, 2.0) << "a tempo of 0 counts as 120";

    // Transport: start at 10.25 quarter notes. The 1/4 LFO re-locks to a quarter of its cycle,
    // then runs on for the block.
    head.bpm = 120.0;
    head.playing = true;
    head.ppq = 10.25;
    rig->render (64);
    const double perBlock = 64.0 * 2.0 / 48000.0;
    // The whole quarter notes drop out of 10.25 and leave 0.25; 64 samples at 2 Hz then add
    // 0.00267 of a cycle.
    EXPECT_NEAR (rig->voice().lfo.phase, 0.25 + perBlock, 1e-9);

    struct Step
    {
        double jump;
        bool relocks;
    };
    // In quarter notes: a jump of 0.0005 is taken as steady playing, one of 0.002 as a move of the
    // song position.
    const Step steps[] = {{0.0, false}, {0.0005, false}, {0.002, true}};
    for (const auto& s : steps)
    {
        rig->voice().lfo.phase = 0.9; // a mark that a re-lock overwrites
        // expectedPpq is where the processor predicts the next block will start, so the jump is
        // measured from there.
        head.ppq = rig->processor.expectedPpq + s.jump;
        rig->render (64);
        const double relocked = std::fmod (head.ppq, 1.0) + perBlock;
        EXPECT_NEAR (rig->voice().lfo.phase, s.relocks ? relocked : 0.9 + perBlock, 1e-9) << s.jump;
    }
    // The head is declared after the rig and destroyed before it, so the processor has to let go
    // of it here.
    rig->processor.setPlayHead (nullptr);
}

TEST (CompleteVoice, ALongBusyRenderAllocatesNothingAndTakesNoLock)
{
    auto rig = rigWith (busyVoice, 48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    // The MIDI is built ahead of the watch, because adding events can allocate.
    std::vector<juce::MidiBuffer> blocks (96);
    for (int b = 0; b < 96; ++b)
    {
        auto& m = blocks[size_t (b)];
        // A note starts in every eighth block and is released five blocks later; the note-off
        // works out the same number from b - 5.
        if (b % 8 == 0)
            m.addEvent (R::on (28 + b % 30, 0.7f), b % 100);
        if (b % 8 == 5)
            m.addEvent (R::off (28 + (b - 5) % 30), 3);
        m.addEvent (R::cc (1, (b * 5) % 128), 50);
        m.addEvent (R::bend ((b * 700) % 16384), 60);
    }
    FakePlayHead head;
    head.bpm = 128.0;
    head.playing = true;
    rig->processor.setPlayHead (&head);
    auto& raw = rig->processor.rawValues;
    auto index = [] (const char* id)
    {
        for (int i = 0; i < tolvakor::parameters::numParameters; ++i)
            if (juce::String (tolvakor::parameters::allIds[i]) == id)
                return size_t (i);
        return size_t (0);
    };
    // Looked up before the watch starts, since index builds juce::String objects, which can
    // allocate. An id missing from allIds would give index 0, so these names must match the list.
    const size_t chorusDepth = index ("chorusDepth"), subWave = index ("subWave"),
                 cleanupMode = index ("cleanupMode"), knock = index ("knock"),
                 drop = index ("draskDropMs"), softClip = index ("softClipOn");

    tolvakor::testing::ScopedAudioThreadWatch watch;
    for (int round = 0; round < 20; ++round)
    {
        for (int b = 0; b < 96; ++b)
        {
            // Storing straight into the raw values keeps host and listener notifications out of
            // the watched stretch, so the counts belong to rendering.
            raw[chorusDepth]->store (float (b % 100));
            raw[subWave]->store (float (b % 2));
            raw[cleanupMode]->store (float ((b / 7) % 2));
            raw[knock]->store (float ((b * 3) % 100));
            raw[drop]->store (float (2 + b % 150));
            raw[softClip]->store (float ((b / 11) % 2));
            // A block of 128 samples at 128 bpm lasts about 0.0057 quarter notes, but the position
            // moves by 0.07 or more each time, so no block continues where the last one ended.
            head.ppq = (round * 96 + b) * 0.07 + (b % 13 == 0 ? 1.0 : 0.0);
            rig->processor.processBlock (buffer, blocks[size_t (b)]);
        }
    }
    // One count covers all 1920 blocks, about 5 s of audio, so a single allocation anywhere in the
    // run fails the test.
    EXPECT_EQ (watch.allocations(), 0);
    EXPECT_EQ (watch.locks(), 0);
    rig->processor.setPlayHead (nullptr);
}
