/*
 * Shows menus, prompts and file choosers without waiting for the user: an answer, where there is
 * one, arrives later through the caller's callback. The name prompt takes two steps, as
 * createNameWindow builds the window without showing it and askForName shows it and settles its
 * lifetime. The file chooser is kept in a member between calls.
 */
#include "ui/header/HeaderDialogs.h"

#include "ui/theme/FallbackFonts.h"

namespace tolvakor::ui
{
HeaderDialogs::HeaderDialogs() = default;
HeaderDialogs::~HeaderDialogs() = default;

void HeaderDialogs::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                              std::function<void (int)> onResult)
{
    // showMenuAsync is not const, so it is called on a copy of the caller's menu.
    auto shown = menu;
    shown.showMenuAsync (options, std::move (onResult));
}

std::unique_ptr<juce::AlertWindow> HeaderDialogs::createNameWindow (juce::Component& owner,
                                                                    const juce::String& title,
                                                                    const juce::String& message,
                                                                    const juce::String& initial)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message,
                                                       juce::MessageBoxIconType::NoIcon, &owner);
    window->addTextEditor ("name", initial, "Name");
    // The font is picked to suit the initial text; typing does not pick it again here.
    if (auto* field = window->getTextEditor ("name"))
        field->applyFontToAllText (fallback::fontFor (initial, field->getFont()));
    // These numbers become the modal result that askForName tests: 1 for OK or Return, 0 for
    // Cancel or Escape.
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void HeaderDialogs::askForName (juce::Component& owner, const juce::String& title,
                                const juce::String& message, const juce::String& initial,
                                std::function<void (juce::String)> onName)
{
    // The unique_ptr lets go because the last argument of enterModalState makes the window delete
    // itself once dismissed; keeping ownership as well would delete it twice.
    auto* window = createNameWindow (owner, title, message, initial).release();

    // The window deletes itself after the callbacks have run, so the text is still there.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeWindow, onName = std::move (onName)] (int result)
                                 {
                                     if (result != 1 || onName == nullptr)
                                         return;

                                     juce::String text;
                                     // If the window is already gone, onName still runs with an
                                     // empty name, just as it does for OK on a blank field.
                                     if (safeWindow != nullptr)
                                         text = safeWindow->getTextEditorContents ("name");
                                     onName (text);
                                 }),
                             true);

    if (auto* editor = window->getTextEditor ("name"))
    {
        // This waits until enterModalState has made the window visible, as a hidden field cannot
        // take the focus. With the text selected, typing replaces it.
        editor->grabKeyboardFocus();
        editor->selectAll();
    }
}

void HeaderDialogs::askOkCancel (juce::Component& owner, const juce::String& title,
                                 const juce::String& message, const juce::String& okText,
                                 const juce::String& cancelText,
                                 std::function<void (bool)> onAnswer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                        okText, cancelText, &owner,
                                        juce::ModalCallbackFunction::create (
                                            [onAnswer = std::move (onAnswer)] (int result)
                                            {
                                                // Cancel gives 0, so onAnswer runs with false as
                                                // well and not just on OK.
                                                if (onAnswer != nullptr)
                                                    onAnswer (result != 0);
                                            }));
}

void HeaderDialogs::showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Tolvakor",
                                            message);
}

void HeaderDialogs::chooseFile (const FileRequest& request,
                                std::function<void (juce::File)> onChosen)
{
    // The chooser has to outlive this call, since destroying it ends its dialog. A second request
    // replaces the member and so drops the first.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.pattern,
                                                   true, false, nullptr);

    const auto flags =
        request.save
            ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                  juce::FileBrowserComponent::warnAboutOverwriting
            : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags,
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& dialog)
                          {
                              // A cancelled dialog gives an empty juce::File, which is passed on,
                              // so onChosen has to test for it.
                              if (onChosen != nullptr)
                                  onChosen (dialog.getResult());
                          });
}
} // namespace tolvakor::ui
