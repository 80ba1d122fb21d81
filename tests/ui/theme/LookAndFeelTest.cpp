/*
 * Pins down what the look-and-feel sets, measures and draws for the framework's components.
 * Colours and layout functions are checked by their return values. Drawing functions are called
 * directly on small images, whose pixels are then compared with palette colours at positions
 * worked out from the geometry. Two kinds of ground are used: a transparent image, where alpha
 * shows what was painted, and an opaque one, where the result of a blend can be predicted. The
 * tests share one look-and-feel through a holder, except the one about sharing, which controls the
 * holders itself.
 */
#include "support/ImageChecks.h"
#include "support/WindowManagerAtoms.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/theme/Typography.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace tolvakor::ui;

class LookAndFeelTest : public ::testing::Test
{
protected:
    // Must stay above the reference below, which is initialised from it, and keeps the object
    // alive for the whole test.
    juce::SharedResourcePointer<TolvakorLookAndFeel> shared;
    TolvakorLookAndFeel& lookAndFeel = *shared;
};

TEST_F (LookAndFeelTest, setsEveryFrameworkColourFromThePalette)
{
    using namespace colors;
    struct Case
    {
        int id;
        juce::Colour colour;
    };
    // The casts to uint8 select the byte overload of withAlpha; the float overload takes a
    // fraction from 0 to 1. As a fraction, 0xD9 is 217 / 255, or about 0.85, and 0x73 is 115 /
    // 255, or about 0.45.
    const Case cases[] = {
        {juce::PopupMenu::backgroundColourId,
         panelBackground.withAlpha (static_cast<juce::uint8> (0xFC))},
        {juce::PopupMenu::textColourId, textPrimary},
        {juce::PopupMenu::headerTextColourId, textCaption},
        {juce::PopupMenu::highlightedBackgroundColourId,
         draskAccent.withAlpha (static_cast<juce::uint8> (0xD9))},
        {juce::PopupMenu::highlightedTextColourId, appBackground},
        {juce::ResizableWindow::backgroundColourId, appBackground},
        {juce::DocumentWindow::textColourId, textPrimary},
        {juce::AlertWindow::backgroundColourId, panelBackground},
        {juce::AlertWindow::textColourId, textPrimary},
        {juce::AlertWindow::outlineColourId, outline},
        {juce::TooltipWindow::backgroundColourId, chromeBackground},
        {juce::TooltipWindow::textColourId, textPrimary},
        {juce::TooltipWindow::outlineColourId, outline},
        {juce::TextButton::buttonColourId, controlBackground},
        {juce::TextButton::buttonOnColourId, draskAccent},
        {juce::TextButton::textColourOffId, textPrimary},
        {juce::TextButton::textColourOnId, appBackground},
        {juce::ComboBox::outlineColourId, outline},
        {juce::ComboBox::backgroundColourId, controlBackground},
        {juce::ComboBox::textColourId, textPrimary},
        {juce::ComboBox::arrowColourId, presetArrow},
        {juce::ComboBox::focusedOutlineColourId, draskAccent},
        {juce::ToggleButton::textColourId, textBody},
        {juce::ToggleButton::tickColourId, draskAccent},
        {juce::ToggleButton::tickDisabledColourId, outlineStrong},
        {juce::ListBox::outlineColourId, outline},
        {juce::TextEditor::backgroundColourId, controlBackground},
        {juce::TextEditor::textColourId, textPrimary},
        {juce::TextEditor::highlightColourId,
         draskAccent.withAlpha (static_cast<juce::uint8> (0x73))},
        {juce::TextEditor::highlightedTextColourId, textPrimary},
        {juce::TextEditor::outlineColourId, outline},
        {juce::TextEditor::focusedOutlineColourId, draskAccent},
        {juce::CaretComponent::caretColourId, draskAccent},
        {juce::Label::textColourId, textLabel},
        {juce::ScrollBar::thumbColourId, textDim},
        {juce::ScrollBar::trackColourId, controlBackground},
        {juce::ListBox::backgroundColourId, chromeBackground},
        {juce::ListBox::textColourId, textPrimary},
        {juce::DirectoryContentsDisplayComponent::highlightColourId,
         draskAccent.withAlpha (static_cast<juce::uint8> (0x73))},
        {juce::DirectoryContentsDisplayComponent::textColourId, textPrimary},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, textPrimary},
        {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, controlBackground},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, textPrimary},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, controlBackground},
        {juce::FileBrowserComponent::filenameBoxTextColourId, textPrimary},
        {juce::FileChooserDialogBox::titleTextColourId, textPrimary},
    };

    // Guards the table against a lost row; a new row needs this number raised with it.
    EXPECT_EQ (std::size (cases), 46u);
    // The packed values are compared, so alpha counts as well as the three colours.
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.colour.getARGB())
            << "colour id 0x" << juce::String::toHexString (c.id);
}

