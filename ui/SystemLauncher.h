#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tolvakor::ui
{
// The editor's only ways out of the program: opening a web address in the user's browser and
// showing a folder in the file manager. Components keep a copy; tests hand them one that
// records the request instead of starting anything.
struct SystemLauncher
{
    // Each returns whether the request could be started; callers show nothing either way.
    std::function<bool (const juce::URL&)> openInBrowser;
    std::function<bool (const juce::File&)> revealFolder;

    // The default browser and the system's file manager.
    static SystemLauncher system();

    // Starts the first of `programs` found on the search path with `argument`, directly (no
    // shell reads the argument), and returns at once without leaving a child process to reap.
    // False when none of them is there or no process could be started.
    static bool startDetached (const juce::StringArray& programs, const juce::String& argument);
};
} // namespace tolvakor::ui
