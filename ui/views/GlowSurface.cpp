#include "ui/views/GlowSurface.h"

#include "ui/theme/PixelBlend.h"
#include "ui/theme/WindowRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvakor::ui
{
namespace
{
// smoothstep c^2 (3 - 2c) scaled to a byte, evaluated in single precision in this order.
int fadeByte (float c)
{
    return static_cast<int> (std::lround ((3.0f - 2.0f * c) * (c * 255.0f * c)));
}

// The blur's fixed-point reciprocal of the box width: sum * m >> 16 is sum / (2r + 1).
int boxMultiplier (int r) { return (65536 + 2 * r) / (2 * r + 1); }

std::uint8_t boxAverage (int sum, int m)
{
    return static_cast<std::uint8_t> (std::min ((sum * m) >> 16, 255));
}

// Box widths whose sums fit 16 bits and whose multiplier does too: every radius from 1 to 127.
bool fitsSixteenBits (int r) { return r >= 1 && (2 * r + 1) * 255 <= 0xffff; }

// out[i] = boxAverage (sum of taps[k][i] over the taps) for i < count: the box of one output
// row, its taps being the rows (vertical) or the shifted copies of one row (horizontal). Sums
// of bytes stay in 16 bits and the fixed-point division is the high half of a 16-bit product,
// so a register of bytes goes through a handful of ops; results above 255 saturate in the
// pack. Each width returns where it stopped, for the next to finish the row.
#if defined(__x86_64__)
// The taps as a count known when compiled, so that their pointers stay in registers and the
// sums unroll; `Taps` 0 takes the count from `numTaps`.
template <int Taps>
__attribute__ ((target ("avx2"))) int averageTapsAvx2 (const std::uint8_t* const* taps, int numTaps,
                                                       int count, int m, std::uint8_t* out)
{
    constexpr int kept = Taps > 0 ? Taps : GlowSurface::maxDirectTaps;
    const auto n = Taps > 0 ? Taps : numTaps;
    std::array<const std::uint8_t*, kept> tap {};
    for (int k = 0; k < n; ++k)
        tap[static_cast<size_t> (k)] = taps[k];
    const auto zero = _mm256_setzero_si256();
    const auto ones = _mm256_set1_epi8 (1);
    const auto multiplier = _mm256_set1_epi16 (static_cast<short> (m));
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        auto low = _mm256_setzero_si256();
        auto high = _mm256_setzero_si256();
        // Two taps' bytes interleaved, then each neighbouring pair multiplied by one and added:
        // the sums of two taps in words, in half the unpacking. Within each 128-bit half, as the
        // pack below works, so the bytes keep their order.
        int k = 0;
        for (; k + 2 <= n; k += 2)
        {
            const auto a = _mm256_loadu_si256 (
                reinterpret_cast<const __m256i*> (tap[static_cast<size_t> (k)] + i));
            const auto b = _mm256_loadu_si256 (
                reinterpret_cast<const __m256i*> (tap[static_cast<size_t> (k + 1)] + i));
            low = _mm256_add_epi16 (low, _mm256_maddubs_epi16 (_mm256_unpacklo_epi8 (a, b), ones));
            high =
                _mm256_add_epi16 (high, _mm256_maddubs_epi16 (_mm256_unpackhi_epi8 (a, b), ones));
        }
        if (k < n)
        {
            const auto bytes = _mm256_loadu_si256 (
                reinterpret_cast<const __m256i*> (tap[static_cast<size_t> (k)] + i));
            low = _mm256_add_epi16 (low, _mm256_unpacklo_epi8 (bytes, zero));
            high = _mm256_add_epi16 (high, _mm256_unpackhi_epi8 (bytes, zero));
        }
        low = _mm256_mulhi_epu16 (low, multiplier);
        high = _mm256_mulhi_epu16 (high, multiplier);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_packus_epi16 (low, high));
    }
    return i;
}
#endif

