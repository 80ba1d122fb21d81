/*
 * Resizes the editor from its corner grip. A press stores the screen position and the width, and
 * each drag step works from those two values, so rounding does not add up over a drag.
 */
#include "ui/editor/ResizeHandle.h"

#include "ui/editor/EditorLayout.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace tolvakor::ui
{
ResizeHandle::ResizeHandle (juce::AudioProcessorEditor& editor)
    : owner (editor)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setSize (layout::resizeHandleSize, layout::resizeHandleSize);
}

ResizeHandle::~ResizeHandle() = default;

void ResizeHandle::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates do not shift when the grip itself moves along with the corner.
    dragStart = e.getScreenPosition();
    startWidth = owner.getWidth();
}

void ResizeHandle::mouseDrag (const juce::MouseEvent& e)
{
    auto* constrainer = owner.getConstrainer();
    if (constrainer == nullptr)
        return;

    constexpr double aspect =
        static_cast<double> (layout::designWidth) / static_cast<double> (layout::designHeight);
    const int w = std::max (0, startWidth + (e.getScreenPosition().x - dragStart.x));
    const int h = std::max (0, static_cast<int> (std::lround (w / aspect)));
    // The four flags stand for top, left, bottom and right: only the last two edges are being
    // stretched.
    constrainer->setBoundsForComponent (&owner, owner.getBounds().withSize (w, h), false, false,
                                        true, true);
}

void ResizeHandle::paint (juce::Graphics& g)
{
    const auto s = static_cast<float> (getWidth() - 1);
    g.setColour (colors::outlineStrong);
    for (const float o : {3.0f, 7.0f, 11.0f})
        g.drawLine (o, s, s, o, 1.0f);
}
} // namespace tolvakor::ui
