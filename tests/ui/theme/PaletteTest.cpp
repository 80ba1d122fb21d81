/*
 * Pins the theme's colours to exact ARGB numbers, so that a changed shade fails a test by name.
 * One table pairs the palette's constants with their expected values, and the first two tests walk
 * it, for the values and then for opacity. The remaining tests cover what the table leaves out:
 * the alias `ok` and the lookup from a lane to its pair of colours.
 */
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

struct Named
{
    const char* name;
    // A reference, so building the table reads no colour; the value is fetched when a test runs.
    const juce::Colour& colour;
    juce::uint32 argb;
};

const Named palette[] = {
    {"appBackground", colors::appBackground, 0xFF08080A},
    {"panelBackground", colors::panelBackground, 0xFF0C0C0E},
    {"sectionBackground", colors::sectionBackground, 0xFF0F0F12},
    {"chromeBackground", colors::chromeBackground, 0xFF0E0E11},
    {"controlBackground", colors::controlBackground, 0xFF131317},
    {"outline", colors::outline, 0xFF1C1C21},
    {"outlineStrong", colors::outlineStrong, 0xFF26262C},
    {"divider", colors::divider, 0x1BECEEF2},
    {"textPrimary", colors::textPrimary, 0xFFECEEF2},
    {"textBody", colors::textBody, 0xFFD6D6DC},
    {"textValue", colors::textValue, 0xFFC7C7CE},
    {"textLabel", colors::textLabel, 0xA2ECEEF2},
    {"textCaption", colors::textCaption, 0xFF6D6D76},
    {"textMuted", colors::textMuted, 0xFF55555E},
    {"textDim", colors::textDim, 0x59ECEEF2},
    {"segmentText", colors::segmentText, 0xFF8B8B94},
    {"knobTrack", colors::knobTrack, 0xFF2C2C33},
    {"knobFaceTop", colors::knobFaceTop, 0xFF33333A},
    {"knobFaceBottom", colors::knobFaceBottom, 0xFF17171B},
    {"knobPointer", colors::knobPointer, 0xFFE7E7EB},
    {"knobShadow", colors::knobShadow, 0x99000000},
    {"toggleOffTrack", colors::toggleOffTrack, 0xFF26262C},
    {"toggleOffThumb", colors::toggleOffThumb, 0xFF6B6B74},
    {"toggleOnThumb", colors::toggleOnThumb, 0xFF0D0D0F},
    {"presetBorder", colors::presetBorder, 0xFF24242A},
    {"presetArrow", colors::presetArrow, 0xFF7B7B85},
    {"spectrumFrame", colors::spectrumFrame, 0xFF221C14},
    {"spectrumTop", colors::spectrumTop, 0xFF161009},
    {"spectrumBottom", colors::spectrumBottom, 0xFF100C07},
    {"meterWell", colors::meterWell, 0xFF17171B},
    {"meterEmptyText", colors::meterEmptyText, 0xFF4F4F58},
    {"voiceAccent", colors::voiceAccent, 0xFF4EC9A8},
    {"voiceOnAccent", colors::voiceOnAccent, 0xFF08120F},
    {"subAccent", colors::subAccent, 0xFF2F9DE3},
    {"subOnAccent", colors::subOnAccent, 0xFF05121C},
    {"draskAccent", colors::draskAccent, 0xFFE8912F},
    {"draskOnAccent", colors::draskOnAccent, 0xFF150C02},
    {"modAccent", colors::modAccent, 0xFFA98CE0},
    {"modOnAccent", colors::modOnAccent, 0xFF0F0A18},
    {"masterAccent", colors::masterAccent, 0xFFE8776B},
    {"masterOnAccent", colors::masterOnAccent, 0xFF150807},
    {"warn", colors::warn, 0xFFE3AE28},
};

TEST (Palette, everyNamedColourHasItsArgbValue)
{
    // Guards the table's own size: a row lost by accident fails here, and adding a row means
    // raising this number too.
    EXPECT_EQ (std::size (palette), 42u);
    for (const auto& c : palette)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

// Opacity is checked both ways, so a new translucent colour must be added to the name list. The
// second loop shows that the dim texts differ from the primary text in alpha alone: 0x1BECEEF2
// with alpha 0xFF becomes 0xFFECEEF2. The knob shadow is left out there, being black.
TEST (Palette, onlyTheDimTextsTheDividerAndTheKnobShadowAreTranslucent)
{
    for (const auto& c : palette)
    {
        // As a String, `==` compares the characters; on the raw pointers it would compare
        // addresses.
        const auto name = juce::String (c.name);
        const bool translucent =
            name == "divider" || name == "textLabel" || name == "textDim" || name == "knobShadow";
        EXPECT_EQ (c.colour.isOpaque(), !translucent) << c.name;
    }

    // The three dim texts are the primary text at lower opacity.
    for (const auto* dim : {&colors::divider, &colors::textLabel, &colors::textDim})
        EXPECT_EQ (dim->withAlpha (static_cast<juce::uint8> (0xFF)), colors::textPrimary);
}

TEST (Palette, okIsTheVoiceAccent) { EXPECT_EQ (colors::ok, colors::voiceAccent); }

TEST (Palette, eachLaneHasItsAccentAndOnAccentAndOtherValuesAreNeutral)
{
    struct Case
    {
        int lane;
        juce::uint32 accent;
        juce::uint32 onAccent;
    };
    // Lanes 1 to 5 have their own pairs. Numbers on either side (0 and 6) and far out (-1 and
    // 1000) must all fall back to the values of textLabel and appBackground.
    const Case cases[] = {
        {1, 0xFF4EC9A8, 0xFF08120F}, {2, 0xFF2F9DE3, 0xFF05121C},  {3, 0xFFE8912F, 0xFF150C02},
        {4, 0xFFA98CE0, 0xFF0F0A18}, {5, 0xFFE8776B, 0xFF150807},  {0, 0xA2ECEEF2, 0xFF08080A},
        {6, 0xA2ECEEF2, 0xFF08080A}, {-1, 0xA2ECEEF2, 0xFF08080A}, {1000, 0xA2ECEEF2, 0xFF08080A},
    };

    for (const auto& c : cases)
    {
        const auto lane = static_cast<Lane> (c.lane);
        EXPECT_EQ (laneAccent (lane).getARGB(), c.accent) << "lane " << c.lane;
        EXPECT_EQ (laneOnAccent (lane).getARGB(), c.onAccent) << "lane " << c.lane;
    }

    // The cases above use bare numbers; these two tie enumerator names to the palette's constants.
    EXPECT_EQ (laneAccent (Lane::drask), colors::draskAccent);
    EXPECT_EQ (laneOnAccent (Lane::master), colors::masterOnAccent);
}
} // namespace
