#include "support/RenderedMeters.h"
#include "ui/editor/EditorRig.h"
#include "ui/theme/Typography.h"
#include "ui/theme/WindowRenderer.h"

#include <gtest/gtest.h>

#include <vector>

// The open editor as a window shows it: repainting only the areas its timers ask for, on top
// of what is already on screen, must leave the same picture as painting everything anew, at
// rest and while a note plays; and at rest the timers ask for nothing.

namespace
{
using Snapshot = MeterFeed::Snapshot;

class EditorRepaint : public tolvakor::testing::EditorRig
{
protected:
    void publish (const Snapshot& s)
    {
        const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
        processor.meterFeed.snapshot = s;
    }

    // One frame of every timer that shows live data, each area it repaints collected in the
    // editor's coordinates.
    std::vector<juce::Rectangle<int>> tick()
    {
        std::vector<juce::Rectangle<int>> areas;
        const auto requests = [this]
        {
            return std::vector<int> {
                editor->spectrumMeter.repaintRequests, editor->correlationMeter.repaintRequests,
                editor->loudnessMeter.repaintRequests, editor->outputReadout.repaintRequests};
        };
        const auto before = requests();
        const bool subLive = !editor->subGlow.idle || editor->subGlow.peakAlpha > 1;
        const bool draskLive = !editor->draskGlow.idle || editor->draskGlow.peakAlpha > 1;
        const auto subtitle = editor->voiceSection.subtitle;
        editor->timerCallback();
        if (editor->voiceSection.subtitle != subtitle)
            areas.push_back (
                inEditor (editor->voiceSection, editor->voiceSection.getLocalBounds()));
        // The editor repaints a glow's rows while the glow is lit and once after it died.
        if (subLive || editor->subGlow.peakAlpha > 1)
            areas.push_back (inEditor (editor->subSection, editor->subGlow.changedRegion()));
        if (draskLive || editor->draskGlow.peakAlpha > 1)
            areas.push_back (inEditor (editor->draskSection, editor->draskGlow.changedRegion()));

        tolvakor::ui::Meter* const meters[] = {&editor->spectrumMeter, &editor->correlationMeter,
                                               &editor->loudnessMeter};
        for (auto* m : meters)
            m->timerCallback();
        editor->outputReadout.timerCallback();
        const auto after = requests();
        for (size_t i = 0; i < 3; ++i)
            if (after[i] != before[i])
                areas.push_back (inEditor (*meters[i], meters[i]->lastRepaintArea));
        if (after[3] != before[3])
            for (const auto& area : editor->outputReadout.lastRepaintAreas)
                areas.push_back (inEditor (editor->outputReadout, area));
        return areas;
    }

    juce::Rectangle<int> inEditor (juce::Component& c, juce::Rectangle<int> area) const
    {
        return editor->getLocalArea (&c, area.getIntersection (c.getLocalBounds()));
    }

