#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvakor::ui
{
// The grip in the editor's bottom-right corner. Only horizontal movement counts: the height
// follows from the design's aspect ratio, and the editor's constrainer has the last word.
class ResizeHandle : public juce::Component
{
public:
    explicit ResizeHandle (juce::AudioProcessorEditor& editor);
    ~ResizeHandle() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessorEditor& owner;
    juce::Point<int> dragStart;
    int startWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeHandle)
};
} // namespace tolvakor::ui
