/*
 * Checks how a Knob sizes itself, words its value, answers the mouse, fades with its gate and
 * paints. The fixture attaches fresh knobs to the processor that the suite shares and passes mouse
 * events straight to the slider's handlers, so no window is needed. Results are read from the
 * knob's own fields, from the parameter in its own units, or from the values and gestures that a
 * HostRecorder collects. Where time matters, the test calls timerCallback or closeGesture itself.
 * Painting is judged by sampling or counting the pixels of an image rendered off screen.
 */
#include "ui/controls/Knob.h"
#include "support/UiHarness.h"

#include "support/ImageChecks.h"
#include "support/SilentProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tolvakor::ui;
using tolvakor::testing::HostRecorder;
using tolvakor::testing::mouseEvent;
using tolvakor::testing::parameterValue;
using tolvakor::testing::setParameter;
using Event = HostRecorder::Event;

// The fields in order are dial, cell, gap and layout. Here a dial of 88 sits in a cell of 96, with
// a gap of 10 between the cell and the texts. Layout 2 puts the texts to the right of the cell,
// while layouts 0 and 1 put them below it.
constexpr KnobStyle hero {88, 96, 10, 0};
constexpr KnobStyle standard {56, 70, 10, 0};
constexpr KnobStyle compactRow {44, 44, 0, 2};
constexpr KnobStyle matrix {46, 52, 4, 1};

constexpr int alt = juce::ModifierKeys::altModifier;

// A knob that counts as on screen, so that a gate change runs the fade; the tests step the
// fade themselves through timerCallback instead of waiting for the timer.
class OnScreenKnob : public Knob
{
public:
    using Knob::Knob;

private:
    // Without this override a knob that stands in no window takes the other path, where the gate
    // jumps straight to its end value and no timer starts.
    bool showingOnScreen() const override { return true; }
};

// Each test keeps its knobs as locals, so they are destroyed, and leave the parameter state,
// before the suite releases the shared processor.
class KnobTest : public tolvakor::testing::ProcessorSuite
{
protected:
    // A null id leaves the knob without a parameter, which is how the tests reach the case where
    // the slider's own value is shown. An attached knob has its texts made already when it is
    // returned.
    static std::unique_ptr<Knob> make (const char* id, KnobStyle style = standard,
                                       bool bipolar = false)
    {
        auto knob = std::make_unique<Knob> ("Label", Lane::drask, style, bipolar);
        if (id != nullptr)
            knob->attach (state(), id);
        knob->resized();
        return knob;
    }

    // The dial's centre in the slider's own coordinates.
    static juce::Point<float> dialCentre (Knob& knob)
    {
        return knob.slider.getLocalBounds().toFloat().getCentre();
    }

    // One event serves as both press and release, so the pointer has not moved in between and the
    // slider sees a click, not a drag. The left button is added to the modifiers by mouseEvent, so
    // callers pass only extra keys such as Alt.
    static void press (Knob& knob, int modifiers, int clicks)
    {
        const auto e = mouseEvent (knob.slider, dialCentre (knob), modifiers, clicks);
        knob.slider.mouseDown (e);
        knob.slider.mouseUp (e);
    }

    // A double-click as the framework delivers it: press, release, press, release, then the
    // double-click itself.
    static void doubleClick (Knob& knob, int modifiers)
    {
        // The click count matters: the first press carries 1, the second press and the
        // double-click carry 2. The first press therefore acts as a single click in full, and with
        // Alt held it has already moved the value before the double-click arrives.
        press (knob, modifiers, 1);
        press (knob, modifiers, 2);
        knob.slider.mouseDoubleClick (mouseEvent (knob.slider, dialCentre (knob), modifiers, 2));
    }

    // Positive distances go up. Since y grows downwards, 168 pixels up means subtracting 168 from
    // y. The whole distance is covered by one mouseDrag, and the drag and release events carry the
    // starting point as their press position, which marks them as moved.
    static void drag (Knob& knob, float pixelsUp, int modifiers = 0)
    {
        const auto from = dialCentre (knob);
        const auto to = from.translated (0.0f, -pixelsUp);
        knob.slider.mouseDown (mouseEvent (knob.slider, from, modifiers));
        knob.slider.mouseDrag (mouseEvent (knob.slider, to, modifiers, 1, from));
        knob.slider.mouseUp (mouseEvent (knob.slider, to, modifiers, 1, from));
    }
};

