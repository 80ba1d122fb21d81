/*
 * Builds real StandaloneWindow objects around the plug-in and checks their layout, placement,
 * saved state and sound path. The window reads its position and the processor state from a
 * property set it is handed and writes back to it, so tests fill the set before making a window or
 * inspect it after one has closed. Display areas are passed in as plain rectangles, which makes
 * the placement results independent of the screen the tests run on. For sound, a fake device
 * prepares the holder's player and the test itself plays the part of the audio callback.
 */
#include "standalone/StandaloneWindow.h"
#include "standalone/SettingsFile.h"
#include "support/SilentProcessor.h"
#include "support/WindowManagerAtoms.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using tolvakor::standalone::StandaloneWindow;
using Rect = juce::Rectangle<int>;

// A processor with a chosen set of output buses, for the settings dialog's channel rule.
class BusProcessor final : public tolvakor::testing::SilentProcessor
{
public:
    using Buses = BusesProperties;
    // The layout goes straight to the base class, so a test can pick none, one or several output
    // buses.
    explicit BusProcessor (const Buses& buses)
        : SilentProcessor (buses)
    {
    }
};

// A sound card as the framework's player sees it: 48 kHz, 512-sample blocks, stereo out.
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice()
        : juce::AudioIODevice ("fake", "fake")
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"L", "R"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    // An empty string is the framework's way of reporting that opening succeeded.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        return {};
    }
    void close() override {}
    bool isOpen() override { return true; }
    // Nothing is started, so no audio thread exists and blocks are rendered only when a test calls
    // the player.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 sets bits 0 and 1, the channels named L and R above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

class StandaloneWindowTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the variables are in place before any
    // window creates its holder.
    static void SetUpTestSuite()
    {
        // The holder opens a device: keep JACK from starting or joining a server of its own.
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
        ::setenv ("JACK_DEFAULT_SERVER", "tolvakor-tests-no-server", 1);
    }

    // Holds the shared look and feel for the whole test, so it outlives the windows made in the
    // test body.
    juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    // Handed to windows by pointer. As a fixture member it outlives them, and values written on
    // closing can still be read.
    juce::PropertySet settings;

    std::unique_ptr<StandaloneWindow> makeWindow()
    {
        return std::make_unique<StandaloneWindow> (
            "Tolvakor", lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId),
            &settings);
    }

    // Looks at the window's direct children only, so text buttons inside the editor do not count.
    static bool anyTextButtonVisible (const juce::Component& window)
    {
        for (auto* child : window.getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr && child->isVisible())
                return true;
        return false;
    }
};

TEST (MenuButtonPlacement, staysThreePixelsInsideTheRightBorderAtEveryWidth)
{
    const juce::BorderSize<int> border (1);
    for (const int width : {120, 436, 800, 1711, 2567})
    {
        // The glyph row ends 12 pixels from the border and sits centred in the button, which
        // reaches (30 - 12) / 2 = 9 pixels further and leaves 3. At width 436 the right edge is
        // 436 - 1 - 3 = 432. With height 26 the overhang is 7, so the button ends 5 pixels from
        // the edge.
        const auto bounds = StandaloneWindow::menuButtonBounds (width, 30, border);
        EXPECT_EQ (bounds.getRight(), width - 1 - 3) << width;
        EXPECT_EQ (bounds.getY(), 1) << width;
        EXPECT_EQ (bounds.getWidth(), 30);
        EXPECT_EQ (bounds.getHeight(), 30);
    }

    // Other title-bar heights keep the button square and centre its 12-pixel glyph row the same
    // way.
    EXPECT_EQ (StandaloneWindow::menuButtonBounds (500, 26, juce::BorderSize<int> (0)),
               juce::Rectangle<int> (500 - 26 - 12 + 7, 0, 26, 26));
}

TEST (SettingsDialogChannels, followTheFirstOutputBus)
{
    using Buses = BusProcessor::Buses;
    const BusProcessor none (Buses {});
    const BusProcessor mono (Buses().withOutput ("Out", juce::AudioChannelSet::mono(), true));
    // The second bus is switched off and must not influence the count, which comes from the first
    // bus alone.
    const BusProcessor stereo (Buses()
                                   .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                                   .withOutput ("Aux", juce::AudioChannelSet::stereo(), false));

    struct Case
    {
        const juce::AudioProcessor* processor;
        int channels;
    };
    // Without a processor, or with one that has no output bus, the answer falls back to stereo.
    const Case cases[] = {{nullptr, 2}, {&none, 2}, {&mono, 1}, {&stereo, 2}};
    for (const auto& c : cases)
        EXPECT_EQ (StandaloneWindow::settingsOutputChannels (c.processor), c.channels);
}

