#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// JUCE's Linux message loop step; the tests pump it by hand, since modal loops are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tolvakor::testing
{
// A window on the test's display holding the keyboard focus, so that the process is the active
// application: the framework closes a menu of an application in the background at the first
// mouse event it sees.
class FocusedWindow : public juce::Component
{
public:
    FocusedWindow()
    {
        setBounds (200, 40, 300, 34);
        addToDesktop (0);
        setVisible (true);
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
    }

    bool isInForeground() const
    {
        return juce::Process::isForegroundProcess() && hasKeyboardFocus (false);
    }
};

// A pop-up menu shown for real, in its own windows on the test's display, and driven as the
// system drives it: key presses and wheel events go in through the menu window's peer, so that
// they take the framework's whole path (listeners, modal routing, each delivery of a wheel
// event). The windows are created at once; only the chosen id arrives later.
class ShownMenu
{
public:
    ShownMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
    {
        auto shown = menu;
        shown.showMenuAsync (options, [result = chosen] (int id) { *result = id; });
        top = juce::Component::getCurrentlyModalComponent();
    }

    ~ShownMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
    }

    // The window that takes keys now: the deepest open sub-menu's, else the menu's own.
    juce::Component* window() const { return juce::Component::getCurrentlyModalComponent(); }
    juce::Component* topWindow() const { return top.getComponent(); }

    void press (int keyCode) const
    {
        if (auto* shown = window())
            if (auto* peer = shown->getPeer())
                peer->handleKeyPress (juce::KeyPress (keyCode));
    }

    // One wheel event over the point `at` of the current window (a standard notch is
    // -50/256 down and +50/256 up, as the framework reports a Linux wheel).
    void wheel (float deltaY, juce::Point<float> at) const
    {
        if (auto* shown = window())
            if (auto* peer = shown->getPeer())
                peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                        juce::Time::currentTimeMillis(),
                                        juce::MouseWheelDetails {0.0f, deltaY, false, false, false},
                                        0);
    }

    // Return on the highlighted item; the id it gives (0 when nothing was chosen).
    int choose()
    {
        press (juce::KeyPress::returnKey);
        pump();
        return *chosen;
    }

    // The row of menu item `index` (in menu order) in the top window.
    juce::Component* row (int index) const
    {
        return top != nullptr ? top->getChildComponent (index) : nullptr;
    }

    // The bounds of row `index` in the top window, empty when there is none.
    juce::Rectangle<int> rowBounds (int index) const
    {
        const auto* shownRow = row (index);
        return shownRow != nullptr ? shownRow->getBounds() : juce::Rectangle<int>();
    }

    // Row `index` lies wholly inside the top window.
    bool rowInSight (int index) const
    {
        const auto bounds = rowBounds (index);
        return !bounds.isEmpty() && bounds.getY() >= 0 && bounds.getBottom() <= height();
    }

    int rows() const { return top != nullptr ? top->getNumChildComponents() : 0; }
    int height() const { return top != nullptr ? top->getHeight() : 0; }

    static void pump()
    {
        for (int i = 0; i < 200; ++i)
            juce::dispatchNextMessageOnSystemQueue (true);
    }

private:
    std::shared_ptr<int> chosen = std::make_shared<int> (-1);
    juce::Component::SafePointer<juce::Component> top;
};
} // namespace tolvakor::testing
