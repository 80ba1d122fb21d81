/*
 * Fills a square tile with slight brightness noise around one colour and caches it in the shared
 * theme resources until the section background changes.
 */
#include "ui/editor/NoiseTile.h"

#include "ui/theme/Palette.h"
#include "ui/theme/ThemeResources.h"

#include <algorithm>
#include <cstdint>

namespace tolvakor::ui
{
juce::Image makeNoiseTile (juce::Colour base)
{
    juce::Image tile (juce::Image::ARGB, noiseTileSize, noiseTileSize, false);
    const auto hue = base.getHue();
    const auto saturation = base.getSaturation();
    const auto brightness = base.getBrightness();
    const auto alpha = base.getFloatAlpha();

    // The fixed seed makes the same base colour give the same tile each time.
    std::uint64_t state = 0x746F6C76u;
    juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < noiseTileSize; ++y)
        for (int x = 0; x < noiseTileSize; ++x)
        {
            state = state * 25214903917ull + 11ull;
            // Skips the low 16 bits, whose patterns repeat soonest, and scales the next 32 to a
            // value from 0 to just under 1.
            auto u = static_cast<double> (static_cast<std::uint32_t> (state >> 16)) *
                     (1.0 / 4294967296.0);
            u = std::min (u, 0.9999999);
            // A u of 0.75 raises the brightness by 0.01.
            const auto jitter = static_cast<float> ((2.0 * u - 1.0) * 0.02);
            pixels.setPixelColour (
                x, y,
                juce::Colour::fromHSV (hue, saturation,
                                       std::clamp (brightness + jitter, 0.0f, 1.0f), alpha));
        }
    return tile;
}

juce::Image sharedNoiseTile()
{
    // The cached tile outlives this call only while another SharedResourcePointer holds the
    // resources.
    const juce::SharedResourcePointer<ThemeResources> theme;
    if (!theme->noiseTile.isValid() || theme->tileColour != colors::sectionBackground)
    {
        theme->tileColour = colors::sectionBackground;
        theme->noiseTile = makeNoiseTile (colors::sectionBackground);
    }
    return theme->noiseTile;
}
} // namespace tolvakor::ui
