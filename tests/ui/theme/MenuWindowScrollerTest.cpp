/*
 * Drives popup menus with key presses and wheel moves and checks where the rows end up, which rows
 * are visible and which item id is chosen. Each test builds its menu with longMenu(), opens it
 * through ShownMenu with the fixture's options(), sends input, then reads the geometry with
 * listTop(), inSight() and rowsShownExactlyInSight(). MenuWindowScroller is called directly only
 * for pageStep(); everything else is observed from the open menu window. The menus are either far
 * taller than a window or, in one test, short enough to need no scrolling.
 */
#include "ui/theme/MenuWindowScroller.h"
#include "support/ImageChecks.h"
#include "support/WindowManagerAtoms.h"
#include "ui/theme/ShownMenu.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tolvakor::testing::ShownMenu;
using tolvakor::ui::MenuWindowScroller;

constexpr float notchDown = -50.0f / 256.0f;
// Must stay above the largest preset count used here (5000): rowOf() tells commands from presets
// by comparing an id with this value.
constexpr int firstCommand = 100000;

// A library's menu: a header, `presets` items (ids from 1), a separator and six commands, the
// third of them disabled, as the preset menu is without a current user preset.
juce::PopupMenu longMenu (int presets)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("USER");
    // Ids start at 1 because JUCE returns 0 when a menu is dismissed without a choice. With the
    // header as row 0, a preset's id is also its row index.
    for (int i = 0; i < presets; ++i)
        menu.addItem (i + 1, "Preset " + juce::String (i));
    menu.addSeparator();
    for (int i = 0; i < 6; ++i)
        menu.addItem (firstCommand + i, "Command " + juce::String (i), i != 2);
    return menu;
}

// The row of a menu item in its window, or the window, is inside the window's bounds.
bool inSight (const juce::Component* row)
{
    // The whole row must fit, so one cut by an edge does not count, unlike in
    // rowsShownExactlyInSight(). A null or parentless row counts as out of sight.
    return row != nullptr && row->getParentComponent() != nullptr && row->getY() >= 0 &&
           row->getBottom() <= row->getParentComponent()->getHeight();
}

// Rows outside the window are hidden (moving a showing row costs a round trip to the display
// server); every row that reaches into the window is shown.
bool rowsShownExactlyInSight (const juce::Component* window)
{
    if (window == nullptr)
        return false;
    // Touching an edge is not reaching in: a row 24 high at y = -24 has its bottom at 0 and must
    // be hidden, while at y = -23 one pixel shows and it must be visible.
    for (const auto* row : window->getChildren())
        if (row->isVisible() != (row->getBottom() > 0 && row->getY() < window->getHeight()))
            return false;
    return true;
}

juce::Rectangle<int> boundsOf (const juce::Component* component)
{
    return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
}

class MenuWindowScrollerTest : public ::testing::Test
{
protected:
    // Declared before the anchor, so the shared look-and-feel is created first and released after
    // the anchor is gone.
    juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    tolvakor::testing::FocusedWindow anchor;

    // A fatal failure in SetUp() makes GoogleTest skip the test body, so no keys are sent without
    // the anchor in the foreground.
    void SetUp() override { ASSERT_TRUE (anchor.isInForeground()); }

    juce::PopupMenu::Options options()
    {
        // Pinning the menu to one column keeps JUCE from spreading a long list sideways, so it has
        // to scroll instead.
        return juce::PopupMenu::Options()
            .withMinimumNumColumns (1)
            .withMaximumNumColumns (1)
            .withTargetComponent (&anchor);
    }

    // The vertical position of the first row: how far the list has scrolled, negated.
    static int listTop (const ShownMenu& shown)
    {
        const auto* first = shown.row (0);
        return first != nullptr ? first->getY() : 0;
    }
};

