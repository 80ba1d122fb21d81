#include "meters/MeterFeed.h"
#include "meters/Silence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int workLength = tolvakor::SpectrumAnalyser::fftSize;
// The work buffers hold this many hops beyond the window, so that the window is moved back to
// their start once every so many hops rather than on every hop.
constexpr int workSlackHops = 16;
constexpr int workCapacity = workLength + workSlackHops * MeterFeed::hopSize;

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
    , workLeft (static_cast<size_t> (workCapacity), 0.0f)
    , workRight (static_cast<size_t> (workCapacity), 0.0f)
    , recentLeft (static_cast<size_t> (replayLength), 0.0f)
    , recentRight (static_cast<size_t> (replayLength), 0.0f)
    , replayLeft (static_cast<size_t> (workLength), 0.0f)
    , replayRight (static_cast<size_t> (workLength), 0.0f)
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
    noteSound (sub, drask, count);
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
    outputQueued.store (outputQueued.load (std::memory_order_relaxed) + size1 + size2,
                        std::memory_order_relaxed);
    noteSound (left, right, count);
}

void MeterFeed::setVoice (int note, float hz, float cutoff) noexcept
{
    if (note == currentNote.load (std::memory_order_relaxed) &&
        hz == noteHz.load (std::memory_order_relaxed) &&
        cutoff == cutoffHz.load (std::memory_order_relaxed))
        return;
    voiceChangedAt.store (outputQueued.load (std::memory_order_relaxed));
    noteHz.store (hz, std::memory_order_relaxed);
    cutoffHz.store (cutoff, std::memory_order_relaxed);
    currentNote.store (note, std::memory_order_relaxed);
}

void MeterFeed::noteSound (const float* a, const float* b, int count) noexcept
{
    // After the samples are queued, so that a thread that cleared the flag and then found only
    // silence queued sees it set again.
    if (!soundQueued.load (std::memory_order_relaxed) &&
        !(tolvakor::isSilence (a, count) && tolvakor::isSilence (b, count)))
        soundQueued.store (true);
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
    {
        const juce::ScopedLock lock (snapshotLock);
        into = snapshot;
    }
    // A reader after a pause: wake the thread, so the spectrum and traces come back at once.
    const auto now = juce::Time::getMillisecondCounter();
    const auto before = lastReadMs.exchange (now, std::memory_order_relaxed);
    const bool returning = !everRead.exchange (true, std::memory_order_relaxed) ||
                           now - before >= static_cast<juce::uint32> (displayIdleMs);
    if (returning)
        notify();
    // A thread resting through silence comes back at once for sound or a new note, pitch or
    // cutoff, so that the next hop shows them as it would have.
    else if (resting.load (std::memory_order_relaxed) &&
             (soundQueued.load (std::memory_order_relaxed) || newsSince (into)) &&
             resting.exchange (false))
        notify();
}

bool MeterFeed::newsSince (const Snapshot& shown) const noexcept
{
    return currentNote.load (std::memory_order_relaxed) != shown.currentNote ||
           noteHz.load (std::memory_order_relaxed) != shown.noteHz ||
           cutoffHz.load (std::memory_order_relaxed) != shown.cutoffHz;
}

bool MeterFeed::queuedIsSilence() const noexcept
{
    int start1, size1, start2, size2;
    outputFifo.prepareToRead (outputFifo.getNumReady(), start1, size1, start2, size2);
    bool silent = tolvakor::isSilence (outputLeft.data() + start1, size1) &&
                  tolvakor::isSilence (outputRight.data() + start1, size1) &&
                  tolvakor::isSilence (outputLeft.data() + start2, size2) &&
                  tolvakor::isSilence (outputRight.data() + start2, size2);
    stemFifo.prepareToRead (stemFifo.getNumReady(), start1, size1, start2, size2);
    return silent && tolvakor::isSilence (stemSub.data() + start1, size1) &&
           tolvakor::isSilence (stemDrask.data() + start1, size1) &&
           tolvakor::isSilence (stemSub.data() + start2, size2) &&
           tolvakor::isSilence (stemDrask.data() + start2, size2);
}

