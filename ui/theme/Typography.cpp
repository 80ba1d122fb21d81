#include "ui/theme/Typography.h"

#include "ui/theme/ThemeResources.h"
#include "ui/theme/WindowRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace tolvakor::ui
{
namespace type
{
namespace
{
constexpr std::array<RoleStyle, 11> roleStyles {{
    {Face::bold, 21.0f, 0.16f},
    {Face::regular, 12.5f, 0.12f},
    {Face::bold, 15.0f, 0.20f},
    {Face::regular, 12.5f, 0.10f},
    {Face::regular, 12.0f, 0.16f},
    {Face::regular, 12.0f, 0.14f},
    {Face::regular, 13.0f, 0.0f},
    {Face::regular, 11.5f, 0.0f},
    {Face::medium, 12.5f, 0.10f},
    {Face::regular, 12.5f, 0.14f},
    {Face::regular, 12.0f, 0.12f},
}};

const juce::Typeface::Ptr& faceOf (const ThemeResources& theme, Face face) noexcept
{
    switch (face)
    {
        case Face::medium:
            return theme.medium;
        case Face::bold:
            return theme.bold;
        case Face::regular:
            break;
    }
    return theme.regular;
}

float trackingPixels (Role role) noexcept
{
    const auto s = style (role);
    return s.size * s.tracking;
}
} // namespace

RoleStyle style (Role role) noexcept
{
    const auto i = static_cast<size_t> (role);
    return i < roleStyles.size() ? roleStyles[i] : roleStyles[0];
}

juce::Font make (const juce::Typeface::Ptr& face, float size)
{
    return juce::Font (face).withHeight (size);
}

juce::Font font (Role role)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    const auto s = style (role);
    return make (faceOf (*theme, s.face), s.size);
}

juce::Font label (float size, bool medium)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    return make (medium ? theme->medium : theme->regular, size);
}

juce::Font mono (float size)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    return make (theme->regular, size);
}

float stringWidth (const juce::Font& f, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

float width (Role role, const juce::String& text)
{
    const auto codePoints = text.length();
    if (codePoints == 0)
        return 0.0f;

    return stringWidth (font (role), text) +
           static_cast<float> (codePoints - 1) * trackingPixels (role);
}
} // namespace type

bool trackedTextImages = true;
int trackedTextImageDraws = 0;

namespace
{
// A tracked text as its glyphs left it on a transparent image: the glyphs at the same device
// positions to the 1/256 pixel the renderer places them at, each pixel blended from nothing.
// Drawn at whole pixels over any background it gives the bytes the glyphs give, as long as
// no two glyphs touch the same pixel; the window repaints the sections' texts under the glows
// thirty times a second, and their glyphs cost more than blending one image.
struct TextImage
{
    juce::Image image;       // invalid: the text is drawn glyph by glyph
    juce::Point<int> origin; // of the image, in the target's pixels
    std::uint64_t lastUse = 0;
};

// How the glyphs are laid out: tracked, or in a line as Graphics::drawText lays them out.
enum class Layout
{
    tracked,
    line,
    lineWithEllipsis
};

// The place first: texts seldom share one, so finding a text rarely compares strings twice.
using TextImageKey =
    std::tuple<int, int, float, float, float, float, int, int, int, juce::uint32, juce::String>;

std::map<TextImageKey, TextImage>& textImages()
{
    static std::map<TextImageKey, TextImage> images;
    return images;
}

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

// The glyphs of `glyphs`, laid out in user space whose origin is at `offset` in the target,
// drawn one by one onto a transparent image; an invalid image where that would not give the
// same bytes.
TextImage makeTextImage (juce::GlyphArrangement glyphs, const juce::String& text,
                         const juce::Font& font, juce::Colour colour, juce::Point<int> offset)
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
    return {out, {x0, y0}};
}

// Draws the image at whole pixels, fully opaque, leaving the graphics' state as it was.
void drawTextImage (juce::Graphics& g, TextImage& text, juce::Point<int> offset)
{
    static std::uint64_t uses = 0;
    text.lastUse = ++uses;
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageAt (text.image, text.origin.x - offset.x, text.origin.y - offset.y);
    ++trackedTextImageDraws;
}

