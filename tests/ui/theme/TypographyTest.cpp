#include "ui/theme/Typography.h"
#include "ui/theme/TextImages.h"
#include "ui/theme/ThemeResources.h"
#include "ui/theme/WindowRenderer.h"

#include "ui/theme/ImageBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using namespace tolvakor::ui;
using type::Face;
using type::Role;

const juce::Typeface::Ptr& faceIn (const ThemeResources& theme, Face face)
{
    return face == Face::bold ? theme.bold : face == Face::medium ? theme.medium : theme.regular;
}

// The columns that hold ink, scanning a whole image.
struct InkSpan
{
    int left = -1;
    int right = -1;
};

InkSpan inkSpan (const juce::Image& image)
{
    InkSpan span;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 60)
            {
                if (span.left < 0)
                    span.left = x;
                span.right = x;
                break;
            }
    return span;
}

juce::Image renderTracked (const juce::String& text, juce::Rectangle<float> area, Role role,
                           juce::Justification justification)
{
    juce::Image image (juce::Image::ARGB, 400, 60, true);
    juce::Graphics g (image);
    drawTracked (g, text, area, role, juce::Colours::white, justification);
    return image;
}

TEST (Typography, everyRoleHasItsFaceSizeAndTracking)
{
    struct Case
    {
        Role role;
        Face face;
        float size;
        float tracking;
    };
    const Case cases[] = {
        {Role (0), Face::bold, 21.0f, 0.16f},     {Role (1), Face::regular, 12.5f, 0.12f},
        {Role (2), Face::bold, 15.0f, 0.20f},     {Role (3), Face::regular, 12.5f, 0.10f},
        {Role (4), Face::regular, 12.0f, 0.16f},  {Role (5), Face::regular, 12.0f, 0.14f},
        {Role (6), Face::regular, 13.0f, 0.0f},   {Role (7), Face::regular, 11.5f, 0.0f},
        {Role (8), Face::medium, 12.5f, 0.10f},   {Role (9), Face::regular, 12.5f, 0.14f},
        {Role (10), Face::regular, 12.0f, 0.12f},
    };

    const juce::SharedResourcePointer<ThemeResources> theme;
    for (const auto& c : cases)
    {
        const auto index = static_cast<int> (c.role);
        const auto font = type::font (c.role);
        EXPECT_EQ (font.getTypefacePtr(), faceIn (*theme, c.face)) << "role " << index;
        EXPECT_FLOAT_EQ (font.getHeight(), c.size) << "role " << index;
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f) << "role " << index;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f) << "role " << index;

        // Tracking shows in the width: each further character adds one glyph cell and one gap.
        const auto one = type::width (c.role, "M");
        const auto two = type::width (c.role, "MM");
        const auto cell = type::stringWidth (font, " ");
        EXPECT_NEAR (two - one, cell + c.size * c.tracking, 0.01f) << "role " << index;
    }
}

