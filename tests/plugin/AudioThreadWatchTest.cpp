#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <mutex>

using tolvakor::testing::ScopedAudioThreadWatch;

// The no-allocation and no-lock proofs elsewhere are only worth something if the watch
// really sees allocations and locks.
TEST (AudioThreadWatch, SeesHeapAllocationsAndMutexLocks)
{
    std::mutex mutex;
    ScopedAudioThreadWatch watch;

    auto owned = std::make_unique<std::vector<int>> (100);
    juce::String text ("a string long enough to need the heap");
    text << " and more";
    { std::lock_guard<std::mutex> lock (mutex); }
    juce::CriticalSection section;
    { const juce::ScopedLock lock (section); }

    EXPECT_GE (watch.allocations(), 2);
    EXPECT_GE (watch.locks(), 2);
}

TEST (AudioThreadWatch, IgnoresOtherThreads)
{
    ScopedAudioThreadWatch watch;
    std::thread other ([] { auto v = std::make_unique<std::vector<int>> (10); });
    const auto before = watch.allocations();
    other.join();
    // std::thread itself allocates its state on this thread; the vector inside does not count.
    EXPECT_LE (watch.allocations() - before, 0);
}

TEST (AudioThreadWatch, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), 200);

    ScopedAudioThreadWatch watch;
    for (int block = 0; block < 100; ++block)
        processor.processBlock (buffer, midi);

    EXPECT_EQ (watch.allocations(), 0);
    EXPECT_EQ (watch.locks(), 0);
}