// Draws the text from its kept image, made from `arrange`'s glyphs the first time; false when
// it did not, and the caller draws the glyphs. The graphics' font and colour are the text's.
template <typename Arrange>
bool drawKept (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               type::Role role, juce::Colour colour, juce::Justification justification,
               Layout layout, Arrange&& arrange)
{
    // Only the window's renderer says where user space lies in its pixels; only the message
    // thread paints windows.
    const auto* window = dynamic_cast<const WindowRenderer*> (&g.getInternalContext());
    if (!trackedTextImages || window == nullptr ||
        !juce::MessageManager::existsAndIsCurrentThread())
        return false;
    const auto device = window->deviceOffset();
    if (!device)
        return false;
    const auto offset = *device;

    auto& images = textImages();
    const TextImageKey key {offset.x,
                            offset.y,
                            area.getX(),
                            area.getY(),
                            area.getWidth(),
                            area.getHeight(),
                            justification.getFlags(),
                            static_cast<int> (layout),
                            static_cast<int> (role),
                            colour.getARGB(),
                            text};
    if (const auto found = images.find (key); found != images.end())
    {
        if (!found->second.image.isValid())
            return false;
        drawTextImage (g, found->second, offset);
        return true;
    }

    // The editor's static texts number about a hundred; when texts that change or move fill
    // the store, the half used longest ago goes.
    if (images.size() >= 256)
    {
        std::vector<std::uint64_t> uses;
        for (const auto& entry : images)
            uses.push_back (entry.second.lastUse);
        const auto middle = uses.begin() + static_cast<std::ptrdiff_t> (uses.size() / 2);
        std::nth_element (uses.begin(), middle, uses.end());
        for (auto it = images.begin(); it != images.end();)
            it = it->second.lastUse <= *middle ? images.erase (it) : std::next (it);
    }
    auto& kept = images[key];
    kept = makeTextImage (arrange(), text, type::font (role), colour, offset);
    if (!kept.image.isValid())
        return false;
    drawTextImage (g, kept, offset);
    return true;
}

// The glyphs in a line as Graphics::drawText lays them out.
juce::GlyphArrangement lineOfGlyphs (const juce::Font& font, const juce::String& text,
                                     juce::Rectangle<float> area, juce::Justification justification,
                                     bool useEllipses)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipses);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                          area.getHeight(), justification);
    return glyphs;
}
} // namespace

void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  type::Role role, juce::Colour colour, juce::Justification justification)
{
    const auto f = type::font (role);
    g.setFont (f);
    g.setColour (colour);

    // A repaint of other rows (the glows repaint a band of their sections thirty times a
    // second) skips laying the text out. The glyphs sit around the area's centre line, within
    // a font height; the text may run past the area's sides, so only rows are compared. The
    // clip is asked rather than its bounds: one window paint covers several distant areas.
    const auto clip = g.getClipBounds();
    const auto reach = 2.0f * f.getHeight();
    if (clip.isEmpty() ||
        !g.clipRegionIntersects (
            juce::Rectangle<float> (static_cast<float> (clip.getX()), area.getCentreY() - reach,
                                    static_cast<float> (clip.getWidth()), 2.0f * reach)
                .getSmallestIntegerContainer()))
        return;

    const auto s = type::style (role);
    const auto tracking = s.size * s.tracking;
    if (tracking <= 0.0f)
    {
        drawTextLine (g, text, area, role, colour, justification, false);
        return;
    }

    if (text.isEmpty())
        return;
    const auto arrange = [&]
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f, text, 0.0f, 0.0f);
        const auto n = glyphs.getNumGlyphs();

        // Every cut of the font is monospaced, so one space is the width of every glyph cell.
        const auto step = type::stringWidth (f, " ") + tracking;
        const auto total = static_cast<float> (n) * step - tracking;

        auto x0 = area.getX();
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x0 = area.getX() + area.getWidth() / 2.0f - total / 2.0f;
        else if (justification.testFlags (juce::Justification::right))
            x0 = area.getRight() - total;

        const auto ascent = f.getAscent();
        const auto descent = f.getHeight() - ascent;
        const auto baseline = area.getCentreY() + ascent / 2.0f - descent / 4.0f;

        for (int i = 0; i < n; ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            glyphs.moveRangeOfGlyphs (i, 1, x0 + static_cast<float> (i) * step - glyph.getLeft(),
                                      baseline - glyph.getBaselineY());
        }
        return glyphs;
    };
    if (drawKept (g, text, area, role, colour, justification, Layout::tracked, arrange))
        return;
    // The arrangement skips whitespace glyphs when it draws.
    arrange().draw (g);
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   type::Role role, juce::Colour colour, juce::Justification justification,
                   bool useEllipses)
{
    const auto f = type::font (role);
    g.setFont (f);
    g.setColour (colour);
    // As the framework, nothing where the area misses the clip, whatever the glyphs overhang.
    if (text.isEmpty() || !g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    const auto layout = useEllipses ? Layout::lineWithEllipsis : Layout::line;
    if (!drawKept (g, text, area, role, colour, justification, layout,
                   [&] { return lineOfGlyphs (f, text, area, justification, useEllipses); }))
        g.drawText (text, area, justification, useEllipses);
}

void fillRule (juce::Graphics& g, juce::Rectangle<float> rule, juce::Rectangle<float> within)
{
    const auto k = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!(k > 0.0f))
    {
        g.fillRect (rule);
        return;
    }

    // Along the rule the ends go to the nearest pixel edge; across it the rule takes the
    // device pixels nearest its centre line, as many as its thickness rounds to, at least one.
    const auto edge = [k] (float v) { return std::round (v * k) / k; };
    const auto across = [&] (float start, float size, float low, float high)
    {
        const auto pixels = std::max (1.0f, std::round (size * k));
        auto first = std::round ((start + size * 0.5f) * k - pixels * 0.5f);
        if (high > low)
            first =
                std::max (std::ceil (low * k), std::min (first, std::floor (high * k) - pixels));
        return juce::Range<float> (first / k, (first + pixels) / k);
    };

    const auto horizontal = rule.getWidth() >= rule.getHeight();
    if (horizontal)
    {
        const auto ys = across (rule.getY(), rule.getHeight(), within.getY(), within.getBottom());
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (
            edge (rule.getX()), ys.getStart(), edge (rule.getRight()), ys.getEnd()));
    }
    else
    {
        const auto xs = across (rule.getX(), rule.getWidth(), within.getX(), within.getRight());
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (
            xs.getStart(), edge (rule.getY()), xs.getEnd(), edge (rule.getBottom())));
    }
}

