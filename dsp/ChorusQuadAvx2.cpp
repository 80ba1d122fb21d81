// The chorus's four taps in one AVX2 register. This unit is compiled for AVX2 without fused
// multiply-adds, so every lane rounds as the taps one after another do. It reads the lines
// through plain pointers and uses no inline function but the lane weights' template, which only
// this unit instantiates for four lanes: nothing compiled here can stand in for a baseline copy.
#include "dsp/Chorus.h"

#include <immintrin.h>

namespace tolvakor::chorusquad
{
namespace
{
typedef double Quad __attribute__ ((vector_size (32)));
} // namespace

void runAvx2 (const Input& in, double& l, double& r) noexcept
{
    // Lanes: the left side's sine tap, the right side's, then the two cosine taps.
    const Quad d0 = in.base + Quad {in.s, in.stereo ? -in.s : in.s, in.c, in.stereo ? -in.c : in.c};
    const double* const lines[4] = {in.left, in.right, in.stereo ? in.left : in.right,
                                    in.stereo ? in.right : in.left};
    const int n = in.length;
    const Quad lowest = Quad {} + 2.0, highest = Quad {} + static_cast<double> (n - 4);
    const Quad d = d0 < lowest ? lowest : (d0 < highest ? d0 : highest);
    const int latest = (in.writeIndex == 0 ? n : in.writeIndex) - 1;
    Quad q = static_cast<double> (latest) - d;
    q = q < 0.0 ? q + static_cast<double> (n) : q;
    int index[4];
    Quad whole;
    for (int k = 0; k < 4; ++k)
    {
        index[k] = static_cast<int> (q[k]);
        whole[k] = static_cast<double> (index[k]);
        index[k] = index[k] >= n ? index[k] - n : index[k];
    }
    Quad w[6];
    lagrangeWeights6Lanes (q - whole, w);
    const double* points[4];
    double wrapped[4][6];
    for (int k = 0; k < 4; ++k)
    {
        const int i = index[k];
        if (i >= 2 && i + 3 < n)
        {
            points[k] = lines[k] + i - 2;
            continue;
        }
        for (int m = 0; m < 6; ++m)
        {
            int j = i - 2 + m;
            j = j < 0 ? j + n : (j >= n ? j - n : j);
            wrapped[k][m] = lines[k][j];
        }
        points[k] = wrapped[k];
    }
    // Each tap's six points are two loads; turned so that point m of the four taps fills one
    // register, they take two loads and a shuffle or two a register instead of four loads.
    const __m256d low[4] = {_mm256_loadu_pd (points[0]), _mm256_loadu_pd (points[1]),
                            _mm256_loadu_pd (points[2]), _mm256_loadu_pd (points[3])};
    const __m128d high[4] = {_mm_loadu_pd (points[0] + 4), _mm_loadu_pd (points[1] + 4),
                             _mm_loadu_pd (points[2] + 4), _mm_loadu_pd (points[3] + 4)};
    const __m256d even01 = _mm256_unpacklo_pd (low[0], low[1]);
    const __m256d odd01 = _mm256_unpackhi_pd (low[0], low[1]);
    const __m256d even23 = _mm256_unpacklo_pd (low[2], low[3]);
    const __m256d odd23 = _mm256_unpackhi_pd (low[2], low[3]);
    const __m256d column[6] = {
        _mm256_permute2f128_pd (even01, even23, 0x20),
        _mm256_permute2f128_pd (odd01, odd23, 0x20),
        _mm256_permute2f128_pd (even01, even23, 0x31),
        _mm256_permute2f128_pd (odd01, odd23, 0x31),
        _mm256_set_m128d (_mm_unpacklo_pd (high[2], high[3]), _mm_unpacklo_pd (high[0], high[1])),
        _mm256_set_m128d (_mm_unpackhi_pd (high[2], high[3]), _mm_unpackhi_pd (high[0], high[1]))};
    Quad total = {};
    for (int m = 0; m < 6; ++m)
        total += w[m] * reinterpret_cast<Quad> (column[m]);
    const double wetL = 0.5 * (total[0] + total[2]);
    const double wetR = 0.5 * (total[1] + total[3]);
    l += in.mix * (wetL - l);
    r += in.mix * (wetR - r);
}
} // namespace tolvakor::chorusquad