// Uses no fixture, because the fixture's own holder would keep the object alive past the inner
// block.
TEST (LookAndFeelSharing, isTheDesktopDefaultExactlyWhileAHolderExists)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* before = &desktop.getDefaultLookAndFeel();
    {
        const juce::SharedResourcePointer<TolvakorLookAndFeel> first;
        const juce::SharedResourcePointer<TolvakorLookAndFeel> second;
        // The second holder finds the object that the first one created, so both refer to one
        // instance.
        EXPECT_EQ (&first.get(), &second.get());
        EXPECT_EQ (&desktop.getDefaultLookAndFeel(), &first.get());

        // A component without a look-and-feel of its own is drawn by it.
        juce::Label label;
        // The label is declared after the holders and is therefore destroyed before the
        // look-and-feel it uses.
        EXPECT_EQ (&label.getLookAndFeel(), &first.get());
    }
    // With the last holder gone, the default must no longer be of this type. Another holder alive
    // in the process at this moment would make the check fail.
    EXPECT_EQ (dynamic_cast<TolvakorLookAndFeel*> (&desktop.getDefaultLookAndFeel()), nullptr);
    EXPECT_NE (&desktop.getDefaultLookAndFeel(), nullptr);
    (void) before;
}

TEST_F (LookAndFeelTest, createsTheThreeTitleBarButtonsAndNothingElse)
{
    struct Case
    {
        int type;
        const char* name;
    };
    const Case cases[] = {{juce::DocumentWindow::closeButton, "close"},
                          {juce::DocumentWindow::minimiseButton, "minimise"},
                          {juce::DocumentWindow::maximiseButton, "maximise"}};
    for (const auto& c : cases)
    {
        // The caller owns the returned button.
        std::unique_ptr<juce::Button> button (lookAndFeel.createDocumentWindowButton (c.type));
        ASSERT_NE (button, nullptr) << c.name;
        EXPECT_EQ (button->getName(), c.name);
    }
    // JUCE's button types are the flags 1, 2 and 4. These values are no flag at all, sums such as
    // 3 and 5, or, with 8, a bit beyond them, and none of them names a single button.
    for (const int other : {0, 3, 5, 7, 8})
        EXPECT_EQ (lookAndFeel.createDocumentWindowButton (other), nullptr) << other;
}

TEST_F (LookAndFeelTest, placesTitleBarButtonsTwentyPixelsApart)
{
    // The last argument keeps the window off the desktop, so the layout needs no native window.
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton close, minimise, maximise;

    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 400, 30, &minimise, &maximise, &close,
                                               true);
    // Each button is a square as high as the bar, while its visible circle is 12 px wide and
    // starts 9 px in. The squares overlap by 10 px, the circles stand 8 px apart, and the first
    // circle begins 3 + 9 = 12 px from the edge.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (3, 0, 30, 30));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (23, 0, 30, 30));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (43, 0, 30, 30));

    // Without a close button the minimise button takes its place.
    lookAndFeel.positionDocumentWindowButtons (window, 10, 2, 400, 30, &minimise, nullptr, nullptr,
                                               true);
    // The bar's own origin is added: 10 + 3 = 13 across and 2 down.
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (13, 2, 30, 30));

    // On the right the row runs leftwards from the end of the bar.
    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 400, 30, &minimise, nullptr, &close,
                                               false);
    // This comes to 367. The circle then ends at 367 + 9 + 12 = 388, which leaves the same 12 px
    // to the edge as on the left; the next button sits 20 px before it, at 347.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (400 - 30 + 9 - 12, 0, 30, 30));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (400 - 30 + 9 - 32, 0, 30, 30));
}

