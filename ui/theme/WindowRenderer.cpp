/*
 * Speeds up two jobs of JUCE's software renderer on ARGB targets: drawing images moved by whole
 * pixels and filling paths with a solid colour. Both build an edge table region for the shape, put
 * it under the current clip and iterate it with a filler, which sends long runs to the row
 * routines and short runs and single pixels to the framework's own filler. A row routine takes the
 * widest vector steps the processor offers, and each step function returns the index it reached so
 * the next loop carries on from there. Whatever does not fit these cases goes to the base class
 * before any pixel is written.
 */
#include "ui/theme/WindowRenderer.h"

#include "ui/theme/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvakor::ui
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using EdgeTableRegion = juce::RenderingHelpers::ClipRegions<SavedState>::EdgeTableRegion;
template <typename SourcePixel>
using ImageFill =
    juce::RenderingHelpers::EdgeTableFillers::ImageFill<juce::PixelARGB, SourcePixel, false>;

// The framework's fill of an image into an ARGB one at full opacity, with its whole runs done
// many pixels at once: there it sets each pixel to an RGB source's colour, opaque, or blends an
// ARGB source's pixel over it, one at a time. The partly covered pixels at a clip's edges it
// fills itself.
template <typename SourcePixel>
struct RowFill : ImageFill<SourcePixel>
{
    // The 255 is full opacity, and x, y is where the image's top-left pixel lands in the
    // destination. Both bitmaps are held by reference, so they must outlive the fill.
    RowFill (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, int x, int y)
        : ImageFill<SourcePixel> (dest, src, 255, x, y)
        , destination (dest)
        , source (src)
        , xOffset (x)
        , yOffset (y)
    {
    }

    // The edge table's iterate is a template that calls these methods on the type it is given.
    // They hide the base's rather than override them, so the fill must be passed as a RowFill.
    void setEdgeTableYPos (int y) noexcept
    {
        // The base needs the row as well, because short runs and single pixels are still drawn by
        // it.
        ImageFill<SourcePixel>::setEdgeTableYPos (y);
        destinationLine = destination.getLinePointer (y);
        // With the image placed at y = 40, destination row 43 reads source row 3.
        sourceLine = source.getLinePointer (y - yOffset);
    }

    // A run at the edge table's full level: the framework's own level times full opacity
    // reaches its threshold of 0xfe for a whole-row fill there.
    // Short runs cost less in the framework's own loop than in a call.
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        // A partly covered run, say level 128, needs its source scaled by the coverage, which the
        // row routines do not do.
        if (level < 0xfe || width < shortRun)
            ImageFill<SourcePixel>::handleEdgeTableLine (x, width, level);
        else
            handleEdgeTableLineFull (x, width);
    }

    static constexpr int shortRun = 8;

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        // With the image at x = 10 and three bytes a pixel, a run from x = 12 starts 6 bytes into
        // the source row and 48 bytes into the destination row.
        const auto* from = sourceLine + source.pixelStride * (x - xOffset);
        auto* to = destinationLine + 4 * x;
        if constexpr (std::is_same_v<SourcePixel, juce::PixelRGB>)
            WindowRenderer::rgbToArgb (from, to, width);
        else
            WindowRenderer::blendOver (from, to, width);
    }

    const juce::Image::BitmapData& destination;
    const juce::Image::BitmapData& source;
    const int xOffset, yOffset;
    std::uint8_t* destinationLine = nullptr;
    const std::uint8_t* sourceLine = nullptr;
};

using SolidColour = juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false>;

// The framework's fill of a shape in a solid colour into an ARGB image, with its runs done many
// pixels at once; single pixels it fills itself.
struct ColourFill : SolidColour
{
    // The colour is premultiplied, as PixelARGB holds it, and the bitmap must outlive the fill.
    ColourFill (const juce::Image::BitmapData& dest, juce::PixelARGB fillColour)
        : SolidColour (dest, fillColour)
        , destination (dest)
        , colour (fillColour)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        SolidColour::setEdgeTableYPos (y);
        line = destination.getLinePointer (y);
    }

    // Short runs, as a thin stroke's, cost less in the framework's own loop than in a call.
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        if (width < shortRun)
        {
            SolidColour::handleEdgeTableLine (x, width, level);
            return;
        }
        // Coverage scales all four premultiplied channels together: an opaque colour at level 127
        // becomes one of alpha 127, which is then blended rather than stored.
        auto p = colour;
        p.multiplyAlpha (level);
        WindowRenderer::drawColour (p, line + 4 * x, width);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        if (width < shortRun)
            SolidColour::handleEdgeTableLineFull (x, width);
        else
            WindowRenderer::drawColour (colour, line + 4 * x, width);
    }

    static constexpr int shortRun = 16;

    const juce::Image::BitmapData& destination;
    const juce::PixelARGB colour;
    std::uint8_t* line = nullptr;
};

