#pragma once

#include "meters/BandCorrelation.h"
#include "meters/LoudnessMeter.h"
#include "meters/SpectrumAnalyser.h"
#include "meters/StemScope.h"

#include <array>
#include <atomic>
#include <vector>

#include <juce_core/juce_core.h>

// The analysis thread behind the editor's meters. The audio thread hands over the main output
// and the two path stems through single-producer single-consumer queues, plus a few single
// atomic values per block; it never waits. The meter thread cuts the output into hops of 512
// samples, analyses each hop and publishes the results as one Snapshot, replaced whole under
// snapshotLock so that a reader copying it never sees two hops mixed. Readers hold the lock
// only for that copy.
// The spectrum and the scope traces are only drawn, never accumulated into anything else, and
// they are the costly part of a hop. While no reader has copied a snapshot for
// displayIdleMs (no editor open) the thread skips them; it keeps the last hops' output, so that
// when a reader comes back it replays the spectrum over them (its falling levels then stand
// exactly where they would have) and makes the traces of the rings as they are. Everything
// with a history (correlation, loudness, note loudness, stem levels, the scope's freeze) runs
// on every hop regardless.
class MeterFeed : private juce::Thread
{
public:
    static constexpr int hopSize = 512;
    static constexpr int outputCapacity = 16384;
    static constexpr int stemCapacity = 65536;
    static constexpr int spectrumBands = tolvakor::SpectrumAnalyser::numBands;
    static constexpr int historyLength = tolvakor::BandCorrelation::historyLength;
    static constexpr int noteListLength = tolvakor::NoteLoudness::maxEntries;
    static constexpr int scopePoints = tolvakor::StemScope::tracePoints;
    static constexpr int stopTimeoutMs = 2000;
    static constexpr int idleWaitMs = 4;
    // The longest wait while nothing arrives, as a share of the time the audio side takes to
    // fill an empty output queue: a thread that sleeps through a quarter of it still drains the
    // queue before anything is dropped.
    static constexpr double longestWaitShareOfQueue = 0.25;
    static constexpr int displayIdleMs = 500;
    // Hops enough for any spectrum level to fall from full scale to the floor.
    static constexpr int spectrumReplayHops =
        static_cast<int> ((0.0f - tolvakor::SpectrumAnalyser::floorDb) /
                          tolvakor::SpectrumAnalyser::fallPerHopDb) +
        2;

    // Everything the meters draw, from one hop. Default-built it is what readers see before
    // the first hop: full-scale spectrum, correlation 1, no notes, silent traces.
    struct Snapshot
    {
        std::array<float, spectrumBands> spectrumDb {};
        std::array<float, 2> correlation {1.0f, 1.0f};
        float crossoverHz = tolvakor::BandCorrelation::defaultCrossoverHz;
        std::array<float, historyLength> correlationHistoryA {};
        std::array<float, historyLength> correlationHistoryB {};
        int correlationHistoryCount = 0;
        tolvakor::NoteLoudness::List noteLoudness {};
        int noteLoudnessCount = 0;
        int currentNote = -1;
        float noteHz = 0.0f;
        float cutoffHz = 0.0f;
        float momentaryLufs = -100.0f;
        std::array<float, scopePoints> scopeSub {};
        std::array<float, scopePoints> scopeDrask {};
        float rmsSub = 0.0f;
        float rmsDrask = 0.0f;
    };

    MeterFeed();
    // Stops the thread, waiting up to stopTimeoutMs.
    ~MeterFeed() override;

    // Starts the analysis thread at low priority; the owner calls it right after building.
    void start();
    // Asks the thread to leave its loop, wakes it and waits; true when it left in time.
    bool stop();
    using juce::Thread::isThreadRunning;
    // Wakes the thread, so that a new sampleRate takes effect without waiting.
    using juce::Thread::notify;

    // Audio thread: queues up to `count` samples of each stem; when the queue has too little
    // room, the rest is dropped and the call counted once in stemDrops.
    void pushStems (const float* sub, const float* drask, int count) noexcept;
    // Audio thread: queues as much of the block's output as fits; the rest is dropped.
    void pushOutput (const float* left, const float* right, int count) noexcept;
    // Audio thread: raises peakLevel to `level` unless a larger value is already stored.
    void raisePeak (float level) noexcept;
    // Audio thread, before it queues a block's output: the note, pitch and cutoff now. A change
    // is marked at the output queued so far, so that silent hops the thread analyses late, after
    // resting, still show what was sounding when they were played.
    void setVoice (int note, float hz, float cutoff) noexcept;

    // How long the thread waits before its next pass: until `needed` more output samples
    // would have arrived at `fs`, and after `quietPasses` passes in a row that found nothing
    // new (or, unseen, only silence at rest), twice as long for each, but never longer than the
    // queue's share above allows. The audio side never wakes the thread (that would take a
    // system call), so a longer wait is what saves the wake-ups while audio comes slowly, not at
    // all or as silence that no one watches.
    static int waitBeforeNextPassMs (int needed, double fs, int quietPasses) noexcept;