TEST_F (LookAndFeelTest, titleIsCentredOnTheWindowButStaysInTheTitleSpace)
{
    struct Case
    {
        float titleWidth;
        int w, spaceX, spaceW;
        float x, width;
    };
    // The width is the title's plus 4 px, at most the title space. Centring gives (800 - 100) / 2
    // = 350. In the second row the space begins at 500, so x rises to it; in the third it ends at
    // 320, so x drops to 320 - 100 = 220.
    const Case cases[] = {
        {96.0f, 800, 70, 700, 350.0f, 100.0f},  // centred on the window
        {96.0f, 800, 500, 280, 500.0f, 100.0f}, // pushed right into the title space
        {96.0f, 800, 20, 300, 220.0f, 100.0f},  // held at the end of the title space
        {900.0f, 800, 70, 700, 70.0f, 700.0f},  // too wide: the whole title space
    };
    for (const auto& c : cases)
    {
        const auto area =
            TolvakorLookAndFeel::titleArea (c.titleWidth, c.w, 30, c.spaceX, c.spaceW, false);
        EXPECT_FLOAT_EQ (area.getX(), c.x) << c.spaceX << " " << c.spaceW;
        EXPECT_FLOAT_EQ (area.getWidth(), c.width) << c.spaceX << " " << c.spaceW;
        EXPECT_FLOAT_EQ (area.getHeight(), 30.0f);
    }

    // With the buttons on the left no centring takes place: the area is the whole title space,
    // however short the title.
    const auto onLeft = TolvakorLookAndFeel::titleArea (96.0f, 800, 30, 70, 700, true);
    EXPECT_EQ (onLeft, juce::Rectangle<float> (70.0f, 0.0f, 700.0f, 30.0f));
}

TEST_F (LookAndFeelTest, titleBarOfZeroSizeDrawsNothing)
{
    juce::DocumentWindow window ("Tolvakor", juce::Colours::black, 0, false);
    // One size has no width and the other no height. The image starts cleared, so a pixel still at
    // zero shows that nothing was painted.
    for (const auto& size : {juce::Point<int> (0, 30), juce::Point<int> (200, 0)})
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawDocumentWindowTitleBar (window, g, size.x, size.y, 0, 200, nullptr,
                                                    false);
        }
        EXPECT_EQ (image.getPixelAt (100, 15).getARGB(), 0u);
    }

    // The counterpart with a real size, which shows that the zeros above come from the size and
    // not from a call that paints nothing.
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawDocumentWindowTitleBar (window, g, 200, 30, 0, 200, nullptr, false);
    }
    // Column 2 lies clear of the title, so it shows the bar's fill and, in the last row, the line
    // along the bottom.
    EXPECT_EQ (image.getPixelAt (2, 5), colors::chromeBackground);
    EXPECT_EQ (image.getPixelAt (2, 29), colors::outline);
}

TEST_F (LookAndFeelTest, popupMenuItemSizes)
{
    int w = 0, h = 0;
    // A separator without a standard height is 9 px high; with a standard height of 30 it takes
    // half of that, 15.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (h, 15);

    lookAndFeel.getIdealPopupMenuItemSize ("Reset to default state", false, 0, w, h);
    EXPECT_EQ (h, 24);
    const auto textWidth = type::stringWidth (type::label (11.5f, false), "Reset to default state");
    // The text width is rounded up before the fixed 72 px are added: a text of 120.3 px gives 121
    // + 72 = 193. Rounding down could cut off the last glyph.
    EXPECT_EQ (w, static_cast<int> (std::ceil (textWidth)) + 2 * 24 + 24);

    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options()), 6);
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 26);
}

