/*
 * Plays MIDI phrases through a whole PluginProcessor and checks the audio and the voice state that
 * come out. Most tests build a ProcessorRig for a rate and block size, set parameters, call render
 * with events stamped from the start of that call, and then measure the returned samples. The
 * voice lives on between render calls on one rig, so several tests rely on the order of those
 * calls. The others call processBlock on buffers of their own, to control bus layout, channel
 * count, play head or allocation counting. An offset of 72 samples between a stamp and its sound
 * runs through the timing checks.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tolvakor::testing::firstNonZero;
using tolvakor::testing::lastNonZero;
using tolvakor::testing::ProcessorRig;
using R = ProcessorRig;

namespace
{
// One NaN, infinity or subnormal sample fails the whole vector. Zero passes, since silence is
// valid output, and so does an empty vector, so callers check separately that something sounded.
bool allFiniteAndNormal (const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite (v) || (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL))
            return false;
    return true;
}

double measuredHz (const std::vector<float>& x, double fs, double expectedHz, size_t start)
{
    const double expectedPeriod = fs / expectedHz;
    const int minLag = std::max (4, int (expectedPeriod * 0.7));
    const int maxLag = int (expectedPeriod * 1.4) + 2;
    const double period = tolvakor::testing::periodOf (x, start, 8192, minLag, maxLag);
    return period > 0.0 ? fs / period : 0.0;
}
} // namespace

TEST (BlockRendering, NotesSoundAtTheirPitch)
{
    struct Case
    {
        double fs;
        int note;
        int voices;
        double hz;
    };
    // The frequencies follow 440 * 2^((note - 69) / 12): note 45 is two octaves down, 110 Hz, and
    // note 40 gives 82.4069 Hz. The last row repeats the check with seven unison voices.
    const Case cases[] = {
        {48000.0, 69, 1, 440.0},
        {48000.0, 45, 1, 110.0},
        {44100.0, 57, 1, 220.0},
        {96000.0, 33, 1, 55.0},
        {48000.0, 40, 7, 82.4068892282175},
    };
    for (const auto& c : cases)
    {
        R rig (c.fs, 128);
        rig.set ("uniVoices", float (c.voices));
        rig.set ("uniDetune", 0.0f); // detuned copies beat; the pitch is the centre's
        // Renders one second and measures from a quarter of a second in, past the attack. The
        // tolerance of 0.1 % is about 1.7 cents, or 0.44 Hz at 440 Hz.
        const auto out = rig.render (int (c.fs), {{0, R::on (c.note)}});
        EXPECT_NEAR (measuredHz (out, c.fs, c.hz, size_t (c.fs / 4)), c.hz, c.hz * 0.001)
            << c.fs << " " << c.note;
        EXPECT_GT (tolvakor::testing::rms (out, size_t (c.fs / 4), 8192), 0.01);
        EXPECT_TRUE (allFiniteAndNormal (out));
    }
}

TEST (BlockRendering, BendAndGlideMoveThePitch)
{
    R rig (48000.0, 64);
    rig.set ("bendRange", 12.0f);
    rig.set ("glideTime", 50.0f);
    // Bend 8192 is the centre, so 12288 is (12288 - 8192) / 8192 = half of the 12 semitone range.
    // Six semitones above 220 Hz is 220 * sqrt(2) = 311.127 Hz. The first measurement starts well
    // before the bend at sample 12000, the second 3000 samples after it.
    auto out = rig.render (24000, {{0, R::on (57)}, {12000, R::bend (12288)}});
    EXPECT_NEAR (measuredHz (out, 48000.0, 220.0, 2000), 220.0, 0.3);
    EXPECT_NEAR (measuredHz (out, 48000.0, 311.127, 15000), 311.127, 0.4); // half-way: +6 st

    // Legato key: the glide carries the pitch, 90 % of the way in 50 ms.
    rig.render (64, {{0, R::bend (8192)}});
    // Key 57 is still held, so the new key glides instead of starting afresh. 50 ms is 2400
    // samples, and the distance left shrinks by a factor of 0.1 over that time. After 64 samples
    // 0.1^(64/2400) = 0.940 of it is left, which puts the note near 57.715.
    rig.render (64, {{0, R::on (69)}});
    EXPECT_NEAR (rig.voice().currentNote, 57.0 + 12.0 * (1.0 - std::pow (0.1, 64.0 / 2400.0)),
                 1e-3);
    // Completes exactly 2400 samples since the key, so 10 % of the 12 semitones is left and the
    // note stands at 67.8.
    rig.render (2400 - 64);
    EXPECT_NEAR (rig.voice().currentNote, 57.0 + 0.9 * 12.0, 1e-3);
    out = rig.render (24000);
    EXPECT_NEAR (measuredHz (out, 48000.0, 440.0, 4000), 440.0, 0.5);
}

TEST (BlockRendering, ANoteStampedAtSampleNSoundsFromSampleNPlus72)
{
    // With blocks of 64 these stamps cover the first, an inner and the last sample of the first
    // block, the first sample of the second block, and sample 8 of the fourth. Stamp 63 sounds at
    // 135, in the third block, so the delay has to carry across block borders.
    for (int n : {0, 10, 63, 64, 200})
    {
        R rig (48000.0, 64);
        const auto out = rig.render (1024, {{n, R::on (45)}});
        EXPECT_EQ (firstNonZero (out), n + 72) << n;
    }
}

TEST (BlockRendering, EventsOutsideTheBlockAreHandledAsStamped)
{
    // One rig takes both blocks in turn. The second check relies on the first having left the
    // voice silent, otherwise its count of 1 could come from the early note.
    R rig (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);

    juce::MidiBuffer early;
    early.addEvent (R::on (45), -1);
    rig.processor.processBlock (buffer, early);
    EXPECT_EQ (rig.voice().soundingCount, 0); // before the block: never played

    juce::MidiBuffer late;
    late.addEvent (R::on (45), 64);
    rig.processor.processBlock (buffer, late);
    EXPECT_EQ (rig.voice().soundingCount, 1); // at the block's end: after its audio
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);
    // A phase still at 0 shows that the late note was started but not advanced by even one sample.
    EXPECT_EQ (rig.voice().phase, 0.0);
}

TEST (BlockRendering, SilentAKnownTimeAfterRelease)
{
    struct Case
    {
        float release;
    };
    for (float release : {0.0f, 60.0f, 400.0f})
    {
        R rig (48000.0, 64);
        rig.set ("ampRelease", release);
        const int offAt = 9600;
        const auto out = rig.render (offAt + 48000, {{0, R::on (40)}, {offAt, R::off (40)}});
        const int last = lastNonZero (out);
        // The release is in milliseconds, so at 48 kHz it is multiplied by 48: 60 ms is 2880
        // samples. The last sound is then due around 9600 + 72 + 2880 = 12552, and the bounds
        // accept 12550 to 12553. The lower bound matters too, as it catches a release that is cut
        // short.
        const int releaseSamples = int (std::ceil (double (release) * 48.0));
        EXPECT_LE (last, offAt + 72 + releaseSamples + 1) << release;
        EXPECT_GE (last, offAt + 72 + releaseSamples - 2) << release;
        EXPECT_TRUE (rig.voice().ampEnv.isIdle());
    }
}

TEST (BlockRendering, IdenticalInputRendersIdenticalOutput)
{
    // Each call builds its own rig, so nothing carries over between the two runs. With blocks of
    // 100 the first event falls inside a block and the later ones on block borders. The comparison
    // is exact, sample for sample.
    auto play = []
    {
        R rig (44100.0, 100);
        rig.set ("uniVoices", 5.0f);
        rig.set ("glideTime", 30.0f);
        return rig.render (30000, {{5, R::on (40, 0.7f)},
                                   {3000, R::on (47)},
                                   {6000, R::bend (3000)},
                                   {9000, R::cc (1, 90)},
                                   {12000, R::off (47)},
                                   {20000, R::off (40)}});
    };
    const auto a = play();
    const auto b = play();
    EXPECT_EQ (a, b);
    EXPECT_TRUE (allFiniteAndNormal (a));
}

TEST (BlockRendering, NeverNanOrDenormalAcrossTheParameterRanges)
{
    // One rig serves both passes and is not reset between them, so the bottom settings meet the
    // state that the top settings left behind.
    R rig (48000.0, 256);
    // Extreme settings: every continuous parameter at its top, then at its bottom.
    for (bool top : {true, false})
    {
        for (auto* p : rig.processor.getParameters())
            p->setValueNotifyingHost (top ? 1.0f : 0.0f);
        // Has to follow the sweep, which would overwrite it. Full sustain keeps the held notes
        // sounding even when everything else stands at its bottom.
        rig.set ("ampSustain", 100.0f);
        rig.set ("draskLevel", 0.0f);
        const auto out = rig.render (48000, {{0, R::on (20)},
                                             {10000, R::on (100)},
                                             {20000, R::bend (16383)},
                                             {30000, R::off (100)},
                                             {31000, R::off (20)}});
        EXPECT_TRUE (allFiniteAndNormal (out)) << top;
    }
}

TEST (BlockRendering, ANonFiniteParameterValueActsAsItsDefault)
{
    auto play = [] (bool poison)
    {
        R rig (48000.0, 64);
        if (poison)
        {
            // Stores straight into the atomics behind the parameters. Going through the parameter
            // objects would convert the value to their range first, and the processor's own
            // handling would not be tested.
            for (const char* id :
                 {"cutoffSemis", "outTrim", "glideTime", "ampRelease", "uniDetune"})
                rig.processor.apvts.getRawParameterValue (id)->store (
                    std::numeric_limits<float>::quiet_NaN());
            rig.processor.apvts.getRawParameterValue ("res")->store (
                std::numeric_limits<float>::infinity());
        }
        return rig.render (9600, {{0, R::on (45)}, {4800, R::off (45)}});
    };
    const auto clean = play (false);
    const auto poisoned = play (true);
    EXPECT_TRUE (allFiniteAndNormal (poisoned));
    // The clean run leaves these parameters at their defaults, so exact equality means that each
    // bad value was replaced by its default and not merely by some finite number.
    EXPECT_EQ (clean, poisoned);
}

TEST (BlockRendering, BadSampleRatesAreIgnoredAndTheLatencyStillReported)
{
    for (double bad : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()})
    {
        PluginProcessor processor;
        // Clears the latency first, so the 72 below must have been reported by the prepareToPlay
        // call, even though it refuses the rate.
        processor.setLatencySamples (0);
        processor.prepareToPlay (bad, 512);
        EXPECT_EQ (processor.getLatencySamples(), 72);
        EXPECT_EQ (processor.preparedRate, 0.0);
        EXPECT_EQ (processor.synth.voice.sampleRate, 48000.0);

        // A bad rate after a good one must leave the good one in force, not fall back to the 48000
        // that the voice starts with.
        processor.prepareToPlay (44100.0, 512);
        processor.prepareToPlay (bad, 512);
        EXPECT_EQ (processor.preparedRate, 44100.0);
        EXPECT_EQ (processor.synth.voice.sampleRate, 44100.0);
    }
}

TEST (BlockRendering, AnUnpreparedProcessorPlaysAsIfPreparedAt48k)
{
    // The last argument decides whether the rig prepares its processor. Both then get the same
    // phrase, and the outputs must match exactly, so the rate before preparation has to act as a
    // real 48 kHz.
    R unprepared (48000.0, 64, false);
    R prepared (48000.0, 64, true);
    const std::vector<R::Event> phrase = {{0, R::on (69)}, {20000, R::off (69)}};
    const auto a = unprepared.render (30000, phrase);
    const auto b = prepared.render (30000, phrase);
    EXPECT_EQ (a, b);
    EXPECT_NEAR (measuredHz (a, 48000.0, 440.0, 4000), 440.0, 0.5);
}

TEST (BlockRendering, SameRatePreparationKeepsANoteAndANewRateSilencesIt)
{
    R rig (48000.0, 64);
    rig.render (4800, {{0, R::on (45)}});
    rig.processor.prepareToPlay (48000.0, 64);
    EXPECT_FALSE (rig.voice().ampEnv.isIdle());
    EXPECT_GT (tolvakor::testing::rms (rig.render (4800), 0, 4800), 0.01);

    // The trim moves away from its default just before the rate changes. A smoother that ramped
    // would still be on its way when it is read below, while a snapped one already holds 0.0.
    rig.set ("outTrim", 0.0f);
    rig.processor.prepareToPlay (96000.0, 64);
    EXPECT_TRUE (rig.voice().ampEnv.isIdle());
    EXPECT_EQ (rig.processor.smoothers[23].value, 0.0); // snapped, no ramp
    // firstNonZero gives -1 when no sample sounds. Nothing of the old note may remain in the
    // delayed signal either, or it would show up in this render.
    EXPECT_EQ (firstNonZero (rig.render (4800)), -1);
}

TEST (BlockRendering, ResetSilencesTheVoiceAndKeepsTheRate)
{
    R rig (44100.0, 64);
    rig.render (4410, {{0, R::on (45)}});
    rig.processor.reset();
    EXPECT_TRUE (rig.voice().ampEnv.isIdle());
    EXPECT_EQ (rig.voice().soundingCount, 0);
    EXPECT_EQ (rig.voice().sampleRate, 44100.0);
    EXPECT_EQ (firstNonZero (rig.render (4410)), -1);
}

TEST (BlockRendering, BusesCarryTheirLayers)
{
    PluginProcessor processor;
    auto layout = processor.getBusesLayout();
    // Output bus 0 is the main pair. Enabling buses 1 and 2 as stereo gives the six channels used
    // below: main 0 and 1, drask 2 and 3, sub 4 and 5. The layout is set before prepareToPlay.
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    auto* ceiling = processor.apvts.getParameter ("softClipOn");
    ceiling->setValueNotifyingHost (0.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (6, 512);
    juce::MidiBuffer midi;
    midi.addEvent (R::on (45), 0);
    double draskEnergy = 0.0;
    for (int b = 0; b < 10; ++b)
    {
        processor.processBlock (buffer, midi);
        // The note belongs to the first block only. Without this it would be struck again at the
        // start of each block.
        midi.clear();
        for (int i = 0; i < 512; ++i)
        {
            // Without the ceiling the main output is the sum of the two layers; the sub layer
            // is mono on both of its channels.
            EXPECT_NEAR (buffer.getSample (0, i), buffer.getSample (2, i) + buffer.getSample (4, i),
                         1e-6f);
            EXPECT_NEAR (buffer.getSample (1, i), buffer.getSample (3, i) + buffer.getSample (5, i),
                         1e-6f);
            EXPECT_EQ (buffer.getSample (4, i), buffer.getSample (5, i));
            draskEnergy += double (std::abs (buffer.getSample (2, i)));
        }
    }
    // The sums above would also hold on pure silence, so this makes sure that the drask layer
    // really sounded over the 5120 samples.
    EXPECT_GT (draskEnergy, 1.0);
}

TEST (BlockRendering, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    R rig (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // The MIDI is built before the watch starts, because filling a MidiBuffer allocates and would
    // be counted against processBlock.
    std::vector<juce::MidiBuffer> blocks (64);
    for (int b = 0; b < 64; ++b)
    {
        auto& m = blocks[size_t (b)];
        m.addEvent (R::on (30 + b % 24, 0.5f), b % 200);
        m.addEvent (R::cc (1, b * 2), 10);
        m.addEvent (R::bend (b * 256), 20);
        m.addEvent (R::cc (64, b % 2 == 0 ? 127 : 0), 30);
        // Releases the key that the previous block pressed: block 3 pressed 33, block 2 pressed
        // 32, and 32 goes up here. The other keys stay down until the all-notes-off message in
        // each sixteenth block.
        if (b % 3 == 0)
            m.addEvent (R::off (30 + (b - 1) % 24), 250);
        if (b % 16 == 15)
            m.addEvent (R::cc (123, 0), 100);
        // Thirteen bytes are more than juce::MidiMessage holds inside itself, so turning this
        // event into a message on the audio path would show up as an allocation.
        const juce::uint8 sysex[] = {0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7};
        m.addEvent (sysex, int (sizeof (sysex)), 40);
    }
    for (int b = 0; b < 64; ++b)
        rig.set ("uniVoices", float (1 + b % 7)); // warm: settles the parameter objects

    tolvakor::testing::ScopedAudioThreadWatch watch;
    for (int round = 0; round < 4; ++round)
    {
        for (int b = 0; b < 64; ++b)
        {
            // Writes the raw values directly, which keeps the work of host notification out of the
            // watched stretch. The indices depend on the order of rawValues: if a parameter is
            // added or moved, they must be adjusted, or the test quietly moves other parameters.
            rig.processor.rawValues[45]->store (float (1 + b % 7)); // unison voices
            rig.processor.rawValues[14]->store (float (b % 60));    // cutoff
            rig.processor.rawValues[63]->store (float (-(b % 20))); // output trim
            rig.processor.processBlock (buffer, blocks[size_t (b)]);
        }
    }
    EXPECT_EQ (watch.allocations(), 0);
    EXPECT_EQ (watch.locks(), 0);
}

namespace
{
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // Left empty it stands for a host that gives no position at all, which is a different case
    // from a position without tempo or ppq.
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};
} // namespace

TEST (BlockRendering, FollowsTheHostsTempoAndTransport)
{
    struct Case
    {
        const char* what;
        bool hasPosition;
        double bpm; // 0: no tempo given
        double ppq; // < 0: no ppq given
        bool playing;
        double expectedBpm;
        double expectedPpq;
    };
    // The quarter notes that one block covers: 256 samples at 140 bpm and 48 kHz are 0.01244.
    // While playing, expectedPpq must stand that far past the reported position, at the start of
    // the next block. A tempo of -5 counts as missing, so 120 bpm applies and the step is 0.01067.
    const double advance = 256.0 * 140.0 / (60.0 * 48000.0);
    const Case cases[] = {
        {"no position", false, 0.0, -1.0, false, 120.0, -1.0},
        {"playing", true, 140.0, 8.0, true, 140.0, 8.0 + advance},
        {"stopped", true, 140.0, 8.0, false, 140.0, -1.0},
        {"no ppq", true, 140.0, -1.0, true, 140.0, -1.0},
        {"tempo 0", true, -5.0, 8.0, true, 120.0, 8.0 + 256.0 * 120.0 / (60.0 * 48000.0)},
    };
    for (const auto& c : cases)
    {
        PluginProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        FakePlayHead head;
        if (c.hasPosition)
        {
            juce::AudioPlayHead::PositionInfo info;
            if (c.bpm != 0.0)
                info.setBpm (c.bpm);
            if (c.ppq >= 0.0)
                info.setPpqPosition (c.ppq);
            info.setIsPlaying (c.playing);
            head.position = info;
        }
        processor.setPlayHead (&head);
        // A value that no case expects, so a result of -1 must have been written by processBlock
        // and not left over.
        processor.expectedPpq = 3.0;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (processor.hostBpm, c.expectedBpm) << c.what;
        EXPECT_NEAR (processor.expectedPpq, c.expectedPpq, 1e-12) << c.what;
    }

    // Without any play head the tempo is 120 and nothing is followed.
    PluginProcessor processor;
    processor.expectedPpq = 3.0;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.hostBpm, 120.0);
    EXPECT_EQ (processor.expectedPpq, -1.0);
}

TEST (BlockRendering, ABufferWithFewerChannelsThanTheBusesGetsOnlyWhatItHas)
{
    // The processor's main bus is stereo, so 0 and 1 channels are fewer than it would fill.
    // Rendering must still advance the voice and write no further than the buffer reaches.
    for (int channels : {0, 1, 2})
    {
        R rig (48000.0, 128);
        juce::AudioBuffer<float> buffer (channels, 128);
        juce::MidiBuffer midi;
        midi.addEvent (R::on (45), 0);
        for (int b = 0; b < 8; ++b)
        {
            rig.processor.processBlock (buffer, midi);
            midi.clear();
        }
        // The voice runs whatever the buffer holds.
        EXPECT_FALSE (rig.voice().ampEnv.isIdle()) << channels;
        EXPECT_GT (rig.voice().cycles, 0) << channels;
        if (channels > 0)
        {
            EXPECT_GT (buffer.getMagnitude (0, 0, 128), 0.0f) << channels;
        }
    }
}

TEST (BlockRendering, GlideCoversNinetyPercentOfTheIntervalInItsTime)
{
    struct Case
    {
        float ms;
        int samples;
        double fraction;
    };
    // The sample counts are the glide times at 48 kHz, 20 ms being 960. After that time the note
    // has covered 0.9 * 12 = 10.8 semitones, from 40 to 50.8. A time of 0 must arrive at 52 within
    // a single sample.
    const Case cases[] = {{0.0f, 1, 1.0}, {20.0f, 960, 0.9}, {100.0f, 4800, 0.9}};
    for (const auto& c : cases)
    {
        R rig (48000.0, 64);
        rig.set ("glideTime", c.ms);
        rig.render (4800, {{0, R::on (40)}});
        // The first note has nothing to glide from and must stand at its pitch exactly. Otherwise
        // the interval measured below would not be 12 semitones.
        ASSERT_EQ (rig.voice().currentNote, 40.0);
        rig.render (c.samples, {{0, R::on (52)}});
        EXPECT_NEAR (rig.voice().currentNote, 40.0 + 12.0 * c.fraction, 1e-6) << c.ms;
    }
}
