#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <vector>

namespace tolvakor
{
// ITU-R BS.1770 K-weighting of a stereo pair: per channel a high shelf of +4 dB above about
// 1.68 kHz (the head's acoustic effect), then a second-order high-pass at about 38 Hz
// (RLB weighting). At 997 Hz the pair adds 0.691 dB, which loudnessOf() takes off. energy() returns
// the sum of the squared weighted samples of both channels.
struct KWeighting
{
    Biquad shelfL, highPassL, shelfR, highPassR;

    // Sets the BS.1770 coefficients for the rate and clears the states.
    void design (double sampleRate) noexcept;
    void clearState() noexcept;
    double energy (const float* left, const float* right, int count) noexcept;
    // a.energy and b.energy of the same samples, to the bit, with both weightings run side by
    // side in one four-lane vector where the processor has AVX2. With quadLanes false, one
    // after the other.
    static void energies (KWeighting& a, KWeighting& b, const float* left, const float* right,
                          int count, double& ofA, double& ofB, bool quadLanes = true) noexcept;
    // After a hop of silence: memory too small to matter becomes the zero it decays towards.
    void settle() noexcept;
    bool holdsNothing() const noexcept;
};

// Loudness in LUFS of a K-weighted mean power P: 10 log10(P) - 0.691, P floored at 1e-20.
double loudnessOf (double meanPower) noexcept;

struct NoteLoudnessEntry
{
    float lufs = -200.0f;
    int note = -1;
};

// Loudness of each note: the K-weighted energy of every hop during which the note sounds is
// summed; when another note (or none) takes over, the note's integrated loudness joins a list
// of the 16 most recent finished notes, oldest first.
class NoteLoudness
{
public:
    static constexpr int maxEntries = 16;
    using List = std::array<NoteLoudnessEntry, maxEntries>;

    // Forgets the note being measured and every finished note.
    void prepare (double sampleRate) noexcept;

    // Measures one hop while `note` sounds (-1: none). Writes the list to show, the finished
    // notes followed by the sounding note when there is room, and returns its length.
    int process (int note, const float* left, const float* right, int count, List& shown) noexcept;

    bool atRest() const noexcept { return weighting.holdsNothing(); }
    // No note is being measured: while none comes, each hop shows the same finished notes.
    bool measuresNoNote() const noexcept { return measuredNote < 0; }
    // As MomentaryLoudness's.
    bool settleWhenInaudible = true;

private:
    friend class MomentaryLoudness;

    void finishMeasuredNote() noexcept;
    // Starts a hop of `note`: finishes the note before it, writes the finished ones into
    // `shown`; true when a note is to be measured.
    bool beginHop (int note, List& shown) noexcept;
    // Adds the hop's K-weighted energy to the note's and returns the length of `shown`.
    int addHop (int note, double energy, bool silent, int count, List& shown) noexcept;

    KWeighting weighting;
    int measuredNote = -1;
    double noteEnergy = 0.0;
    int noteSamples = 0;
    List finished {};
    int finishedCount = 0;
};

// Momentary loudness: the K-weighted energy of each hop goes into a ring that spans 400 ms of
// hops; the loudness is that of the ring's mean power per sample, never below -100 LUFS.
class MomentaryLoudness
{
public:
    // Runs on the meter thread after a change of rate: sizes the ring, which may allocate.
    void prepare (double sampleRate, int hopSize);
    float process (const float* left, const float* right, int count) noexcept;

    // What process() and notes.process() give, one after the other, with both K-weightings
    // run at once (see KWeighting::energies). Writes the note list as notes.process() does.
    struct Both
    {
        float momentaryLufs;
        int shownCount;
    };
    Both processWith (NoteLoudness& notes, int note, const float* left, const float* right,
                      int count, NoteLoudness::List& shown) noexcept;

    int windowHops() const noexcept { return static_cast<int> (ring.size()); }
    // The K-weighting holds exactly zero, so silence costs nothing.
    bool atRest() const noexcept { return weighting.holdsNothing(); }
    // At rest with a window of silence only: another silent hop reads the same.
    bool holdsOnlySilence() const noexcept;

    // On, the weighting's memory settles to zero after silent hops; off (for tests), it decays
    // on as the arithmetic takes it.
    bool settleWhenInaudible = true;

private:
    // The hop's K-weighted energy into the ring; the loudness of the ring.
    float addHop (double energy, bool silent) noexcept;

    KWeighting weighting;
    std::vector<double> ring = std::vector<double> (1, 0.0);
    int writeIndex = 0, fill = 0, hopLength = 512;
};
} // namespace tolvakor
