/*
 * Drives the voice with MIDI messages through the processor and then reads the voice's own state:
 * target and current pitch, envelope states and note lists. Sending renders only a short block, so
 * a test sees an envelope or glide just after it begins, while settle() runs long enough for both
 * to finish. The order of messages matters throughout, because each check builds on the keys and
 * pedal left by the sends before it.
 */
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using tolvakor::AdsrEnvelope;
using tolvakor::testing::ProcessorRig;
using R = ProcessorRig;

namespace
{
// A rig with short, clearly separated envelope segments and a slow glide, so that every
// state is easy to see after a short block.
struct Rig : ProcessorRig
{
    // Mode 1 is legato and mode 0 retriggers. Full velocity sensitivity lets the tests compare the
    // gain target directly with a message's velocity.
    explicit Rig (bool legatoMode, bool glideLegatoOnly = true)
    {
        set ("mode", legatoMode ? 1.0f : 0.0f);
        set ("glideLegato", glideLegatoOnly ? 1.0f : 0.0f);
        set ("glideTime", 100.0f);
        set ("ampAttack", 2.0f);
        set ("ampDecay", 2.0f);
        set ("ampSustain", 50.0f);
        set ("ampRelease", 500.0f);
        set ("velocity", 100.0f);
    }

    // Lets a note settle: envelopes in sustain, glide at its target.
    void settle() { render (48000); }

    // Only the first soundingCount entries are notes, oldest first, so the array is cut there
    // before comparing.
    std::vector<int> sounding()
    {
        auto& v = voice();
        return {v.soundingNotes.begin(), v.soundingNotes.begin() + v.soundingCount};
    }

    // Keys physically down. With the pedal pressed, a released key leaves this list but stays in
    // the sounding one.
    std::vector<int> held()
    {
        auto& v = voice();
        return {v.heldNotes.begin(), v.heldNotes.begin() + v.heldCount};
    }
};
} // namespace

TEST (VoiceMidi, NotePriorityInRetriggerAndLegato)
{
    struct Case
    {
        bool legato;
        bool restartsOnSecondKey;
    };
    for (const auto c : {Case {false, true}, Case {true, false}})
    {
        Rig rig (c.legato);
        auto& v = rig.voice();
        rig.send ({R::on (40)});
        EXPECT_EQ (v.currentNote, 40.0); // first note after silence starts at its own pitch
        rig.settle();
        // The attack has to be over before the second key, or the later check could not tell a
        // restart from the first attack.
        ASSERT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);

        rig.send ({R::on (47, 0.5f)});
        EXPECT_EQ (v.targetNote, 47.0);
        EXPECT_GT (v.currentNote, 40.0); // glides, does not jump
        EXPECT_LT (v.currentNote, 47.0);
        // A restart shows as attack because the block is shorter than the 2 ms attack; in legato
        // the envelope stays where it was.
        EXPECT_EQ (v.ampEnv.state == AdsrEnvelope::attack, c.restartsOnSecondKey) << c.legato;
        // MIDI velocity has 7 bits and no step of 1/127 equals 0.5, so the expected gain is read
        // from an identical message.
        EXPECT_NEAR (v.velocityGain.target, R::on (47, 0.5f).getFloatVelocity(), 1e-6);
        EXPECT_EQ (rig.sounding(), (std::vector<int> {40, 47}));
        rig.settle();

        // Letting go of the top key glides back to the one still down, without a restart.
        rig.send ({R::off (47)});
        EXPECT_EQ (v.targetNote, 40.0);
        EXPECT_GT (v.currentNote, 40.0);
        EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);

        // A key below the top going up changes nothing.
        rig.send ({R::on (45)});
        rig.settle();
        rig.send ({R::off (40)});
        EXPECT_EQ (v.targetNote, 45.0);
        EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);

        rig.send ({R::off (45)});
        EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::release);
        // The last key up leaves the target alone, so the release tail keeps its pitch.
        EXPECT_EQ (v.targetNote, 45.0);
    }
}

