#pragma once

#include "ui/SystemLauncher.h"
#include "ui/header/HeaderDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tolvakor::ui
{
// The version text at the right end of the editor's header. A press anywhere on it opens a
// menu that opens the update page in the browser or shows the user preset folder.
class StatusFooter : public juce::Component
{
public:
    enum MenuItem
    {
        checkForUpdates = 2,
        showPresetsFolder = 3
    };

    explicit StatusFooter (
        juce::AudioProcessor& processor,
        std::shared_ptr<HeaderDialogs> dialogs = std::make_shared<HeaderDialogs>(),
        SystemLauncher launcher = SystemLauncher::system());
    ~StatusFooter() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // "v" and the program's version.
    static juce::String versionText();

private:
    void menuChosen (int id);

    juce::AudioProcessor& processor;
    std::shared_ptr<HeaderDialogs> dialogs;
    SystemLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusFooter)
};
} // namespace tolvakor::ui
