/*
 * Adapts the framework's standalone window: a title bar with a menu button, a first size and place
 * that fit the desktop, and a window menu with an audio settings dialog. The constructor changes
 * the title bar while keeping the content's size, then places the window from the stored position.
 * A reset chosen in the menu goes through the same placing step again. The editor's width carries
 * the scale, so placing starts from it and sets the window's bounds last.
 */
#include "standalone/StandaloneWindow.h"

#include "ui/editor/EditorLayout.h"
#include "ui/editor/EditorSize.h"
#include "ui/theme/Palette.h"

namespace tolvakor::standalone
{
namespace detail
{
MenuButton::MenuButton()
    : juce::Button ("menu")
{
}

MenuButton::~MenuButton() = default;

void MenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    const auto centre = b.getCentre();

    if (highlighted || down)
    {
        g.setColour (ui::colors::controlBackground);
        // Centred in the button: in a 30 by 30 square the 22 by 20 highlight starts at (4, 5).
        g.fillRoundedRectangle (b.getX() + (b.getWidth() - 22.0f) / 2.0f,
                                b.getY() + (b.getHeight() - 20.0f) / 2.0f, 22.0f, 20.0f, 2.0f);
    }

    g.setColour (down          ? ui::colors::draskAccent
                 : highlighted ? ui::colors::textPrimary
                               : ui::colors::textCaption);
    constexpr float diameter = 2.5f;
    // Offsets from the button's centre: at a width of 30 the dots sit at x = 10.5, 15 and 19.5.
    for (const auto dx : {-4.5f, 0.0f, 4.5f})
        g.fillEllipse (
            juce::Rectangle<float> (diameter, diameter).withCentre ({centre.x + dx, centre.y}));
}
} // namespace detail

namespace
{
constexpr int kTitleBarHeight = 30;

} // namespace

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                    juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, false, {}, nullptr, {},
                                    false)
{
    menuButton.setTriggeredOnMouseDown (true);

    // Taken before the title bar changes, since a new title-bar height lays the content out again.
    const auto* content = getContentComponent();
    const auto contentWidth = content != nullptr ? content->getWidth() : 0;
    const auto contentHeight = content != nullptr ? content->getHeight() : 0;

    setTitleBarButtonsRequired (minimiseButton | closeButton, true);
    setTitleBarHeight (kTitleBarHeight);

    // The window, not the editor, absorbs the taller title bar.
    if (contentWidth > 0 && contentHeight > 0)
        setContentComponentSize (contentWidth, contentHeight);

    // The framework's button is found by its type among the window's direct children, so a
    // TextButton added to the window before this loop would be hidden as well.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            child->setVisible (false);

    // The qualified call puts the button on the window itself, beside the content component, where
    // the title bar is.
    juce::Component::addAndMakeVisible (menuButton);
    menuButton.onClick = [this] { showMenu(); };

    // placeOn() returns early without an editor or a display, so the menu button gets its bounds
    // here first.
    resized();
    openOn (desktopUserAreas());
}

StandaloneWindow::~StandaloneWindow() = default;

juce::Array<juce::Rectangle<int>> StandaloneWindow::desktopUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* primary = displays.getPrimaryDisplay())
        areas.add (primary->userArea);
    // The main display was added above; skipping it here keeps it from being listed twice.
    for (const auto& display : displays.displays)
        if (!display.isMain)
            areas.add (display.userArea);
    return areas;
}

void StandaloneWindow::openOn (const juce::Array<juce::Rectangle<int>>& userAreas)
{
    // Both coordinates must be stored; with one missing, or without settings, the position stays
    // empty.
    std::optional<juce::Point<int>> restored;
    if (auto* props = pluginHolder->settings.get())
        if (props->containsKey ("windowX") && props->containsKey ("windowY"))
            restored =
                juce::Point<int> (props->getIntValue ("windowX"), props->getIntValue ("windowY"));
    placeOn (userAreas, restored);
}