TEST_F (MenuWindowScrollerTest, theArrowKeysBringTheHighlightedItemIntoSightInALongMenu)
{
    constexpr int presets = 5000;
    // Maps an id to its row index. The header and separator add two rows ahead of the commands:
    // with 5000 presets, firstCommand + 5 is row 5000 + 2 + 5 = 5007, the last one.
    const auto rowOf = [] (int id)
    { return id < firstCommand ? id : presets + 2 + id - firstCommand; };

    struct Case
    {
        const char* what;
        std::vector<int> keys;
        int chosen;
    };
    const auto up = juce::KeyPress::upKey;
    const auto down = juce::KeyPress::downKey;
    // Four ups visit commands 5, 4, 3 and 1, because command 2 is disabled. The first down skips
    // the header and lands on id 1, so 80 downs reach id 80.
    const Case cases[] = {
        {"up from no highlight wraps to the last command", {up}, firstCommand + 5},
        {"the commands above it, the disabled one skipped", {up, up, up, up}, firstCommand + 1},
        {"and the first command", {up, up, up, up, up}, firstCommand},
        {"down past the first page", std::vector<int> (80, down), 80},
        {"down from the last command wraps back to the top", {up, down}, 1},
        {"back up after a wrap", {up, down, up}, firstCommand + 5},
    };

    for (const auto& c : cases)
    {
        // A new menu for each case, so highlight and scroll position never carry over.
        ShownMenu shown (longMenu (presets), options());
        ASSERT_NE (shown.topWindow(), nullptr) << c.what;
        ASSERT_NE (shown.topWindow()->getPeer(), nullptr) << c.what;
        // The last command has to start out of sight, or finding it in sight later would prove
        // nothing.
        ASSERT_FALSE (inSight (shown.row (rowOf (firstCommand + 5)))) << c.what;

        for (const auto key : c.keys)
            shown.press (key);

        EXPECT_TRUE (inSight (shown.row (rowOf (c.chosen)))) << c.what;
        EXPECT_TRUE (rowsShownExactlyInSight (shown.topWindow())) << c.what;
        // The window never leaves the screen and keeps its size.
        const auto screen =
            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_TRUE (screen.contains (shown.topWindow()->getScreenBounds())) << c.what;
        EXPECT_EQ (shown.choose(), c.chosen) << c.what;
    }
}

TEST_F (MenuWindowScrollerTest, eachDownStepKeepsTheHighlightedRowInSight)
{
    ShownMenu shown (longMenu (300), options());
    ASSERT_NE (shown.topWindow(), nullptr);

    for (int row = 1; row <= 300; ++row)
    {
        shown.press (juce::KeyPress::downKey);
        ASSERT_TRUE (inSight (shown.row (row))) << row;
    }
    // After 300 presses the choice is id 300, so no press skipped or repeated an item.
    EXPECT_EQ (shown.choose(), 300);
}

TEST_F (MenuWindowScrollerTest, aWheelNotchMovesALongMenuByAPageAndSkipsNoRow)
{
    constexpr int presets = 5000;
    ShownMenu shown (longMenu (presets), options());
    ASSERT_NE (shown.topWindow(), nullptr);
    const auto height = shown.topWindow()->getHeight();
    const auto page = MenuWindowScroller::pageStep (height);
    ASSERT_GT (page, 40 * 24); // dozens of rows, against the framework's three

    const juce::Point<float> overARow {40.0f, 300.0f};
    const auto before = listTop (shown);
    shown.wheel (notchDown, overARow);
    // Scrolling down lowers the first row's y, so the earlier value minus the later one is the
    // distance moved.
    EXPECT_EQ (before - listTop (shown), page);

    // What was the last row in sight above the bottom arrow is still in sight below the top one.
    EXPECT_LE (page, height - 2 * 24 - 24);

    EXPECT_TRUE (rowsShownExactlyInSight (shown.topWindow()));

    shown.wheel (-notchDown, overARow);
    EXPECT_EQ (listTop (shown), before);
    EXPECT_TRUE (rowsShownExactlyInSight (shown.topWindow()));

    // From the top to the commands at the end.
    int notches = 0;
    // The cap of 1000 ends the loop if the list stops moving. As page is above 960, the bound
    // below allows at most 5008 * 24 / 961 + 1 = 126 notches, so hitting the cap fails the test.
    while (!inSight (shown.row (presets + 7)) && notches < 1000)
    {
        shown.wheel (notchDown, overARow);
        ++notches;
    }
    EXPECT_LE (notches, (presets + 8) * 24 / page + 1);
}

