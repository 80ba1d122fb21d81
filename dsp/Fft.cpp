#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvakor
{
Fft::Fft (int fftOrder)
    : order (std::clamp (fftOrder, 0, 24))
    , size (1 << order)
    , reversed (static_cast<size_t> (size))
    , twiddles (static_cast<size_t> (std::max (1, size / 2)))
{
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= ((i >> bit) & 1) << (order - 1 - bit);
        reversed[static_cast<size_t> (i)] = r;
    }

    const double step = -2.0 * 3.14159265358979323846 / static_cast<double> (size);
    for (size_t j = 0; j < twiddles.size(); ++j)
    {
        const double angle = step * static_cast<double> (j);
        twiddles[j] = {std::cos (angle), std::sin (angle)};
    }
}

void Fft::transform (Complex* data, bool inverse) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const int r = reversed[static_cast<size_t> (i)];
        if (r > i)
            std::swap (data[i], data[r]);
    }

    for (int half = 1; half < size; half *= 2)
    {
        // A butterfly of size 2 * half uses the twiddles e^(-+2 pi i j / (2 half)), every
        // (N / (2 half))-th entry of the table.
        const int stride = size / (2 * half);
        for (int start = 0; start < size; start += 2 * half)
        {
            for (int j = 0; j < half; ++j)
            {
                const auto& tw = twiddles[static_cast<size_t> (j * stride)];
                const Complex w = inverse ? std::conj (tw) : tw;
                Complex& a = data[start + j];
                Complex& b = data[start + j + half];
                const Complex t (b.real() * w.real() - b.imag() * w.imag(),
                                 b.real() * w.imag() + b.imag() * w.real());
                b = a - t;
                a += t;
            }
        }
    }
}
} // namespace tolvakor
