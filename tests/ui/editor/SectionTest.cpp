/*
 * Renders components and noise tiles into memory images and judges them by their pixels, with no
 * window. Single pixels are compared with palette colours within a small tolerance, because the
 * texture shifts them; whole images are compared exactly to show that two ways lead to the same
 * picture. One test also edits the shared theme object to see when the cached tile is built again.
 */
#include "ui/editor/Section.h"
#include "ui/editor/NoiseTile.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeResources.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

// The image starts transparent, so pixels that the component leaves alone keep alpha 0. The
// component needs its size before the call, because the image takes its dimensions from it.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// The bounds are compared first, so the loops can use one image's size for reading both. Colours
// must match exactly.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (NoiseTile, sameSeedGivesTheSameTextureWithinTwoPercentOfTheBase)
{
    const auto a = makeNoiseTile (colors::sectionBackground);
    const auto b = makeNoiseTile (colors::sectionBackground);
    ASSERT_EQ (a.getWidth(), 128);
    ASSERT_EQ (a.getHeight(), 128);
    EXPECT_TRUE (sameImage (a, b));

    const auto base = colors::sectionBackground.getBrightness();
    float lowest = 1.0f, highest = 0.0f;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto p = a.getPixelAt (x, y);
            EXPECT_EQ (p.getAlpha(), 0xFF);
            lowest = std::min (lowest, p.getBrightness());
            highest = std::max (highest, p.getBrightness());
        }
    // A brightness may leave the base by 0.02; the extra 1/255 is one step of an 8-bit channel,
    // for the rounding of stored pixels.
    EXPECT_GE (lowest, base - 0.02f - 1.0f / 255.0f);
    EXPECT_LE (highest, base + 0.02f + 1.0f / 255.0f);
    EXPECT_GT (highest - lowest, 0.02f); // it is a texture, not a flat fill
}

TEST (NoiseTile, theSharedTileIsBuiltOnceAndAgainOnlyForANewColour)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    // Emptying the cached image makes the first call below build a tile, whatever the cache held
    // before.
    theme->noiseTile = {};
    const auto first = sharedNoiseTile();
    EXPECT_EQ (theme->tileColour, colors::sectionBackground);
    const auto second = sharedNoiseTile();
    EXPECT_EQ (first.getPixelData(), second.getPixelData()); // the same image, not a copy

    // A recorded colour that differs from the palette makes the cached tile look outdated. `first`
    // still holds the old pixels, so the new tile cannot land at the same address, and the fixed
    // seed makes both look alike.
    theme->tileColour = juce::Colours::red;
    const auto rebuilt = sharedNoiseTile();
    EXPECT_NE (rebuilt.getPixelData(), first.getPixelData());
    EXPECT_TRUE (sameImage (rebuilt, first));
}

TEST (Section, paintsTheBarAndTitleInItsLaneAndNeutralOutsideTheLanes)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    struct Case
    {
        Lane lane;
        juce::Colour bar;
    };
    // Lane values 0 and 6 stand for a section outside the lanes and must give the neutral bar
    // instead of an accent.
    for (const auto c :
         {Case {Lane::voice, colors::voiceAccent}, Case {Lane::master, colors::masterAccent},
          Case {Lane (0), colors::textLabel}, Case {Lane (6), colors::textLabel}})
    {
        Section section ("VOICE", "no note", c.lane, 18);
        section.setSize (300, 120);
        EXPECT_TRUE (section.isOpaque());
        const auto image = render (section);
        // The bar is the lane colour over the texture (the neutral colour is translucent).
        const auto expected = colors::sectionBackground.overlaidWith (c.bar);
        // Half way down the bar, clear of the title; 3 steps per channel leave room for the
        // texture under it.
        const auto bar = image.getPixelAt (4, 60);
        EXPECT_NEAR (bar.getRed(), expected.getRed(), 3);
        EXPECT_NEAR (bar.getGreen(), expected.getGreen(), 3);
        EXPECT_NEAR (bar.getBlue(), expected.getBlue(), 3);
        // Past the bar, below the title: only the texture.
        EXPECT_NEAR (image.getPixelAt (100, 80).getBrightness(),
                     colors::sectionBackground.getBrightness(), 0.03f);
    }
}

TEST (Section, subtitleStartsAfterTheTitleAndHooksRunInOrder)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    Section section ("VOICE", {}, Lane::voice, 18);
    section.setSize (400, 60);

    std::vector<int> calls;
    section.background = [&calls] (juce::Graphics&) { calls.push_back (1); };
    section.foreground = [&calls] (juce::Graphics&) { calls.push_back (2); };
    const auto titleOnly = render (section);
    // Checked before the second render, which would append another 1 and 2 to the same vector.
    EXPECT_EQ (calls, (std::vector<int> {1, 2}));

    section.setSubtitle ("no note");
    EXPECT_EQ (section.subtitle, "no note");
    const auto withSubtitle = render (section);

    // The subtitle's ink lies right of the title's width + 14 from x 36, on the title's row.
    const int start = static_cast<int> (type::width (type::Role::sectionTitle, "VOICE")) + 50;
    // Columns are scanned from the left, so the first difference is the subtitle's left edge. The
    // `break` leaves only the inner loop; the outer condition ends the search. If nothing differs,
    // -1 remains and fails the first check below.
    int firstChanged = -1;
    for (int x = 0; x < 400 && firstChanged < 0; ++x)
        for (int y = 18; y < 35; ++y)
            if (titleOnly.getPixelAt (x, y) != withSubtitle.getPixelAt (x, y))
            {
                firstChanged = x;
                break;
            }
    EXPECT_GE (firstChanged, start - 1);
    EXPECT_LE (firstChanged, start + 3);
}
} // namespace

namespace
{
// The subtitle follows the title it is painted beside: a section whose title changed paints
// as one made with the new title.
TEST (Section, aNewTitleMovesTheSubtitleAfterIt)
{
    Section changed ("OSC", "saw", Lane::drask, 0);
    changed.setSize (400, 60);
    // This render with the old title is needed: anything the section keeps from it can then be out
    // of date. Without it, a subtitle position worked out once and kept would go unnoticed.
    render (changed);
    changed.title = "OSCILLATOR BANK";
    changed.repaint();
    Section fresh ("OSCILLATOR BANK", "saw", Lane::drask, 0);
    fresh.setSize (400, 60);
    EXPECT_TRUE (sameImage (render (changed), render (fresh)));
}
} // namespace
