/*
 * Splits a stereo signal at a crossover into a low and a high band, each through a cascade of four
 * biquads per channel, and reports how alike left and right are in each band. Filter states and
 * exponentially averaged energies and cross products carry over between process calls, while
 * updateHistory condenses the readings into a ring of minima. prepare comes first, then
 * setCrossover, because the filter design needs the rate and prepare clears the coefficients.
 * Silence takes a short cut: once filters and sums are exactly zero, no samples are run.
 */
#include "meters/BandCorrelation.h"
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
// The four section Qs of an eighth-order Butterworth filter, 1 / (2 cos (n pi / 16)) for n = 1, 3,
// 5, 7. They only work as a set: together they put each band 3 dB down at the crossover.
constexpr double sectionQ[4] = {0.5097955791041592, 0.6013448869350453, 0.8999762231364156,
                                2.5629154477415055};
constexpr double averagingMs = 250.0;
constexpr double highestCrossover = 0.45; // of the rate
// Compared with a mean square, not an amplitude: 1e-7 is 70 dB below a mean square of 1. The ratio
// below it is likewise one of energies, so 0.01 means 20 dB under the other band.
constexpr double quietBand = 0.0000001;
constexpr double quieterThanOther = 0.01;

// The cross product over the geometric mean of the energies, so level differences cancel: left
// 0.04, right 0.01 and cross -0.02 give norm 0.02 and a reading of -1. A band too quiet by itself
// or beside the other reads 1.
float correlationOf (double left, double right, double cross, double otherMean) noexcept
{
    const double mean = (left + right) / 2.0;
    const double norm = std::sqrt (left * right);
    // With one channel at zero the norm is 0 whatever the other holds, so this test prevents the
    // division and the band reads 1. A NaN energy fails the comparisons and also gives 1.
    if (norm > 1e-30 && mean >= quietBand && mean >= quieterThanOther * otherMean)
        return static_cast<float> (cross / norm);
    return 1.0f;
}

} // namespace

// The low band's left and right and the high band's left and right in the four lanes; the
// energies in the same lanes, and the two cross products side by side.
__attribute__ ((target ("avx2"))) void
BandCorrelation::processQuad (const float* left, const float* right, int samples) noexcept
{
    const double k = smoothing;
    const double fresh = 1.0 - k;
    std::array<BiquadQuad, sectionCount> quad;
    for (size_t s = 0; s < quad.size(); ++s)
    {
        const auto& f = sections[s];
        // Working copies for the loop; the lane order low left, low right, high left, high right
        // must match the input, the energies and the store at the end.
        quad[s] = BiquadQuad::of (f.lowL, f.lowR, f.highL, f.highR);
    }
    const DoubleQuad kq = {k, k, k, k}, freshq = {fresh, fresh, fresh, fresh};
    DoubleQuad energy = {lowLeft, lowRight, highLeft, highRight};
    DoublePair cross = {lowCross, highCross};
    const DoublePair kp = {k, k}, freshp = {fresh, fresh};

    for (int i = 0; i < samples; ++i)
    {
        const double l = static_cast<double> (left[i]), r = static_cast<double> (right[i]);
        DoubleQuad y = {l, r, l, r};
        for (auto& q : quad)
            q.process (y);
        energy = kq * energy + freshq * y * y;
        // Lanes 0 and 2 are the lefts and 1 and 3 the rights, so one product gives the low cross
        // in lane 0 and the high cross in lane 1.
        const DoublePair lefts = {y[0], y[2]}, rights = {y[1], y[3]};
        cross = kp * cross + freshp * lefts * rights;
    }

    for (size_t s = 0; s < quad.size(); ++s)
    {
        auto& f = sections[s];
        quad[s].storeInto (f.lowL, f.lowR, f.highL, f.highR);
    }
    lowLeft = energy[0];
    lowRight = energy[1];
    highLeft = energy[2];
    highRight = energy[3];
    lowCross = cross[0];
    highCross = cross[1];
}

BandCorrelation::BandCorrelation()
    : hasQuadLanes (hasAvx2())
{
}

void BandCorrelation::prepare (double sampleRate, int hopSize) noexcept
{
    rate = sampleRate;
    // The factor per sample that lets an old energy fall to 1/e in 250 ms: at 48000 Hz it is exp
    // (-1 / 12000), about 0.999917.
    smoothing = std::exp (-1000.0 / (averagingMs * sampleRate));
    // Makes the next setCrossover design again even for an unchanged note, as the sections are
    // reset just below.
    lastCrossoverHz = 0.0;
    for (auto& s : sections)
        s = {};
    lowLeft = lowRight = lowCross = highLeft = highRight = highCross = 0.0;

    // 25 ms of hops per history entry, at least one.
    const auto step = static_cast<int> (std::nearbyint (0.025 * sampleRate / hopSize));
    // At 48000 Hz, hops of 512 give 1200 / 512 = 2.34, so 2 hops per entry; hops of 1024 give 1.
    historyStep = step < 2 ? 1 : step;
    hopCounter = 0;
    minima = {1.0f, 1.0f};
    historyWrite = 0;
    // The rings keep their old values, but a count of 0 keeps them from being read.
    historyCount = 0;
}

