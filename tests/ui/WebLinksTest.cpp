#include "ui/WebLinks.h"
#include "ui/SystemLauncher.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

// Characters that /bin/sh reads as more than text somewhere: the framework quotes a link in
// double quotes, but the site address stays clear of all of them, quoted or not.
const juce::String shellCharacters = " \t\r\n\"'`$\\;&|<>()*?[]{}!#~=%^,";

TEST (WebLinks, theSiteAddressIsAPlainSecureAddressWithoutATrailingSlash)
{
    const juce::String site (links::site);
    EXPECT_TRUE (site.startsWith ("https://")) << site;
    EXPECT_FALSE (site.endsWithChar ('/')) << site;
    EXPECT_TRUE (site.substring (8).isNotEmpty());
    EXPECT_FALSE (site.containsAnyOf (shellCharacters)) << site;
    EXPECT_TRUE (site.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                    ":/.-"))
        << site;
}

TEST (WebLinks, theProductPageIsTheSiteFollowedByTheProductWord)
{
    EXPECT_EQ (links::productPage(), juce::String (links::site) + "/tolvakor");
}

TEST (WebLinks, theUpdateLinkCarriesVersionPlatformAndFormatInItsFragmentUnescaped)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* word;
    };
    const Case cases[] = {
        {juce::AudioProcessor::wrapperType_Standalone, "standalone"},
        {juce::AudioProcessor::wrapperType_VST3, "vst3"},
        {juce::AudioProcessor::wrapperType_AudioUnit, "au"},
        {juce::AudioProcessor::wrapperType_AudioUnitv3, "other"},
        {juce::AudioProcessor::wrapperType_AAX, "other"},
        {juce::AudioProcessor::wrapperType_VST, "other"},
        {juce::AudioProcessor::wrapperType_Undefined, "other"},
    };

    // One source for the version: the project's VERSION file, as the build passed it on.
    const auto version = juce::File (TOLVAKOR_SOURCE_DIR)
                             .getChildFile ("VERSION")
                             .loadFileAsString()
                             .upToFirstOccurrenceOf ("\n", false, false)
                             .trim();
    ASSERT_TRUE (version.isNotEmpty());

    for (const auto& c : cases)
    {
        const auto link = links::updateLink (c.type);
        const auto expected = juce::String (links::site) + "/tolvakor/updates/#s=1&v=" + version +
                              "&p=linux&f=" + c.word;
        EXPECT_EQ (link.toString (true), expected);
        EXPECT_EQ (link.toString (false), expected);
    }

    // The framework puts the link inside double quotes for the shell: nothing in it may end the
    // quotes or be expanded inside them.
    const auto text = links::updateLink (juce::AudioProcessor::wrapperType_VST3).toString (true);
    EXPECT_FALSE (text.containsAnyOf ("\"$`\\\n\r")) << text;
    EXPECT_FALSE (text.containsAnyOf ("%")) << "escaped: " << text;
}

TEST (SystemLauncher, theSystemLauncherCanOpenBothKindsOfTarget)
{
    const auto launcher = SystemLauncher::system();
    EXPECT_TRUE (static_cast<bool> (launcher.openInBrowser));
    EXPECT_TRUE (static_cast<bool> (launcher.revealFolder));
    // A folder that is not there is not handed to the file manager.
    EXPECT_FALSE (launcher.revealFolder (juce::File ("/nonexistent-tolvakor-folder/x")));
}
} // namespace
