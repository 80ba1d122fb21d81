/*
 * Builds typefaces from the font bytes compiled into the binary, one static loader for each
 * weight. The header's member initialisers call them as the theme is constructed, so drawing need
 * not parse a font or find one installed.
 */
#include "ui/theme/ThemeResources.h"

#include "TolvakorFonts.h"

namespace tolvakor::ui
{
juce::Typeface::Ptr ThemeResources::loadRegular()
{
    return juce::Typeface::createSystemTypefaceFor (
        BinaryData::JetBrainsMonoRegular_ttf,
        static_cast<size_t> (BinaryData::JetBrainsMonoRegular_ttfSize));
}

juce::Typeface::Ptr ThemeResources::loadMedium()
{
    return juce::Typeface::createSystemTypefaceFor (
        BinaryData::JetBrainsMonoMedium_ttf,
        static_cast<size_t> (BinaryData::JetBrainsMonoMedium_ttfSize));
}

juce::Typeface::Ptr ThemeResources::loadBold()
{
    return juce::Typeface::createSystemTypefaceFor (
        BinaryData::JetBrainsMonoBold_ttf,
        static_cast<size_t> (BinaryData::JetBrainsMonoBold_ttfSize));
}
} // namespace tolvakor::ui
