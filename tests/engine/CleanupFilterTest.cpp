/*
 * Measures the filter by its output: gainDb runs a sine through a copy of a prepared filter, and
 * the tests compare the level with an ideal Butterworth curve or with bounds around the tracked
 * note. Other tests step two filters side by side, to hold the rational gains to the direct
 * tangent and paired channels to one-by-one processing. Where samples are filtered, update sets
 * the cutoff before process or processPair takes the same sample.
 */
#include "engine/CleanupFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using tolvakor::CleanupFilter;

namespace
{
constexpr double kPi = 3.141592653589793;

// Steady-state gain in dB of the left channel for a sine at hz, with the cutoff held on noteHz.
double gainDb (CleanupFilter filter, double hz, double noteHz)
{
    const auto fs = filter.rate;
    // The filter comes in by value, so the caller's filter is unchanged from one measurement to
    // the next. One second passes before anything is summed, which lets the start-up transient die
    // away.
    const int settle = static_cast<int> (fs);
    const int measure = static_cast<int> (fs / 2);
    double in = 0.0, out = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        filter.update (noteHz, false);
        const auto x = std::sin (2.0 * kPi * hz * n / fs);
        const auto y = filter.process (x, 0);
        if (n >= settle)
        {
            in += x * x;
            out += y * y;
        }
    }
    // Both sums are of squares, hence 10 and not 20 times the logarithm; equal sums give 0 dB.
    return 10.0 * std::log10 (out / in);
}

// Ideal two-pole Butterworth high-pass magnitude, bilinear with prewarp.
double butterworthDb (double hz, double fc, double fs)
{
    // The bilinear transform bends the frequency axis by tan, so this ratio of tangents stands for
    // hz / fc. At hz = fc, w is 1 and the gain is 10 log10 (1/2) = -3.01 dB.
    const auto w = std::tan (kPi * hz / fs) / std::tan (kPi * fc / fs);
    return 10.0 * std::log10 (std::pow (w, 4.0) / (1.0 + std::pow (w, 4.0)));
}
} // namespace

TEST (CleanupFilter, FixedModeIsAButterworthHighPassAtTheSetFrequency)
{
    CleanupFilter filter;
    filter.prepare (48000.0, 80.0, false);
    for (double hz : {20.0, 40.0, 80.0, 160.0, 1000.0})
        EXPECT_NEAR (gainDb (filter, hz, 440.0), butterworthDb (hz, 80.0, 48000.0), 0.05) << hz;
    EXPECT_NEAR (gainDb (filter, 80.0, 1000.0), -3.01, 0.05) << "Fixed mode ignores the note";
}

TEST (CleanupFilter, TrackModeNotchesTheNoteAndHighPassesTwoSemitonesBelow)
{
    CleanupFilter filter;
    filter.prepare (48000.0, 80.0, true);
    // The silent flag puts the cutoff on 55 Hz at once, so the copies that gainDb takes start
    // there and do not glide.
    filter.update (55.0, true);
    // Two semitones are a sixth of an octave: 55 Hz x 0.8909 = 49.0 Hz.
    EXPECT_NEAR (filter.highPassCutoff, 55.0 * std::pow (2.0, -1.0 / 6.0), 1e-9);
    EXPECT_LT (gainDb (filter, 55.0, 55.0), -40.0) << "the note itself is removed";
    EXPECT_NEAR (gainDb (filter, 2000.0, 55.0), 0.0, 0.05) << "well above, nothing changes";
    // An ideal two-pole Butterworth at 49 Hz gives about -11.98 dB at 25 Hz, so the bound leaves a
    // little for the notch to add.
    EXPECT_LT (gainDb (filter, 25.0, 55.0), -12.0);
}

TEST (CleanupFilter, CutoffGlidesWhileSoundingAndJumpsInSilence)
{
    constexpr double fs = 48000.0;
    CleanupFilter filter;
    filter.prepare (fs, 80.0, true);
    filter.update (55.0, true);
    EXPECT_EQ (filter.cutoff, 55.0);
    // 960 updates: on the way from 55 to 110 Hz the cutoff covers 49.5 Hz and stands at 104.5 Hz.
    for (int i = 0; i < static_cast<int> (0.020 * fs); ++i)
        filter.update (110.0, false);
    EXPECT_NEAR (filter.cutoff, 55.0 + 0.9 * 55.0, 1e-6) << "90 % of the glide after 20 ms";
    filter.update (220.0, true);
    EXPECT_EQ (filter.cutoff, 220.0) << "after silence it starts on the new note";
    filter.update (1e6, true);
    // The cutoff is held at 0.45 of the rate, 21600 Hz here, short of half the rate, where tan (pi
    // fc / fs) has its pole.
    EXPECT_EQ (filter.cutoff, 0.45 * fs);
}

