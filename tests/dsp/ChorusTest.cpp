#include "dsp/Chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using tolvakor::Chorus;

namespace
{
Chorus preparedChorus (double fs, bool stereo, double depth, double mix)
{
    Chorus chorus;
    chorus.prepare (fs);
    chorus.on = true;
    chorus.stereo = stereo;
    chorus.depth = depth;
    chorus.mix = mix;
    chorus.rateHz = 0.5;
    return chorus;
}

double input (int n) { return std::sin (0.013 * n) + 0.3 * std::sin (0.11 * n); }

// What the chorus must make of (l, r) at the sweep's phase, its lines as `left` and `right`
// (this sample already written): the plain reads of its four taps at their swept delays, mixed
// in.
void plainTaps (const Chorus& chorus, const tolvakor::DelayLine& left,
                const tolvakor::DelayLine& right, double phase, double& l, double& r)
{
    constexpr double twoPi = 6.283185307179586;
    const double base = Chorus::baseSeconds * chorus.sampleRate;
    const double swing = Chorus::swingSeconds * chorus.sampleRate * chorus.depth;
    const auto sweep = tolvakor::CycleSine::of (phase);
    const double s = swing * (chorus.directSweep ? std::sin (twoPi * phase) : sweep.sine);
    const double c = swing * (chorus.directSweep ? std::cos (twoPi * phase) : sweep.cosine);
    const bool stereo = chorus.stereo;
    const double wetL = stereo ? 0.5 * (left.read (base + s) + left.read (base + c))
                               : 0.5 * (left.read (base + s) + right.read (base + c));
    const double wetR = stereo ? 0.5 * (right.read (base - s) + right.read (base - c))
                               : 0.5 * (right.read (base + s) + left.read (base + c));
    l += chorus.mix * (wetL - l);
    r += chorus.mix * (wetR - r);
}
} // namespace

TEST (Chorus, LinesAreSizedFromTheRate)
{
    Chorus chorus;
    chorus.prepare (48000.0);
    EXPECT_EQ (chorus.left.length(), 2408);
    EXPECT_EQ (chorus.right.length(), 2408);
    chorus.prepare (44100.0);
    EXPECT_EQ (chorus.left.length(), 2213);
}

TEST (Chorus, MonoKeepsIdenticalInputsIdenticalAndStereoSplitsThem)
{
    for (bool stereo : {false, true})
    {
        auto chorus = preparedChorus (48000.0, stereo, 1.0, 0.5);
        double largestDifference = 0.0;
        for (int n = 0; n < 48000; ++n)
        {
            double l = input (n), r = input (n);
            chorus.process (l, r);
            largestDifference = std::max (largestDifference, std::fabs (l - r));
        }
        if (stereo)
            EXPECT_GT (largestDifference, 0.05);
        else
            EXPECT_EQ (largestDifference, 0.0);
    }
}

TEST (Chorus, DepthZeroIsAPlainTwelveMillisecondDelayAtFullMix)
{
    constexpr double fs = 48000.0;
    auto chorus = preparedChorus (fs, true, 0.0, 1.0);
    const int delay = static_cast<int> (0.012 * fs);
    for (int n = 0; n < 4000; ++n)
    {
        double l = input (n), r = -input (n);
        chorus.process (l, r);
        if (n > delay + 4)
        {
            EXPECT_NEAR (l, input (n - delay), 1e-9) << n;
            EXPECT_NEAR (r, -input (n - delay), 1e-9) << n;
        }
    }
}

TEST (Chorus, MixZeroSkipsTheChorusAndHoldsItsPhaseButStillFillsTheLines)
{
    auto chorus = preparedChorus (48000.0, false, 0.5, 0.0);
    for (int n = 0; n < 1000; ++n)
    {
        double l = input (n), r = 0.5 * input (n);
        chorus.process (l, r);
        EXPECT_EQ (l, input (n));
        EXPECT_EQ (r, 0.5 * input (n));
    }
    EXPECT_EQ (chorus.phase, 0.0);
    EXPECT_NEAR (chorus.left.read (10.0), input (989), 1e-12);
}

