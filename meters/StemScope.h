#pragma once

#include <vector>

namespace tolvakor
{
// Triggered oscilloscope of the two path stems. Both stems are kept in rings of 32768
// samples. Each trace shows a window of F = 0.12 s (1536 to 16384 samples) reduced to 1536
// points, each the mean of its slice. The window is centred on a trigger found within the
// newest span = 0.04 s before the centre: the newest rising zero crossing of the sub stem, or
// when the sub is silent or never crosses, the last rise of the drask stem from below -10 %
// to above +10 % of its peak; without either the window simply ends at the newest samples.
// After stem samples were dropped, the traces stand still until F + span fresh samples have
// passed, so that the gap never shows. The samples read in the hop that notices the drop are
// not counted: they were mostly queued before the gap.
class StemScope
{
public:
    static constexpr int ringSize = 32768;
    static constexpr int tracePoints = 1536;

    StemScope();

    // Starts a hop: the received samples and their sums start from zero.
    void beginHop() noexcept;
    // Some stem samples were lost: freeze the traces for the window and the search span.
    void freeze (double sampleRate) noexcept;
    void append (const float* sub, const float* drask, int count) noexcept;

    int received() const noexcept { return receivedCount; }
    float rmsSub() const noexcept;
    float rmsDrask() const noexcept;

    // Writes the traces of this hop and returns true; while frozen, counts the hop's samples
    // off the freeze and returns false, leaving the traces to the caller.
    bool makeTraces (double sampleRate, float* subTrace, float* draskTrace) noexcept;

    // makeTraces in two steps, for a caller that does not always need the traces: the freeze's
    // count for this hop (true while frozen), then the traces of the rings as they are now.
    bool advanceFreeze() noexcept;
    void trace (double sampleRate, float* subTrace, float* draskTrace) const noexcept;
    bool frozen() const noexcept { return scopeFreeze > 0; }
    // Not frozen, and both rings end in silence longer than a window and its search span: the
    // traces are flat, and stay so while silence comes.
    bool showsOnlySilence (double sampleRate) const noexcept;

    static int windowLength (double sampleRate) noexcept;
    static int searchSpan (double sampleRate) noexcept;

private:
    int findTrigger (int window, int span) const noexcept;
    // The ring's samples from `from` on (any position, wrapped) as one run: in place, or copied
    // into the scratch buffer when they wrap around the ring's end.
    const float* run (const std::vector<float>& ring, std::vector<float>& scratch, int from,
                      int count) const noexcept;

    std::vector<float> subHistory, draskHistory;
    mutable std::vector<float> subScratch, draskScratch;
    int historyWrite = 0;
    // How many of the newest samples of both rings are zero (the rings start out silent).
    int silentTail = ringSize;
    int scopeFreeze = 0;
    bool freezeCountsFromNextHop = false;
    int receivedCount = 0;
    double subSquares = 0.0, draskSquares = 0.0;
};
} // namespace tolvakor