void averageTaps (const std::uint8_t* const* taps, int numTaps, int count, int m, std::uint8_t* out)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = numTaps == 5 ? averageTapsAvx2<5> (taps, numTaps, count, m, out)
                         : averageTapsAvx2<0> (taps, numTaps, count, m, out);
#endif
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto multiplier = _mm_set1_epi16 (static_cast<short> (m));
    for (; i + 16 <= count; i += 16)
    {
        auto low = _mm_setzero_si128();
        auto high = _mm_setzero_si128();
        for (int k = 0; k < numTaps; ++k)
        {
            const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (taps[k] + i));
            low = _mm_add_epi16 (low, _mm_unpacklo_epi8 (bytes, zero));
            high = _mm_add_epi16 (high, _mm_unpackhi_epi8 (bytes, zero));
        }
        low = _mm_mulhi_epu16 (low, multiplier);
        high = _mm_mulhi_epu16 (high, multiplier);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < count; ++i)
    {
        int sum = 0;
        for (int k = 0; k < numTaps; ++k)
            sum += taps[k][i];
        out[i] = boxAverage (sum, m);
    }
}
} // namespace

namespace
{
// A vertical box's column sums in 16-bit words, carried from one output row to the next: the
// row entering the box added, the one leaving it taken away, then each sum's average written
// to `out`; any of the three may be left out. Under AVX2 each whole 32 bytes keep their words
// in the order unpacking gives them, so that the pack puts the bytes back in order; the rest
// keep theirs in a row. Either way the same layout from the first row to the last.
#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) int slideAvx2 (std::uint16_t* sums, const std::uint8_t* add,
                                                 const std::uint8_t* drop, int bytes, int m,
                                                 std::uint8_t* out)
{
    const auto zero = _mm256_setzero_si256();
    const auto multiplier = _mm256_set1_epi16 (static_cast<short> (m));
    int i = 0;
    for (; i + 32 <= bytes; i += 32)
    {
        auto* words = reinterpret_cast<__m256i*> (sums + i);
        auto low = _mm256_loadu_si256 (words);
        auto high = _mm256_loadu_si256 (words + 1);
        if (add != nullptr)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (add + i));
            low = _mm256_add_epi16 (low, _mm256_unpacklo_epi8 (a, zero));
            high = _mm256_add_epi16 (high, _mm256_unpackhi_epi8 (a, zero));
        }
        if (drop != nullptr)
        {
            const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (drop + i));
            low = _mm256_sub_epi16 (low, _mm256_unpacklo_epi8 (d, zero));
            high = _mm256_sub_epi16 (high, _mm256_unpackhi_epi8 (d, zero));
        }
        _mm256_storeu_si256 (words, low);
        _mm256_storeu_si256 (words + 1, high);
        if (out != nullptr)
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i),
                                 _mm256_packus_epi16 (_mm256_mulhi_epu16 (low, multiplier),
                                                      _mm256_mulhi_epu16 (high, multiplier)));
    }
    return i;
}
#endif

void slide (std::uint16_t* sums, const std::uint8_t* add, const std::uint8_t* drop, int bytes,
            int m, std::uint8_t* out)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = slideAvx2 (sums, add, drop, bytes, m, out);
#endif
    for (; i < bytes; ++i)
    {
        if (add != nullptr)
            sums[i] = static_cast<std::uint16_t> (sums[i] + add[i]);
        if (drop != nullptr)
            sums[i] = static_cast<std::uint16_t> (sums[i] - drop[i]);
        if (out != nullptr)
            out[i] = boxAverage (sums[i], m);
    }
}
} // namespace

