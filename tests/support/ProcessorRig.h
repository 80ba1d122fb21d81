#pragma once

#include "plugin/PluginProcessor.h"
#include "support/BlockRender.h"

#include <cmath>
#include <vector>

namespace tolvakor::testing
{
// A processor driven the way a host drives it: parameters set through the parameter objects,
// MIDI stamped at sample positions, audio rendered in blocks of a fixed size.
class ProcessorRig
{
public:
    using Event = TimedMidi;

    explicit ProcessorRig (double sampleRate = 48000.0, int blockSize = 64, bool prepare = true)
        : rate (sampleRate)
        , block (blockSize)
    {
        if (prepare)
            processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Renders n samples of the main output (left channel, and right into rightOut when given).
    std::vector<float> render (int n, const std::vector<Event>& events = {},
                               std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> left;
        left.reserve (static_cast<size_t> (n));
        renderInBlocks (processor, 2, n, block, events,
                        [&] (const juce::AudioBuffer<float>& buffer, int, int length)
                        {
                            const auto* l = buffer.getReadPointer (0);
                            left.insert (left.end(), l, l + length);
                            if (rightOut != nullptr)
                            {
                                const auto* r = buffer.getReadPointer (1);
                                rightOut->insert (rightOut->end(), r, r + length);
                            }
                        });
        return left;
    }

    // Sends messages at the start of a short block and renders it.
    void send (std::initializer_list<juce::MidiMessage> messages, int samples = 16)
    {
        std::vector<Event> events;
        for (const auto& m : messages)
            events.push_back ({0, m});
        render (samples, events);
    }

    Voice& voice() { return processor.synth.voice; }

    static juce::MidiMessage on (int note, float velocity = 1.0f)
    {
        return juce::MidiMessage::noteOn (1, note, velocity);
    }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
    static juce::MidiMessage cc (int number, int value)
    {
        return juce::MidiMessage::controllerEvent (1, number, value);
    }
    static juce::MidiMessage bend (int value) { return juce::MidiMessage::pitchWheel (1, value); }

    double rate;
    int block;
    PluginProcessor processor;
};

// The period of a periodic signal in samples, from the first strong peak of its normalised
// autocorrelation (refined by a parabola), searched between minLag and maxLag. The drask layer
// has no fundamental of its own, so the spectrum is no guide; its waveform still repeats once
// per cycle of the played note.
inline double periodOf (const std::vector<float>& x, size_t start, size_t length, int minLag,
                        int maxLag)
{
    auto r = [&] (int lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = start; i < start + length; ++i)
        {
            const double a = x[i], b = x[i + static_cast<size_t> (lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
    };
    std::vector<double> c (static_cast<size_t> (maxLag + 2), 0.0);
    double best = -2.0;
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        c[static_cast<size_t> (lag)] = r (lag);
        best = std::max (best, c[static_cast<size_t> (lag)]);
    }
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = c[static_cast<size_t> (lag - 1)], b = c[static_cast<size_t> (lag)],
                     d = c[static_cast<size_t> (lag + 1)];
        if (b >= 0.9 * best && b >= a && b >= d)
        {
            const double denom = a - 2.0 * b + d;
            return lag + (denom != 0.0 ? 0.5 * (a - d) / denom : 0.0);
        }
    }
    return 0.0;
}

inline double rms (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length && i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * static_cast<double> (x[i]);
    return std::sqrt (sum / static_cast<double> (length));
}
// The index of the first (last) sample that is not zero, or -1 for a silent render.
inline int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

inline int lastNonZero (const std::vector<float>& x)
{
    for (size_t i = x.size(); i-- > 0;)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}
} // namespace tolvakor::testing
