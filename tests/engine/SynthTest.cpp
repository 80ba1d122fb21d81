/*
 * Tests the whole Synth for exact agreement between ways of reaching the same state: setters
 * against the shared decibel conversions, reference chains against the bank, bulk rest against
 * single steps, and targets made on demand against targets made each sample. Comparisons are on
 * exact values or bits, because a small drift in a phase or smoother would carry on into later
 * notes. The longer tests start their synths from identical settings or copies, feed them the same
 * input and compare internal fields as well as sound.
 */
#include "engine/Synth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tolvakor;

TEST (Synth, LevelsTrimAndDrivesInDecibelsTakeTheOneConversion)
{
    struct Case
    {
        double dB;
    };
    const Case cases[] = {{-80.0}, {-60.0}, {-59.9}, {-6.0}, {0.0}, {3.5}};
    for (const auto& c : cases)
    {
        Synth synth;
        synth.setSubLevel (c.dB);
        synth.setDraskLevel (c.dB);
        synth.setOutputTrim (c.dB);
        // Exact equality ties each setter to the shared function; a formula written out again with
        // other rounding could fail here. The two levels go through levelToGain and the trim
        // through decibelsToGain.
        EXPECT_EQ (synth.voice.sub.levelGain, levelToGain (c.dB)) << c.dB;
        EXPECT_EQ (synth.voice.draskLevelGain, levelToGain (c.dB)) << c.dB;
        EXPECT_EQ (synth.post.trimGain, decibelsToGain (c.dB)) << c.dB;
    }
}

TEST (Synth, AChainSettingReachesTheBankAndTheChainsThatTakeSettings)
{
    for (const bool reference : {false, true})
    {
        Synth synth;
        synth.referenceChains = reference;
        synth.setShaperMix (0.3);
        synth.setShaperBias (0.25);
        synth.setChainInputDrive (6.0);
        // Normally the first unison chain and the bank take a setting; with referenceChains on,
        // all kMaxUnison chains take it and the bank does not.
        const int taking = reference ? Voice::kMaxUnison : 1;
        for (int k = 0; k < Voice::kMaxUnison; ++k)
        {
            const auto& chain = synth.voice.unison[static_cast<size_t> (k)].chain;
            const bool takes = k < taking;
            // Comparing the match itself with takes checks both directions: a chain that should be
            // left alone fails if it picked the value up.
            EXPECT_EQ (chain.shaper.mix == 0.3, takes) << reference << " " << k;
            EXPECT_EQ (chain.shaper.bias == 0.25, takes) << reference << " " << k;
            EXPECT_EQ (chain.inputDrive.a == 0.15 * decibelsToGain (6.0), takes)
                << reference << " " << k;
        }
        // The reference leaves the bank alone.
        EXPECT_EQ (synth.voice.draskBank.settings.mix == 0.3, !reference);
        EXPECT_EQ (synth.voice.draskBank.settings.bias == 0.25, !reference);
        EXPECT_EQ (synth.voice.draskBank.settings.driveA == 0.15 * decibelsToGain (6.0),
                   !reference);
    }
}

