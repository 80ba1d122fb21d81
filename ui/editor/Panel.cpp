/*
 * Forwards each paint pass to the function installed for it; an empty one draws nothing.
 */
#include "ui/editor/Panel.h"

namespace tolvakor::ui
{
Panel::Panel() = default;
Panel::~Panel() = default;

void Panel::paint (juce::Graphics& g)
{
    if (painter)
        painter (g);
}

void Panel::paintOverChildren (juce::Graphics& g)
{
    if (overlay)
        overlay (g);
}
} // namespace tolvakor::ui