    // Any thread: copies the last published snapshot under its lock.
    void copySnapshot (Snapshot& into) const;
    // Output samples waiting for analysis.
    int queuedOutput() const noexcept { return outputFifo.getNumReady(); }
    // The last hop analysed was silence into filters at rest, with no reader looking: it changed
    // nothing anyone could see, so while such hops come the thread waits as long as while
    // nothing comes at all.
    bool lastHopRested() const noexcept { return hopRested; }
    // The last hop, analysed for a reader, was silence that left every meter as it stood, and
    // another silent hop would leave them so again: what a reader sees cannot change while
    // silence keeps coming and the note, pitch and cutoff stay as they are.
    bool lastHopSteadyInView() const noexcept { return hopSteadyInView; }
    // What the thread asks before it waits as long as for nothing while a reader looks: the
    // last hop was steady, everything queued behind it is silence, and the note, pitch and
    // cutoff still read what it showed. Only on the thread that analyses.
    bool mayRestInView() const noexcept;
    // The note, pitch or cutoff the audio side writes differ from what `shown` holds.
    bool newsSince (const Snapshot& shown) const noexcept;

    // Analyses every whole hop queued, on the calling thread. Only for use while the analysis
    // thread is not running (offline rendering, tests): the queues have a single consumer.
    // displayWanted false analyses as the thread does while no reader looks.
    void analyseQueued (bool displayWanted = true);

    // Written by the audio thread.
    std::atomic<int> stemDrops {0};
    std::atomic<float> noteHz {0.0f};
    std::atomic<float> cutoffHz {0.0f};
    std::atomic<int> currentNote {-1};
    std::atomic<float> peakLevel {0.0f};

    // Written by prepareToPlay, followed by notify().
    std::atomic<double> sampleRate {48000.0};

    // Published by the meter thread.
    juce::CriticalSection snapshotLock;
    Snapshot snapshot;
    std::atomic<float> momentaryLufs {-100.0f};
    // The thread waits past the time its next hop is due; a reader that calls it back clears it.
    mutable std::atomic<bool> resting {false};

private:
    void run() override;
    // Audio thread: sets soundQueued unless the samples are silence.
    void noteSound (const float* a, const float* b, int count) noexcept;
    void beginAnalysis();
    void setUpRate (double fs);
    // One pass of the thread's loop without its wait; false when no whole hop is queued.
    bool analyseNextHop (bool displayWanted);
    void analyseHop (bool displayWanted);
    void readStems (bool displayWanted);
    // A reader copied a snapshot within displayIdleMs.
    bool readerPresent() const noexcept;
    // Every sample queued for the thread and not yet analysed is zero.
    bool queuedIsSilence() const noexcept;
    // Keeps the hop's output for a later replay of the spectrum.
    void keepForReplay (const float* left, const float* right);
    // The spectrum of every hop it missed (at most spectrumReplayHops), oldest first.
    void replaySpectrum();

    // An AbstractFifo keeps one slot free to tell full from empty, so each is one larger than
    // the capacity it must really hold.
    juce::AbstractFifo outputFifo {outputCapacity + 1};
    std::vector<float> outputLeft, outputRight;
    juce::AbstractFifo stemFifo {stemCapacity + 1};
    std::vector<float> stemSub, stemDrask;

    double analysisRate = 48000.0;
    bool analysisBegun = false;
    // The newest output, the spectrum's window ending at workEnd.
    std::vector<float> workLeft, workRight;
    int workEnd = tolvakor::SpectrumAnalyser::fftSize;
    Snapshot hop;

    tolvakor::SpectrumAnalyser spectrum;
    tolvakor::BandCorrelation correlation;
    tolvakor::MomentaryLoudness momentary;
    tolvakor::NoteLoudness noteLoudness;
    tolvakor::StemScope scope;

    // The output of the last hops (a window and spectrumReplayHops hops), the rate of each
    // hop, and how many hops the spectrum has missed.
    static constexpr int replayLength =
        (spectrumReplayHops + 1) * hopSize + tolvakor::SpectrumAnalyser::fftSize;
    std::vector<float> recentLeft, recentRight, replayLeft, replayRight;
    std::array<double, spectrumReplayHops + 1> recentRates {};
    int recentWrite = 0;
    int hopsKept = 0;
    int spectrumMissed = 0;
    bool tracesMissed = false;
    bool hopRested = false;
    bool hopSteadyInView = false;
    // Set by the audio side when it queues anything but silence, cleared by the thread before
    // it looks at what is queued; while the thread waits long (`resting`), a reader that finds
    // it set, or a new note, pitch or cutoff, calls the thread back. The audio side never wakes
    // the thread itself: that would take a system call.
    std::atomic<bool> soundQueued {false};
    // Output samples queued in all (audio side), the count at the last change of setVoice's
    // values, and the output samples analysed in all (the thread).
    std::atomic<long long> outputQueued {0};
    std::atomic<long long> voiceChangedAt {0};
    long long outputAnalysed = 0;
    mutable std::atomic<juce::uint32> lastReadMs {0};
    mutable std::atomic<bool> everRead {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterFeed)
};
