/*
 * Checks the editor as a whole: placement, scaling, opening size, the live parts fed by the
 * processor, and finished pictures. Layout happens in a fixed design space of 1711 by 1077, and
 * one transform on the content component scales it to the window, so inner bounds stay the same at
 * every size. Live data is written into the processor's meter snapshot or modulation values, and a
 * direct call of the timer callback makes the editor pick it up. The picture tests compare colours
 * and counts of pixels with tolerances, and also save the images to disk.
 */
#include "ui/editor/EditorRig.h"

#include "ui/editor/DesignInputs.h"

#include "support/ImageChecks.h"

namespace
{
using namespace tolvakor;
using Rect = juce::Rectangle<int>;

using EditorFrame = tolvakor::testing::EditorRig;

void writePng (const juce::Image& image, const juce::File& file)
{
    // An existing file goes first, because a JUCE file stream continues at the end of a file
    // instead of replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A failed assertion leaves only this helper, so the calling test goes on with its own checks.
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
}

TEST_F (EditorFrame, opensAtTheDesignSizeWithItsPartsNamed)
{
    EXPECT_EQ (editor->getWidth(), 1711);
    EXPECT_EQ (editor->getHeight(), 1077);
    EXPECT_FLOAT_EQ (processor.editorScale.load(), 1.0f);

    EXPECT_EQ (editor->voiceSection.getName(), "voice");
    EXPECT_EQ (editor->voiceSection.title, "VOICE");
    EXPECT_EQ (editor->voiceSection.subtitle, "no note");
    EXPECT_EQ (editor->subSection.subtitle, "mono");
    EXPECT_EQ (editor->draskSection.subtitle, "stereo");
    EXPECT_EQ (editor->draskSection.headerInset, 20);
    EXPECT_EQ (editor->subSection.headerInset, 18);
    EXPECT_EQ (editor->metersRow.getName(), "meters");
    EXPECT_EQ (editor->busPanel.getName(), "bus");
    // The handle belongs to the editor and not to the scaled content, which is why it keeps its
    // size in pixels at every scale.
    EXPECT_EQ (editor->resizeHandle.getParentComponent(), editor.get());
    EXPECT_EQ (editor->brandLink.getParentComponent(), &editor->content);
    EXPECT_EQ (editor->oscPanel.getParentComponent(), &editor->draskSection);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorFrame, layoutPlacesTheRealControlsAsTheDesignRulesSay)
{
    // The expected side comes from sizes worked out without the controls, so a control that takes
    // a wrong natural size shows up as a wrong rectangle here.
    const auto expected = ui::layout::compute (tolvakor::testing::designInputs());
    for (size_t i = 0; i < expected.controls.size; ++i)
    {
        const juce::String id = ui::layout::controlIds[i];
        const auto bounds = expected.controls.rects[i];
        auto* c = control (id);
        ASSERT_NE (c, nullptr) << id;
        EXPECT_EQ (c->getBounds(), bounds) << id;
    }

    const std::pair<juce::Component*, const char*> frame[] = {
        {&editor->brandLink, "brand"},        {&editor->presetNavigator, "presets"},
        {&editor->statusFooter, "status"},    {&editor->outputReadout, "outputReadout"},
        {&editor->voiceSection, "voice"},     {&editor->subSection, "sub"},
        {&editor->draskSection, "drask"},     {&editor->modSection, "mod"},
        {&editor->masterSection, "master"},   {&editor->metersRow, "meters"},
        {&editor->spectrumMeter, "spectrum"}, {&editor->correlationMeter, "correlation"},
        {&editor->loudnessMeter, "loudness"}, {&editor->oscPanel, "osc"},
        {&editor->filterPanel, "filter"},     {&editor->shaperPanel, "shaper"},
        {&editor->busPanel, "bus"},
    };
    // Bounds are relative to the parent component, so a panel inside a section is compared in that
    // section's coordinates.
    for (const auto& [component, name] : frame)
        EXPECT_EQ (component->getBounds(), tolvakor::testing::at (expected.frame, name)) << name;

    // Labels and dividers are not components, so their rectangles are compared as the lists the
    // editor keeps.
    EXPECT_EQ (editor->draskLabels, expected.draskLabels);
    EXPECT_EQ (editor->modLabels, expected.modLabels);
    EXPECT_EQ (editor->matrixColumnLabels, expected.matrixColumnLabels);
    EXPECT_EQ (editor->matrixRowLabels, expected.matrixRowLabels);
    EXPECT_EQ (editor->draskDividers, expected.draskDividers);
    EXPECT_EQ (editor->modDividers, expected.modDividers);
    EXPECT_EQ (editor->content.getBounds(), Rect (0, 0, 1711, 1077));
}

// Runs the layout twice more without a change of size. The lists of labels and dividers must be
// rebuilt each time; if a pass only appended to them, the five dividers would become ten and then
// fifteen.
TEST_F (EditorFrame, repeatedLayoutsChangeNothing)
{
    std::vector<Rect> before;
    for (auto* c : editor->knobs)
        before.push_back (c->getBounds());
    const auto labels = editor->draskLabels;
    editor->resized();
    editor->resized();
    std::vector<Rect> after;
    for (auto* c : editor->knobs)
        after.push_back (c->getBounds());
    EXPECT_EQ (after, before);
    EXPECT_EQ (editor->draskLabels, labels);
    EXPECT_EQ (editor->draskDividers.size(), 5u);
}

TEST_F (EditorFrame, everySizeScalesTheWholeDesignAndStoresTheScale)
{
    struct Case
    {
        int w, h;
    };
    // Each height is the whole part of width * 1077 / 1711: 856 gives 538.8 and so 538, and 2053
    // gives 1292.3 and so 1292.
    for (const auto c : {Case {856, 538}, Case {901, 567}, Case {1711, 1077}, Case {2053, 1292},
                         Case {2566, 1615}})
    {
        editor->setSize (c.w, c.h);
        // The scale follows from the width alone, since the height has been cut to whole pixels
        // and would give a slightly different ratio.
        const auto s = static_cast<float> (c.w) / 1711.0f;
        EXPECT_FLOAT_EQ (processor.editorScale.load(), s) << c.w;
        EXPECT_FLOAT_EQ (editor->content.getTransform().mat00, s);
        EXPECT_FLOAT_EQ (editor->content.getTransform().mat11, s);
        // Stays in the bottom right corner at 16 by 16 pixels, unscaled.
        EXPECT_EQ (editor->resizeHandle.getBounds(), Rect (c.w - 16, c.h - 16, 16, 16)) << c.w;
        // The design space inside does not move.
        EXPECT_EQ (editor->cutoffSemis->getBounds(), Rect (20, 31, 96, 140));
    }
}

TEST_F (EditorFrame, theConstrainerKeepsTheAspectBetweenHalfAndOneAndAHalf)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Half and one and a half times 1711 are 855.5 and 2566.5, so the limits are the whole widths
    // 856 and 2566.
    EXPECT_EQ (constrainer->getMinimumWidth(), 856);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2566);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1711.0 / 1077.0, 1e-12);

    // Far too small and of the wrong shape, so both the lower limit and the aspect ratio have to
    // act.
    editor->setBoundsConstrained ({0, 0, 100, 100});
    EXPECT_EQ (editor->getWidth(), 856);
    EXPECT_EQ (editor->getHeight(), 538);
    EXPECT_NEAR (processor.editorScale.load(), 856.0f / 1711.0f, 1e-6f);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1615);

    // Too large in both directions, which tests the upper limit in the same way.
    editor->setBoundsConstrained ({0, 0, 4000, 3000});
    EXPECT_EQ (editor->getWidth(), 2566);
    EXPECT_EQ (editor->getHeight(), 1615);
}