TEST_F (KnobTest, sizeFollowsTheStyle)
{
    struct Case
    {
        KnobStyle style;
        int width, height;
    };
    // The height is cell, gap and text rows together: hero has 96 + 10 + 34 = 140, standard 70 +
    // 10 + 34 = 114, matrix 52 + 4 + 15 = 71. The compact row is only as high as its cell of 44
    // and takes 94 more in width, 44 + 94 = 138, for the texts beside it.
    const Case cases[] = {
        {hero, 96, 140}, {standard, 70, 114}, {compactRow, 138, 44}, {matrix, 52, 71}};
    for (const auto& c : cases)
    {
        const Knob knob ("x", Lane::drask, c.style, false);
        EXPECT_EQ (knob.getWidth(), c.width);
        EXPECT_EQ (knob.getHeight(), c.height);
    }
}

TEST_F (KnobTest, theSliderCoversOnlyTheDial)
{
    const auto knob = make ("res", compactRow);
    // The compact row's dial fills its cell, so the slider starts at 0. The hero dial is centred
    // with a margin of (96 - 88) / 2 = 4 on each side.
    EXPECT_EQ (knob->slider.getBounds(), juce::Rectangle<int> (0, 0, 44, 44));
    const auto big = make ("cutoffSemis", hero, true);
    EXPECT_EQ (big->slider.getBounds(), juce::Rectangle<int> (4, 4, 88, 88));
}

TEST_F (KnobTest, valueTextRules)
{
    struct Case
    {
        const char* id;
        float value;
        std::function<juce::String (double)> valueFormatter, readoutFormatter;
        const char* valueText;
        const char* readoutText;
    };
    const auto signedSemis = [] (double v) { return (v >= 0 ? "+" : "") + juce::String (v, 0); };
    const Case cases[] = {
        // The parameter's own text with its unit added.
        {"glideTime", 40.0f, nullptr, nullptr, "40.00 ms", ""},
        {"bendRange", 12.0f, nullptr, nullptr, "12 st", ""},
        {"uniVoices", 3.0f, nullptr, nullptr, "3", ""},
        // A formatter replaces the text, unit and all; a readout formatter adds the second text.
        {"cutoffSemis", 7.0f, signedSemis, [] (double) { return juce::String ("P5"); }, "+7", "P5"},
        // A zero never shows a minus sign, whatever made the text.
        {"shapeBias", 0.0f, [] (double) { return juce::String ("-0.0"); }, nullptr, "0.0", ""},
        {"shapeBias", -0.5f, [] (double v) { return juce::String (v, 1); }, nullptr, "-0.5", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setParameter (state(), c.id, c.value);
        const auto knob = make (c.id);
        knob->valueFormatter = c.valueFormatter;
        knob->readoutFormatter = c.readoutFormatter;
        // The texts were first made while attaching, before the formatters were assigned, so they
        // have to be made again for the formatters to show.
        knob->refreshText();
        EXPECT_EQ (knob->valueText, c.valueText);
        EXPECT_EQ (knob->readoutText, c.readoutText);
    }
}

TEST_F (KnobTest, valueChangesRemakeTheTexts)
{
    const auto knob = make ("bendRange");
    // No refreshText follows here on purpose of the check: the change itself has to reach the
    // text, and has to do so before setParameter returns.
    setParameter (state(), "bendRange", 7.0f);
    EXPECT_EQ (knob->valueText, "7 st");
}

TEST_F (KnobTest, aKnobWithoutParameterShowsItsSliderValue)
{
    const auto knob = make (nullptr);
    knob->slider.setRange (-10.0, 10.0);
    // The synchronous notification makes the knob update inside this call, so the text can be
    // compared on the next line without running a message loop.
    knob->slider.setValue (2.5, juce::sendNotificationSync);
    EXPECT_EQ (knob->valueText, "2.5");
    // Rounded to one decimal this value would read "-0.0", so it exercises the sign rule for a
    // knob without a parameter. It also lies so close to the middle of -10..10 that the position
    // still compares equal to 0.5.
    knob->slider.setValue (-0.0000001, juce::sendNotificationSync);
    EXPECT_EQ (knob->valueText, "0.0");
    EXPECT_FLOAT_EQ (knob->position(), 0.5f);
}

// A parameter whose own text already carries its unit, or reads minus zero: the two cases the
// knob's text rule exists for.
class TextParameter : public juce::AudioParameterFloat
{
public:
    // The text is the same whatever the value, and the unit "Hz" is given separately as the label,
    // so a test controls exactly what the knob has to join. The lambda holds its own copy of the
    // text, because the parameter keeps calling it after the constructor has returned.
    TextParameter (const juce::String& id, const juce::String& text)
        : juce::AudioParameterFloat (
              juce::ParameterID (id, 1), id, {-1.0f, 1.0f}, 0.0f,
              juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (
                  [text] (float, int) { return text; }))
    {
    }
};

using TextProcessor = tolvakor::testing::SilentProcessor;

TEST (KnobText, aTextEndingInItsUnitGetsNoSecondUnitAndMinusZeroLosesItsSign)
{
    // The processor is declared before the state that refers to it, so it is destroyed after it.
    // The knobs live only for one pass of the loop below and are gone before either.
    TextProcessor processor;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<TextParameter> ("upper", "3 Hz"));
    layout.add (std::make_unique<TextParameter> ("lower", "3 hz"));
    layout.add (std::make_unique<TextParameter> ("bare", "3"));
    layout.add (std::make_unique<TextParameter> ("minusZero", "-0.00 Hz"));
    juce::AudioProcessorValueTreeState state (processor, nullptr, "T", std::move (layout));

    struct Case
    {
        const char* id;
        const char* expected;
    };
    // The comparison with the unit ignores case: "3 hz" already ends in "Hz" and stays as it is,
    // while the bare "3" becomes "3 Hz". In "-0.00 Hz" the sign goes even though a unit follows
    // the number.
    const Case cases[] = {
        {"upper", "3 Hz"}, {"lower", "3 hz"}, {"bare", "3 Hz"}, {"minusZero", "0.00 Hz"}};
    for (const auto& c : cases)
    {
        Knob knob ("x", Lane::mod, standard, true);
        knob.attach (state, c.id);
        EXPECT_EQ (knob.valueText, c.expected) << c.id;
    }
}

