#include "dsp/Fft.h"
#include "dsp/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvakor
{
Fft::Fft (int fftOrder)
    : order (std::clamp (fftOrder, 0, 24))
    , size (1 << order)
    , reversed (static_cast<size_t> (size))
    , twiddleRe (static_cast<size_t> (std::max (1, size - 1)))
    , twiddleIm (twiddleRe.size())
{
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= ((i >> bit) & 1) << (order - 1 - bit);
        reversed[static_cast<size_t> (i)] = r;
    }

    // A butterfly of size 2 h uses e^(-2 pi i j / (2 h)), the (N / (2 h) j)-th power of the
    // N-th root.
    const double step = -2.0 * 3.14159265358979323846 / static_cast<double> (size);
    for (int half = 1; half < size; half *= 2)
        for (int j = 0; j < half; ++j)
        {
            const double angle = step * static_cast<double> (j * (size / (2 * half)));
            twiddleRe[static_cast<size_t> (half - 1 + j)] = std::cos (angle);
            twiddleIm[static_cast<size_t> (half - 1 + j)] = std::sin (angle);
        }
}

// The inverse runs on the conjugate twiddles; negating is exact, so the inverse is the forward
// transform's arithmetic on e^(+2 pi i j / N).
template <bool inverse>
void Fft::butterflies (double* re, double* im) const noexcept
{
    // Butterflies of size 2, one at a time. Their twiddle is 1, but the products stay: 1 x b -
    // 0 x c is not b when c is infinite or not a number.
    const double wr = twiddleRe[0], wi = inverse ? -twiddleIm[0] : twiddleIm[0];
    for (int start = 0; start + 1 < size; start += 2)
    {
        const double br = re[start + 1], bi = im[start + 1];
        const double tr = br * wr - bi * wi;
        const double ti = br * wi + bi * wr;
        re[start + 1] = re[start] - tr;
        im[start + 1] = im[start] - ti;
        re[start] = re[start] + tr;
        im[start] = im[start] + ti;
    }

    // Larger butterflies two at a time, each lane doing what one butterfly does.
    const auto load = [] (const double* at)
    {
        DoublePair pair;
        std::memcpy (&pair, at, sizeof pair);
        return pair;
    };
    const auto store = [] (double* at, DoublePair pair) { std::memcpy (at, &pair, sizeof pair); };
    for (int half = 2; half < size; half *= 2)
    {
        const double* stageRe = twiddleRe.data() + half - 1;
        const double* stageIm = twiddleIm.data() + half - 1;
        for (int start = 0; start < size; start += 2 * half)
            for (int j = 0; j < half; j += 2)
            {
                const auto a = static_cast<size_t> (start + j);
                const auto b = a + static_cast<size_t> (half);
                const DoublePair ar = load (re + a), ai = load (im + a);
                const DoublePair br = load (re + b), bi = load (im + b);
                const DoublePair cr = load (stageRe + j);
                const DoublePair ci = inverse ? -load (stageIm + j) : load (stageIm + j);
                const DoublePair tr = br * cr - bi * ci;
                const DoublePair ti = br * ci + bi * cr;
                store (re + b, ar - tr);
                store (im + b, ai - ti);
                store (re + a, ar + tr);
                store (im + a, ai + ti);
            }
    }
}

void Fft::forward (double* re, double* im) const noexcept { butterflies<false> (re, im); }

void Fft::inverse (double* re, double* im) const noexcept { butterflies<true> (re, im); }
} // namespace tolvakor