namespace
{
const Wavetable& sharedTable()
{
    // Built on first use and kept until the program ends, so it outlives the synths that are
    // prepared with it.
    static const auto table = []
    {
        auto t = std::make_unique<Wavetable>();
        t->build();
        return t;
    }();
    return *table;
}

// Everything that moves at rest, bit for bit, with a name for the message.
std::vector<std::pair<std::string, double>> restingState (const Synth& s)
{
    const auto& v = s.voice;
    // Flags and counters are turned into doubles so that one list can hold everything. A moving
    // part left out of this list would go uncompared, so new resting state has to be added here.
    std::vector<std::pair<std::string, double>> state {
        {"phase", v.phase},
        {"cycles", static_cast<double> (v.cycles)},
        {"glided note", v.currentNote},
        {"LFO phase", v.lfo.phase},
        {"LFO output", v.lfo.out},
        {"wheel", v.wheel.value},
        {"velocity gain", v.velocityGain.value},
        {"modulation envelope", v.modEnv.value},
        {"modulation envelope state", static_cast<double> (v.modEnv.state)},
        {"drop", v.drop.env},
        {"drop phase", v.drop.phase},
        {"knock pitch", v.knock.pitchEnv},
        {"knock level", v.knock.level},
        {"knock phase", v.knock.phase},
        {"knock attack", v.knock.attack ? 1.0 : 0.0},
        {"aligned amplitude", v.alignedAmp},
        {"aligned sub", v.alignedSub},
        {"cutoff", v.cutoffHz},
        {"position", v.position},
        {"resonance", v.lastResonance},
        {"chorus phase", s.post.chorus.phase},
        {"cleanup cutoff", s.post.cleanup.cutoff},
        {"tilt pitch", s.post.tilt.pitch},
    };
    for (size_t i = 0; i < v.displayOffsets.size(); ++i)
        state.emplace_back ("display offset " + std::to_string (i), v.displayOffsets[i]);
    const std::pair<const char*, const AlignDelay*> delays[] = {
        {"sub delay", &v.subDelay},
        {"amplitude delay", &v.ampDelay},
        {"sub envelope delay", &v.subEnvDelay},
        {"knock delay", &v.knockDelay}};
    for (const auto& [name, delay] : delays)
    {
        // The write index is listed along with the slots, since equal contents read from another
        // position would sound different.
        state.emplace_back (std::string (name) + " index", static_cast<double> (delay->index));
        for (size_t i = 0; i < delay->slots.size(); ++i)
            state.emplace_back (std::string (name) + " slot " + std::to_string (i),
                                delay->slots[i]);
    }
    return state;
}

void expectSameBits (const std::vector<std::pair<std::string, double>>& a,
                     const std::vector<std::pair<std::string, double>>& b)
{
    // The sizes must match before the loop indexes both lists. Comparing bytes also tells zeros of
    // different sign apart.
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (std::memcmp (&a[i].second, &b[i].second, sizeof (double)), 0)
            << a[i].first << ": " << a[i].second << " against " << b[i].second;
}
} // namespace

