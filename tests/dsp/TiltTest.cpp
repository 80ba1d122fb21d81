#include "dsp/Tilt.h"

#include <gtest/gtest.h>

#include <cmath>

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
    for (int i = 0; i < static_cast<int> (0.020 * fs); ++i)
        octaves = tilt.octaves (57.0, false);
    EXPECT_NEAR (octaves, 0.9, 1e-9) << "90 % of the way after 20 ms";
    EXPECT_EQ (tilt.octaves (33.0, true), -1.0);
}
