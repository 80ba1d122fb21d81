#include "engine/Wavetable.h"

#include "dsp/Fft.h"

#include <cmath>

namespace tolvakor
{
namespace
{
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kFftOrder = 11;

// Sample n of frame f, with u running from -1 to 1 - 1/1024 over the cycle.
double frameSample (int frameIndex, int n)
{
    const double u = static_cast<double> (n) / 1024.0 - 1.0;
    switch (frameIndex)
    {
        case 0:
            return u; // saw
        case 1:
            return std::sin ((u * 2.5) * kHalfPi); // fold: sin(1.25 pi u), a folded saw
        case 2:
            return n < 1024 ? 1.0 : -1.0; // square
        default:
            return 4.0 * std::abs (static_cast<double> (n) / 2048.0 - 0.5) - 1.0; // tri
    }
}
} // namespace

void Wavetable::build()
{
    constexpr int N = kFrameSize;
    frameCount = 0;
    data.assign (static_cast<size_t> (kSize), 0.0f);

    const Fft fft (kFftOrder);
    // The transforms take their input at bit-reversed slots and give the output in order.
    std::vector<double> spectrumRe (static_cast<size_t> (N)), spectrumIm (spectrumRe.size());
    std::vector<double> workRe (spectrumRe.size()), workIm (spectrumRe.size());
    const auto slot = [&fft] (int n) { return static_cast<size_t> (fft.slotOf (n)); };

    for (int f = 0; f < kFrames; ++f)
    {
        for (int n = 0; n < N; ++n)
        {
            spectrumRe[slot (n)] = frameSample (f, n);
            spectrumIm[slot (n)] = 0.0;
        }
        fft.forward (spectrumRe.data(), spectrumIm.data());

        for (int level = 0; level < kLevels; ++level)
        {
            // DC and the fundamental with its mirror go at every level, and every harmonic above
            // the level's highest with its mirror.
            const int highest = 1023 >> level;
            const auto kept = [highest] (int k)
            { return k > 1 && k < N - 1 && (k <= highest || k >= N - highest); };
            for (int k = 0; k < N; ++k)
            {
                const bool keep = kept (k);
                workRe[slot (k)] = keep ? spectrumRe[static_cast<size_t> (k)] : 0.0;
                workIm[slot (k)] = keep ? spectrumIm[static_cast<size_t> (k)] : 0.0;
            }

            fft.inverse (workRe.data(), workIm.data());

            double sumOfSquares = 0.0;
            for (auto& value : workRe)
            {
                value = value / static_cast<double> (N);
                sumOfSquares += value * value;
            }
            const double rms = std::sqrt (sumOfSquares / static_cast<double> (N));
            const double scale = rms > 1e-12 ? 0.7071067811865476 / rms : 0.0;

            float* out = data.data() + ((level * kFrames) + f) * N;
            for (int n = 0; n < N; ++n)
                out[n] = static_cast<float> (workRe[static_cast<size_t> (n)] * scale);
        }
    }

    frameCount = kFrames;
}
} // namespace tolvakor
