#include "dsp/Fft.h"
#include "engine/WavetableOscillator.h"
#include "support/FftOfComplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tolvakor::Fft;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kOrder = 16;
constexpr int kLength = 1 << kOrder;

struct Measurement
{
    double signal = 0.0;    // energy of the whole spectrum
    double offSeries = 0.0; // energy away from every harmonic of the note
};

// Holds a note at freq and measures, through a Blackman-Harris window (sidelobes below -92 dB),
// how much of the spectrum falls between the note's harmonics: that energy can only be aliasing
// or interpolation error.
Measurement measureNote (const tolvakor::WavetableOscillator& osc, double sampleRate, double freq,
                         const Fft& fft)
{
    std::vector<tolvakor::testing::Complex> windowed (kLength);
    double phase = 0.137;
    for (int n = 0; n < kLength; ++n)
    {
        const double r = kTwoPi * n / kLength;
        const double window = 0.35875 - 0.48829 * std::cos (r) + 0.14128 * std::cos (2.0 * r) -
                              0.01168 * std::cos (3.0 * r);
        windowed[static_cast<size_t> (n)] = osc.process (phase, freq) * window;
        phase += freq / sampleRate;
        phase -= std::floor (phase);
    }
    const auto x = tolvakor::testing::transformed (fft, windowed);

    const double binHz = sampleRate / kLength;
    const double guardHz = 8.0 * binHz; // twice the window's main-lobe half-width
    Measurement m;
    for (int k = 0; k <= kLength / 2; ++k)
    {
        const double energy = std::norm (x[static_cast<size_t> (k)]);
        const double hz = k * binHz;
        const double harmonic = std::round (hz / freq);
        m.signal += energy;
        if (std::abs (hz - harmonic * freq) > guardHz)
            m.offSeries += energy;
    }
    return m;
}
} // namespace

TEST (WavetableAliasing, ASweptNoteKeepsItsEnergyOnTheHarmonicSeries)
{
    // A note swept from 20 Hz to 10 kHz at 48 kHz in steps of a sixth of an octave (held long
    // enough at each step to resolve its harmonics), through the brightest frames and the
    // blends between them. The worst ratio of off-series energy to signal energy is the figure.
    tolvakor::Wavetable table;
    table.build();
    const Fft fft (kOrder);
    constexpr double sampleRate = 48000.0;

    double worstDb = -400.0, worstFreq = 0.0, worstPosition = 0.0, worstAbove45Hz = -400.0;
    int audibleSteps = 0;
    for (double position : {0.0, 0.5, 2.0 / 3.0})
    {
        tolvakor::WavetableOscillator osc;
        osc.table = &table;
        osc.sampleRate = sampleRate;
        osc.position = position;
        for (double freq = 20.0 * 1.0123; freq <= 10000.0; freq *= std::pow (2.0, 1.0 / 6.0))
        {
            const auto m = measureNote (osc, sampleRate, freq, fft);
            if (freq > sampleRate / 8.0)
            {
                EXPECT_EQ (m.signal, 0.0)
                    << "above an eighth of the rate the layer is silent: " << freq;
                continue;
            }
            ASSERT_GT (m.signal, 1.0) << freq;
            ++audibleSteps;
            const double db = 10.0 * std::log10 (m.offSeries / m.signal + 1e-300);
            if (freq > 45.0)
                worstAbove45Hz = std::max (worstAbove45Hz, db);
            if (db > worstDb)
            {
                worstDb = db;
                worstFreq = freq;
                worstPosition = position;
            }
        }
    }
    EXPECT_GT (audibleSteps, 100);
    RecordProperty ("worstOffSeriesDb", std::to_string (worstDb));
    std::printf ("worst off-series energy: %.1f dB below the signal (%.1f Hz, position %.2f); "
                 "above 45 Hz: %.1f dB below\n",
                 -worstDb, worstFreq, worstPosition, -worstAbove45Hz);
    // The worst case sits between about 25 and 45 Hz, where level 1 (harmonics up to a quarter
    // of the table's rate) is read: the six-point interpolation's images of its top harmonics
    // lie beyond twice the Nyquist frequency and fold back at about -70 dB. Higher up the
    // levels leave more room and what remains is the measurement's floor. A wrong level
    // choice puts harmonics above Nyquist and shows here at -30 dB or worse.
    EXPECT_LT (worstDb, -65.0);
    EXPECT_LT (worstAbove45Hz, -85.0);
}
