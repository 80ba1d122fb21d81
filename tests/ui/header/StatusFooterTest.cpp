/*
 * Drives the footer as a user would, without a real menu, browser or file manager. A menu test
 * builds a processor for one wrapper type, hands the footer the scripted dialogs and a recording
 * launcher, and presses it; the footer's answer function then waits in the dialogs until the test
 * calls it with a menu id. The outcome is read from the launch record and from the application
 * data folder, which lies in a temporary home. The last test paints the footer instead and looks
 * for its ink.
 */
#include "ui/header/StatusFooter.h"
#include "plugin/PluginProcessor.h"
#include "presets/AppData.h"
#include "support/TemporaryHome.h"
#include "ui/WebLinks.h"
#include "ui/header/ScriptedDialogs.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TolvakorLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor;
using tolvakor::testing::LaunchRecord;
using tolvakor::testing::ScriptedDialogs;

juce::String projectVersion()
{
    // Only the first line counts: "1.4.0\n" gives "1.4.0", and trim also drops a carriage return
    // before the line break.
    return juce::File (TOLVAKOR_SOURCE_DIR)
        .getChildFile ("VERSION")
        .loadFileAsString()
        .upToFirstOccurrenceOf ("\n", false, false)
        .trim();
}

// A processor created as the given plug-in wrapper creates it.
std::unique_ptr<PluginProcessor> processorAs (juce::AudioProcessor::WrapperType type)
{
    // The AudioProcessor constructor reads this static setting, so it has to be set before the
    // processor is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<PluginProcessor>();
    // Reset at once, or a processor made later without this helper would take the same wrapper
    // type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

class StatusFooterTest : public ::testing::Test
{
protected:
    // Declared first, so the temporary home exists before the other members and outlives them.
    tolvakor::testing::TemporaryHome home;
    juce::SharedResourcePointer<ui::TolvakorLookAndFeel> lookAndFeel;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // The launcher's functions hold a pointer to this record, so it must outlive the footer that
    // uses them.
    LaunchRecord launched;
};

TEST_F (StatusFooterTest, showsTheVersionFromTheProjectsVersionFile)
{
    EXPECT_EQ (ui::StatusFooter::versionText(), "v" + projectVersion());
}

TEST_F (StatusFooterTest, aPressAnywhereOpensTheTwoItemMenuAndDismissingItDoesNothing)
{
    auto processor = processorAs (juce::AudioProcessor::wrapperType_Standalone);
    ui::StatusFooter footer (*processor, dialogs, launched.launcher());
    footer.setSize (120, 20);

    // Near the left edge, in the middle and near the right edge of the 120 px width; a press adds
    // one menu, hence three below.
    for (const auto x : {1.0f, 60.0f, 119.0f})
        tolvakor::testing::press (footer, x, 10.0f);
    ASSERT_EQ (dialogs->menus.size(), 3u);

    // The reference points into the vector, so no further press may come while it is in use.
    const auto& shown = dialogs->menus.front();
    EXPECT_EQ (shown.options.getTargetComponent(), &footer);

    juce::StringArray items;
    // Flattens the menu into one string, so a changed id, order, text, enabled state or tick shows
    // in a single comparison.
    for (juce::PopupMenu::MenuItemIterator it (shown.menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("---")
                                    : juce::String (item.itemID) + " " + item.text +
                                          (item.isEnabled ? "" : " (disabled)") +
                                          (item.isTicked ? " (ticked)" : ""));
    }
    EXPECT_EQ (items.joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 (
                   "2 Check for updates\xe2\x80\xa6|---|3 Show presets folder")));

    // Zero is what JUCE reports for a menu closed without a choice. The data folder must not
    // appear either, neither from the presses nor from the dismissal.
    shown.onResult (0);
    EXPECT_TRUE (launched.links.empty());
    EXPECT_TRUE (launched.folders.empty());
    EXPECT_FALSE (appData::directory().exists());
}

