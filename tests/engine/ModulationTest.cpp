/*
 * Checks ModTargets::compute, which turns base settings, modulation depths and the current
 * envelope, LFO and wheel values into cutoff, position, resonance and drive. Each target is its
 * base plus the sum of depth times source, limited to its range, and the display values give the
 * change that remains after that limit. The cutoff also follows the pitch and is finally limited
 * in hertz.
 */
#include "engine/Modulation.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::ModBases;
using tolvakor::ModDepths;
using tolvakor::ModTargets;

namespace
{
// Turns a frequency back into a note number, with 440 Hz as note 69, so that cutoffs can be
// compared in semitones.
double noteOf (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }
} // namespace

TEST (Modulation, CutoffFollowsKeytrackOffsetAndDepths)
{
    struct Case
    {
        const char* what;
        double keytrack, cutoffSemis, pitch, envToCut, env, lfoToCut, lfo, wheelToCut, wheel;
        double note, display;
    };
    // The expected note is 36 + keytrack x (pitch - 36) + offset, so keytracking pivots on note
    // 36: double keytrack at 48 gives 36 + 24 = 60. The offset is cutoffSemis plus the modulation,
    // limited to -12 to +60. With 24 + 60 = 84 it stops at 60, giving note 105 and a displayed
    // change of 60 - 24 = 36.
    const Case cases[] = {
        {"full keytrack on A2", 1.0, 24, 45, 0, 0, 0, 0, 0, 0, 69, 0},
        {"no keytrack ignores pitch", 0.0, 24, 45, 0, 0, 0, 0, 0, 0, 60, 0},
        {"no keytrack, high note", 0.0, 24, 90, 0, 0, 0, 0, 0, 0, 60, 0},
        {"double keytrack", 2.0, 0, 48, 0, 0, 0, 0, 0, 0, 60, 0},
        {"half keytrack", 0.5, 0, 60, 0, 0, 0, 0, 0, 0, 48, 0},
        {"envelope opens", 1.0, 0, 45, 12, 0.5, 0, 0, 0, 0, 51, 6},
        {"lfo closes", 1.0, 10, 45, 0, 0, 24, -0.25, 0, 0, 49, -6},
        {"wheel adds", 1.0, 0, 45, 0, 0, 0, 0, -12, 1.0, 33, -12},
        {"offset limited to +60", 1.0, 24, 45, 60, 1.0, 0, 0, 0, 0, 105, 36},
        {"offset limited to -12", 1.0, -10, 45, -60, 1.0, 0, 0, 0, 0, 33, -2},
        {"all three sum", 1.0, 0, 45, 6, 1.0, 6, 1.0, 6, 1.0, 63, 18},
    };
    for (const auto& c : cases)
    {
        ModBases base;
        base.keytrack = c.keytrack;
        base.cutoffSemis = c.cutoffSemis;
        ModDepths depth;
        depth.envToCut = c.envToCut;
        depth.lfoToCut = c.lfoToCut;
        depth.wheelToCut = c.wheelToCut;
        // At 192 kHz the ceiling of 0.45 fs is far above note 105, which is 3520 Hz, so the limits
        // in hertz do not disturb these rows.
        const auto t = ModTargets::compute (base, depth, c.env, c.lfo, c.wheel, c.pitch, 192000.0);
        EXPECT_NEAR (noteOf (t.cutoffHz), c.note, 1e-9) << c.what;
        EXPECT_NEAR (t.displayCutoff, c.display, 1e-12) << c.what;
    }
}

TEST (Modulation, CutoffStaysBetweenTenHertzAndFortyFivePercentOfTheRate)
{
    for (double fs : {44100.0, 48000.0, 96000.0})
        for (double pitch : {-40.0, 0.0, 69.0, 127.0, 200.0})
            for (double semis : {-100.0, 0.0, 100.0})
            {
                ModBases base;
                base.keytrack = 2.0;
                base.cutoffSemis = semis;
                const auto t = ModTargets::compute (base, {}, 0, 0, 0, pitch, fs);
                EXPECT_LE (t.cutoffHz, 0.45 * fs);
                EXPECT_GE (t.cutoffHz, 10.0);
            }
    ModBases base;
    base.keytrack = 2.0;
    // Pitch 200 gives 36 + 2 x 164 = note 364 and pitch -40 gives note -116. Both lie so far
    // outside the limits that no offset between -12 and +60 could bring them back, so the default
    // cutoffSemis does not matter.
    EXPECT_DOUBLE_EQ (ModTargets::compute (base, {}, 0, 0, 0, 200.0, 44100.0).cutoffHz,
                      0.45 * 44100.0);
    EXPECT_DOUBLE_EQ (ModTargets::compute (base, {}, 0, 0, 0, -40.0, 44100.0).cutoffHz, 10.0);
}

TEST (Modulation, PositionResonanceAndDriveAreLimitedAndPublishTheirOffsets)
{
    struct Case
    {
        const char* what;
        double basePos, baseRes, baseDrive;
        double lfoDepth, envDepth, wheelDepth; // applied to position, resonance and drive alike
        double lfo, env, wheel;
        double pos, res, drive, showPos, showRes, showDrive;
    };
    // Depths are fractions of the full range, which is 1 for position and resonance and 36 dB for
    // drive. An LFO at full depth takes drive from 12 to 48, limited to 36, so it shows 24 / 36.
    // Resonance already at 1 cannot move and shows 0.
    const Case cases[] = {
        {"no modulation", 0.3, 0.2, 6, 0, 0, 0, 1, 1, 1, 0.3, 0.2, 6, 0, 0, 0},
        {"lfo at full depth pins resonance at 1", 0.5, 1.0, 12, 1.0, 0, 0, 1.0, 0, 0, 1.0, 1.0, 36,
         0.5, 0.0, 24.0 / 36.0},
        {"envelope half way", 0.25, 0.1, 0, 0, 0.5, 0, 0, 1.0, 0, 0.75, 0.6, 18, 0.5, 0.5, 0.5},
        {"wheel pulls below zero", 0.2, 0.3, 10, 0, 0, -1.0, 0, 0, 1.0, 0.0, 0.0, 0, -0.2, -0.3,
         -10.0 / 36.0},
        {"sources sum", 0.1, 0.1, 3, 0.1, 0.1, 0.1, 1.0, 1.0, 1.0, 0.4, 0.4, 3 + 36 * 0.3, 0.3, 0.3,
         0.3},
    };
    for (const auto& c : cases)
    {
        ModBases base;
        base.position = c.basePos;
        base.resonance = c.baseRes;
        base.driveDb = c.baseDrive;
        ModDepths d;
        d.lfoToPos = d.lfoToRes = d.lfoToDrv = c.lfoDepth;
        d.envToPos = d.envToRes = d.envToDrv = c.envDepth;
        d.wheelToPos = d.wheelToRes = d.wheelToDrv = c.wheelDepth;
        // compute takes the envelope before the LFO, while the table lists the LFO first.
        const auto t = ModTargets::compute (base, d, c.env, c.lfo, c.wheel, 60.0, 48000.0);
        EXPECT_NEAR (t.position, c.pos, 1e-12) << c.what;
        EXPECT_NEAR (t.resonance, c.res, 1e-12) << c.what;
        EXPECT_NEAR (t.driveDb, c.drive, 1e-12) << c.what;
        EXPECT_NEAR (t.displayPosition, c.showPos, 1e-12) << c.what;
        EXPECT_NEAR (t.displayResonance, c.showRes, 1e-12) << c.what;
        EXPECT_NEAR (t.displayDrive, c.showDrive, 1e-12) << c.what;
    }
}
