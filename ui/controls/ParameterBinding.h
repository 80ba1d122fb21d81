#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tolvakor::ui
{
// Binds a control to the parameter `id` of `state`: `parameter` is set (null when the state has
// no such parameter, and then there is no attachment) and the returned attachment reports every
// value to `show`, the current one at once.
inline std::unique_ptr<juce::ParameterAttachment>
bindParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id,
               juce::RangedAudioParameter*& parameter, std::function<void (float)> show)
{
    parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter == nullptr)
        return {};
    auto attachment =
        std::make_unique<juce::ParameterAttachment> (*parameter, std::move (show), nullptr);
    attachment->sendInitialUpdate();
    return attachment;
}
} // namespace tolvakor::ui
