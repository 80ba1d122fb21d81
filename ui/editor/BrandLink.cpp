/*
 * Shows the maker's name as a header link, changes its colour while the mouse is over it and
 * passes the product page's address to the launcher when a press is released inside.
 */
#include "ui/editor/BrandLink.h"

#include "ui/WebLinks.h"
#include "ui/editor/EditorLayout.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

#include <cmath>

namespace tolvakor::ui
{
namespace
{
// One string serves both the width set in the constructor and the drawing, so the two agree. It is
// built during static initialisation, so another file's static initialiser must not rely on it.
const juce::String brandLinkText = "BY " + juce::String (JucePlugin_Manufacturer).toUpperCase();
} // namespace

const juce::String& BrandLink::text() { return brandLinkText; }

BrandLink::BrandLink (SystemLauncher launcherToUse)
    : launcher (std::move (launcherToUse))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The page's address without its scheme reads better as a tip.
    setTooltip (links::productPage().replace ("https://", ""));
    setSize (static_cast<int> (std::nearbyint (type::width (type::Role::brand, brandLinkText))) + 2,
             layout::headerHeight);
}

BrandLink::~BrandLink() = default;

void BrandLink::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void BrandLink::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// The component that took the press also gets the release, wherever the mouse is by then, hence
// the bounds test. An empty launcher function makes the click do nothing.
void BrandLink::mouseUp (const juce::MouseEvent& e)
{
    // The address comes from constants only: the framework hands it to a shell on Linux.
    if (getLocalBounds().contains (e.getPosition()) && launcher.openInBrowser)
        launcher.openInBrowser (juce::URL (links::productPage()));
}

void BrandLink::paint (juce::Graphics& g)
{
    drawTracked (g, brandLinkText,
                 {0.0f, 1.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight())},
                 type::Role::brand, hover ? colors::textLabel : colors::textDim,
                 juce::Justification::centredLeft);
}
} // namespace tolvakor::ui