TEST_F (LookAndFeelTest, highlightedMenuItemIsFilledWithTheAccentOnlyWhenActive)
{
    auto render = [this] (bool active)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        // The item is highlighted in both renderings; just its active state changes.
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 24}, false, active, true, false, false,
                                       "Save", {}, nullptr, nullptr);
        return image;
    };

    const auto active = render (true);
    const auto expected = colors::draskAccent.withAlpha (static_cast<juce::uint8> (0xD9));
    // Far to the right of the short text, so the pixel holds the fill alone.
    const auto pixel = active.getPixelAt (190, 12);
    // A tolerance of 2, because an ARGB image stores colours multiplied by their alpha, and
    // reading them back rounds.
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), 2);

    // A highlighted but inactive item leaves the pixel fully transparent.
    EXPECT_EQ (render (false).getPixelAt (190, 12).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, disabledTextEditorHasNoOutline)
{
    juce::TextEditor editor;
    editor.setSize (100, 20);
    auto outlineAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 20, true);
        juce::Graphics g (image);
        lookAndFeel.drawTextEditorOutline (g, 100, 20, editor);
        // The middle of the top edge, where the outline runs.
        return image.getPixelAt (50, 0).getAlpha();
    };

    // Checked while enabled first, so that the zero after disabling means a missing outline and
    // not a wrongly chosen pixel.
    EXPECT_GT (outlineAlpha(), 0);
    editor.setEnabled (false);
    EXPECT_EQ (outlineAlpha(), 0);
}

TEST_F (LookAndFeelTest, tooltipOpensAwayFromTheNearestEdgesAndStaysInTheArea)
{
    const juce::Rectangle<int> area (0, 0, 1000, 800);
    const auto topLeft = lookAndFeel.getTooltipBounds ("Cutoff", {100, 100}, area);
    // In the upper left part of the area the tooltip opens to the right and downwards: 100 + 24
    // and 100 + 6.
    EXPECT_EQ (topLeft.getX(), 124);
    EXPECT_EQ (topLeft.getY(), 106);

    const auto bottomRight = lookAndFeel.getTooltipBounds ("Cutoff", {900, 700}, area);
    // Near the right and bottom edges it opens the other way, so its right and bottom ends are
    // measured from the pointer.
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 700 - 6);

    const juce::Rectangle<int> narrow (0, 0, 60, 800);
    const auto capped = lookAndFeel.getTooltipBounds ("A long tooltip that is wider than the area",
                                                      {10, 10}, narrow);
    // The text wants more than the 60 px available, so the width is capped. At x = 10 + 24 = 34
    // the box would reach 94, so it is moved back to 0.
    EXPECT_EQ (capped.getWidth(), 60);
    EXPECT_EQ (capped.getX(), 0);
}

TEST_F (LookAndFeelTest, disabledTickedBoxIsFadedButItsCheckMarkIsNot)
{
    juce::ToggleButton button;
    auto render = [&] (bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 14, 14, true);
        juce::Graphics g (image);
        lookAndFeel.drawTickBox (g, button, 0.0f, 0.0f, 14.0f, 14.0f, true, enabled, false, false);
        return image;
    };

    const auto enabled = render (true);
    const auto disabled = render (false);
    // This pixel lies on the box's fill, clear of the check mark. Disabled, the fill has 0.4 of
    // full alpha: 0.4 x 255 = 102.
    EXPECT_NEAR (enabled.getPixelAt (2, 12).getAlpha(), 255, 1);
    EXPECT_NEAR (disabled.getPixelAt (2, 12).getAlpha(), 102, 2);
    // The check mark itself stays fully opaque.
    int strongest = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            strongest =
                juce::jmax (strongest, static_cast<int> (disabled.getPixelAt (x, y).getAlpha()));
    // The faded fill reaches about 102, so a pixel at 255 can only come from the check mark.
    EXPECT_EQ (strongest, 255);
}
} // namespace

namespace
{
TEST_F (LookAndFeelTest, alertWindowsHaveThePanelColourAnAccentBarAndNoIcon)
{
    // Constructed directly with an icon type, without createAlertWindow, so the drawing itself has
    // to leave the icon out.
    juce::AlertWindow alert ("Error whilst saving", "Couldn't write to the specified file!",
                             juce::MessageBoxIconType::WarningIcon);
    alert.addButton ("OK", 1);
    // Set after the button is added, because adding a button lays the window out again and changes
    // its size.
    alert.setSize (360, 140);

    const auto image = alert.createComponentSnapshot (alert.getLocalBounds());
    // Writes the picture to the absolute path in this environment variable for a look by eye; when
    // it is not set, no file is written and the checks are the same.
    if (const auto* dump = std::getenv ("TOLVAKOR_DUMP_ALERT"))
        if (juce::FileOutputStream out {juce::File (dump)}; out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);

    // Rows 0 and 1 belong to the accent bar, and by row 3 the panel colour has begun.
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 0), colors::draskAccent);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 1), colors::draskAccent);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 3), colors::panelBackground);

    // The framework's warning icon would be a yellow triangle at the left; nothing of the kind
    // here.
    int iconPixels = 0;
    // Covers the left part of the window, where an icon would stand, without the accent bar above
    // and the lowest 40 rows.
    for (int y = 4; y < image.getHeight() - 40; ++y)
        for (int x = 4; x < 90; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Strong red and green with little blue counts as yellow.
            if (p.getRed() > 150 && p.getGreen() > 120 && p.getBlue() < 90)
                ++iconPixels;
        }
    EXPECT_EQ (iconPixels, 0);
}
} // namespace