TEST (Typography, freeSizesUseTheRegularOrMediumFace)
{
    const juce::SharedResourcePointer<ThemeResources> theme;
    EXPECT_EQ (type::label (11.0f, true).getTypefacePtr(), theme->medium);
    EXPECT_EQ (type::label (11.0f, false).getTypefacePtr(), theme->regular);
    EXPECT_EQ (type::mono (10.0f).getTypefacePtr(), theme->regular);
    EXPECT_FLOAT_EQ (type::mono (10.0f).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (type::label (14.0f, true).getHeight(), 14.0f);
}

TEST (Typography, widthIsZeroForNoTextAndAddsNoTrackingForOneCharacter)
{
    for (int r = 0; r <= 10; ++r)
    {
        const auto role = static_cast<Role> (r);
        EXPECT_EQ (type::width (role, {}), 0.0f) << "role " << r;
        EXPECT_NEAR (type::width (role, "A"), type::stringWidth (type::font (role), "A"), 0.001f)
            << "role " << r;
    }
}

TEST (Typography, widthOfAMonospacedTextIsCellsPlusGaps)
{
    for (int r = 0; r <= 10; ++r)
    {
        const auto role = static_cast<Role> (r);
        const auto s = type::style (role);
        const auto cell = type::stringWidth (type::font (role), " ");
        const juce::String text ("TOLVAKOR 1.1");
        const auto n = static_cast<float> (text.length());
        EXPECT_NEAR (type::width (role, text), n * cell + (n - 1.0f) * s.size * s.tracking, 0.05f)
            << "role " << r;
    }
}

TEST (Typography, trackedTextIsPlacedByItsJustificationAndNeverCut)
{
    const juce::String text ("SUB PATH");
    const auto role = Role::sectionTitle;
    const auto total = type::width (role, text);
    const juce::Rectangle<float> area (100.0f, 10.0f, 200.0f, 40.0f);

    const auto left = inkSpan (renderTracked (text, area, role, juce::Justification::centredLeft));
    const auto centred = inkSpan (renderTracked (text, area, role, juce::Justification::centred));
    const auto right =
        inkSpan (renderTracked (text, area, role, juce::Justification::centredRight));

    EXPECT_NEAR (left.left, 100, 2);
    EXPECT_NEAR (right.right, 300, 2);
    EXPECT_NEAR ((centred.left + centred.right) / 2.0, 200.0, 2.0);
    EXPECT_NEAR (right.right - right.left, total, 3.0);

    // A text wider than its area keeps every glyph: right-aligned it starts left of the area.
    const juce::Rectangle<float> narrow (250.0f, 10.0f, 40.0f, 40.0f);
    const auto overhang =
        inkSpan (renderTracked (text, narrow, role, juce::Justification::centredRight));
    EXPECT_LT (overhang.left, 250);
    EXPECT_NEAR (overhang.right, 290, 2);
}

// A repaint of a band of rows draws in that band exactly what a whole paint draws there, for
// bands above, through, at the edges of and below the text, in a short area that the glyphs
// overhang, tracked and untracked.
TEST (Typography, aBandOfRowsGetsTheSamePixelsAsAWholePaint)
{
    const juce::Rectangle<float> area (20.0f, 30.0f, 60.0f, 6.0f);
    for (const auto role : {Role::sectionTitle, Role::caption, Role::productTitle})
    {
        juce::Image whole (juce::Image::ARGB, 200, 80, true);
        {
            juce::Graphics g (whole);
            drawTracked (g, "DRASK Wg", area, role, juce::Colours::white,
                         juce::Justification::centredLeft);
        }
        for (int top = 0; top < 80; top += 3)
        {
            SCOPED_TRACE (juce::String (static_cast<int> (role)) + ", rows from " +
                          juce::String (top));
            juce::Image band (juce::Image::ARGB, 200, 80, true);
            {
                juce::Graphics g (band);
                g.reduceClipRegion (0, top, 200, 4);
                drawTracked (g, "DRASK Wg", area, role, juce::Colours::white,
                             juce::Justification::centredLeft);
            }
            for (int y = top; y < std::min (top + 4, 80); ++y)
                for (int x = 0; x < 200; ++x)
                    ASSERT_EQ (band.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << "," << y;
        }
    }
}

// A window paint's clip can be several bands whose bounds span the text while none of them
// reaches it, or only one of them does: each band still gets what a whole paint draws there.
TEST (Typography, aClipOfSeveralBandsGetsTheSamePixelsInEachAsAWholePaint)
{
    const juce::Rectangle<float> area (20.0f, 30.0f, 60.0f, 6.0f);
    const std::vector<std::vector<juce::Rectangle<int>>> clips {
        {{0, 0, 200, 4}, {0, 76, 200, 4}},  // above and below, far from the text
        {{0, 0, 200, 4}, {0, 30, 200, 4}},  // one far away, one through the text
        {{0, 26, 200, 2}, {0, 38, 200, 2}}, // just above and just below
        {{0, 31, 10, 2}, {150, 31, 50, 2}}, // the text's rows, beside its ends
        {{0, 0, 10, 80}, {30, 33, 4, 1}},   // a column beside it, a speck inside
    };
    for (const auto role : {Role::sectionTitle, Role::caption, Role::productTitle})
    {
        juce::Image whole (juce::Image::ARGB, 200, 80, true);
        {
            juce::Graphics g (whole);
            drawTracked (g, "DRASK Wg", area, role, juce::Colours::white,
                         juce::Justification::centredLeft);
        }
        for (size_t c = 0; c < clips.size(); ++c)
        {
            SCOPED_TRACE (juce::String (static_cast<int> (role)) + ", clip " + juce::String (c));
            juce::RectangleList<int> clip;
            for (const auto& r : clips[c])
                clip.add (r);
            juce::Image parts (juce::Image::ARGB, 200, 80, true);
            {
                juce::Graphics g (parts);
                g.reduceClipRegion (clip);
                drawTracked (g, "DRASK Wg", area, role, juce::Colours::white,
                             juce::Justification::centredLeft);
            }
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 200; ++x)
                    ASSERT_EQ (parts.getPixelAt (x, y), clip.containsPoint ({x, y})
                                                            ? whole.getPixelAt (x, y)
                                                            : juce::Colour())
                        << x << "," << y;
        }
    }
}

TEST (Typography, untrackedRolesFollowTheVerticalJustification)
{
    const juce::Rectangle<float> area (10.0f, 0.0f, 200.0f, 60.0f);
    auto rowsOf = [] (const juce::Image& image)
    {
        int top = -1;
        for (int y = 0; y < image.getHeight() && top < 0; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 60)
                {
                    top = y;
                    break;
                }
        return top;
    };

    const auto topAligned =
        rowsOf (renderTracked ("-12.0", area, Role::value, juce::Justification::topLeft));
    const auto bottomAligned =
        rowsOf (renderTracked ("-12.0", area, Role::value, juce::Justification::bottomLeft));
    EXPECT_GT (bottomAligned - topAligned, 30);

    // A tracked role ignores the vertical flags and always sits on the centred baseline.
    const auto trackedTop =
        rowsOf (renderTracked ("SUB", area, Role::caption, juce::Justification::topLeft));
    const auto trackedBottom =
        rowsOf (renderTracked ("SUB", area, Role::caption, juce::Justification::bottomLeft));
    EXPECT_EQ (trackedTop, trackedBottom);
}

// Dashed lines along and across the pixel grid, on and off it, slanted, and a single point.
const struct
{
    juce::Point<float> from, to;
} dashedLines[] = {
    {{4.0f, 20.5f}, {50.0f, 20.5f}}, {{30.5f, 3.0f}, {30.5f, 37.0f}},
    {{4.3f, 9.7f}, {51.6f, 9.7f}},   {{12.2f, 5.1f}, {12.2f, 33.8f}},
    {{5.0f, 5.0f}, {45.0f, 35.0f}},  {{40.0f, 6.0f}, {40.0f, 6.0f}},
};

TEST (Typography, dashedLineIsThreeOnThreeOff)
{
    juce::Image image (juce::Image::ARGB, 40, 10, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawDashed (g, {0.0f, 5.0f}, {36.0f, 5.0f});
    }

    int dashes = 0;
    bool inDash = false;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            ink = juce::jmax (ink, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        const bool on = ink > 128;
        if (on && !inDash)
            ++dashes;
        inDash = on;
    }
    EXPECT_EQ (dashes, 6);
}

// A dashed line painted through a clip that only touches its edges, its smoothed sides or its
// ends draws there exactly what stroking its dashes through that clip draws, for lines on and
// off the pixel grid. (A clipped stroke may differ from a whole one by a level at the clip's
// edge, so the dashes stroked through the same clip are the reference.)
TEST (Typography, aDashedLineInAClipNearItGetsThePixelsOfItsDashesStrokedThere)
{
    const auto strokeDashes = [] (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
    {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered,
                                           juce::PathStrokeType::butt);
        const float pattern[] = {3.0f, 3.0f};
        juce::Path dashes;
        stroke.createDashedStroke (dashes, line, pattern, 2);
        g.strokePath (dashes, stroke);
    };
    for (const auto& line : dashedLines)
    {
        const auto bounds =
            juce::Rectangle<float> (line.from, line.to).getSmallestIntegerContainer();
        for (int d = -1; d <= 3; ++d)
        {
            // Strips along each side and beyond each end, at distance d from the line's bounds.
            const juce::Rectangle<int> strips[] = {{0, bounds.getY() - d - 1, 60, 1},
                                                   {0, bounds.getBottom() + d, 60, 1},
                                                   {bounds.getX() - d - 1, 0, 1, 40},
                                                   {bounds.getRight() + d, 0, 1, 40}};
            for (const auto& strip : strips)
            {
                SCOPED_TRACE (line.from.toString() + " to " + line.to.toString() + ", strip " +
                              strip.toString());
                juce::Image part (juce::Image::ARGB, 60, 40, true), stroked = part.createCopy();
                for (auto* image : {&part, &stroked})
                {
                    juce::Graphics g (*image);
                    g.reduceClipRegion (strip);
                    g.setColour (juce::Colours::white);
                    if (image == &part)
                        drawDashed (g, line.from, line.to);
                    else
                        strokeDashes (g, line.from, line.to);
                }
                const auto inside = strip.getIntersection ({0, 0, 60, 40});
                for (int y = inside.getY(); y < inside.getBottom(); ++y)
                    for (int x = inside.getX(); x < inside.getRight(); ++x)
                        ASSERT_EQ (part.getPixelAt (x, y), stroked.getPixelAt (x, y))
                            << x << "," << y;
            }
        }
    }
}

// Kept dashed lines draw drawDashed's pixels: whole and through bands like a glow's, at whole
// and fractional scales, on and off the pixel grid; each outline is made once per line and
// scale, and again when a line moves.
TEST (Typography, keptDashedLinesDrawThePixelsOfDrawDashed)
{
    const juce::Rectangle<int> clips[] = {
        {0, 0, 90, 60}, {0, 11, 90, 7}, {0, 19, 90, 3}, {0, 30, 90, 30}, {31, 0, 5, 60}};
    DashedLines kept;
    for (const auto scale : {1.0f, 0.73f, 1.5f})
        for (const auto& clip : clips)
        {
            SCOPED_TRACE (juce::String (scale) + ", clip " + clip.toString());
            juce::Image expected (juce::Image::ARGB, 90, 60, true), actual = expected.createCopy();
            for (auto* image : {&expected, &actual})
            {
                juce::Graphics g (*image);
                g.reduceClipRegion (clip);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (juce::Colours::white);
                for (size_t i = 0; i < std::size (dashedLines); ++i)
                    if (image == &expected)
                        drawDashed (g, dashedLines[i].from, dashedLines[i].to);
                    else
                        kept.draw (g, i, dashedLines[i].from, dashedLines[i].to);
            }
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                    ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y))
                        << x << "," << y;
        }
    EXPECT_EQ (kept.outlinesMade, 3 * static_cast<int> (std::size (dashedLines)));

    // A line that moves gets a new outline.
    juce::Image expected (juce::Image::ARGB, 90, 60, true), actual = expected.createCopy();
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colours::white);
        drawDashed (g, {60.5f, 2.0f}, {60.5f, 50.0f});
    }
    {
        juce::Graphics g (actual);
        g.setColour (juce::Colours::white);
        kept.draw (g, 1, {60.5f, 2.0f}, {60.5f, 50.0f});
    }
    EXPECT_EQ (kept.outlinesMade, 3 * static_cast<int> (std::size (dashedLines)) + 1);
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}

