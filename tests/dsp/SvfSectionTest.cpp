#include "dsp/SvfSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using tolvakor::SvfSection;
constexpr double kPi = 3.14159265358979323846;

// Steady-state gain of each output for a sine at f (cycles per sample), measured by correlation.
struct Gains
{
    double hp, lp, notch;
};

Gains measure (double cutoff, double k, double f, bool saturating = false, double level = 1.0)
{
    SvfSection section;
    section.saturating = saturating;
    section.setCoefficients (std::tan (kPi * cutoff), k);
    std::complex<double> hp, lp, notch;
    const int settle = 20000, length = 40000;
    for (int n = 0; n < settle + length; ++n)
    {
        const double x = level * std::sin (2.0 * kPi * f * n);
        const auto out = section.process (x);
        if (n >= settle)
        {
            const auto probe = std::polar (2.0 / length / level, -2.0 * kPi * f * n);
            hp += out.hp * probe;
            lp += out.lp * probe;
            notch += (out.lp + out.hp) * probe;
        }
    }
    return {std::abs (hp), std::abs (lp), std::abs (notch)};
}
} // namespace

TEST (SvfSection, LinearSectionHasTheTextbookResponses)
{
    const double fc = 0.01, sqrt2 = std::sqrt (2.0);
    // Low-pass: unity below, -3 dB at the cutoff (k = sqrt 2), falling 12 dB per octave above.
    EXPECT_NEAR (measure (fc, sqrt2, fc / 20.0).lp, 1.0, 1e-3);
    EXPECT_NEAR (measure (fc, sqrt2, fc).lp, 1.0 / sqrt2, 1e-3);
    EXPECT_NEAR (measure (fc, sqrt2, fc * 8.0).lp, 1.0 / 64.0, 2e-3);
    // High-pass: the mirror image.
    EXPECT_NEAR (measure (fc, sqrt2, fc / 8.0).hp, 1.0 / 64.0, 2e-3);
    EXPECT_NEAR (measure (fc, sqrt2, fc).hp, 1.0 / sqrt2, 1e-3);
    // Notch (lp + hp): nothing at the cutoff, everything an octave and more away.
    EXPECT_LT (measure (fc, 0.5, fc).notch, 1e-3);
    EXPECT_NEAR (measure (fc, 0.5, fc / 4.0).notch, 1.0, 0.02);
    // Resonance: the gain at the cutoff is 1 / k.
    EXPECT_NEAR (measure (fc, 0.25, fc).lp, 4.0, 0.01);
}

TEST (SvfSection, SaturatingSectionIsLinearForQuietSignalsAndTamesLoudResonance)
{
    const double fc = 0.01;
    EXPECT_NEAR (measure (fc, 0.25, fc, true, 1e-4).lp, 4.0, 0.01);
    EXPECT_LT (measure (fc, 0.25, fc, true, 1.0).lp, 3.0);
}

TEST (SvfSection, StaysBoundedWithNegativeDampingWhenSaturating)
{
    SvfSection section;
    section.setCoefficients (std::tan (kPi * 0.005), -0.06);
    double peak = 0.0;
    for (int n = 0; n < 400000; ++n)
    {
        const double x = n < 100 ? 1.0 : 0.0;
        const auto out = section.process (x);
        ASSERT_TRUE (std::isfinite (out.lp));
        peak = std::max (peak, std::abs (out.lp));
    }
    EXPECT_LT (peak, 20.0);
    EXPECT_GT (peak, 0.1); // it self-oscillates rather than dying out
}

TEST (SvfSection, ResetClearsTheIntegrators)
{
    SvfSection section;
    section.setCoefficients (0.1, 1.0);
    for (int n = 0; n < 50; ++n)
        section.process (1.0);
    EXPECT_NE (section.bp, 0.0);
    EXPECT_NE (section.lastCorrection, 0.0);
    section.reset();
    EXPECT_EQ (section.s1, 0.0);
    EXPECT_EQ (section.s2, 0.0);
    EXPECT_EQ (section.bp, 0.0);
    EXPECT_EQ (section.lastCorrection, 0.0);
    EXPECT_EQ (section.process (0.0).lp, 0.0);
}

TEST (SvfSection, RationalPrewarpIsTheLibrarysTanWithinAFewUnitsInTheLastPlace)
{
    // Cutoffs up to an eighth of the rate, the oversampled drask filter's whole range, in fine
    // steps from the lowest; beyond it (and for NaN) the library's tan itself.
    constexpr double rate = 192000.0;
    double worstUlps = 0.0;
    for (int n = 0; n <= 200000; ++n)
    {
        const double fc = 0.01 + (rate / 8.0 - 0.01) * n / 200000.0;
        const double exact = SvfSection::prewarp (fc, rate);
        const double ulp = std::nextafter (exact, 2.0 * exact) - exact;
        worstUlps =
            std::max (worstUlps, std::fabs (SvfSection::prewarpRational (fc, rate) - exact) / ulp);
    }
    EXPECT_LE (worstUlps, 4.0);
    for (double fc : {rate / 7.9, rate / 3.0, 0.49 * rate})
        EXPECT_EQ (SvfSection::prewarpRational (fc, rate), SvfSection::prewarp (fc, rate)) << fc;
    EXPECT_TRUE (std::isnan (SvfSection::prewarpRational (std::nan (""), rate)));
}
