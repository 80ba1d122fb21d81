/*
 * Checks the processor from the host's side: which bus layouts it accepts, what a new instance
 * reports, how its cached raw value pointers line up with its parameters, and whether saved state
 * comes back. Each test builds its own processor, so no parameter change leaks from one to the
 * next. The state tests use two instances, writing a block from one and reading it into the other,
 * so the values checked must have travelled through the block.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Position in the list is the bus index: { stereo, off, off } gives output buses 0, 1 and 2 with
// only the first on. A disabled bus still counts as a bus, so { stereo, off } is a different
// layout, with two. Leaving out the inputs means no input buses at all.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> outputs, std::vector<Set> inputs = {})
{
    juce::AudioProcessor::BusesLayout layout;
    for (auto& s : outputs)
        layout.outputBuses.add (s);
    for (auto& s : inputs)
        layout.inputBuses.add (s);
    return layout;
}
} // namespace

TEST (ProcessorFrame, AcceptsOnlyStereoMainWithDisabledOrStereoAuxBuses)
{
    PluginProcessor processor;
    const auto off = Set::disabled();
    struct Case { const char* what; juce::AudioProcessor::BusesLayout layout; bool supported; };
    const Case cases[] = {
        { "default", layoutOf ({ Set::stereo(), off, off }), true },
        { "all stereo", layoutOf ({ Set::stereo(), Set::stereo(), Set::stereo() }), true },
        { "drask only", layoutOf ({ Set::stereo(), Set::stereo(), off }), true },
        { "mono main", layoutOf ({ Set::mono(), off, off }), false },
        { "main off", layoutOf ({ off, off, off }), false },
        { "mono aux", layoutOf ({ Set::stereo(), Set::mono(), off }), false },
        { "surround aux", layoutOf ({ Set::stereo(), off, Set::create5point1() }), false },
        { "fourth bus", layoutOf ({ Set::stereo(), off, off, off }), false },
        { "two buses", layoutOf ({ Set::stereo(), off }), false },
        { "with input", layoutOf ({ Set::stereo(), off, off }, { Set::stereo() }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST (ProcessorFrame, FreshProcessorPresentsItselfAsTheHostExpects)
{
    // Goes through the factory the host calls, which hands over ownership. The reference cast
    // throws if the factory returns another type, which ends the test before any member is read.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto& processor = dynamic_cast<PluginProcessor&> (*created);

    EXPECT_EQ (processor.getName(), "Tolvakor");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 5.5);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    // Asserted rather than expected, since the loop below dereferences buses 0 to 2.
    ASSERT_EQ (processor.getBusCount (false), 3);
    EXPECT_EQ (processor.getBusCount (true), 0);
    const char* names[] = { "Output", "Drask", "Sub" };
    for (int i = 0; i < 3; ++i)
    {
        auto* bus = processor.getBus (false, i);
        EXPECT_EQ (bus->getName(), names[i]);
        EXPECT_EQ (bus->getDefaultLayout(), Set::stereo());
        // The two extra buses default to stereo yet start disabled, so the default layout has one
        // active output.
        EXPECT_EQ (bus->isEnabled(), i == 0);
    }

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (processor.editorScale.load(), 1.0f);
    EXPECT_DOUBLE_EQ (processor.hostBpm, 120.0);
    EXPECT_DOUBLE_EQ (processor.expectedPpq, -1.0);
    EXPECT_DOUBLE_EQ (processor.preparedRate, 0.0);
    for (auto& value : processor.modDisplay)
        EXPECT_EQ (value.load(), 0.0f);

    for (auto* p : processor.getParameters())
    {
        // Both sides are normalised to 0..1, so parameters with different ranges compare alike.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
}

TEST (ProcessorFrame, RawValuePointersAreTheParametersOwnInLayoutOrder)
{
    PluginProcessor processor;
    const auto& params = processor.getParameters();
    // The loop uses one index for both containers, so equal sizes must hold before it runs.
    ASSERT_EQ (params.size(), static_cast<int> (processor.rawValues.size()));

    for (size_t i = 0; i < processor.rawValues.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[static_cast<int> (i)]);
        auto* raw = processor.rawValues[i];
        ASSERT_NE (raw, nullptr) << i;
        // Compares addresses, not values: two parameters that happen to hold equal numbers cannot
        // hide a swapped order.
        EXPECT_EQ (raw, processor.apvts.getRawParameterValue (ranged->getParameterID()));
    }

    auto* trim = processor.apvts.getParameter ("outTrim");
    trim->setValueNotifyingHost (trim->convertTo0to1 (-12.0f));
    // Index 63 ties outTrim to the 64th place in the layout; adding or removing a parameter ahead
    // of it means changing this number. The setter takes a normalised value, while the raw pointer
    // reads back plain units, hence -12.
    EXPECT_FLOAT_EQ (processor.rawValues[63]->load(), -12.0f);
}

TEST (ProcessorFrame, StateRoundTripsIntoAFreshProcessor)
{
    PluginProcessor source;
    auto* cutoff = source.apvts.getParameter ("cutoffSemis");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (31.5f));
    auto* voices = source.apvts.getParameter ("uniVoices");
    voices->setValueNotifyingHost (voices->convertTo0to1 (5.0f));

    juce::MemoryBlock block;
    source.getStateInformation (block);

    PluginProcessor target;
    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue ("cutoffSemis")->load(), 31.5f);
    EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue ("uniVoices")->load(), 5.0f);
}

// A non-finite stored value counts as no number at all: 0, then snapped into the range.
TEST (ProcessorFrame, StoredNanValueRestoresAsZeroNotNan)
{
    PluginProcessor source;
    auto state = source.apvts.copyState();
    // Each child is a handle to a shared node, so setting its property edits the copied tree,
    // while the source processor's own state stays as it was.
    for (auto child : state)
        if (child["id"].toString() == "outTrim")
            child.setProperty ("value", "nan", nullptr);

    juce::MemoryBlock block;
    source.copyXmlToBinary (*state.createXml(), block);

    PluginProcessor target;
    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue ("outTrim")->load(), 0.0f);
}
