#include "ui/views/StrokeCache.h"

#include "ui/theme/PixelBlend.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvakor::ui
{
namespace
{
// Runs are found in blocks of this many bytes: fine enough that a thin stroke's crossing of a
// row is kept with little of the zeros around it, coarse enough to scan a row quickly.
constexpr int block = 32;

// Whether any of `count` bytes is not zero.
bool anyLit (const std::uint8_t* bytes, int count)
{
    std::uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, sizeof word);
        any |= word;
    }
    for (; i < count; ++i)
        any |= bytes[i];
    return any != 0;
}

#if defined(__x86_64__)
// The whole blocks' bits, without a branch a block; returns the blocks done.
__attribute__ ((target ("avx2"))) int litBlocksAvx2 (const std::uint8_t* line, int blocks,
                                                     std::uint64_t* masks)
{
    for (int k = 0; k < blocks; ++k)
    {
        const auto v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (line + block * k));
        masks[k >> 6] |= static_cast<std::uint64_t> (_mm256_testz_si256 (v, v) == 0) << (k & 63);
    }
    return blocks;
}
#endif

// Bit k of masks set where block k of the row's `bytes` holds a byte that is not zero; the last
// block may be short.
void litBlocks (const std::uint8_t* line, int bytes, std::vector<std::uint64_t>& masks)
{
    const auto blocks = (bytes + block - 1) / block;
    masks.assign (static_cast<std::size_t> ((blocks + 63) / 64), 0);
    int k = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        k = litBlocksAvx2 (line, bytes / block, masks.data());
#endif
    for (; k < blocks; ++k)
        if (anyLit (line + block * k, std::min (block, bytes - block * k)))
            masks[static_cast<std::size_t> (k >> 6)] |= std::uint64_t (1) << (k & 63);
}

// The first block from `from` on, before `count`, whose bit is `set`; `count` for none.
int nextBlock (const std::vector<std::uint64_t>& masks, int from, int count, bool set)
{
    while (from < count)
    {
        auto word = masks[static_cast<std::size_t> (from >> 6)];
        word = (set ? word : ~word) >> (from & 63);
        if (word != 0)
            return std::min (count, from + __builtin_ctzll (word));
        from = (from | 63) + 1;
    }
    return count;
}
} // namespace

void StrokeCache::keepRuns (const juce::Image& image, juce::Range<int> rows, Slot& slot)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto bytes = pixels.width * pixels.pixelStride;
    const auto blocks = (bytes + block - 1) / block;
    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        litBlocks (line, bytes, litMasks);
        for (int k = nextBlock (litMasks, 0, blocks, true); k < blocks;)
        {
            const auto after = nextBlock (litMasks, k, blocks, false);
            const auto begin = block * k, end = std::min (block * after, bytes);
            slot.runs.push_back ({y, begin, end});
            slot.bytes.insert (slot.bytes.end(), line + begin, line + end);
            k = nextBlock (litMasks, after, blocks, true);
        }
    }
}

const std::uint8_t* StrokeCache::pasteRuns (juce::Image& image, juce::Range<int> rows,
                                            const Run* run, const Run* end,
                                            const std::uint8_t* from)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto bytes = static_cast<std::size_t> (pixels.width * pixels.pixelStride);
    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
    {
        auto* line = pixels.getLinePointer (y);
        std::memset (line, 0, bytes);
        for (; run != end && run->y == y; ++run)
        {
            const auto length = static_cast<std::size_t> (run->end - run->begin);
            std::memcpy (line + run->begin, from, length);
            from += length;
        }
    }
    return from;
}

StrokeCache::StrokeCache (std::size_t budgetBytes)
    : budget (budgetBytes)
{
}

std::uint64_t StrokeCache::hashOf (const Wave& wave)
{
    // FNV-1a over the 32-bit patterns: equal bits, equal hash; a match is then checked whole.
    // Eight interleaved chains, folded at the end, so that the multiplies overlap instead of
    // each waiting for the last: a frame asks for the hash of its trace twice.
    constexpr std::size_t chains = 8;
    static_assert (wavePoints % chains == 0);
    std::array<std::uint64_t, chains> h;
    h.fill (14695981039346656037ull);
    for (std::size_t i = 0; i < wave.size(); i += chains)
        for (std::size_t c = 0; c < chains; ++c)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &wave[i + c], sizeof bits);
            h[c] = (h[c] ^ bits) * 1099511628211ull;
        }
    std::uint64_t folded = 14695981039346656037ull;
    for (const auto v : h)
        folded = (folded ^ v) * 1099511628211ull;
    return folded;
}

