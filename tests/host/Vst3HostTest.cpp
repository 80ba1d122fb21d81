// Loads the built VST3 with JUCE's own hosting code, as a host application would, and checks
// what such a host sees. Nothing of the product's code is linked into this binary.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/TemporaryHome.h"
#include "support/ParameterTable.h"

namespace
{
class Vst3HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The plug-in lists the user's preset folder when it is made; it must not see the real one.
        home = std::make_unique<tolvakor::testing::TemporaryHome>();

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
        home.reset();
    }

    static std::unique_ptr<tolvakor::testing::TemporaryHome> home;
    static juce::PluginDescription description;
    static std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::PluginDescription Vst3HostTest::description;
std::unique_ptr<juce::AudioPluginInstance> Vst3HostTest::instance;
std::unique_ptr<tolvakor::testing::TemporaryHome> Vst3HostTest::home;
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
    using namespace tolvakor::testing;
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    const auto& rows = layoutTable();
    // JUCE's VST3 wrapper may append its own bypass parameter after ours.
    ASSERT_GE (params.size(), static_cast<int> (rows.size()));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto* p = params[static_cast<int> (i)];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_TRUE (p->isAutomatable());

        juce::String expectedDefault;
        switch (row.kind)
        {
            case Kind::floating:
                expectedDefault = row.decimals == 0
                                      ? juce::String (juce::roundToInt (row.defaultValue))
                                      : juce::String (static_cast<double> (row.defaultValue), row.decimals);
                break;
            case Kind::choice:
                expectedDefault = row.choices[static_cast<size_t> (row.defaultValue)];
                break;
            case Kind::boolean:
                expectedDefault = row.defaultValue > 0.5f ? "On" : "Off";
                break;
            case Kind::integer:
                expectedDefault = juce::String (juce::roundToInt (row.defaultValue));
                break;
        }
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), expectedDefault);
    }
}

TEST_F (Vst3HostTest, ShowsTheThirtyFourFactoryPresetsAsPrograms)
{
    ASSERT_NE (instance, nullptr);
    const char* const names[] = {
        "Init",           "Bylines",           "Byzorak",      "Come Back Around", "DRASK IT IN",
        "Go Away",        "Kickfinger",        "Megalomania",  "Pentadeux",        "Receive This",
        "Saw it All",     "Spies",             "Swine",        "Think I Got It",   "Uhh what right",
        "Unikicker",      "Whamp",             "Wire Brush",   "BibidiBass",       "BoomPluck",
        "BooWa",          "Bouncy Bendy",      "Buzz Bend",    "Da Sub",           "DaSub2",
        "DooWa",          "Filt Drask Unison", "Garage Door",  "Offstab Bass",     "Open Up",
        "Punchy",         "Ready2Rumble",      "SubWa",        "WetNap",
    };

    ASSERT_EQ (instance->getNumPrograms(), static_cast<int> (std::size (names)));
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_EQ (instance->getProgramName (i), names[i]) << i;

    instance->setCurrentProgram (4);
    EXPECT_EQ (instance->getCurrentProgram(), 4);
    instance->setCurrentProgram (0);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

namespace juce
{
// JUCE's own message pump step (not in its public headers without modal loops): dispatches one
// pending message, or returns at once when none is waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

TEST_F (Vst3HostTest, OpensAndClosesItsEditorTwentyTimesWhileAudioRuns)
{
#if defined(__SANITIZE_THREAD__)
    // Instrumented, the whole editor with its live glows runs its timers so slowly that the
    // openings take minutes on two cores. Under the sanitizer the editor still reads the real
    // processor and its running meter thread in the in-process editor tests.
    GTEST_SKIP() << "too slow under ThreadSanitizer";
#endif
    constexpr int editorOpenings = 20;
    ASSERT_NE (instance, nullptr);
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the editor needs a display";

    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    // The host's audio thread plays a held note the whole time, one block per block's duration
    // as a sound card asks for them. Flat out it would starve the editor's thread (and the
    // meter thread would analyse far more than real time), which under a sanitizer on two
    // cores takes the test past its time limit.
    std::atomic<bool> playing {true};
    std::atomic<int> blocks {0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 512);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, 0.9f), 0);
            const auto blockDuration = std::chrono::microseconds (512 * 1000000 / 48000);
            auto due = std::chrono::steady_clock::now();
            while (playing)
            {
                buffer.clear();
                instance->processBlock (buffer, midi);
                midi.clear();
                ++blocks;
                due += blockDuration;
                std::this_thread::sleep_until (due);
            }
        });

    auto pump = []
    {
        for (int i = 0; i < 20 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    };

    for (int i = 0; i < editorOpenings; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump();
        // The plug-in's own editor opens at its design size.
        EXPECT_EQ (editor->getWidth(), 1711) << i;
        EXPECT_EQ (editor->getHeight(), 1077) << i;
        editor->setVisible (false);
        editor.reset();
        pump();
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << i;
    }

    playing = false;
    audio.join();
    EXPECT_GT (blocks.load(), 20);
    instance->releaseResources();
}
