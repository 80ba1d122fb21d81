/*
 * Turns a scale into whole-pixel editor sizes and finds an opening window that suits a display.
 * The width leads throughout: forScale rounds and clamps it and heightFor derives the height, so
 * fitting and resizing arrive at the same sizes. firstWindow picks a display, shrinks the scale to
 * it through fittingScale, then moves the window with placeInside; the shrinking has to come first
 * because the position depends on the final size. Constrainer applies the same width rule to later
 * resizes.
 */
#include "ui/editor/EditorSize.h"

#include "ui/editor/EditorLayout.h"

#include <cmath>
#include <limits>

namespace tolvakor::ui::editorSize
{
int heightFor (int width) noexcept
{
    // The product is taken in 64 bits so that a large width cannot overflow it before the
    // division.
    return static_cast<int> (static_cast<long long> (width) * layout::designHeight /
                             layout::designWidth);
}

juce::Point<int> forScale (float scale) noexcept
{
    // Scale 0.5 gives 855.5, which rounds up to 856; scale 1.5 gives 2566.5, which rounds to 2567
    // and is clamped to 2566.
    const auto width = static_cast<int> (
        std::lround (static_cast<double> (layout::designWidth) * static_cast<double> (scale)));
    const auto w = juce::jlimit (minWidth, maxWidth, width);
    return {w, heightFor (w)};
}

namespace
{
bool fits (juce::Point<int> size, juce::Rectangle<int> room, juce::BorderSize<int> chrome)
{
    return size.x + chrome.getLeftAndRight() <= room.getWidth() &&
           size.y + chrome.getTopAndBottom() <= room.getHeight();
}
} // namespace

// With no chrome, a 1366 by 768 room and a stored scale of 1, the search stops at 1221 by 768,
// since width 1222 needs 769 rows. The scale returned, 1221 / 1711, makes forScale round back to
// that same width.
float fittingScale (float stored, juce::Rectangle<int> room, juce::BorderSize<int> chrome)
{
    if (fits (forScale (stored), room, chrome))
        return stored;

    // Widths step by one pixel and heights follow them, so the first width down that fits is
    // the largest scale that does.
    for (auto w = forScale (stored).x; w >= minWidth; --w)
        if (fits ({w, heightFor (w)}, room, chrome))
            return juce::jmax (minScale,
                               static_cast<float> (w) / static_cast<float> (layout::designWidth));

    return minScale;
}

juce::Rectangle<int> placeInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // The outer jmax has the last word: a window 1200 wide at 50, in an area from 0 to 1000, gets
    // -200 from jmin and then 0.
    const auto x =
        juce::jmax (area.getX(), juce::jmin (window.getX(), area.getRight() - window.getWidth()));
    const auto y =
        juce::jmax (area.getY(), juce::jmin (window.getY(), area.getBottom() - window.getHeight()));
    return window.withPosition (x, y);
}

FirstWindow firstWindow (float stored, juce::BorderSize<int> chrome,
                         std::optional<juce::Point<int>> restored,
                         const juce::Array<juce::Rectangle<int>>& userAreas)
{
    FirstWindow result;
    result.scale = stored;
    if (userAreas.isEmpty())
    {
        // With no display to fit, the stored scale and any restored position are kept unchanged.
        const auto size = forScale (stored);
        result.bounds = {restored.value_or (juce::Point<int>()).x,
                         restored.value_or (juce::Point<int>()).y,
                         size.x + chrome.getLeftAndRight(), size.y + chrome.getTopAndBottom()};
        return result;
    }

    if (restored.has_value())
    {
        // The display that holds most of the title bar, or, when none holds any of it, the
        // one nearest to it.
        const auto storedSize = forScale (stored);
        // At least one row high: without chrome an empty bar would overlap no display and only
        // distance would count.
        const juce::Rectangle<int> titleBar (restored->x, restored->y,
                                             storedSize.x + chrome.getLeftAndRight(),
                                             juce::jmax (1, chrome.getTop()));
        // Starting below zero lets the first display win its round even without overlap, which
        // sets bestDistance for the others.
        auto bestArea = -1;
        auto bestDistance = std::numeric_limits<double>::max();
        for (int i = 0; i < userAreas.size(); ++i)
        {
            const auto overlap = titleBar.getIntersection (userAreas[i]);
            const auto area = overlap.getWidth() * overlap.getHeight();
            const auto distance = userAreas[i]
                                      .getConstrainedPoint (titleBar.getCentre())
                                      .getDistanceFrom (titleBar.getCentre());
            // Distance counts only while no display has overlapped the bar; equal overlaps keep
            // the earlier display.
            if (area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance))
            {
                result.display = i;
                bestArea = area;
                bestDistance = distance;
            }
        }
    }

    const auto area = userAreas[result.display];
    result.scale = fittingScale (stored, area, chrome);
    const auto size = forScale (result.scale);
    const juce::Rectangle<int> window (size.x + chrome.getLeftAndRight(),
                                       size.y + chrome.getTopAndBottom());

    result.bounds = restored.has_value() ? placeInside (window.withPosition (*restored), area)
                                         : placeInside (window.withCentre (area.getCentre()), area);
    return result;
}

Constrainer::Constrainer()
{
    setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setFixedAspectRatio (static_cast<double> (layout::designWidth) /
                         static_cast<double> (layout::designHeight));
}

void Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                               const juce::Rectangle<int>& limits, bool stretchingTop,
                               bool stretchingLeft, bool stretchingBottom, bool stretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (
        bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);

    // The framework rounds the aspect both ways, which can leave a size a pixel off the
    // design's aspect or outside the limits; the width decides.
    const auto w = juce::jlimit (minWidth, maxWidth, bounds.getWidth());
    const auto h = heightFor (w);
    // Dragging the left or top edge keeps the opposite edge still: with the right edge at 2000 and
    // a width of 856, the left goes to 1144.
    if (stretchingLeft && !stretchingRight)
        bounds.setLeft (bounds.getRight() - w);
    else
        bounds.setWidth (w);
    if (stretchingTop && !stretchingBottom)
        bounds.setTop (bounds.getBottom() - h);
    else
        bounds.setHeight (h);
}
} // namespace tolvakor::ui::editorSize