namespace
{
// out[i] = min(255, now[i] + old[i] x keep / 255), the quotient rounded down; out may be now.
#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) int addDimmedAvx2 (const std::uint8_t* o, const std::uint8_t* n,
                                                     std::uint8_t* out, int bytes, int keep)
{
    const auto zero = _mm256_setzero_si256();
    int i = 0;
    if (keep < 255)
    {
        // x keep / 255 rounded down is the high half of x times ceil(keep 65536 / 255): the
        // multiplier's excess adds less than 255/65536 to the quotient, whose fraction, a
        // multiple of 1/255, is at most 254/255, so no quotient reaches the next whole number.
        // Below a share of 255 the multiplier fits 16 bits.
        const auto share = _mm256_set1_epi16 (static_cast<short> ((keep * 65536 + 254) / 255));
        for (; i + 32 <= bytes; i += 32)
        {
            const auto bytesOld = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (o + i));
            const auto low = _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (bytesOld, zero), share);
            const auto high = _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (bytesOld, zero), share);
            _mm256_storeu_si256 (
                reinterpret_cast<__m256i*> (out + i),
                _mm256_adds_epu8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (n + i)),
                                  _mm256_packus_epi16 (low, high)));
        }
        return i;
    }
    const auto factor = _mm256_set1_epi16 (static_cast<short> (keep));
    const auto one = _mm256_set1_epi16 (1);
    for (; i + 32 <= bytes; i += 32)
    {
        const auto bytesOld = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (o + i));
        auto low = _mm256_mullo_epi16 (_mm256_unpacklo_epi8 (bytesOld, zero), factor);
        auto high = _mm256_mullo_epi16 (_mm256_unpackhi_epi8 (bytesOld, zero), factor);
        low = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (low, _mm256_srli_epi16 (low, 8)), one), 8);
        high = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (high, _mm256_srli_epi16 (high, 8)), one), 8);
        _mm256_storeu_si256 (
            reinterpret_cast<__m256i*> (out + i),
            _mm256_adds_epu8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (n + i)),
                              _mm256_packus_epi16 (low, high)));
    }
    return i;
}
#endif

void addDimmedBytes (const std::uint8_t* o, const std::uint8_t* n, std::uint8_t* out, int bytes,
                     int keep)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2() && keep >= 0 && keep <= 255)
        i = addDimmedAvx2 (o, n, out, bytes, keep);
#endif
#if defined(__SSE2__)
    // x / 255 for x below 65535 is (x + (x >> 8) + 1) >> 8, and the sum saturates where
    // min(255, ...) would cut it.
    const auto zero = _mm_setzero_si128();
    const auto factor = _mm_set1_epi16 (static_cast<short> (keep));
    const auto one = _mm_set1_epi16 (1);
    const auto dim = [&] (__m128i words)
    {
        const auto x = _mm_mullo_epi16 (words, factor);
        return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (x, _mm_srli_epi16 (x, 8)), one), 8);
    };
    if (keep >= 0 && keep <= 255)
        for (; i + 16 <= bytes; i += 16)
        {
            const auto bytesOld = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (o + i));
            const auto dimmed = _mm_packus_epi16 (dim (_mm_unpacklo_epi8 (bytesOld, zero)),
                                                  dim (_mm_unpackhi_epi8 (bytesOld, zero)));
            _mm_storeu_si128 (
                reinterpret_cast<__m128i*> (out + i),
                _mm_adds_epu8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (n + i)), dimmed));
        }
#endif
    for (; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t> (std::min (255, n[i] + o[i] * keep / 255));
}
} // namespace

