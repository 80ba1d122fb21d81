#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The 128 x 128 texture behind every section: the base colour with its brightness jittered by
// up to 2 % per pixel from a fixed linear congruential sequence, so every build of the tile is
// the same picture.
inline constexpr int noiseTileSize = 128;
juce::Image makeNoiseTile (juce::Colour base);

// The shared tile for the palette's section colour, built on first use and again only when
// that colour changes; kept in the theme resources for every section of every editor.
juce::Image sharedNoiseTile();
} // namespace tolvakor::ui
