#include "ui/editor/TooltipHost.h"
#include "ui/editor/MouseEvents.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using tolvakor::ui::TooltipHost;

struct Editor
{
    juce::Component root, knob;

    Editor()
    {
        root.setSize (400, 300);
        knob.setBounds (20, 20, 60, 60);
        root.addAndMakeVisible (knob);
    }
};

// The tooltip window, whose timer polls the mouse for as long as it exists, is there only
// after the mouse did something over the editor, and goes once the mouse rests with no tip up.
TEST (TooltipHost, theWindowComesWithAnyMouseEventAndGoesWhenTheMouseRests)
{
    const std::pair<const char*, std::function<void (TooltipHost&, const juce::MouseEvent&)>>
        events[] = {
            {"move", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseMove (e); }},
            {"enter", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseEnter (e); }},
            {"exit", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseExit (e); }},
            {"down", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseDown (e); }},
            {"drag", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseDrag (e); }},
            {"up", [] (TooltipHost& h, const juce::MouseEvent& e) { h.mouseUp (e); }},
            {"wheel", [] (TooltipHost& h, const juce::MouseEvent& e)
             { h.mouseWheelMove (e, juce::MouseWheelDetails {}); }},
        };
    Editor editor;
    TooltipHost host (editor.root, 600);
    EXPECT_EQ (host.window(), nullptr) << "nothing polls before the mouse comes";
    for (const auto& [name, deliver] : events)
    {
        SCOPED_TRACE (name);
        deliver (host, tolvakor::testing::mouseEvent (editor.knob, {30.0f, 30.0f}));
        ASSERT_NE (host.window(), nullptr);
        EXPECT_EQ (host.window()->getParentComponent(), &editor.root);
        host.timerCallback();
        EXPECT_EQ (host.window(), nullptr);
    }
}

// A tip on show stays up while the mouse rests on it; the window goes once the tip is gone.
TEST (TooltipHost, aTipOnShowKeepsItsWindow)
{
    Editor editor;
    TooltipHost host (editor.root, 600);
    host.mouseMove (tolvakor::testing::mouseEvent (editor.knob, {30.0f, 30.0f}));
    ASSERT_NE (host.window(), nullptr);
    host.window()->displayTip ({50, 50}, "Cutoff");
    ASSERT_TRUE (host.window()->isVisible());
    host.timerCallback();
    ASSERT_NE (host.window(), nullptr);
    EXPECT_TRUE (host.window()->isVisible());
    host.window()->hideTip();
    host.timerCallback();
    EXPECT_EQ (host.window(), nullptr);
}
} // namespace
