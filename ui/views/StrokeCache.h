#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The rasterised strokes of recently drawn traces. A steady held note read by a triggered
// scope comes back, frame after frame, as one of a small set of bit-identical traces, and
// stroking the same trace into the same cleared rows gives the same pixels; so those rows are
// kept and copied back instead of stroked again. Entries are found by the trace's exact bits,
// and the least recently used go first once the rows kept pass a byte budget. A stroke lights
// a small part of its rows, so only their lit runs are kept: far less to copy in and out of
// memory the cache no longer holds, while the budget still counts the rows whole.
class StrokeCache
{
public:
    static constexpr int wavePoints = 1536;
    using Wave = std::array<float, wavePoints>;

    explicit StrokeCache (std::size_t budgetBytes = 16u << 20);

    // Copies the strokes of `wave` into the rows they covered of `trace` and `scratch` and
    // sets `rows` to them; false, touching nothing, when the wave was not stored for images of
    // this size.
    bool restore (const Wave& wave, juce::Image& trace, juce::Image& scratch,
                  juce::Range<int>& rows);

    // True, with the rows restore would copy into, when it would restore `wave` into these
    // images; it copies nothing.
    bool holds (const Wave& wave, const juce::Image& trace, const juce::Image& scratch,
                juce::Range<int>& rows) const;

    // Keeps the rows [rows) of both images as the strokes of `wave`.
    void store (const Wave& wave, const juce::Image& trace, const juce::Image& scratch,
                juce::Range<int> rows);

    void clear();

    std::size_t entries() const { return slots.size(); }
    std::size_t bytesHeld() const { return held; }

private:
    // Bytes [begin, end) of row y, some of them not zero; all bytes between runs are.
    struct Run
    {
        int y, begin, end;
    };
    struct Slot
    {
        std::uint64_t hash = 0;
        Wave wave {};
        int width = 0, height = 0;
        juce::Range<int> rows;
        // The runs of lit bytes of trace's rows, then those of scratch's, their bytes in turn.
        std::vector<Run> runs;
        std::size_t traceRuns = 0;
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0; // the bytes of both images' rows, as the budget counts them
        std::uint64_t lastUsed = 0;
    };

    static std::uint64_t hashOf (const Wave& wave);
    const Slot* find (const Wave& wave, std::uint64_t hash, int width, int height) const;
    Slot* find (const Wave& wave, std::uint64_t hash, int width, int height);
    // Whether the images are of the kind the kept rows are copied between.
    static bool fits (const juce::Image& trace, const juce::Image& scratch);
    static std::size_t rowBytes (const juce::Image& image);
    // Appends the lit runs of `rows` of the image to the slot's runs and bytes.
    void keepRuns (const juce::Image& image, juce::Range<int> rows, Slot& slot);
    // Writes `rows` of the image as the runs [run, end) leave them, zero elsewhere, the runs'
    // bytes read from `from` on; returns where they end.
    static const std::uint8_t* pasteRuns (juce::Image& image, juce::Range<int> rows, const Run* run,
                                          const Run* end, const std::uint8_t* from);

    std::vector<Slot> slots;
    // A row's lit blocks, a bit each.
    std::vector<std::uint64_t> litMasks;
    std::size_t budget;
    std::size_t held = 0;
    std::uint64_t clock = 0;
};
} // namespace tolvakor::ui
