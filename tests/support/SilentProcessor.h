#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvakor::testing
{
// A processor that does nothing, with the buses it is given: something for a parameter state
// or a standalone window to belong to when the test is about them, not about the sound.
class SilentProcessor : public juce::AudioProcessor
{
public:
    SilentProcessor() = default;
    explicit SilentProcessor (const BusesProperties& buses)
        : juce::AudioProcessor (buses)
    {
    }

    const juce::String getName() const override { return "silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace tolvakor::testing
