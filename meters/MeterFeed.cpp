#include "meters/MeterFeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int workLength = tolvakor::SpectrumAnalyser::fftSize;

// Rates the analysis can be made for; anything else (0, negative, not a number) would give
// unusable filters and window lengths, so the analysis stays at the rate it has.
bool isUsableRate (double fs) noexcept
{
    return std::isfinite (fs) && fs > 0.0 && fs <= 10000000.0;
}

void copyIntoRing (std::vector<float>& ring, int start, int size, const float* from) noexcept
{
    if (size > 0)
        std::memcpy (ring.data() + start, from, static_cast<size_t> (size) * sizeof (float));
}
} // namespace

MeterFeed::MeterFeed()
    : juce::Thread ("Tolvakor meters")
    , outputLeft (static_cast<size_t> (outputCapacity + 1), 0.0f)
    , outputRight (static_cast<size_t> (outputCapacity + 1), 0.0f)
    , stemSub (static_cast<size_t> (stemCapacity + 1), 0.0f)
    , stemDrask (static_cast<size_t> (stemCapacity + 1), 0.0f)
    , workLeft (static_cast<size_t> (workLength), 0.0f)
    , workRight (static_cast<size_t> (workLength), 0.0f)
{
    setUpRate (48000.0);
}

MeterFeed::~MeterFeed() { stop(); }

void MeterFeed::start() { startThread (juce::Thread::Priority::low); }

bool MeterFeed::stop() { return stopThread (stopTimeoutMs); }

void MeterFeed::pushStems (const float* sub, const float* drask, int count) noexcept
{
    const int free = stemFifo.getFreeSpace();
    if (free < count)
        stemDrops.fetch_add (1);

    int start1, size1, start2, size2;
    stemFifo.prepareToWrite (std::min (free, count), start1, size1, start2, size2);
    copyIntoRing (stemSub, start1, size1, sub);
    copyIntoRing (stemDrask, start1, size1, drask);
    copyIntoRing (stemSub, start2, size2, sub + size1);
    copyIntoRing (stemDrask, start2, size2, drask + size1);
    stemFifo.finishedWrite (size1 + size2);
}

void MeterFeed::pushOutput (const float* left, const float* right, int count) noexcept
{
    int start1, size1, start2, size2;
    outputFifo.prepareToWrite (std::min (count, outputFifo.getFreeSpace()), start1, size1, start2,
                               size2);
    copyIntoRing (outputLeft, start1, size1, left);
    copyIntoRing (outputRight, start1, size1, right);
    copyIntoRing (outputLeft, start2, size2, left + size1);
    copyIntoRing (outputRight, start2, size2, right + size1);
    outputFifo.finishedWrite (size1 + size2);
}

void MeterFeed::raisePeak (float level) noexcept
{
    float stored = peakLevel.load();
    while (level > stored && !peakLevel.compare_exchange_weak (stored, level))
    {
    }
}

void MeterFeed::copySnapshot (Snapshot& into) const
{
    const juce::ScopedLock lock (snapshotLock);
    into = snapshot;
}

void MeterFeed::analyseQueued()
{
    if (!analysisBegun)
        beginAnalysis();

    while (analyseNextHop())
    {
    }
}

void MeterFeed::run()
{
    beginAnalysis();

    while (!threadShouldExit())
        if (!analyseNextHop())
            wait (idleWaitMs);
}

void MeterFeed::beginAnalysis()
{
    std::fill (workLeft.begin(), workLeft.end(), 0.0f);
    std::fill (workRight.begin(), workRight.end(), 0.0f);
    spectrum.resetLevels();
    analysisBegun = true;
}

void MeterFeed::setUpRate (double fs)
{
    analysisRate = fs;
    correlation.prepare (fs, hopSize);
    momentary.prepare (fs, hopSize);
    momentaryLufs.store (-100.0f, std::memory_order_relaxed);
    noteLoudness.prepare (fs);
}

