/*
 * Filters hops of stereo audio with K-weighting and turns their energy into loudness in two ways:
 * over a sliding window of recent hops, and over the whole time a note sounds. A call of prepare()
 * has to come first, as it designs the filters for the rate. Each measured hop is then filtered,
 * squared and summed, and the sum goes into the window's ring or the note's total. The two
 * measures keep separate filter memories, because a change of note clears one while the other must
 * run on; processWith() feeds both from the same samples.
 */
#include "meters/LoudnessMeter.h"
#include "meters/BiquadPair.h"
#include "meters/BiquadQuad.h"
#include "meters/Silence.h"

#include <algorithm>
#include <cmath>

namespace tolvakor
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// BS.1770 pre-filter constants: the analogue prototypes that the standard's 48 kHz
// coefficients come from, so that every rate gets the same weighting.
constexpr double shelfHz = 1681.974450955533;
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfGain = 1.2589140960092773; // square root of the +3.99984385397 dB gain
// Makes the band gain highGain to this power, about 1.2587, just under the plain square root in
// shelfGain.
constexpr double shelfBandExponent = 0.4996667741545416;
constexpr double highPassHz = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

constexpr double loudnessOffset = 0.691;
constexpr float momentaryFloor = -100.0f;

// Lanes: a's left and right, b's left and right.
__attribute__ ((target ("avx2"))) void energiesQuad (KWeighting& a, KWeighting& b,
                                                     const float* left, const float* right,
                                                     int count, double& ofA, double& ofB) noexcept
{
    // The lane order here must match the storeInto calls below and the sums in the loop, or one
    // filter's memory would end up in another.
    auto shelf = BiquadQuad::of (a.shelfL, a.shelfR, b.shelfL, b.shelfR);
    auto highPass = BiquadQuad::of (a.highPassL, a.highPassR, b.highPassL, b.highPassR);
    double sumA = 0.0, sumB = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double l = static_cast<double> (left[i]), r = static_cast<double> (right[i]);
        DoubleQuad y = {l, r, l, r};
        shelf.process (y);
        highPass.process (y);
        const DoubleQuad squares = y * y;
        // Adds the channels to each other first and then to the sum, as energy() does; another
        // order could round differently and break the bit-for-bit match.
        sumA += squares[0] + squares[1];
        sumB += squares[2] + squares[3];
    }
    shelf.storeInto (a.shelfL, a.shelfR, b.shelfL, b.shelfR);
    highPass.storeInto (a.highPassL, a.highPassR, b.highPassL, b.highPassR);
    ofA = sumA;
    ofB = sumB;
}

// Asked once at start-up. energies() must test it before calling energiesQuad, whose AVX2
// instructions a processor without them cannot execute.
const bool quadLanesAvailable = hasAvx2();
} // namespace

