/*
 * Drives the maker's name link with synthetic mouse events and checks its size, its hover
 * brightness and the page it opens. The link gets a launcher whose browser call only writes the
 * address into a list, so no browser starts and the tests can read what would have been opened.
 */
#include "ui/editor/BrandLink.h"

#include "ui/WebLinks.h"
#include "ui/editor/MouseEvents.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeResources.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;
using tolvakor::testing::mouseEvent;

struct Recorder
{
    // Addresses in the order they were asked for; an empty list means nothing was opened.
    std::vector<juce::String> opened;

    // The browser callback captures this recorder by pointer, so the recorder must outlive
    // whatever holds the launcher.
    SystemLauncher launcher()
    {
        SystemLauncher l;
        l.openInBrowser = [this] (const juce::URL& url)
        {
            opened.push_back (url.toString (true));
            return true;
        };
        l.revealFolder = [] (const juce::File&) { return true; };
        return l;
    }
};

class BrandLinkTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the theme and the recorder
    // exist for the link's whole life.
    juce::SharedResourcePointer<ThemeResources> theme;
    Recorder recorder;
    BrandLink link {recorder.launcher()};
};

TEST_F (BrandLinkTest, isSizedToTheMakersNameWithItsPageAsTooltip)
{
    EXPECT_EQ (BrandLink::text(), "BY KELVANMOOR");
    EXPECT_EQ (link.getWidth(), 94);
    EXPECT_EQ (link.getHeight(), 56);
    EXPECT_EQ (link.getTooltip(), "kelvanmoor.com/tolvakor");
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (BrandLinkTest, aReleaseInsideOpensTheProductPageAndOneOutsideNothing)
{
    // The first points lie outside the 94 by 56 link, x 120 past its right edge and y -3 above its
    // top, while the second point is inside both times.
    link.mouseUp (mouseEvent (link, {120.0f, 20.0f}, {10.0f, 20.0f}));
    link.mouseUp (mouseEvent (link, {10.0f, -3.0f}, {10.0f, 20.0f}));
    EXPECT_TRUE (recorder.opened.empty());

    link.mouseUp (mouseEvent (link, {10.0f, 20.0f}));
    ASSERT_EQ (recorder.opened.size(), 1u);
    EXPECT_EQ (recorder.opened[0], links::productPage());
    EXPECT_EQ (recorder.opened[0], juce::String (links::site) + "/tolvakor");
}

TEST_F (BrandLinkTest, brightensWhileHovered)
{
    // Paints onto a transparent image and returns the highest alpha found, which is that of the
    // solid parts of the letters. The Graphics object is destroyed before the pixels are read, so
    // drawing has finished by then.
    auto brightest = [this]
    {
        juce::Image image (juce::Image::ARGB, link.getWidth(), link.getHeight(), true);
        {
            juce::Graphics g (image);
            link.paintEntireComponent (g, false);
        }
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = std::max (alpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return alpha;
    };

    const auto atRest = brightest();
    link.mouseEnter (mouseEvent (link, {5.0f, 5.0f}));
    EXPECT_TRUE (link.hover);
    const auto hovered = brightest();
    link.mouseExit (mouseEvent (link, {5.0f, 5.0f}));
    EXPECT_FALSE (link.hover);

    EXPECT_NEAR (atRest, colors::textDim.getAlpha(), 2);
    EXPECT_NEAR (hovered, colors::textLabel.getAlpha(), 2);
}
} // namespace
