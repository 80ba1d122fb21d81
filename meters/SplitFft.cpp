#include "meters/SplitFft.h"
#include "meters/StereoPair.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvakor
{
SplitFft::SplitFft (int order)
{
    const int bits = std::clamp (order, 1, 16);
    size = 1 << bits;
    reversed.resize (static_cast<size_t> (size));
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < bits; ++bit)
            r |= ((i >> bit) & 1) << (bits - 1 - bit);
        reversed[static_cast<size_t> (i)] = r;
    }

    // e^(-2 pi i j / N) made as dsp/Fft makes its table, then each stage's every
    // (N / (2 h))-th entry.
    const double step = -2.0 * 3.14159265358979323846 / static_cast<double> (size);
    twiddleRe.resize (static_cast<size_t> (size - 1));
    twiddleIm.resize (static_cast<size_t> (size - 1));
    for (int half = 1; half < size; half *= 2)
        for (int j = 0; j < half; ++j)
        {
            const double angle = step * static_cast<double> (j * (size / (2 * half)));
            twiddleRe[static_cast<size_t> (half - 1 + j)] = std::cos (angle);
            twiddleIm[static_cast<size_t> (half - 1 + j)] = std::sin (angle);
        }
}

void SplitFft::forward (double* re, double* im) const noexcept
{
    // Butterflies of size 2, one at a time. Their twiddle is 1, but the products stay: 1 x b -
    // 0 x c is not b when c is infinite or not a number.
    for (int start = 0; start < size; start += 2)
    {
        const double br = re[start + 1], bi = im[start + 1];
        const double tr = br * twiddleRe[0] - bi * twiddleIm[0];
        const double ti = br * twiddleIm[0] + bi * twiddleRe[0];
        re[start + 1] = re[start] - tr;
        im[start + 1] = im[start] - ti;
        re[start] = re[start] + tr;
        im[start] = im[start] + ti;
    }

    // Larger butterflies two at a time, each lane doing what one butterfly does.
    for (int half = 2; half < size; half *= 2)
    {
        const double* wr = twiddleRe.data() + half - 1;
        const double* wi = twiddleIm.data() + half - 1;
        for (int start = 0; start < size; start += 2 * half)
            for (int j = 0; j < half; j += 2)
            {
                const auto a = static_cast<size_t> (start + j);
                const auto b = a + static_cast<size_t> (half);
                StereoPair ar, ai, br, bi, cr, ci;
                std::memcpy (&ar, re + a, sizeof ar);
                std::memcpy (&ai, im + a, sizeof ai);
                std::memcpy (&br, re + b, sizeof br);
                std::memcpy (&bi, im + b, sizeof bi);
                std::memcpy (&cr, wr + j, sizeof cr);
                std::memcpy (&ci, wi + j, sizeof ci);
                const StereoPair tr = br * cr - bi * ci;
                const StereoPair ti = br * ci + bi * cr;
                const StereoPair newBr = ar - tr, newBi = ai - ti;
                const StereoPair newAr = ar + tr, newAi = ai + ti;
                std::memcpy (re + b, &newBr, sizeof newBr);
                std::memcpy (im + b, &newBi, sizeof newBi);
                std::memcpy (re + a, &newAr, sizeof newAr);
                std::memcpy (im + a, &newAi, sizeof newAi);
            }
    }
}
} // namespace tolvakor