    void repaintAreas (juce::Image& screen, const std::vector<juce::Rectangle<int>>& areas)
    {
        for (const auto& area : areas)
        {
            juce::Graphics g (screen);
            g.reduceClipRegion (area);
            editor->paintEntireComponent (g, false);
        }
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    // The snapshots an editor frame of 33 ms would see while a bass note plays.
    static std::vector<Snapshot> noteFrames (int frames)
    {
        tolvakor::testing::RenderedMeters played;
        played.rig.set ("uniVoices", 5.0f);
        played.rig.set ("chorusOn", 1.0f);
        std::vector<Snapshot> result;
        played.play (24);
        for (int i = 0; i < frames; ++i)
        {
            played.play (3);
            result.push_back (played.snapshot());
        }
        return result;
    }
};

TEST_F (EditorRepaint, atRestNoTimerAsksForARepaintAndThePictureStaysTheSame)
{
    auto screen = render();
    repaintAreas (screen, tick()); // the first tick repaints what was never shown
    const auto rested = render();
    EXPECT_EQ (differingPixels (screen, rested), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (tick().empty()) << "tick " << i;
    EXPECT_TRUE (editor->subGlow.idle);
    EXPECT_TRUE (editor->draskGlow.idle);
    EXPECT_EQ (differingPixels (render(), rested), 0);
}

TEST_F (EditorRepaint, whileANotePlaysTheAreasAskedForBringTheScreenUpToDate)
{
    const auto frames = noteFrames (12);
    auto screen = render();
    repaintAreas (screen, tick());
    for (const auto& frame : frames)
    {
        publish (frame);
        const auto areas = tick();
        EXPECT_FALSE (areas.empty());
        repaintAreas (screen, areas);
    }
    EXPECT_EQ (differingPixels (screen, render()), 0);

    // The note gone: everything falls still, the screen still up to date.
    publish (Snapshot {});
    int ticks = 0;
    for (; ticks < 400; ++ticks)
    {
        const auto areas = tick();
        if (areas.empty())
            break;
        repaintAreas (screen, areas);
    }
    EXPECT_LT (ticks, 400);
    EXPECT_EQ (differingPixels (screen, render()), 0);
}

// The meters lay the row's colour under themselves so that their repaints leave out the
// content beneath: the editor shows the same at whole and fractional scales, painted whole
// and in the areas a frame asks for.
TEST_F (EditorRepaint, opaqueMetersShowWhatTheContentBeneathThemShows)
{
    for (const auto& frame : noteFrames (4))
    {
        publish (frame);
        tick();
    }
    tolvakor::ui::Meter* const meters[] = {&editor->spectrumMeter, &editor->correlationMeter,
                                           &editor->loudnessMeter};
    for (const auto scale : {1.0f, 0.5f, 0.73f, 1.5f})
    {
        SCOPED_TRACE (scale);
        for (auto* m : meters)
            ASSERT_TRUE (m->isOpaque());
        const auto opaque = render (scale);
        auto partial = opaque.createCopy();
        for (auto* m : meters)
        {
            juce::Graphics g (partial);
            g.reduceClipRegion (inEditor (*m, m->wellBounds()));
            editor->paintEntireComponent (g, false);
        }

        for (auto* m : meters)
            m->setOpaque (false);
        const auto beneath = render (scale);
        for (auto* m : meters)
            m->setOpaque (true);
        EXPECT_EQ (differingPixels (opaque, beneath), 0);
        EXPECT_EQ (differingPixels (partial, beneath), 0);
    }
}

// The header's title is laid out only where a repaint reaches the columns its glyphs may
// take: every pixel of its ink lies in those columns, at whole and fractional scales. (Its
// ink runs from its first inked column to the first gap wider than any between its letters;
// the preset bar follows.)
TEST_F (EditorRepaint, theTitlesInkLiesInTheColumnsItIsDrawnFor)
{
    const auto reach =
        tolvakor::ui::type::font (tolvakor::ui::type::Role::productTitle).getHeight();
    const auto left = 28.0f - reach, right = 28.0f + editor->titleWidth + reach;
    for (const auto scale : {1.0f, 0.73f, 1.5f})
    {
        SCOPED_TRACE (scale);
        const auto image = render (scale);
        const auto background = image.getPixelAt (1, 1);
        const auto inked = [&] (int x)
        {
            for (int y = 0; y < juce::roundToInt (54.0f * scale); ++y)
                if (image.getPixelAt (x, y) != background)
                    return true;
            return false;
        };
        int first = 0;
        while (first < image.getWidth() && !inked (first))
            ++first;
        ASSERT_LT (first, image.getWidth()) << "the title is drawn";
        int last = first;
        for (int x = first; x < image.getWidth() && x - last < juce::roundToInt (12.0f * scale);
             ++x)
            if (inked (x))
                last = x;
        EXPECT_GE (static_cast<float> (first), left * scale);
        EXPECT_LE (static_cast<float> (last + 1), right * scale);
        EXPECT_GT (last - first, juce::roundToInt (60.0f * scale)) << "the whole title is found";
    }
}

// The glows' lit rows drawn as one opaque image over the sections' textures show what drawing
// the texture and blending both images over it shows, in the whole editor and in the rows a
// frame repaints.
TEST_F (EditorRepaint, theGlowsOpaqueRowsShowWhatBlendingTheirImagesOverTheTextureShows)
{
    const auto frames = noteFrames (8);
    for (const auto& frame : frames)
    {
        publish (frame);
        tick();
    }
    ASSERT_GT (editor->subGlow.peakAlpha, 1);
    ASSERT_GT (editor->draskGlow.peakAlpha, 1);

    std::vector<juce::Rectangle<int>> areas {
        editor->getLocalBounds(), inEditor (editor->subSection, editor->subGlow.changedRegion()),
        inEditor (editor->draskSection, editor->draskGlow.changedRegion())};
    std::vector<juce::Image> opaque;
    for (const auto& area : areas)
    {
        opaque.push_back (render());
        repaintAreas (opaque.back(), {area});
    }
    // The plain route: the texture everywhere, then both images drawn over it.
    for (auto [section, glow] : {std::pair (&editor->subSection, &editor->subGlow),
                                 std::pair (&editor->draskSection, &editor->draskGlow)})
    {
        section->opaqueBackground = nullptr;
        section->background = [glow = glow] (juce::Graphics& g) { glow->paint (g); };
    }
    for (size_t i = 0; i < areas.size(); ++i)
    {
        auto blended = render();
        repaintAreas (blended, {areas[i]});
        EXPECT_EQ (differingPixels (opaque[i], blended), 0) << areas[i].toString();
    }
}
} // namespace

// A window paints through the look-and-feel's renderer, which copies opaque images itself: the
// editor shows through it what the framework's renderer shows, painted whole and in the areas
// each frame of a playing note asks for, at whole and fractional scales.
TEST_F (EditorRepaint, theWindowsRendererShowsWhatTheFrameworksRendererShows)
{
    const auto frames = noteFrames (6);
    for (const auto scale : {1.0f, 0.73f})
    {
        SCOPED_TRACE (scale);
        auto framework = render (scale);
        auto window = framework.createCopy();
        int copied = 0;
        auto& lookAndFeel = *editor->lookAndFeel;
        const auto textsFromImages = lookAndFeel.textImages().draws;
        const auto paintThroughWindow = [&] (const juce::RectangleList<int>& areas)
        {
            const auto context = lookAndFeel.createGraphicsContext (window, {}, areas);
            auto& renderer = dynamic_cast<tolvakor::ui::WindowRenderer&> (*context);
            {
                juce::Graphics g (renderer);
                g.addTransform (juce::AffineTransform::scale (scale));
                editor->paintEntireComponent (g, false);
            }
            copied += renderer.copiedImages;
        };
        const auto paintFramework = [&] (const juce::RectangleList<int>& areas)
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (framework, {}, areas);
            juce::Graphics g (renderer);
            g.addTransform (juce::AffineTransform::scale (scale));
            editor->paintEntireComponent (g, false);
        };
        paintThroughWindow (window.getBounds());
        paintFramework (framework.getBounds());
        EXPECT_EQ (differingPixels (window, framework), 0);
        for (const auto& frame : frames)
        {
            publish (frame);
            juce::RectangleList<int> areas;
            for (const auto& area : tick())
                areas.add ((area.toFloat() * scale).getSmallestIntegerContainer());
            paintThroughWindow (areas);
            paintFramework (areas);
            EXPECT_EQ (differingPixels (window, framework), 0);
        }
        if (scale == 1.0f)
        {
            EXPECT_GT (copied, 0);
            // The sections' titles and captions come from their images.
            EXPECT_GT (lookAndFeel.textImages().draws, textsFromImages);
        }
    }
}
