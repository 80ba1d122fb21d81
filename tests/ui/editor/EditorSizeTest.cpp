/*
 * Checks the rules that turn a scale, a screen and a window frame into an editor size: whole
 * pixels in the design's aspect, limits at both ends, and the largest scale that still fits. The
 * tests build on each other, from the size for a scale, through the scale for a room, to the
 * placement of the first window. The constrainer is then tried with sizes a user might drag to.
 */
#include "ui/editor/EditorSize.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;
using Rect = juce::Rectangle<int>;
using Size = juce::Point<int>;

// The standalone window's frame: a 30-pixel title bar and a 1-pixel border.
const juce::BorderSize<int> window (31, 1, 1, 1);

// Whether the editor at this scale, with the window's frame around it, fits into the room; an
// exact fit counts.
bool fits (float scale, Rect room, juce::BorderSize<int> chrome)
{
    const auto size = editorSize::forScale (scale);
    return size.x + chrome.getLeftAndRight() <= room.getWidth() &&
           size.y + chrome.getTopAndBottom() <= room.getHeight();
}

TEST (EditorSize, theLimitsAreTheScaledDesignInWholePixelsOfItsAspect)
{
    struct Case
    {
        float scale;
        Size size;
    };
    // The width is the scaled 1711 in whole pixels, and the height follows from that width with
    // the fraction dropped: 0.75 gives 1283, and 1283 * 1077 / 1711 = 807.6 becomes 807. Scales of
    // 0.25 and 3.0 end at the limits.
    const Case cases[] = {
        {0.5f, {856, 538}},  {1.5f, {2566, 1615}}, {1.0f, {1711, 1077}}, {1.2f, {2053, 1292}},
        {0.25f, {856, 538}}, {3.0f, {2566, 1615}}, {0.75f, {1283, 807}}, {1.25f, {2139, 1346}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (editorSize::forScale (c.scale), c.size) << c.scale;

    EXPECT_EQ (editorSize::heightFor (editorSize::minWidth), editorSize::minHeight);
    EXPECT_EQ (editorSize::heightFor (editorSize::maxWidth), editorSize::maxHeight);
}

TEST (EditorSize, theStoredScaleIsKeptWhenItFitsAndOtherwiseTheLargestThatFits)
{
    struct Case
    {
        float stored;
        Rect room;
        const char* what;
    };
    const Case cases[] = {
        {1.0f, {0, 0, 1920, 1080}, "full HD: the default is 32 rows too tall"},
        {1.0f, {0, 0, 1366, 768}, "a laptop screen"},
        {1.5f, {0, 0, 2560, 1440}, "1.5 on a large screen"},
        {1.0f, {0, 28, 1920, 1172}, "a screen with a panel at the top"},
        {1.2f, {0, 0, 2560, 1440}, "1.2 fits as it is"},
        {1.0f, {0, 0, 1920, 1200}, "1.0 fits as it is"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto scale = editorSize::fittingScale (c.stored, c.room, window);
        EXPECT_LE (scale, c.stored);
        EXPECT_GE (scale, 0.5f);
        EXPECT_TRUE (fits (scale, c.room, window));
        // A scale that fits must come back unchanged, not recomputed from rounded pixels, hence
        // the exact comparison.
        if (fits (c.stored, c.room, window))
            EXPECT_EQ (scale, c.stored);
        else
        {
            // One pixel wider would not fit.
            const auto next = static_cast<float> (editorSize::forScale (scale).x + 1) / 1711.0f;
            EXPECT_FALSE (fits (next, c.room, window)) << scale;
        }
    }

    // The frame takes 32 of the 1080 rows and leaves 1048. A width of 1666 gives exactly that
    // height, while 1667 would give 1049.
    EXPECT_EQ (editorSize::forScale (editorSize::fittingScale (1.0f, {0, 0, 1920, 1080}, window)),
               Size (1666, 1048));
    // Nothing fits: the smallest editor.
    EXPECT_EQ (editorSize::fittingScale (1.0f, {0, 0, 640, 480}, window), 0.5f);
}

TEST (EditorSize, theFirstWindowLiesFullyOnOneDisplay)
{
    // The second display continues to the right of the first, from x 1366 to 3926.
    const juce::Array<Rect> displays (Rect (0, 0, 1366, 768), Rect (1366, 0, 2560, 1440));
    struct Case
    {
        std::optional<juce::Point<int>> restored;
        int display;
        // A negative value stands for the scale that fittingScale finds for the chosen display.
        float scale;
        const char* what;
    };
    const Case cases[] = {
        {std::nullopt, 0, -1.0f, "no position: centred on the primary display, fitted"},
        {juce::Point<int> (1500, 100), 1, 1.0f, "on the large display, the scale kept"},
        {juce::Point<int> (1300, -40), 1, 1.0f, "mostly on the large display"},
        {juce::Point<int> (100, -500), 0, -1.0f, "title bar above every display"},
        {juce::Point<int> (-4000, 300), 0, -1.0f, "far to the left"},
        {juce::Point<int> (9000, 300), 1, 1.0f, "far to the right: the nearest display"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto first = editorSize::firstWindow (1.0f, window, c.restored, displays);
        EXPECT_EQ (first.display, c.display);
        const auto area = displays[c.display];
        // Positions partly outside must be moved in: from (1300, -40) the window would stick out
        // at the left and the top of the large display.
        EXPECT_TRUE (area.contains (first.bounds)) << first.bounds.toString();
        if (c.scale > 0.0f)
            EXPECT_EQ (first.scale, c.scale);
        else
            EXPECT_EQ (first.scale, editorSize::fittingScale (1.0f, area, window));
        const auto size = editorSize::forScale (first.scale);
        // The bounds include the frame: 1 + 1 columns and 31 + 1 rows around the editor.
        EXPECT_EQ (first.bounds.getWidth(), size.x + 2);
        EXPECT_EQ (first.bounds.getHeight(), size.y + 32);
    }

    // A position that is fully on its display stays where it was.
    EXPECT_EQ (editorSize::firstWindow (1.0f, window, juce::Point<int> (1600, 120), displays)
                   .bounds.getPosition(),
               juce::Point<int> (1600, 120));
    // Centred on the primary display when it fits there.
    EXPECT_EQ (editorSize::firstWindow (0.5f, window, std::nullopt, displays).bounds,
               Rect (856 + 2, 538 + 32).withCentre ({683, 384}));
}

TEST (EditorSize, theConstrainerGivesOnlyTheEditorsOwnSizes)
{
    editorSize::Constrainer constrainer;
    juce::Component component;
    component.setBounds (0, 0, 1711, 1077);
    struct Case
    {
        Rect asked;
        Size size;
    };
    // The last case asks for 1283 x 900. That width alone would give a height of 807, so the
    // height leads and the width grows to 1430.
    const Case cases[] = {
        {{0, 0, 100, 100}, {856, 538}},
        {{0, 0, 5000, 3000}, {2566, 1615}},
        {{0, 0, 2566, 1616}, {2566, 1615}},
        {{0, 0, 856, 539}, {856, 538}},
        {{0, 0, 1711, 1077}, {1711, 1077}},
        {{0, 0, 1283, 900}, {1430, 900}}, // the taller side leads
    };
    for (const auto& c : cases)
    {
        // The constrainer also looks at the component's current bounds, so each case starts again
        // from the same ones.
        component.setBounds (0, 0, 1711, 1077);
        // The flags name the stretched edges in the order top, left, bottom, right: this is a drag
        // of the bottom right corner.
        constrainer.setBoundsForComponent (&component, c.asked, false, false, true, true);
        EXPECT_EQ (Size (component.getWidth(), component.getHeight()), c.size)
            << c.asked.toString();
    }
}
} // namespace
