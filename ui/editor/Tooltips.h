#pragma once

#include <juce_core/juce_core.h>

namespace tolvakor::ui::tooltips
{
// The tooltip of the control bound to a parameter id; empty for an id the table lacks.
juce::String forId (const juce::String& id);

// The table's rows in order, for checks that every parameter has one.
int count();
juce::String idAt (int index);
} // namespace tolvakor::ui::tooltips
