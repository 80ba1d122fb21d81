#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace tolvakor::testing
{
// Whether two colours agree within `tolerance` in each of red, green, blue and alpha.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// A colour drawn with `alpha` over an opaque background, as the renderer blends it.
inline juce::Colour over (juce::Colour background, juce::Colour colour, float alpha = 1.0f)
{
    return background.overlaidWith (colour.withMultipliedAlpha (alpha));
}

// The pixels of an area (clipped to the image) that satisfy a predicate.
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// The pixels of an area within `tolerance` of a colour.
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                      int tolerance = 2)
{
    return countPixels (image, area, [&] (juce::Colour c) { return near (c, colour, tolerance); });
}

// The pixels of an area that differ from a background colour: ink of any kind.
inline int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                     int tolerance = 6)
{
    return countPixels (image, area,
                        [&] (juce::Colour c) { return !near (c, background, tolerance); });
}
// The pixels of an area of the hue of a (saturated) colour, however light or dark: a fill that a
// shadow or anti-aliasing darkened still counts, grey and other hues do not.
inline int countHue (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     float hueTolerance = 0.03f)
{
    const auto hue = colour.getHue();
    return countPixels (image, area,
                        [&] (juce::Colour c)
                        {
                            const auto d = std::abs (c.getHue() - hue);
                            return c.getSaturation() > 0.3f && c.getBrightness() > 0.15f &&
                                   juce::jmin (d, 1.0f - d) <= hueTolerance;
                        });
}

// The pixels of an area in which two images differ.
inline int countDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                           int tolerance = 2)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
    return count;
}
} // namespace tolvakor::testing
