#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::testing
{
// Every parameter back at its default, so that tests sharing the processor start alike.
inline void resetParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto* p : state.processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}

// A test suite that shares one real processor: building it (wavetable, meter thread) is the
// slow part, and the controls only need its parameter state. Each test starts with every
// parameter at its default.
class ProcessorSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = std::make_unique<PluginProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }
    void SetUp() override { resetParameters (processor->apvts); }

    static juce::AudioProcessorValueTreeState& state() { return processor->apvts; }

    static inline std::unique_ptr<PluginProcessor> processor;
};

// Sets a parameter in its own units, as a host would.
inline void setParameter (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* parameter = state.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// A synthetic mouse event on `target`, at `position` in its coordinates, with the left button
// down plus `modifiers`.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    int modifiers = 0, int clicks = 1,
                                    juce::Point<float> downAt = {-1.0f, -1.0f})
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downAt.x < 0.0f ? position : downAt;
    return juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), position,
        juce::ModifierKeys (modifiers | juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, &target, &target, now, down, now, clicks, position != down);
}

// A press and release at one point, as one click.
inline void click (juce::Component& target, juce::Point<float> position, int modifiers = 0,
                   int clicks = 1)
{
    const auto e = mouseEvent (target, position, modifiers, clicks);
    target.mouseDown (e);
    target.mouseUp (e);
}

// Everything a host sees of one parameter: each value (normalised) and each gesture edge.
class HostRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind
        {
            value,
            begin,
            end
        } kind;
        float normalised;

        bool operator== (const Event& other) const
        {
            return kind == other.kind && (kind != value || normalised == other.normalised);
        }

        friend void PrintTo (const Event& e, std::ostream* out)
        {
            if (e.kind == value)
                *out << "value " << e.normalised;
            else
                *out << (e.kind == begin ? "begin" : "end");
        }
    };

    explicit HostRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostRecorder() override { parameter.removeListener (this); }

    std::vector<Event> events;

private:
    void parameterValueChanged (int, float newValue) override
    {
        events.push_back ({Event::value, newValue});
    }
    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back ({starting ? Event::begin : Event::end, 0.0f});
    }

    juce::AudioProcessorParameter& parameter;
};

// Paints a component and its children, alpha included, over the editor's background at a
// scale, as the editor would show it.
inline juce::Image renderComponent (juce::Component& component, float scale,
                                    juce::Colour background = juce::Colour (0xFF0C0C0Eu))
{
    const auto w =
        juce::jmax (1, juce::roundToInt (static_cast<float> (component.getWidth()) * scale));
    const auto h =
        juce::jmax (1, juce::roundToInt (static_cast<float> (component.getHeight()) * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Writes an image to build/screenshots/<name>.png for a person to look at.
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (TOLVAKOR_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}
} // namespace tolvakor::testing
