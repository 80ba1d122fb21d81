#include "ui/theme/WindowRenderer.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include "ui/theme/ImageBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using tolvakor::testing::noiseImage;
using tolvakor::testing::sameBytes;
using tolvakor::ui::WindowRenderer;

TEST (WindowRenderer, rgbToArgbKeepsTheColourBytesAddsAnOpaqueAlphaAndWritesNoFurther)
{
    for (int count = 0; count <= 41; ++count)
    {
        SCOPED_TRACE (count);
        std::vector<std::uint8_t> rgb (static_cast<size_t> (3 * count + 1));
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t> (37 * i + 11);
        std::vector<std::uint8_t> argb (static_cast<size_t> (4 * count + 8), 0x5a);
        WindowRenderer::rgbToArgb (rgb.data(), argb.data(), count);
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ (argb[static_cast<size_t> (4 * i + c)],
                           rgb[static_cast<size_t> (3 * i + c)])
                    << "pixel " << i;
            ASSERT_EQ (argb[static_cast<size_t> (4 * i + 3)], 255) << "pixel " << i;
        }
        for (size_t i = static_cast<size_t> (4 * count); i < argb.size(); ++i)
            ASSERT_EQ (argb[i], 0x5a) << "byte " << i;
    }
}

// Draws with `renderer` onto `actual`, a copy of `screen`, and with the framework's renderer onto
// another copy: true when both leave the same bytes.
bool drawsAsTheFramework (WindowRenderer& renderer, const juce::Image& actual,
                          const juce::Image& screen,
                          const std::function<void (juce::Graphics&)>& draw)
{
    auto expected = screen.createCopy();
    {
        juce::Graphics g (expected);
        draw (g);
    }
    {
        juce::Graphics g (renderer);
        draw (g);
    }
    return sameBytes (actual, expected);
}

// Clips of rectangles, with a hole, with anti-aliased edges and outside the 97 x 71 target.
struct Clip
{
    const char* name;
    std::function<void (juce::Graphics&)> apply;
    bool empty = false; // the framework then draws nothing at all
};
const std::vector<Clip>& clipCases()
{
    static const std::vector<Clip> clips = {
        {"whole", [] (juce::Graphics&) {}},
        {"rectangle", [] (juce::Graphics& g) { g.reduceClipRegion (13, 7, 61, 40); }},
        {"list",
         [] (juce::Graphics& g)
         {
             juce::RectangleList<int> list;
             list.add ({3, 2, 30, 20});
             list.add ({50, 30, 41, 9});
             list.add ({20, 50, 70, 13});
             g.reduceClipRegion (list);
         }},
        {"hole",
         [] (juce::Graphics& g) {
             g.excludeClipRegion ({30, 20, 17, 25});
         }},
        {"ellipse",
         [] (juce::Graphics& g)
         {
             juce::Path p;
             p.addEllipse (9.3f, 4.6f, 77.1f, 55.7f);
             g.reduceClipRegion (p);
         }},
        {"empty", [] (juce::Graphics& g) { g.reduceClipRegion (200, 200, 5, 5); }, true},
    };
    return clips;
}

// An image drawn through the window's renderer leaves every byte the framework's renderer
// leaves, whether it draws the image itself (at whole pixels and full opacity) or hands it on:
// under clips of rectangles, with holes, and with anti-aliased edges; moved by whole pixels, partly
// off the target, by fractions and scaled; and when the target is itself RGB.
TEST (WindowRenderer, drawsEveryImageAsTheFrameworksRendererDoes)
{
    struct Placement
    {
        const char* name;
        juce::AffineTransform transform;
        bool copied; // for an image at full opacity into ARGB
    };
    const Placement placements[] = {
        {"at the origin", {}, true},
        {"moved", juce::AffineTransform::translation (17.0f, 9.0f), true},
        {"partly off", juce::AffineTransform::translation (-23.0f, 41.0f), true},
        {"by a fraction", juce::AffineTransform::translation (4.5f, 3.25f), false},
        {"scaled", juce::AffineTransform::scale (1.5f).translated (2.0f, 1.0f), false},
    };
    struct Source
    {
        juce::Image::PixelFormat format;
        float opacity;
        bool copied;
    };
    const Source sources[] = {
        {juce::Image::RGB, 1.0f, true},    {juce::Image::RGB, 0.5f, false},
        {juce::Image::RGB, 0.996f, false}, {juce::Image::ARGB, 1.0f, true},
        {juce::Image::ARGB, 0.5f, false},
    };
    const juce::Point<int> origins[] = {{0, 0}, {-7, 5}};

    juce::uint32 seed = 1;
    for (const auto targetFormat : {juce::Image::ARGB, juce::Image::RGB})
        for (const auto& clip : clipCases())
            for (const auto& placement : placements)
                for (const auto& source : sources)
                    for (const auto origin : origins)
                    {
                        SCOPED_TRACE (juce::String (clip.name) + ", " + placement.name +
                                      (source.format == juce::Image::RGB ? ", RGB" : ", ARGB") +
                                      " at " + juce::String (source.opacity) + ", origin " +
                                      origin.toString() + ", target " +
                                      (targetFormat == juce::Image::RGB ? "RGB" : "ARGB"));
                        const auto image = noiseImage (source.format, 53, 37, ++seed);
                        const auto screen = noiseImage (targetFormat, 97, 71, ++seed);
                        const auto draw = [&] (juce::Graphics& g)
                        {
                            g.setOrigin (origin);
                            clip.apply (g);
                            g.setOpacity (source.opacity);
                            g.drawImageTransformed (image, placement.transform);
                        };

                        auto actual = screen.createCopy();
                        WindowRenderer renderer (actual, {}, actual.getBounds());
                        EXPECT_TRUE (drawsAsTheFramework (renderer, actual, screen, draw));
                        const auto copied = targetFormat == juce::Image::ARGB && !clip.empty &&
                                            placement.copied && source.copied;
                        EXPECT_EQ (renderer.copiedImages, copied ? 1 : 0);
                    }
}

