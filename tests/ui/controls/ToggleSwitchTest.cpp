/*
 * Checks an on/off switch tied to one parameter: its width, its clicks, its gate and its painting.
 * The fixture's make builds a switch at its natural size and attaches it to the processor state,
 * so a test can drive it from either side: click it and read the parameter, or set the parameter
 * and read the on flag. Colours are then sampled at fixed points of the 42 px track, chosen so
 * that the thumb covers one of them when on, another when off and the middle one in neither state.
 */
#include "ui/controls/ToggleSwitch.h"
#include "support/ImageChecks.h"
#include "support/UiHarness.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tolvakor::ui;
using tolvakor::testing::click;
using tolvakor::testing::parameterValue;
using tolvakor::testing::setParameter;

class ToggleSwitchTest : public tolvakor::testing::ProcessorSuite
{
protected:
    // The width depends on the label, so both the constructor and naturalWidth get the same text.
    // The switch is attached before it is returned, so on and parameter can be used at once.
    static std::unique_ptr<ToggleSwitch> make (const juce::String& label, const char* id)
    {
        auto s = std::make_unique<ToggleSwitch> (label, Lane::drask);
        s->setSize (ToggleSwitch::naturalWidth (label), ToggleSwitch::trackHeight);
        s->attach (state(), id);
        return s;
    }
};

TEST_F (ToggleSwitchTest, naturalWidthIsTheTrackPlusTheRoundedLabel)
{
    // An empty label adds neither text nor a gap, which leaves the bare track.
    EXPECT_EQ (ToggleSwitch::naturalWidth (""), 42);
    // Measured with the embedded font: "LEGATO ONLY" and "CEILING" at role 9.
    EXPECT_EQ (ToggleSwitch::naturalWidth ("Legato only"), 137);
    // Less the 56 px that the row test skips before a label, the widths leave 81 px for 11
    // characters and 51 px for 7, about 7.3 px each in both cases.
    EXPECT_EQ (ToggleSwitch::naturalWidth ("Ceiling"), 107);
}

TEST_F (ToggleSwitchTest, showsTheParameterAtOnceAndFollowsIt)
{
    // Set before the switch exists, so no later change can correct it: on is right only if the
    // current value is read while the switch is being set up.
    setParameter (state(), "chorusOn", 1.0f);
    const auto s = make ("Chorus", "chorusOn");
    EXPECT_TRUE (s->on);
    setParameter (state(), "chorusOn", 0.0f);
    EXPECT_FALSE (s->on);
}

TEST_F (ToggleSwitchTest, aClickAnywhereFlipsTheParameterAsOneGesture)
{
    const auto s = make ("Chorus", "chorusOn");
    struct Case
    {
        juce::Point<float> at;
        float expected;
    };
    // The points are on the track, on the label and in the gap between them, so the whole
    // component must react. The cases build on each other: the parameter has to start at 0, and
    // the clicks take it to 1, 0 and 1.
    const Case cases[] = {{{10.0f, 10.0f}, 1.0f}, {{70.0f, 10.0f}, 0.0f}, {{48.0f, 2.0f}, 1.0f}};
    for (const auto& c : cases)
    {
        tolvakor::testing::HostRecorder host (*s->parameter);
        click (*s, c.at);
        EXPECT_EQ (parameterValue (state(), "chorusOn"), c.expected);
        // One click gives exactly three events, with begin first and end last. The value between
        // them is covered by the parameter check above; the assertion also keeps front and back
        // from being called on an empty list.
        ASSERT_EQ (host.events.size(), 3u);
        EXPECT_EQ (host.events.front().kind, tolvakor::testing::HostRecorder::Event::begin);
        EXPECT_EQ (host.events.back().kind, tolvakor::testing::HostRecorder::Event::end);
    }
}

TEST_F (ToggleSwitchTest, aClosedGateDimsAndIgnoresClicksButFollowsAutomation)
{
    const auto s = make ("Stereo", "chorusStereo");
    s->setGateOpen (false);
    // 0.32 of 255 is 81.6, kept as the byte 82.
    EXPECT_EQ (s->getAlpha(), 82.0f / 255.0f);
    click (*s, {10.0f, 10.0f});
    EXPECT_EQ (parameterValue (state(), "chorusStereo"), 0.0f);
    // Automation passes a closed gate, so the switch is on when the gate opens, and the same click
    // that was ignored before now turns it off.
    setParameter (state(), "chorusStereo", 1.0f);
    EXPECT_TRUE (s->on);

    s->setGateOpen (true);
    click (*s, {10.0f, 10.0f});
    EXPECT_EQ (parameterValue (state(), "chorusStereo"), 0.0f);
}

