/*
 * Stores two stems in a pair of rings that share one write position, and derives from them a level
 * per hop and a pair of traces steadied by a trigger. A hop runs in order: beginHop clears the
 * sums, append fills the rings and adds to them, then the RMS readers and makeTraces (or
 * advanceFreeze and trace) use the result. Appending goes on during a freeze, so the rings are
 * current when drawing resumes. The const readers write to shared scratch buffers, so they must
 * not run at the same time as each other or as append.
 */
#include "meters/StemScope.h"
#include "meters/Silence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvakor
{
namespace
{
// Masking replaces a modulo only because ringSize is a power of two.
constexpr int ringMask = StemScope::ringSize - 1;
// Compared with the sub's peak but with the drask's threshold, so the drask's peak has to exceed
// 0.001 before it can trigger.
constexpr float audibleLevel = 0.0001f;
constexpr float draskTriggerFraction = 0.1f;

// Callers pass negative positions when a span reaches back past index 0; the unsigned conversion
// makes the mask wrap them, so -7580 becomes 25188.
inline int wrap (int position) noexcept
{
    return static_cast<int> (static_cast<unsigned> (position) & ringMask);
}

typedef float Four __attribute__ ((vector_size (16)));
typedef std::uint32_t FourBits __attribute__ ((vector_size (16)));

// The largest magnitude; the order it is gathered in cannot change it, so eight samples are
// taken at a time in two vectors.
float peakOver (const float* samples, int count) noexcept
{
    // Clears only the sign bit of each lane, which is the absolute value of a float.
    const FourBits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    Four a = {}, b = {};
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        Four x, y;
        std::memcpy (&x, samples + i, sizeof x);
        std::memcpy (&y, samples + i + 4, sizeof y);
        x = reinterpret_cast<Four> (reinterpret_cast<FourBits> (x) & magnitude);
        y = reinterpret_cast<Four> (reinterpret_cast<FourBits> (y) & magnitude);
        // The choice is made lane by lane. A comparison with NaN is false and keeps the old
        // maximum, as std::max does in the tail loop, so NaN samples are ignored.
        a = x > a ? x : a;
        b = y > b ? y : b;
    }
    float peak = 0.0f;
    for (int lane = 0; lane < 4; ++lane)
        peak = std::max ({peak, a[lane], b[lane]});
    for (; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// Some sample's magnitude is above `level`: the peak of one run of 256 at a time, so that a
// sounding stem is not read to its end.
bool anyAbove (const float* samples, int count, float level) noexcept
{
    constexpr int run = 256;
    for (int start = 0; start < count; start += run)
        if (peakOver (samples + start, std::min (run, count - start)) > level)
            return true;
    return false;
}
} // namespace

StemScope::StemScope()
    : subHistory (static_cast<size_t> (ringSize), 0.0f)
    , draskHistory (static_cast<size_t> (ringSize), 0.0f)
    , subScratch (static_cast<size_t> (ringSize), 0.0f)
    , draskScratch (static_cast<size_t> (ringSize), 0.0f)
{
}

// Needs count <= ringSize. A copied run lasts only until the next call with the same scratch
// buffer. For example, 7680 samples from -7580 start at 25188: 7580 are copied from there and the
// last 100 from the ring's start.
const float* StemScope::run (const std::vector<float>& ring, std::vector<float>& scratch, int from,
                             int count) const noexcept
{
    const int first = wrap (from);
    if (first + count <= ringSize)
        return ring.data() + first;
    const int head = ringSize - first;
    std::memcpy (scratch.data(), ring.data() + first, static_cast<size_t> (head) * sizeof (float));
    std::memcpy (scratch.data() + head, ring.data(),
                 static_cast<size_t> (count - head) * sizeof (float));
    return scratch.data();
}

int StemScope::windowLength (double sampleRate) noexcept
{
    return std::clamp (static_cast<int> (std::nearbyint (0.12 * sampleRate)), tracePoints, 16384);
}

// The cap keeps window plus span below ringSize, so a search never reaches samples already
// overwritten. At 48 kHz the window is 5760 and the span 1920.
int StemScope::searchSpan (double sampleRate) noexcept
{
    return std::min (static_cast<int> (std::nearbyint (0.04 * sampleRate)),
                     ringSize - 1 - windowLength (sampleRate));
}

void StemScope::beginHop() noexcept
{
    receivedCount = 0;
    subSquares = draskSquares = 0.0;
}

// Sets the count afresh instead of adding to it, so a second loss during a freeze restarts the
// wait, 7680 samples at 48 kHz.
void StemScope::freeze (double sampleRate) noexcept
{
    scopeFreeze = windowLength (sampleRate) + searchSpan (sampleRate);
    freezeCountsFromNextHop = true;
}

void StemScope::append (const float* sub, const float* drask, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto at = static_cast<size_t> (historyWrite);
        subHistory[at] = sub[i];
        draskHistory[at] = drask[i];
        historyWrite = (historyWrite + 1) & ringMask;
        subSquares += static_cast<double> (sub[i]) * static_cast<double> (sub[i]);
        draskSquares += static_cast<double> (drask[i]) * static_cast<double> (drask[i]);
    }
    receivedCount += count;
    // One sounding sample in either block resets the count to 0, even if the block ends in zeros,
    // so the tail may be understated but not overstated. The cap stops it growing without limit
    // and still lies above the largest window plus span.
    silentTail = isSilence (sub, count) && isSilence (drask, count)
                     ? std::min (silentTail + std::max (count, 0), ringSize)
                     : 0;
}

bool StemScope::showsOnlySilence (double sampleRate) const noexcept
{
    return !frozen() && silentTail >= windowLength (sampleRate) + searchSpan (sampleRate);
}

float StemScope::rmsSub() const noexcept
{
    return receivedCount > 0 ? static_cast<float> (std::sqrt (subSquares / receivedCount)) : 0.0f;
}

float StemScope::rmsDrask() const noexcept
{
    return receivedCount > 0 ? static_cast<float> (std::sqrt (draskSquares / receivedCount)) : 0.0f;
}

int StemScope::findTrigger (int window, int span) const noexcept
{
    const int w = historyWrite;
    const int h = window / 2;
    // The latest centre whose right half has already been received. Triggers lie in c0 - span..c0;
    // at 48 kHz that is 4800 to 2880 samples before the write position.
    const int c0 = w - h;
    const int searchedFrom = w - 2 * h - span;
    const int searchedCount = 2 * h + span;

    // Every position read below lies in the searched span.
    const float* subRun = run (subHistory, subScratch, searchedFrom, searchedCount);
    const float* draskRun = run (draskHistory, draskScratch, searchedFrom, searchedCount);
    const auto sub = [&] (int p) { return subRun[p - searchedFrom]; };
    const auto drask = [&] (int p) { return draskRun[p - searchedFrom]; };

    // Goes from newest to oldest, so the first crossing found is the newest. An audible sub
    // without a crossing falls through to the drask.
    if (anyAbove (subRun, searchedCount, audibleLevel))
        for (int d = c0; d >= c0 - span; --d)
            if (sub (d - 1) < 0.0f && sub (d) >= 0.0f)
                return d;

    const float threshold = draskTriggerFraction * peakOver (draskRun, searchedCount);
    int trigger = c0;
    if (threshold > audibleLevel)
    {
        // A rise counts only after a dip below -threshold: with a peak of 0.5 the signal must pass
        // -0.05 and then reach 0.05, and wiggles in between are ignored. Going from oldest to
        // newest, later rises overwrite earlier ones.
        bool wasLow = false;
        for (int p = c0 - span; p <= c0; ++p)
        {
            const float x = drask (p);
            if (x < -threshold)
                wasLow = true;
            else if (x >= threshold && wasLow)
            {
                trigger = p;
                wasLow = false;
            }
        }
    }
    return trigger;
}

bool StemScope::makeTraces (double sampleRate, float* subTrace, float* draskTrace) noexcept
{
    if (advanceFreeze())
        return false;
    trace (sampleRate, subTrace, draskTrace);
    return true;
}

// Call once per hop, after its appends, because it subtracts the hop's whole count. The hop that
// brings the count to 0 still returns true; drawing resumes with the next one.
bool StemScope::advanceFreeze() noexcept
{
    if (scopeFreeze > 0)
    {
        if (!freezeCountsFromNextHop)
            scopeFreeze = std::max (scopeFreeze - receivedCount, 0);
        freezeCountsFromNextHop = false;
        return true;
    }
    return false;
}

void StemScope::trace (double sampleRate, float* subTrace, float* draskTrace) const noexcept
{
    const int window = windowLength (sampleRate);
    // findTrigger uses the same scratch buffers, so it must finish before the two runs below are
    // taken.
    const int start = findTrigger (window, searchSpan (sampleRate)) - window / 2;
    const float* sub = run (subHistory, subScratch, start, window);
    const float* drask = run (draskHistory, draskScratch, start, window);

    // Every slice of silence sums to a zero of positive sign, whatever the signs of its zeros.
    if (isSilence (sub, window) && isSilence (drask, window))
    {
        std::fill (subTrace, subTrace + tracePoints, 0.0f);
        std::fill (draskTrace, draskTrace + tracePoints, 0.0f);
        return;
    }

    // Every slice holds `shortest` samples or one more. The shared part is summed in a loop of
    // a fixed count, and the extra sample is added by a select rather than a branch, which
    // would go one way or the other at random; the sums are the same, added in the same order.
    const int shortest = window / tracePoints;
    for (int q = 0; q < tracePoints; ++q)
    {
        // Rounding down both ends makes each slice start where the previous one stopped. With a
        // window of 5760 the first slices are 0..3, 3..7 and 7..11, end excluded: 3, 4 and 4
        // samples.
        const auto from = static_cast<int> (static_cast<long long> (window) * q / tracePoints);
        const auto to = static_cast<int> (static_cast<long long> (window) * (q + 1) / tracePoints);
        double subSum = 0.0, draskSum = 0.0;
        int p = from;
        for (int k = 0; k < shortest; ++k, ++p)
        {
            subSum += static_cast<double> (sub[p]);
            draskSum += static_cast<double> (drask[p]);
        }
        const bool longer = p < to;
        // Both stems are read at this index whether or not the slice is longer, so it must stay
        // inside the slice; otherwise the last slice would read past the window. The unneeded sum
        // is then discarded.
        const int last = longer ? p : to - 1;
        const double subMore = subSum + static_cast<double> (sub[last]);
        const double draskMore = draskSum + static_cast<double> (drask[last]);
        subSum = longer ? subMore : subSum;
        draskSum = longer ? draskMore : draskSum;
        const int n = to - from;
        subTrace[q] = n > 0 ? static_cast<float> (subSum / n) : 0.0f;
        draskTrace[q] = n > 0 ? static_cast<float> (draskSum / n) : 0.0f;
    }
}
} // namespace tolvakor