// Both passes let the first note fade out before the second key. When glides are not limited to
// legato, the new note starts from the last pitch, 40, even after silence; otherwise it begins at
// 52 at once.
TEST (VoiceMidi, GlideLegatoOnlyDecidesWhetherANoteAfterSilenceGlides)
{
    for (bool legatoOnly : {true, false})
    {
        Rig rig (false, legatoOnly);
        auto& v = rig.voice();
        rig.send ({R::on (40)});
        rig.settle();
        rig.send ({R::off (40)});
        rig.settle();
        rig.send ({R::on (52)});
        EXPECT_EQ (v.targetNote, 52.0);
        if (legatoOnly)
            EXPECT_EQ (v.currentNote, 52.0);
        else
        {
            EXPECT_GT (v.currentNote, 40.0);
            EXPECT_LT (v.currentNote, 41.0); // 16 samples into a 100 ms glide from 40
        }
    }
}

TEST (VoiceMidi, SustainPedalKeepsReleasedKeysSoundingUntilItLifts)
{
    Rig rig (true);
    auto& v = rig.voice();
    // The pedal goes down ahead of the key, so it is already in force when 40 is let go.
    rig.send ({R::cc (64, 127), R::on (40)});
    rig.settle();
    rig.send ({R::off (40)});
    EXPECT_EQ (rig.sounding(), (std::vector<int> {40}));
    EXPECT_TRUE (rig.held().empty());
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);

    // A still sounds, so B is legato: no restart.
    rig.send ({R::on (43)});
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);
    EXPECT_EQ (v.targetNote, 43.0);

    // Pedal up with B held: A goes, B keeps sounding.
    rig.send ({R::cc (64, 63)});
    EXPECT_FALSE (v.sustainPedal);
    EXPECT_EQ (rig.sounding(), (std::vector<int> {43}));
    EXPECT_EQ (v.targetNote, 43.0);
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);

    // Pressing the pedal while 43 is already down still catches it, so its note-off does not start
    // the release.
    rig.send ({R::cc (64, 64)});
    EXPECT_TRUE (v.sustainPedal);
    rig.send ({R::off (43)});
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::sustaining);
    rig.send ({R::cc (64, 0)});
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::release);

    // Pedal up with nothing sounding: nothing new happens.
    rig.settle();
    rig.send ({R::cc (64, 100), R::cc (64, 10)});
    EXPECT_EQ (v.soundingCount, 0);
}

TEST (VoiceMidi, PanicAndResetControllers)
{
    struct Case
    {
        int controller;
    };
    // Controllers 120 (all sound off) and 123 (all notes off) must both empty the two note lists
    // even though the pedal is down.
    for (int controller : {120, 123})
    {
        Rig rig (false);
        auto& v = rig.voice();
        rig.send ({R::cc (64, 127), R::on (40), R::on (43), R::cc (1, 100), R::bend (12000)});
        rig.settle();
        rig.send ({R::cc (controller, 0)});
        EXPECT_EQ (v.soundingCount, 0) << controller;
        EXPECT_EQ (v.heldCount, 0);
        EXPECT_TRUE (v.sustainPedal); // pedal, wheel and bend stay
        // Wheel value 100 maps to 100/127, about 0.79.
        EXPECT_GT (v.wheelTarget, 0.7);
        EXPECT_GT (v.bend, 0.0);
        EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::release);
        // The rig leaves the modulation envelope's times alone, so it may already have run out
        // within the block; either state shows that it was let go.
        EXPECT_EQ (v.modEnv.state == AdsrEnvelope::release || v.modEnv.isIdle(), true);
    }

    Rig rig (false);
    auto& v = rig.voice();
    // Key 40 sounds only through the pedal while 43 is still held. Controller 121 lifts the pedal,
    // so it has to drop the first and keep the second.
    rig.send ({R::cc (64, 127), R::on (40), R::on (43), R::off (40), R::cc (1, 127), R::bend (0)});
    EXPECT_EQ (v.wheelTarget, 1.0);
    EXPECT_EQ (v.bend, -2.0);
    rig.send ({R::cc (121, 0)});
    EXPECT_FALSE (v.sustainPedal);
    EXPECT_EQ (rig.sounding(), (std::vector<int> {43})); // the released key is dropped
    EXPECT_EQ (v.wheelTarget, 0.0);
    EXPECT_EQ (v.bend, 0.0);
}