void GlowSurface::addDimmed (const juce::Image& old, juce::Image& now, int keep, int from, int to)
{
    const juce::Image::BitmapData before (old, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData after (now, juce::Image::BitmapData::readWrite);
    const auto bytes = std::min (before.width, after.width) * after.pixelStride;
    for (int y = std::max (from, 0); y < std::min ({to, before.height, after.height}); ++y)
        addDimmedBytes (before.getLinePointer (y), after.getLinePointer (y),
                        after.getLinePointer (y), bytes, keep);
}

namespace
{
void noteLit (GlowSurface::LitRows& lit, int y, int largest)
{
    // The rows come in order.
    if (largest == 0)
        return;
    lit.rows = {lit.rows.isEmpty() ? y : lit.rows.getStart(), y + 1};
    lit.largestAlpha = std::max (lit.largestAlpha, largest);
}
} // namespace

void GlowSurface::afterglow (juce::Image& old, juce::Image& now, int keep, int radius, int& from,
                             int& to, LitRows* lit)
{
    if (lit != nullptr)
        *lit = {};
    const auto r = radius;
    const juce::Image::BitmapData before (old, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData after (now, juce::Image::BitmapData::readWrite);
    const auto width = before.width;
    const auto height = before.height;
    const auto numTaps = 2 * r + 1;
    if (!fitsSixteenBits (r) || numTaps > maxDirectTaps || after.width != width ||
        after.height != height || before.pixelStride != 4 || after.pixelStride != 4 || width <= 0 ||
        std::max (from, 0) >= std::min (to, height))
    {
        addDimmed (old, now, keep, from, to);
        blurPass (now, old, radius, true, from, to);
        blurPass (old, now, radius, false, from, to);
        blurPass (now, old, radius, true, from, to);
        blurPass (old, now, radius, false, from, to);
        if (lit != nullptr && now.isValid())
        {
            const juce::Image::BitmapData pixels (now, juce::Image::BitmapData::readOnly);
            for (int y = std::max (from, 0); y < std::min (to, pixels.height); ++y)
                noteLit (*lit, y, largestAlpha (pixels.getLinePointer (y), pixels.width));
        }
        return;
    }

    const auto m = boxMultiplier (r);
    const auto bytes = 4 * width;
    // The four passes' row ranges: the first horizontal pass's, each vertical pass's.
    const juce::Range<int> first (std::max (from, 0), std::min (to, height));
    const juce::Range<int> second (std::max (first.getStart() - r, 0),
                                   std::min (first.getEnd() + r, height));
    const juce::Range<int> last (std::max (second.getStart() - r, 0),
                                 std::min (second.getEnd() + r, height));

    // The last 2r + 2 rows of each horizontal pass, the one leaving a vertical box included;
    // the separate passes would have written them into `old`, whose other rows they leave as
    // they are, so those are read there.
    // Their rows, and the row a horizontal pass reads, have room for a whole last vector step
    // past the row's end, so that a horizontal pass finishes a row in vector steps; the bytes
    // it writes past the end are never read.
    const auto ringRows = numTaps + 1;
    const auto rowBytes = static_cast<size_t> (bytes);
    const auto paddedBytes = (bytes + 31) / 32 * 32;
    const auto ringStride = static_cast<size_t> (paddedBytes);
    rowRing.resize (2 * static_cast<size_t> (ringRows) * ringStride);
    rowCopy.resize (static_cast<size_t> (4 * (width + 2 * r) + 32));
    columnWords.assign (2 * rowBytes, 0);
    auto* firstRing = rowRing.data();
    auto* thirdRing = rowRing.data() + static_cast<size_t> (ringRows) * ringStride;
    const auto ringRow = [&] (std::uint8_t* ring, int y)
    { return ring + static_cast<size_t> (y % ringRows) * ringStride; };
    const auto rowOf = [&] (std::uint8_t* ring, juce::Range<int> written, int y)
    {
        y = std::clamp (y, 0, height - 1);
        return written.contains (y) ? ringRow (ring, y) : before.getLinePointer (y);
    };

    std::array<const std::uint8_t*, maxDirectTaps> taps {};
    auto* row = rowCopy.data();
    // A horizontal pass over the row in rowCopy, after its r repeated edge pixels are set.
    const auto horizontal = [&] (std::uint8_t* out)
    {
        for (int x = 0; x < r; ++x)
        {
            std::copy (row + 4 * r, row + 4 * r + 4, row + 4 * x);
            std::copy (row + 4 * (r + width - 1), row + 4 * (r + width), row + 4 * (r + width + x));
        }
        for (int k = 0; k < numTaps; ++k)
            taps[static_cast<size_t> (k)] = row + 4 * k;
        averageTaps (taps.data(), numTaps, paddedBytes, m, out);
    };
    // A vertical pass's row y, its column sums moved on from row y - 1, or summed afresh at
    // the first row of its range; edge rows repeat, as in the separate pass.
    const auto vertical = [&] (std::uint8_t* ring, juce::Range<int> written, juce::Range<int> rows,
                               std::uint16_t* sums, int y, std::uint8_t* out)
    {
        if (y == rows.getStart())
        {
            std::fill (sums, sums + bytes, std::uint16_t (0));
            for (int k = 0; k < numTaps; ++k)
                slide (sums, rowOf (ring, written, y - r + k), nullptr, bytes, m, nullptr);
            slide (sums, nullptr, nullptr, bytes, m, out);
            return;
        }
        slide (sums, rowOf (ring, written, y + r), rowOf (ring, written, y - r - 1), bytes, m, out);
    };
    auto* secondSums = columnWords.data();
    auto* lastSums = columnWords.data() + rowBytes;

    // Row by row, each pass only r rows behind the one before, so the rows stay in the cache
    // and nothing is written but the result. A row of `now` is read before it is written.
    int nextFirst = first.getStart();
    int nextThird = second.getStart();
    for (int y = last.getStart(); y < last.getEnd(); ++y)
    {
        for (; nextThird < second.getEnd() && nextThird <= y + r; ++nextThird)
        {
            for (; nextFirst < first.getEnd() && nextFirst <= nextThird + r; ++nextFirst)
            {
                addDimmedBytes (before.getLinePointer (nextFirst), after.getLinePointer (nextFirst),
                                row + 4 * r, bytes, keep);
                horizontal (ringRow (firstRing, nextFirst));
            }
            vertical (firstRing, first, second, secondSums, nextThird, row + 4 * r);
            horizontal (ringRow (thirdRing, nextThird));
        }
        vertical (thirdRing, second, last, lastSums, y, after.getLinePointer (y));
        if (lit != nullptr)
            noteLit (*lit, y, largestAlpha (after.getLinePointer (y), width));
    }
    from = last.getStart();
    to = last.getEnd();
}

void GlowSurface::blendOver (const std::uint8_t* over, std::uint8_t* under, int count)
{
    WindowRenderer::blendOver (over, under, count);
}

namespace
{
#if defined(__x86_64__)
// Four pixels a step; each step writes 16 bytes of the RGB row, so the steps stop two pixels
// short of its end and the rest go one at a time.
__attribute__ ((target ("ssse3"))) int argbToRgbSsse3 (const std::uint8_t* argb, std::uint8_t* rgb,
                                                       int count)
{
    const auto pack = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 6 <= count; i += 4)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (argb + 4 * i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (rgb + 3 * i), _mm_shuffle_epi8 (bytes, pack));
    }
    return i;
}
#endif
} // namespace

