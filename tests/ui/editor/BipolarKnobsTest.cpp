/*
 * Finds the editor's bipolar knobs by their flag and sends each a synthetic Alt click, then an Alt
 * double click. The parameter is first moved off its resting values, the mouse events go straight
 * to the knob's slider, and the outcome is read back from the parameter. A recorder on the
 * parameter checks that the host sees the double click as one gesture.
 */
#include "ui/editor/EditorRig.h"

#include "support/UiHarness.h"

#include <algorithm>
#include <set>

namespace
{
using tolvakor::testing::mouseEvent;

// Output, Cutoff, Bias, the twelve modulation depths and the two tilts.
class BipolarKnobs : public tolvakor::testing::EditorRig
{
};

TEST_F (BipolarKnobs, everyBipolarKnobReturnsToItsDefaultOnAltClickAndToZeroOnAltDoubleClick)
{
    using Event = tolvakor::testing::HostRecorder::Event;
    std::set<juce::String> bipolar;
    for (auto* knob : editor->knobs)
    {
        if (!knob->bipolar)
            continue;
        const auto id = knob->getName();
        bipolar.insert (id);
        auto* parameter = processor.apvts.getParameter (id);
        auto& slider = knob->slider;
        const auto centre = slider.getLocalBounds().toFloat().getCentre();
        const int alt = juce::ModifierKeys::altModifier;
        auto press = [&] (int clicks)
        {
            const auto e = mouseEvent (slider, centre, alt, clicks);
            slider.mouseDown (e);
            slider.mouseUp (e);
        };
        // Away from both the default and 0.
        const auto away = parameter->convertFrom0to1 (0.9f);
        const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());

        set (id.toRawUTF8(), away);
        press (1);
        // Ends any gesture the single click left open, so none carries over into the double click
        // recorded below.
        slider.closeGesture();
        EXPECT_FLOAT_EQ (get (id.toRawUTF8()), defaultValue) << id;

        set (id.toRawUTF8(), away);
        // Created after the value has been moved away, so that change is not among the events
        // checked.
        tolvakor::testing::HostRecorder host (*parameter);
        press (1);
        press (2);
        // JUCE calls this after the second release, so both presses come first and their changes
        // must share the single begin and end counted below.
        slider.mouseDoubleClick (mouseEvent (slider, centre, alt, 2));
        EXPECT_EQ (get (id.toRawUTF8()), 0.0f) << id;
        ASSERT_GE (host.events.size(), 3u) << id;
        EXPECT_EQ (host.events.front(), (Event {Event::begin, 0.0f})) << id;
        EXPECT_EQ (host.events.back(), (Event {Event::end, 0.0f})) << id;
        EXPECT_EQ (std::count (host.events.begin(), host.events.end(), Event {Event::begin, 0.0f}),
                   1)
            << id;
        EXPECT_EQ (std::count (host.events.begin(), host.events.end(), Event {Event::end, 0.0f}), 1)
            << id;
    }
    EXPECT_EQ (bipolar.size(), 17u);
    // Each count is 0 or 1 in a set, so the sum reaches 5 only if all five ids were found.
    EXPECT_EQ (bipolar.count ("outTrim") + bipolar.count ("cutoffSemis") +
                   bipolar.count ("shapeBias") + bipolar.count ("tiltSubDb") +
                   bipolar.count ("tiltDraskDb"),
               5u);
}
} // namespace
