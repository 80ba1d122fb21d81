/*
 * Holds the five curves of Shaper to their antiderivatives, to known values and to a reference
 * that works out the antialiased output afresh. Drive, flavour, bias and mix go in through
 * setters, which limit them and refresh the values derived from them. After that shape and
 * shapeIntegral are read at an argument that already includes gain and bias, or process is run
 * sample by sample. Since process works on the step from the previous input, its result depends on
 * call order until reset clears that memory.
 */
#include "dsp/Shaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tolvakor::Shaper;

// Drive and mix stay at their defaults, so a test that depends on them sets them on the returned
// copy.
Shaper shaperWith (int flavour, double bias = 0.0)
{
    Shaper shaper;
    shaper.setFlavor (flavour);
    shaper.setBias (bias);
    return shaper;
}
} // namespace

TEST (Shaper, EachAntiderivativeMatchesItsCurve)
{
    // The central difference of shapeIntegral is the curve everywhere away from its kinks, and the
    // antiderivative is continuous across them.
    for (int flavour = 0; flavour < 5; ++flavour)
    {
        const auto shaper = shaperWith (flavour);
        constexpr double h = 1e-5;
        // This start and step keep the points at least 0.005 from the kinks listed below, far more
        // than h. Both samples of a quotient therefore lie on the same piece of the curve.
        for (double v = -8.993; v <= 9.0; v += 0.0137)
        {
            const double slope =
                (shaper.shapeIntegral (v + h) - shaper.shapeIntegral (v - h)) / (2.0 * h);
            EXPECT_NEAR (slope, shaper.shape (v), 2e-6) << "flavour " << flavour << " at " << v;
        }
        // The two sides are only 2e-12 apart, so a difference above 1e-9 means two pieces were
        // joined with the wrong constant. In process such a jump would be divided by a small input
        // step and come out as a spike.
        for (double kink : {-5.0, -3.0, -1.0, 1.0, 3.0, 4.0, 5.0})
            EXPECT_NEAR (shaper.shapeIntegral (kink - 1e-12), shaper.shapeIntegral (kink + 1e-12),
                         1e-9)
                << "flavour " << flavour << " at " << kink;
    }
}