TEST (Typography, noteNamesUseSharpsAndCMinusOneForNoteZero)
{
    struct Case
    {
        double note;
        const char* name;
    };
    const Case cases[] = {
        {0.0, "C-1"},  {60.0, "C4"}, {69.0, "A4"},  {127.0, "G9"}, {59.5, "C4"},
        {11.4, "B-1"}, {12.0, "C0"}, {-1.0, "B-1"}, {42.0, "F#2"}, {61.0, "C#4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteName (c.note), juce::String (c.name)) << c.note;
}
} // namespace

namespace
{
using tolvakor::testing::noiseImage;
using tolvakor::testing::sameBytes;

// Draws through the window's renderer, user space at `origin` and texts kept in `images` (none:
// drawn glyph by glyph), into `work` whose `region` first gets the bytes of `screen`; returns
// what the region then holds.
juce::Image drawnInWindow (juce::Image& work, const juce::Image& screen,
                           juce::Rectangle<int> region, juce::Point<int> origin, TextImages* images,
                           const std::function<void (juce::Graphics&)>& draw)
{
    {
        const juce::Image::BitmapData from (screen, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (work, juce::Image::BitmapData::writeOnly);
        for (int y = region.getY(); y < region.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (region.getX(), y),
                         from.getPixelPointer (region.getX(), y),
                         static_cast<size_t> (region.getWidth() * from.pixelStride));
    }
    {
        WindowRenderer renderer (work, origin, region, images);
        juce::Graphics g (renderer);
        draw (g);
    }
    return work.getClippedImage (region).createCopy();
}

// The bytes the glyphs give, and those drawn from the image kept in `images` the first time and
// after.
void expectTheGlyphsBytes (juce::Image& work, const juce::Image& screen, juce::Point<int> origin,
                           TextImages& images, const std::function<void (juce::Graphics&)>& draw)
{
    const auto region = juce::Rectangle<int> (0, 0, 280, 50) + origin;
    const auto glyphs = drawnInWindow (work, screen, region, origin, nullptr, draw);
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE (
            sameBytes (drawnInWindow (work, screen, region, origin, &images, draw), glyphs))
            << "pass " << pass;
}

const juce::Colour textColours[] = {juce::Colour (0xff4fd1c5), juce::Colours::white,
                                    juce::Colour (0x8cd7dde6)};
// Places of user space near and far from the screen's corner, where adding the place to a
// position rounds.
const juce::Point<int> textOrigins[] = {{0, 0}, {3, 5}, {117, 42}, {1203, 651}, {1514, 1018}};

// The faces stay loaded for a whole test, as the look-and-feel keeps them for an editor's life:
// with nothing holding them, every text would load its face from the font data again.
struct TextInWindow : ::testing::Test
{
    const juce::SharedResourcePointer<ThemeResources> theme;
};
} // namespace

// The window draws a text from an image of its glyphs; the screen gets the bytes the glyphs
// give, the first time and every time after, for every role, opaque, bright and translucent
// colours, positions at fractions of a pixel (halves included, which round to even), user
// space at odd and even places, over any background of either format.
TEST_F (TextInWindow, aTrackedTextDrawnFromItsImageLeavesTheBytesItsGlyphsLeave)
{
    const float xs[] = {0.0f, 0.5f, 40.8f, 0.123456f};
    const float ys[] = {0.0f, 0.5f, 1.5f};
    TextImages images;
    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        const auto screen = noiseImage (format, 1800, 1080, 11);
        auto work = screen.createCopy();
        for (int r = 0; r <= static_cast<int> (Role::matrixHeading); ++r)
            for (const auto& colour : textColours)
                for (const auto x : xs)
                    for (const auto y : ys)
                        for (const auto origin : textOrigins)
                        {
                            SCOPED_TRACE (juce::String (r) + " at " + juce::String (x) + "," +
                                          juce::String (y) + " from " + origin.toString() + " in " +
                                          colour.toString());
                            const juce::Rectangle<float> area (8.0f + x, 10.0f + y, 250.0f, 17.0f);
                            expectTheGlyphsBytes (work, screen, origin, images,
                                                  [&] (juce::Graphics& g)
                                                  {
                                                      drawTracked (
                                                          g, "OSC Wg 1/2 % FILTER DRIVE", area,
                                                          static_cast<Role> (r), colour,
                                                          juce::Justification::centredLeft);
                                                  });
                        }
    }
    EXPECT_GT (images.draws, 0);
}

// The same for a line as the framework draws it, whole, cut short, or ended with an ellipsis
// (whose glyphs are not the text's), in each justification.
TEST_F (TextInWindow, aLineOfTextDrawnFromItsImageLeavesTheBytesItsGlyphsLeave)
{
    TextImages images;
    const auto screen = noiseImage (juce::Image::ARGB, 1800, 1080, 12);
    auto work = screen.createCopy();
    // Wide glyphs side by side share the pixels where their cells meet; those lines are
    // drawn glyph by glyph.
    for (const juce::String text : {"res -6.2 dB", "WWMM_//MW"})
        for (const auto role : {Role::small, Role::value, Role::caption})
            for (const auto ellipsis : {false, true})
                for (const auto width : {250.0f, 40.0f, 24.0f})
                    for (const auto justification :
                         {juce::Justification::centredLeft, juce::Justification::centred,
                          juce::Justification::bottomRight})
                        for (const auto& colour : {textColours[0], textColours[2]})
                            for (const auto x : {0.0f, 0.37f, 0.5f})
                                for (const auto origin :
                                     {textOrigins[0], textOrigins[1], textOrigins[3]})
                                {
                                    SCOPED_TRACE (
                                        text + " " + juce::String (static_cast<int> (role)) + " " +
                                        juce::String (width) + (ellipsis ? " ... " : " ") +
                                        juce::String (x) + " from " + origin.toString());
                                    const juce::Rectangle<float> area (8.0f + x, 10.5f, width,
                                                                       14.0f);
                                    expectTheGlyphsBytes (work, screen, origin, images,
                                                          [&] (juce::Graphics& g) {
                                                              drawTextLine (g, text, area, role,
                                                                            colour, justification,
                                                                            ellipsis);
                                                          });
                                }
    EXPECT_GT (images.draws, 0);
}
