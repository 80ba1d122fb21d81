#pragma once

#include "dsp/Smoother.h"
#include "engine/Parameters.h"
#include "engine/Synth.h"
#include "engine/Wavetable.h"
#include "meters/MeterFeed.h"
#include "presets/PresetManager.h"

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor final : public juce::AudioProcessor
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void handleMidi (const juce::MidiMessage& message);

    double hostBpm = 120.0;
    double expectedPpq = -1.0;
    double preparedRate = 0.0;
    int currentProgram = 0;
    std::atomic<float> editorScale {1.0f};

    juce::AudioProcessorValueTreeState apvts;

    // The drask layer's band-limited wavetable; empty until the end of the constructor.
    tolvakor::Wavetable wavetable;

    tolvakor::Synth synth;

    // Analyses the output and the two path stems for the editor's meters on its own thread,
    // which runs from the constructor until the destructor.
    MeterFeed meterFeed;

    PresetManager presetManager;

    // The 34 continuous parameters on their way to the sound, each 90 % of a change in 20 ms.
    std::array<tolvakor::Smoother, 34> smoothers {};

    // Cached pointers to the 65 raw parameter values, in layout order; the audio thread
    // reads them once per block.
    std::array<std::atomic<float>*, tolvakor::parameters::numParameters> rawValues {};

    // Each parameter's default in its own units: what a block reads in place of a value that
    // is not a finite number.
    std::array<float, tolvakor::parameters::numParameters> rawDefaults {};

    // Wavetable position offset (0..1), cutoff offset / 72, resonance offset, drive offset / 36,
    // published at the end of every block for the editor.
    std::array<std::atomic<float>, 4> modDisplay {};

    // A block that begins at rest with no event in it skips the per-sample rendering; its
    // output is the same to the bit. Off only to compare the two ways.
    bool skipAtRest = true;
    // Blocks that skipped it, for the comparison.
    int blocksAtRest = 0;

private:
    using RawBlock = std::array<float, tolvakor::parameters::numParameters>;

    static BusesProperties busLayout();
    // Every parameter's raw value, with the default in place of anything not finite.
    void readParameters (RawBlock& raw) const noexcept;
    // Everything that depends on the sample rate; silences the voice and snaps the smoothers.
    void setUpForRate (double fs);
    bool onlyMainBus() const noexcept;
    void followBusLayout() noexcept;

    // The steps of a block, in order: the transport (tempo, and the LFO and chorus re-locked on
    // a start or a jump), the settings read once per block, then per sample the smoothers
    // handed to the synth, and at the end the values the editor and the meters read.
    void followTransport (const RawBlock& raw, int numSamples) noexcept;
    void applyBlockSettings (const RawBlock& raw) noexcept;
    // Returns the sample's modulation input (modulationInput), which stays as it is until the
    // next call.
    const tolvakor::ModulationInput& applySmoothedSettings() noexcept;
    // Set when every smoother had settled on the last sample and its value went to the synth:
    // until the next block moves a target, every setter would be handed the value it holds.
    bool smoothedSettingsSettled = false;
    // The last sample's modulation input; handed out by reference, so a settled one costs no
    // copy a sample.
    tolvakor::ModulationInput modulationInput;
    void publishBlockEnd (const juce::AudioBuffer<float>& buffer) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
