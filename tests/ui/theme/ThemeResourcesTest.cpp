/*
 * Checks the fonts and initial state of the theme's shared resources, which are reached through
 * JUCE's SharedResourcePointer: one object, made for the first holder and destroyed with the last.
 */
#include "ui/theme/ThemeResources.h"
#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

TEST (ThemeResources, holdsTheThreeEmbeddedJetBrainsMonoCuts)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    struct Case
    {
        const juce::Typeface::Ptr& face;
        const char* style;
    };
    const Case cases[] = {
        {theme->regular, "Regular"}, {theme->medium, "Medium"}, {theme->bold, "Bold"}};
    for (const auto& c : cases)
    {
        // Stops the test on a missing face, since the next lines dereference it.
        ASSERT_NE (c.face, nullptr) << c.style;
        EXPECT_EQ (c.face->getName(), "JetBrains Mono") << c.style;
        EXPECT_EQ (c.face->getStyle(), c.style);
    }

    // Monospaced: every glyph advances by the same amount.
    const auto font = type::make (theme->regular, 20.0f);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("MMMM"));
}

// Needs a freshly made object, so nothing that sets a tile may still hold the resources when this
// runs.
TEST (ThemeResources, startsWithoutANoiseTile)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    EXPECT_TRUE (theme->noiseTile.isNull());
    EXPECT_EQ (theme->tileColour.getARGB(), 0u);
}

TEST (ThemeResources, typeFunctionsNeverReloadTheFontsWhileTheLookAndFeelLives)
{
    // Held for the whole test; the pointers below are temporaries that keep nothing loaded between
    // statements.
    const juce::SharedResourcePointer<TolvakorLookAndFeel> lookAndFeel;
    // Copying the counted pointer keeps this face alive, so a reloaded one could not reuse its
    // address and pass as equal.
    const auto regular = juce::SharedResourcePointer<ThemeResources>()->regular;

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (type::mono (10.0f).getTypefacePtr(), regular);
        EXPECT_EQ (juce::SharedResourcePointer<ThemeResources>()->regular, regular);
    }
}
} // namespace
