find_package(JUCE 7.0.5 CONFIG REQUIRED)

# Definitions shared by every target that compiles JUCE's modules: Debian's JUCE ships no
# FLAC or Ogg sources, and the product needs neither a web view nor libcurl.
set(TOLVAKOR_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_VST3_CAN_REPLACE_VST2=0)
