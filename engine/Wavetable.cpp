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
    std::vector<Fft::Complex> spectrum (static_cast<size_t> (N));
    std::vector<Fft::Complex> work (static_cast<size_t> (N));

    for (int f = 0; f < kFrames; ++f)
    {
        for (int n = 0; n < N; ++n)
            spectrum[static_cast<size_t> (n)] = {frameSample (f, n), 0.0};
        fft.forward (spectrum.data());

        for (int level = 0; level < kLevels; ++level)
        {
            work = spectrum;
            // DC and the fundamental with its mirror go at every level.
            work[0] = work[1] = work[static_cast<size_t> (N - 1)] = 0.0;
            const int highest = 1023 >> level;
            for (int k = highest + 1; k <= N / 2; ++k)
                work[static_cast<size_t> (k)] = work[static_cast<size_t> (N - k)] = 0.0;

            fft.inverse (work.data());

            double sumOfSquares = 0.0;
            for (auto& value : work)
            {
                value = value.real() / static_cast<double> (N);
                sumOfSquares += value.real() * value.real();
            }
            const double rms = std::sqrt (sumOfSquares / static_cast<double> (N));
            const double scale = rms > 1e-12 ? 0.7071067811865476 / rms : 0.0;

            float* out = data.data() + ((level * kFrames) + f) * N;
            for (int n = 0; n < N; ++n)
                out[n] = static_cast<float> (work[static_cast<size_t> (n)].real() * scale);
        }
    }

    frameCount = kFrames;
}
} // namespace tolvakor
