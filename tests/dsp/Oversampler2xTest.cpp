#include "dsp/Oversampler2x.h"
#include "dsp/Fft.h"
#include "engine/DraskChain.h"
#include "support/FftOfComplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Stage = tolvakor::Oversampler2x<97>;

// Both stages of the drask chain with the nonlinear core replaced by the identity.
struct TransparentChain
{
    Stage stage2x, stage4x;

    TransparentChain()
    {
        stage2x.reset();
        stage4x.reset();
    }

    double process (double x)
    {
        return stage2x.process (x, [this] (double v)
                                { return stage4x.process (v, [] (double u) { return u; }); });
    }
};

std::vector<double> transparentImpulseResponse (int length)
{
    TransparentChain chain;
    std::vector<double> response (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        response[static_cast<size_t> (n)] = chain.process (n == 0 ? 1.0 : 0.0);
    return response;
}
} // namespace

TEST (Oversampler2x, HalfBandTapsAreSymmetricAndSumToOneHalf)
{
    Stage stage;
    stage.buildCoefficients (44100.0);
    double sum = 0.0;
    for (int i = 0; i < Stage::kOddTaps; ++i)
    {
        sum += stage.coef[static_cast<size_t> (i)];
        EXPECT_DOUBLE_EQ (stage.coef[static_cast<size_t> (i)],
                          stage.coef[static_cast<size_t> (Stage::kOddTaps - 1 - i)]);
        // sin(m pi / 2) alternates in sign away from the centre.
        const int m = 2 * i - 47;
        EXPECT_EQ (stage.coef[static_cast<size_t> (i)] > 0.0, ((std::abs (m) - 1) / 2) % 2 == 0)
            << m;
    }
    EXPECT_NEAR (sum, 0.5, 1e-15);
    EXPECT_NEAR (stage.coef[23], 0.31766, 5e-6);
    EXPECT_NEAR (stage.coef[0], -5.6e-6, 0.1e-6);

    // The rate does not matter: every stage of every chain gets the same taps.
    Stage other;
    other.buildCoefficients (192000.0);
    EXPECT_EQ (other.coef, stage.coef);
}

TEST (Oversampler2x, BothStagesDelayAnImpulseBySeventyTwoHostSamples)
{
    const auto response = transparentImpulseResponse (200);
    int peak = 0;
    for (int n = 1; n < 200; ++n)
        if (std::abs (response[static_cast<size_t> (n)]) >
            std::abs (response[static_cast<size_t> (peak)]))
            peak = n;
    EXPECT_EQ (peak, tolvakor::DraskChain::kLatency);

    // Linear phase: the response is symmetric about sample 72.
    for (int m = 1; m <= 72; ++m)
        EXPECT_NEAR (response[static_cast<size_t> (72 - m)], response[static_cast<size_t> (72 + m)],
                     1e-12)
            << m;
    for (int n = 145; n < 200; ++n)
        EXPECT_EQ (response[static_cast<size_t> (n)], 0.0) << n;
}

TEST (Oversampler2x, HalfBandFilterPassesUpTo43PercentOfTheOuterRateAndRejectsItsImages)
{
    // H(f) = 0.5 + sum_i coef[i] cos(2 pi f m_i), f in cycles per inner (doubled) sample.
    Stage stage;
    const auto gainDb = [&] (double f)
    {
        double h = 0.5;
        for (int i = 0; i < Stage::kOddTaps; ++i)
            h += stage.coef[static_cast<size_t> (i)] *
                 std::cos (6.283185307179586 * f * (2 * i - 47));
        return 20.0 * std::log10 (std::abs (h) + 1e-300);
    };
    for (double f = 0.0; f <= 0.215; f += 0.0005)
        EXPECT_NEAR (gainDb (f), 0.0, 0.0002) << f;
    EXPECT_NEAR (gainDb (0.25), -6.0206, 0.001); // a half-band filter is half-way at a quarter
    for (double f = 0.285; f <= 0.5; f += 0.0005)
        EXPECT_LT (gainDb (f), -95.0) << f;
}

TEST (Oversampler2x, BothStagesTogetherHaveAFlatPassband)
{
    // Magnitude response of the transparent chain, from its impulse response.
    constexpr int order = 12, size = 1 << order;
    const auto response = transparentImpulseResponse (size);
    const auto spectrum = tolvakor::testing::transformed (
        tolvakor::Fft (order),
        std::vector<tolvakor::testing::Complex> (response.begin(), response.end()));

    for (int k = 0; k <= size / 2; ++k)
    {
        const double frequency = static_cast<double> (k) / size; // cycles per host sample
        const double gainDb =
            20.0 * std::log10 (std::abs (spectrum[static_cast<size_t> (k)]) + 1e-300);
        if (frequency <= 0.4) // 19.2 kHz at 48 kHz
        {
            EXPECT_NEAR (gainDb, 0.0, 0.001) << frequency;
        }
    }
    EXPECT_NEAR (std::abs (spectrum[0]), 1.0, 1e-12);
}

TEST (Oversampler2x, UpsamplingAloneInterpolatesASlowSine)
{
    // The inner stream of one stage is the input at twice the rate, 24 outer samples late.
    Stage stage;
    stage.reset();
    std::vector<double> inner;
    const double frequency = 0.05; // cycles per outer sample
    for (int n = 0; n < 400; ++n)
        stage.process (std::sin (6.283185307179586 * frequency * n),
                       [&] (double v)
                       {
                           inner.push_back (v);
                           return v;
                       });
    double worst = 0.0;
    for (size_t j = 100; j < inner.size(); ++j)
    {
        const double outerTime = static_cast<double> (j) / 2.0 - Stage::kDelay;
        worst = std::max (
            worst, std::abs (inner[j] - std::sin (6.283185307179586 * frequency * outerTime)));
    }
    EXPECT_LT (worst, 1e-4);
}
