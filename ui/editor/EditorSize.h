#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tolvakor::ui::editorSize
{
// The editor's size limits: the design size at half and one and a half, in whole pixels that
// keep the design's aspect (heightFor), so that the limits and the aspect never disagree.
inline constexpr int minWidth = 856;
inline constexpr int minHeight = 538;
inline constexpr int maxWidth = 2566;
inline constexpr int maxHeight = 1615;
inline constexpr float minScale = 0.5f;

// The height that keeps the design's aspect at a width, rounded down so that no size ever
// holds more than the scaled design: 856 -> 538, 1711 -> 1077, 2566 -> 1615.
int heightFor (int width) noexcept;

// The editor's size at a scale: the width rounded to the nearest pixel within the limits, the
// height following it.
juce::Point<int> forScale (float scale) noexcept;

// The scale a window first opens at. `stored` when the editor at that scale plus the window's
// `chrome` (title bar and borders around it) fits in `room`; otherwise the largest scale in
// [0.5, stored] that fits; the smallest scale when none does.
float fittingScale (float stored, juce::Rectangle<int> room, juce::BorderSize<int> chrome);

// Moves a window so that it lies fully inside `area`; one larger than the area keeps its top
// left corner (and so its title bar) inside it.
juce::Rectangle<int> placeInside (juce::Rectangle<int> window, juce::Rectangle<int> area);

// Where and how large a window holding the editor opens.
struct FirstWindow
{
    float scale = 1.0f;
    juce::Rectangle<int> bounds;
    int display = 0; // index into the user areas given
};

// The first window on a set of displays (their user areas, the primary one first). A restored
// position keeps its display when the title bar (the top `chrome` rows) lies on one, and is
// moved to the display nearest to it otherwise; without one the window is centred on the
// primary display. Either way it opens at fittingScale on that display, fully inside it.
FirstWindow firstWindow (float stored, juce::BorderSize<int> chrome,
                         std::optional<juce::Point<int>> restored,
                         const juce::Array<juce::Rectangle<int>>& userAreas);

// The editor's constrainer: the framework's fixed-aspect rules, then the size snapped to the
// limits and to heightFor, so that every size a host or the resize handle asks for is one of
// the editor's own.
class Constrainer : public juce::ComponentBoundsConstrainer
{
public:
    Constrainer();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                      bool stretchingBottom, bool stretchingRight) override;
};
} // namespace tolvakor::ui::editorSize