TEST_F (StandaloneWindowTest, hasItsOwnTitleBarWithButtonsOnTheLeftAndNoOptionsButton)
{
    auto window = makeWindow();
    EXPECT_EQ (window->getTitleBarHeight(), 30);
    EXPECT_EQ (window->getName(), "Tolvakor");
    EXPECT_FALSE (anyTextButtonVisible (*window));

    ASSERT_NE (window->getCloseButton(), nullptr);
    ASSERT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    // The order is close then minimise, and the check below keeps both in the left half of the
    // bar.
    EXPECT_LT (window->getCloseButton()->getX(), window->getMinimiseButton()->getX());
    EXPECT_LT (window->getMinimiseButton()->getRight(), window->getWidth() / 2);

    EXPECT_TRUE (window->menuButton.isVisible());
    EXPECT_EQ (window->menuButton.getName(), "menu");
    EXPECT_TRUE (window->menuButton.getTooltip().isEmpty());

    // Resizing lays the window out again, which must neither bring a text button back nor leave
    // the menu button at its old place.
    for (const int width : {300, 640, 1200})
    {
        window->setSize (width, 500);
        EXPECT_FALSE (anyTextButtonVisible (*window)) << width;
        EXPECT_EQ (window->menuButton.getRight(),
                   window->getWidth() - window->getBorderThickness().getRight() - 3)
            << width;
    }
}

TEST_F (StandaloneWindowTest, tallerTitleBarLeavesTheEditorAtItsOwnSize)
{
    juce::Point<int> ownSize;
    {
        // A bare processor and editor, without any window, give the reference size. The block ends
        // before the window is made, so the two never exist together.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ownSize = {editor->getWidth(), editor->getHeight()};
        // The processor must drop its pointer to the active editor before the editor is destroyed,
        // which happens first at the end of this block.
        processor->editorBeingDeleted (editor.get());
    }

    auto window = makeWindow();
    auto* processor = window->getAudioProcessor();
    ASSERT_NE (processor, nullptr);
    auto* editor = processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), ownSize.x);
    EXPECT_EQ (editor->getHeight(), ownSize.y);

    const auto border = window->getBorderThickness();
    EXPECT_EQ (window->getHeight(), ownSize.y + 30 + border.getTopAndBottom());
}

TEST_F (StandaloneWindowTest, opensFittedToItsDisplayAndFullyOnIt)
{
    struct Case
    {
        Rect area;
        int editorWidth;
    };
    // The default scale's editor is 1711 x 1077; the window adds the title bar and border.
    const Case cases[] = {
        {{0, 0, 1920, 1200}, 1711},
        {{0, 0, 1920, 1080}, 1656},
        {{0, 0, 1366, 768}, 1161},
        {{1920, 0, 1366, 768}, 1161},
    };
    for (const auto& c : cases)
    {
        auto window = makeWindow();
        window->openOn ({c.area});
        const auto* editor = window->getAudioProcessor()->getActiveEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.editorWidth) << c.area.toString();
        EXPECT_TRUE (c.area.contains (window->getBounds()))
            << c.area.toString() << " " << window->getBounds().toString();
        const auto border = window->getBorderThickness();
        // Fitting may scale the editor only; title bar and borders keep their full size, so the
        // window wraps the editor exactly.
        EXPECT_EQ (window->getHeight(), editor->getHeight() + 30 + border.getTopAndBottom());
        EXPECT_EQ (window->getWidth(), editor->getWidth() + border.getLeftAndRight());
    }
}

TEST_F (StandaloneWindowTest, aRestoredPositionStaysOnScreenWithItsTitleBar)
{
    const Rect screen (0, 0, 1920, 1200);
    // The window at the default scale is 1719 x 1115 (title bar 30, borders 4).
    struct Case
    {
        int x, y;
        juce::Point<int> expected;
    };
    // The last row moves to the largest position that still fits: 1920 - 1719 = 201 and 1200 -
    // 1115 = 85. The axes are corrected separately, so the third row keeps its y of 60.
    const Case cases[] = {
        {50, 40, {50, 40}},    // on the display: kept
        {100, -900, {100, 0}}, // title bar above the display
        {-3000, 60, {0, 60}},  // far to the left
        {600, 500, {201, 85}}, // hanging over the bottom right: moved fully on
    };
    for (const auto& c : cases)
    {
        // Both values are set before the window is made, and again for each row, because a closing
        // window stores its own position under the same keys.
        settings.setValue ("windowX", c.x);
        settings.setValue ("windowY", c.y);
        auto window = makeWindow();
        window->openOn ({screen});
        EXPECT_EQ (window->getPosition(), c.expected) << c.x << ", " << c.y;
        EXPECT_TRUE (screen.contains (window->getBounds()));
    }
}

TEST_F (StandaloneWindowTest, aResetEditorIsFittedAndPlacedWhereTheWindowIs)
{
    const Rect laptop (0, 0, 1366, 768);
    auto window = makeWindow();
    window->openOn ({laptop});
    window->setTopLeftPosition (150, 60);
    window->resetToDefaultState(); // the new editor opens at the default scale
    // The reset editor is 1711 x 1077 again, too tall for this display, so placing has to shrink
    // it as opening did. The current position is passed on, and is corrected only as far as the
    // display requires.
    window->placeOn ({laptop}, window->getPosition());
    EXPECT_TRUE (laptop.contains (window->getBounds())) << window->getBounds().toString();
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor()->getWidth(), 1161);
}