TEST (Chorus, RelockTakesThePhaseFromTheRateAndTime)
{
    Chorus chorus;
    chorus.prepare (48000.0);
    chorus.relock (0.4, 3.0);
    EXPECT_NEAR (chorus.phase, 0.2, 1e-12);
    chorus.relock (0.5, -0.5);
    EXPECT_NEAR (chorus.phase, 0.75, 1e-12);
}

TEST (Chorus, EachTapIsThePlainReadOfItsLineAtItsSweptDelay)
{
    // The four taps' weights are made side by side; each must still be the plain read of its
    // line, bit for bit: stereo reads each side's own line (the right swinging opposite), mono
    // crosses the lines. The input differs between the sides so a crossed line shows. The sweep
    // is the library's sincos or the cheaper polynomial, as chosen, and the taps are made one
    // after another, side by side in pairs or (where the CPU has AVX2) in one register.
    const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
    for (int run = 0; run < (avx2 ? 12 : 8); ++run)
    {
        const bool stereo = (run & 1) != 0, directSweep = (run & 2) != 0;
        auto chorus = preparedChorus (48000.0, stereo, 0.8, 0.6);
        chorus.directSweep = directSweep;
        chorus.scalarTaps = run / 4 == 1;
        if (run / 4 == 2)
            chorus.quadTaps = tolvakor::chorusquad::runAvx2;
        tolvakor::DelayLine left, right;
        left.resize (chorus.left.length());
        right.resize (chorus.right.length());
        for (int n = 0; n < 6000; ++n)
        {
            double l = input (n), r = 0.7 * input (n + 500);
            left.write (l);
            right.write (r);
            const double phase = chorus.phase + chorus.rateHz / chorus.sampleRate;
            double expectedL = l, expectedR = r;
            plainTaps (chorus, left, right, phase, expectedL, expectedR);
            chorus.process (l, r);
            ASSERT_EQ (l, expectedL) << "sample " << n << ", run " << run;
            ASSERT_EQ (r, expectedR) << "sample " << n << ", run " << run;
        }
    }
}

TEST (Chorus, ItsCheaperSweepStaysOnTheLibrarysThroughALongSweep)
{
    // Twenty seconds at 192 kHz at full depth, both modes: the polynomial sweep and the library's
    // sincos give the same output within far less than the float output's last bit, and do not
    // part as the phase turns.
    constexpr double fs = 192000.0;
    for (bool stereo : {false, true})
    {
        auto fast = preparedChorus (fs, stereo, 1.0, 0.7);
        auto direct = preparedChorus (fs, stereo, 1.0, 0.7);
        fast.rateHz = direct.rateHz = 3.7;
        direct.directSweep = true;
        double largest = 0.0;
        for (int n = 0; n < 20 * 192000; ++n)
        {
            double l1 = input (n), r1 = 0.5 * input (n + 7);
            double l2 = l1, r2 = r1;
            fast.process (l1, r1);
            direct.process (l2, r2);
            largest = std::max ({largest, std::fabs (l1 - l2), std::fabs (r1 - r2)});
        }
        EXPECT_LT (largest, 1e-12) << (stereo ? "stereo" : "mono");
    }
}

