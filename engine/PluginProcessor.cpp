/*
 * Connects the synth to the host as a JUCE processor: it declares the output buses, owns the
 * parameter state and saves and restores it as XML. The constructor builds the parameters first,
 * because the value pointers it then caches point into that state. Loading replaces the whole tree
 * and then pins the parameters to it.
 */
#include "engine/PluginProcessor.h"

// Called while the base class is being initialised, so it must not read any member. Only the main
// output is enabled by default.
juce::AudioProcessor::BusesProperties PluginProcessor::busLayout()
{
    return BusesProperties()
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Drask", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Sub", juce::AudioChannelSet::stereo(), false);
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (busLayout()),
      apvts (*this, nullptr, "TOLVAKOR", tolvakor::parameters::createLayout())
{
    for (auto& value : modDisplay)
        value.store (0.0f, std::memory_order_relaxed);

    // Slot i belongs to allIds[i]. The pointers stay valid as long as apvts lives, which spares
    // later reads a lookup by name.
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = apvts.getRawParameterValue (tolvakor::parameters::allIds[i]);

    wavetable.build();
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "Tolvakor"; }

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

double PluginProcessor::getTailLengthSeconds() const { return 5.5; }
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

void PluginProcessor::reset() {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int index)
{
    return index == 0 ? "Init" : juce::String();
}
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
    {
        // The tag is the state type given to apvts in the constructor, so renaming that type would
        // make earlier saved states be ignored. Data that does not parse as XML leaves the current
        // state untouched.
        if (xml->hasTagName (apvts.state.getType()))
        {
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
            tolvakor::parameters::pinToState (apvts);
        }
    }
}

// Accepts no inputs and exactly three outputs. The main bus must be stereo, while the other two
// may each be stereo or disabled; a mono Sub bus, for example, is refused.
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (! layout.inputBuses.isEmpty() || layout.outputBuses.size() != 3)
        return false;

    if (layout.outputBuses[0] != juce::AudioChannelSet::stereo())
        return false;

    for (int bus = 1; bus < 3; ++bus)
    {
        const auto& set = layout.outputBuses[bus];
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void PluginProcessor::handleMidi (const juce::MidiMessage&) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new PluginProcessor(); }
