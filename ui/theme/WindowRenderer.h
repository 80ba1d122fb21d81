#pragma once

#include <cstdint>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
class TextImages;

// The framework's software renderer, but an image drawn at whole device pixels and full opacity
// into an ARGB image is copied (RGB) or blended (ARGB) many pixels at a time instead of one by
// one. That is what the window's repaints mostly do: the sections' texture, the glows'
// composite and the meters' wells are opaque images, the buffered controls translucent ones.
// Paths filled in a solid colour get the same treatment: the spectrum's and the correlation's
// shapes, the meters' strokes. Every pixel comes out as the framework's renderer leaves it: the
// clip is applied as it applies it, and only the runs it fills whole are done here.
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Texts are drawn from the kept images of `textImages` when one is given, else glyph by
    // glyph; the store must outlive the renderer.
    WindowRenderer (const juce::Image& target, juce::Point<int> origin,
                    const juce::RectangleList<int>& initialClip, TextImages* textImages = nullptr);

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override;
    // A path in a solid colour has its whole runs filled or blended many pixels at a time.
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override;

    // Converts `count` pixels from the renderer's RGB layout to its ARGB one, as it draws an
    // opaque RGB image: the colour bytes as they are and an opaque alpha.
    static void rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count);

    // Draws `count` premultiplied ARGB pixels of `over` onto those of `under` as the renderer
    // draws an image at whole pixels and full opacity: each byte becomes
    // min(255, over + under x (256 - over's alpha) / 256), the quotient rounded down.
    static void blendOver (const std::uint8_t* over, std::uint8_t* under, int count);

    // Draws `colour` (premultiplied) over `count` ARGB pixels as the renderer fills a run of a
    // shape: an opaque colour replaces them, any other is blended over each.
    static void drawColour (juce::PixelARGB colour, std::uint8_t* pixels, int count);

    // Where user space's origin lies in the target's pixels while the transform is a move by
    // whole pixels; empty under any other transform.
    std::optional<juce::Point<int>> deviceOffset() const;

    // Where texts drawn through this renderer keep their images; null when they keep none.
    TextImages* textImages() const noexcept { return images; }

    // How many images drawImage drew itself; for tests.
    int copiedImages = 0;
    // How many paths fillPath filled itself; for tests.
    int filledPaths = 0;

private:
    TextImages* const images;

    // True when it drew the image.
    bool copyImage (const juce::Image& image, const juce::AffineTransform& transform);
};
} // namespace tolvakor::ui
