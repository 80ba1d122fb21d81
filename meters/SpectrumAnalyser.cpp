#include "meters/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace tolvakor
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
constexpr double levelFloor = 0.000001;
constexpr int lastBin = SpectrumAnalyser::fftSize / 2 - 1;
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : window (static_cast<size_t> (fftSize))
    , bins (static_cast<size_t> (fftSize))
{
    for (int i = 0; i < fftSize; ++i)
        window[static_cast<size_t> (i)] = 0.5 - 0.5 * std::cos (2.0 * pi * i / fftSize);
}

void SpectrumAnalyser::resetLevels() noexcept { bandLevels.fill (floorDb); }

void SpectrumAnalyser::analyse (const float* left, const float* right, double sampleRate) noexcept
{
    for (int i = 0; i < fftSize; ++i)
    {
        const float sum = left[i] + right[i];
        bins[static_cast<size_t> (i)] = {
            0.5 * static_cast<double> (sum) * window[static_cast<size_t> (i)], 0.0};
    }
    fft.forward (bins.data());

    const double binWidth = sampleRate / fftSize;
    const double ratio = std::min (sampleRate / 2.0, highestHz) / lowestHz;

    for (int m = 0; m < numBands; ++m)
    {
        const double lo = lowestHz * std::pow (ratio, static_cast<double> (m) / numBands);
        const double hi = lowestHz * std::pow (ratio, static_cast<double> (m + 1) / numBands);

        double level = 0.0;
        const double first = std::trunc (lo / binWidth);
        if (first <= lastBin)
        {
            const int i0 = std::max (static_cast<int> (first), 1);
            const int i1 =
                std::min (std::max (static_cast<int> (std::trunc (hi / binWidth)), i0), lastBin);
            for (int k = i0; k <= i1; ++k)
                level = std::max (level, 2.0 * std::abs (bins[static_cast<size_t> (k)]) / fftSize);
        }

        const auto db = std::clamp (
            static_cast<float> (20.0 * std::log10 (std::max (level, levelFloor))), floorDb, 0.0f);
        auto& shown = bandLevels[static_cast<size_t> (m)];
        shown = shown > db ? std::max (shown - fallPerHopDb, db) : db;
    }
}
} // namespace tolvakor