TEST_F (EditorFrame, opensAtTheStoredScale)
{
    struct Case
    {
        float stored;
        int w, h;
    };
    // The scale read back is that of the whole-pixel width, not the stored number: 0.5 opens 856
    // wide and comes back as 856 / 1711, about 0.5003.
    for (const auto c : {Case {1.2f, 2053, 1292}, Case {0.5f, 856, 538}, Case {1.5f, 2566, 1615}})
    {
        // The old editor must be gone before the scale is stored and the new one built, because an
        // editor writes its own scale to the processor.
        editor.reset();
        processor.editorScale = c.stored;
        editor = std::make_unique<PluginEditor> (processor);
        EXPECT_EQ (editor->getWidth(), c.w) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.h) << c.stored;
        EXPECT_FLOAT_EQ (processor.editorScale.load(), static_cast<float> (c.w) / 1711.0f);
    }
}

TEST_F (EditorFrame, shrinksToTheDisplayItOpensOnAndKeepsAScaleThatFits)
{
    struct Case
    {
        Rect userArea;
        // The window frame around the editor in the order top, left, bottom, right; it is taken
        // off the user area before fitting.
        juce::BorderSize<int> chrome;
        int w, h;
    };
    // In the second case 1920 by 1080 less the frame leaves 1918 by 1048. The height is the
    // tighter side: width 1666 gives 1048.7, cut to 1048, while 1667 would give 1049 and no longer
    // fit.
    const Case cases[] = {
        {{0, 0, 1920, 1200}, {}, 1711, 1077},            // fits: unchanged
        {{0, 0, 1920, 1080}, {31, 1, 1, 1}, 1666, 1048}, // a title bar and border around it
        {{0, 0, 1366, 768}, {}, 1221, 768},
        {{1920, 0, 1366, 768}, {}, 1221, 768}, // a second display
        {{0, 0, 800, 600}, {}, 856, 538},      // nothing fits: the smallest
    };
    for (const auto& c : cases)
    {
        // Back to full size for each case, because fitting only shrinks and the previous result
        // would otherwise limit the next.
        editor->setSize (1711, 1077);
        editor->fitTo (c.userArea, c.chrome);
        EXPECT_EQ (editor->getWidth(), c.w) << c.userArea.toString();
        EXPECT_EQ (editor->getHeight(), c.h) << c.userArea.toString();
        EXPECT_FLOAT_EQ (processor.editorScale.load(), static_cast<float> (c.w) / 1711.0f);
    }

    // A smaller editor is never enlarged.
    editor->setSize (1000, 628);
    editor->fitTo ({0, 0, 3840, 2160}, {});
    EXPECT_EQ (editor->getWidth(), 1000);
}

