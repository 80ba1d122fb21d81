#include "presets/AppData.h"

namespace tolvakor::appData
{
juce::File directory()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    // On macOS the framework's location is ~/Library; applications keep their data one level down.
    base = base.getChildFile ("Application Support");
#endif
    return base.getChildFile ("Kelvanmoor").getChildFile ("Tolvakor");
}
} // namespace tolvakor::appData