TEST (CleanupFilter, RationalGainsFollowAGlidingNoteAsTheLibrarysTanDoes)
{
    // A note sweeping over the whole range in both modes and at two rates: the sections' gains
    // from the rational function keep the output on the library's tan's far below the float
    // output's last bit.
    for (bool track : {false, true})
        for (double fs : {44100.0, 192000.0})
        {
            CleanupFilter direct, rational;
            direct.prepare (fs, 120.0, track);
            rational.prepare (fs, 120.0, track);
            rational.directTangent = false;
            double largest = 0.0;
            for (int n = 0; n < 40000; ++n)
            {
                // Eight octaves, from 30 Hz to just under 7680 Hz: past an eighth of the rate at
                // 44100 Hz (5512 Hz), but not at 192000 Hz.
                const double note = 30.0 * std::pow (2.0, 8.0 * n / 40000.0);
                direct.update (note, false);
                rational.update (note, false);
                const double x = std::sin (0.05 * n) + 0.5 * std::sin (0.0031 * n);
                largest =
                    std::max (largest, std::fabs (direct.process (x, 0) - rational.process (x, 0)));
            }
            EXPECT_LT (largest, 1e-12) << (track ? "track" : "fixed") << ", " << fs;
        }
}

TEST (CleanupFilter, BothChannelsAsAPairGiveTheBitsOfOneAfterTheOther)
{
    // A gliding note and a different signal per channel, through both modes, with silences that
    // let the cutoff jump.
    struct Case
    {
        bool track;
        double rate;
        double highestNote; // Hz; past an eighth of the rate the gains leave the rational range
    };
    for (const auto& c : {Case {true, 48000.0, 340.0}, Case {false, 44100.0, 340.0},
                          Case {true, 192000.0, 340.0}, Case {true, 48000.0, 9000.0}})
    {
        CleanupFilter oneByOne, paired;
        oneByOne.prepare (c.rate, 80.0, c.track);
        paired.prepare (c.rate, 80.0, c.track);
        paired.directTangent = oneByOne.directTangent = false;
        paired.pairedChannels = true;
        int differing = 0;
        for (int n = 0; n < 20000; ++n)
        {
            // True for samples 6000 to 8999 and 15000 to 17999.
            const bool silent = (n / 3000) % 3 == 2;
            const double note = 40.0 + (c.highestNote - 40.0) * std::abs (std::sin (0.0003 * n));
            oneByOne.update (note, silent);
            paired.update (note, silent);
            double l = std::sin (2.0 * kPi * 55.0 * n / c.rate) + 0.3;
            double r = 0.7 * std::sin (2.0 * kPi * 97.0 * n / c.rate) - 0.2;
            // Both wanted values are taken first, because processPair overwrites l and r with its
            // outputs.
            const double wantL = oneByOne.process (l, 0), wantR = oneByOne.process (r, 1);
            paired.processPair (l, r);
            // A NaN compares unequal to everything, so it counts as a difference too.
            differing += l != wantL || r != wantR;
        }
        EXPECT_EQ (differing, 0) << (c.track ? "Track" : "Fixed") << " at " << c.rate;
        // Equal outputs could hide memories that have drifted apart and would show only later, so
        // the sections' state is compared as well.
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ (paired.sections[static_cast<std::size_t> (s)].s1,
                       oneByOne.sections[static_cast<std::size_t> (s)].s1)
                << s;
            EXPECT_EQ (paired.sections[static_cast<std::size_t> (s)].s2,
                       oneByOne.sections[static_cast<std::size_t> (s)].s2)
                << s;
            EXPECT_EQ (paired.sections[static_cast<std::size_t> (s)].bp,
                       oneByOne.sections[static_cast<std::size_t> (s)].bp)
                << s;
            const auto& p = paired.sections[static_cast<std::size_t> (s)];
            const auto& o = oneByOne.sections[static_cast<std::size_t> (s)];
            // Comparing bytes tells 0.0 from -0.0, which == takes as equal.
            EXPECT_EQ (std::memcmp (&p.g, &o.g, sizeof p.g), 0) << s;
            EXPECT_EQ (std::memcmp (&p.den, &o.den, sizeof p.den), 0) << s;
            EXPECT_EQ (p.k, o.k) << s;
        }
    }
}
