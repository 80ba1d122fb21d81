#pragma once

#include "dsp/Fft.h"

#include <array>
#include <vector>

namespace tolvakor
{
// Spectrum of the output in 128 bands spaced evenly in log frequency from 20 Hz to
// min(fs / 2, 20 kHz). The mono sum 0.5 (L + R) of the newest 2048 samples is weighted by a
// periodic Hann window and transformed; each band shows the largest bin magnitude
// 2 |X[k]| / 2048 among the bins it covers (at least one, never the DC bin), in dB from -100
// to 0. The display rises at once and falls by at most 1.5 dB per hop.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 128;
    static constexpr float floorDb = -100.0f;
    static constexpr float fallPerHopDb = 1.5f;

    SpectrumAnalyser();

    // Every band at the floor, as when the meter thread starts.
    void resetLevels() noexcept;

    // Analyses the newest fftSize samples of each channel and updates the band levels.
    void analyse (const float* left, const float* right, double sampleRate) noexcept;

    const std::array<float, numBands>& levels() const noexcept { return bandLevels; }

private:
    // The bins each band covers at `sampleRate`, worked out once per rate.
    void placeBands (double sampleRate) noexcept;
    void fallToFloor() noexcept;

    // The real input's transform by one of half the size: even samples as the real parts, odd
    // ones as the imaginary parts, the two halves' spectra separated afterwards.
    Fft fft {fftOrder - 1};
    std::vector<double> window;
    std::vector<double> packedRe, packedIm;
    std::vector<double> rotationRe, rotationIm; // e^(-2 pi i k / fftSize), k < fftSize / 2
    std::vector<double> power;                  // |X[k]|^2
    double bandsRate = 0.0;
    std::array<int, numBands> firstBin {}, lastBin {};
    std::array<float, numBands> bandLevels {};
};
} // namespace tolvakor