void KWeighting::design (double sampleRate) noexcept
{
    // Both stages by the bilinear transform of their analogue prototypes, prewarped at their
    // corner (K = tan(pi f0 / fs)); at 48 kHz this gives the coefficients printed in BS.1770.
    Biquad shelf;
    {
        const double k = std::tan (pi * shelfHz / sampleRate);
        const double highGain = shelfGain * shelfGain;
        const double bandGain = std::pow (highGain, shelfBandExponent);
        const double a0 = 1.0 + k / shelfQ + k * k;
        shelf.b0 = (highGain + bandGain * k / shelfQ + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - highGain) / a0;
        shelf.b2 = (highGain - bandGain * k / shelfQ + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }

    Biquad highPass;
    {
        const double k = std::tan (pi * highPassHz / sampleRate);
        const double a0 = 1.0 + k / highPassQ + k * k;
        // The numerator is not divided by a0, as in BS.1770, so the gain far above the corner is
        // a0 itself: about 1.005, or 0.04 dB, at 48 kHz. Normalising it would shift every reading
        // by that much.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / highPassQ + k * k) / a0;
    }

    shelfL.setCoefficients (shelf);
    shelfR.setCoefficients (shelf);
    highPassL.setCoefficients (highPass);
    highPassR.setCoefficients (highPass);
    clearState();
}

void KWeighting::clearState() noexcept
{
    shelfL.clearState();
    highPassL.clearState();
    shelfR.clearState();
    highPassR.clearState();
}

double KWeighting::energy (const float* left, const float* right, int count) noexcept
{
    double sum = 0.0;
    // Silence through filters that hold nothing weighs nothing and leaves them so.
    if (holdsNothing() && isSilence (left, count) && isSilence (right, count))
        return sum;

    // Left and right side by side.
    auto shelf = BiquadPair::of (shelfL, shelfR);
    auto highPass = BiquadPair::of (highPassL, highPassR);
    for (int i = 0; i < count; ++i)
    {
        const DoublePair x = {static_cast<double> (left[i]), static_cast<double> (right[i])};
        const DoublePair y = highPass.process (shelf.process (x));
        const DoublePair squares = y * y;
        sum += squares[0] + squares[1];
    }
    // The loop worked on copies. Without storing their memory back, the next hop would continue
    // from where this one began.
    shelf.storeInto (shelfL, shelfR);
    highPass.storeInto (highPassL, highPassR);
    return sum;
}

void KWeighting::energies (KWeighting& a, KWeighting& b, const float* left, const float* right,
                           int count, double& ofA, double& ofB, bool quadLanes) noexcept
{
    // Silence may take either weighting's shortcut, which energy() knows.
    if (!(quadLanes && quadLanesAvailable) || (isSilence (left, count) && isSilence (right, count)))
    {
        ofA = a.energy (left, right, count);
        ofB = b.energy (left, right, count);
        return;
    }
    energiesQuad (a, b, left, right, count, ofA, ofB);
}

void KWeighting::settle() noexcept
{
    // The qualification is needed: inside the struct, the member settle() hides the free function
    // of that name.
    tolvakor::settle (shelfL);
    tolvakor::settle (highPassL);
    tolvakor::settle (shelfR);
    tolvakor::settle (highPassR);
}

bool KWeighting::holdsNothing() const noexcept
{
    return tolvakor::holdsNothing (shelfL) && tolvakor::holdsNothing (highPassL) &&
           tolvakor::holdsNothing (shelfR) && tolvakor::holdsNothing (highPassR);
}

double loudnessOf (double meanPower) noexcept
{
    // The floor keeps log10 away from zero: no power at all reads -200.691, and a mean power of 1
    // reads -0.691.
    return 10.0 * std::log10 (std::max (meanPower, 1e-20)) - loudnessOffset;
}

void MomentaryLoudness::prepare (double sampleRate, int hopSize)
{
    // 400 ms of hops, at least one.
    const auto hops = static_cast<int> (std::nearbyint (0.4 * sampleRate / hopSize));
    // At 48 kHz and 512 samples a hop, 37.5 hops round to 38. The ring is never empty, so the
    // modulo in addHop() cannot divide by zero.
    ring.assign (static_cast<size_t> (hops < 2 ? 1 : hops), 0.0);
    writeIndex = 0;
    fill = 0;
    // addHop() divides by this length and not by the count passed to process(), so each call has
    // to bring exactly one hop of this size.
    hopLength = hopSize;
    weighting.design (sampleRate);
}

float MomentaryLoudness::process (const float* left, const float* right, int count) noexcept
{
    const double energy = weighting.energy (left, right, count);
    return addHop (energy, isSilence (left, count) && isSilence (right, count));
}

MomentaryLoudness::Both MomentaryLoudness::processWith (NoteLoudness& notes, int note,
                                                        const float* left, const float* right,
                                                        int count,
                                                        NoteLoudness::List& shown) noexcept
{
    const bool silent = isSilence (left, count) && isSilence (right, count);
    if (!notes.beginHop (note, shown))
        return {process (left, right, count), notes.finishedCount};

    double energy = 0.0, noteEnergy = 0.0;
    // Runs only after beginHop(), which clears the note's filter memory when the note changes; the
    // other way round, the new note's first hop would carry the old one's tail.
    KWeighting::energies (weighting, notes.weighting, left, right, count, energy, noteEnergy);
    const float lufs = addHop (energy, silent);
    return {lufs, notes.addHop (note, noteEnergy, silent, count, shown)};
}

float MomentaryLoudness::addHop (double energy, bool silent) noexcept
{
    const auto size = static_cast<int> (ring.size());
    ring[static_cast<size_t> (writeIndex)] = energy;
    if (settleWhenInaudible && silent)
        weighting.settle();
    writeIndex = (writeIndex + 1) % size;
    // Until the ring is full, only the hops so far are averaged: after 3 hops of 512 the sum is
    // divided by 1536, so the start is not read as too quiet.
    fill = std::min (fill + 1, size);

    double sum = 0.0;
    // Summed afresh on each hop, so no rounding error builds up and a ring of zeros gives exactly
    // zero.
    for (int i = 0; i < fill; ++i)
        sum += ring[static_cast<size_t> (i)];

    const double meanPower = sum / (static_cast<double> (fill) * hopLength);
    return std::max (static_cast<float> (loudnessOf (meanPower)), momentaryFloor);
}

bool MomentaryLoudness::holdsOnlySilence() const noexcept
{
    // Exact zeros do occur, as energy() returns 0.0 without filtering once the filters hold
    // nothing. In a full ring, a further silent hop just replaces one zero with another.
    return atRest() && fill == static_cast<int> (ring.size()) &&
           std::all_of (ring.begin(), ring.end(), [] (double e) { return e == 0.0; });
}

void NoteLoudness::prepare (double sampleRate) noexcept
{
    weighting.design (sampleRate);
    measuredNote = -1;
    noteEnergy = 0.0;
    noteSamples = 0;
    finished.fill ({});
    finishedCount = 0;
}

void NoteLoudness::finishMeasuredNote() noexcept
{
    // Divides by noteSamples, so it may be called only after at least one hop was added;
    // beginHop() checks this.
    const NoteLoudnessEntry entry {static_cast<float> (loudnessOf (noteEnergy / noteSamples)),
                                   measuredNote};

    if (finishedCount == maxEntries)
    {
        // Drops the oldest entry: entries 1 to 15 move to 0 to 14, the new one takes 15, and the
        // count stays at 16.
        std::move (finished.begin() + 1, finished.end(), finished.begin());
        finished[maxEntries - 1] = entry;
    }
    else
    {
        finished[static_cast<size_t> (finishedCount++)] = entry;
    }
}

int NoteLoudness::process (int note, const float* left, const float* right, int count,
                           List& shown) noexcept
{
    if (!beginHop (note, shown))
        return finishedCount;
    const double energy = weighting.energy (left, right, count);
    return addHop (note, energy, isSilence (left, count) && isSilence (right, count), count, shown);
}

bool NoteLoudness::beginHop (int note, List& shown) noexcept
{
    // Only the number is compared, so the same note struck again without a hop of another note or
    // none in between goes on adding to one entry.
    if (note != measuredNote)
    {
        if (measuredNote >= 0 && noteSamples > 0)
            finishMeasuredNote();

        measuredNote = note;
        noteEnergy = 0.0;
        noteSamples = 0;
        weighting.clearState();
    }

    shown = finished;
    return note >= 0;
}

int NoteLoudness::addHop (int note, double energy, bool silent, int count, List& shown) noexcept
{
    noteEnergy += energy;
    noteSamples += count;
    if (settleWhenInaudible && silent)
        weighting.settle();

    // With 16 finished notes there is no room for the sounding one. Its energy has been added
    // above all the same, so it appears with its full loudness once it finishes.
    if (finishedCount == maxEntries)
        return finishedCount;

    // Goes just behind the finished notes, in `shown` only: with 3 finished it takes index 3 and
    // the length returned is 4. `finished` stays unchanged until the note ends.
    shown[static_cast<size_t> (finishedCount)] = {
        static_cast<float> (loudnessOf (noteEnergy / noteSamples)), note};
    return finishedCount + 1;
}
} // namespace tolvakor