TEST (VoiceMidi, PitchBendMapsOntoTheBendRange)
{
    struct Case
    {
        float range;
        int value;
        double semitones;
    };
    // The bend is (value - 8192) / 8192 times the range: 12288 at range 12 gives 0.5 * 12 = 6. The
    // top value 16383 stops one step short of the full range because the upward half has one step
    // fewer.
    const Case cases[] = {
        {2.0f, 0, -2.0},      {2.0f, 8192, 0.0},   {2.0f, 16383, 2.0 * 8191.0 / 8192.0},
        {12.0f, 0, -12.0},    {12.0f, 12288, 6.0}, {0.0f, 16383, 0.0},
        {24.0f, 4096, -12.0},
    };
    for (const auto& c : cases)
    {
        Rig rig (false);
        rig.set ("bendRange", c.range);
        rig.render (16);
        rig.send ({R::bend (c.value)});
        EXPECT_NEAR (rig.voice().bend, c.semitones, 1e-12) << c.range << " " << c.value;
    }
}

// Keys 30 to 46 go down in turn, and the last pushes 30 out of both lists, leaving 31 to 46.
TEST (VoiceMidi, TheSeventeenthKeyForgetsTheOldest)
{
    Rig rig (true);
    auto& v = rig.voice();
    for (int k = 0; k < 17; ++k)
        rig.send ({R::on (30 + k)});
    EXPECT_EQ (v.soundingCount, 16);
    EXPECT_EQ (v.heldCount, 16);
    EXPECT_EQ (v.soundingNotes[0], 31);

    for (int k = 16; k >= 1; --k)
    {
        rig.send ({R::off (30 + k)});
        if (k > 1)
        {
            // Each release falls back to the key beneath: letting go of 46 (k = 16) aims at 45.
            // The final one, 31, has nothing beneath it and is checked after the loop.
            EXPECT_EQ (v.targetNote, 30 + k - 1);
            EXPECT_NE (v.ampEnv.state, AdsrEnvelope::release);
        }
    }
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::release);
    EXPECT_EQ (v.targetNote, 31.0); // never the forgotten key
    rig.send ({R::off (30)});       // its note-off changes nothing
    EXPECT_EQ (v.targetNote, 31.0);
}

TEST (VoiceMidi, VelocityZeroNoteOnIsANoteOffAndChannelsAreAllOneVoice)
{
    Rig rig (false);
    auto& v = rig.voice();
    rig.send ({juce::MidiMessage::noteOn (5, 40, 0.8f)});
    EXPECT_EQ (v.soundingCount, 1);
    // The cast selects the overload that takes a raw velocity byte; a plain 0 would be ambiguous
    // between it and the float one. The differing channel shows that notes are matched by number
    // alone.
    rig.send ({juce::MidiMessage::noteOn (9, 40, (juce::uint8) 0)});
    EXPECT_EQ (v.soundingCount, 0);
    EXPECT_EQ (v.ampEnv.state, AdsrEnvelope::release);
}

TEST (VoiceMidi, UnisonStartPhasesOnEveryNonLegatoNote)
{
    for (int voices : {1, 2, 7})
    {
        ProcessorRig rig (48000.0, 1);
        rig.set ("uniVoices", float (voices));
        rig.render (1);
        // A planted phase proves that the note-on rewrites it, rather than leaving a start value
        // that happens to match.
        rig.processor.synth.voice.unison[3].phase = 0.3;
        juce::MidiBuffer midi;
        midi.addEvent (R::on (40), 0);
        juce::AudioBuffer<float> buffer (2, 0);
        rig.processor.processBlock (buffer, midi); // handled after an empty block: no advance
        // Multiples of 0.618 with the whole part dropped: k = 2 gives 1.236, so 0.236. From two
        // voices up, elements beyond the count get their phase as well; with one voice they go to
        // 0.
        const double expected[6] = {0.618, 0.236, 0.854, 0.472, 0.09, 0.708};
        for (int k = 1; k < 7; ++k)
            EXPECT_EQ (rig.voice().unison[size_t (k)].phase, voices >= 2 ? expected[k - 1] : 0.0)
                << voices << " " << k;
    }
}
