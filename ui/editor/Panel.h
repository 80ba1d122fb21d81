#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// A plain component whose whole painting is a function the owner installs.
class Panel : public juce::Component
{
public:
    Panel();
    ~Panel() override;

    void paint (juce::Graphics& g) override;

    std::function<void (juce::Graphics&)> painter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace tolvakor::ui