void GlowSurface::rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count)
{
    WindowRenderer::rgbToArgb (rgb, argb, count);
}

void GlowSurface::argbToRgb (const std::uint8_t* argb, std::uint8_t* rgb, int count)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasSsse3())
        i = argbToRgbSsse3 (argb, rgb, count);
#endif
    for (; i < count; ++i)
        std::copy (argb + 4 * i, argb + 4 * i + 3, rgb + 3 * i);
}

namespace
{
#if defined(__x86_64__)
// `over`'s pixels, widened to words as the unpacking lays them out, drawn over `under`'s in the
// same layout, each word held to a byte's range for the next image blended over them; as the
// renderer's blend, whose pack between images saturates there.
__attribute__ ((target ("avx2"))) __m256i blendWordsOver (__m256i over, __m256i under)
{
    // Each pixel's alpha word copied to its four words.
    const auto alphaWords =
        _mm256_setr_epi8 (6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                          6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const auto keep =
        _mm256_sub_epi16 (_mm256_set1_epi16 (256), _mm256_shuffle_epi8 (over, alphaWords));
    return _mm256_min_epu16 (
        _mm256_add_epi16 (over, _mm256_srli_epi16 (_mm256_mullo_epi16 (under, keep), 8)),
        _mm256_set1_epi16 (255));
}

// Eight pixels a step, four from each 16-byte load and store of the RGB rows, so the steps stop
// two pixels short of the row's end. The pixels stay widened to words from the backdrop's
// bytes to the last blend: the images' pixels are unpacked, and nothing is packed between them.
__attribute__ ((target ("avx2"))) int compositeRowAvx2 (const std::uint8_t* under,
                                                        const std::uint8_t* glow,
                                                        const std::uint8_t* trace,
                                                        std::uint8_t* out, int count)
{
    // The first two and the last two of each half's four RGB pixels as ARGB words, in the
    // order unpacking eight ARGB pixels gives; the alpha words are set opaque after.
    const auto spreadLow =
        _mm256_setr_epi8 (0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1, 0, -1, 1, -1, 2,
                          -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1);
    const auto spreadHigh =
        _mm256_setr_epi8 (6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1, 6, -1, 7, -1,
                          8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1);
    const auto pack = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                        1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto opaque = _mm256_set1_epi64x (static_cast<long long> (0x00ff000000000000ull));
    const auto zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 10 <= count; i += 8)
    {
        const auto low = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + 3 * i));
        const auto high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + 3 * i + 12));
        const auto rgb = _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
        auto first = _mm256_or_si256 (_mm256_shuffle_epi8 (rgb, spreadLow), opaque);
        auto second = _mm256_or_si256 (_mm256_shuffle_epi8 (rgb, spreadHigh), opaque);
        for (const auto* image : {glow, trace})
        {
            if (image == nullptr)
                continue;
            const auto bytes =
                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (image + 4 * i));
            first = blendWordsOver (_mm256_unpacklo_epi8 (bytes, zero), first);
            second = blendWordsOver (_mm256_unpackhi_epi8 (bytes, zero), second);
        }
        const auto packed = _mm256_shuffle_epi8 (_mm256_packus_epi16 (first, second), pack);
        // The second store covers the four bytes the first leaves undefined past its twelve.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * i),
                          _mm256_castsi256_si128 (packed));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * i + 12),
                          _mm256_extracti128_si256 (packed, 1));
    }
    return i;
}
#endif
} // namespace