TEST_F (StandaloneWindowTest, resetBuildsAFreshProcessorAndForgetsTheSavedState)
{
    auto window = makeWindow();
    // Stored after the window exists, so this text is never offered to the processor for decoding;
    // it only has to be gone after the reset.
    settings.setValue ("filterState", "saved");
    const auto* before = window->getAudioProcessor();

    window->resetToDefaultState();

    EXPECT_NE (window->getAudioProcessor(), nullptr);
    EXPECT_NE (window->getAudioProcessor()->getActiveEditor(), nullptr);
    // The key itself must be removed. An empty value left behind would still count as contained.
    EXPECT_FALSE (settings.containsKey ("filterState"));
    (void) before;
}

TEST_F (StandaloneWindowTest, closingRemembersThePositionAndTheProcessorRunsWithoutADevice)
{
    {
        auto window = makeWindow();
        window->setTopLeftPosition (140, 80);
        // Without a sound card or JACK server the processor is never prepared; it still has its
        // state to save.
        window->pluginHolder->savePluginState();
        EXPECT_TRUE (settings.getValue ("filterState").isNotEmpty());
    }
    // Checked after the window's scope has ended, since closing is what stores the position. The
    // default of -1 tells a missing key from a stored one.
    EXPECT_EQ (settings.getIntValue ("windowX", -1), 140);
    EXPECT_EQ (settings.getIntValue ("windowY", -1), 80);
}
// The holder restores "filterState" from the settings file as the application starts: a value
// its decoder cannot take leaves the processor as it was made, a good one restores the state.
TEST_F (StandaloneWindowTest, aSavedStateIsRestoredOnlyWhenItCanBeDecoded)
{
    juce::MemoryBlock initial, changed;
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        processor->getStateInformation (initial);
        // Moves one parameter, so that the second snapshot differs from the first.
        processor->getParameters()[3]->setValueNotifyingHost (0.9f);
        processor->getStateInformation (changed);
    }
    // Without a difference the cases below could not tell a restored state from an untouched one.
    ASSERT_NE (initial, changed);

    struct Case
    {
        juce::String saved;
        // A reference to one of the two blocks above, which outlive the table.
        const juce::MemoryBlock& expected;
    };
    const Case cases[] = {
        {"-1.ABCD", initial},
        {"2000000000.ABCD", initial},
        {changed.toBase64Encoding().dropLastCharacters (2), initial},
        {changed.toBase64Encoding(), changed},
    };

    const juce::TemporaryFile file (".settings");
    for (const auto& c : cases)
    {
        juce::XmlElement document ("PROPERTIES");
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", c.saved);
        ASSERT_TRUE (file.getFile().replaceWithText (document.toString()));

        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        // Declared before the window, and so destroyed after it: the window holds a pointer to
        // these settings until it closes.
        tolvakor::standalone::SettingsFile saved (file.getFile(), options);
        StandaloneWindow window (
            "Tolvakor", lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId),
            &saved);

        juce::MemoryBlock state;
        // The processor is asked for its state again, so the comparison covers what was really
        // applied and not just what was decoded.
        window.getAudioProcessor()->getStateInformation (state);
        EXPECT_TRUE (state == c.expected) << c.saved.substring (0, 20).toStdString();
    }
}

TEST_F (StandaloneWindowTest, aNoteFromAnEnabledMidiInputSoundsThroughThePlayer)
{
    // The device manager hands every message of every enabled MIDI input to the holder's
    // player, exactly as this test does; the next audio callback places it in the block.
    auto window = makeWindow();
    auto& player = window->pluginHolder->player;
    FakeDevice device;
    // Stands in for a device start: the player takes 48 kHz and 512 samples from the fake device
    // and prepares the processor with them.
    player.audioDeviceAboutToStart (&device);

    juce::AudioBuffer<float> out (2, 512);
    // Returns the root mean square over both channels: each block adds 2 x 512 = 1024 samples. The
    // finite check is gathered over all samples and tested once, so a bad block does not flood the
    // output.
    auto render = [&] (int blocks)
    {
        double sum = 0.0;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            // Cleared before each callback, so sound from the previous block cannot be measured
            // twice.
            out.clear();
            player.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2,
                                                     512, {});
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const auto x = static_cast<double> (out.getSample (ch, i));
                    finite = finite && std::isfinite (x);
                    sum += x * x;
                }
        }
        EXPECT_TRUE (finite);
        return std::sqrt (sum / (blocks * 1024.0));
    };

    EXPECT_LT (render (8), 1.0e-4) << "silent before any note";

    // Incoming messages need a time stamp in seconds on the framework's millisecond clock, because
    // the player uses it to place them within a block.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    player.handleIncomingMidiMessage (nullptr,
                                      juce::MidiMessage::noteOn (1, 36, 0.8f).withTimeStamp (now));
    // 20 blocks are 10240 samples, about 213 ms at 48 kHz, which leaves the note time to rise
    // above the threshold.
    EXPECT_GT (render (20), 1.0e-3) << "the note sounds";

    // The device was declared after the window and is destroyed first, so the player has to let go
    // of it here.
    player.audioDeviceStopped();
}
} // namespace