bool MeterFeed::analyseNextHop()
{
    const double fs = sampleRate.load (std::memory_order_relaxed);
    if (!(fs == analysisRate) && isUsableRate (fs))
        setUpRate (fs);

    if (outputFifo.getNumReady() < hopSize)
        return false;

    analyseHop();
    return true;
}

void MeterFeed::analyseHop()
{
    // Input: the newest 2048 output samples, the hop's 512 at the end.
    const int keep = workLength - hopSize;
    std::memmove (workLeft.data(), workLeft.data() + hopSize,
                  static_cast<size_t> (keep) * sizeof (float));
    std::memmove (workRight.data(), workRight.data() + hopSize,
                  static_cast<size_t> (keep) * sizeof (float));

    int start1, size1, start2, size2;
    outputFifo.prepareToRead (hopSize, start1, size1, start2, size2);
    std::memcpy (workLeft.data() + keep, outputLeft.data() + start1,
                 static_cast<size_t> (size1) * sizeof (float));
    std::memcpy (workRight.data() + keep, outputRight.data() + start1,
                 static_cast<size_t> (size1) * sizeof (float));
    if (size2 > 0)
    {
        std::memcpy (workLeft.data() + keep + size1, outputLeft.data() + start2,
                     static_cast<size_t> (size2) * sizeof (float));
        std::memcpy (workRight.data() + keep + size1, outputRight.data() + start2,
                     static_cast<size_t> (size2) * sizeof (float));
    }

    const float* newLeft = workLeft.data() + keep;
    const float* newRight = workRight.data() + keep;

    hop = Snapshot {};
    hop.noteHz = noteHz.load (std::memory_order_relaxed);
    hop.cutoffHz = cutoffHz.load (std::memory_order_relaxed);
    hop.currentNote = currentNote.load (std::memory_order_relaxed);

    spectrum.analyse (workLeft.data(), workRight.data(), analysisRate);
    hop.spectrumDb = spectrum.levels();

    hop.crossoverHz = static_cast<float> (correlation.setCrossover (hop.noteHz));
    hop.correlation = correlation.process (newLeft, newRight, hopSize);
    hop.correlationHistoryCount = correlation.updateHistory (
        hop.correlation, hop.correlationHistoryA.data(), hop.correlationHistoryB.data());

    hop.momentaryLufs = momentary.process (newLeft, newRight, hopSize);
    momentaryLufs.store (hop.momentaryLufs, std::memory_order_relaxed);

    // The note is read again here: the audio thread may have moved on since the hop began.
    const int note = currentNote.load (std::memory_order_relaxed);
    hop.noteLoudnessCount =
        noteLoudness.process (note, newLeft, newRight, hopSize, hop.noteLoudness);

    readStems();

    // Publish whole, then let the audio thread reuse the hop's place in the queue.
    {
        const juce::ScopedLock lock (snapshotLock);
        snapshot = hop;
    }
    outputFifo.finishedRead (hopSize);
}

void MeterFeed::readStems()
{
    // Only this thread writes `snapshot`, so reading it here needs no lock.
    scope.beginHop();
    if (stemDrops.exchange (0) > 0)
        scope.freeze (analysisRate);

    int start1, size1, start2, size2;
    stemFifo.prepareToRead (stemFifo.getNumReady(), start1, size1, start2, size2);
    scope.append (stemSub.data() + start1, stemDrask.data() + start1, size1);
    scope.append (stemSub.data() + start2, stemDrask.data() + start2, size2);
    stemFifo.finishedRead (size1 + size2);

    hop.rmsSub = scope.received() > 0 ? scope.rmsSub() : snapshot.rmsSub;
    hop.rmsDrask = scope.received() > 0 ? scope.rmsDrask() : snapshot.rmsDrask;

    if (!scope.makeTraces (analysisRate, hop.scopeSub.data(), hop.scopeDrask.data()))
    {
        hop.scopeSub = snapshot.scopeSub;
        hop.scopeDrask = snapshot.scopeDrask;
    }
}
