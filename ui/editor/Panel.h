#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// A plain component whose whole painting is what the owner installs: one function under the
// children and one over them.
class Panel : public juce::Component
{
public:
    Panel();
    ~Panel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    std::function<void (juce::Graphics&)> painter;
    // Drawn over the children.
    std::function<void (juce::Graphics&)> overlay;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace tolvakor::ui
