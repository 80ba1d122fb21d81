#pragma once

#include "standalone/QuitSignals.h"
#include "standalone/SettingsFile.h"
#include "standalone/StandaloneWindow.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tolvakor::standalone
{
// The desktop application: owns the main window, the standalone settings file and a reference
// to the shared look-and-feel. It decides the start-up order, what a quit request from the
// system does and the shutdown order; everything else is the framework's standalone wrapper.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // The options of the standalone settings file: ~/.config/Tolvakor.settings on Linux.
    static juce::PropertiesFile::Options settingsOptions();

    StandaloneWindow* getWindow() const noexcept { return window.get(); }

private:
    juce::SharedResourcePointer<ui::TolvakorLookAndFeel> lookAndFeel;
    // Opened on first use, like the framework's application properties, so a run without a
    // display neither reads nor writes it.
    std::unique_ptr<SettingsFile> properties;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace tolvakor::standalone
