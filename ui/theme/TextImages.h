#pragma once

#include "ui/theme/Typography.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <tuple>

namespace tolvakor::ui
{
// Texts kept as images of their glyphs: each as the glyphs left it on a transparent image, at
// the same device positions to the 1/256 pixel the renderer places them at, each pixel blended
// from nothing. Drawn at whole pixels over any background it gives the bytes the glyphs give,
// as long as no two glyphs touch the same pixel; the window repaints the sections' texts under
// the glows thirty times a second, and their glyphs cost more than blending one image.
// The look-and-feel keeps one for the renderers it gives windows; only the message thread
// paints windows, so only it uses one.
class TextImages
{
public:
    // How the glyphs are laid out: tracked, or in a line as Graphics::drawText lays them out.
    enum class Layout
    {
        tracked,
        line,
        lineWithEllipsis
    };

    // Everything that decides a text's pixels but where user space lies in the target.
    struct Text
    {
        const juce::String& text;
        juce::Rectangle<float> area;
        type::Role role;
        juce::Colour colour;
        juce::Justification justification;
        Layout layout;
    };

    // Draws the text from its kept image, made the first time from the glyphs `arrange` returns,
    // laid out in user space whose origin is at `offset` in the target; false when it did not,
    // and the caller draws the glyphs. The graphics' font and colour are the text's.
    template <typename Arrange>
    bool draw (juce::Graphics& g, juce::Point<int> offset, const Text& text, Arrange&& arrange)
    {
        const auto key = keyOf (offset, text);
        auto* kept = find (key);
        if (kept == nullptr)
            kept = &keep (
                key, makeImage (arrange(), text.text, type::font (text.role), text.colour, offset));
        if (!kept->image.isValid())
            return false;
        drawImage (g, *kept, offset);
        return true;
    }

    // How many times a text was drawn from its image; for tests.
    int draws = 0;

private:
    struct TextImage
    {
        juce::Image image;       // invalid: the text is drawn glyph by glyph
        juce::Point<int> origin; // of the image, in the target's pixels
        std::uint64_t lastUse = 0;
    };

    // The place first: texts seldom share one, so finding a text rarely compares strings twice.
    using Key =
        std::tuple<int, int, float, float, float, float, int, int, int, juce::uint32, juce::String>;

    static Key keyOf (juce::Point<int> offset, const Text& text);
    TextImage* find (const Key& key);
    // Stores a new text's image, first making room when the store is full.
    TextImage& keep (const Key& key, TextImage image);
    // The glyphs drawn one by one onto a transparent image; an invalid image where that would
    // not give the same bytes.
    static TextImage makeImage (juce::GlyphArrangement glyphs, const juce::String& text,
                                const juce::Font& font, juce::Colour colour,
                                juce::Point<int> offset);
    // Draws the image at whole pixels, fully opaque, leaving the graphics' state as it was.
    void drawImage (juce::Graphics& g, TextImage& text, juce::Point<int> offset);

    std::map<Key, TextImage> images;
    // Orders the texts' uses, so that the store knows which went unused longest.
    std::uint64_t uses = 0;
};
} // namespace tolvakor::ui