void StandaloneWindow::placeOn (const juce::Array<juce::Rectangle<int>>& userAreas,
                                std::optional<juce::Point<int>> position)
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    if (editor == nullptr || userAreas.isEmpty())
        return;

    // The editor's width is its scale: its layout stores width / design width.
    const auto stored =
        static_cast<float> (editor->getWidth()) / static_cast<float> (ui::layout::designWidth);
    const auto chrome = getContentComponentBorder();
    const auto first = ui::editorSize::firstWindow (stored, chrome, position, userAreas);

    // At an unchanged scale the editor is left alone. Otherwise it is resized before the window,
    // so the calculated bounds are applied last and stand.
    if (first.scale != stored)
    {
        const auto size = ui::editorSize::forScale (first.scale);
        editor->setSize (size.x, size.y);
    }
    setBounds (first.bounds);
}

juce::Rectangle<int> StandaloneWindow::menuButtonBounds (int windowWidth, int titleBarH,
                                                         juce::BorderSize<int> border)
{
    // The square ends 3 pixels before the right border at a title-bar height of 30: for a window
    // 800 wide with a border of 1, x = 800 - 1 - 30 - 12 + 9 = 766, and the button reaches to 796.
    const auto x = windowWidth - border.getRight() - titleBarH - 12 + (titleBarH - 12) / 2;
    return {x, border.getTop(), titleBarH, titleBarH};
}

// While the base constructor runs, a resize reaches only the base version, so menuButton is not
// touched before it exists.
void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    menuButton.setBounds (menuButtonBounds (getWidth(), getTitleBarHeight(), getBorderThickness()));
}

void StandaloneWindow::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    // The menu returns at once and answers later, when the window may be gone; the safe pointer
    // then reads as null.
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&menuButton),
        [window = juce::Component::SafePointer<StandaloneWindow> (this)] (int result)
        {
            // A result of 0 means the menu was dismissed without a choice.
            if (result == 0 || window == nullptr)
                return;

            // Item 1 opens this class's own dialog. The other numbers go to the framework's
            // handler, so they must keep the meanings it gives them.
            if (result == 1)
                window->showAudioSettings();
            else
                window->handleMenuResult (result);

            // A reset's new editor opens at the default scale, which may not fit here.
            if (result == 4 && window != nullptr)
                window->placeOn (desktopUserAreas(), window->getPosition());
        });
}

int StandaloneWindow::settingsOutputChannels (const juce::AudioProcessor* processor)
{
    // Without a processor or an output bus the dialog offers stereo. A disabled first bus has 0
    // channels and is raised to 1.
    if (processor == nullptr || processor->getBusCount (false) < 1)
        return 2;

    return juce::jmax (1, processor->getBus (false, 0)->getCurrentLayout().size());
}

void StandaloneWindow::showAudioSettings()
{
    // Output devices and channels, sample rate, buffer size and the MIDI inputs; the dialog
    // follows the selector's height when it grows or shrinks (another device type, say).
    class Content final : public juce::Component
    {
    public:
        // No input channels are offered; the flags show MIDI inputs, leave out the MIDI output
        // selector, list channels as stereo pairs and keep the advanced options in view.
        Content (juce::AudioDeviceManager& deviceManager, int maxOutputChannels)
            : selector (deviceManager, 0, 0, 0, maxOutputChannels, true, false, true, false)
        {
            setOpaque (true);
            addAndMakeVisible (selector);
            // The first size gives the selector a width to lay itself out in; the second takes
            // over the height it arrived at.
            setSize (500, 450);
            setSize (500, selector.getHeight());
        }

        ~Content() override = default;

        void paint (juce::Graphics& g) override { g.fillAll (ui::colors::appBackground); }

        void resized() override
        {
            // The selector can change its own height while it is being laid out. The flag makes
            // childBoundsChanged() ignore that, so the two do not call each other in a loop.
            const juce::ScopedValueSetter<bool> scope (resizing, true);
            selector.setBounds (getLocalBounds());
        }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child == &selector && !resizing)
                setSize (getWidth(), selector.getHeight());
        }

    private:
        juce::AudioDeviceSelectorComponent selector;
        bool resizing = false;
    };

    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership of the content, which keeps a reference to the device manager, so
    // the manager must outlive the dialog.
    options.content.setOwned (
        new Content (getDeviceManager(), settingsOutputChannels (getAudioProcessor())));
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = ui::colors::appBackground;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}
} // namespace tolvakor::standalone
