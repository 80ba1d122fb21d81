#include "standalone/StandaloneApp.h"

namespace tolvakor::standalone
{
StandaloneApp::StandaloneApp() = default;

StandaloneApp::~StandaloneApp() = default;

juce::PropertiesFile::Options StandaloneApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tolvakor";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    // Linux has no library folder; the settings sit with other programs' in ~/.config.
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    return options;
}

const juce::String StandaloneApp::getApplicationName() { return "Tolvakor"; }

const juce::String StandaloneApp::getApplicationVersion() { return "1.1.1"; }

bool StandaloneApp::moreThanOneInstanceAllowed() { return true; }

void StandaloneApp::anotherInstanceStarted (const juce::String&) {}

void StandaloneApp::initialise (const juce::String&)
{
    // A logout, `kill` or Ctrl+C reaches the same quit request as the system's own, so the
    // plug-in state is saved on every way out. Installed first, so a process without a display
    // can be told to quit too.
    quitSignals = std::make_unique<QuitSignals> (
        []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    const auto title = getApplicationName();
    const auto colour = lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId);

    const auto options = settingsOptions();
    properties = std::make_unique<SettingsFile> (options.getDefaultFile(), options);
    window = std::make_unique<StandaloneWindow> (title, colour, properties.get());
    window->setVisible (true);
}

void StandaloneApp::shutdown()
{
    window = nullptr;

    // A session that could not be written is not an ordinary exit.
    if (properties != nullptr && !properties->saveIfNeeded())
        setApplicationReturnValue (1);
    quitSignals = nullptr;
}

void StandaloneApp::systemRequestedQuit()
{
    if (window != nullptr)
        window->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
        return;
    }

    quit();
}
} // namespace tolvakor::standalone

// The framework's standalone entry point creates the application through this factory.
JUCE_CREATE_APPLICATION_DEFINE (tolvakor::standalone::StandaloneApp)