bool MeterFeed::mayRestInView() const noexcept
{
    return hopSteadyInView && !newsSince (hop) && queuedIsSilence();
}

bool MeterFeed::readerPresent() const noexcept
{
    if (!everRead.load (std::memory_order_relaxed))
        return false;
    // A reader may store a time a millisecond later than the one this thread read just before,
    // so the difference is taken signed: a read "from the future" is a reader present, not one
    // gone for 49 days. (Signed also keeps it right across the counter's wrap.)
    const auto now = juce::Time::getMillisecondCounter();
    const auto sinceRead =
        static_cast<juce::int32> (now - lastReadMs.load (std::memory_order_relaxed));
    return sinceRead < displayIdleMs;
}

void MeterFeed::analyseQueued (bool displayWanted)
{
    if (!analysisBegun)
        beginAnalysis();

    while (analyseNextHop (displayWanted))
    {
    }
}

int MeterFeed::waitBeforeNextPassMs (int needed, double fs, int quietPasses) noexcept
{
    if (!isUsableRate (fs))
        return idleWaitMs;

    const double longest =
        std::max (1.0, std::floor (longestWaitShareOfQueue * outputCapacity * 1000.0 / fs));
    // Rounded up: waking a little after the hop is complete costs nothing, waking before it
    // costs a pass.
    double ms = std::max (1.0, std::ceil (std::max (needed, 1) * 1000.0 / fs));
    for (int i = 1; i < quietPasses && ms < longest; ++i)
        ms *= 2.0;
    return static_cast<int> (std::min (ms, longest));
}

void MeterFeed::run()
{
    beginAnalysis();

    // The first pass that finds nothing new may just have woken a little early, so only from
    // the second one on does the wait grow.
    int readyBefore = 0;
    int quietPasses = 0;
    while (!threadShouldExit())
    {
        const bool watched = readerPresent();
        if (analyseNextHop (watched))
        {
            readyBefore = outputFifo.getNumReady();
            if (!(watched ? hopSteadyInView : hopRested))
                quietPasses = 0;
            continue;
        }
        const int ready = outputFifo.getNumReady();
        bool rested = hopRested;
        bool news = false;
        if (watched)
        {
            // Cleared before the queue is looked at: sound queued after the look sets it again.
            soundQueued.store (false);
            // Sound that is already queued counts once, when it arrives: a host that stopped
            // in the middle of a hop leaves it there.
            news = newsSince (hop) || (ready != readyBefore && !queuedIsSilence());
            rested = hopSteadyInView && !news;
        }
        quietPasses = news ? 0 : (ready == readyBefore || rested ? quietPasses + 1 : 0);
        readyBefore = ready;
        // Past the hop's due time, a reader may call the thread back.
        resting.store (quietPasses > 1);
        wait (waitBeforeNextPassMs (hopSize - ready, analysisRate, quietPasses));
        resting.store (false, std::memory_order_relaxed);
    }
}

void MeterFeed::beginAnalysis()
{
    std::fill (workLeft.begin(), workLeft.end(), 0.0f);
    std::fill (workRight.begin(), workRight.end(), 0.0f);
    workEnd = workLength;
    std::fill (recentLeft.begin(), recentLeft.end(), 0.0f);
    std::fill (recentRight.begin(), recentRight.end(), 0.0f);
    recentWrite = 0;
    hopsKept = 0;
    spectrumMissed = 0;
    tracesMissed = false;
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
    hop.correlationHistoryA.fill (0.0f);
    hop.correlationHistoryB.fill (0.0f);
    hopSteadyInView = false;
}

bool MeterFeed::analyseNextHop (bool displayWanted)
{
    const double fs = sampleRate.load (std::memory_order_relaxed);
    if (!(fs == analysisRate) && isUsableRate (fs))
        setUpRate (fs);

    if (outputFifo.getNumReady() < hopSize)
        return false;

    analyseHop (displayWanted);
    return true;
}