TEST_F (EditorFrame, theVoiceSubtitleNamesTheSoundingNote)
{
    // Built from explicit UTF-8 bytes, since a plain char string given to juce::String is expected
    // to be ASCII. The two bytes are a middle dot.
    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    auto showNote = [this] (int note)
    {
        {
            // The braces around the lock release it before the timer callback runs, so the editor
            // reads a finished snapshot.
            const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
            processor.meterFeed.snapshot.currentNote = note;
        }
        editor->timerCallback();
        return editor->voiceSection.subtitle;
    };

    EXPECT_EQ (showNote (-1), "no note");
    EXPECT_EQ (editor->lastNote, -1);
    // Only the note number was written, so the frequency is worked out from it: note 45 is 24
    // semitones below 440 Hz, which is 110. Four digits are shown, hence 110.0 but 55.00.
    EXPECT_EQ (showNote (45), "A2" + dot + "110.0 Hz");
    EXPECT_EQ (showNote (33), "A1" + dot + "55.00 Hz");
    EXPECT_EQ (showNote (-1), "no note");
}

TEST_F (EditorFrame, modulationRingsFollowTheProcessorInVisibleSteps)
{
    auto* wt = editor->draskPos;
    auto tick = [this] (float value)
    {
        // Index 0 drives the draskPos ring; 1, 2 and 3, used further down, belong to cutoffSemis,
        // res and shapeDrive.
        processor.modDisplay[0].store (value);
        editor->timerCallback();
    };

    // Values are limited to the range from -1 to 1 before they reach the knob.
    tick (3.0f);
    EXPECT_FLOAT_EQ (wt->modulationDepth, 1.0f);
    tick (-7.0f);
    EXPECT_FLOAT_EQ (wt->modulationDepth, -1.0f);
    tick (0.0005f);
    EXPECT_FLOAT_EQ (wt->modulationDepth, 0.0005f);
    tick (0.0015f); // under 0.002 away: not worth a repaint
    EXPECT_FLOAT_EQ (wt->modulationDepth, 0.0005f);
    tick (0.0f); // but reaching 0 takes the ring away
    EXPECT_FLOAT_EQ (wt->modulationDepth, 0.0f);

    // Three different values in one tick, so a mixed-up index would put a wrong number on one of
    // the knobs.
    processor.modDisplay[1].store (0.25f);
    processor.modDisplay[2].store (-0.5f);
    processor.modDisplay[3].store (0.75f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->cutoffSemis->modulationDepth, 0.25f);
    EXPECT_FLOAT_EQ (editor->res->modulationDepth, -0.5f);
    EXPECT_FLOAT_EQ (editor->shapeDrive->modulationDepth, 0.75f);
}

