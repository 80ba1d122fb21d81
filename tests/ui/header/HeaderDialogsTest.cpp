/*
 * Builds the name dialog without showing it and inspects what it holds: the title, the text field
 * filled with the proposed name, and two buttons that answer to Return and Escape.
 */
#include "ui/header/HeaderDialogs.h"

#include <gtest/gtest.h>

namespace
{
using tolvakor::ui::HeaderDialogs;

TEST (HeaderDialogs, theNameWindowHoldsTheNameFieldAndTheOkAndCancelButtons)
{
    juce::Component owner;
    const auto window = HeaderDialogs::createNameWindow (
        owner, "Save preset as", "Folder/Name files it in a folder.", "X/Y");

    EXPECT_EQ (window->getName(), "Save preset as");
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (window->getTextEditorContents ("name"), "X/Y");

    struct Case
    {
        const char* text;
        juce::KeyPress key;
    };
    const Case buttons[] = {{"OK", juce::KeyPress (juce::KeyPress::returnKey)},
                            {"Cancel", juce::KeyPress (juce::KeyPress::escapeKey)}};
    EXPECT_EQ (window->getNumButtons(), 2);
    for (const auto& c : buttons)
    {
        // The buttons are found by caption among the children; the cast skips those that are not
        // buttons. A caption that is not found leaves null, and the assertion stops before it is
        // used.
        juce::Button* found = nullptr;
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == c.text)
                    found = button;
        ASSERT_NE (found, nullptr) << c.text;
        EXPECT_TRUE (found->isRegisteredForShortcut (c.key)) << c.text;
    }
}
} // namespace
