#include "ui/SystemLauncher.h"

namespace tolvakor::ui
{
SystemLauncher SystemLauncher::system()
{
    SystemLauncher launcher;
    launcher.openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    launcher.revealFolder = [] (const juce::File& folder)
    {
        if (!folder.isDirectory())
            return false;

        folder.revealToUser();
        return true;
    };
    return launcher;
}
} // namespace tolvakor::ui
