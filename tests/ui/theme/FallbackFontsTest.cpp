/*
 * Checks that names in scripts the embedded font lacks are drawn with an installed system font,
 * while Latin names keep their exact look. Texts are painted into small images and compared pixel
 * by pixel: equal images prove that the fallback changed nothing, and differing images of two
 * characters from one script prove that both are real glyphs. The same comparison is repeated
 * through the look-and-feel's menu items and alert windows. The results for the foreign scripts
 * depend on the fonts installed on the machine.
 */
#include "ui/theme/FallbackFonts.h"

#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

// The plain juce::String constructor expects ASCII, so these bytes have to be marked as UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const auto han = utf8 ("\xe4\xbd\x8e");          // a Chinese character
const auto otherHan = utf8 ("\xe9\x9f\xb3");     // another one
const auto kana = utf8 ("\xe3\x83\x99");         // a Japanese katakana
const auto otherKana = utf8 ("\xe3\x82\xb9");    // another one
const auto guitar = utf8 ("\xf0\x9f\x8e\xb8");   // an emoji
const auto keyboard = utf8 ("\xf0\x9f\x8e\xb9"); // another emoji

// Walks the size of the first image; a position outside the second one reads as transparent.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class FallbackFonts : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<TolvakorLookAndFeel> lookAndFeel;

    template <typename Draw>
    static juce::Image paint (Draw&& draw)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        // An opaque ground gives the edges of the white text the same blend in each image.
        g.fillAll (juce::Colours::black);
        draw (g);
        return image;
    }

    // The font, colour and text rectangle here are repeated by the plain drawing in the Latin
    // test; a change to one side alone would break its pixel comparison.
    static juce::Image drawn (const juce::String& text)
    {
        return paint (
            [&] (juce::Graphics& g)
            {
                fallback::drawText (g, text, type::mono (12.0f), juce::Colours::white,
                                    {4.0f, 0.0f, 192.0f, 40.0f}, juce::Justification::centredLeft,
                                    true);
            });
    }
};

TEST_F (FallbackFonts, latinNamesKeepTheEmbeddedFont)
{
    for (const auto* name : {"Deep Bass", "Init", "Sub/Rumble 02", "Growl (old) *"})
    {
        EXPECT_FALSE (fallback::needed (name)) << name;
        // Drawn by the framework directly, as the reference that the fallback path must match to
        // the pixel.
        const auto plain = paint (
            [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (type::mono (12.0f));
                g.drawText (name, juce::Rectangle<float> (4.0f, 0.0f, 192.0f, 40.0f),
                            juce::Justification::centredLeft, true);
            });
        EXPECT_TRUE (sameImage (drawn (name), plain)) << name;
        // For a Latin name the requested font comes back unchanged.
        EXPECT_EQ (fallback::fontFor (name, type::mono (12.0f)), type::mono (12.0f));
    }
}

TEST_F (FallbackFonts, chineseJapaneseAndEmojiAreDrawnAsThemselvesNotAsEmptyBoxes)
{
    struct Case
    {
        juce::String one, other;
        const char* what;
    };
    // Each case pairs two characters of one script, since a single image could not tell a glyph
    // from an empty box.
    const Case cases[] = {
        {han, otherHan, "Chinese"}, {kana, otherKana, "Japanese"}, {guitar, keyboard, "emoji"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One foreign character after a Latin word is enough to need the fallback.
        EXPECT_TRUE (fallback::needed ("Bass " + c.one));
        // Indexing a juce::String yields a whole code point, so the emoji is one character here
        // too.
        EXPECT_NE (fallback::typefaceFor (c.one[0]), nullptr) << "no installed font has it";
        // The embedded font alone draws both as the same empty box; with the system font they
        // are two different glyphs.
        EXPECT_FALSE (sameImage (drawn ("Bass " + c.one), drawn ("Bass " + c.other)));
    }
}

TEST_F (FallbackFonts, theMenuAndTheDialogsShowTheNamesToo)
{
    auto menuItem = [this] (const juce::String& text)
    {
        return paint (
            [&] (juce::Graphics& g)
            {
                lookAndFeel->drawPopupMenuItem (g, {0, 0, 200, 24}, false, true, false, false,
                                                false, text, {}, nullptr, nullptr);
            });
    };
    // The items differ in their last character alone, so equal images would mean that the menu
    // drew the same box for both.
    EXPECT_FALSE (sameImage (menuItem ("Bass " + han), menuItem ("Bass " + otherHan)));

    int shortWidth = 0, longWidth = 0, height = 0;
    // The size is measured with the same text in mind: four characters must ask for more width
    // than one, or a long name would be cut.
    lookAndFeel->getIdealPopupMenuItemSize (han, false, 24, shortWidth, height);
    lookAndFeel->getIdealPopupMenuItemSize (han + han + han + han, false, 24, longWidth, height);
    EXPECT_GT (longWidth, shortWidth);

    auto question = [this] (const juce::String& name)
    {
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel->createAlertWindow (
            "Delete preset", "Delete \"" + name + "\"?", "Delete", "Cancel", {},
            juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        juce::Image image (juce::Image::ARGB, alert->getWidth(), alert->getHeight(), true);
        juce::Graphics g (image);
        alert->paintEntireComponent (g, false);
        return image;
    };
    // The two windows differ in the quoted name alone, so a differing pixel comes from its glyphs.
    EXPECT_FALSE (sameImage (question (kana), question (otherKana)));

    // The name field takes a font that draws the name.
    const auto font = fallback::fontFor ("Bass " + han, type::label (12.5f, false));
    // One font serves the whole string, so the Latin part changes its typeface as well; the
    // requested height of 12.5 must survive.
    EXPECT_NE (font.getTypefaceName(), type::label (12.5f, false).getTypefaceName());
    EXPECT_EQ (font.getHeight(), 12.5f);
}
} // namespace
