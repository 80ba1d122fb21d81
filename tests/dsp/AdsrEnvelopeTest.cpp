/*
 * Steps an envelope at 48 kHz through attack, decay, sustain and release, and checks segment
 * lengths, end values and state changes. startAttack and startRelease choose the segment, and each
 * advance call then moves value by one sample and switches state when a segment ends. The helper
 * sets the rate and times before either start call.
 */
#include "dsp/AdsrEnvelope.h"

#include <gtest/gtest.h>

using tolvakor::AdsrEnvelope;

namespace
{
AdsrEnvelope envelope (double a, double d, double s, double r)
{
    AdsrEnvelope e;
    e.sampleRate = 48000.0;
    e.attackMs = a;
    e.decayMs = d;
    e.sustain = s;
    e.releaseMs = r;
    return e;
}

// Samples until the envelope reaches the given state (the sample that enters it counts).
int samplesUntil (AdsrEnvelope& e, int state, int limit = 1000000)
{
    for (int n = 1; n <= limit; ++n)
    {
        e.advance();
        if (e.state == state)
            return n;
    }
    // The shortest length checked is 48 samples (1 ms), so -1 makes a segment that never ends fail
    // its comparison.
    return -1;
}
} // namespace

TEST (AdsrEnvelope, SegmentsLastTheirTimes)
{
    struct Case
    {
        double attack, decay, sustain, release;
    };
    const Case cases[] = {
        {10.0, 50.0, 0.5, 100.0}, {1.0, 120.0, 0.0, 80.0}, {250.0, 3.0, 0.9, 5.0}};
    for (const auto& c : cases)
    {
        auto e = envelope (c.attack, c.decay, c.sustain, c.release);
        e.startAttack();
        // 10 ms at 48 samples per millisecond is 480 samples, give or take the one on which the
        // state switches.
        EXPECT_NEAR (samplesUntil (e, AdsrEnvelope::decay), c.attack * 48.0, 1.0) << c.attack;
        EXPECT_EQ (e.value, 1.0);
        EXPECT_NEAR (samplesUntil (e, AdsrEnvelope::sustaining), c.decay * 48.0, 1.0) << c.decay;
        EXPECT_EQ (e.value, c.sustain);
        e.startRelease();
        // With a sustain of 0.0 the release has no level to fall from, so its length is not
        // compared, only its end value.
        if (c.sustain > 0.0)
        {
            EXPECT_NEAR (samplesUntil (e, AdsrEnvelope::idle), c.release * 48.0, 1.0) << c.release;
        }
        else
        {
            samplesUntil (e, AdsrEnvelope::idle);
        }
        EXPECT_EQ (e.value, 0.0);
    }
}

TEST (AdsrEnvelope, ZeroTimesEndOnTheNextSample)
{
    auto e = envelope (0.0, 0.0, 1.0, 0.0);
    e.startAttack();
    EXPECT_EQ (e.advance(), 1.0); // attack 0: at 1.0 on the first sample
    EXPECT_EQ (e.state, AdsrEnvelope::decay);
    EXPECT_EQ (e.advance(), 1.0); // sustain 1.0: decay ends on the next sample
    EXPECT_EQ (e.state, AdsrEnvelope::sustaining);
    e.startRelease();
    EXPECT_EQ (e.advance(), 0.0); // release 0: silent on the next sample
    EXPECT_EQ (e.state, AdsrEnvelope::idle);
}

TEST (AdsrEnvelope, RetriggerContinuesFromTheCurrentValue)
{
    auto e = envelope (20.0, 50.0, 0.6, 100.0);
    e.startAttack();
    samplesUntil (e, AdsrEnvelope::sustaining);
    e.startRelease();
    // 960 samples are 20 ms of the 100 ms release, so the envelope is still falling when the
    // attack restarts.
    for (int i = 0; i < 960; ++i)
        e.advance();
    const double before = e.value;
    ASSERT_GT (before, 0.05);
    e.startAttack();
    const double next = e.advance();
    EXPECT_GT (next, before);
    EXPECT_LT (next - before, 0.01); // no jump back to zero
}

TEST (AdsrEnvelope, IdleStaysIdleOnRelease)
{
    auto e = envelope (1.0, 1.0, 0.5, 1.0);
    e.startRelease();
    EXPECT_EQ (e.state, AdsrEnvelope::idle);
    EXPECT_EQ (e.advance(), 0.0);
}

TEST (AdsrEnvelope, ModulationEnvelopeAttackFromZeroUsesTheSixthFactor)
{
    auto e = envelope (10.0, 1.0, 0.0, 1.0);
    e.value = 0.0;
    e.startAttack();
    // The coefficient is read before any advance, so startAttack itself must set it. 10 ms is 480
    // samples, and this value multiplied by itself 480 times gives exp (-1.79176) = 1/6.
    EXPECT_NEAR (e.coef, std::exp (-1.7917594692280552 / 480.0), 1e-15);
}
