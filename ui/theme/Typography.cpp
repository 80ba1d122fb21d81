#include "ui/theme/Typography.h"

#include "ui/theme/TextImages.h"
#include "ui/theme/ThemeResources.h"
#include "ui/theme/WindowRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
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

namespace
{
// Draws the text from the kept image of the renderer's store of them, made from `arrange`'s
// glyphs the first time; false when it did not, and the caller draws the glyphs. The
// graphics' font and colour are the text's.
template <typename Arrange>
bool drawKept (juce::Graphics& g, const TextImages::Text& text, Arrange&& arrange)
{
    // Only the window's renderer says where user space lies in its pixels; only the message
    // thread paints windows.
    const auto* window = dynamic_cast<const WindowRenderer*> (&g.getInternalContext());
    if (window == nullptr || window->textImages() == nullptr ||
        !juce::MessageManager::existsAndIsCurrentThread())
        return false;
    const auto device = window->deviceOffset();
    if (!device)
        return false;
    return window->textImages()->draw (g, *device, text, std::forward<Arrange> (arrange));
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
    if (drawKept (g, {text, area, role, colour, justification, TextImages::Layout::tracked},
                  arrange))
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
    const auto layout =
        useEllipses ? TextImages::Layout::lineWithEllipsis : TextImages::Layout::line;
    if (!drawKept (g, {text, area, role, colour, justification, layout},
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