TEST_F (EditorFrame, glowsRepaintOnlyWhileTheyChange)
{
    // Writes a sine with one cycle every 512 samples to both scopes; amplitude 0 gives silence.
    auto feed = [this] (float amplitude)
    {
        const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
        auto& s = processor.meterFeed.snapshot;
        for (size_t i = 0; i < s.scopeSub.size(); ++i)
            s.scopeSub[i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * 3.0f *
                                                  static_cast<float> (i) / 1536.0f);
        s.scopeDrask = s.scopeSub;
    };

    feed (0.8f);
    editor->timerCallback();
    EXPECT_GT (editor->subGlow.peakAlpha, 1);
    EXPECT_GT (editor->draskGlow.peakAlpha, 1);

    // Silence: the afterglow dies away within a few seconds of ticks and the glows go idle.
    feed (0.0f);
    // The limit keeps the loop from running for ever if a glow never goes idle, and the check
    // after it turns that case into a failure.
    int ticks = 0;
    while ((!editor->subGlow.idle || !editor->draskGlow.idle) && ticks < 200)
    {
        editor->timerCallback();
        ++ticks;
    }
    EXPECT_LT (ticks, 200);
    EXPECT_LE (editor->subGlow.peakAlpha, 1);
    // With the same silent input an idle glow has nothing new to show and reports false, so no
    // repaint is due.
    EXPECT_FALSE (editor->subGlow.advance (processor.meterFeed.snapshot.scopeSub));
}

