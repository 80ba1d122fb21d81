#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tolvakor::ui
{
// The menus, questions, messages and file dialogs that the header's components open. Every
// one is asynchronous: the answer arrives later through the given function, and the caller's
// function checks that its component still exists. Tests replace the whole object with one
// that keeps the functions and answers them itself, so no window opens.
class HeaderDialogs
{
public:
    HeaderDialogs();
    virtual ~HeaderDialogs();

    // A pop-up menu; onResult gets the chosen item id, 0 when the menu was dismissed.
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult);

    // A window associated with `owner` holding `message`, one text field "name" (label "Name")
    // with `initial` selected in it, and the buttons OK (Return) and Cancel (Escape). onName
    // gets the field's text on OK; nothing is called on Cancel.
    virtual void askForName (juce::Component& owner, const juce::String& title,
                             const juce::String& message, const juce::String& initial,
                             std::function<void (juce::String)> onName);

    // The name window before it is shown: the title, no icon, the message, the field "name"
    // holding `initial`, and OK (result 1, Return) and Cancel (result 0, Escape).
    static std::unique_ptr<juce::AlertWindow> createNameWindow (juce::Component& owner,
                                                                const juce::String& title,
                                                                const juce::String& message,
                                                                const juce::String& initial);

    // A question with a question icon and two buttons, associated with `owner`. onAnswer gets
    // true for the first button, false for the second or when the box was closed otherwise.
    virtual void askOkCancel (juce::Component& owner, const juce::String& title,
                              const juce::String& message, const juce::String& okText,
                              const juce::String& cancelText, std::function<void (bool)> onAnswer);

    // A message the user must see: warning icon, the title "Tolvakor", one button.
    virtual void showWarning (const juce::String& message);

    struct FileRequest
    {
        juce::String title;
        juce::File initial; // the starting folder, or the proposed file when saving
        juce::String pattern;
        bool save = false; // save mode warns before an existing file is overwritten
    };

    // The system's file dialog for one file; onChosen gets the file, or an empty one when the
    // dialog was cancelled.
    virtual void chooseFile (const FileRequest& request, std::function<void (juce::File)> onChosen);

private:
    // The open file dialog must outlive its launch; a new one replaces (and closes) the last.
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (HeaderDialogs)
};
} // namespace tolvakor::ui