// Puts the crossover half an octave above the note, 110 Hz giving about 155.6 Hz, and returns the
// frequency in use. Notes under 20 Hz, and NaN, take the default. At 48000 Hz the limit is 21600
// Hz.
double BandCorrelation::setCrossover (float noteHz) noexcept
{
    // Bent far enough, a high note would put the crossover above the Nyquist frequency, where
    // the design gives poles outside the unit circle and the band filters would run away for
    // good; it stops just below.
    const double t = std::min (noteHz >= 20.0f ? static_cast<double> (noteHz) * std::sqrt (2.0)
                                               : static_cast<double> (defaultCrossoverHz),
                               highestCrossover * rate);
    if (std::abs (t - lastCrossoverHz) >= 0.000000001)
    {
        lastCrossoverHz = t;
        design (t);
    }
    return t;
}

// Bilinear-transform low-pass and high-pass sections, divided through by a0. At a quarter of the
// rate c = 0 and s = 1, so the first section has alpha 0.981, a0 1.981, b0 0.252, b1 0.505 and a2
// 0.0097, which is a gain of 1 at DC.
void BandCorrelation::design (double frequency) noexcept
{
    const double w = 2.0 * pi * frequency / rate;
    const double c = std::cos (w);
    const double s = std::sin (w);

    for (size_t k = 0; k < sections.size(); ++k)
    {
        const double alpha = s / (2.0 * sectionQ[k]);
        const double a0 = 1.0 + alpha;

        Biquad low;
        low.b0 = low.b2 = (1.0 - c) / 2.0 / a0;
        low.b1 = (1.0 - c) / a0;
        low.a1 = -2.0 * c / a0;
        low.a2 = (1.0 - alpha) / a0;

        // Both bands share their poles, so a1 and a2 are kept and only the numerator changes.
        Biquad high = low;
        high.b0 = high.b2 = (1.0 + c) / 2.0 / a0;
        high.b1 = -(1.0 + c) / a0;

        auto& section = sections[k];
        section.lowL.setCoefficients (low);
        section.lowR.setCoefficients (low);
        section.highL.setCoefficients (high);
        section.highR.setCoefficients (high);
    }
}

std::array<float, 2> BandCorrelation::process (const float* left, const float* right,
                                               int count) noexcept
{
    const double k = smoothing;
    const double fresh = 1.0 - k;

    // Silence into filters and sums that hold nothing leaves every one of them at zero.
    const bool silent = isSilence (left, count) && isSilence (right, count);
    const int samples = silent && atRest() ? 0 : count;

    static_assert (sectionCount == 4);
    // The CPU check must stay, since processQuad holds AVX2 instructions. Both paths load from and
    // store to the same sections and sums, so either can continue where the other stopped.
    if (quadLanes && hasQuadLanes)
    {
        processQuad (left, right, samples);
        return finish (silent);
    }

    // Left and right of each band side by side.
    BiquadPair low0 = BiquadPair::of (sections[0].lowL, sections[0].lowR);
    BiquadPair low1 = BiquadPair::of (sections[1].lowL, sections[1].lowR);
    BiquadPair low2 = BiquadPair::of (sections[2].lowL, sections[2].lowR);
    BiquadPair low3 = BiquadPair::of (sections[3].lowL, sections[3].lowR);
    BiquadPair high0 = BiquadPair::of (sections[0].highL, sections[0].highR);
    BiquadPair high1 = BiquadPair::of (sections[1].highL, sections[1].highR);
    BiquadPair high2 = BiquadPair::of (sections[2].highL, sections[2].highR);
    BiquadPair high3 = BiquadPair::of (sections[3].highL, sections[3].highR);

    for (int i = 0; i < samples; ++i)
    {
        const DoublePair x = {static_cast<double> (left[i]), static_cast<double> (right[i])};
        const DoublePair low = low3.process (low2.process (low1.process (low0.process (x))));
        const DoublePair high = high3.process (high2.process (high1.process (high0.process (x))));
        const double lowL = low[0], lowR = low[1], highL = high[0], highR = high[1];

        lowCross = k * lowCross + fresh * lowL * lowR;
        lowLeft = k * lowLeft + fresh * lowL * lowL;
        lowRight = k * lowRight + fresh * lowR * lowR;
        highCross = k * highCross + fresh * highL * highR;
        highLeft = k * highLeft + fresh * highL * highL;
        highRight = k * highRight + fresh * highR * highR;
    }

    low0.storeInto (sections[0].lowL, sections[0].lowR);
    low1.storeInto (sections[1].lowL, sections[1].lowR);
    low2.storeInto (sections[2].lowL, sections[2].lowR);
    low3.storeInto (sections[3].lowL, sections[3].lowR);
    high0.storeInto (sections[0].highL, sections[0].highR);
    high1.storeInto (sections[1].highL, sections[1].highR);
    high2.storeInto (sections[2].highL, sections[2].highR);
    high3.storeInto (sections[3].highL, sections[3].highR);
    return finish (silent);
}

