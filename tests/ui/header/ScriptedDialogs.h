#pragma once

#include "ui/SystemLauncher.h"
#include "ui/header/HeaderDialogs.h"

#include <map>
#include <memory>
#include <vector>

namespace tolvakor::testing
{
// Stands in for every menu and dialog of the header: keeps what was asked and the function
// that takes the answer, so a test answers as a user would, at the moment it chooses.
class ScriptedDialogs : public ui::HeaderDialogs
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> onResult;
    };

    struct NameRequest
    {
        juce::String title, message, initial;
        std::function<void (juce::String)> onName;
    };

    struct Question
    {
        juce::String title, message, okText, cancelText;
        std::function<void (bool)> onAnswer;
    };

    struct FileRequest
    {
        ui::HeaderDialogs::FileRequest request;
        std::function<void (juce::File)> onChosen;
    };

    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> onResult) override
    {
        menus.push_back ({menu, options, std::move (onResult)});
    }

    void askForName (juce::Component&, const juce::String& title, const juce::String& message,
                     const juce::String& initial,
                     std::function<void (juce::String)> onName) override
    {
        names.push_back ({title, message, initial, std::move (onName)});
    }

    void askOkCancel (juce::Component&, const juce::String& title, const juce::String& message,
                      const juce::String& okText, const juce::String& cancelText,
                      std::function<void (bool)> onAnswer) override
    {
        questions.push_back ({title, message, okText, cancelText, std::move (onAnswer)});
    }

    void showWarning (const juce::String& message) override { warnings.add (message); }

    void chooseFile (const ui::HeaderDialogs::FileRequest& request,
                     std::function<void (juce::File)> onChosen) override
    {
        files.push_back ({request, std::move (onChosen)});
    }

    std::vector<Menu> menus;
    std::vector<NameRequest> names;
    std::vector<Question> questions;
    juce::StringArray warnings;
    std::vector<FileRequest> files;
};

// A launcher that records what would have been opened.
struct LaunchRecord
{
    std::vector<juce::String> links;
    std::vector<juce::File> folders;

    ui::SystemLauncher launcher()
    {
        ui::SystemLauncher result;
        result.openInBrowser = [this] (const juce::URL& url)
        {
            links.push_back (url.toString (true));
            return true;
        };
        result.revealFolder = [this] (const juce::File& folder)
        {
            folders.push_back (folder);
            return true;
        };
        return result;
    }
};

// A press of the left button at a point of the component, as the framework delivers it.
inline void press (juce::Component& component, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &component, &component, now, {x, y}, now, 1, false);
    component.mouseDown (event);
}

// A component drawn over a background colour into an image, written as a PNG into the build's
// screenshot folder.
inline juce::File writeScreenshot (juce::Component& component, juce::Colour background,
                                   const juce::String& name, float scale = 2.0f)
{
    const auto w = juce::roundToInt (static_cast<float> (component.getWidth()) * scale);
    const auto h = juce::roundToInt (static_cast<float> (component.getHeight()) * scale);
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
    }

    const auto file =
        juce::File (TOLVAKOR_BINARY_DIR).getChildFile ("screenshots").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}
} // namespace tolvakor::testing