TEST (Shaper, CurvesHaveTheirCharacteristicValues)
{
    struct Case
    {
        int flavour;
        double v, expected;
    };
    // Flavour 0 clips at 1 and flavour 2 is (2 / pi) sin(pi v / 2), which peaks at 0.6366 for v =
    // 1. Flavour 3 is a triangle of period 4, so 4.5 and -3.5 both read as 0.5. Flavour 4 is v -
    // v^3 / 3, held at 2/3 from v = 1 on.
    const Case cases[] = {
        {0, 0.5, 0.5},         {0, 3.0, 1.0},
        {0, -7.0, -1.0},       {1, 0.5, std::tanh (0.5)},
        {1, 20.0, 1.0},        {2, 1.0, 0.6366197723675814},
        {2, 2.0, 0.0},         {2, 3.0, -0.6366197723675814},
        {3, 0.5, 0.5},         {3, 4.5, 0.5},
        {3, -3.5, 0.5},        {3, 2.0, 0.0},
        {3, 3.0, -1.0},        {4, 0.5, 0.5 - 0.125 / 3.0},
        {4, 1.0, 2.0 / 3.0},   {4, 50.0, 2.0 / 3.0},
        {4, -2.0, -2.0 / 3.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shaperWith (c.flavour).shape (c.v), c.expected, 1e-12)
            << c.flavour << " " << c.v;
}

TEST (Shaper, AnUnknownFlavourActsAsTanhWithTheTanhGain)
{
    // 5 is the first number past the last curve. The drive is set before the flavour here and
    // after it in the loop below, so driveGain has to come out right in either order.
    for (int flavour : {7, -1, 5})
    {
        Shaper shaper;
        shaper.setDrive (2.0);
        shaper.setFlavor (flavour);
        EXPECT_EQ (shaper.flavor, 1);
        EXPECT_DOUBLE_EQ (shaper.driveGain, 2.0 * 0.523);
    }
    const double gains[] = {0.248, 0.523, 0.095, 0.037, 0.245};
    for (int flavour = 0; flavour < 5; ++flavour)
    {
        Shaper shaper;
        shaper.setFlavor (flavour);
        shaper.setDrive (4.0);
        EXPECT_DOUBLE_EQ (shaper.driveGain, 4.0 * gains[flavour]);
    }
}

TEST (Shaper, SettersLimitBiasAndMix)
{
    Shaper shaper;
    struct Case
    {
        double requested, stored;
    };
    // NaN comes after 0.25, so a stored 0 shows that it was replaced and not merely ignored.
    for (auto c :
         {Case {2.0, 1.0}, Case {-3.0, -1.0}, Case {0.25, 0.25}, Case {std::nan (""), 0.0}})
    {
        shaper.setBias (c.requested);
        EXPECT_EQ (shaper.bias, c.stored);
        // Both values at the bias are stored, and process subtracts them. If setBias left them
        // stale, silence would no longer give zero.
        EXPECT_EQ (shaper.shapeOfBias, shaper.shape (c.stored));
        EXPECT_EQ (shaper.integralOfBias, shaper.shapeIntegral (c.stored));
    }
    for (auto c : {Case {2.0, 1.0}, Case {-3.0, 0.0}, Case {0.25, 0.25}})
    {
        shaper.setMix (c.requested);
        EXPECT_EQ (shaper.mix, c.stored);
    }
}

TEST (Shaper, SlowSignalsFollowTheBiasedCurveAndMixBlendsTheDrySignal)
{
    // For a slowly moving input the antialiased output is the curve itself:
    // shape(driveGain x + bias) - shape(bias), taken half a step back.
    for (int flavour = 0; flavour < 5; ++flavour)
        for (double bias : {0.0, 0.4})
            for (double mix : {1.0, 0.3})
            {
                auto shaper = shaperWith (flavour, bias);
                shaper.setDrive (8.0);
                shaper.setMix (mix);
                double worst = 0.0, previous = 0.0;
                for (int n = 0; n < 4000; ++n)
                {
                    // One period over 4000 samples moves the input by at most 0.0016 a sample, so
                    // the mean of the curve over a step is close to its value in the middle.
                    const double x = std::sin (6.283185307179586 * n / 4000.0);
                    const double y = shaper.process (x);
                    // The antialiased value belongs to the middle of the step just taken.
                    const double mid = shaper.driveGain * (x + previous) * 0.5 + bias;
                    const double wet = shaper.shape (mid) - shaper.shape (bias);
                    // Only the wet part is half a step late; the dry part is the present input.
                    worst = std::max (worst, std::abs (y - (x * (1.0 - mix) + wet * mix)));
                    previous = x;
                }
                EXPECT_LT (worst, 2e-3) << flavour << " " << bias << " " << mix;
            }
}

TEST (Shaper, ConstantInputSettlesToAConstantOutput)
{
    for (int flavour = 0; flavour < 5; ++flavour)
    {
        auto shaper = shaperWith (flavour, -0.2);
        shaper.setDrive (5.0);
        double last = 0.0;
        // The first call steps from 0 to 0.7. From the second on the step is zero, where a
        // quotient would be 0 / 0, so the curve itself has to be used and the output repeats
        // exactly.
        for (int n = 0; n < 4; ++n)
            last = shaper.process (0.7);
        EXPECT_NEAR (shaper.process (0.7), last, 0.0);
        EXPECT_NEAR (last, shaper.shape (shaper.driveGain * 0.7 - 0.2) - shaper.shape (-0.2),
                     1e-12);
    }
}

TEST (Shaper, OutputIsExactlyTheDifferenceQuotientWhateverTheSettingsDo)
{
    // A reference that evaluates both antiderivatives afresh every sample, against the shaper
    // while drive, bias, mix and flavour change now and then and the memory is reset.
    Shaper shaper;
    Shaper reference; // used only for its curves
    unsigned state = 99u;
    // A fixed seed and unsigned wraparound give the same sequence on each run, scaled to [0, 1).
    const auto next = [&]
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double> (state) / 4294967296.0;
    };
    double x1 = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        // The four periods are primes, so the settings change in varying combinations; at n = 0
        // they all change at once.
        if (n % 97 == 0)
            shaper.setBias (next() * 2.0 - 1.0);
        if (n % 131 == 0)
            shaper.setDrive (1.0 + 30.0 * next());
        // Truncation gives 0 to 5, and 5 is the unknown flavour that becomes tanh. The reference
        // copies shaper.flavor after that mapping.
        if (n % 389 == 0)
            shaper.setFlavor (static_cast<int> (next() * 6.0));
        if (n % 1009 == 0)
        {
            shaper.reset();
            x1 = 0.0;
        }
        shaper.setMix (0.8);
        reference.setFlavor (shaper.flavor);
        reference.setBias (shaper.bias);

        // Three samples in fifty hold 0.25, which makes the step exactly zero and exercises the
        // midpoint branch.
        const double w = n % 50 < 3 ? 0.25 : std::sin (n * 0.05) * next();
        // The previous input is scaled by the present gain, so a drive change alone makes no step
        // between a and b.
        const double b = shaper.driveGain * w, a = shaper.driveGain * x1;
        // The antiderivative of shape(v + bias) - shape(bias), zero at v = 0. Both ends of a step
        // use the present bias and flavour, so changing either adds no jump to the quotient.
        const auto g = [&] (double v)
        {
            return reference.shapeIntegral (v + reference.bias) - reference.integralOfBias -
                   v * reference.shapeOfBias;
        };
        const double s =
            std::abs (b - a) < 1e-7
                ? reference.shape ((a + b) * 0.5 + reference.bias) - reference.shapeOfBias
                : (g (b) - g (a)) / (b - a);
        x1 = w;
        // The comparison is exact, so even the order of operations in the blend matters: writing
        // 0.2 for 1.0 - 0.8 could change the last bit.
        ASSERT_EQ (shaper.process (w), w * (1.0 - 0.8) + s * 0.8) << n;
    }
}
