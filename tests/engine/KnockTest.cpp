/*
 * Checks Knock, which gives a note a short pitch rise and a level burst and returns the burst from
 * step. follow sets the amount for a sample rate and comes before trigger; at a nonzero amount
 * each step then moves the pitch envelope, the phase offset and the level on by one sample. The
 * last test writes the state directly and compares one step with the full formula bit for bit.
 */
#include "engine/Knock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using tolvakor::Knock;

namespace
{
// Semitones the sub is pushed up by the knock for a given pitch envelope value.
double semitonesAbove (const Knock& knock) { return 12.0 * knock.amount * knock.pitchEnv; }
} // namespace

TEST (Knock, FullKnockJumpsAnOctaveAndSettlesTo1Point2SemitonesAfter30Ms)
{
    constexpr double fs = 48000.0;
    Knock knock;
    knock.follow (1.0, fs);
    knock.trigger (true);
    EXPECT_DOUBLE_EQ (semitonesAbove (knock), 12.0);
    for (int i = 0; i < static_cast<int> (0.030 * fs); ++i)
        knock.step (100.0, fs);
    EXPECT_NEAR (semitonesAbove (knock), 1.2, 1e-9);
}

TEST (Knock, LevelBurstRisesInAboutThreeMillisecondsAndFallsToATenthInItsTime)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        double k;
        double fallMs;
    };
    // The fall time grows with the amount: 3 + 17 k ms fits these rows, for instance 3 + 8.5 =
    // 11.5 ms at 0.5.
    const Case cases[] = {{1.0, 20.0}, {0.5, 11.5}, {0.25, 7.25}};
    for (const auto& c : cases)
    {
        Knock knock;
        knock.follow (c.k, fs);
        knock.trigger (true);
        int peakAt = -1;
        double out = 0.0;
        for (int i = 0; i < 1000 && peakAt < 0; ++i)
        {
            out = knock.step (50.0, fs);
            // attack clears in the very step that reaches the peak, so i + 1 counts the samples up
            // to and including it, and out holds the peak value.
            if (!knock.attack)
                peakAt = i + 1;
        }
        // 0.999 is three decades, at 1 ms per decade.
        EXPECT_NEAR (peakAt, 0.003 * fs, 2.0) << c.k;
        EXPECT_DOUBLE_EQ (out, c.k);
        // Rounding matters here: being one sample off in the 552 of the 11.5 ms case would change
        // the level by about 0.4 %, far outside the 1e-9 tolerance.
        const int fall = static_cast<int> (std::lround (c.fallMs * 0.001 * fs));
        for (int i = 0; i < fall; ++i)
            out = knock.step (50.0, fs);
        EXPECT_NEAR (out, 0.1 * c.k, 1e-9) << c.k;
    }
}

TEST (Knock, PitchBurstAdvancesThePhaseByTheExtraFrequency)
{
    constexpr double fs = 48000.0;
    Knock knock;
    knock.follow (0.5, fs);
    knock.trigger (true);
    // First sample: the sub runs 2^(0.5) times its frequency, so the offset gains (sqrt 2 - 1) f /
    // fs.
    knock.step (480.0, fs);
    // 480 / 48000 is 0.01 cycles, so the offset is about 0.00414. The tight tolerance also fixes
    // the order inside step: the pitch envelope is used at its full 1 before it decays.
    EXPECT_NEAR (knock.phase, (std::sqrt (2.0) - 1.0) * 0.01, 1e-15);
}

TEST (Knock, ZeroAmountDoesNothingAndKeepsItsState)
{
    Knock knock;
    knock.follow (0.0, 48000.0);
    knock.trigger (true);
    EXPECT_FALSE (knock.attack);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (knock.step (100.0, 48000.0), 0.0);
    // The pitch envelope is still at its full 1, since a step at zero amount does not decay it.
    EXPECT_EQ (knock.pitchEnv, 1.0);
    EXPECT_EQ (knock.phase, 0.0);
}