// A stretch of silence stepped in bulk leaves every moving part where stepping it one sample
// at a time leaves it, whether the rest begins while the glide, the knock, the drop or the
// velocity gain still move, or only the free LFO, the modulation envelope, the wheel and the
// chorus sweep do; and the next note sounds the same.
TEST (Synth, RestingSamplesInBulkLeaveWhatOneAtATimeLeaves)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        const char* name;
        std::function<void (Synth&)> setUp;
        // The second key is softer than the first, so the velocity gain is falling when the rest
        // begins; one case below swaps the two to make it rise.
        float firstVelocity = 0.9f, secondVelocity = 0.1f;
    };
    auto withLfo = [] (int shape)
    {
        // The shape is captured by value because the returned function runs after this call has
        // ended and its parameter is gone.
        return [shape] (Synth& s)
        {
            s.setLfo (false, 0, 5.3, 120.0, false, shape);
            // A release of 2000 ms outlasts the 1 ms amplitude release set below, so the
            // modulation envelope is still falling when the voice comes to rest.
            s.voice.modEnv.releaseMs = 2000.0;
            s.setPostChainSettings (true, 80.0, true, true, 0.7, 45.0, true);
            s.setPostChainAmounts (0.5, 0.4, 0.0, 0.0, -3.0, -1.5);
        };
    };
    const Case cases[] = {
        {"knock still sounding", [] (Synth& s) { s.setKnockAmount (0.8); }},
        {"glide still moving",
         [] (Synth& s)
         {
             // The first note has no key held before it, so a legato-only glide would skip it.
             // Starting at 28 gives the glide 12 semitones to cover on the way to 40.
             s.voice.glideLegatoOnly = false;
             s.voice.setGlideTime (300.0);
             s.voice.currentNote = 28.0;
         }},
        {"drop still falling",
         [] (Synth& s)
         {
             s.setDropTime (800.0);
             s.setDropDepth (7.0);
         }},
        {"velocity gain falling below zero", [] (Synth& s) { s.voice.velocityAmount = 3.0; }},
        {"velocity gain rising from below zero", [] (Synth& s) { s.voice.velocityAmount = 10.0; },
         0.1f, 1.0f},
        {"triangle LFO, envelope, chorus", withLfo (Lfo::triangle)},
        {"saw LFO, envelope, chorus", withLfo (Lfo::saw)},
        {"square LFO, envelope, chorus", withLfo (Lfo::square)},
        {"sine LFO, envelope, chorus", withLfo (Lfo::sine)},
    };
    ModulationInput modulation;
    modulation.depths[0][1] = 12.0; // LFO to cutoff
    modulation.depths[1][2] = 0.3;  // envelope to resonance
    modulation.depths[2][0] = 0.2;  // wheel to position

    for (const auto& c : cases)
    {
        for (const int n : {1, 5, 73, 256, 1000})
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << n << " samples");
            auto resting = std::make_unique<Synth>();
            resting->prepare (fs, sharedTable());
            // Short releases bring the voice to rest quickly. They are set after prepare and
            // before the case's own setup, which can still add to them.
            resting->voice.ampEnv.releaseMs = resting->voice.subEnv.releaseMs = 1.0;
            c.setUp (*resting);
            resting->voice.noteOn (40, c.firstVelocity);
            for (int i = 0; i < 300; ++i)
                resting->renderSample (modulation);
            // A second key while the first sounds: the velocity gain moves toward its own.
            resting->voice.noteOn (43, c.secondVelocity);
            for (int i = 0; i < 30; ++i)
                resting->renderSample (modulation);
            resting->voice.noteOff (40);
            resting->voice.noteOff (43);
            // The wait is capped at five seconds, 240000 samples, so a voice that never rests
            // fails the assertion below and does not hang the test.
            for (int i = 0; i < 5 * static_cast<int> (fs) && !resting->isAtRest(); ++i)
                resting->renderSample (modulation);
            ASSERT_TRUE (resting->isAtRest());
            // Moved once the voice is at rest, so the wheel has a distance to cover during the
            // silent stretch.
            resting->voice.wheelTarget = 0.6;

            // Both copies start from the same resting state, so any difference later comes from
            // how the silence was stepped.
            auto stepped = std::make_unique<Synth> (*resting);
            auto bulk = std::make_unique<Synth> (*resting);
            // The flag is false for the first step and true for the rest, while the bulk call
            // takes the whole stretch with one false.
            for (int i = 0; i < n; ++i)
                stepped->advanceAtRest (modulation, i > 0);
            bulk->advanceAtRest (n, modulation, false);
            expectSameBits (restingState (*bulk), restingState (*stepped));

            // The same note on both shows whether the silence left behind a difference that the
            // listed fields don't reveal.
            stepped->voice.noteOn (36, 0.8f);
            bulk->voice.noteOn (36, 0.8f);
            for (int i = 0; i < 2000; ++i)
            {
                const auto a = bulk->renderSample (modulation);
                const auto b = stepped->renderSample (modulation);
                ASSERT_EQ (std::memcmp (&a, &b, sizeof a), 0) << "sample " << i;
            }
        }
    }
}