#if defined(__x86_64__)
// Eight pixels a step, four from each 16-byte load, so the steps stop two pixels short of the
// row's end; the rest go four or one at a time.
__attribute__ ((target ("avx2"))) int rgbToArgbAvx2 (const std::uint8_t* rgb, std::uint8_t* argb,
                                                     int count)
{
    // The shuffle works within each 16-byte half, so both halves use the same indices; the second
    // load starts 12 bytes, or four pixels, further on. An index of -1 gives a zero byte, which
    // the OR then turns into alpha 255.
    const auto spread = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto opaque = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    int i = 0;
    // The second load ends 28 bytes past pixel i, which is more than nine RGB pixels (27 bytes)
    // hold, hence 10 and not 8.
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
    // Sixteen bytes reach past five RGB pixels (15 bytes), so six must remain although only four
    // are written.
    for (; i + 6 <= count; i += 4)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rgb + 3 * i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (argb + 4 * i),
                          _mm_or_si128 (_mm_shuffle_epi8 (bytes, spread), opaque));
    }
    return i;
}
// Blends eight pixels a step and leaves up to seven for the caller. Built for AVX2 whatever the
// rest of the program targets, so it may run only after hasAvx2() has said yes.
__attribute__ ((target ("avx2"))) int blendOverAvx2 (const std::uint8_t* over, std::uint8_t* under,
                                                     int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        auto* target = reinterpret_cast<__m256i*> (under + 4 * i);
        _mm256_storeu_si256 (
            target,
            pixels::blendAvx2 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (over + 4 * i)),
                               _mm256_loadu_si256 (target)));
    }
    return i;
}
__attribute__ ((target ("avx2"))) int drawColourAvx2 (std::uint32_t colour, bool opaque,
                                                      std::uint8_t* pixels, int count)
{
    const auto source = _mm256_set1_epi32 (static_cast<int> (colour));
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        auto* target = reinterpret_cast<__m256i*> (pixels + 4 * i);
        // An opaque colour is stored without reading what lies beneath.
        _mm256_storeu_si256 (
            target, opaque ? source : pixels::blendAvx2 (source, _mm256_loadu_si256 (target)));
    }
    return i;
}
#endif
} // namespace

WindowRenderer::WindowRenderer (const juce::Image& target, juce::Point<int> origin,
                                const juce::RectangleList<int>& initialClip, TextImages* textImages)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, initialClip)
    , images (textImages)
{
}

// Each stage takes over where the last stopped. For 23 pixels with both instruction sets, AVX2
// does 16, SSSE3 the next 4 and the plain loop the last 3.
void WindowRenderer::rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = rgbToArgbAvx2 (rgb, argb, count);
    if (pixels::hasSsse3())
        i = rgbToArgbSsse3 (rgb, argb, i, count);
#endif
    for (; i < count; ++i)
    {
        std::copy (rgb + 3 * i, rgb + 3 * i + 3, argb + 4 * i);
        argb[4 * i + 3] = 255;
    }
}

// Premultiplied source-over: each channel becomes over + under * (256 - alpha) / 256, capped at
// 255. With alpha 128, 100 over 200 gives 100 + (200 * 128 >> 8) = 200. Using 256 rather than 255
// leaves the pixel beneath unchanged at alpha 0, and at alpha 255 the remainder shifts down to
// nothing.
void WindowRenderer::blendOver (const std::uint8_t* over, std::uint8_t* under, int count)
{
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = blendOverAvx2 (over, under, count);
#endif
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto mix = [&] (__m128i src, __m128i dest)
    {
        // Copies each pixel's alpha, its fourth 16-bit word, into all four of its words.
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (src, _MM_SHUFFLE (3, 3, 3, 3)),
                                                _MM_SHUFFLE (3, 3, 3, 3));
        const auto keep = _mm_sub_epi16 (full, alpha);
        // The product is at most 255 * 256 = 65280, so its low 16 bits hold it whole; the shift
        // must be the logical one, since such values would be negative as signed words.
        return _mm_add_epi16 (src, _mm_srli_epi16 (_mm_mullo_epi16 (dest, keep), 8));
    };
    for (; i + 4 <= count; i += 4)
    {
        const auto src = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (over + 4 * i));
        auto* target = reinterpret_cast<__m128i*> (under + 4 * i);
        const auto dest = _mm_loadu_si128 (target);
        const auto low = mix (_mm_unpacklo_epi8 (src, zero), _mm_unpacklo_epi8 (dest, zero));
        const auto high = mix (_mm_unpackhi_epi8 (src, zero), _mm_unpackhi_epi8 (dest, zero));
        // Packing with unsigned saturation caps sums above 255, as std::min does in the plain loop
        // below.
        _mm_storeu_si128 (target, _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < count; ++i)
    {
        const auto keep = 256 - over[4 * i + 3];
        for (int c = 0; c < 4; ++c)
            under[4 * i + c] = static_cast<std::uint8_t> (
                std::min (255, over[4 * i + c] + ((under[4 * i + c] * keep) >> 8)));
    }
}