// What the look-and-feel draws for the framework's components, pixel by pixel where the palette
// and the geometry fix it.
namespace
{
using tolvakor::testing::countNear;
using tolvakor::testing::near;
using tolvakor::testing::over;

// Paints into an image over an opaque background, so that blends can be predicted.
template <typename Painter>
juce::Image paintOver (int w, int h, juce::Colour background, Painter&& painter)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    painter (g);
    return image;
}

// The brightest pixel of an image: the core of a light text on a dark ground.
juce::Colour brightest (const juce::Image& image)
{
    // The image needs at least one pixel, as the search starts from the first. Thin strokes blend
    // into the ground at their edges, so the brightest pixel comes closest to the pure text
    // colour.
    juce::Colour best = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

// The rows of an image that hold anything other than the background.
int inkRows (const juce::Image& image, juce::Colour background)
{
    int rows = 0;
    // Takes the image in strips one row high; the comparison adds 1 for a strip with ink and 0 for
    // an empty one.
    for (int y = 0; y < image.getHeight(); ++y)
        rows += tolvakor::testing::countInk (image, {0, y, image.getWidth(), 1}, background) > 0;
    return rows;
}

TEST_F (LookAndFeelTest, labelsAreDrawnInTheLabelColourAndFontHalvedWhenDisabled)
{
    const auto ground = colors::panelBackground;
    juce::Label label ({}, "CUTOFF");
    label.setSize (120, 40);
    // The label's own font is ignored: the look-and-feel sets every label in one size.
    label.setFont (juce::Font (36.0f));
    // Captures the label by reference, so the second call sees it disabled.
    const auto draw = [&]
    {
        return paintOver (120, 40, ground,
                          [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
    };

    const auto enabled = draw();
    EXPECT_TRUE (near (brightest (enabled), over (ground, colors::textLabel), 8))
        << brightest (enabled).toString();
    EXPECT_GT (inkRows (enabled, ground), 5);
    // The text's width is that of the label font, not of the label's own 36 px one.
    int first = -1, last = -1;
    for (int x = 0; x < enabled.getWidth(); ++x)
        if (tolvakor::testing::countInk (enabled, {x, 0, 1, 40}, ground) > 0)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    // Both end columns count, hence the + 1: ink from 5 to 50 is 46 columns wide. The 4 px cover
    // side bearings and soft edges, while a 36 px font would be about three times as wide as the
    // 11 px one.
    EXPECT_NEAR (static_cast<float> (last - first + 1),
                 type::stringWidth (type::label (11.0f, true), "CUTOFF"), 4.0f);
    // No background, no outline.
    EXPECT_EQ (enabled.getPixelAt (1, 1), ground);
    EXPECT_EQ (enabled.getPixelAt (60, 0), ground);

    label.setEnabled (false);
    const auto disabled = draw();
    // Half the text colour's alpha over the ground is the expected colour of a disabled label.
    EXPECT_TRUE (near (brightest (disabled), over (ground, colors::textLabel, 0.5f), 8))
        << brightest (disabled).toString();
}

TEST_F (LookAndFeelTest, comboBoxIsAWellWithAnOutlineAndAChevronAtTheRight)
{
    const auto ground = colors::appBackground;
    juce::ComboBox box;
    box.setSize (120, 26);
    const auto draw = [&]
    {
        // The button rectangle is passed as zeros, so the chevron's place has to come from the
        // width and height alone.
        return paintOver (120, 26, ground,
                          [&] (juce::Graphics& g)
                          { lookAndFeel.drawComboBox (g, 120, 26, false, 0, 0, 0, 0, box); });
    };

    const auto image = draw();
    // Left of the chevron and inside the outline, where the well's fill shows.
    EXPECT_EQ (image.getPixelAt (10, 13), colors::controlBackground);
    EXPECT_EQ (image.getPixelAt (60, 0), colors::outline);
    EXPECT_EQ (image.getPixelAt (60, 25), colors::outline);
    EXPECT_EQ (image.getPixelAt (0, 13), colors::outline);
    // The chevron: x from width - 20.5 to width - 13.5, y from (height - 4) / 2 down 4 px.
    const juce::Rectangle<int> chevron (120 - 22, 9, 10, 8);
    // For this size the chevron spans x from 99.5 to 106.5 and y from 11 to 15, inside the
    // searched rectangle. Its strokes are thin and blended at the edges, hence the wide tolerance
    // and the low count.
    EXPECT_GT (countNear (image, chevron, colors::presetArrow, 24), 4);
    EXPECT_EQ (countNear (image, {0, 0, 90, 26}, colors::presetArrow, 24), 0);

    // Disabled, the arrow is drawn at 0.4 of its alpha.
    box.setEnabled (false);
    const auto disabled = draw();
    // At full strength the arrow colour must be gone, and its blend with the well's fill must be
    // there instead; checking just one of the two could miss an unchanged or a vanished arrow.
    EXPECT_EQ (countNear (disabled, chevron, colors::presetArrow, 24), 0);
    EXPECT_GT (countNear (disabled, chevron,
                          over (colors::controlBackground, colors::presetArrow, 0.4f), 10),
               2);
}

TEST_F (LookAndFeelTest, scrollbarDrawsOnlyItsThumbInsetThreePixels)
{
    const auto ground = colors::chromeBackground;
    juce::ScrollBar bar (true);
    struct Case
    {
        bool over;
        juce::Colour thumb;
    };
    // Under the mouse the thumb changes from the dim text colour to the caption colour.
    for (const auto& c : {Case {false, colors::textDim}, Case {true, colors::textCaption}})
    {
        const auto image = paintOver (
            12, 200, ground,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawScrollbar (g, bar, 0, 0, 12, 200, true, 50, 60, c.over, false); });
        // The thumb starts at 50 and is 60 long, so it covers 50 to 110. Row 80 is its middle,
        // while rows 20 and 130 lie well outside it; column 1 falls into the 3 px inset.
        EXPECT_TRUE (near (image.getPixelAt (6, 80), over (ground, c.thumb), 2)) << c.over;
        EXPECT_EQ (image.getPixelAt (1, 80), ground) << "no track beside the thumb";
        EXPECT_EQ (image.getPixelAt (6, 20), ground) << "no track above the thumb";
        EXPECT_EQ (image.getPixelAt (6, 130), ground) << "no track below the thumb";
    }

    // Horizontal: the same thumb across.
    juce::ScrollBar across (false);
    // The coordinates are those of the vertical case with x and y exchanged.
    const auto image = paintOver (
        200, 12, ground,
        [&] (juce::Graphics& g)
        { lookAndFeel.drawScrollbar (g, across, 0, 0, 200, 12, false, 50, 60, false, false); });
    EXPECT_TRUE (near (image.getPixelAt (80, 6), over (ground, colors::textDim), 2));
    EXPECT_EQ (image.getPixelAt (80, 1), ground);
}

TEST_F (LookAndFeelTest, buttonBackgroundsBrightenWhenHoveredAndTakeTheAccentWhenPressed)
{
    const auto ground = colors::panelBackground;
    juce::TextButton button ("Save");
    button.setSize (80, 24);
    struct Case
    {
        bool highlighted, down;
        juce::Colour fill;
    };
    // The pressed fill is translucent, so its expected value is the accent blended over the ground
    // and not over the normal button colour.
    const Case cases[] = {
        {false, false, colors::controlBackground},
        {true, false, colors::controlBackground.brighter (0.15f)},
        {true, true,
         over (ground, colors::draskAccent.withAlpha (static_cast<juce::uint8> (0xD9)))},
    };
    for (const auto& c : cases)
    {
        const auto image =
            paintOver (80, 24, ground,
                       [&] (juce::Graphics& g)
                       {
                           lookAndFeel.drawButtonBackground (g, button, colors::controlBackground,
                                                             c.highlighted, c.down);
                       });
        // The centre can be read as plain fill, because the framework draws a button's text in a
        // separate call.
        EXPECT_TRUE (near (image.getPixelAt (40, 12), c.fill, 2))
            << c.highlighted << c.down << " " << image.getPixelAt (40, 12).toString();
        // The outline stays the same in all three states.
        EXPECT_EQ (image.getPixelAt (40, 0), colors::outline);
        EXPECT_TRUE (near (image.getPixelAt (79, 12), colors::outline, 3));
    }
}

TEST_F (LookAndFeelTest, tooltipIsAChromeBoxWithAnOutlineAndPrimaryText)
{
    const auto ground = colors::appBackground;
    const auto image = paintOver (140, 30, ground,
                                  [&] (juce::Graphics& g)
                                  { lookAndFeel.drawTooltip (g, "Cutoff frequency", 140, 30); });
    EXPECT_EQ (image.getPixelAt (70, 0), colors::outline);
    EXPECT_EQ (image.getPixelAt (0, 15), colors::outline);
    // Near the corners, away from the text, the box shows its plain fill.
    EXPECT_EQ (image.getPixelAt (135, 26), colors::chromeBackground);
    EXPECT_EQ (image.getPixelAt (4, 4), colors::chromeBackground);
    // The text starts 10 px in and 7 px down, in the primary text colour at its core.
    EXPECT_EQ (tolvakor::testing::countInk (image, {2, 2, 7, 26}, colors::chromeBackground), 0);
    // The text is lighter than the box and its outline, so the brightest pixel belongs to it.
    EXPECT_TRUE (near (brightest (image), colors::textPrimary, 10)) << brightest (image).toString();
}

TEST_F (LookAndFeelTest, menuTicksAndSeparatorsSitWhereTheItemGeometryPutsThem)
{
    // The item is always active; a separator is drawn without text, as the framework asks for it.
    const auto item = [&] (bool highlighted, bool ticked, bool separator, int h)
    {
        juce::Image image (juce::Image::ARGB, 200, h, true);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, h}, separator, true, highlighted, ticked,
                                       false, separator ? juce::String() : "Init", {}, nullptr,
                                       nullptr);
        return image;
    };

    // r = (4, 1, 192, 22), s = 22: the 7 x 7 tick square is centred on (15, 12).
    const auto ticked = item (false, true, false, 24);
    // The centre follows from the item's inner rectangle: 4 + 22 / 2 = 15 across and 1 + 22 / 2 =
    // 12 down.
    EXPECT_EQ (ticked.getPixelAt (15, 12), colors::draskAccent);
    EXPECT_GE (countNear (ticked, {11, 8, 9, 9}, colors::draskAccent, 2), 25); // its core
    // Equal counts for the whole item and the tick's surroundings show that no accent colour
    // appears elsewhere.
    EXPECT_EQ (countNear (ticked, {0, 0, 200, 24}, colors::draskAccent, 2),
               countNear (ticked, {11, 8, 9, 9}, colors::draskAccent, 2));
    EXPECT_EQ (item (false, false, false, 24).getPixelAt (15, 12).getAlpha(), 0);
    // On the highlight the tick takes the background colour.
    EXPECT_EQ (item (true, true, false, 24).getPixelAt (15, 12), colors::appBackground);

    // A separator is a 1 px line in the outline colour across the middle, 8 px in from each end.
    const auto separator = item (false, false, true, 9);
    // Row 4 is the middle of 9 rows. The line runs from column 8 to column 200 - 8 - 1 = 191, both
    // included.
    EXPECT_EQ (separator.getPixelAt (100, 4), colors::outline);
    EXPECT_EQ (separator.getPixelAt (8, 4), colors::outline);
    EXPECT_EQ (separator.getPixelAt (191, 4), colors::outline);
    // The direct neighbours above, below and beyond both ends, which a thicker or longer line
    // would touch.
    for (const auto& p : {juce::Point<int> (100, 3), {100, 5}, {7, 4}, {192, 4}})
        EXPECT_EQ (separator.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
}

TEST_F (LookAndFeelTest, windowBorderIsOneOutlinePixelWhateverTheBorderSize)
{
    juce::DocumentWindow window ("Tolvakor", juce::Colours::black, 0, false);
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        // The window reports a 4 px border, yet the line must stay 1 px wide: the points at 1, 2
        // and 3 px inside that border are expected to be clear.
        lookAndFeel.drawResizableWindowBorder (g, 200, 100, juce::BorderSize<int> (4), window);
    }
    for (const auto& p : {juce::Point<int> (0, 50), {199, 50}, {100, 0}, {100, 99}})
        EXPECT_EQ (image.getPixelAt (p.x, p.y), colors::outline) << p.toString();
    for (const auto& p : {juce::Point<int> (1, 50), {3, 50}, {100, 2}, {100, 50}})
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
}