TEST_F (MenuWindowScrollerTest, aTouchpadsSmallStepsMoveInProportion)
{
    ShownMenu shown (longMenu (2000), options());
    ASSERT_NE (shown.topWindow(), nullptr);
    const auto page = MenuWindowScroller::pageStep (shown.topWindow()->getHeight());

    for (const auto delta : {-0.01f, -0.05f, -0.1f})
    {
        const auto before = listTop (shown);
        shown.wheel (delta, {40.0f, 300.0f});
        // Both deltas are negative, so the result is positive: with a page of 1000, a delta of
        // -0.05 should move 1000 * 0.05 / 0.1953, about 256 pixels. The start is read anew for
        // each step because the scrolling adds up.
        const auto expected = static_cast<float> (page) * delta / notchDown;
        EXPECT_NEAR (static_cast<float> (before - listTop (shown)), expected, 4.0f) << delta;
    }
}

TEST_F (MenuWindowScrollerTest, aMenuThatFitsIsLeftAsTheFrameworkShowsIt)
{
    {
        // The inner scope destroys this menu before the wheel check opens its own.
        ShownMenu shown (longMenu (20), options());
        ASSERT_NE (shown.topWindow(), nullptr);
        const auto bounds = boundsOf (shown.topWindow());
        const auto top = listTop (shown);

        shown.press (juce::KeyPress::upKey);
        EXPECT_EQ (listTop (shown), top);
        EXPECT_EQ (boundsOf (shown.topWindow()), bounds);
        EXPECT_EQ (shown.choose(), firstCommand + 5);
    }

    ShownMenu shown (longMenu (20), options());
    ASSERT_NE (shown.topWindow(), nullptr);
    const auto bounds = boundsOf (shown.topWindow());
    const auto top = listTop (shown);
    shown.wheel (notchDown, {40.0f, 100.0f});
    EXPECT_EQ (listTop (shown), top);
    EXPECT_EQ (boundsOf (shown.topWindow()), bounds);
}

TEST_F (MenuWindowScrollerTest, aLongSubMenuScrollsToo)
{
    juce::PopupMenu menu;
    menu.addSubMenu ("Folder", longMenu (2000));
    menu.addItem (firstCommand + 10, "After");

    ShownMenu shown (menu, options());
    ASSERT_NE (shown.topWindow(), nullptr);
    // Down highlights the folder, the first item, and right opens it; the check that the two
    // windows differ proves the submenu is up.
    shown.press (juce::KeyPress::downKey);
    shown.press (juce::KeyPress::rightKey);
    auto* sub = shown.window();
    ASSERT_NE (sub, shown.topWindow());
    ASSERT_NE (sub, nullptr);
    // This pointer is used again after the key press, so the test relies on scrolling to move the
    // existing rows rather than rebuild them.
    const auto* lastRow = sub->getChildComponent (sub->getNumChildComponents() - 1);
    ASSERT_FALSE (inSight (lastRow));

    shown.press (juce::KeyPress::upKey);
    EXPECT_TRUE (inSight (lastRow));
    EXPECT_TRUE (rowsShownExactlyInSight (sub));
    EXPECT_EQ (shown.choose(), firstCommand + 5);
}
TEST_F (MenuWindowScrollerTest, hidingTheRowsOutsideTheWindowChangesNothingDrawn)
{
    ShownMenu shown (longMenu (2000), options());
    ASSERT_NE (shown.topWindow(), nullptr);
    auto& window = *shown.topWindow();
    shown.wheel (notchDown, {40.0f, 300.0f});
    shown.press (juce::KeyPress::downKey);
    // The list must still be scrolled after the key press, so that there are rows above the window
    // as well as below it.
    ASSERT_LT (listTop (shown), 0);

    // The window as it draws itself, then with every row shown as the framework leaves them.
    const auto drawn = window.createComponentSnapshot (window.getLocalBounds());
    int hidden = 0;
    for (auto* row : window.getChildren())
    {
        // Visibility is counted before it is overwritten. Of the 2008 rows more than 1900 must
        // have been hidden, which shows that the two snapshots really compare different states.
        hidden += row->isVisible() ? 0 : 1;
        row->setVisible (true);
    }
    const auto whole = window.createComponentSnapshot (window.getLocalBounds());

    EXPECT_GT (hidden, 1900);
    ASSERT_EQ (drawn.getBounds(), whole.getBounds());
    EXPECT_EQ (tolvakor::testing::countDiffering (drawn, whole, drawn.getBounds(), 0), 0);
}
} // namespace
