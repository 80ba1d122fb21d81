#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// Makes a pop-up menu taller than the screen quick to cross, with the framework's own menu
// window left as it is: the arrow keys scroll the item they highlight into view (the framework
// moves the highlight but not the list, so the commands at the end of a long list stayed out of
// sight), and a wheel notch moves a long list by a page rather than by three rows.
//
// Every move of the list places each row again, and on Linux a row that is showing asks the
// display server whether its window is minimised each time it moves: a round trip per row,
// half a second or more a wheel notch in a list of 5,000. Rows outside the window, which draw
// nothing, are therefore hidden, and shown again as the list brings them into it.
//
// The look and feel attaches one to every menu window it prepares, sub-menus included; it lives
// exactly as long as its window.
class MenuWindowScroller final : private juce::KeyListener,
                                 private juce::MouseListener,
                                 private juce::ComponentListener
{
public:
    static void attach (juce::Component& menuWindow);

    // The wheel's travel per notch of a standard wheel (a delta of 50/256, as the framework
    // reports it on Linux) in a menu window `visibleHeight` high: the height less the two
    // scroll arrows' bands and one row kept in sight from the page before.
    static int pageStep (int visibleHeight);

    // What the framework's window itself moves for a wheel event of `deltaY`: it receives each
    // event on an item three times (as the item's parent, as a desktop-wide listener and as the
    // item's mouse listener), and moves the list by ten scroll-arrow bands per unit each time.
    static float frameworkTravel (float deltaY);

private:
    explicit MenuWindowScroller (juce::Component& menuWindow);
    ~MenuWindowScroller() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void mouseWheelMove (const juce::MouseEvent& event,
                         const juce::MouseWheelDetails& wheel) override;
    void componentBeingDeleted (juce::Component& component) override;
    void componentMovedOrResized (juce::Component& component, bool, bool) override;

    void showIfInSight (juce::Component& row) const;
    void showRowsInSight() const;

    // The framework shows an item that assistive technology focuses; its highlight holds that
    // focus, so asking the highlighted item to take it again scrolls it into view.
    void revealHighlighted();
    // The framework's window keeps its scrolled bounds apart from its real ones until the list
    // moves; a move of nothing brings them together, as after a wheel or hover scroll.
    void settle();
    bool scrolls() const;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (MenuWindowScroller)
};
} // namespace tolvakor::ui