// The whole editor at three scales: the header strip with its title, each section's accent bar
// in its lane colour, the row rules, the meters row and the resize grip; the pictures are kept
// in build/screenshots.
TEST_F (EditorFrame, rendersTheWholeEditorAtThreeScales)
{
    using tolvakor::testing::countInk;
    using tolvakor::testing::countNear;
    using tolvakor::testing::near;
    const auto folder = juce::File (TOLVAKOR_BINARY_DIR).getChildFile ("screenshots");
    // Created before writePng opens a file in it.
    folder.createDirectory();
    for (const auto scale : {0.5f, 1.0f, 1.5f})
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto image = render (scale);
        // One decimal keeps the three file names apart, as in editor-0.5.png.
        writePng (image, folder.getChildFile ("editor-" + juce::String (scale, 1) + ".png"));
        EXPECT_EQ (image.getWidth(), juce::roundToInt (1711.0f * scale));
        // Reads the image at a point given in design coordinates, so the same numbers serve all
        // three scales.
        const auto at = [&] (int x, int y)
        {
            return image.getPixelAt (juce::roundToInt (static_cast<float> (x) * scale),
                                     juce::roundToInt (static_cast<float> (y) * scale));
        };
        const auto scaled = [&] (Rect r)
        { return r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).toNearestInt(); };

        // Header: the chrome strip, the product title painted from x 28.
        EXPECT_TRUE (near (at (400, 6), ui::colors::chromeBackground, 2));
        // The amount of ink grows with the area, so the limit is scaled by the square: 37 pixels
        // at half size, 150 at full size and 337 at one and a half.
        EXPECT_GT (countInk (image, scaled ({28, 8, 180, 40}), ui::colors::chromeBackground),
                   static_cast<int> (150 * scale * scale));

        // Each section's 8 px accent bar in its lane colour, halfway down the section.
        const std::pair<const juce::Component*, juce::Colour> bars[] = {
            {&editor->voiceSection, ui::colors::voiceAccent},
            {&editor->subSection, ui::colors::subAccent},
            {&editor->draskSection, ui::colors::draskAccent},
            {&editor->modSection, ui::colors::modAccent},
            {&editor->masterSection, ui::colors::masterAccent},
        };
        for (const auto& [section, colour] : bars)
        {
            const auto b = section->getBounds();
            // Four pixels in is the middle of the bar, which stays clear of its edges even at half
            // size, where the bar is only 4 pixels wide.
            EXPECT_TRUE (near (at (b.getX() + 4, b.getCentreY()), colour, 6)) << section->getName();
        }

        // The rule under the header and under each row, the meters row's chrome, the grip.
        if (scale == 1.0f)
        {
            // An exact colour is asked for only at scale 1, where a design pixel is an image pixel
            // and the thin line is not blended with its surroundings.
            for (const int y : {55, editor->voiceSection.getBottom(),
                                editor->draskSection.getBottom(), editor->modSection.getBottom()})
                EXPECT_EQ (image.getPixelAt (800, y), ui::colors::outline) << y;
        }
        EXPECT_TRUE (near (at (12, editor->metersRow.getY() + 8), ui::colors::chromeBackground, 2));
        // Measured in image pixels and not passed through the scaling helper, because the grip
        // does not scale.
        const auto grip = Rect (image.getWidth() - 16, image.getHeight() - 16, 16, 16);
        EXPECT_GT (countNear (image, grip, ui::colors::outlineStrong, 3), 20);
    }
}

