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
} // namespace tolvakor::ui
