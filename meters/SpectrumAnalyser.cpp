/*
 * Turns a window of stereo samples into band levels in dB that persist from one call to the next.
 * Sound goes through a window function and a half-size transform into bin powers, and each band
 * then takes its strongest bin; silence skips all that and just lowers the levels. The levels step
 * down once per call, so analyse must run once per hop for the fall to keep its speed. Bin ranges
 * are kept until a window with sound arrives at another rate.
 */
#include "meters/SpectrumAnalyser.h"
#include "meters/Silence.h"

#include <algorithm>
#include <cmath>

namespace tolvakor
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
// Keeps log10 away from zero. It equals -120 dB, below floorDb, so the clamp sets the lowest level
// shown.
constexpr double levelFloor = 0.000001;
constexpr int half = SpectrumAnalyser::fftSize / 2;
constexpr int topBin = half - 1;
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : window (static_cast<size_t> (fftSize))
    , packedRe (static_cast<size_t> (half))
    , packedIm (static_cast<size_t> (half))
    , rotationRe (static_cast<size_t> (half))
    , rotationIm (static_cast<size_t> (half))
    , power (static_cast<size_t> (half), 0.0)
{
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (2.0 * pi * i / fftSize);
    for (int k = 0; k < half; ++k)
    {
        const double angle = -2.0 * pi * k / fftSize;
        rotationRe[static_cast<size_t> (k)] = std::cos (angle);
        rotationIm[static_cast<size_t> (k)] = std::sin (angle);
    }
}

// The constructor leaves the levels at zero, which reads as full scale; without this call the
// display would start at the top and fall.
void SpectrumAnalyser::resetLevels() noexcept { bandLevels.fill (floorDb); }

bool SpectrumAnalyser::restsAtFloor() const noexcept
{
    // Exact comparison works because the falling levels are limited by a max that stores floorDb
    // itself.
    return lastWindowSilent && std::all_of (bandLevels.begin(), bandLevels.end(),
                                            [] (float level) { return level == floorDb; });
}

void SpectrumAnalyser::placeBands (double sampleRate) noexcept
{
    bandsRate = sampleRate;
    const double binWidth = sampleRate / fftSize;
    const double ratio = std::min (sampleRate / 2.0, highestHz) / lowestHz;

    for (int m = 0; m < numBands; ++m)
    {
        const double lo = lowestHz * std::pow (ratio, static_cast<double> (m) / numBands);
        const double hi = lowestHz * std::pow (ratio, static_cast<double> (m + 1) / numBands);

        // At least one bin, never the DC bin; none for a band above the top bin.
        const auto at = static_cast<size_t> (m);
        // An empty range: the peak loop in analyse takes no steps and the band reads as silence.
        firstBin[at] = 1;
        lastBin[at] = 0;
        const double first = std::trunc (lo / binWidth);
        if (first <= topBin)
        {
            // At 48000 Hz a bin is 23.4375 Hz wide: band 0 (20 to about 21.1 Hz) truncates to bin
            // 0 and is lifted to bin 1, while band 127 covers bins 808 to 853. Neighbouring bands
            // share the bin at their border.
            firstBin[at] = std::max (static_cast<int> (first), 1);
            lastBin[at] = std::min (
                std::max (static_cast<int> (std::trunc (hi / binWidth)), firstBin[at]), topBin);
        }
    }
}

void SpectrumAnalyser::fallToFloor() noexcept
{
    for (auto& shown : bandLevels)
        shown = shown > floorDb ? std::max (shown - fallPerHopDb, floorDb) : floorDb;
}

void SpectrumAnalyser::analyse (const float* left, const float* right, double sampleRate) noexcept
{
    // Silence has no bins above zero: every band falls towards the floor.
    lastWindowSilent = isSilence (left, fftSize) && isSilence (right, fftSize);
    if (lastWindowSilent)
    {
        fallToFloor();
        return;
    }
    if (!(sampleRate == bandsRate))
        placeBands (sampleRate);

    for (int n = 0; n < half; ++n)
    {
        const auto even = static_cast<size_t> (2 * n), odd = even + 1;
        const float evenSum = left[even] + right[even];
        const float oddSum = left[odd] + right[odd];
        const auto slot = static_cast<size_t> (fft.slotOf (n));
        packedRe[slot] = 0.5 * static_cast<double> (evenSum) * window[even];
        packedIm[slot] = 0.5 * static_cast<double> (oddSum) * window[odd];
    }
    fft.forward (packedRe.data(), packedIm.data());

    // With Z the packed transform, the even samples' spectrum is (Z[k] + conj Z[h - k]) / 2 and
    // the odd ones' (Z[k] - conj Z[h - k]) / 2i; X[k] = even + e^(-2 pi i k / N) odd.
    for (int k = 1; k <= topBin; ++k)
    {
        // Bin 0 is left out of the loop because its mirror would lie one past the arrays; bin 512
        // is its own mirror.
        const auto at = static_cast<size_t> (k), mirror = static_cast<size_t> (half - k);
        const double evenRe = 0.5 * (packedRe[at] + packedRe[mirror]);
        const double evenIm = 0.5 * (packedIm[at] - packedIm[mirror]);
        const double oddRe = 0.5 * (packedIm[at] + packedIm[mirror]);
        const double oddIm = -0.5 * (packedRe[at] - packedRe[mirror]);
        const double re = evenRe + rotationRe[at] * oddRe - rotationIm[at] * oddIm;
        const double im = evenIm + rotationRe[at] * oddIm + rotationIm[at] * oddRe;
        power[at] = re * re + im * im;
    }

    for (int m = 0; m < numBands; ++m)
    {
        const auto at = static_cast<size_t> (m);
        double peak = 0.0;
        for (int k = firstBin[at]; k <= lastBin[at]; ++k)
            peak = std::max (peak, power[static_cast<size_t> (k)]);
        // A full-scale sine centred on a bin gives |X| = 512 under this window, so it reads 0.5,
        // about -6 dB.
        const double level = 2.0 * std::sqrt (peak) / fftSize;

        const auto db = std::clamp (
            static_cast<float> (20.0 * std::log10 (std::max (level, levelFloor))), floorDb, 0.0f);
        auto& shown = bandLevels[at];
        // From -10 dB, a new level of -30 shows -11.5, but one of -11 shows -11.
        shown = shown > db ? std::max (shown - fallPerHopDb, db) : db;
    }
}
} // namespace tolvakor