TEST_F (LookAndFeelTest, titleBarButtonsAreRingsAtRestAndAccentCirclesWithGlyphsWhenHovered)
{
    struct Case
    {
        int type;
        juce::Colour accent, glyph;
    };
    // Each button has its own accent and a glyph colour to go with it.
    const Case cases[] = {
        {juce::DocumentWindow::closeButton, colors::masterAccent, colors::masterOnAccent},
        {juce::DocumentWindow::minimiseButton, colors::warn, colors::draskOnAccent},
        {juce::DocumentWindow::maximiseButton, colors::voiceAccent, colors::voiceOnAccent},
    };
    const auto ground = colors::chromeBackground;
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Button> button (lookAndFeel.createDocumentWindowButton (c.type));
        ASSERT_NE (button, nullptr);
        button->setSize (30, 30);
        SCOPED_TRACE (button->getName());
        const auto draw = [&] (juce::Button::ButtonState state)
        {
            // Sets the state directly, so no mouse event is needed to show the button hovered or
            // pressed.
            button->setState (state);
            return paintOver (30, 30, ground,
                              [&] (juce::Graphics& g) { button->paintEntireComponent (g, false); });
        };

        // At rest (no window: active): the 12 px circle at (9, 9) in the control colour with an
        // outlineStrong ring, no glyph.
        const auto rest = draw (juce::Button::buttonNormal);
        // The circle covers 9 to 21 in both directions, so (15, 15) is in its middle, (15, 9) is
        // on the ring's top and (5, 15) is outside.
        EXPECT_EQ (rest.getPixelAt (15, 15), colors::controlBackground);
        EXPECT_TRUE (near (rest.getPixelAt (15, 9), colors::outlineStrong, 4));
        EXPECT_EQ (rest.getPixelAt (5, 15), ground);
        // At rest the accent must not show anywhere in the circle, even within a wide tolerance.
        EXPECT_EQ (countNear (rest, {9, 9, 12, 12}, c.accent, 30), 0);

        // Hovered: the accent circle with the glyph centred in it; pressed: darker.
        const auto hovered = draw (juce::Button::buttonOver);
        // Inside the circle, about 5 px from its centre with a radius of 6, but outside the
        // glyph's square, so the pixel is pure accent.
        EXPECT_EQ (hovered.getPixelAt (11, 18), c.accent);
        // The glyph's strokes are thinner than a pixel: inside its 5 px square they darken the
        // accent toward the glyph colour; nothing of it shows outside that square.
        const auto darkened = [&] (juce::Rectangle<int> area)
        {
            // Counts pixels below three quarters of the accent's brightness: with an accent of
            // 0.8, those under 0.6.
            return tolvakor::testing::countPixels (
                hovered, area,
                [&] (juce::Colour p)
                { return p.getBrightness() < c.accent.getBrightness() * 0.75f; });
        };
        EXPECT_GT (darkened ({12, 12, 6, 6}), 3);
        // The two rows just below the glyph's square, still within the circle.
        EXPECT_EQ (darkened ({13, 18, 5, 2}), 0);
        EXPECT_EQ (hovered.getPixelAt (5, 15), ground);
        // Pressing darkens the circle at the same glyph-free pixel.
        EXPECT_EQ (draw (juce::Button::buttonDown).getPixelAt (11, 18), c.accent.darker (0.2f));
    }
}
} // namespace