TEST (Chorus, TapsSideBySideMatchTheTapsOneAfterAnotherAtTheLinesEnds)
{
    // Depths far beyond the knob's range push the swept delays past both ends of the lines, where
    // the places are held; both ways of making the taps must still agree bit for bit, through the
    // ring's wrap, at 44.1 and 96 kHz, in both modes; in two SSE2 pairs and, where the CPU has
    // AVX2, in one register.
    const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
    for (double fs : {44100.0, 96000.0})
        for (bool stereo : {false, true})
            for (double depth : {3.0, 7.0})
            {
                auto pairs = preparedChorus (fs, stereo, depth, 0.9);
                auto quad = preparedChorus (fs, stereo, depth, 0.9);
                auto oneByOne = preparedChorus (fs, stereo, depth, 0.9);
                pairs.rateHz = quad.rateHz = oneByOne.rateHz = 7.9;
                oneByOne.scalarTaps = true;
                if (avx2)
                    quad.quadTaps = tolvakor::chorusquad::runAvx2;
                for (int n = 0; n < 12000; ++n)
                {
                    double l1 = input (n), r1 = -0.6 * input (n + 31);
                    double l2 = l1, r2 = r1, l3 = l1, r3 = r1;
                    pairs.process (l1, r1);
                    quad.process (l3, r3);
                    oneByOne.process (l2, r2);
                    ASSERT_EQ (l1, l2) << fs << " Hz, depth " << depth << ", sample " << n;
                    ASSERT_EQ (r1, r2) << fs << " Hz, depth " << depth << ", sample " << n;
                    ASSERT_EQ (l3, l2)
                        << "AVX2, " << fs << " Hz, depth " << depth << ", sample " << n;
                    ASSERT_EQ (r3, r2)
                        << "AVX2, " << fs << " Hz, depth " << depth << ", sample " << n;
                }
            }
}

TEST (Chorus, ItsSweepFollowsEveryChangeOfItsPhaseAndRate)
{
    // Whatever moves or sets the phase or the rate between samples (a new rate, whose step the
    // chorus keeps, the transport's re-lock, silence turning the phase on its own, a reset)
    // must leave the phase and the output exactly what stepping the phase sample by sample
    // gives, through many wraps at a fast rate.
    struct Event
    {
        int at;
        const char* what;
    };
    const Event events[] = {{10, "rate"},   {53, "relock"}, {90, "silence"}, {131, "sound"},
                            {170, "reset"}, {171, "rate"},  {400, "slow"}};
    for (const double fs : {44100.0, 48000.0})
        for (const bool stereo : {false, true})
        {
            auto chorus = preparedChorus (fs, stereo, 0.9, 0.7);
            chorus.rateHz = 3001.0;
            tolvakor::DelayLine left, right;
            left.resize (chorus.left.length());
            right.resize (chorus.right.length());
            double phase = chorus.phase;
            bool sounding = true;
            int wraps = 0;
            for (int n = 0; n < 600; ++n)
            {
                for (const auto& e : events)
                {
                    if (e.at != n)
                        continue;
                    const std::string what = e.what;
                    if (what == "rate")
                        chorus.rateHz = 2000.0 + 7.0 * n;
                    else if (what == "relock")
                        chorus.relock (chorus.rateHz, 1.2345);
                    else if (what == "reset")
                        chorus.phase = 0.0;
                    else if (what == "slow")
                        chorus.rateHz = 0.4;
                    sounding = what != "silence";
                    phase = chorus.phase;
                }
                const double step = chorus.rateHz / fs;
                const double before = phase;
                phase += step;
                if (phase >= 1.0)
                    phase -= std::floor (phase);
                wraps += phase < before;
                if (!sounding)
                {
                    chorus.advance();
                    ASSERT_EQ (chorus.phase, phase) << "sample " << n;
                    continue;
                }
                double l = input (n), r = 0.7 * input (n + 500);
                left.write (l);
                right.write (r);
                double expectedL = l, expectedR = r;
                plainTaps (chorus, left, right, phase, expectedL, expectedR);
                chorus.process (l, r);
                ASSERT_EQ (chorus.phase, phase) << "sample " << n << " at " << fs;
                ASSERT_EQ (l, expectedL) << "sample " << n << " at " << fs;
                ASSERT_EQ (r, expectedR) << "sample " << n << " at " << fs;
            }
            EXPECT_GT (wraps, 20);
        }
}
