/*
 * Checks the size, text position and screen position of the alert windows that the look-and-feel
 * creates. The layout test measures an alert with an icon type against a plain window of the same
 * texts and buttons, comparing their sizes and the columns that hold bright title and message
 * pixels. The placement test puts an owner component into corners of the screen and checks that
 * the alert stays inside the usable area.
 */
#include "ui/theme/TolvakorLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using tolvakor::ui::TolvakorLookAndFeel;

class AlertLayout : public ::testing::Test
{
protected:
    // While this is held it is the desktop's default look-and-feel, so a window made directly in a
    // test is drawn by it too.
    juce::SharedResourcePointer<TolvakorLookAndFeel> lookAndFeel;

    // The columns that hold the texts' ink, in the title's and the message's rows.
    static juce::Range<int> titleInk (juce::AlertWindow& alert)
    {
        juce::Image image (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
        {
            juce::Graphics g (image);
            alert.paintEntireComponent (g, false);
        }
        const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
        // Starts reversed, so that the first bright pixel sets both ends. Without one, the result
        // is an empty range at the image's width.
        int left = image.getWidth(), right = -1;
        for (int y = 8; y < 40; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                if (image.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.3f)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        // The end is exclusive: ink in columns 10 to 20 gives the range 10 to 21.
        return {left, right + 1};
    }
};

TEST_F (AlertLayout, questionsAndWarningsAreLaidOutLikeTheNameWindowWithoutAnIconBand)
{
    struct Case
    {
        juce::MessageBoxIconType icon;
        int buttons;
        const char* title;
    };
    const Case cases[] = {
        {juce::MessageBoxIconType::QuestionIcon, 2, "Delete preset"},
        {juce::MessageBoxIconType::QuestionIcon, 2, "Replace preset"},
        {juce::MessageBoxIconType::WarningIcon, 1, "Tolvakor"},
        {juce::MessageBoxIconType::InfoIcon, 1, "Tolvakor"},
    };
    const juce::String message = "The preset \"Deep Bass\" will be removed from the disk.";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // The look-and-feel returns a raw pointer that the caller owns.
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel->createAlertWindow (
            c.title, message, "OK", "Cancel", {}, c.icon, c.buttons, nullptr));
        ASSERT_NE (alert, nullptr);

        // The same box without an icon, as the name window is made.
        juce::AlertWindow plain (c.title, message, juce::MessageBoxIconType::NoIcon);
        // The buttons must match the alert's, since they take part in the window's size.
        plain.addButton ("OK", 1);
        if (c.buttons == 2)
            plain.addButton ("Cancel", 0);
        EXPECT_EQ (alert->getWidth(), plain.getWidth());
        EXPECT_EQ (alert->getHeight(), plain.getHeight());

        // The texts sit where the name window's do, centred rather than pushed to the left.
        const auto ink = titleInk (*alert);
        // Two windows without visible text would give equal empty ranges, and the next comparison
        // would prove nothing.
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_EQ (ink, titleInk (plain));
        // Compares the left gap with the right one: ink from 100 to 296 in a 400 px window leaves
        // 100 and 104, which passes.
        EXPECT_NEAR (ink.getStart(), alert->getWidth() - ink.getEnd(), 12);
    }
}

TEST_F (AlertLayout, anAlertOpensFullyOnTheScreenOfItsComponent)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::Component owner;
    for (const auto corner : {area.getTopLeft(), area.getBottomRight().translated (-60, -30),
                              juce::Point<int> (area.getRight() - 60, area.getY())})
    {
        // The owner has no parent, so its bounds act as screen coordinates. At a corner, an alert
        // centred on this 60 x 30 box would reach past the area, so it has to be moved inside.
        owner.setBounds (juce::Rectangle<int> (corner.x, corner.y, 60, 30));
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel->createAlertWindow (
            "Delete preset", "Delete the preset?", "Delete", "Cancel", {},
            juce::MessageBoxIconType::QuestionIcon, 2, &owner));
        EXPECT_TRUE (area.contains (alert->getBounds())) << alert->getBounds().toString();
    }
}
} // namespace
