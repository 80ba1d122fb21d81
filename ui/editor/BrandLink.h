#pragma once

#include "ui/SystemLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// The maker's name in the header, a link to the product's page on the maker's site. It opens
// the page on a release inside it, never on a press alone or a release outside.
class BrandLink : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit BrandLink (SystemLauncher launcher);
    ~BrandLink() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // "BY " and the maker's name in capitals.
    static const juce::String& text();

    SystemLauncher launcher;
    bool hover = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandLink)
};
} // namespace tolvakor::ui