std::array<float, 2> BandCorrelation::finish (bool silent) noexcept
{
    const double lowMean = (lowLeft + lowRight) / 2.0;
    const double highMean = (highLeft + highRight) / 2.0;
    const std::array<float, 2> values {correlationOf (lowLeft, lowRight, lowCross, highMean),
                                       correlationOf (highLeft, highRight, highCross, lowMean)};
    // Settling comes after the readings are formed, so clearing a tail can only affect later
    // calls.
    if (silent && settleWhenInaudible)
        settle();
    return values;
}

// Compares with exact zero, so a decaying tail does not count as rest until settle has cleared it.
bool BandCorrelation::atRest() const noexcept
{
    bool rest = lowCross == 0.0 && lowLeft == 0.0 && lowRight == 0.0 && highCross == 0.0 &&
                highLeft == 0.0 && highRight == 0.0;
    for (const auto& section : sections)
        rest = rest && holdsNothing (section.lowL) && holdsNothing (section.lowR) &&
               holdsNothing (section.highL) && holdsNothing (section.highR);
    return rest;
}

// True when another updateHistory with these values would give the same full history. The pending
// minima count too: a dip to 0.3 not yet stored would still enter the ring, so values of 1 do not
// hold.
bool BandCorrelation::historyHolds (std::array<float, 2> values) const noexcept
{
    const auto all = [] (const auto& ring, float value)
    { return std::all_of (ring.begin(), ring.end(), [value] (float v) { return v == value; }); };
    return atRest() && historyCount == historyLength && minima[0] >= values[0] &&
           minima[1] >= values[1] && all (lowRing, values[0]) && all (highRing, values[1]);
}

void BandCorrelation::settle() noexcept
{
    for (auto& section : sections)
    {
        // Qualified because the member function of the same name hides the free one.
        tolvakor::settle (section.lowL);
        tolvakor::settle (section.lowR);
        tolvakor::settle (section.highL);
        tolvakor::settle (section.highR);
    }
    // A band whose energies are this small reads 1 with or without them, whatever the other
    // band holds; one channel alone that small may still be part of a reading, so both must be.
    const auto settleBand = [] (double& l, double& r, double& cross)
    {
        if (std::abs (l) < inaudible && std::abs (r) < inaudible)
            l = r = cross = 0.0;
    };
    settleBand (lowLeft, lowRight, lowCross);
    settleBand (highLeft, highRight, highCross);
}

// Takes one hop's readings and writes the history oldest first, returning its length; both outputs
// need room for historyLength values. Each entry is the minimum over historyStep hops, so a short
// dip survives. Hops that complete no entry return the history unchanged.
int BandCorrelation::updateHistory (std::array<float, 2> values, float* lowHistory,
                                    float* highHistory) noexcept
{
    minima[0] = std::min (minima[0], values[0]);
    minima[1] = std::min (minima[1], values[1]);

    if (++hopCounter >= historyStep)
    {
        lowRing[static_cast<size_t> (historyWrite)] = minima[0];
        highRing[static_cast<size_t> (historyWrite)] = minima[1];
        historyWrite = (historyWrite + 1) % historyLength;
        historyCount = std::min (historyCount + 1, historyLength);
        hopCounter = 0;
        minima = {1.0f, 1.0f};
    }

    // Adding historyLength keeps the remainder from going negative. Once the ring is full the
    // oldest entry is the one at historyWrite, which is overwritten next.
    const int oldest = (historyWrite - historyCount + historyLength) % historyLength;
    for (int i = 0; i < historyCount; ++i)
    {
        const auto from = static_cast<size_t> ((oldest + i) % historyLength);
        lowHistory[i] = lowRing[from];
        highHistory[i] = highRing[from];
    }
    return historyCount;
}
} // namespace tolvakor
