#include "dsp/Fft.h"
#include "dsp/DoublePair.h"
#include "dsp/DoubleQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvakor
{
namespace
{
// Vectors are passed by reference only: by value, a four-lane one would take a different
// calling convention with AVX than without.
template <typename Vector>
[[gnu::always_inline]] inline void loadVector (Vector& v, const double* at) noexcept
{
    std::memcpy (&v, at, sizeof v);
}

template <typename Vector>
[[gnu::always_inline]] inline void storeVector (double* at, const Vector& v) noexcept
{
    std::memcpy (at, &v, sizeof v);
}

// The butterflies of one stage, as many at a time as Vector has lanes (half must be a multiple
// of that), each lane doing what one butterfly does.
template <typename Vector, bool conjugate>
[[gnu::always_inline]] inline void stage (double* re, double* im, const double* stageRe,
                                          const double* stageIm, int half, int size) noexcept
{
    constexpr int lanes = static_cast<int> (sizeof (Vector) / sizeof (double));
    for (int start = 0; start < size; start += 2 * half)
        for (int j = 0; j < half; j += lanes)
        {
            const auto a = static_cast<size_t> (start + j);
            const auto b = a + static_cast<size_t> (half);
            Vector ar, ai, br, bi, cr, ci;
            loadVector (ar, re + a);
            loadVector (ai, im + a);
            loadVector (br, re + b);
            loadVector (bi, im + b);
            loadVector (cr, stageRe + j);
            loadVector (ci, stageIm + j);
            if (conjugate)
                ci = -ci;
            const Vector tr = br * cr - bi * ci;
            const Vector ti = br * ci + bi * cr;
            const Vector lowRe = ar - tr, lowIm = ai - ti, highRe = ar + tr, highIm = ai + ti;
            storeVector (re + b, lowRe);
            storeVector (im + b, lowIm);
            storeVector (re + a, highRe);
            storeVector (im + a, highIm);
        }
}

// The stages from butterflies of size 8 on, four at a time in one AVX2 register. Without fused
// multiply-adds, so every lane rounds as the pairs do and the results are the same to the bit.
template <bool conjugate>
__attribute__ ((target ("avx2"))) void quadStages (double* re, double* im, const double* twRe,
                                                   const double* twIm, int size) noexcept
{
    for (int half = 4; half < size; half *= 2)
        stage<DoubleQuad, conjugate> (re, im, twRe + half - 1, twIm + half - 1, half, size);
}

} // namespace

Fft::Fft (int fftOrder, bool allowQuadVectors)
    : quadVectors (allowQuadVectors && hasAvx2())
    , order (std::clamp (fftOrder, 0, 24))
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
template <bool conjugate>
void Fft::butterflies (double* re, double* im) const noexcept
{
    // Butterflies of size 2, one at a time. Their twiddle is 1, but the products stay: 1 x b -
    // 0 x c is not b when c is infinite or not a number.
    const double wr = twiddleRe[0], wi = conjugate ? -twiddleIm[0] : twiddleIm[0];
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

    // Larger butterflies two at a time, or from size 8 on four at a time where the processor
    // has AVX2.
    const double* const twRe = twiddleRe.data();
    const double* const twIm = twiddleIm.data();
    if (quadVectors && size >= 8)
    {
        stage<DoublePair, conjugate> (re, im, twRe + 1, twIm + 1, 2, size);
        quadStages<conjugate> (re, im, twRe, twIm, size);
        return;
    }
    for (int half = 2; half < size; half *= 2)
        stage<DoublePair, conjugate> (re, im, twRe + half - 1, twIm + half - 1, half, size);
}

void Fft::forward (double* re, double* im) const noexcept { butterflies<false> (re, im); }

void Fft::inverse (double* re, double* im) const noexcept { butterflies<true> (re, im); }
} // namespace tolvakor
