#pragma once

#include "dsp/Biquad.h"

#include <array>

namespace tolvakor
{
// Stereo correlation in two bands split around the played note. The crossover at
// t = noteHz x sqrt 2 (120 Hz without a note, at most 0.45 fs) is an 8th-order Butterworth low-pass
// and high-pass, each four cascaded sections with Q = 1 / (2 cos((2k - 1) pi / 16)). Per band the
// products lowL lowR, lowL^2 and lowR^2 are averaged by a one-pole with a 250 ms time
// constant, s = k s + (1 - k) v, and the correlation is C / sqrt(EL ER). A band too quiet to
// measure (mean energy below 1e-7, or below 1 % of the other band's) reads 1.
//
// The history keeps, for every 25 ms of hops, the lowest value each band reached, in a ring
// of 200 entries.
class BandCorrelation
{
public:
    static constexpr int historyLength = 200;
    static constexpr float defaultCrossoverHz = 120.0f;

    BandCorrelation();

    // Made for a new rate: filters, averages and history start over, and the next call of
    // setCrossover designs the filters whatever the note.
    void prepare (double sampleRate, int hopSize) noexcept;

    // Places the crossover for the pitch now sounding and returns its frequency.
    double setCrossover (float noteHz) noexcept;

    // Runs one hop of output through the crossover and returns the two bands' correlations.
    std::array<float, 2> process (const float* left, const float* right, int count) noexcept;

    // Adds a hop's values to the history; copies the valid entries oldest first and returns
    // their number.
    int updateHistory (std::array<float, 2> values, float* lowHistory, float* highHistory) noexcept;

    // Filters and averages hold exactly zero, so silence costs nothing.
    bool atRest() const noexcept;

    // At rest, the history is full of `values`, what a silent hop reads, and the lowest values
    // of the entry being gathered are no lower: another silent hop shows the same history.
    bool historyHolds (std::array<float, 2> values) const noexcept;

    // On, memory and averages too small to matter settle to zero after silent hops; off (for
    // tests), they decay on as the arithmetic takes them.
    bool settleWhenInaudible = true;

    // The six running averages (low left, right, cross, high left, right, cross), for tests
    // that compare two ways of reaching them.
    std::array<double, 6> averages() const noexcept
    {
        return {lowLeft, lowRight, lowCross, highLeft, highRight, highCross};
    }

    // On, both bands' filters run in one four-lane vector where the processor has AVX2; off
    // (for tests), two lanes at a time. The results are the same to the bit.
    bool quadLanes = true;

private:
    struct Section
    {
        Biquad lowL, lowR, highL, highR;
    };

    void design (double frequency) noexcept;
    void settle() noexcept;
    void processQuad (const float* left, const float* right, int samples) noexcept;
    // The correlations from the averages, after a hop.
    std::array<float, 2> finish (bool silent) noexcept;

    bool hasQuadLanes = false;
    double rate = 48000.0;
    static constexpr int sectionCount = 4;
    std::array<Section, sectionCount> sections {};
    double lastCrossoverHz = 0.0;
    double smoothing = 0.0;
    double lowLeft = 0.0, lowRight = 0.0, lowCross = 0.0;
    double highLeft = 0.0, highRight = 0.0, highCross = 0.0;

    int historyStep = 2, hopCounter = 0;
    std::array<float, 2> minima {1.0f, 1.0f};
    std::array<float, historyLength> lowRing {}, highRing {};
    int historyWrite = 0, historyCount = 0;
};
} // namespace tolvakor
