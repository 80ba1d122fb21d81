#pragma once

#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The framework's software renderer, but an opaque RGB image drawn at whole device pixels and
// full opacity into an ARGB image is copied many pixels at a time instead of one by one. That
// is what the window's repaints mostly do: the sections' texture, the glows' composite and the
// meters' wells are such images. Every pixel comes out as the framework's renderer leaves it:
// the clip is applied as it applies it, and only runs that it would copy whole are copied here.
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    WindowRenderer (const juce::Image& target, juce::Point<int> origin,
                    const juce::RectangleList<int>& initialClip);

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override;

    // Converts `count` pixels from the renderer's RGB layout to its ARGB one, as it draws an
    // opaque RGB image: the colour bytes as they are and an opaque alpha.
    static void rgbToArgb (const std::uint8_t* rgb, std::uint8_t* argb, int count);

    // How many images drawImage copied itself; for tests.
    int copiedImages = 0;

private:
    // True when it drew the image.
    bool copyOpaqueImage (const juce::Image& image, const juce::AffineTransform& transform);
};
} // namespace tolvakor::ui
