/*
 * Compares the pitch ratio, stereo gains and level factor that updateUnison() derives with the
 * same values worked out from a position table. The count, detune and spread fields must be set
 * before the call, since it computes the per-element results from them. Positions run from -1 to 1
 * and drive both detune and pan, so an element to the left is also the flatter one.
 */
#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::Voice;

TEST (UnisonLayout, PositionsRatiosPansAndGainsForOneToSevenVoices)
{
    const double detune = 20.0, spread = 0.5;
    // Positions of the sounding elements, centre first, then alternately left and right.
    const std::vector<std::vector<double>> positions = {
        {0.0},
        {0.0, -1.0},
        {0.0, -1.0, 1.0},
        {0.0, -0.5, 0.5, -1.0},
        {0.0, -0.5, 0.5, -1.0, 1.0},
        {0.0, -1.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0, 2.0 / 3.0, -1.0},
        {0.0, -1.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0, 2.0 / 3.0, -1.0, 1.0},
    };
    for (int n = 1; n <= 7; ++n)
    {
        Voice voice;
        voice.unisonCount = n;
        voice.unisonDetune = detune;
        voice.unisonSpread = spread;
        voice.updateUnison();
        // Scaling by one over the root of n keeps the summed power of n unrelated voices level:
        // four voices give 0.5.
        EXPECT_NEAR (voice.unisonNorm, 1.0 / std::sqrt (double (n)), 1e-12) << n;
        for (int k = 0; k < n; ++k)
        {
            const double q = n == 1 ? 0.0 : positions[size_t (n - 1)][size_t (k)];
            const auto& e = voice.unison[size_t (k)];
            const double p = q * spread;
            // With n = 4 and k = 3, q is -1: the ratio is 2^(-20/1200), about 0.9885, and p is
            // -0.5, giving gains of about 0.866 left and 0.5 right.
            EXPECT_NEAR (e.ratio, std::pow (2.0, q * detune / 1200.0), 1e-12) << n << " " << k;
            EXPECT_NEAR (e.gainL, std::sqrt ((1.0 - p) / 2.0), 1e-12) << n << " " << k;
            EXPECT_NEAR (e.gainR, std::sqrt ((1.0 + p) / 2.0), 1e-12) << n << " " << k;
            EXPECT_NEAR (e.gainL * e.gainL + e.gainR * e.gainR, 1.0, 1e-12); // constant power
        }
    }
}

TEST (UnisonLayout, FullSpreadPansTheOutermostVoicesHardAndCentreStaysCentred)
{
    Voice voice;
    voice.unisonCount = 3;
    voice.unisonDetune = 50.0;
    voice.unisonSpread = 1.0;
    voice.updateUnison();
    EXPECT_NEAR (voice.unison[0].gainL, 0.7071, 1e-4);
    EXPECT_NEAR (voice.unison[0].gainR, 0.7071, 1e-4);
    // Position -1 at full spread puts p at -1, so the right gain is the root of zero.
    EXPECT_NEAR (voice.unison[1].gainL, 1.0, 1e-12);
    EXPECT_NEAR (voice.unison[1].gainR, 0.0, 1e-12);
    EXPECT_NEAR (voice.unison[2].gainR, 1.0, 1e-12);
    EXPECT_NEAR (voice.unison[1].ratio, std::pow (2.0, -50.0 / 1200.0), 1e-12);
}