void GlowSurface::compositeRow (const std::uint8_t* under, const std::uint8_t* glow,
                                const std::uint8_t* trace, std::uint8_t* out, std::uint8_t* row,
                                int count)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = compositeRowAvx2 (under, glow, trace, out, count);
#endif
    const auto rest = count - i;
    if (rest <= 0)
        return;
    rgbToArgb (under + 3 * i, row, rest);
    if (glow != nullptr)
        blendOver (glow + 4 * i, row, rest);
    if (trace != nullptr)
        blendOver (trace + 4 * i, row, rest);
    argbToRgb (row, out + 3 * i, rest);
}

namespace
{
#if defined(__x86_64__)
// The largest alpha byte of the whole steps of eight pixels, and in `done` how many pixels
// those were. Four maxima run side by side, so that no step waits on the one before it.
__attribute__ ((target ("avx2"))) int largestAlphaAvx2 (const std::uint8_t* pixels, int count,
                                                        int& done)
{
    const auto alphas = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    const auto* steps = reinterpret_cast<const __m256i*> (pixels);
    auto a = _mm256_setzero_si256(), b = a, c = a, d = a;
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        a = _mm256_max_epu8 (a, _mm256_loadu_si256 (steps + i / 8));
        b = _mm256_max_epu8 (b, _mm256_loadu_si256 (steps + i / 8 + 1));
        c = _mm256_max_epu8 (c, _mm256_loadu_si256 (steps + i / 8 + 2));
        d = _mm256_max_epu8 (d, _mm256_loadu_si256 (steps + i / 8 + 3));
    }
    for (; i + 8 <= count; i += 8)
        a = _mm256_max_epu8 (a, _mm256_loadu_si256 (steps + i / 8));
    done = i;
    // The colour bytes went into the maxima too; only the alpha lanes are kept.
    auto most =
        _mm256_and_si256 (_mm256_max_epu8 (_mm256_max_epu8 (a, b), _mm256_max_epu8 (c, d)), alphas);
    auto half = _mm_max_epu8 (_mm256_castsi256_si128 (most), _mm256_extracti128_si256 (most, 1));
    half = _mm_max_epu8 (half, _mm_srli_si128 (half, 8));
    half = _mm_max_epu8 (half, _mm_srli_si128 (half, 4));
    return static_cast<int> (static_cast<std::uint32_t> (_mm_cvtsi128_si32 (half)) >> 24);
}
#endif
} // namespace

