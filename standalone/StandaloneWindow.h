#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

namespace tolvakor::standalone
{
namespace detail
{
// The three-dot button at the right end of the title bar that opens the window menu.
class MenuButton final : public juce::Button
{
public:
    MenuButton();
    ~MenuButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace detail

// The application's main window: the framework's standalone window (which owns the plug-in
// holder with the processor and shows the processor's editor) with a 30-pixel title bar, its
// minimise and close buttons on the left, the framework's "Options" button hidden and in its
// place a menu button at the right end of the title bar.
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    // The holder is built by the framework window from the settings, which it borrows, with no
    // preferred device, no channel configuration and no automatic opening of MIDI inputs.
    StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                      juce::PropertySet* settings);
    ~StandaloneWindow() override;

    void resized() override;

    void showMenu();
    void showAudioSettings();

    // Sizes and places the window for the displays with these user areas (the primary one
    // first): the editor keeps its scale when the window fits, else it takes the largest
    // scale that does; the window lies fully on the display of its restored position, or is
    // centred on the primary one. The constructor calls it with the desktop's displays.
    void openOn (const juce::Array<juce::Rectangle<int>>& userAreas);

    // The same rule for a window at `position` (or centred on the primary display without
    // one); a reset's new editor, which opens at the default scale, goes through it too.
    void placeOn (const juce::Array<juce::Rectangle<int>>& userAreas,
                  std::optional<juce::Point<int>> position);

    // The desktop's display user areas, the primary display first.
    static juce::Array<juce::Rectangle<int>> desktopUserAreas();

    // The menu button's square for a window w wide with the given title-bar height and border.
    static juce::Rectangle<int> menuButtonBounds (int windowWidth, int titleBarHeight,
                                                  juce::BorderSize<int> border);

    // How many output channels the settings dialog offers for a processor (which may be absent).
    static int settingsOutputChannels (const juce::AudioProcessor* processor);

    detail::MenuButton menuButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace tolvakor::standalone
