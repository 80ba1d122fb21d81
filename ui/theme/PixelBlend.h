#pragma once

// The renderer's blend of premultiplied ARGB pixels, eight at a time, for the vector loops that
// draw images over one another: each byte becomes min(255, src + dest x (256 - src's alpha) /
// 256), the quotient rounded down, as juce::PixelARGB::blend leaves it.

#if defined(__x86_64__)
#include <immintrin.h>

namespace tolvakor::ui::pixels
{
// What the CPU offers, asked once: the pixel loops are compiled for each set and chosen at run
// time.
inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports ("avx2") != 0;
    return has;
}

inline bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports ("ssse3") != 0;
    return has;
}

// One register of pixels widened to 16-bit words.
__attribute__ ((target ("avx2"))) inline __m256i blendWordsAvx2 (__m256i src, __m256i dest)
{
    // Each pixel's alpha word copied to its four words.
    const auto alpha = _mm256_shufflehi_epi16 (
        _mm256_shufflelo_epi16 (src, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
    const auto keep = _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha);
    return _mm256_add_epi16 (src, _mm256_srli_epi16 (_mm256_mullo_epi16 (dest, keep), 8));
}

// Eight pixels of `src` drawn over those of `dest`.
__attribute__ ((target ("avx2"))) inline __m256i blendAvx2 (__m256i src, __m256i dest)
{
    const auto zero = _mm256_setzero_si256();
    const auto low =
        blendWordsAvx2 (_mm256_unpacklo_epi8 (src, zero), _mm256_unpacklo_epi8 (dest, zero));
    const auto high =
        blendWordsAvx2 (_mm256_unpackhi_epi8 (src, zero), _mm256_unpackhi_epi8 (dest, zero));
    return _mm256_packus_epi16 (low, high);
}
} // namespace tolvakor::ui::pixels
#endif