int GlowSurface::largestAlpha (const std::uint8_t* pixels, int count)
{
    int i = 0;
    int largest = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        largest = largestAlphaAvx2 (pixels, count, i);
#endif
#if defined(__SSE2__)
    // The alpha bytes of four pixels at a time, the colour bytes masked away.
    const auto alphas = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    auto most = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
        most = _mm_max_epu8 (
            most, _mm_and_si128 (
                      _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + 4 * i)), alphas));
    most = _mm_max_epu8 (most, _mm_srli_si128 (most, 8));
    most = _mm_max_epu8 (most, _mm_srli_si128 (most, 4));
    largest = std::max (
        largest, static_cast<int> (static_cast<std::uint32_t> (_mm_cvtsi128_si32 (most)) >> 24));
#endif
    for (; i < count; ++i)
        largest = std::max (largest, static_cast<int> (pixels[4 * i + 3]));
    return largest;
}

void GlowSurface::clearRows (juce::Image& image, int from, int to)
{
    if (!image.isValid())
        return;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto bytes = static_cast<size_t> (pixels.width * pixels.pixelStride);
    for (int y = std::max (from, 0); y < std::min (to, pixels.height); ++y)
        std::memset (pixels.getLinePointer (y), 0, bytes);
}

void GlowSurface::makeRowFades (int height)
{
    rowFade.assign (static_cast<size_t> (std::max (height, 0)), 255);
    for (int i = 0; i < height; ++i)
    {
        const auto top =
            i < fadeTop ? fadeByte (static_cast<float> (i) / static_cast<float> (fadeTop)) : 255;
        const auto k = height - 1 - i;
        const auto bottom =
            k < fadeBottom ? fadeByte (static_cast<float> (k) / static_cast<float> (fadeBottom))
                           : 255;
        rowFade[static_cast<size_t> (i)] = static_cast<std::uint8_t> (std::min (top, bottom));
    }
}

void GlowSurface::fadeRows (juce::Image& image) const
{
    fadeRows (image, 0, image.isValid() ? image.getHeight() : 0);
}

void GlowSurface::fadeRows (juce::Image& image, int from, int to) const
{
    if ((fadeTop == 0 && fadeBottom == 0) || !image.isValid())
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto rows = std::min ({pixels.height, static_cast<int> (rowFade.size()), to});
    const auto bytes = pixels.width * pixels.pixelStride;
    for (int y = std::max (from, 0); y < rows; ++y)
    {
        const int f = rowFade[static_cast<size_t> (y)];
        if (f >= 255)
            continue;
        auto* line = pixels.getLinePointer (y);
        for (int i = 0; i < bytes; ++i)
            line[i] = static_cast<std::uint8_t> ((line[i] * f + 127) / 255);
    }
}

