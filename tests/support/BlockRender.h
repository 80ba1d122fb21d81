#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace tolvakor::testing
{
// A MIDI message stamped at a sample position from the start of a render.
struct TimedMidi
{
    int at;
    juce::MidiMessage message;
};

// Runs a processor over `total` samples the way a host does: in blocks of `blockSize` (the last
// one shorter), each handed the messages that fall inside it at their offsets. Messages are
// taken in time order, equal times in the order given; one stamped before the start arrives at
// the start of the first block. `beforeBlock (start, length)` runs before each block (parameter
// changes, a play head, a timer), `afterBlock (buffer, start, length)` right after it, with the
// block's output in the buffer's first `length` samples.
template <typename BeforeBlock, typename AfterBlock>
void renderInBlocks (juce::AudioProcessor& processor, int channels, int total, int blockSize,
                     std::vector<TimedMidi> messages, BeforeBlock&& beforeBlock,
                     AfterBlock&& afterBlock)
{
    std::stable_sort (messages.begin(), messages.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.at < b.at; });
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    size_t next = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        const int length = std::min (blockSize, total - start);
        buffer.setSize (channels, length, false, false, true);
        midi.clear();
        for (; next < messages.size() && messages[next].at < start + length; ++next)
            midi.addEvent (messages[next].message, std::max (0, messages[next].at - start));
        beforeBlock (start, length);
        processor.processBlock (buffer, midi);
        afterBlock (static_cast<const juce::AudioBuffer<float>&> (buffer), start, length);
    }
}

// The same without a hook before each block.
template <typename AfterBlock>
void renderInBlocks (juce::AudioProcessor& processor, int channels, int total, int blockSize,
                     std::vector<TimedMidi> messages, AfterBlock&& afterBlock)
{
    renderInBlocks (
        processor, channels, total, blockSize, std::move (messages), [] (int, int) {},
        std::forward<AfterBlock> (afterBlock));
}

// Appends the first `length` samples of each of the buffer's channels to `channels`.
inline void appendBlock (std::vector<std::vector<float>>& channels,
                         const juce::AudioBuffer<float>& buffer, int length)
{
    channels.resize (std::max (channels.size(), static_cast<size_t> (buffer.getNumChannels())));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        channels[static_cast<size_t> (c)].insert (channels[static_cast<size_t> (c)].end(), samples,
                                                  samples + length);
    }
}
} // namespace tolvakor::testing
