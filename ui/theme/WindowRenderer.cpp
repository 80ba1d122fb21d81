#include "ui/theme/WindowRenderer.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tolvakor::ui
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<SavedState>::EdgeTableRegion;
using ImageFill =
    juce::RenderingHelpers::EdgeTableFillers::ImageFill<juce::PixelARGB, juce::PixelRGB, false>;

// The framework's fill of an RGB image into an ARGB one at full opacity, with its whole runs
// (each pixel set opaque, one at a time there) converted many at once; the partly covered
// pixels at a clip's edges it fills itself.
struct OpaqueRowCopy : ImageFill
{
    OpaqueRowCopy (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, int x,
                   int y)
        : ImageFill (dest, src, 255, x, y)
        , destination (dest)
        , source (src)
        , xOffset (x)
        , yOffset (y)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        ImageFill::setEdgeTableYPos (y);
        destinationLine = destination.getLinePointer (y);
        sourceLine = source.getLinePointer (y - yOffset);
    }

    // A run at the edge table's full level: the framework's fill sets each pixel opaque to its
    // source colour there (its own level times full opacity reaches its threshold of 0xfe).
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        if (level < 0xfe)
            ImageFill::handleEdgeTableLine (x, width, level);
        else
            handleEdgeTableLineFull (x, width);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        WindowRenderer::rgbToArgb (sourceLine + 3 * (x - xOffset), destinationLine + 4 * x, width);
    }

    const juce::Image::BitmapData& destination;
    const juce::Image::BitmapData& source;
    const int xOffset, yOffset;
    std::uint8_t* destinationLine = nullptr;
    const std::uint8_t* sourceLine = nullptr;
};

#if defined(__x86_64__)
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports ("avx2") != 0;
    return has;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports ("ssse3") != 0;
    return has;
}

// Eight pixels a step, four from each 16-byte load, so the steps stop two pixels short of the
// row's end; the rest go four or one at a time.
__attribute__ ((target ("avx2"))) int rgbToArgbAvx2 (const std::uint8_t* rgb, std::uint8_t* argb,
                                                     int count)
{
    const auto spread = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto opaque = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    int i = 0;
    for (; i + 10 <= count; i += 8)
    {
        const auto low = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rgb + 3 * i));
        const auto high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rgb + 3 * i + 12));
        const auto bytes = _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (argb + 4 * i),
                             _mm256_or_si256 (_mm256_shuffle_epi8 (bytes, spread), opaque));
    }
    return i;
}

// Four pixels a step; each step reads 16 bytes of the RGB row, so the steps stop two pixels
// short of its end.
__attribute__ ((target ("ssse3"))) int rgbToArgbSsse3 (const std::uint8_t* rgb, std::uint8_t* argb,
                                                       int from, int count)
{
    const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto opaque = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    int i = from;
    for (; i + 6 <= count; i += 4)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rgb + 3 * i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (argb + 4 * i),
                          _mm_or_si128 (_mm_shuffle_epi8 (bytes, spread), opaque));
    }
    return i;
}
#endif
} // namespace

WindowRenderer::WindowRenderer (const juce::Image& target, juce::Point<int> origin,
                                const juce::RectangleList<int>& initialClip)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, initialClip)
{
}

void WindowRenderer::rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count)
{
    int i = 0;
#if defined(__x86_64__)
    if (hasAvx2())
        i = rgbToArgbAvx2 (rgb, argb, count);
    if (hasSsse3())
        i = rgbToArgbSsse3 (rgb, argb, i, count);
#endif
    for (; i < count; ++i)
    {
        std::copy (rgb + 3 * i, rgb + 3 * i + 3, argb + 4 * i);
        argb[4 * i + 3] = 255;
    }
}

void WindowRenderer::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    if (copyOpaqueImage (image, transform))
        ++copiedImages;
    else
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
}

bool WindowRenderer::copyOpaqueImage (const juce::Image& image,
                                      const juce::AffineTransform& transform)
{
    auto& state = *stack;
    if (state.clip == nullptr || state.fillType.colour.getAlpha() != 255 || !image.isValid() ||
        image.getFormat() != juce::Image::RGB || !state.image.isValid() ||
        state.image.getFormat() != juce::Image::ARGB)
        return false;

    // Only a move by whole pixels; the framework copies such an image pixel for pixel too.
    const auto t = state.transform.getTransformWith (transform);
    if (t.mat00 != 1.0f || t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat11 != 1.0f ||
        t.mat02 != std::floor (t.mat02) || t.mat12 != std::floor (t.mat12) ||
        std::abs (t.mat02) > 30000.0f || std::abs (t.mat12) > 30000.0f)
        return false;
    const auto x = static_cast<int> (t.mat02);
    const auto y = static_cast<int> (t.mat12);

    // The region the framework fills: the image's bounds within the target, under the clip.
    const auto area = juce::Rectangle<int> (x, y, image.getWidth(), image.getHeight())
                          .getIntersection (state.image.getBounds());
    if (area.isEmpty())
        return true;
    const auto clipped = state.clip->applyClipTo (*new EdgeTableRegion (area));
    if (clipped == nullptr)
        return true;
    const auto* region = dynamic_cast<const EdgeTableRegion*> (clipped.get());
    if (region == nullptr)
        return false;

    const juce::Image::BitmapData destination (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    if (destination.pixelStride != 4 || source.pixelStride != 3)
        return false;
    OpaqueRowCopy copy (destination, source, x, y);
    region->edgeTable.iterate (copy);
    return true;
}
} // namespace tolvakor::ui
