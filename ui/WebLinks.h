#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvakor::ui::links
{
// The maker's web site, without a trailing slash. On Linux the framework hands a link to the
// browser through /bin/sh, inside double quotes, so the address holds no character a shell
// would read as anything but text.
inline constexpr const char* site = "https://kelvanmoor.com";

// The platform word of the update link.
#if JUCE_MAC
inline constexpr const char* platform = "mac";
#else
inline constexpr const char* platform = "linux";
#endif

// The product's page on the maker's site: the brand link's target.
inline juce::String productPage() { return juce::String (site) + "/tolvakor"; }

// The format word the update page reads from the link: "vst3", "au", "standalone" or "other".
inline juce::String formatWord (juce::AudioProcessor::WrapperType wrapperType)
{
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST3:
            return "vst3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "au";
        case juce::AudioProcessor::wrapperType_Standalone:
            return "standalone";
        default:
            return "other";
    }
}

// The update page with the version, platform and format in its fragment. Built without
// parsing: the framework's parser would escape the fragment's "=" and "&", and the page would
// no longer read its fields.
inline juce::URL updateLink (juce::AudioProcessor::WrapperType wrapperType)
{
    return juce::URL::createWithoutParsing (productPage() +
                                            "/updates/#s=1&v=" + JucePlugin_VersionString +
                                            "&p=" + platform + "&f=" + formatWord (wrapperType));
}
} // namespace tolvakor::ui::links
