#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// The editor's tooltip window, there only while the mouse is busy over the editor or a tip
// shows. The framework's window polls the mouse every 123 ms for as long as it exists, which
// wakes the message thread and the timer thread with nothing to do while the mouse rests or is
// elsewhere. So it is made at the first mouse event over the editor and let go once the mouse
// has been still for lingerMs, longer than a tip takes to appear, with no tip showing. A tip
// still comes up after the same delay, since the window starts its count when it first sees the
// component under the mouse.
class TooltipHost : public juce::MouseListener, private juce::Timer
{
public:
    static constexpr int lingerMs = 2000;

    TooltipHost (juce::Component& editor, int delayMs);
    ~TooltipHost() override;

    // The window, or null while the mouse has been still.
    juce::TooltipWindow* window() const noexcept { return tooltip.get(); }

    // Run lingerMs after the last mouse event (reachable by tests, so that none has to wait):
    // lets the window go unless it shows a tip, in which case it asks again later.
    void timerCallback() override;

    // Any mouse event over the editor or its children, delivered by the framework.
    void mouseMove (const juce::MouseEvent&) override { busy(); }
    void mouseEnter (const juce::MouseEvent&) override { busy(); }
    void mouseExit (const juce::MouseEvent&) override { busy(); }
    void mouseDown (const juce::MouseEvent&) override { busy(); }
    void mouseDrag (const juce::MouseEvent&) override { busy(); }
    void mouseUp (const juce::MouseEvent&) override { busy(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override
    {
        busy();
    }

private:
    void busy();

    juce::Component& owner;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> tooltip;
};
} // namespace tolvakor::ui