std::size_t StrokeCache::rowBytes (const juce::Image& image)
{
    return static_cast<std::size_t> (image.getWidth()) * 4;
}

const StrokeCache::Slot* StrokeCache::find (const Wave& wave, std::uint64_t hash, int width,
                                            int height) const
{
    for (auto& slot : slots)
        if (slot.hash == hash && slot.width == width && slot.height == height &&
            std::memcmp (slot.wave.data(), wave.data(), sizeof (Wave)) == 0)
            return &slot;
    return nullptr;
}

StrokeCache::Slot* StrokeCache::find (const Wave& wave, std::uint64_t hash, int width, int height)
{
    return const_cast<Slot*> (std::as_const (*this).find (wave, hash, width, height));
}

bool StrokeCache::fits (const juce::Image& trace, const juce::Image& scratch)
{
    return trace.isValid() && trace.getBounds() == scratch.getBounds() &&
           trace.getFormat() == juce::Image::ARGB && scratch.getFormat() == juce::Image::ARGB;
}

bool StrokeCache::holds (const Wave& wave, const juce::Image& trace, const juce::Image& scratch,
                         juce::Range<int>& rows) const
{
    if (slots.empty() || !fits (trace, scratch))
        return false;
    const auto* slot = find (wave, hashOf (wave), trace.getWidth(), trace.getHeight());
    if (slot == nullptr)
        return false;
    rows = slot->rows;
    return true;
}

bool StrokeCache::restore (const Wave& wave, juce::Image& trace, juce::Image& scratch,
                           juce::Range<int>& rows)
{
    if (slots.empty() || !fits (trace, scratch))
        return false;
    auto* slot = find (wave, hashOf (wave), trace.getWidth(), trace.getHeight());
    if (slot == nullptr)
        return false;

    slot->lastUsed = ++clock;
    rows = slot->rows;
    const auto* runs = slot->runs.data();
    const auto* traceEnd = runs + slot->traceRuns;
    pasteRuns (scratch, rows, traceEnd, runs + slot->runs.size(),
               pasteRuns (trace, rows, runs, traceEnd, slot->bytes.data()));
    return true;
}

void StrokeCache::store (const Wave& wave, const juce::Image& trace, const juce::Image& scratch,
                         juce::Range<int> rows)
{
    if (!fits (trace, scratch))
        return;
    rows = rows.getIntersectionWith ({0, trace.getHeight()});
    const auto hash = hashOf (wave);
    if (find (wave, hash, trace.getWidth(), trace.getHeight()) != nullptr)
        return;

    const auto bytes = 2 * rowBytes (trace) * static_cast<std::size_t> (rows.getLength());
    if (bytes > budget)
        return;

    // The least recently used make room; the last one evicted is reused, storage and all.
    Slot spare;
    while (!slots.empty() && held + bytes > budget)
    {
        const auto oldest = std::min_element (slots.begin(), slots.end(),
                                              [] (const Slot& a, const Slot& b)
                                              { return a.lastUsed < b.lastUsed; });
        held -= oldest->size;
        spare = std::move (*oldest);
        slots.erase (oldest);
    }

    spare.hash = hash;
    spare.wave = wave;
    spare.width = trace.getWidth();
    spare.height = trace.getHeight();
    spare.rows = rows;
    spare.size = bytes;
    spare.lastUsed = ++clock;
    spare.runs.clear();
    spare.bytes.clear();
    keepRuns (trace, rows, spare);
    spare.traceRuns = spare.runs.size();
    keepRuns (scratch, rows, spare);
    held += bytes;
    slots.push_back (std::move (spare));
}

void StrokeCache::clear()
{
    slots.clear();
    held = 0;
}
} // namespace tolvakor::ui