TEST (Knock, BurstIsNotResetByANewNoteAndTheEnvelopesReachExactZero)
{
    constexpr double fs = 44100.0;
    Knock knock;
    knock.follow (0.3, fs);
    knock.trigger (true);
    // 200 samples at 44.1 kHz lie beyond the attack of about 132, so the level is already falling
    // when the second trigger comes.
    for (int i = 0; i < 200; ++i)
        knock.step (60.0, fs);
    const auto level = knock.level;
    ASSERT_GT (level, 0.0);
    knock.trigger (false);
    EXPECT_EQ (knock.level, level);
    for (int i = 0; i < 48000; ++i)
        knock.step (60.0, fs);
    // Over a second has passed, yet decay alone would still leave a tiny nonzero value, so exact
    // zero means the envelopes are cut off at a floor.
    EXPECT_EQ (knock.level, 0.0);
    EXPECT_EQ (knock.pitchEnv, 0.0);
}

// Once the pitch envelope has died away, a step leaves the phase and the envelope exactly as the
// whole step would: rise 0, phase += 0 x fSub / fs, wrapped, envelope x coefficient.
TEST (Knock, ADeadPitchEnvelopeStepsToTheBitsOfTheWholeStep)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double phase, pitchEnv, fSub, fs;
    };
    const Case cases[] = {
        {0.25, 0.0, 55.0, 48000.0}, {0.999999, 0.0, 110.0, 44100.0}, {1e-300, 0.0, 55.0, 48000.0},
        {0.5, -0.0, 55.0, 48000.0}, {0.0, 0.0, 55.0, 48000.0},       {-0.0, 0.0, 55.0, 48000.0},
        {0.5, 0.0, 0.0, 48000.0},   {0.5, 0.0, -0.0, 48000.0},       {0.5, 0.0, -55.0, 48000.0},
        {0.5, 0.0, inf, 48000.0},   {0.5, 0.0, nan, 48000.0},        {0.5, 0.0, 55.0, 0.0},
        {0.5, 0.0, 55.0, inf},      {0.5, 0.0, 55.0, nan},           {1.0, 0.0, 55.0, 48000.0},
        {1.5, 0.0, 55.0, 48000.0},  {-0.25, 0.0, 55.0, 48000.0},     {nan, 0.0, 55.0, 48000.0},
        {0.5, 0.3, 55.0, 48000.0},
    };
    // Bits are compared because == takes -0.0 and 0.0 as equal. A starting phase of -0.0, for one,
    // must come out as +0.0, as -0.0 + 0.0 does.
    auto bitsOf = [] (double x)
    {
        std::uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    for (const auto& c : cases)
    {
        Knock knock;
        knock.follow (0.6, 48000.0);
        knock.phase = c.phase;
        knock.pitchEnv = c.pitchEnv;
        // The whole step, as its definition.
        const double rise = c.pitchEnv == 0.0 ? 0.0 : std::exp2 (knock.amount * c.pitchEnv) - 1.0;
        double phase = c.phase + rise * c.fSub / c.fs;
        phase = phase - std::floor (phase);
        double env = c.pitchEnv * knock.pitchCoef;
        if (env < Knock::silenceFloor)
            env = 0.0;

        knock.step (c.fSub, c.fs);
        const auto what = ::testing::Message() << "phase " << c.phase << " env " << c.pitchEnv
                                               << " fSub " << c.fSub << " fs " << c.fs;
        // An infinite fSub gives 0 x inf and an fs of 0 gives 0 / 0, so the phase becomes NaN. Its
        // sign and payload are not fixed, so its bits are not compared.
        if (std::isnan (phase))
            EXPECT_TRUE (std::isnan (knock.phase)) << what;
        else
            EXPECT_EQ (bitsOf (knock.phase), bitsOf (phase)) << what;
        EXPECT_EQ (bitsOf (knock.pitchEnv), bitsOf (env)) << what;
    }
}
