/*
 * Checks the sub oscillator from its wavetable bank up to its driven output. The bank is a run of
 * band-limited triangle tables, each level holding about half the harmonics of the one before, and
 * the pitch picks the position between levels. The tests look at the tables themselves, at that
 * choice, at the loudness match with the sine, at the phase for octave division and at the
 * saturator. The bank is built once and shared; a test that needs other settings works on its own
 * copy.
 */
#include "engine/SubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using tolvakor::SubOscillator;

namespace
{
const SubOscillator& bankOscillator()
{
    // The static is filled on first use and handed out as const, so a test can't alter the
    // oscillator that the others read.
    static SubOscillator sub = []
    {
        SubOscillator s;
        s.buildBank();
        s.waveform = SubOscillator::triangleWave;
        return s;
    }();
    return sub;
}

double rmsOfLevel (const SubOscillator& sub, int level)
{
    double sum = 0.0;
    for (int t = 0; t < SubOscillator::tableSize; ++t)
    {
        // Levels lie one after another in a single array, so sample t of a level is found at level
        // * tableSize + t.
        const double v = sub.bank[static_cast<size_t> (level * SubOscillator::tableSize + t)];
        sum += v * v;
    }
    return std::sqrt (sum / SubOscillator::tableSize);
}

// Amplitude of harmonic n of one level, by correlation with a sine.
double harmonic (const SubOscillator& sub, int level, int n)
{
    double sum = 0.0;
    for (int t = 0; t < SubOscillator::tableSize; ++t)
        sum += static_cast<double> (
                   sub.bank[static_cast<size_t> (level * SubOscillator::tableSize + t)]) *
               std::sin (6.283185307179586 * n * t / SubOscillator::tableSize);
    // Over a whole cycle a sine of amplitude A correlates to A * tableSize / 2, which this factor
    // undoes. The sign is kept, so a harmonic in opposite phase comes out negative.
    return 2.0 * sum / SubOscillator::tableSize;
}
} // namespace

TEST (SubOscillator, BankLevelsHoldTheirOddHarmonicsAtTheRmsOfASine)
{
    const auto& sub = bankOscillator();
    ASSERT_TRUE (sub.hasBank());
    for (int level = 0; level < 10; ++level)
    {
        EXPECT_NEAR (rmsOfLevel (sub, level), 1.0 / std::sqrt (2.0), 1e-6) << level;
        // The top harmonic halves with each level: 1023 at level 0, 3 at level 8 and 1 at level 9,
        // which leaves a plain sine there. That is why the ratios for harmonics 3 and 5 are
        // checked only where they exist.
        const int top = 1023 >> level;
        const auto fundamental = harmonic (sub, level, 1);
        EXPECT_GT (fundamental, 0.0) << "sine phase: rising from zero";
        if (top >= 3)
        {
            // In a triangle the odd harmonics fall with the square of their number and alternate
            // in sign, so the third is negative and the fifth positive.
            EXPECT_NEAR (harmonic (sub, level, 3) / fundamental, -1.0 / 9.0, 1e-5) << level;
        }
        if (top >= 5)
        {
            EXPECT_NEAR (harmonic (sub, level, 5) / fundamental, 1.0 / 25.0, 1e-5) << level;
        }
        EXPECT_NEAR (harmonic (sub, level, 2), 0.0, 1e-6) << "no even harmonics";
        // Shifting 1023 down gives one less than a power of two, so top is odd here and top + 2 is
        // the next odd harmonic, the first one a leaky table would hold.
        EXPECT_NEAR (harmonic (sub, level, top + 2), 0.0, 1e-6) << "nothing above " << top;
    }
    EXPECT_EQ (rmsOfLevel (sub, 10), 0.0) << "the last level is silent";
    // Level 0 is close to an ideal triangle: zero at the start, peak a quarter in.
    EXPECT_NEAR (sub.bank[0], 0.0, 1e-6);
    // A triangle's RMS is its peak over the root of 3, so an RMS of 1 / sqrt (2) needs a peak of
    // about 1.2247. The tolerance is wide because a finite set of harmonics rounds off the tip.
    EXPECT_NEAR (sub.bank[512], std::sqrt (3.0) / std::sqrt (2.0), 2e-3);
}