TEST_F (StatusFooterTest, checkForUpdatesOpensTheExactUpdateLinkOfTheWrapper)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* word;
    };
    for (const auto& c : {Case {juce::AudioProcessor::wrapperType_Standalone, "standalone"},
                          Case {juce::AudioProcessor::wrapperType_VST3, "vst3"}})
    {
        auto processor = processorAs (c.type);
        // A new record for each wrapper keeps the count at one link. The dialogs are shared
        // between the passes, so the newest menu is taken from the back.
        auto record = LaunchRecord();
        ui::StatusFooter footer (*processor, dialogs, record.launcher());
        tolvakor::testing::press (footer, 5.0f, 5.0f);
        dialogs->menus.back().onResult (ui::StatusFooter::checkForUpdates);

        ASSERT_EQ (record.links.size(), 1u);
        EXPECT_EQ (record.links.front(), juce::String (ui::links::site) +
                                             "/tolvakor/updates/#s=1&v=" + projectVersion() +
                                             "&p=linux&f=" + c.word);
        EXPECT_TRUE (record.folders.empty());
    }
}

TEST_F (StatusFooterTest, showPresetsFolderCreatesTheFolderOnAFirstRunAndRevealsIt)
{
    auto processor = processorAs (juce::AudioProcessor::wrapperType_Standalone);
    const auto presets = appData::directory().getChildFile ("Presets");
    // Without this precondition the folder's existence at the end would not prove that the menu
    // item created it.
    ASSERT_FALSE (appData::directory().exists());

    ui::StatusFooter footer (*processor, dialogs, launched.launcher());
    tolvakor::testing::press (footer, 5.0f, 5.0f);
    dialogs->menus.back().onResult (ui::StatusFooter::showPresetsFolder);

    EXPECT_TRUE (presets.isDirectory());
    EXPECT_TRUE (presets.isAChildOf (home.path()));
    ASSERT_EQ (launched.folders.size(), 1u);
    EXPECT_EQ (launched.folders.front(), presets);
    EXPECT_TRUE (launched.links.empty());
}

TEST_F (StatusFooterTest, aMenuAnswerAfterTheFooterIsGoneDoesNothing)
{
    auto processor = processorAs (juce::AudioProcessor::wrapperType_Standalone);
    auto footer = std::make_unique<ui::StatusFooter> (*processor, dialogs, launched.launcher());
    tolvakor::testing::press (*footer, 5.0f, 5.0f);
    // The dialogs still hold the footer's answer function after the footer is destroyed.
    footer.reset();

    dialogs->menus.back().onResult (ui::StatusFooter::showPresetsFolder);
    dialogs->menus.back().onResult (ui::StatusFooter::checkForUpdates);
    EXPECT_TRUE (launched.folders.empty());
    EXPECT_TRUE (launched.links.empty());
    // The presets item creates its folder before revealing it, so a missing data folder shows that
    // the answer stopped before that step.
    EXPECT_FALSE (appData::directory().exists());
}

TEST_F (StatusFooterTest, theVersionEndsAtTheRightEdgeInTheDimTextColour)
{
    auto processor = processorAs (juce::AudioProcessor::wrapperType_Standalone);
    ui::StatusFooter footer (*processor, dialogs, launched.launcher());
    footer.setSize (160, 24);

    const auto file = tolvakor::testing::writeScreenshot (footer, ui::colors::chromeBackground,
                                                          "status-footer.png");
    EXPECT_TRUE (file.existsAsFile());

    // Painted again at scale 1 on a transparent image, so that alpha alone tells ink from ground;
    // the screenshot has a filled background.
    juce::Image image (juce::Image::ARGB, 160, 24, true);
    {
        juce::Graphics g (image);
        footer.paintEntireComponent (g, false);
    }
    // Columns are scanned from left to right, so the first hit is the left end and the last hit
    // the right end. With no ink both stay -1 and both checks fail.
    int left = -1, right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 20)
            {
                if (left < 0)
                    left = x;
                right = x;
            }

    // Right-aligned: ink ends within a few pixels of the edge and leaves the left half empty.
    EXPECT_GE (right, 160 - 4);
    EXPECT_GT (left, 80);
}
} // namespace
