#include "ui/theme/TextImages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace tolvakor::ui
{
namespace
{
bool anyPixel (const juce::Image::BitmapData& data, int x, int y)
{
    return *reinterpret_cast<const juce::uint32*> (data.getPixelPointer (x, y)) != 0;
}

// True when no pixel on the image's four edges holds anything.
bool edgesBlank (const juce::Image::BitmapData& data)
{
    for (int x = 0; x < data.width; ++x)
        if (anyPixel (data, x, 0) || anyPixel (data, x, data.height - 1))
            return false;
    for (int y = 0; y < data.height; ++y)
        if (anyPixel (data, 0, y) || anyPixel (data, data.width - 1, y))
            return false;
    return true;
}

} // namespace

TextImages::Key TextImages::keyOf (juce::Point<int> offset, const Text& text)
{
    return {offset.x,
            offset.y,
            text.area.getX(),
            text.area.getY(),
            text.area.getWidth(),
            text.area.getHeight(),
            text.justification.getFlags(),
            static_cast<int> (text.layout),
            static_cast<int> (text.role),
            text.colour.getARGB(),
            text.text};
}

TextImages::TextImage* TextImages::find (const Key& key)
{
    const auto found = images.find (key);
    return found != images.end() ? &found->second : nullptr;
}

TextImages::TextImage& TextImages::keep (const Key& key, TextImage image)
{
    // The editor's static texts number about a hundred; when texts that change or move fill
    // the store, the half used longest ago goes.
    if (images.size() >= 256)
    {
        std::vector<std::uint64_t> lastUses;
        for (const auto& entry : images)
            lastUses.push_back (entry.second.lastUse);
        const auto middle = lastUses.begin() + static_cast<std::ptrdiff_t> (lastUses.size() / 2);
        std::nth_element (lastUses.begin(), middle, lastUses.end());
        for (auto it = images.begin(); it != images.end();)
            it = it->second.lastUse <= *middle ? images.erase (it) : std::next (it);
    }
    auto& kept = images[key];
    kept = std::move (image);
    return kept;
}

// The glyphs of `glyphs`, laid out in user space whose origin is at `offset` in the target.
TextImages::TextImage TextImages::makeImage (juce::GlyphArrangement glyphs,
                                             const juce::String& text, const juce::Font& font,
                                             juce::Colour colour, juce::Point<int> offset)
{
    const auto typeface = font.getTypefacePtr();
    juce::Array<int> numbers;
    juce::Array<float> advances;
    font.getGlyphPositions (text, numbers, advances);
    const auto n = glyphs.getNumGlyphs();
    if (typeface == nullptr || typeface->isHinted() || numbers.size() != n)
        return {};
    // A line cut short or ended with an ellipsis holds other glyphs than the text's.
    auto character = text.getCharPointer();
    for (int i = 0; i < n; ++i)
        if (glyphs.getGlyph (i).getCharacter() != character.getAndAdvance())
            return {};

    // Where the renderer puts each glyph: user position plus the offset, added in floats.
    std::vector<juce::Point<float>> at;
    auto left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    auto top = left, bottom = right;
    for (int i = 0; i < n; ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        const juce::Point<float> p (glyph.getLeft() + static_cast<float> (offset.x),
                                    glyph.getBaselineY() + static_cast<float> (offset.y));
        at.push_back (p);
        if (glyph.isWhitespace())
            continue;
        left = std::min (left, p.x);
        right = std::max (right, p.x + glyph.getRight() - glyph.getLeft());
        top = std::min (top, p.y - font.getAscent());
        bottom = std::max (bottom, p.y + font.getDescent());
    }
    if (!(left <= right) || left < 0.0f || top < 0.0f || right > 16000.0f || bottom > 16000.0f)
        return {};

    // A margin of a font height; the origin even and not negative, so that moving a position
    // by it is exact and rounds a half the same way.
    const auto margin = static_cast<int> (std::ceil (font.getHeight())) + 2;
    const auto x0 = std::max (0, static_cast<int> (std::floor (left)) - margin) & ~1;
    const auto y0 = std::max (0, static_cast<int> (std::floor (top)) - margin) & ~1;
    const auto w = static_cast<int> (std::ceil (right)) + margin - x0;
    const auto h = static_cast<int> (std::ceil (bottom)) + margin - y0;
    if (static_cast<float> (x0) > left - 2.0f || static_cast<float> (y0) > top - 2.0f)
        return {};

    juce::Image out (juce::Image::ARGB, w, h, true);
    const juce::Image::BitmapData to (out, juce::Image::BitmapData::readWrite);
    for (int i = 0; i < n; ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.isWhitespace())
            continue;
        // Each glyph alone on an image of its cell and the margin, placed within the text's at
        // an even column; an edge with ink means the margin was too small.
        const auto p = at[static_cast<size_t> (i)];
        const auto gx = std::max (x0, static_cast<int> (std::floor (p.x)) - margin) & ~1;
        const auto gw =
            std::min (x0 + w,
                      static_cast<int> (std::ceil (p.x + glyph.getRight() - glyph.getLeft())) +
                          margin) -
            gx;
        if (gx < x0 || gw <= 2)
            return {};
        juce::Image one (juce::Image::ARGB, gw, h, true);
        {
            juce::Graphics g (one);
            g.setColour (colour);
            auto& context = g.getInternalContext();
            context.setFont (font);
            context.drawGlyph (numbers[i],
                               juce::AffineTransform::translation (p.x - static_cast<float> (gx),
                                                                   p.y - static_cast<float> (y0)));
        }
        const juce::Image::BitmapData from (one, juce::Image::BitmapData::readOnly);
        if (!edgesBlank (from))
            return {};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < gw; ++x)
                if (anyPixel (from, x, y))
                {
                    // Two glyphs on one pixel blend in turn on the screen, not here.
                    if (anyPixel (to, gx - x0 + x, y))
                        return {};
                    std::memcpy (to.getPixelPointer (gx - x0 + x, y), from.getPixelPointer (x, y),
                                 4);
                }
    }
    // Only the ink is kept: a blank pixel blended over anything leaves it as it was, so the
    // margins cost a draw the memory they pass through and change nothing.
    const juce::Image::BitmapData ink (out, juce::Image::BitmapData::readOnly);
    auto inkLeft = w, inkRight = 0, inkTop = h, inkBottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (anyPixel (ink, x, y))
            {
                inkLeft = std::min (inkLeft, x);
                inkRight = std::max (inkRight, x + 1);
                inkTop = std::min (inkTop, y);
                inkBottom = std::max (inkBottom, y + 1);
            }
    if (inkLeft >= inkRight)
        return {};
    const juce::Rectangle<int> inked (inkLeft, inkTop, inkRight - inkLeft, inkBottom - inkTop);
    return {out.getClippedImage (inked).createCopy(),
            juce::Point<int> (x0, y0) + inked.getPosition()};
}

void TextImages::drawImage (juce::Graphics& g, TextImage& text, juce::Point<int> offset)
{
    text.lastUse = ++uses;
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageAt (text.image, text.origin.x - offset.x, text.origin.y - offset.y);
    ++draws;
}
} // namespace tolvakor::ui
