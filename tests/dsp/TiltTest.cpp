/*
 * Checks a level tilt that follows pitch: octaves gives the distance of the pitch from the pivot,
 * and gainFor turns that into a gain at so many dB per octave. The pitch is state kept between
 * calls, gliding to the played note while sounding and jumping to it when the silent flag is true.
 */
#include "dsp/Tilt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using tolvakor::Tilt;

TEST (Tilt, OneOctaveFromThePivotChangesTheLevelByExactlyTheTilt)
{
    struct Case
    {
        double pivot;
        double note;
        double dbPerOctave;
        double db;
    };
    // The level is (note - pivot) / 12 * dbPerOctave: note 36 under pivot 60 is -2 octaves, and at
    // -1.5 dB each that is +3 dB.
    const Case cases[] = {
        {45, 57, -3.0, -3.0}, {45, 33, -3.0, 3.0}, {45, 45, -3.0, 0.0},
        {60, 72, 1.5, 1.5},   {60, 36, -1.5, 3.0}, {30, 36, 6.0, 3.0},
    };
    for (const auto& c : cases)
    {
        Tilt tilt;
        tilt.pivot = c.pivot;
        tilt.prepare (48000.0);
        const auto octaves = tilt.octaves (c.note, true);
        EXPECT_NEAR (20.0 * std::log10 (Tilt::gainFor (octaves, c.dbPerOctave)), c.db, 1e-12);
    }
}

TEST (Tilt, PitchGlidesWhileSoundingAndJumpsInSilence)
{
    constexpr double fs = 48000.0;
    Tilt tilt;
    tilt.prepare (fs);
    EXPECT_EQ (tilt.pitch, 45.0);
    tilt.octaves (45.0, true);
    double octaves = 0.0;
    // 960 calls cover 20 ms. The full distance is (57 - 45) / 12 = 1 octave, so 0.9 is expected.
    for (int i = 0; i < static_cast<int> (0.020 * fs); ++i)
        octaves = tilt.octaves (57.0, false);
    EXPECT_NEAR (octaves, 0.9, 1e-9) << "90 % of the way after 20 ms";
    EXPECT_EQ (tilt.octaves (33.0, true), -1.0);
}

// The distance is the division's to the bit on every call, whether the pitch or the pivot moved,
// held, or changed only the sign of a zero, and for a pitch that is not a number.
TEST (Tilt, OctavesAreThePitchsDistanceFromThePivotAfterEveryChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step
    {
        double pivot, played;
        bool silent;
    };
    // The rows share one Tilt, so each starts from the pitch the last one left. A pitch of -0.0
    // over pivot 0.0 gives -0.0, while the row before it gives 0.0. A stored result reused because
    // == found the inputs unchanged would have the wrong sign.
    const Step steps[] = {
        {45.0, 45.0, true},  {45.0, 57.0, true},  {45.0, 57.0, true}, {60.0, 57.0, true},
        {60.0, 57.0, true},  {0.0, 0.0, true},    {-0.0, 0.0, true},  {-0.0, -0.0, true},
        {0.0, -0.0, true},   {45.0, nan, true},   {45.0, 33.0, true}, {45.0, 69.0, false},
        {45.0, 69.0, false}, {30.0, 69.0, false}, {30.0, -nan, true}, {30.0, 30.0, true},
    };
    // NaN never equals itself and 0.0 equals -0.0, so only the bits can show a match.
    auto bitsOf = [] (double x)
    {
        std::uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    Tilt tilt;
    tilt.prepare (48000.0);
    for (const auto& s : steps)
    {
        tilt.pivot = s.pivot;
        const double octaves = tilt.octaves (s.played, s.silent);
        // Read after the call, so the expected value includes any glide made in it.
        const double expected = (tilt.pitch - s.pivot) / 12.0;
        EXPECT_EQ (bitsOf (octaves), bitsOf (expected))
            << "pivot " << s.pivot << " played " << s.played << (s.silent ? " silent" : "");
    }
}