TEST_F (KnobTest, dragDistanceIsAbout24PixelsPerStepButAtLeast60)
{
    struct Case
    {
        const char* id;
        int pixels;
    };
    // Stepped parameters get 24 pixels for each value: 5 choices give 5 x 24 = 120, 7 voices give
    // 168 and 20 choices give 480. Two choices would give only 48, so the lower limit of 60
    // applies.
    const Case cases[] = {
        {"mode", 60},         // 2 choices
        {"shapeFlavor", 120}, // 5 choices
        {"uniVoices", 168},   // 7 integer values
        {"lfoDiv", 480},      // 20 choices
        {"cutoffSemis", 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ (make (c.id)->slider.getMouseDragSensitivity(), c.pixels) << c.id;

    // 168 pixels up take Voices from its minimum to its maximum.
    const auto voices = make ("uniVoices");
    drag (*voices, 168.0f);
    EXPECT_EQ (parameterValue (state(), "uniVoices"), 7.0f);
}

TEST_F (KnobTest, snapsToZeroOnlyInAnAbsoluteDrag)
{
    const auto knob = make ("shapeBias", standard, true); // -100..100: 2 % is 4
    auto& s = knob->slider;
    struct Case
    {
        juce::Slider::DragMode mode;
        double attempted, expected;
    };
    // The limit itself is outside the snapping zone: 3.9 goes to 0 but 4.0 stays 4.0. In the other
    // two modes a value near zero passes unchanged, so small values can still be reached without
    // an absolute drag.
    const Case cases[] = {
        {juce::Slider::absoluteDrag, 3.9, 0.0},  {juce::Slider::absoluteDrag, -3.9, 0.0},
        {juce::Slider::absoluteDrag, 4.0, 4.0},  {juce::Slider::velocityDrag, 3.9, 3.9},
        {juce::Slider::notDragging, -1.0, -1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (s.snapValue (c.attempted, c.mode), c.expected);

    s.snapToZero = false;
    EXPECT_EQ (s.snapValue (3.9, juce::Slider::absoluteDrag), 3.9);

    // A real drag from +10 down by 8 pixels lands on 0, not on +2.
    s.snapToZero = true;
    setParameter (state(), "shapeBias", 10.0f);
    // One pixel is worth one unit here, so 8 pixels down ask for 10 - 8 = 2. That is within 4 of
    // zero and snaps.
    drag (*knob, -8.0f);
    EXPECT_EQ (parameterValue (state(), "shapeBias"), 0.0f);
}

TEST_F (KnobTest, doubleClickAndAltClickReturnValues)
{
    struct Case
    {
        const char* id;
        bool bipolar;
        float start;
        int modifiers;
        bool isDouble;
        float expected;
        const char* why;
    };
    // Only Alt with a double-click on a bipolar knob leads to 0; every other combination leads to
    // the parameter's default. Cutoff shows the difference because its default, 24, is not its
    // centre. Several cases share an id, so the trace prints the reason instead.
    const Case cases[] = {
        {"cutoffSemis", true, 10.0f, 0, true, 24.0f, "plain double-click: the default"},
        {"cutoffSemis", true, 10.0f, alt, true, 0.0f, "Alt + double-click on a bipolar knob"},
        {"cutoffSemis", true, 10.0f, alt, false, 24.0f, "Alt-click on a bipolar knob: the default"},
        {"glideTime", false, 500.0f, 0, true, 40.0f, "plain double-click"},
        {"glideTime", false, 500.0f, alt, false, 40.0f, "Alt-click on a unipolar knob"},
        {"glideTime", false, 500.0f, alt, true, 40.0f, "Alt + double-click on a unipolar knob"},
        {"uniVoices", false, 5.0f, 0, true, 1.0f, "integer parameter"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto knob = make (c.id, hero, c.bipolar);
        setParameter (state(), c.id, c.start);
        if (c.isDouble)
            doubleClick (*knob, c.modifiers);
        else
            press (*knob, c.modifiers, 1);
        EXPECT_EQ (parameterValue (state(), c.id), c.expected);
    }
}

TEST_F (KnobTest, altDoubleClickOnABipolarKnobReachesZeroInsideOneGesture)
{
    // Cutoff's default is +24: the first press's Alt-click goes there, the double-click on to 0,
    // and the host sees both inside one gesture.
    const auto knob = make ("cutoffSemis", hero, true);
    // With snapping off, the 0 expected at the end can only come from the double-click itself.
    knob->slider.snapToZero = false;
    setParameter (state(), "cutoffSemis", 10.0f);

    auto* parameter = state().getParameter ("cutoffSemis");
    // The recorder is created after the starting value is set, so its list begins with the gesture
    // and not with the change to 10.
    HostRecorder host (*parameter);
    doubleClick (*knob, alt);

    const std::vector<Event> expected {{Event::begin, 0.0f},
                                       {Event::value, parameter->convertTo0to1 (24.0f)},
                                       {Event::value, parameter->convertTo0to1 (0.0f)},
                                       {Event::end, 0.0f}};
    // Values are compared exactly, and for begin and end only the kind counts. A repeated value, a
    // second gesture or a missing end would each make the lists differ.
    EXPECT_EQ (host.events, expected);
    EXPECT_FALSE (knob->slider.gestureOpen());
    EXPECT_EQ (parameterValue (state(), "cutoffSemis"), 0.0f);
}

TEST_F (KnobTest, altClickOnABipolarKnobIsOneGestureThatEndsAfterTheDoubleClickTime)
{
    const auto knob = make ("cutoffSemis", hero, true);
    auto* parameter = state().getParameter ("cutoffSemis");
    setParameter (state(), "cutoffSemis", 10.0f);
    {
        HostRecorder host (*parameter);
        press (*knob, alt, 1);
        // The gesture has to stay open after the release, because a double-click may still follow
        // and its value belongs to the same gesture.
        EXPECT_TRUE (knob->slider.gestureOpen());
        knob->slider.closeGesture(); // the double-click time has passed
        const std::vector<Event> expected {{Event::begin, 0.0f},
                                           {Event::value, parameter->convertTo0to1 (24.0f)},
                                           {Event::end, 0.0f}};
        EXPECT_EQ (host.events, expected);
    }
    {
        // A plain press before that time ends the Alt-click's gesture first.
        setParameter (state(), "cutoffSemis", 10.0f);
        HostRecorder host (*parameter);
        press (*knob, alt, 1);
        press (*knob, 0, 1);
        // The check in the next line reads the third event, so a shorter list has to stop the test
        // here. The third event must be the end of the Alt-click's gesture: begin, value 24, end,
        // and only then whatever the plain press adds.
        ASSERT_GE (host.events.size(), 3u);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        EXPECT_EQ (host.events[2], (Event {Event::end, 0.0f}));
        EXPECT_EQ (host.events.back(), (Event {Event::end, 0.0f}));
        EXPECT_FALSE (knob->slider.gestureOpen());
    }
}

TEST_F (KnobTest, altDragOnABipolarKnobReturnsToTheDefaultAndLaterDragsWork)
{
    const auto knob = make ("cutoffSemis", standard, true);
    knob->slider.snapToZero = false;
    setParameter (state(), "cutoffSemis", 10.0f);
    auto* parameter = state().getParameter ("cutoffSemis");
    HostRecorder host (*parameter);
    // The press alone sets the default, and the 10 pixels of movement that follow must add
    // nothing: the host sees a single value. Unlike an Alt-click, the release ends the gesture at
    // once.
    drag (*knob, 10.0f, alt);
    EXPECT_EQ (parameterValue (state(), "cutoffSemis"), 24.0f);
    EXPECT_FALSE (knob->slider.gestureOpen()) << "a drag cannot become a double-click";
    const std::vector<Event> expected {
        {Event::begin, 0.0f}, {Event::value, parameter->convertTo0to1 (24.0f)}, {Event::end, 0.0f}};
    EXPECT_EQ (host.events, expected);

    // An ordinary drag straight afterwards has to move the value again, which shows that the Alt
    // press left no state behind that blocks dragging.
    const auto before = parameterValue (state(), "cutoffSemis");
    drag (*knob, -10.0f);
    EXPECT_LT (parameterValue (state(), "cutoffSemis"), before);
}

TEST_F (KnobTest, aClosedGateStopsClicksOnTheDial)
{
    const auto knob = make ("uniDetune");
    knob->setGateOpen (false);
    // Both flags start as true, so the checks for false pass only if the closed gate really
    // changed what the slider reports.
    bool slider = true, children = true;
    knob->slider.getInterceptsMouseClicks (slider, children);
    EXPECT_FALSE (slider);
    EXPECT_FALSE (children);
    knob->setGateOpen (true);
    knob->slider.getInterceptsMouseClicks (slider, children);
    EXPECT_TRUE (slider);
}

TEST_F (KnobTest, offScreenTheGateJumpsAtOnce)
{
    const auto knob = make ("uniDetune");
    knob->setGateOpen (false);
    EXPECT_EQ (knob->alpha, 0.32f);
    // A component stores its alpha in 8 bits: 0.32 x 255 = 81.6 is rounded to 82, so it reads back
    // as 82/255. The knob's own field keeps the exact 0.32.
    EXPECT_EQ (knob->getAlpha(), 82.0f / 255.0f);
    EXPECT_FALSE (knob->isTimerRunning());
}

TEST_F (KnobTest, onScreenTheGateFadesInEightSteps)
{
    OnScreenKnob knob ("Detune", Lane::drask, compactRow, false);
    knob.setGateOpen (false);
    EXPECT_TRUE (knob.isTimerRunning());
    // Closing the gate only starts the timer. The alpha stays at 1 until the first tick.
    EXPECT_EQ (knob.alpha, 1.0f);

    // One step is about 0.0944. The way from 1 to 0.32 is 0.68, or 7.2 steps, so the fade takes
    // eight ticks: the seventh reaches about 0.339, and the eighth is cut short to land on 0.32
    // exactly.
    const auto step = 17.0f / 180.0f;
    std::vector<float> seen;
    // The limit of ten ends the loop even if the timer is never stopped; the size check below then
    // fails instead of the test hanging.
    for (int tick = 0; tick < 10 && knob.isTimerRunning(); ++tick)
    {
        knob.timerCallback();
        seen.push_back (knob.alpha);
    }
    ASSERT_EQ (seen.size(), 8u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR (seen[i], 1.0f - step * static_cast<float> (i + 1), 1e-5f);
    EXPECT_EQ (seen.back(), 0.32f);
    EXPECT_EQ (knob.getAlpha(), 82.0f / 255.0f);
    EXPECT_FALSE (knob.isTimerRunning());

    // Reopening mid-fade turns the direction with the timer left running.
    knob.setGateOpen (true);
    // Two ticks up and one down leave the alpha one step above the closed value: 0.32 + 2 x 0.0944
    // - 0.0944 is about 0.414. A fade that restarted from either end would miss this.
    knob.timerCallback();
    knob.timerCallback();
    knob.setGateOpen (false);
    EXPECT_TRUE (knob.isTimerRunning());
    knob.timerCallback();
    EXPECT_NEAR (knob.alpha, 0.32f + step, 1e-5f);

    // Setting the gate it already has changes nothing.
    const auto before = knob.alpha;
    knob.setGateOpen (false);
    EXPECT_EQ (knob.alpha, before);
}

// The brightness of the pixel on the ring's radius at an angle (clockwise from 12 o'clock).
int ringBrightness (const juce::Image& image, Knob& knob, float angle, float scale)
{
    // The ring runs 6 units inside the dial's edge. For hero that is 44 - 6 = 38 around the centre
    // (48, 48), so angle 0 gives the point (48, 10), which is pixel (192, 40) at scale 4.
    const auto r = static_cast<float> (knob.style.dial) / 2.0f - 6.0f;
    const auto cx = static_cast<float> (knob.getWidth()) / 2.0f;
    const auto cy = static_cast<float> (knob.style.cell) / 2.0f;
    const auto x = (cx + r * std::sin (angle)) * scale;
    const auto y = (cy - r * std::cos (angle)) * scale;
    const auto c = image.getPixelAt (static_cast<int> (x), static_cast<int> (y));
    // The strongest channel stands for brightness, so one number separates the near-white ring
    // from the dark face.
    return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}

TEST_F (KnobTest, theModulationRingStopsAtTheEndsOfTheTrack)
{
    struct Case
    {
        float value; // normalised position of the knob
        float depth;
        float ringFrom, ringTo; // expected positions
    };
    // The ring runs from the value to value plus depth, held within 0..1: 0.8 + 0.5 = 1.3 stops at
    // 1, and 0.2 - 0.5 = -0.3 stops at 0. The last case stays inside the track and is not cut.
    const Case cases[] = {
        {0.8f, 0.5f, 0.8f, 1.0f},
        {0.2f, -0.5f, 0.0f, 0.2f},
        {0.5f, 0.25f, 0.5f, 0.75f},
    };
    const auto scale = 4.0f;
    for (const auto& c : cases)
    {
        const auto knob = make ("draskPos", hero);
        knob->parameter->setValueNotifyingHost (c.value);
        knob->modulationDepth = c.depth;
        const auto image = tolvakor::testing::renderComponent (*knob, scale);
        const auto bright = [&] (float position)
        { return ringBrightness (image, *knob, Knob::angleOf (position), scale); };

        // Inside the ring's span the pixel is the ring's near-white; outside it the dark face.
        const auto inside = (c.ringFrom + c.ringTo) / 2.0f;
        EXPECT_GT (bright (inside), 180) << c.value << " " << c.depth;
        // The probes keep a little distance from the expected ends, so that softened edges do not
        // decide the result. In the first case 0.97 and 0.83 must be bright, 1.06 and 0.74 dark.
        EXPECT_GT (bright (c.ringTo - 0.03f), 180);
        EXPECT_GT (bright (c.ringFrom + 0.03f), 180);
        EXPECT_LT (bright (c.ringTo + 0.06f), 120);
        EXPECT_LT (bright (c.ringFrom - 0.06f), 120);
    }
}

TEST_F (KnobTest, aBipolarKnobAtZeroDrawsNoValueArc)
{
    const auto knob = make ("shapeBias", standard, true);
    const auto accentPixels = [&]
    {
        const auto image = tolvakor::testing::renderComponent (*knob, 1.0f);
        int count = 0;
        // Only the rows of the cell are scanned, so the texts below the dial cannot add to the
        // count.
        for (int y = 0; y < knob->style.cell; ++y)
            for (int x = 0; x < knob->getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto a = colors::draskAccent;
                if (std::abs (c.getRed() - a.getRed()) < 8 &&
                    std::abs (c.getGreen() - a.getGreen()) < 8 &&
                    std::abs (c.getBlue() - a.getBlue()) < 8)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ (accentPixels(), 0);
    setParameter (state(), "shapeBias", -100.0f);
    EXPECT_GT (accentPixels(), 20);
    // The arc starts from the origin, which for a range of -100..100 is the middle of the track.
    // At zero, value and origin coincide and there is nothing to draw.
    EXPECT_FLOAT_EQ (knob->origin(), 0.5f);
}

TEST_F (KnobTest, tooltipShowsOverTheDialToo)
{
    const auto knob = make ("res");
    knob->setTooltip ("Resonance tip");
    EXPECT_EQ (knob->getTooltip(), "Resonance tip");
    // The slider lies over the dial and is the component the mouse meets there, so it has to carry
    // the tip as well.
    EXPECT_EQ (knob->slider.getTooltip(), "Resonance tip");
}

// The dial square of a knob placed in a row, in the row's coordinates times a scale.
juce::Rectangle<int> dialInRow (const Knob& knob, float scale)
{
    // In layout 2 the dial is centred in the cell at the left edge, in the others across the whole
    // width. The matrix knob widened to 80 therefore has its 46 dial from x = 17 to 63, while the
    // compact one starts at 0.
    const auto w = knob.style.layout == 2 ? knob.style.cell : knob.getWidth();
    const auto r = static_cast<float> (knob.style.dial) / 2.0f;
    const juce::Rectangle<float> dial (static_cast<float> (w) / 2.0f - r,
                                       static_cast<float> (knob.style.cell) / 2.0f - r, 2.0f * r,
                                       2.0f * r);
    return (dial + knob.getPosition().toFloat())
        .transformedBy (juce::AffineTransform::scale (scale))
        .getSmallestIntegerContainer();
}

// Every style of the editor in one row: each draws its track, pointer and value arc in the
// palette's colours inside its dial, its texts in their rows, and a closed gate dims it; the
// pictures are kept in build/screenshots for a person to look at.
TEST_F (KnobTest, everyStyleDrawsItsDialArcAndTextsAndDimsWhenClosed)
{
    using tolvakor::testing::countInk;
    using tolvakor::testing::countNear;
    // This has to be the colour that renderComponent fills behind the row by default, because the
    // ink count and the dimmed pointer colour below are both worked out from it.
    const auto background = juce::Colour (0xFF0C0C0Eu);

    // The row does not own the knobs added to it. Declared first, it is destroyed last, after each
    // knob has removed itself.
    juce::Component row;
    row.setSize (520, 150);
    const auto output = make ("outTrim", hero, true);
    const auto cutoff = make ("cutoffSemis", hero, true);
    const auto pos = make ("draskPos", hero);
    const auto res = make ("res", compactRow);
    const auto depth = make ("lfoToCut", matrix, true);
    output->label = "Output";
    cutoff->label = "Cutoff";
    pos->label = "WT pos";
    res->label = "Resonance";
    output->lane = Lane::master;
    depth->lane = Lane::mod;
    setParameter (state(), "draskPos", 40.0f);
    setParameter (state(), "lfoToCut", -18.0f);
    cutoff->valueFormatter = [] (double v) { return "+" + juce::String (v, 0) + " st"; };
    cutoff->readoutFormatter = [] (double) { return juce::String ("P15"); };
    cutoff->refreshText();
    pos->readoutFormatter = [] (double) { return juce::String ("fold"); };
    pos->refreshText();
    pos->modulationDepth = 0.2f;
    // The editor's layout widens the matrix knobs beyond their cell for the value text.
    depth->setSize (80, depth->getHeight());
    depth->resized();

    int x = 6;
    for (auto* k : {output.get(), cutoff.get(), pos.get(), res.get(), depth.get()})
    {
        // The left edges come out at 6, 106, 206, 306 and 448. The dials are found later from
        // these positions, so the knobs must not move after this.
        k->setTopLeftPosition (x, 4);
        x += k->getWidth() + 4;
        row.addAndMakeVisible (k);
    }

    struct Expected
    {
        Knob* knob;
        juce::Colour arc;
        int arcPixelsAtScale1; // at least
    };
    const Expected expected[] = {
        {output.get(), colors::masterAccent, 40}, // -6 dB from the 0 dB origin
        {cutoff.get(), colors::draskAccent, 100}, // 24 st from the 0 st origin
        {pos.get(), colors::draskAccent, 150},    // 40 % from the start
        {res.get(), colors::draskAccent, 40},     // 20 % from the start
        {depth.get(), colors::modAccent, 20},     // -18 from the centre
    };

    for (const auto scale : {1.0f, 2.0f})
    {
        const auto image = tolvakor::testing::renderComponent (row, scale);
        tolvakor::testing::saveScreenshot (image,
                                           "knobs-x" + juce::String (static_cast<int> (scale)));
        // Pixel counts grow with the square of the scale, so the minimums do too: at scale 2 an
        // arc that needs 40 pixels at scale 1 needs 160.
        const auto area = scale * scale;
        for (const auto& e : expected)
        {
            SCOPED_TRACE (e.knob->label + " at x" + juce::String (scale));
            const auto dial = dialInRow (*e.knob, scale);
            EXPECT_GT (countNear (image, dial, colors::knobTrack), static_cast<int> (20 * area));
            EXPECT_GT (countNear (image, dial, colors::knobPointer, 3),
                       static_cast<int> (4 * area));
            // The face's shadow darkens the arc's inner edge, so its hue is what counts.
            EXPECT_GT (tolvakor::testing::countHue (image, dial, e.arc),
                       static_cast<int> (static_cast<float> (e.arcPixelsAtScale1) * area));

            // Texts below the cell, or right of it for the compact row.
            const auto bounds = e.knob->getBounds().toFloat();
            const auto style = e.knob->style;
            const auto texts =
                (style.layout == 2
                     ? bounds.withTrimmedLeft (static_cast<float> (style.cell))
                     : bounds.withTrimmedTop (static_cast<float> (style.cell + style.gap)))
                    .transformedBy (juce::AffineTransform::scale (scale))
                    .getSmallestIntegerContainer();
            EXPECT_GT (countInk (image, texts, background), static_cast<int> (30 * area));
        }

        // The modulation ring: light pixels inside the track that go when the depth is 0.
        pos->modulationDepth = 0.0f;
        const auto unringed = tolvakor::testing::renderComponent (row, scale);
        // The depth is put back because the next pass renders its picture with the ring again, as
        // does the closed picture after the loop.
        pos->modulationDepth = 0.2f;
        const auto ring =
            tolvakor::testing::countDiffering (image, unringed, dialInRow (*pos, scale));
        EXPECT_GT (ring, static_cast<int> (20 * area));
        // Nothing about Cutoff changed between the two renderings, so its dial must match pixel
        // for pixel. This shows that the difference counted above is the ring and not noise from
        // painting.
        EXPECT_EQ (tolvakor::testing::countDiffering (image, unringed, dialInRow (*cutoff, scale)),
                   0);
    }

    // A closed gate fades the knob to 0.32 at once off screen: its pointer no longer reaches
    // the pointer colour, while an open neighbour's still does.
    res->setGateOpen (false);
    depth->setGateOpen (false);
    const auto closed = tolvakor::testing::renderComponent (row, 2.0f);
    tolvakor::testing::saveScreenshot (closed, "knobs-closed-x2");
    EXPECT_EQ (countNear (closed, dialInRow (*res, 2.0f), colors::knobPointer, 3), 0);
    EXPECT_EQ (countNear (closed, dialInRow (*depth, 2.0f), colors::modAccent, 3), 0);
    // Dimming shifts the accent too far to match the colour itself, but its hue can still be
    // found, so the arc is faded and not missing.
    EXPECT_GT (tolvakor::testing::countHue (closed, dialInRow (*depth, 2.0f), colors::modAccent),
               20);
    EXPECT_GT (countNear (closed, dialInRow (*pos, 2.0f), colors::knobPointer, 3), 16);
    // At an alpha of 82/255 the pointer's colour makes up about 32 % of the result and the
    // background the rest. Finding that mixture shows that the pointer is still drawn, only
    // dimmed.
    const auto dimmedPointer = background.interpolatedWith (colors::knobPointer, 82.0f / 255.0f);
    EXPECT_GT (countNear (closed, dialInRow (*res, 2.0f), dimmedPointer, 4), 4);
}
} // namespace