TEST (SubOscillator, LevelFollowsHowManyHarmonicsFitBelowNyquist)
{
    SubOscillator sub = bankOscillator();
    sub.sampleRate = 48000.0;
    struct Case
    {
        double hz;
        double position;
    };
    // These fit 1 + log2 (1023 * hz / 24000), held to 0..10. At 2000 Hz that is 1 + log2 (85.25),
    // about 7.413, and level 7 tops out at harmonic 7, or 14000 Hz, under Nyquist. At 11.73 Hz the
    // result is 0, and lower, zero and negative frequencies stay there.
    const Case cases[] = {
        {2000.0, 7.0 + 0.413}, {11.73, 0.0},    {23.46, 1.0}, {46.92, 2.0}, {5.0, 0.0}, {0.0, 0.0},
        {-5.0, 0.0},           {24000.0, 10.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (sub.levelPosition (c.hz), c.position, 1e-3) << c.hz;
}

TEST (SubOscillator, SineAndTriangleHaveEqualRmsAcrossTheRange)
{
    SubOscillator sub = bankOscillator();
    sub.sampleRate = 48000.0;
    for (double hz : {30.0, 110.0, 440.0, 2000.0, 5000.0})
    {
        double sine = 0.0, triangle = 0.0;
        // One second of a whole-number frequency is a whole number of cycles, so no partial cycle
        // tilts either RMS.
        const int n = 48000;
        for (int i = 0; i < n; ++i)
        {
            const auto p = std::fmod (i * hz / 48000.0, 1.0);
            sub.waveform = SubOscillator::sineWave;
            sine += std::pow (sub.wave (p, hz), 2.0);
            sub.waveform = SubOscillator::triangleWave;
            triangle += std::pow (sub.wave (p, hz), 2.0);
        }
        EXPECT_NEAR (std::sqrt (triangle / n), std::sqrt (sine / n), 0.01) << hz;
    }
}

TEST (SubOscillator, OctaveDownCrossesZeroRisingOnEverySecondFundamentalCycle)
{
    for (int divisor : {1, 2})
    {
        SubOscillator sub = bankOscillator();
        sub.divisor = divisor;
        sub.waveform = SubOscillator::sineWave;
        // A fundamental of 110.3 Hz at 48 kHz, counted like the voice does.
        double phase = 0.0;
        std::int64_t cycles = 0;
        const double inc = 110.3 / 48000.0;
        double previous = 0.0;
        std::vector<std::int64_t> crossingCycles;
        for (int i = 0; i < 48000; ++i)
        {
            phase += inc;
            bool wrapped = false;
            if (phase >= 1.0)
            {
                phase -= 1.0;
                ++cycles;
                wrapped = true;
            }
            // Takes the phase straight from phaseFor and applies a sine here, so the timing is
            // judged without the tables or the saturator.
            const auto v = std::sin (6.283185307179586 * sub.phaseFor (phase, cycles));
            // Asking for a strictly negative previous value counts a crossing once, even when a
            // sample falls exactly on zero.
            if (i > 0 && previous < 0.0 && v >= 0.0)
            {
                EXPECT_TRUE (wrapped) << "a rising crossing sits on a cycle start";
                crossingCycles.push_back (cycles);
            }
            previous = v;
        }
        ASSERT_GT (crossingCycles.size(), 10u);
        for (size_t k = 1; k < crossingCycles.size(); ++k)
            EXPECT_EQ (crossingCycles[k] - crossingCycles[k - 1], divisor);
        if (divisor == 2)
        {
            // Even spacing alone would also accept a sub that starts on odd cycles, half a sub
            // cycle out, so the first crossing is checked too.
            EXPECT_EQ (crossingCycles.front() % 2, 0)
                << "the sub starts where an even cycle starts";
        }
    }
}

TEST (SubOscillator, DriveRunsFromNearlyLinearToSaturatedAndKeepsAFullScaleSample)
{
    SubOscillator sub = bankOscillator();
    sub.prepare (48000.0);
    sub.levelGain = 1.0;
    EXPECT_DOUBLE_EQ (sub.saturator.a, 0.395);
    struct Case
    {
        double fraction;
        double drive;
    };
    // The amount maps linearly from 0.2 to 1.5: 0.15 gives 0.2 + 0.15 * 1.3 = 0.395, the value
    // found after prepare above. Amounts outside 0..1 stop at the ends.
    const Case cases[] = {{0.0, 0.2}, {0.15, 0.395}, {1.0, 1.5}, {-1.0, 0.2}, {2.0, 1.5}};
    for (const auto& c : cases)
    {
        sub.setDriveAmount (c.fraction);
        EXPECT_NEAR (sub.saturator.a, c.drive, 1e-12) << c.fraction;
    }
    // A slow sine at drive 0.2 is nearly untouched; at 1.5 its peak stays at 1 but it fattens.
    for (double fraction : {0.0, 1.0})
    {
        sub.prepare (48000.0);
        sub.waveform = SubOscillator::sineWave;
        sub.setDriveAmount (fraction);
        double peak = 0.0, sum = 0.0;
        const int n = 48000;
        for (int i = 0; i < n; ++i)
        {
            const auto y = sub.process (std::fmod (i * 50.0 / 48000.0, 1.0), 50.0);
            peak = std::max (peak, std::fabs (y));
            sum += y * y;
        }
        // The peak is held at 1 for both drives, so the higher RMS at full drive comes from a
        // fuller wave shape and not from more gain.
        EXPECT_NEAR (peak, 1.0, 1e-3) << fraction;
        const auto rms = std::sqrt (sum / n);
        if (fraction == 0.0)
        {
            EXPECT_NEAR (rms, 1.0 / std::sqrt (2.0), 0.005);
        }
        else
        {
            EXPECT_GT (rms, 0.75);
        }
    }
}

TEST (SubOscillator, FrequencyForEachDivisorIsTheQuotientToTheBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The subnormals show up rounding: three times the smallest one, divided by 2, must round to
    // twice the smallest. Multiplying by a rounded 1/3 in place of dividing by 3 could differ in
    // the last bit.
    const double values[] = {0.0,
                             -0.0,
                             27.5,
                             440.0,
                             12345.678901234567,
                             std::numeric_limits<double>::denorm_min(),
                             3.0 * std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             -55.0,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN()};
    SubOscillator sub;
    for (const int divisor : {1, 2, 3, 4})
    {
        sub.divisor = divisor;
        for (const double f : values)
        {
            const double expected = f / divisor;
            const double got = sub.frequencyFor (f);
            std::uint64_t a, b;
            std::memcpy (&a, &expected, sizeof a);
            std::memcpy (&b, &got, sizeof b);
            // NaN is checked by kind, as its bits may differ; the other results compare as
            // integers, so -0.0 must keep its sign.
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (got)) << f << " / " << divisor;
            else
                EXPECT_EQ (a, b) << f << " / " << divisor;
        }
    }
}
