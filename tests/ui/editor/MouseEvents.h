#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::testing
{
// A synthetic mouse event on a component, in its local coordinates, as the framework would
// deliver it: no window or real pointer is needed.
inline juce::MouseEvent
mouseEvent (juce::Component& c, juce::Point<float> local, juce::Point<float> downAt,
            juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            local,
            modifiers,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &c,
            &c,
            juce::Time::getCurrentTime(),
            downAt,
            juce::Time::getCurrentTime(),
            clicks,
            local != downAt};
}

inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at)
{
    return mouseEvent (c, at, at);
}
} // namespace tolvakor::testing
