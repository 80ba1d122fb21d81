// Loads the built VST3 with JUCE's own hosting code, as a host application would, and checks
// what such a host sees. Nothing of the product's code is linked into this binary.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class Vst3HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        const auto bundle = juce::File (TOLVAKOR_VST3_BUNDLE).getFullPathName();
        format.findAllTypesForFile (found, bundle);
        ASSERT_EQ (found.size(), 1) << bundle;
        description = *found[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        instance.reset();
    }

    static juce::PluginDescription description;
    static std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::PluginDescription Vst3HostTest::description;
std::unique_ptr<juce::AudioPluginInstance> Vst3HostTest::instance;
} // namespace

TEST_F (Vst3HostTest, DescribesASynthWithMidiInput)
{
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (description.name, "Tolvakor");
    EXPECT_EQ (description.manufacturerName, "Kelvanmoor");
    EXPECT_EQ (description.version, "1.1.1");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (Vst3HostTest, ShowsThreeStereoOutputBusesAndNoInput)
{
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 3);
    const char* names[] = { "Output", "Drask", "Sub" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (instance->getBus (false, i)->getName(), names[i]);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (Vst3HostTest, ShowsTheSixtyFiveParametersInOrderWithTheirTexts)
{
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 65);

    struct Case { int index; const char* name; const char* defaultText; };
    const Case cases[] = {
        { 0, "Voice Mode", "Mono Retrig" }, { 1, "Glide", "40.00" },
        { 3, "Bend Range", "2" },           { 18, "LFO Rate", "2.00" },
        { 20, "LFO Division", "1/8" },      { 32, "Env to Cutoff", "12.0" },
        { 45, "Unison", "1" },              { 63, "Output", "-6.0" },
        { 64, "Ceiling", "On" },
    };
    for (const auto& c : cases)
    {
        auto* p = params[c.index];
        EXPECT_EQ (p->getName (100), c.name) << c.index;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), c.defaultText) << c.index;
    }
    EXPECT_EQ (params[1]->getLabel(), "ms");

    for (int i = 0; i < 65; ++i)
        EXPECT_TRUE (params[i]->isAutomatable()) << i;
}
