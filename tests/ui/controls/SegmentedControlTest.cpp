/*
 * Checks a row of segments tied to one parameter: its layout, what a click does, how it follows
 * automation and what it paints. The fixture's make sizes each control and can attach it to the
 * processor state. In one direction a test clicks the control and looks at the parameter's value
 * or at the events a HostRecorder collects; in the other it sets the parameter and reads the
 * control's selected index. Painting is judged by sampling pixels and counting ink in a rendered
 * image, at places taken from segmentBounds, so those bounds have to agree with what is drawn.
 */
#include "ui/controls/SegmentedControl.h"
#include "support/ImageChecks.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;
using tolvakor::testing::click;
using tolvakor::testing::parameterValue;
using tolvakor::testing::setParameter;
using Label = SegmentedControl::Label;

// make is static and still calls state(), so the state is reached without a fixture object, and
// controls attached within one test act on the same parameters. The caller owns the returned
// control.
class SegmentedControlTest : public tolvakor::testing::ProcessorSuite
{
protected:
    // A control at its natural size, as the editor makes it.
    static std::unique_ptr<SegmentedControl> make (juce::StringArray segments, int padding,
                                                   bool compact, Label mode,
                                                   const char* id = nullptr)
    {
        auto c = std::make_unique<SegmentedControl> ("Caption", std::move (segments), Lane::drask,
                                                     padding, compact, mode);
        // A normal control is 31 px high and a compact one 27; only a caption above adds 25, so
        // compact with such a caption is 27 + 25 = 52. A caption at the left costs width instead,
        // which preferredWidth already includes.
        const auto height = (compact ? 27 : 31) + (mode == Label::above ? 25 : 0);
        c->setSize (c->preferredWidth(), height);
        // Without an id the control stays unattached, which the test for a control with no
        // parameter relies on. A test that dereferences control->parameter must pass one.
        if (id != nullptr)
            c->attach (state(), id);
        return c;
    }
};