void MeterFeed::keepForReplay (const float* left, const float* right)
{
    const int first = std::min (hopSize, replayLength - recentWrite);
    copyIntoRing (recentLeft, recentWrite, first, left);
    copyIntoRing (recentRight, recentWrite, first, right);
    copyIntoRing (recentLeft, 0, hopSize - first, left + first);
    copyIntoRing (recentRight, 0, hopSize - first, right + first);
    recentWrite = (recentWrite + hopSize) % replayLength;
    recentRates[static_cast<size_t> (hopsKept % (spectrumReplayHops + 1))] = analysisRate;
    ++hopsKept;
}

void MeterFeed::replaySpectrum()
{
    // Past spectrumReplayHops every level has fallen to where the newer hops alone put it, so
    // starting from the floor there gives the same levels as having run all along.
    int missed = spectrumMissed;
    if (missed > spectrumReplayHops)
    {
        missed = spectrumReplayHops;
        spectrum.resetLevels();
    }
    // Hop j ago (1 .. missed) ended hopSize * j samples before the newest one kept; the newest
    // kept is this hop's own, analysed by the caller.
    for (int j = missed; j >= 1; --j)
    {
        int from = recentWrite - (j + 1) * hopSize - workLength + hopSize;
        while (from < 0)
            from += replayLength;
        for (int i = 0; i < workLength; ++i)
        {
            const auto at = static_cast<size_t> ((from + i) % replayLength);
            replayLeft[static_cast<size_t> (i)] = recentLeft[at];
            replayRight[static_cast<size_t> (i)] = recentRight[at];
        }
        const auto hopIndex = (hopsKept - 1 - j) % (spectrumReplayHops + 1);
        spectrum.analyse (replayLeft.data(), replayRight.data(),
                          recentRates[static_cast<size_t> (hopIndex)]);
    }
    spectrumMissed = 0;
}

void MeterFeed::analyseHop (bool displayWanted)
{
    // Input: the newest 2048 output samples, the hop's 512 at the end.
    if (workEnd + hopSize > workCapacity)
    {
        const int keep = workLength - hopSize;
        std::memmove (workLeft.data(), workLeft.data() + workEnd - keep,
                      static_cast<size_t> (keep) * sizeof (float));
        std::memmove (workRight.data(), workRight.data() + workEnd - keep,
                      static_cast<size_t> (keep) * sizeof (float));
        workEnd = keep;
    }

    float* const newLeft = workLeft.data() + workEnd;
    float* const newRight = workRight.data() + workEnd;
    int start1, size1, start2, size2;
    outputFifo.prepareToRead (hopSize, start1, size1, start2, size2);
    std::memcpy (newLeft, outputLeft.data() + start1, static_cast<size_t> (size1) * sizeof (float));
    std::memcpy (newRight, outputRight.data() + start1,
                 static_cast<size_t> (size1) * sizeof (float));
    if (size2 > 0)
    {
        std::memcpy (newLeft + size1, outputLeft.data() + start2,
                     static_cast<size_t> (size2) * sizeof (float));
        std::memcpy (newRight + size1, outputRight.data() + start2,
                     static_cast<size_t> (size2) * sizeof (float));
    }
    workEnd += hopSize;
    const float* const windowLeft = workLeft.data() + workEnd - workLength;
    const float* const windowRight = workRight.data() + workEnd - workLength;

    // `hop` is not cleared: every field is written below, the scope traces stay as they were
    // last made (while frozen or unseen), and the histories beyond their count stay zero, as
    // their count only grows until a new rate clears them.
    // A hop of silence at rest, all of it played before the note, pitch or cutoff last changed,
    // keeps the ones the rest showed: read now, after a long wait, the new ones would be credited
    // to hops played before them.
    outputAnalysed += hopSize;
    const bool heldVoice =
        (hopSteadyInView || hopRested) && outputAnalysed <= voiceChangedAt.load() &&
        tolvakor::isSilence (newLeft, hopSize) && tolvakor::isSilence (newRight, hopSize);
    if (!heldVoice)
    {
        hop.noteHz = noteHz.load (std::memory_order_relaxed);
        hop.cutoffHz = cutoffHz.load (std::memory_order_relaxed);
        hop.currentNote = currentNote.load (std::memory_order_relaxed);
    }

    keepForReplay (newLeft, newRight);
    if (displayWanted)
    {
        if (spectrumMissed > 0)
            replaySpectrum();
        spectrum.analyse (windowLeft, windowRight, analysisRate);
    }
    else
    {
        ++spectrumMissed;
    }
    hop.spectrumDb = spectrum.levels();

    hop.crossoverHz = static_cast<float> (correlation.setCrossover (hop.noteHz));
    hop.correlation = correlation.process (newLeft, newRight, hopSize);
    hop.correlationHistoryCount = correlation.updateHistory (
        hop.correlation, hop.correlationHistoryA.data(), hop.correlationHistoryB.data());

    // The note is read again here: the audio thread may have moved on since the hop began.
    const int note = heldVoice ? hop.currentNote : currentNote.load (std::memory_order_relaxed);
    const auto loudness =
        momentary.processWith (noteLoudness, note, newLeft, newRight, hopSize, hop.noteLoudness);
    hop.momentaryLufs = loudness.momentaryLufs;
    momentaryLufs.store (hop.momentaryLufs, std::memory_order_relaxed);
    hop.noteLoudnessCount = loudness.shownCount;

    readStems (displayWanted);
    const bool silent =
        tolvakor::isSilence (newLeft, hopSize) && tolvakor::isSilence (newRight, hopSize);
    const bool filtersAtRest = correlation.atRest() && momentary.atRest() && noteLoudness.atRest();
    hopRested = !displayWanted && filtersAtRest && silent;
    // Only this thread writes `snapshot`, so it is read here without the lock.
    hopSteadyInView = displayWanted && filtersAtRest && silent && spectrum.restsAtFloor() &&
                      correlation.historyHolds (hop.correlation) && momentary.holdsOnlySilence() &&
                      noteLoudness.measuresNoNote() && scope.showsOnlySilence (analysisRate) &&
                      std::memcmp (&hop, &snapshot, sizeof (hop)) == 0;

    // Publish whole, then let the audio thread reuse the hop's place in the queue.
    {
        const juce::ScopedLock lock (snapshotLock);
        snapshot = hop;
    }
    outputFifo.finishedRead (hopSize);
}

