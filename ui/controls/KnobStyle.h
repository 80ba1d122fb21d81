#pragma once

namespace tolvakor::ui
{
// The geometry that the editor hands to a knob.
struct KnobStyle
{
    int dial;   // diameter of the dial in pixels
    int cell;   // side of the square cell the dial is centred in
    int gap;    // pixels between the cell and the texts below it
    int layout; // 0: label and value below; 1: value only below; 2: label and value to the right
};
} // namespace tolvakor::ui
