#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <utility>

// What one 256-sample block of the whole processor costs at 48 kHz with the factory defaults:
// with a note held, and long after the last note's release has died away. "coreShare" is the
// share of one core one instance needs for it in real time.

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void processorBlock (benchmark::State& state, bool playing, bool skipAtRest = true,
                     bool moving = false)
{
    PluginProcessor processor;
    processor.skipAtRest = skipAtRest;
    if (moving)
    {
        // What keeps moving in silence beyond the defaults: a free sine LFO into the cutoff and
        // the chorus sweep.
        const std::pair<const char*, float> settings[] = {
            {"lfoTrigger", 1.0f}, {"lfoShape", 3.0f}, {"lfoToCut", 12.0f}, {"chorusOn", 1.0f}};
        for (const auto& [id, value] : settings)
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), kBlock);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 33, 0.9f), 0);
    if (!playing)
        midi.addEvent (juce::MidiMessage::noteOff (1, 33), 1);
    processor.processBlock (buffer, midi);
    midi.clear();
    // Ten seconds: any release and every delay line have died away.
    for (int b = 0; b < static_cast<int> (10.0 * kRate) / kBlock; ++b)
        processor.processBlock (buffer, midi);

    const int restingBefore = processor.blocksAtRest;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // The share of the measured blocks that found the instance at rest.
    state.counters["atRest"] = static_cast<double> (processor.blocksAtRest - restingBefore) /
                               static_cast<double> (state.iterations());
    state.counters["coreShare"] = benchmark::Counter (
        static_cast<double> (kBlock) / kRate,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processorBlockPlaying (benchmark::State& state) { processorBlock (state, true); }
void processorBlockSilent (benchmark::State& state) { processorBlock (state, false); }
// The same silence through the whole per-sample loop, as before blocks at rest were skipped.
void processorBlockSilentLooping (benchmark::State& state) { processorBlock (state, false, false); }
void processorBlockSilentMoving (benchmark::State& state)
{
    processorBlock (state, false, true, true);
}
void processorBlockSilentMovingLooping (benchmark::State& state)
{
    processorBlock (state, false, false, true);
}
} // namespace

BENCHMARK (processorBlockPlaying)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorBlockSilent)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorBlockSilentLooping)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorBlockSilentMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorBlockSilentMovingLooping)->Unit (benchmark::kMicrosecond);
