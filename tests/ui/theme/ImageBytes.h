#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>

namespace tolvakor::testing
{
// Noise of every byte value, as the screen under a repaint may hold anything; premultiplied
// where the format holds an alpha, as every ARGB image the renderer holds is.
inline juce::Image noiseImage (juce::Image::PixelFormat format, int width, int height,
                               juce::int64 seed)
{
    juce::Image image (format, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    juce::Random random (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.getPixelPointer (x, y);
            for (int c = 0; c < pixels.pixelStride; ++c)
                p[c] = static_cast<juce::uint8> (random.nextInt (256));
            if (format == juce::Image::ARGB)
                for (int c = 0; c < 3; ++c)
                    p[c] = std::min (p[c], p[3]);
        }
    return image;
}

// True when two images of one size and format hold the same bytes.
inline bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y),
                         static_cast<size_t> (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace tolvakor::testing
