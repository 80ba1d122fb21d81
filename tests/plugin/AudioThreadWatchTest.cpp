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
    {
        std::lock_guard<std::mutex> lock (mutex);
    }
    juce::CriticalSection section;
    {
        const juce::ScopedLock lock (section);
    }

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

// JUCE's containers allocate through the C allocator; the watch has to see that too.
TEST (AudioThreadWatch, SeesTheCAllocator)
{
    // Called through volatile pointers, so that the compiler cannot drop a pair it can see.
    void* (*volatile cMalloc) (std::size_t) = std::malloc;
    void* (*volatile cCalloc) (std::size_t, std::size_t) = std::calloc;
    void* (*volatile cRealloc) (void*, std::size_t) = std::realloc;

    ScopedAudioThreadWatch watch;
    void* a = cMalloc (64);
    void* b = cCalloc (4, 16);
    a = cRealloc (a, 4096);
    juce::HeapBlock<float> block (512);
    float* volatile escape = block.get(); // kept, so the block cannot be optimised away
    escape[0] = 1.0f;
    std::free (a);
    std::free (b);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
    EXPECT_GE (watch.allocations(), 4);
#endif
}

// The first block after a program change or a state restore meets parameters that all moved
// at once: every smoother ramps, every cached setting is remade, the unison count changes.
TEST (AudioThreadWatch, BlocksAfterAProgramChangeAndAStateRestoreAllocateNothing)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto blocksAllocateNothing = [&] (const char* after)
    {
        ScopedAudioThreadWatch watch;
        for (int block = 0; block < 8; ++block)
            processor.processBlock (buffer, midi);
        EXPECT_EQ (watch.allocations(), 0) << after;
        EXPECT_EQ (watch.locks(), 0) << after;
    };

    for (int program = 1; program < processor.getNumPrograms(); program += 5)
    {
        processor.setCurrentProgram (program);
        blocksAllocateNothing ("a program change");
    }
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    blocksAllocateNothing ("a state restore");
}
