/*
 * Each mouse event restarts one countdown, and the window lasts until a countdown ends with no tip
 * showing.
 */
#include "ui/editor/TooltipHost.h"

namespace tolvakor::ui
{
TooltipHost::TooltipHost (juce::Component& editor, int delayMs)
    : owner (editor)
    , delay (delayMs)
{
    owner.addMouseListener (this, true);
}

TooltipHost::~TooltipHost()
{
    stopTimer();
    owner.removeMouseListener (this);
}

void TooltipHost::busy()
{
    if (tooltip == nullptr)
        tooltip = std::make_unique<juce::TooltipWindow> (&owner, delay);
    startTimer (lingerMs);
}

void TooltipHost::timerCallback()
{
    // Returning leaves the timer running, so this check repeats every lingerMs.
    if (tooltip != nullptr && tooltip->isVisible())
        return;
    stopTimer();
    tooltip.reset();
}
} // namespace tolvakor::ui