void GlowSurface::blurPass (const juce::Image& source, juce::Image& destination, int radius,
                            bool horizontal, int& rowStart, int& rowEnd)
{
    const auto r = std::max (radius, 0);
    const auto m = boxMultiplier (r);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (destination, juce::Image::BitmapData::writeOnly);
    const auto width = std::min (in.width, out.width);
    const auto height = std::min (in.height, out.height);
    if (width <= 0 || height <= 0)
        return;

    if (fitsSixteenBits (r) && 2 * r + 1 <= maxDirectTaps)
    {
        blurDirect (in, out, r, m, horizontal, rowStart, rowEnd);
        return;
    }

    if (horizontal)
    {
        // The running sum of each row, computed as prefix sums over the row extended by r
        // repeated edge pixels on each side: sum(x) = P[x + 2r + 1] - P[x]. The same sums as
        // sliding along the row, in loops the compiler vectorises.
        const auto extended = width + 2 * r;
        const auto box = 4 * (2 * r + 1);
        columnSums.assign (static_cast<size_t> (4 * (extended + 1)), 0);
        auto* prefix = columnSums.data();
        for (int y = std::max (rowStart, 0); y < std::min (rowEnd, height); ++y)
        {
            const auto* src = in.getLinePointer (y);
            auto* dst = out.getLinePointer (y);
            for (int x = 0; x < r; ++x)
                for (int c = 0; c < 4; ++c)
                    prefix[4 * (x + 1) + c] = prefix[4 * x + c] + src[c];
            for (int i = 0; i < 4 * width; ++i)
                prefix[4 * (r + 1) + i] = prefix[4 * r + i] + src[i];
            const auto* edge = src + 4 * (width - 1);
            for (int x = r + width; x < extended; ++x)
                for (int c = 0; c < 4; ++c)
                    prefix[4 * (x + 1) + c] = prefix[4 * x + c] + edge[c];
            for (int i = 0; i < 4 * width; ++i)
                dst[i] = boxAverage (prefix[i + box] - prefix[i], m);
        }
        return;
    }

    const auto first = std::max (rowStart - r, 0);
    const auto end = std::min (rowEnd + r, height);
    const auto values = 4 * width;
    columnSums.assign (static_cast<size_t> (values), 0);
    auto* sums = columnSums.data();
    for (int y = first - r; y <= first + r; ++y)
    {
        const auto* src = in.getLinePointer (std::clamp (y, 0, height - 1));
        for (int i = 0; i < values; ++i)
            sums[i] += src[i];
    }
    for (int y = first; y < end; ++y)
    {
        auto* dst = out.getLinePointer (y);
        for (int i = 0; i < values; ++i)
            dst[i] = boxAverage (sums[i], m);
        const auto* add = in.getLinePointer (std::min (y + r + 1, height - 1));
        const auto* drop = in.getLinePointer (std::max (y - r, 0));
        for (int i = 0; i < values; ++i)
            sums[i] += add[i] - drop[i];
    }
    rowStart = first;
    rowEnd = end;
}

void GlowSurface::blurDirect (const juce::Image::BitmapData& in, const juce::Image::BitmapData& out,
                              int r, int m, bool horizontal, int& rowStart, int& rowEnd)
{
    const auto width = std::min (in.width, out.width);
    const auto height = std::min (in.height, out.height);
    std::array<const std::uint8_t*, maxDirectTaps> taps {};
    const auto numTaps = 2 * r + 1;

    if (horizontal)
    {
        // The row with r repeated edge pixels on each side; tap k is it shifted by k pixels.
        const auto extended = width + 2 * r;
        rowCopy.resize (static_cast<size_t> (4 * extended));
        auto* row = rowCopy.data();
        for (int k = 0; k < numTaps; ++k)
            taps[static_cast<size_t> (k)] = row + 4 * k;
        for (int y = std::max (rowStart, 0); y < std::min (rowEnd, height); ++y)
        {
            const auto* src = in.getLinePointer (y);
            for (int x = 0; x < r; ++x)
            {
                std::copy (src, src + 4, row + 4 * x);
                std::copy (src + 4 * (width - 1), src + 4 * width, row + 4 * (r + width + x));
            }
            std::copy (src, src + 4 * width, row + 4 * r);
            averageTaps (taps.data(), numTaps, 4 * width, m, out.getLinePointer (y));
        }
        return;
    }

    const auto first = std::max (rowStart - r, 0);
    const auto end = std::min (rowEnd + r, height);
    for (int y = first; y < end; ++y)
    {
        for (int k = 0; k < numTaps; ++k)
            taps[static_cast<size_t> (k)] =
                in.getLinePointer (std::clamp (y - r + k, 0, height - 1));
        averageTaps (taps.data(), numTaps, 4 * width, m, out.getLinePointer (y));
    }
    rowStart = first;
    rowEnd = end;
}
} // namespace tolvakor::ui