void MeterFeed::readStems (bool displayWanted)
{
    // Only this thread writes `snapshot`, so reading it here needs no lock.
    scope.beginHop();
    if (stemDrops.exchange (0) > 0)
    {
        // A freeze holds the traces of the hop before it; made now if that hop skipped them
        // (the rings still hold what they held then).
        if (tracesMissed && !scope.frozen())
        {
            scope.trace (analysisRate, hop.scopeSub.data(), hop.scopeDrask.data());
            tracesMissed = false;
        }
        scope.freeze (analysisRate);
    }

    // The stems of this hop and those before it: the audio side queues as many stem samples as
    // output samples, so the stems behind the output still queued after this hop belong to later
    // hops. Read so, a hop's traces and levels do not depend on how far the thread lagged.
    const int later = std::max (0, outputFifo.getNumReady() - hopSize);
    int start1, size1, start2, size2;
    stemFifo.prepareToRead (std::max (0, stemFifo.getNumReady() - later), start1, size1, start2,
                            size2);
    scope.append (stemSub.data() + start1, stemDrask.data() + start1, size1);
    scope.append (stemSub.data() + start2, stemDrask.data() + start2, size2);
    stemFifo.finishedRead (size1 + size2);

    hop.rmsSub = scope.received() > 0 ? scope.rmsSub() : snapshot.rmsSub;
    hop.rmsDrask = scope.received() > 0 ? scope.rmsDrask() : snapshot.rmsDrask;

    if (!scope.advanceFreeze())
    {
        if (displayWanted)
        {
            scope.trace (analysisRate, hop.scopeSub.data(), hop.scopeDrask.data());
            tracesMissed = false;
        }
        else
        {
            tracesMissed = true;
        }
    }
    // Frozen (or unseen), the traces stay as they were last made: `hop` keeps them.
}