// A path filled through the window's renderer leaves every byte the framework's renderer
// leaves: shapes with smooth and straight edges, a stroke's outline, opaque and translucent
// colours, under clips of rectangles, with holes and with anti-aliased edges, moved, scaled and
// at a fraction of a pixel; a gradient and an RGB target are handed on.
TEST (WindowRenderer, fillsEveryPathAsTheFrameworksRendererDoes)
{
    juce::Path ellipse;
    ellipse.addEllipse (6.3f, 4.1f, 70.2f, 51.7f);
    juce::Path spectrum;
    spectrum.startNewSubPath (2.0f, 60.0f);
    for (int i = 0; i < 40; ++i)
        spectrum.lineTo (2.0f + 2.2f * static_cast<float> (i),
                         30.0f + 25.0f * std::sin (0.7f * static_cast<float> (i)));
    spectrum.lineTo (90.0f, 60.0f);
    spectrum.closeSubPath();
    juce::Path outline;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, spectrum);
    juce::Path box;
    box.addRectangle (10.0f, 10.0f, 50.0f, 30.0f);
    const std::pair<const char*, const juce::Path*> paths[] = {
        {"ellipse", &ellipse}, {"spectrum", &spectrum}, {"stroke", &outline}, {"box", &box}};

    const std::pair<const char*, juce::AffineTransform> placements[] = {
        {"as it is", {}},
        {"moved by a fraction", juce::AffineTransform::translation (3.3f, -2.6f)},
        {"scaled", juce::AffineTransform::scale (0.73f)},
    };
    const juce::Colour colours[] = {juce::Colour (0xff2080c0u), juce::Colour (0x382080c0u),
                                    juce::Colour (0xd9f0a010u)};

    juce::uint32 seed = 100;
    for (const auto targetFormat : {juce::Image::ARGB, juce::Image::RGB})
        for (const auto& [pathName, path] : paths)
            for (const auto& clip : clipCases())
                for (const auto& [placementName, placement] : placements)
                    for (const auto colour : colours)
                        for (const bool gradient : {false, true})
                        {
                            SCOPED_TRACE (juce::String (pathName) + ", clip " + clip.name + ", " +
                                          placementName + ", " + colour.toDisplayString (true) +
                                          (gradient ? ", gradient" : "") + ", target " +
                                          (targetFormat == juce::Image::RGB ? "RGB" : "ARGB"));
                            const auto screen = noiseImage (targetFormat, 97, 71, ++seed);
                            const auto draw = [&] (juce::Graphics& g)
                            {
                                clip.apply (g);
                                if (gradient)
                                    g.setGradientFill (juce::ColourGradient::vertical (
                                        colour, 0.0f, juce::Colours::white, 60.0f));
                                else
                                    g.setColour (colour);
                                g.fillPath (*path, placement);
                            };
                            auto actual = screen.createCopy();
                            WindowRenderer renderer (actual, {}, actual.getBounds());
                            EXPECT_TRUE (drawsAsTheFramework (renderer, actual, screen, draw));
                            EXPECT_EQ (renderer.filledPaths,
                                       targetFormat == juce::Image::ARGB && !gradient && !clip.empty
                                           ? 1
                                           : 0);
                        }
}

// A window's repaint starts from a list of areas and an origin; the renderer starts there too.
TEST (WindowRenderer, aWindowsRepaintClipAndOriginLeaveThePixelsOfTheFrameworksRenderer)
{
    const auto image = noiseImage (juce::Image::RGB, 80, 60, 7);
    const auto screen = noiseImage (juce::Image::ARGB, 90, 70, 8);
    juce::RectangleList<int> areas;
    areas.add ({0, 0, 40, 12});
    areas.add ({25, 30, 50, 31});
    const juce::Point<int> origin (-4, -6);

    auto expected = screen.createCopy();
    {
        juce::LowLevelGraphicsSoftwareRenderer framework (expected, origin, areas);
        juce::Graphics g (framework);
        g.drawImageAt (image, 3, 2);
    }
    auto actual = screen.createCopy();
    {
        WindowRenderer renderer (actual, origin, areas);
        juce::Graphics g (renderer);
        g.drawImageAt (image, 3, 2);
        EXPECT_EQ (renderer.copiedImages, 1);
    }
    EXPECT_TRUE (sameBytes (actual, expected));
}

TEST (WindowRenderer, theLookAndFeelPaintsWindowsWithIt)
{
    const juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    juce::Image screen (juce::Image::ARGB, 20, 20, true);
    const auto context = lookAndFeel->createGraphicsContext (screen, {}, screen.getBounds());
    const auto* renderer = dynamic_cast<WindowRenderer*> (context.get());
    ASSERT_NE (renderer, nullptr);
    // Every window draws its texts from the one store the look-and-feel keeps; a renderer
    // made without one draws the glyphs.
    EXPECT_EQ (renderer->textImages(), &lookAndFeel->textImages());
    EXPECT_EQ (WindowRenderer (screen, {}, screen.getBounds()).textImages(), nullptr);
}
} // namespace