TEST_F (ToggleSwitchTest, trackAndThumbShowTheState)
{
    // Without a label the image is just the track, and the sample points can be given in the
    // switch's own coordinates.
    const auto s = make ("", "softClipOn");
    s->lane = Lane::voice;
    struct Case
    {
        float value;
        juce::Colour track, thumbLeft, thumbRight;
    };
    // The thumb sits at the right when on and at the left when off. The point at the other end
    // shows bare track, so each row names the track colour twice and the thumb colour once.
    const Case cases[] = {
        {1.0f, colors::voiceAccent, colors::voiceAccent, colors::toggleOnThumb},
        {0.0f, colors::toggleOffTrack, colors::toggleOffThumb, colors::toggleOffTrack},
    };
    for (const auto& c : cases)
    {
        setParameter (state(), "softClipOn", c.value);
        const auto image = tolvakor::testing::renderComponent (*s, 1.0f);
        EXPECT_EQ (image.getPixelAt (21, 3), c.track);
        EXPECT_EQ (image.getPixelAt (10, 10), c.thumbLeft);
        EXPECT_EQ (image.getPixelAt (31, 10), c.thumbRight);
    }
}

// Three switches in a row, on and off, open and closed: the track in the lane's accent or the
// off colour, the label's ink right of the track, and a closed gate blends the whole switch
// with the background at 0.32; the pictures are kept in build/screenshots.
TEST_F (ToggleSwitchTest, rowDrawsTracksAndLabelsAndDimsWhenClosed)
{
    using tolvakor::testing::countInk;
    using tolvakor::testing::near;
    // The base for the dimmed colours and for counting label ink, so it must be the colour of the
    // image where nothing is drawn.
    const auto background = juce::Colour (0xFF0C0C0Eu);

    const auto bare = make ("", "softClipOn");
    const auto chorus = make ("Chorus", "chorusOn");
    const auto stereo = make ("Stereo", "chorusStereo");
    setParameter (state(), "softClipOn", 1.0f);
    setParameter (state(), "chorusOn", 1.0f);
    setParameter (state(), "chorusStereo", 0.0f);
    // The other two keep Lane::drask from make. Stereo is off, so its track shows the off colour
    // whatever its lane.
    bare->lane = Lane::master;

    juce::Component row;
    row.setSize (360, 41);
    bare->setTopLeftPosition (10, 10);
    chorus->setTopLeftPosition (70, 10);
    stereo->setTopLeftPosition (210, 10);
    for (auto* c : {bare.get(), chorus.get(), stereo.get()})
        row.addAndMakeVisible (c);

    struct Expected
    {
        ToggleSwitch* control;
        juce::Colour track;
    };
    const Expected expected[] = {{bare.get(), colors::masterAccent},
                                 {chorus.get(), colors::draskAccent},
                                 {stereo.get(), colors::toggleOffTrack}};

    // The gate is set again on each pass, so the closed pictures differ from the open ones only by
    // the dimming; the parameters stay as set above.
    for (const bool open : {true, false})
    {
        for (auto* c : {bare.get(), chorus.get(), stereo.get()})
            c->setGateOpen (open);
        for (const auto scale : {1.0f, 2.0f})
        {
            const auto image = tolvakor::testing::renderComponent (row, scale);
            tolvakor::testing::saveScreenshot (image, juce::String ("switch-") +
                                                          (open ? "open" : "closed") + "-x" +
                                                          juce::String (static_cast<int> (scale)));
            for (const auto& e : expected)
            {
                SCOPED_TRACE (e.control->label + (open ? " open" : " closed") + " x" +
                              juce::String (scale));
                // Takes a point in the switch's own coordinates to an image pixel, adding the
                // position before scaling: x 21 in the switch at 70 is 91, or 182 at scale 2.
                const auto at = [&] (float x, float y)
                {
                    return image.getPixelAt (
                        juce::roundToInt ((static_cast<float> (e.control->getX()) + x) * scale),
                        juce::roundToInt ((static_cast<float> (e.control->getY()) + y) * scale));
                };
                // The middle of the track, between the thumb's two places.
                const auto track = open ? e.track : background.interpolatedWith (e.track, 0.32f);
                // The tolerance of 3 allows for rounding in the blend and in the alpha byte.
                EXPECT_TRUE (near (at (21.0f, 3.0f), track, 3)) << at (21.0f, 3.0f).toString();

                // Nothing drawn past the 42 px track without a label; ink with one.
                const auto labelArea = e.control->getBounds()
                                           .withTrimmedLeft (56)
                                           .withWidth (juce::jmax (0, e.control->getWidth() - 56))
                                           .toFloat()
                                           .transformedBy (juce::AffineTransform::scale (scale))
                                           .getSmallestIntegerContainer();
                // A component's painting is clipped to its bounds by default, so a width of 42 is
                // enough to show that nothing follows the track. The label area is empty for this
                // switch and is not used.
                if (e.control->label.isEmpty())
                {
                    EXPECT_EQ (e.control->getWidth(), 42);
                }
                else
                {
                    // The limit grows with the area, from 20 pixels at scale 1 to 80 at scale 2.
                    // It has to hold for the closed gate too, so the dimmed label must still stand
                    // out from the background.
                    EXPECT_GT (countInk (image, labelArea, background),
                               static_cast<int> (20 * scale * scale));
                }
            }
        }
    }
}
} // namespace