TEST (Synth, TargetsMadeOnlyWhenTheirInputsMoveMatchTargetsMadeEverySample)
{
    // Two synths take the same sources and inputs; one makes its targets every sample, the
    // other through modulate(), which leaves them alone while nothing they depend on moves.
    // Each stretch switches a different row of depths on or off while every source moves. A
    // third is told, after a stretch's first sample, that its input is the one from before, as
    // the processor tells it once its smoothed settings have settled.
    Synth skipping, told, always;
    for (auto* s : {&skipping, &told, &always})
    {
        s->prepare (48000.0, sharedTable());
        s->setLfo (false, 0, 7.0, 120.0, true, Lfo::sine);
        s->voice.modEnv.attackMs = 20.0;
        s->voice.modEnv.decayMs = 40.0;
        s->voice.modEnv.sustain = 0.4;
        s->voice.noteOn (40, 1.0f);
    }
    struct Stretch
    {
        int lfoRow, envRow, wheelRow; // the destination a source reaches, -1 for none
        double depth, cutoffSemis, wheelTarget, pitch;
    };
    // In the second stretch the LFO row gives depths[0][1] = 12, the LFO to cutoff; in the sixth
    // all three sources reach column 2 together. The stretches with no row let the skipping synths
    // leave targets alone while the sources go on moving.
    const Stretch stretches[] = {
        {-1, -1, -1, 0.0, 24.0, 0.0, 40.0},  {1, -1, -1, 12.0, 24.0, 0.5, 40.0},
        {-1, 0, -1, 0.3, 24.0, 0.5, 41.5},   {-1, -1, 3, 0.5, 24.0, 0.0, 41.5},
        {-1, -1, -1, 0.0, 30.0, 1.0, 43.0},  {2, 2, 2, -0.25, 30.0, 0.2, 43.0},
        {-1, -1, -1, 0.0, 30.0, 0.7, 36.25},
    };
    int checked = 0;
    for (const auto& st : stretches)
    {
        ModulationInput in;
        in.cutoffSemis = st.cutoffSemis;
        for (int row = 0; row < 3; ++row)
        {
            const int column = row == 0 ? st.lfoRow : (row == 1 ? st.envRow : st.wheelRow);
            if (column >= 0)
                in.depths[row][column] = st.depth;
        }
        for (auto* s : {&skipping, &told, &always})
            s->voice.wheelTarget = st.wheelTarget;
        for (int n = 0; n < 700; ++n)
        {
            // The pitch climbs by 0.001 a sample and then holds at +0.35, so each stretch has a
            // part where the targets must follow and a part where they may be left alone.
            const double pitch = st.pitch + (n < 350 ? 0.001 * n : 0.35);
            skipping.modulate (pitch, in);
            // The first sample of a stretch passes false because the depths, and in places the
            // cutoff, have just changed; claiming the same input there would keep stale targets.
            told.modulate (pitch, in, n > 0);

            // Each source is advanced once per sample, as it must be to stay in step with the
            // other two synths, and the wheel takes its new target before it steps. The targets
            // are then made without asking whether anything moved.
            const double env = always.voice.modEnv.advance();
            const double lfo = always.voice.lfo.step();
            always.voice.wheel.target = always.voice.wheelTarget;
            const double w = always.voice.wheel.step();
            always.applyModulation (pitch, in, env, lfo, w);

            const auto& a = skipping.voice;
            const auto& b = always.voice;
            // The count printed on failure runs across stretches: 1450 means the third stretch,
            // sample 50, as each has 700.
            ASSERT_EQ (a.cutoffHz, b.cutoffHz) << checked;
            ASSERT_EQ (a.position, b.position) << checked;
            ASSERT_EQ (a.oscillator.position, b.oscillator.position) << checked;
            ASSERT_EQ (a.lastResonance, b.lastResonance) << checked;
            ASSERT_EQ (a.displayOffsets, b.displayOffsets) << checked;
            ASSERT_EQ (a.draskBank.settings.driveGain, b.draskBank.settings.driveGain) << checked;
            ASSERT_EQ (a.unison[0].chain.shaper.driveGain, b.unison[0].chain.shaper.driveGain)
                << checked;
            // The told synth is held to the same exact values, so its shortcut may save work but
            // not change a result.
            const auto& c = told.voice;
            ASSERT_EQ (c.cutoffHz, b.cutoffHz) << checked;
            ASSERT_EQ (c.position, b.position) << checked;
            ASSERT_EQ (c.lastResonance, b.lastResonance) << checked;
            ASSERT_EQ (c.displayOffsets, b.displayOffsets) << checked;
            ASSERT_EQ (c.draskBank.settings.driveGain, b.draskBank.settings.driveGain) << checked;
            ++checked;
        }
    }
}
