#include "ui/theme/MenuWindowScroller.h"

#include <cmath>

namespace tolvakor::ui
{
namespace
{
// The framework's scroll-arrow band, and its travel per unit of wheel delta and per delivery.
constexpr int arrowBand = 24;
constexpr float travelPerDelta = 10.0f * static_cast<float> (arrowBand);
constexpr int deliveriesPerEvent = 3;
constexpr float notchDelta = 50.0f / 256.0f;
} // namespace

void MenuWindowScroller::attach (juce::Component& menuWindow)
{
    new MenuWindowScroller (menuWindow);
}

MenuWindowScroller::MenuWindowScroller (juce::Component& menuWindow)
    : window (menuWindow)
{
    window.addKeyListener (this);
    window.addMouseListener (this, true);
    window.addComponentListener (this);

    for (auto* row : window.getChildren())
        row->addComponentListener (this);
    showRowsInSight();
}

MenuWindowScroller::~MenuWindowScroller()
{
    window.removeKeyListener (this);
    window.removeMouseListener (this);
    window.removeComponentListener (this);
}

void MenuWindowScroller::componentBeingDeleted (juce::Component& component)
{
    // The window deletes its rows first, then itself.
    if (&component == &window)
        delete this;
}

void MenuWindowScroller::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == &window)
        showRowsInSight();
    else
        showIfInSight (component);
}

void MenuWindowScroller::showIfInSight (juce::Component& row) const
{
    row.setVisible (row.getBottom() > 0 && row.getY() < window.getHeight());
}

void MenuWindowScroller::showRowsInSight() const
{
    for (auto* row : window.getChildren())
        showIfInSight (*row);
}

int MenuWindowScroller::pageStep (int visibleHeight)
{
    return juce::jmax (0, visibleHeight - 3 * arrowBand);
}

float MenuWindowScroller::frameworkTravel (float deltaY)
{
    return static_cast<float> (deliveriesPerEvent) * travelPerDelta * deltaY;
}

bool MenuWindowScroller::scrolls() const
{
    const auto& items = window.getChildren();
    const auto* first = items.getFirst();
    const auto* last = items.getLast();
    return first != nullptr && last != nullptr &&
           (first->getY() < 0 || last->getBottom() > window.getHeight());
}

bool MenuWindowScroller::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!key.isKeyCode (juce::KeyPress::upKey) && !key.isKeyCode (juce::KeyPress::downKey))
        return false;

    // The framework's own step first, then the list follows the highlight.
    window.keyPressed (key);
    if (scrolls())
        revealHighlighted();
    return true;
}

void MenuWindowScroller::revealHighlighted()
{
    for (auto* item : window.getChildren())
    {
        auto* handler = item->getAccessibilityHandler();
        if (handler == nullptr || !handler->hasFocus (false))
            continue;

        // Each move of the list places every row again, which a long list feels.
        if (item->getY() >= 0 && item->getBottom() <= window.getHeight())
            return;

        handler->getActions().invoke (juce::AccessibilityActionType::focus);
        settle();
        return;
    }
}

void MenuWindowScroller::settle()
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {},
                                  juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &window, &window, now, {}, now, 0, false);
    window.mouseWheelMove (event, juce::MouseWheelDetails {0.0f, 0.0f, false, false, false});
}

void MenuWindowScroller::mouseWheelMove (const juce::MouseEvent& event,
                                         const juce::MouseWheelDetails& wheel)
{
    if (!scrolls() || wheel.deltaY == 0.0f)
        return;

    // The framework has moved the list already; the rest of a page per notch is added, in
    // proportion to the event's delta so that a touchpad's small steps stay small.
    const auto wanted =
        static_cast<float> (pageStep (window.getHeight())) * wheel.deltaY / notchDelta;
    const auto rest = wanted - frameworkTravel (wheel.deltaY);
    if (std::abs (rest) < 1.0f || (rest > 0.0f) != (wheel.deltaY > 0.0f))
        return;

    auto more = wheel;
    more.deltaY = rest / travelPerDelta;
    window.mouseWheelMove (event.getEventRelativeTo (&window), more);
}
} // namespace tolvakor::ui