// With a note sounding the live parts change against a silent editor: the VOICE subtitle names
// the note, both glows light their sections' upper rows, the meters show the spectrum and the
// correlation traces, and the cutoff knob carries its modulation ring.
TEST_F (EditorFrame, rendersTheEditorWithANoteSounding)
{
    using tolvakor::testing::countDiffering;
    using tolvakor::testing::countHue;
    // A few ticks first, so the silent picture shows the editor after it has taken in the empty
    // feed.
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    const auto silent = render (1.0f);
    {
        const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
        auto& s = processor.meterFeed.snapshot;
        for (size_t i = 0; i < s.scopeSub.size(); ++i)
        {
            // One cycle every 384 samples; the second scope gets the third and seventh harmonic of
            // it, so the two sections receive different shapes.
            const auto t =
                juce::MathConstants<float>::twoPi * 4.0f * static_cast<float> (i) / 1536.0f;
            s.scopeSub[i] = 0.9f * std::sin (t);
            s.scopeDrask[i] = 0.6f * std::sin (3.0f * t) + 0.3f * std::sin (7.0f * t);
        }
        for (size_t b = 0; b < s.spectrumDb.size(); ++b)
            s.spectrumDb[b] = -20.0f - 0.5f * static_cast<float> (b);
        s.currentNote = 33;
        s.noteHz = 55.0f;
        s.cutoffHz = 220.0f;
        s.correlation = {0.98f, 0.42f};
        // Equal to the number of history entries that the loop below fills.
        s.correlationHistoryCount = 200;
        for (int i = 0; i < 200; ++i)
        {
            s.correlationHistoryA[static_cast<size_t> (i)] = 0.97f;
            s.correlationHistoryB[static_cast<size_t> (i)] =
                0.4f + 0.2f * std::sin (0.1f * static_cast<float> (i));
        }
    }
    processor.modDisplay[1].store (0.2f);
    // Several ticks let the parts that move gradually build up before the picture is taken.
    for (int i = 0; i < 12; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->lastNote, 33);
    EXPECT_EQ (editor->voiceSection.subtitle,
               juce::String (juce::CharPointer_UTF8 ("A1 \xc2\xb7 55.00 Hz")));
    EXPECT_FLOAT_EQ (editor->cutoffSemis->modulationDepth, 0.2f);

    const auto playing = render (1.0f);
    const auto folder = juce::File (TOLVAKOR_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    writePng (playing, folder.getChildFile ("editor-playing.png"));

    // Converts a component's area into editor coordinates, which at scale 1 are also the pixels of
    // the picture.
    const auto inEditor = [this] (juce::Component& c)
    { return editor->getLocalArea (&c, c.getLocalBounds()); };
    // The top 88 rows of a section without its 8 pixel accent bar; the bar has the lane colour
    // itself and would be counted as glow.
    const auto glowRows = [&] (juce::Component& section)
    { return inEditor (section).withHeight (88).withTrimmedLeft (8); };
    EXPECT_GT (countDiffering (silent, playing, glowRows (editor->subSection)), 2000);
    EXPECT_GT (countDiffering (silent, playing, glowRows (editor->draskSection)), 2000);
    EXPECT_GT (countHue (playing, glowRows (editor->subSection), ui::colors::subAccent), 500);
    EXPECT_GT (countHue (playing, glowRows (editor->draskSection), ui::colors::draskAccent), 500);
    EXPECT_GT (countDiffering (silent, playing, inEditor (*editor->cutoffSemis)), 30);

    // The silent feed's spectrum is flat at the top; the falling one leaves the well's upper
    // right empty.
    EXPECT_GT (countDiffering (silent, playing, inEditor (editor->spectrumMeter)), 5000);
    // The meter can hold this hue in silence too, so the silent count is the baseline and only the
    // surplus is required.
    EXPECT_GT (countHue (playing, inEditor (editor->spectrumMeter), ui::colors::subAccent),
               countHue (silent, inEditor (editor->spectrumMeter), ui::colors::subAccent) + 40);
    EXPECT_GT (countHue (playing, inEditor (editor->correlationMeter), ui::colors::draskAccent),
               countHue (silent, inEditor (editor->correlationMeter), ui::colors::draskAccent) +
                   100);
}

} // namespace

namespace
{
// The editor makes one control for each slot of the layout, named after the slot's parameter.
TEST_F (EditorFrame, makesOneControlForEverySlotOfTheLayout)
{
    // Asserted, not just expected, since the loop uses the same index for the layout's names and
    // would run past them if the list were longer.
    ASSERT_EQ (editor->placed.size(), ui::layout::Placements<ui::layout::Control>::size);
    for (size_t i = 0; i < editor->placed.size(); ++i)
    {
        const auto* c = editor->placed[i];
        ASSERT_NE (c, nullptr) << "no control made for " << ui::layout::controlIds[i];
        EXPECT_EQ (c->getName(), ui::layout::controlIds[i]);
    }
    // Together with the loop this rules out extras: a control that was made but not put in a slot
    // would make the sum larger than the number of slots.
    EXPECT_EQ (editor->knobs.size() + editor->segmenteds.size() + editor->switches.size(),
               static_cast<int> (editor->placed.size()));
}
} // namespace