namespace
{
// Whether the clip reaches the line: a one-pixel stroke with its smoothed edges stays within
// two pixels of it.
bool clipReaches (const juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    return g.clipRegionIntersects (
        juce::Rectangle<float> (from, to).expanded (2.0f).getSmallestIntegerContainer());
}

// The outline of the line's dashes that Graphics::strokePath would fill at this device scale.
juce::Path dashedOutline (juce::Point<float> from, juce::Point<float> to, float scale)
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);

    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered,
                                       juce::PathStrokeType::butt);
    const float pattern[] = {3.0f, 3.0f};
    juce::Path dashes;
    stroke.createDashedStroke (dashes, line, pattern, 2, juce::AffineTransform(), 1.0f);
    juce::Path outline;
    if (!dashes.isEmpty())
        stroke.createStrokedPath (outline, dashes, juce::AffineTransform(), scale);
    return outline;
}
} // namespace

void drawDashed (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    // The dashes are made and stroked only where the clip reaches the line: the glows repaint
    // bands of the sections the dividers cross many times a second.
    if (clipReaches (g, from, to))
        g.fillPath (dashedOutline (from, to, g.getInternalContext().getPhysicalPixelScaleFactor()));
}

void DashedLines::draw (juce::Graphics& g, std::size_t index, juce::Point<float> from,
                        juce::Point<float> to)
{
    if (!clipReaches (g, from, to))
        return;
    if (outlines.size() <= index)
        outlines.resize (index + 1);
    auto& outline = outlines[index];
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (outline.from != from || outline.to != to || outline.scale != scale)
    {
        outline = {from, to, scale, dashedOutline (from, to, scale), {}, {}};
        ++outlinesMade;
        for (juce::Path::Iterator element (outline.path); element.next();)
        {
            using Type = juce::Path::Iterator::PathElementType;
            if (element.elementType == Type::startNewSubPath)
            {
                outline.dashes.emplace_back();
                outline.dashes.back().setUsingNonZeroWinding (outline.path.isUsingNonZeroWinding());
                outline.dashes.back().startNewSubPath (element.x1, element.y1);
            }
            else if (element.elementType == Type::lineTo && !outline.dashes.empty())
                outline.dashes.back().lineTo (element.x1, element.y1);
            else if (element.elementType == Type::closePath && !outline.dashes.empty())
                outline.dashes.back().closeSubPath();
            else
            {
                // Only straight dashes are taken apart.
                outline.dashes.clear();
                break;
            }
        }
        for (const auto& dash : outline.dashes)
        {
            const auto bounds = dash.getBounds();
            outline.rows.emplace_back (bounds.getY(), bounds.getBottom());
        }
    }

    // A row of the fill takes its coverage only from the dashes that cross it, so a clip of
    // a few rows (a glow's band across a divider) needs only those dashes.
    const auto clip = g.getClipBounds();
    const auto margin = 2.0f + 1.0f / std::max (scale, 0.01f);
    const juce::Range<float> reach (static_cast<float> (clip.getY()) - margin,
                                    static_cast<float> (clip.getBottom()) + margin);
    const auto whole = outline.path.getBounds();
    if (outline.dashes.empty() ||
        (reach.getStart() <= whole.getY() && reach.getEnd() >= whole.getBottom()))
    {
        g.fillPath (outline.path);
        return;
    }
    juce::Path some;
    some.setUsingNonZeroWinding (outline.path.isUsingNonZeroWinding());
    for (size_t i = 0; i < outline.dashes.size(); ++i)
        if (outline.rows[i].getEnd() >= reach.getStart() &&
            outline.rows[i].getStart() <= reach.getEnd())
            some.addPath (outline.dashes[i]);
    if (!some.isEmpty())
        g.fillPath (some);
}

juce::String noteName (double note)
{
    static constexpr const char* names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                            "F#", "G",  "G#", "A",  "A#", "B"};

    const auto n = static_cast<long> (std::lround (note));
    auto pitchClass = n % 12;
    if (pitchClass < 0)
        pitchClass += 12;

    const auto octave = n / 12 - 1;
    return juce::String (names[pitchClass]) + juce::String (octave);
}
} // namespace tolvakor::ui
