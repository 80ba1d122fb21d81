/*
 * Draws the version text and turns a press on it into a two-item menu. mouseDown builds the menu
 * and hands it to the dialogs object with a callback, which passes the chosen id on to menuChosen.
 * That in turn asks the launcher to open a folder or a web page.
 */
#include "ui/header/StatusFooter.h"

#include "presets/AppData.h"
#include "ui/WebLinks.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Typography.h"

namespace tolvakor::ui
{
StatusFooter::StatusFooter (juce::AudioProcessor& processorToUse,
                            std::shared_ptr<HeaderDialogs> dialogsToUse,
                            SystemLauncher launcherToUse)
    : processor (processorToUse)
    , dialogs (std::move (dialogsToUse))
    , launcher (std::move (launcherToUse))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

StatusFooter::~StatusFooter() = default;

juce::String StatusFooter::versionText() { return juce::String ("v") + JucePlugin_VersionString; }

void StatusFooter::paint (juce::Graphics& g)
{
    drawTracked (g, versionText(), getLocalBounds().toFloat(), type::Role::caption, colors::textDim,
                 juce::Justification::centredRight);
}

void StatusFooter::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    menu.addItem (checkForUpdates, juce::CharPointer_UTF8 ("Check for updates\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (showPresetsFolder, "Show presets folder");

    // The footer may be deleted while the menu is open; this pointer then reads null and the
    // choice is dropped.
    juce::Component::SafePointer<StatusFooter> safe (this);
    dialogs->showMenu (menu, juce::PopupMenu::Options().withTargetComponent (this),
                       [safe] (int id)
                       {
                           if (safe != nullptr)
                               safe->menuChosen (id);
                       });
}

void StatusFooter::menuChosen (int id)
{
    // An id that matches neither item, such as the 0 JUCE reports for a dismissed menu, does
    // nothing.
    if (id == showPresetsFolder)
    {
        const auto folder = appData::directory().getChildFile ("Presets");
        // Created first so that there is a folder to reveal; an existing one is left as it is.
        folder.createDirectory();
        launcher.revealFolder (folder);
    }
    else if (id == checkForUpdates)
    {
        launcher.openInBrowser (links::updateLink (processor.wrapperType));
    }
}
} // namespace tolvakor::ui
