/*
 * Works out what the editor's layout should be given, without asking the real controls. Sizes are
 * computed from label texts and style numbers, then written by control name into the layout's
 * inputs; a test passes those to the layout and compares the outcome with the live editor. Because
 * the numbers are repeated here, a change to a control's size or label has to be made here too.
 */
#pragma once

#include "ui/editor/EditorLayout.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tolvakor::testing
{
// A placement looked up by the name the editor gives its component (a parameter id or a frame
// part's name), for tables of expected rectangles; an unknown name fails the test by name.
inline const char* const* namesOf (ui::layout::Control) { return ui::layout::controlIds; }
// Overloads chosen by the key's type alone; the value passed is ignored, which lets the lookup
// below call them with an empty key.
inline const char* const* namesOf (ui::layout::Part) { return ui::layout::partNames; }

// Searches the names in slot order and returns a reference into the placements, so callers can
// assign through it.
template <typename Key>
juce::Rectangle<int>& at (ui::layout::Placements<Key>& placements, const char* name)
{
    for (size_t i = 0; i < ui::layout::Placements<Key>::size; ++i)
        if (std::strcmp (namesOf (Key {})[i], name) == 0)
            return placements.rects[i];
    ADD_FAILURE() << "nothing of the layout is called " << name;
    static juce::Rectangle<int> none;
    // The shared fallback is cleared on each failed lookup, so a rectangle written through an
    // earlier unknown name cannot show up in a later one.
    return none = {};
}

template <typename Key>
juce::Rectangle<int> at (const ui::layout::Placements<Key>& placements, const char* name)
{
    // The cast only reuses the search above; the result is returned by value, so the const
    // placements cannot be changed through it.
    return at (const_cast<ui::layout::Placements<Key>&> (placements), name);
}

// The sizes the editor's controls take before any layout, worked out from their texts and
// styles independently of the controls themselves.
inline int roundedWidth (ui::type::Role role, const juce::String& text)
{
    // The text is measured in capitals. In the default rounding mode halves go to the even number,
    // so 10.5 gives 10 and 11.5 gives 12.
    return static_cast<int> (std::nearbyint (ui::type::width (role, text.toUpperCase())));
}

// Two pixels plus, for each segment, its text and the padding on both sides. The mode control with
// padding 18 is 2 + 2 * 36 = 74 wide plus its two texts, and 31 + 25 = 56 high with the caption
// above.
inline juce::Rectangle<int> segmentedSize (std::initializer_list<const char*> segments, int padding,
                                           bool compact, bool captionAbove, bool captionLeft)
{
    int w = 2 + (captionLeft ? 56 : 0);
    for (const auto* s : segments)
        w += roundedWidth (ui::type::Role::segment, s) + 2 * padding;
    return {w, (compact ? 27 : 31) + (captionAbove ? 25 : 0)};
}

inline juce::Rectangle<int> switchSize (const juce::String& label)
{
    // Without a label the switch is 42 wide; with one, 57 plus the text.
    return {label.isEmpty() ? 42 : 57 + roundedWidth (ui::type::Role::toggleLabel, label), 21};
}

struct StyleSize
{
    int dial, cell, gap, layout;
    juce::Rectangle<int> size() const
    {
        // Layouts 0 and 1 add rows below the cell, while layout 2 adds 94 to the width instead. So
        // hero is 96 by 96 + 10 + 34 = 140, matrix 52 by 71 and compactRow 138 by 44.
        const int h = layout == 0 ? cell + gap + 34 : layout == 1 ? cell + gap + 15 : cell;
        return {cell + (layout == 2 ? 94 : 0), h};
    }
};

inline constexpr StyleSize hero {88, 96, 10, 0}, standard {56, 70, 10, 0}, square {56, 56, 10, 0},
    chorus {44, 46, 10, 0}, compactRow {44, 44, 0, 2}, matrix {46, 52, 4, 1};

inline ui::layout::Inputs designInputs (int width = ui::layout::designWidth,
                                        int height = ui::layout::designHeight)
{
    ui::layout::Inputs in;
    in.editorWidth = width;
    in.editorHeight = height;
    in.titleWidth = ui::type::width (ui::type::Role::productTitle, "TOLVAKOR");
    // The link's width is rounded and gets 2 more pixels, while the title's width above stays
    // fractional.
    in.brandLinkWidth = roundedWidth (ui::type::Role::brand, "BY KELVANMOOR") + 2;

    // A reference, so each assignment below lands in the inputs that are returned.
    auto& n = in.natural;
    at (n, "mode") = segmentedSize ({"Retrig", "Legato"}, 18, false, true, false);
    at (n, "glideLegato") = switchSize ("Legato only");
    at (n, "softClipOn") = switchSize ("Ceiling");
    at (n, "subWave") = segmentedSize ({"Sine", "Tri"}, 20, false, true, false);
    at (n, "subOct") = segmentedSize ({"0", "-1"}, 24, false, true, false);
    at (n, "shapeFlavor") =
        segmentedSize ({"Clip", "Tanh", "Sine", "Linear", "Cubic"}, 10, true, false, false);
    at (n, "cleanupMode") = segmentedSize ({"Track", "Fixed"}, 16, false, false, false);
    at (n, "chorusOn") = switchSize ("Chorus");
    at (n, "chorusStereo") = switchSize ("Stereo");
    at (n, "lfoSync") = switchSize ("Sync");
    at (n, "lfoTrigger") = segmentedSize ({"Note", "Free"}, 12, true, false, true);
    at (n, "lfoShape") = segmentedSize ({"Tri", "Saw", "Sqr", "Sin"}, 12, true, false, true);

    for (const auto* id :
         {"glideTime",  "bendRange",   "velocity",  "subLevel", "subDrive",   "subRelOfs",
          "knock",      "shapeDrive",  "shapeBias", "shapeMix", "envAttack",  "envDecay",
          "envSustain", "envRelease",  "ampAttack", "ampDecay", "ampSustain", "ampRelease",
          "tiltSubDb",  "tiltDraskDb", "tiltPivot"})
        at (n, id) = standard.size();
    for (const auto* id : {"outTrim", "draskPos", "cutoffSemis"})
        at (n, id) = hero.size();
    for (const auto* id : {"lfoRate", "lfoDiv", "haasMs", "haasLevel"})
        at (n, id) = square.size();
    for (const auto* id : {"chorusRate", "chorusDepth", "chorusMix"})
        at (n, id) = chorus.size();
    for (const auto* id : {"uniVoices", "uniDetune", "uniSpread", "draskLevel", "draskDrop",
                           "draskDropMs", "res", "keytrack", "fltDrive", "cleanupHz"})
        at (n, id) = compactRow.size();
    for (const auto* id :
         {"lfoToPos", "lfoToCut", "lfoToRes", "lfoToDrv", "envToPos", "envToCut", "envToRes",
          "envToDrv", "wheelToPos", "wheelToCut", "wheelToRes", "wheelToDrv"})
        at (n, id) = matrix.size();
    return in;
}
} // namespace tolvakor::testing
