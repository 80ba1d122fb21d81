#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The editor's shared theme: the three embedded JetBrains Mono cuts, parsed once while any
// holder exists, and the sections' cached noise tile. Reached through
// juce::SharedResourcePointer<ThemeResources>; the look-and-feel keeps it alive for its life.
struct ThemeResources
{
    juce::Typeface::Ptr regular = loadRegular();
    juce::Typeface::Ptr medium = loadMedium();
    juce::Typeface::Ptr bold = loadBold();

    // The colour the tile was made from; transparent black matches no palette colour, so the
    // first section paint always builds the tile.
    juce::Colour tileColour {0x00000000u};
    juce::Image noiseTile;

    static juce::Typeface::Ptr loadRegular();
    static juce::Typeface::Ptr loadMedium();
    static juce::Typeface::Ptr loadBold();
};
} // namespace tolvakor::ui