// Stores an opaque colour and blends any other over the row; the plain loop finishes what the
// vector steps leave.
void WindowRenderer::drawColour (juce::PixelARGB colour, std::uint8_t* pixels, int count)
{
    const auto opaque = colour.getAlpha() >= 0xff;
    int i = 0;
#if defined(__x86_64__)
    if (pixels::hasAvx2())
        i = drawColourAvx2 (colour.getNativeARGB(), opaque, pixels, count);
#endif
    for (auto* p = reinterpret_cast<juce::PixelARGB*> (pixels) + i; i < count; ++i, ++p)
    {
        if (opaque)
            p->set (colour);
        else
            p->blend (colour);
    }
}

void WindowRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    auto& state = *stack;
    // Gradient and image fills, and targets in other formats, stay with the framework, as
    // ColourFill writes one colour into four-byte ARGB pixels.
    if (state.clip == nullptr || !state.fillType.isColour() || !state.image.isValid() ||
        state.image.getFormat() != juce::Image::ARGB)
    {
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
        return;
    }

    // The shape the framework fills: the path within the clip's bounds, under the clip.
    const auto t = state.transform.getTransformWith (transform);
    const auto clipBounds = state.clip->getClipBounds();
    // Skips building an edge table for a path that lies wholly outside the clip's bounds.
    if (!path.getBoundsTransformed (t).getSmallestIntegerContainer().intersects (clipBounds))
        return;
    // The new region is reference counted and released with the returned pointer. The clip is
    // applied to it, so the state's own clip stays as it was; null means nothing is left to fill.
    const auto shape = state.clip->applyClipTo (*new EdgeTableRegion (clipBounds, path, t));
    if (shape == nullptr)
        return;
    const auto* region = dynamic_cast<const EdgeTableRegion*> (shape.get());
    const juce::Image::BitmapData destination (state.image, juce::Image::BitmapData::readWrite);
    // Nothing has been painted yet, so the framework can start the fill afresh.
    if (region == nullptr || destination.pixelStride != 4)
    {
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
        return;
    }
    ColourFill fill (destination, state.fillType.colour.getPixelARGB());
    region->edgeTable.iterate (fill);
    ++filledPaths;
}

// Gives an offset only while user space is merely moved by whole pixels. Under a scale or rotation
// it is empty, and drawKept then has its caller draw the glyphs.
std::optional<juce::Point<int>> WindowRenderer::deviceOffset() const
{
    const auto& transform = stack->transform;
    if (!transform.isOnlyTranslated)
        return std::nullopt;
    return transform.offset;
}

void WindowRenderer::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    if (copyImage (image, transform))
        ++copiedImages;
    else
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
}

// Returns true when the image needs no more work, including when none of it is visible, and false
// when the framework must draw it. Each false return comes before the first write, so the image is
// never blended twice.
bool WindowRenderer::copyImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    auto& state = *stack;
    const auto format = image.getFormat();
    // RowFill works at full opacity, so a state with any transparency is turned down here.
    if (state.clip == nullptr || state.fillType.colour.getAlpha() != 255 || !image.isValid() ||
        (format != juce::Image::RGB && format != juce::Image::ARGB) || !state.image.isValid() ||
        state.image.getFormat() != juce::Image::ARGB)
        return false;

    // Only a move by whole pixels; the framework draws such an image pixel for pixel too.
    const auto t = state.transform.getTransformWith (transform);
    // A move by (10, 5) passes, one by (10.5, 5) does not. The limit on size also keeps the
    // conversions to int below in range.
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

    // Opened for reading too, since ARGB sources blend with what is already there.
    const juce::Image::BitmapData destination (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    // The row routines step by fixed sizes, 4 bytes in the target and 3 or 4 in the source, so a
    // bitmap laid out otherwise cannot use them.
    if (destination.pixelStride != 4 || source.pixelStride != (format == juce::Image::RGB ? 3 : 4))
        return false;
    if (format == juce::Image::RGB)
    {
        RowFill<juce::PixelRGB> fill (destination, source, x, y);
        region->edgeTable.iterate (fill);
    }
    else
    {
        RowFill<juce::PixelARGB> fill (destination, source, x, y);
        region->edgeTable.iterate (fill);
    }
    return true;
}
} // namespace tolvakor::ui
