#include "engine/WavetableLanes.h"

#include "support/BuiltWavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using tolvakor::DraskBank;
using tolvakor::WavetableLanes;
using tolvakor::WavetableOscillator;
using Target = DraskBank::Target;
constexpr int kLanes = WavetableLanes::kLanes;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The sums are formed in another order than the scalar read's: a few units in the last place
// of values around 1.
constexpr double tolerance = 1e-14;

WavetableOscillator boundOscillator (double position)
{
    WavetableOscillator osc;
    osc.table = &tolvakor::testing::builtWavetable();
    osc.sampleRate = 48000.0;
    osc.position = position;
    return osc;
}

// Every copy k of `count` reads what the scalar read gives for its phase and level, among the
// others and as a copy read alone.
void expectScalarReads (const WavetableLanes& lanes, const WavetableOscillator& osc,
                        const double (&phase)[kLanes], const double (&level)[kLanes], int count)
{
    double out[kLanes];
    lanes.process (osc, phase, level, out, count);
    for (int k = 0; k < count; ++k)
    {
        const double expected = osc.processAtLevel (phase[k], level[k]);
        ASSERT_NEAR (out[k], expected, tolerance)
            << "copy " << k << " of " << count << ", phase " << phase[k] << ", level " << level[k]
            << ", position " << osc.position;
        ASSERT_NEAR (lanes.processOne (osc, phase[k], level[k]), expected, tolerance)
            << "alone, phase " << phase[k] << ", level " << level[k] << ", position "
            << osc.position;
    }
}

std::vector<Target> targets()
{
    std::vector<Target> all;
    for (int t = 0; t < static_cast<int> (Target::numTargets); ++t)
        if (t <= static_cast<int> (DraskBank::bestSupportedTarget()))
            all.push_back (static_cast<Target> (t));
    return all;
}
} // namespace

TEST (WavetableLanes, EveryCopyReadsWhatItsOwnScalarReadGivesOnEveryInstructionSet)
{
    // Phases anywhere in the cycle and around its wrap (where the six taps cross its end),
    // levels between and on the levels, positions across the frames and on both ends.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (const auto target : targets())
    {
        WavetableLanes lanes;
        lanes.prepare (target);
        for (double position : {0.0, 0.2, 1.0 / 3.0, 0.75, 1.0})
        {
            const auto osc = boundOscillator (position);
            for (int round = 0; round < 400; ++round)
            {
                double phase[kLanes], level[kLanes];
                for (int k = 0; k < kLanes; ++k)
                {
                    const double u = unit (random);
                    phase[k] =
                        round % 4 == 0 ? (k < 4 ? u * 4.0 / 2048.0 : 1.0 - u * 7.0 / 2048.0) : u;
                    level[k] =
                        round % 5 == 0 ? std::floor (unit (random) * 11.0) : unit (random) * 10.0;
                }
                expectScalarReads (lanes, osc, phase, level, 1 + round % 7);
            }
        }
    }
}

TEST (WavetableLanes, PhasesAndLevelsOutsideTheirRangeReadAsTheScalarReadDoes)
{
    // Phases past either end wrap, a NaN phase reads phase 0; levels below 0 or NaN read the
    // brightest level, above 10 the dullest; the cycle's exact end reads like its start.
    const double phase[kLanes] = {-0.25, 1.0, 3.75, notANumber, 1.0 - 1e-17, -1e-300, 0.0, 0.5};
    const double level[kLanes] = {-3.0, notANumber, 12.0, 2.5, 9.99, 10.0, 0.0, -0.0};
    for (const auto target : targets())
    {
        WavetableLanes lanes;
        lanes.prepare (target);
        expectScalarReads (lanes, boundOscillator (0.4), phase, level, 7);
    }
}

TEST (WavetableLanes, IsSilentUntilABuiltTableIsBound)
{
    WavetableLanes lanes;
    lanes.prepare (DraskBank::bestSupportedTarget());
    WavetableOscillator osc;
    const double phase[kLanes] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    const double level[kLanes] = {1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5};
    double out[kLanes];
    lanes.process (osc, phase, level, out, 7);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (out[k], 0.0);
        EXPECT_EQ (lanes.processOne (osc, phase[k], level[k]), 0.0);
    }
}