TEST_F (SegmentedControlTest, geometryFollowsTheCaptionModeAndTheEmbeddedFont)
{
    // Widths measured with the embedded JetBrains Mono: each glyph cell is 0.4545 of the font
    // height, plus the role's tracking.
    struct Case
    {
        juce::StringArray segments;
        int padding;
        bool compact;
        Label mode;
        // These numbers follow from the 1 px border and the caption. A caption above moves the top
        // to 25 + 1 = 26 and leaves 56 - 26 - 1 = 29 for the segments of a normal control; a
        // caption at the left takes 56 px, so the first segment starts at 57.
        int width, top, segmentHeight, firstX;
    };
    const Case cases[] = {
        {{"Retrig", "Legato"}, 18, false, Label::above, 154, 26, 29, 1},
        {{"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, Label::none, 253, 1, 25, 1},
        {{"Note", "Free"}, 12, true, Label::left, 158, 1, 25, 57},
        {{"Tri", "Saw", "Sqr", "Sin"}, 12, true, Label::left, 234, 1, 25, 57},
    };
    for (const auto& c : cases)
    {
        const auto control = make (c.segments, c.padding, c.compact, c.mode);
        SCOPED_TRACE (c.segments.joinIntoString (","));
        EXPECT_EQ (control->preferredWidth(), c.width);

        // Segments sit edge to edge inside the 1 px border and end at its right side.
        auto x = static_cast<float> (c.firstX);
        // x carries each right edge into the next comparison, and the floats are compared exactly,
        // so even a gap or overlap of part of a pixel fails. After the last segment only the
        // border column is left: a width of 154 must end at 153.
        for (int i = 0; i < c.segments.size(); ++i)
        {
            const auto b = control->segmentBounds (i);
            EXPECT_EQ (b.getX(), x);
            EXPECT_EQ (b.getY(), static_cast<float> (c.top));
            EXPECT_EQ (b.getHeight(), static_cast<float> (c.segmentHeight));
            x = b.getRight();
        }
        EXPECT_EQ (x, static_cast<float> (c.width - 1));
    }
}

TEST_F (SegmentedControlTest, naturalHeightsOfTheFourShapes)
{
    EXPECT_EQ (make ({"A"}, 10, true, Label::above)->getHeight(), 52);
    EXPECT_EQ (make ({"A"}, 10, false, Label::above)->getHeight(), 56);
    EXPECT_EQ (make ({"A"}, 10, true, Label::left)->getHeight(), 27);
    EXPECT_EQ (make ({"A"}, 10, false, Label::none)->getHeight(), 31);
}

TEST_F (SegmentedControlTest, aClickSelectsRangeStartPlusTheSegmentIndex)
{
    // uniVoices counts from 1: segment 0 is the value 1.
    const auto control =
        make ({"1", "2", "3", "4", "5", "6", "7"}, 6, true, Label::none, "uniVoices");
    // selected is an index, not the value: the value 1 shows as 0, and the click on index 2 below
    // must write 1 + 2 = 3.
    EXPECT_EQ (control->selected, 0);

    click (*control, control->segmentBounds (2).getCentre());
    EXPECT_EQ (parameterValue (state(), "uniVoices"), 3.0f);
    EXPECT_EQ (control->selected, 2);

    const auto flavour =
        make ({"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, Label::none, "shapeFlavor");
    // The top left corner lies on the edge shared with segment 3, so this also settles that a
    // segment owns its left and top edges. The parameter counts from 0 here, so index and value
    // are the same.
    click (*flavour, flavour->segmentBounds (4).getTopLeft());
    EXPECT_EQ (parameterValue (state(), "shapeFlavor"), 4.0f);
}

TEST_F (SegmentedControlTest, aClickIsOneCompleteGesture)
{
    const auto control = make ({"Retrig", "Legato"}, 18, false, Label::above, "mode");
    // Created after the control, so the list holds only what the click sends.
    tolvakor::testing::HostRecorder host (*state().getParameter ("mode"));
    click (*control, control->segmentBounds (1).getCentre());

    using E = tolvakor::testing::HostRecorder::Event;
    // The whole list is compared, so order and number both count: a missing end or a second value
    // within the gesture fails.
    const std::vector<E> expected {{E::begin, 0.0f}, {E::value, 1.0f}, {E::end, 0.0f}};
    EXPECT_EQ (host.events, expected);
}

TEST_F (SegmentedControlTest, clicksOnBordersCaptionsAndPastTheLastSegmentDoNothing)
{
    const auto above = make ({"Retrig", "Legato"}, 18, false, Label::above, "mode");
    const auto left = make ({"Note", "Free"}, 12, true, Label::left, "lfoTrigger");
    // Both parameters start at 1, so a click wrongly taken as segment 0 would change a value. One
    // wrongly taken as segment 1 would leave it at 1, which is why the recorded events are checked
    // as well.
    setParameter (state(), "mode", 1.0f);
    setParameter (state(), "lfoTrigger", 1.0f);

    struct Case
    {
        SegmentedControl* control;
        juce::Point<float> at;
        const char* why;
    };
    const auto last = above->segmentBounds (1);
    // The segments of the 154 x 56 control span x 1 to 153 and y 26 to 55. The points at x 153 and
    // y 55 must miss, so right and bottom edges are exclusive. In the other control the segments
    // start at x 57, which makes 56 the last column before them.
    const Case cases[] = {
        {above.get(), {20.0f, 6.0f}, "caption row"},
        {above.get(), {0.0f, 40.0f}, "left border"},
        {above.get(), {last.getRight(), 40.0f}, "right border, outside the last segment"},
        {above.get(), {40.0f, 25.0f}, "top border"},
        {above.get(), {40.0f, last.getBottom()}, "bottom border"},
        {left.get(), {30.0f, 10.0f}, "caption column"},
        {left.get(), {56.0f, 10.0f}, "border after the caption column"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // A new recorder for each case keeps the events of one click out of the next check.
        tolvakor::testing::HostRecorder host (*c.control->parameter);
        click (*c.control, c.at);
        EXPECT_TRUE (host.events.empty());
    }
    EXPECT_EQ (parameterValue (state(), "mode"), 1.0f);
    EXPECT_EQ (parameterValue (state(), "lfoTrigger"), 1.0f);
}

TEST_F (SegmentedControlTest, aClosedGateDimsAndIgnoresClicksButFollowsAutomation)
{
    const auto control = make ({"Sine", "Tri"}, 20, false, Label::above, "subWave");
    control->setGateOpen (false);
    // JUCE keeps the alpha as a byte: 0.32 is 82 of 255.
    EXPECT_EQ (control->getAlpha(), 82.0f / 255.0f);
    // Closing a closed gate must change nothing; multiplying the alpha a second time would give
    // about 0.1.
    control->setGateOpen (false);
    EXPECT_EQ (control->getAlpha(), 82.0f / 255.0f);

    click (*control, control->segmentBounds (1).getCentre());
    EXPECT_EQ (parameterValue (state(), "subWave"), 0.0f);

    // The gate blocks the mouse only. A change of the parameter still moves the selection, so the
    // control shows the right segment when the gate opens again.
    setParameter (state(), "subWave", 1.0f);
    EXPECT_EQ (control->selected, 1);

    control->setGateOpen (true);
    EXPECT_EQ (control->getAlpha(), 1.0f);
    click (*control, control->segmentBounds (0).getCentre());
    EXPECT_EQ (parameterValue (state(), "subWave"), 0.0f);
}

TEST_F (SegmentedControlTest, valuesOutsideTheSegmentsSelectTheNearestEnd)
{
    // Two segments on a parameter with five choices.
    const auto control = make ({"A", "B"}, 10, true, Label::none, "shapeFlavor");
    // Index 4 has no segment here, so the selection is held at the last one, 1.
    setParameter (state(), "shapeFlavor", 4.0f);
    EXPECT_EQ (control->selected, 1);
    setParameter (state(), "shapeFlavor", 0.0f);
    EXPECT_EQ (control->selected, 0);
}

TEST_F (SegmentedControlTest, aControlWithoutSegmentsStaysSafe)
{
    const auto control = make ({}, 10, false, Label::left, "shapeFlavor");
    // The 56 px caption column plus two 1 px borders; there is no segment to add width.
    EXPECT_EQ (control->preferredWidth(), 58);
    EXPECT_EQ (control->selected, 0);
    setParameter (state(), "shapeFlavor", 3.0f);
    // Holding the index at the last segment would mean count - 1 = -1 here, so the empty list
    // needs its own answer, 0.
    EXPECT_EQ (control->selected, 0);
    EXPECT_EQ (control->segmentBounds (0).getWidth(), 0.0f);

    tolvakor::testing::HostRecorder host (*control->parameter);
    // 57 is where the first segment starts in the other controls with a caption at the left, so
    // the point is past the caption and must still hit nothing.
    click (*control, {57.0f, 10.0f});
    EXPECT_TRUE (host.events.empty());
    // Wider than the natural 58 px, so painting also meets spare room without a segment to fill
    // it.
    control->setSize (80, 31);
    const auto image = tolvakor::testing::renderComponent (*control, 1.0f);
    EXPECT_TRUE (image.isValid());
}

TEST_F (SegmentedControlTest, aControlWithoutParameterIgnoresClicks)
{
    const auto control = make ({"A", "B"}, 10, true, Label::none);
    // With no parameter to write to, the click must be dropped; selected would become 1 if the
    // control set it by itself.
    click (*control, control->segmentBounds (1).getCentre());
    EXPECT_EQ (control->selected, 0);
}

TEST_F (SegmentedControlTest, drawsTheSelectionInTheLaneAccent)
{
    const auto control = make ({"Retrig", "Legato"}, 18, false, Label::above, "mode");
    // make passes Lane::drask, so a colour fixed at construction would fail here: the accent has
    // to follow the lane set before the render.
    control->lane = Lane::voice;
    setParameter (state(), "mode", 1.0f);
    const auto image = tolvakor::testing::renderComponent (*control, 1.0f);
    const auto selected = control->segmentBounds (1);
    const auto other = control->segmentBounds (0);
    // A point of the segment's fill away from its text.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (selected.getX() + 3.0f),
                                 juce::roundToInt (selected.getY() + 3.0f)),
               colors::voiceAccent);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (other.getX() + 3.0f),
                                 juce::roundToInt (other.getY() + 3.0f)),
               colors::controlBackground);
}

// The three caption modes in a row: each fills its selected segment with its lane's accent and
// the others with the track colour, draws its caption (or none) and every segment's text, and a
// closed gate blends it with the background at 0.32; the pictures are kept in build/screenshots.
TEST_F (SegmentedControlTest, rowDrawsSelectionTextsAndCaptionsAndDimsWhenClosed)
{
    using tolvakor::testing::countInk;
    using tolvakor::testing::near;
    // Closed colours are blended from this colour and caption ink is counted against it, so it
    // must match what the image holds behind the row, which paints nothing of its own.
    const auto background = juce::Colour (0xFF0C0C0Eu);

    const auto voiceMode = make ({"Retrig", "Legato"}, 18, false, Label::above, "mode");
    const auto shape = make ({"Tri", "Saw", "Sqr", "Sin"}, 12, true, Label::left, "lfoShape");
    const auto flavour =
        make ({"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, Label::none, "shapeFlavor");
    voiceMode->lane = Lane::voice;
    shape->lane = Lane::mod;
    setParameter (state(), "mode", 1.0f);
    setParameter (state(), "lfoShape", 2.0f);
    setParameter (state(), "shapeFlavor", 4.0f);

    juce::Component row;
    row.setSize (700, 70);
    // With widths of 154, 234 and 253 the controls end at x 164, 414 and 683, so they stay apart
    // and fit in the 700 px row.
    voiceMode->setTopLeftPosition (10, 7);
    shape->setTopLeftPosition (180, 7);
    flavour->setTopLeftPosition (430, 7);
    // The row keeps plain pointers; the unique_ptrs above go on owning the controls.
    for (auto* c : {voiceMode.get(), shape.get(), flavour.get()})
        row.addAndMakeVisible (c);

    struct Expected
    {
        SegmentedControl* control;
        int selected;
        juce::Colour accent;
    };
    const Expected expected[] = {{voiceMode.get(), 1, colors::voiceAccent},
                                 {shape.get(), 2, colors::modAccent},
                                 {flavour.get(), 4, colors::draskAccent}};

    for (const bool open : {true, false})
    {
        for (auto* c : {voiceMode.get(), shape.get(), flavour.get()})
            c->setGateOpen (open);
        for (const auto scale : {1.0f, 2.0f})
        {
            const auto image = tolvakor::testing::renderComponent (row, scale);
            // Two gate states at two scales give four pictures, from segmented-open-x1 to
            // segmented-closed-x2.
            tolvakor::testing::saveScreenshot (image, juce::String ("segmented-") +
                                                          (open ? "open" : "closed") + "-x" +
                                                          juce::String (static_cast<int> (scale)));
            // The offset is in unscaled pixels, so it is added before scaling: x 1 in the control
            // at 10 becomes 11, then 22 at scale 2. Scaling first would give 12.
            const auto inRow = [&] (const SegmentedControl& c, juce::Rectangle<float> r) {
                return (r + c.getPosition().toFloat())
                    .transformedBy (juce::AffineTransform::scale (scale));
            };
            // A closed colour lies 0.32 of the way from the background: a channel of 200 over 12
            // becomes about 72.
            const auto dimmed = [&] (juce::Colour c)
            { return open ? c : background.interpolatedWith (c, 0.32f); };

            for (const auto& e : expected)
            {
                SCOPED_TRACE (e.control->caption + (open ? " open" : " closed") + " x" +
                              juce::String (scale));
                // The wanted colours below depend on this index, so a mismatch ends the test here
                // instead of failing segment by segment.
                ASSERT_EQ (e.control->selected, e.selected);
                for (int i = 0; i < e.control->segments.size(); ++i)
                {
                    // Already in image pixels, so insets are multiplied by the scale and the ink
                    // limit by its square: 8 pixels at scale 1, 32 at scale 2. Ink is counted
                    // against the sampled fill, not the wanted colour, so a tolerated difference
                    // is not taken for text.
                    const auto segment = inRow (*e.control, e.control->segmentBounds (i));
                    // A point of the fill clear of the text and of the rounded corners.
                    const auto fill =
                        image.getPixelAt (juce::roundToInt (segment.getX() + 3.0f * scale),
                                          juce::roundToInt (segment.getY() + 3.0f * scale));
                    const auto want =
                        dimmed (i == e.selected ? e.accent : colors::controlBackground);
                    // The tolerance of 3 takes up rounding, including the alpha kept as 82/255,
                    // about 0.3216 instead of 0.32.
                    EXPECT_TRUE (near (fill, want, 3))
                        << "segment " << i << ": " << fill.toString();
                    // Every segment shows its text.
                    EXPECT_GT (
                        countInk (image,
                                  segment.reduced (2.0f * scale).getSmallestIntegerContainer(),
                                  fill, 10),
                        static_cast<int> (8 * scale * scale))
                        << "segment " << i;
                }

                // The caption's row or column holds its ink.
                const auto mode = e.control->labelMode;
                // Both areas stop short of the segments, whose fill would count as ink: the top 13
                // px where segments start at 26, or the 56 px before the left border.
                const auto captionArea =
                    mode == Label::above
                        ? juce::Rectangle<float> (0.0f, 0.0f,
                                                  static_cast<float> (e.control->getWidth()), 13.0f)
                        : juce::Rectangle<float> (0.0f, 0.0f, 56.0f,
                                                  static_cast<float> (e.control->getHeight()));
                const auto ink =
                    countInk (image, inRow (*e.control, captionArea).getSmallestIntegerContainer(),
                              background);
                // For Label::none the rectangle above covers segments, so its count says nothing
                // about a caption and is not checked.
                if (mode != Label::none)
                {
                    EXPECT_GT (ink, static_cast<int> (20 * scale * scale));
                }
            }
        }
    }
}
} // namespace
