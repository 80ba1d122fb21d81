/*
 * Plays synthetic signals through the meters and checks the numbers they show, in two ways. Some
 * tests feed a MeterFeed hop by hop with the signal helpers and read the result from a snapshot;
 * others call an analyser directly and compare it with a reference worked out in the test or with
 * a second instance run another way. A sample clock runs on from hop to hop in the feed tests, so
 * a tone keeps its phase across calls. The meters hold state between hops (falling levels,
 * averages, filter memories, note lists), so the number and order of hops played before a check
 * are part of what it expects.
 */
#include "meters/BandCorrelation.h"
#include "meters/LoudnessMeter.h"
#include "meters/MeterFeed.h"
#include "meters/StemScope.h"
#include "support/MeterSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace tolvakor::testing;

namespace
{
// Lower edge of band m of 128 bands spaced evenly in pitch from 20 Hz to 20 kHz, or to Nyquist
// where that is lower. With a 20 kHz top each edge is 1000^(1/128), about 1.055 times the one
// before, so m = 64 gives 632 Hz. Passing m = 128 gives the upper edge of the last band, which
// callers reach through m + 1.
double bandEdge (int m, double fs)
{
    return 20.0 * std::pow (std::min (fs / 2.0, 20000.0) / 20.0, m / 128.0);
}

// Walks up the edges until the next one lies above hz, so a frequency exactly on an edge belongs
// to the band above it. 1000 Hz lands in band 72, which runs from about 974 to 1028 Hz. Anything
// under 20 Hz gives 0 and anything above the top gives 127.
int bandOf (double hz, double fs)
{
    int m = 0;
    while (m < 127 && bandEdge (m + 1, fs) <= hz)
        ++m;
    return m;
}

// Pushes one hop of both stems in runs of 64 and returns their RMS levels over the hop.
std::pair<float, float> pushStemHop (MeterFeed& feed, long& clock, double subHz, double subAmp,
                                     double draskHz, double draskAmp, double fs = 48000.0)
{
    float sub[64], drask[64];
    double subSquares = 0.0, draskSquares = 0.0;
    // The hop size must be a multiple of 64: a remainder would not be pushed, yet the RMS below
    // divides by the full hop.
    for (int run = 0; run < MeterFeed::hopSize / 64; ++run)
    {
        // The clock belongs to the caller and advances by one per sample, so both sines continue
        // without a jump over the runs and over later calls.
        for (int i = 0; i < 64; ++i, ++clock)
        {
            sub[i] = sine (subHz, fs, clock, subAmp, 1.0);
            drask[i] = sine (draskHz, fs, clock, draskAmp, 2.0);
            // Squares are taken from the floats handed to the feed, not from the ideal sine, and
            // summed in double, so the returned levels can be compared with the meter's own to
            // float precision.
            subSquares += static_cast<double> (sub[i]) * static_cast<double> (sub[i]);
            draskSquares += static_cast<double> (drask[i]) * static_cast<double> (drask[i]);
        }
        feed.pushStems (sub, drask, 64);
    }
    return {static_cast<float> (std::sqrt (subSquares / MeterFeed::hopSize)),
            static_cast<float> (std::sqrt (draskSquares / MeterFeed::hopSize))};
}

// The snapshot after `hops` hops of the stems alone, the sub silent and the drask a 220 Hz sine
// of the given amplitude, with silence at the output.
auto snapshotOfDraskAlone (int hops, double draskAmp)
{
    MeterFeed feed;
    long stemClock = 0;
    for (int hop = 0; hop < hops; ++hop)
    {
        // Stems go in before the output of the same hop, the order the sub trace test uses too
        // when it expects the snapshot to show the RMS of the stem hop just pushed.
        pushStemHop (feed, stemClock, 110.0, 0.0, 220.0, draskAmp);
        playSilence (feed, 1);
    }
    return snapshotOf (feed);
}
} // namespace

// ---- Spectrum ----------------------------------------------------------------------------

TEST (MeterAnalysis, SilenceReadsTheFloorInEveryBandFromTheFirstHop)
{
    MeterFeed feed;
    playSilence (feed, 1);
    for (auto db : snapshotOf (feed).spectrumDb)
        EXPECT_EQ (db, -100.0f);
}

// For single tones at several rates, the band holding the tone must read its level, no band may
// read higher, and bands well away from it must be near empty.
TEST (MeterAnalysis, SineLandsInItsBandAtItsLevel)
{
    struct Case
    {
        double fs, hz, amplitude;
    };
    const Case cases[] = {{48000.0, 1000.0, 1.0},  {48000.0, 100.0, 0.5}, {48000.0, 5000.0, 0.25},
                          {48000.0, 15000.0, 1.0}, {44100.0, 440.0, 1.0}, {96000.0, 3000.0, 0.5}};
    for (const auto& c : cases)
    {
        // A new feed per case keeps levels still falling from the previous tone out of this one.
        MeterFeed feed;
        feed.sampleRate = c.fs;
        long clock = 0;
        // Long enough for the onset's splatter to have fallen away from the display.
        playMonoHops (feed, 80, clock, [&] (long n) { return sine (c.hz, c.fs, n, c.amplitude); });
        const auto s = snapshotOf (feed);

        // A Hann window halves a sine's peak; between two bins it loses up to 1.42 dB more.
        const int band = bandOf (c.hz, c.fs);
        // Amplitude 1 gives -6.02 dB, 0.5 gives -12.04 dB and 0.25 gives -18.06 dB. The limits
        // below allow 0.01 dB of rounding upwards and 1.5 dB downwards for a tone lying between
        // two bins.
        const float expected = static_cast<float> (20.0 * std::log10 (c.amplitude / 2.0));
        EXPECT_LE (s.spectrumDb[static_cast<size_t> (band)], expected + 0.01f) << c.hz;
        EXPECT_GE (s.spectrumDb[static_cast<size_t> (band)], expected - 1.5f) << c.hz;
        // Compares levels rather than band numbers because low bands are narrower than a bin and
        // can tie. At 48 kHz a bin is 23.4 Hz wide, and the bands around 100 Hz all take their
        // peak from bin 4 at 93.75 Hz.
        EXPECT_EQ (*std::max_element (s.spectrumDb.begin(), s.spectrumDb.end()),
                   s.spectrumDb[static_cast<size_t> (band)])
            << c.hz;

        // Beyond the window's main lobe and first sidelobes there is nothing.
        const double binWidth = c.fs / 2048.0;
        // Twelve bins are 281 Hz at 48 kHz, so for the 1000 Hz tone this checks bands ending below
        // 719 Hz or starting above 1281 Hz. For the 100 Hz tone the lower limit is negative and
        // just the upper side is checked.
        for (int m = 0; m < 128; ++m)
            if (bandEdge (m + 1, c.fs) < c.hz - 12.0 * binWidth ||
                bandEdge (m, c.fs) > c.hz + 12.0 * binWidth)
            {
                EXPECT_LT (s.spectrumDb[static_cast<size_t> (m)], -70.0f) << c.hz << " band " << m;
            }
    }
}

// Plays a tone, stops it and follows its band down to the floor, comparing each hop with the one
// before instead of with a fixed curve.
TEST (MeterAnalysis, BandsFallByOneAndAHalfDecibelsPerHopAfterAToneStops)
{
    MeterFeed feed;
    long clock = 0;
    playMonoHops (feed, 8, clock, [] (long n) { return sine (1000.0, 48000.0, n); });
    const int band = bandOf (1000.0, 48000.0);

    // Four hops until the tone has left the 2048-sample window entirely.
    playSilence (feed, 4);
    float previous = snapshotOf (feed).spectrumDb[static_cast<size_t> (band)];
    // Without a clearly raised starting level the loop below could pass with little or nothing to
    // follow. From above -20 dB the band needs at least 54 steps of 1.5 dB to reach -100.
    ASSERT_GT (previous, -20.0f);

    int hops = 0;
    while (previous > -100.0f)
    {
        playSilence (feed, 1);
        const float now = snapshotOf (feed).spectrumDb[static_cast<size_t> (band)];
        // The last step may be shorter than 1.5 dB, since the level stops at -100 exactly; the
        // loop's end condition relies on that.
        EXPECT_FLOAT_EQ (now, std::max (previous - 1.5f, -100.0f)) << hops;
        previous = now;
        // Even from 0 dB the fall takes 67 hops, so reaching 100 means the level has stuck or
        // falls too slowly, and the test ends instead of looping on.
        ASSERT_LT (++hops, 100);
    }
}

// Every band against its definition, worked out by a direct transform of the windowed mono sum:
// rich and sparse spectra, quiet and loud, left and right unlike, at several rates.
TEST (MeterAnalysis, EveryBandShowsItsLargestBinOfADirectTransform)
{
    constexpr int size = tolvakor::SpectrumAnalyser::fftSize;
    std::vector<double> cosines (size), sines (size);
    for (int i = 0; i < size; ++i)
    {
        // One full turn of cosine and sine. The transform below looks up angle k * n modulo the
        // size here, and the Hann window reuses the cosines.
        cosines[static_cast<size_t> (i)] = std::cos (2.0 * pi * i / size);
        sines[static_cast<size_t> (i)] = std::sin (2.0 * pi * i / size);
    }

    struct Case
    {
        double fs;
        std::function<float (int)> left, right;
    };
    // Function objects rather than plain pointers are enough here because each signal carries its
    // own rate. The third case pairs a 19 kHz tone of amplitude 0.00005, near the -100 dB floor,
    // with a loud 40 Hz one in the other channel.
    const Case cases[] = {
        {48000.0,
         [] (int n) { return sine (55.0, 48000.0, n, 0.7) + sine (3000.0, 48000.0, n, 0.01); },
         [] (int n) { return sine (82.0, 48000.0, n, 0.5); }},
        {44100.0,
         [] (int n)
         {
             float saw = 0.0f;
             for (int k = 1; k < 60; ++k)
                 saw += sine (110.0 * k, 44100.0, n, 0.3 / k);
             return saw;
         },
         [] (int n) { return sine (110.0, 44100.0, n, 0.3); }},
        {96000.0, [] (int n) { return sine (19000.0, 96000.0, n, 0.00005); },
         [] (int n) { return sine (40.0, 96000.0, n, 0.9); }},
        {192000.0, [] (int n) { return static_cast<float> (((n * 7919) % 2000) - 1000) * 1e-4f; },
         [] (int) { return 0.0f; }},
    };

    for (const auto& c : cases)
    {
        std::vector<float> l (size), r (size);
        std::vector<double> x (size);
        for (int n = 0; n < size; ++n)
        {
            const auto i = static_cast<size_t> (n);
            l[i] = c.left (n);
            r[i] = c.right (n);
            // The mono sum is the mean of the two channels, so equal channels keep their level and
            // a tone in one channel alone reads 6 dB lower. The second factor is the Hann window.
            x[i] = 0.5 * static_cast<double> (l[i] + r[i]) * (0.5 - 0.5 * cosines[i]);
        }
        std::vector<double> magnitude (size / 2, 0.0);
        for (int k = 1; k < size / 2; ++k)
        {
            // Extended precision where the platform has it keeps the rounding of 2048 added
            // products well below the 0.001 dB allowed at the comparison.
            long double re = 0.0L, im = 0.0L;
            for (int n = 0; n < size; ++n)
            {
                const auto at = static_cast<size_t> ((k * n) % size);
                re += static_cast<long double> (x[static_cast<size_t> (n)] * cosines[at]);
                im -= static_cast<long double> (x[static_cast<size_t> (n)] * sines[at]);
            }
            // Twice the magnitude over the size would return a sine's amplitude without a window;
            // the Hann window averages one half, which is where the A / 2 of the sine test comes
            // from. Bin 0 stays at zero, so a constant offset counts for nothing.
            magnitude[static_cast<size_t> (k)] =
                2.0 * static_cast<double> (std::sqrt (re * re + im * im)) / size;
        }

        tolvakor::SpectrumAnalyser analyser;
        // Levels are carried from one analysis to the next by the limited fall, so the direct
        // transform can be compared just with a single analysis after a reset.
        analyser.resetLevels();
        analyser.analyse (l.data(), r.data(), c.fs);
        const double binWidth = c.fs / size;
        for (int m = 0; m < 128; ++m)
        {
            double level = 0.0;
            // A band takes the bins from its lower edge to its upper edge, both rounded down and
            // held between 1 and 1023. Band 72 at 48 kHz spans 41.55 to 43.86 bin widths and so
            // reads bins 41 to 43. At 96 kHz a bin is 46.9 Hz, so band 0 at 20 Hz would start at
            // bin 0 and is raised to bin 1; no band is left without a bin for being too narrow.
            const int first = static_cast<int> (bandEdge (m, c.fs) / binWidth);
            if (first <= size / 2 - 1)
                for (int k = std::max (first, 1);
                     k <= std::min (std::max (static_cast<int> (bandEdge (m + 1, c.fs) / binWidth),
                                              std::max (first, 1)),
                                    size / 2 - 1);
                     ++k)
                    level = std::max (level, magnitude[static_cast<size_t> (k)]);
            // The lower limit of 1e-6 keeps the logarithm off zero: an empty band becomes -120 dB
            // and is then clamped to -100.
            const double db = std::clamp (20.0 * std::log10 (std::max (level, 1e-6)), -100.0, 0.0);
            EXPECT_NEAR (analyser.levels()[static_cast<size_t> (m)], db, 0.001)
                << c.fs << " Hz, band " << m;
        }
    }
}

// ---- Correlation -------------------------------------------------------------------------

TEST (MeterAnalysis, CrossoverSitsHalfAnOctaveAboveTheNote)
{
    struct Case
    {
        float noteHz, crossoverHz;
    };
    // Half an octave is a factor of the square root of two, so 100 Hz gives 141.42 Hz. Below 20
    // Hz, which includes 0 for no note, the crossover is 120 Hz; the pair 19.9 and 20 pins the
    // limit and shows that 20 itself counts as a note.
    const Case cases[] = {{0.0f, 120.0f},
                          {19.9f, 120.0f},
                          {20.0f, 28.284271f},
                          {100.0f, 141.42136f},
                          {440.0f, 622.25397f}};
    for (const auto& c : cases)
    {
        MeterFeed feed;
        feed.noteHz = c.noteHz;
        playSilence (feed, 1);
        EXPECT_FLOAT_EQ (snapshotOf (feed).crossoverHz, c.crossoverHz) << c.noteHz;
    }
}

TEST (MeterAnalysis, CorrelationOfEachBandFollowsTheStereoImage)
{

    struct Case
    {
        const char* what;
        float (*left) (long);
        float (*right) (long);
        float lowBand, highBand;
    };
    // Static so that the lambdas below can call it without capturing it: the unary plus turns a
    // lambda into a function pointer, which works for captureless ones alone.
    static const auto both = [] (long n)
    { return sine (60.0, 48000.0, n, 0.4) + sine (2000.0, 48000.0, n, 0.4); };
    const Case cases[] = {
        {"mono", +[] (long n) { return both (n); }, +[] (long n) { return both (n); }, 1.0f, 1.0f},
        {"inverted", +[] (long n) { return both (n); }, +[] (long n) { return -both (n); }, -1.0f,
         -1.0f},
        {"low mono, high inverted",
         +[] (long n) { return sine (60.0, 48000.0, n, 0.4) + sine (2000.0, 48000.0, n, 0.4); },
         +[] (long n) { return sine (60.0, 48000.0, n, 0.4) - sine (2000.0, 48000.0, n, 0.4); },
         1.0f, -1.0f},
        // The high band holds only the crossover's leakage, far below 1 % of the low band.
        {"low inverted only", +[] (long n) { return sine (60.0, 48000.0, n, 0.4); },
         +[] (long n) { return -sine (60.0, 48000.0, n, 0.4); }, -1.0f, 1.0f},
        {"silence", +[] (long) { return 0.0f; }, +[] (long) { return 0.0f; }, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        MeterFeed feed;
        feed.noteHz = 100.0f; // crossover at 141 Hz
        long clock = 0;
        // A second: the onset's transient has left the 250 ms averages.
        playHops (feed, 100, clock, c.left, c.right);
        const auto s = snapshotOf (feed);
        // Index 0 is the band below the crossover and index 1 the one above it. A band too faint
        // beside the other, or silent, reads 1, as the last two cases expect.
        EXPECT_NEAR (s.correlation[0], c.lowBand, 1e-3f) << c.what;
        EXPECT_NEAR (s.correlation[1], c.highBand, 1e-3f) << c.what;
    }
}

TEST (MeterAnalysis, CorrelationHistoryKeepsTheLowestValuesOldestFirst)
{
    MeterFeed feed;
    feed.noteHz = 100.0f;
    long clock = 0;
    const auto tone = [] (long n)
    { return sine (60.0, 48000.0, n, 0.4) + sine (2000.0, 48000.0, n, 0.4); };

    // Two hops per entry at 48 kHz.
    playMonoHops (feed, 10, clock, tone);
    EXPECT_EQ (snapshotOf (feed).correlationHistoryCount, 5);

    // With the 10 hops before it, this makes 300 mono hops or 150 entries; the 110 inverted hops
    // add 55. Dropping the five oldest leaves mono entries at 0 to 144 and inverted ones from 145
    // to 199.
    playMonoHops (feed, 290, clock, tone);
    playHops (feed, 110, clock, tone, [&] (long n) { return -tone (n); });
    const auto s = snapshotOf (feed);
    ASSERT_EQ (s.correlationHistoryCount, 200);

    // 410 hops made 205 entries: the oldest five are gone, the mono ones come first.
    for (int i = 0; i < 145; ++i)
    {
        EXPECT_NEAR (s.correlationHistoryA[static_cast<size_t> (i)], 1.0f, 1e-4f) << i;
        EXPECT_NEAR (s.correlationHistoryB[static_cast<size_t> (i)], 1.0f, 1e-4f) << i;
    }
    // The inverted stretch lasts 1.17 s, more than four times the 250 ms averages, so the newest
    // entries have nearly reached -1.
    EXPECT_LT (s.correlationHistoryA[199], -0.9f);
    EXPECT_LT (s.correlationHistoryB[199], -0.9f);
    // The averages slide from 1 towards -1, so from the first inverted entry on no value may rise
    // above its predecessor. A wrongly unrolled history would show a jump upwards.
    for (int i = 146; i < 200; ++i)
        EXPECT_LE (s.correlationHistoryA[static_cast<size_t> (i)],
                   s.correlationHistoryA[static_cast<size_t> (i - 1)])
            << i;
}

// Both bands' filters in one four-lane vector must read exactly what they read two lanes at a
// time, hop after hop: through noise with a partly shared image, a crossover that moves with
// the note, a quiet stretch where one band drops below measuring and silence into settling.
TEST (MeterAnalysis, CorrelationReadsTheSameBitsWhateverTheLaneCount)
{
    tolvakor::BandCorrelation quad, pair;
    quad.quadLanes = true;
    pair.quadLanes = false;
    for (auto* c : {&quad, &pair})
        c->prepare (48000.0, MeterFeed::hopSize);

    std::vector<float> left (MeterFeed::hopSize), right (left.size());
    // A fixed seed makes the noise the same in every run. The generator relies on unsigned
    // wrap-around, and its top 24 bits, which a float holds exactly, are scaled to the range from
    // -0.5 up to but not including 0.5.
    unsigned state = 2024u;
    const auto noise = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    };
    for (int hop = 0; hop < 1400; ++hop)
    {
        // Full level for hops 0 to 249, then 50 hops at a hundred-thousandth of it, then 1100 hops
        // of zeros, nearly 12 s, for the filters and averages to settle.
        const float gain = hop < 250 ? 1.0f : (hop < 300 ? 0.00001f : 0.0f);
        for (size_t n = 0; n < left.size(); ++n)
        {
            const float shared = sine (70.0, 48000.0, hop * 512L + static_cast<long> (n), 0.5);
            left[n] = gain * (shared + noise());
            right[n] = gain * (shared - 0.3f * noise());
        }
        // Integer arithmetic read from left to right: the note changes every 20 hops and stays
        // between 40 and 439 Hz. Hop 20 gives 77 Hz, and hop 220 gives 11 * 37 = 407, which wraps
        // to 7 and so 47 Hz.
        const auto noteHz = static_cast<float> (40 + (hop / 20) * 37 % 400);
        std::array<float, 2> read[2];
        for (int i = 0; i < 2; ++i)
        {
            auto& c = i == 0 ? quad : pair;
            c.setCrossover (noteHz);
            read[i] = c.process (left.data(), right.data(), MeterFeed::hopSize);
        }
        // Compared as bytes because == would take zeros of either sign as equal and reject two
        // identical NaNs.
        ASSERT_EQ (std::memcmp (read[0].data(), read[1].data(), sizeof read[0]), 0)
            << "hop " << hop << ": " << read[0][0] << " " << read[1][0] << ", " << read[0][1] << " "
            << read[1][1];
        // The averages are compared as well as the readings, since a reading fixed at 1 for a
        // faint band would hide a difference underneath.
        const auto quadAverages = quad.averages(), pairAverages = pair.averages();
        ASSERT_EQ (std::memcmp (quadAverages.data(), pairAverages.data(), sizeof quadAverages), 0)
            << "hop " << hop;
        ASSERT_EQ (quad.atRest(), pair.atRest()) << "hop " << hop;
    }
    // Proves that rest was reached; otherwise the comparison of the two flags in the loop could
    // have passed with both false throughout.
    EXPECT_TRUE (quad.atRest());
}

// Two K-weightings run side by side must weigh exactly as each alone, and leave the same filter
// memories, from different memories (a new note clears its weighting) and through silence.
TEST (MeterAnalysis, KWeightingsSideBySideWeighTheSameBitsAsEachAlone)
{
    for (const bool quad : {true, false})
    {
        SCOPED_TRACE (quad ? "four lanes" : "one after the other");
        tolvakor::KWeighting a, b, aloneA, aloneB;
        for (auto* w : {&a, &b, &aloneA, &aloneB})
            w->design (44100.0);
        std::vector<float> left (MeterFeed::hopSize), right (left.size());
        unsigned state = 77u;
        for (int hop = 0; hop < 60; ++hop)
        {
            // Seven hops of sound and three of silence in turn, so silence meets filters that
            // still hold the end of a sound.
            const float gain = hop % 10 < 7 ? 0.8f : 0.0f;
            for (size_t n = 0; n < left.size(); ++n)
            {
                state = state * 1664525u + 1013904223u;
                left[n] = gain * (static_cast<float> (state >> 8) / 16777216.0f - 0.5f);
                right[n] = gain * sine (3000.0, 44100.0, hop * 512L + static_cast<long> (n), 0.6);
            }
            // At hops 5, 18, 31, 44 and 57 the second weighting is cleared and the first is not,
            // which gives the pair different memories. Its lone counterpart must be cleared at the
            // same hop to stay comparable. Hops 18 and 57 fall in silence, the others in sound.
            if (hop % 13 == 5)
            {
                b.clearState();
                aloneB.clearState();
            }
            // An energy is a sum of squares and cannot be -1, so an output left unwritten fails
            // the comparison.
            double ofA = -1.0, ofB = -1.0;
            tolvakor::KWeighting::energies (a, b, left.data(), right.data(), MeterFeed::hopSize,
                                            ofA, ofB, quad);
            const double expectedA = aloneA.energy (left.data(), right.data(), MeterFeed::hopSize);
            const double expectedB = aloneB.energy (left.data(), right.data(), MeterFeed::hopSize);
            ASSERT_EQ (std::memcmp (&ofA, &expectedA, sizeof ofA), 0) << "hop " << hop;
            ASSERT_EQ (std::memcmp (&ofB, &expectedB, sizeof ofB), 0) << "hop " << hop;
            // Checks both memories of the shelf and the high-pass in each channel, for both
            // weightings, so a wrong memory shows in the hop that caused it and not later through
            // an energy.
            for (const auto& [side, alone] : {std::pair {&a, &aloneA}, std::pair {&b, &aloneB}})
                for (const auto& [f, g] : {std::pair {&side->shelfL, &alone->shelfL},
                                           std::pair {&side->shelfR, &alone->shelfR},
                                           std::pair {&side->highPassL, &alone->highPassL},
                                           std::pair {&side->highPassR, &alone->highPassR}})
                {
                    ASSERT_EQ (std::memcmp (&f->z1, &g->z1, sizeof f->z1), 0) << "hop " << hop;
                    ASSERT_EQ (std::memcmp (&f->z2, &g->z2, sizeof f->z2), 0) << "hop " << hop;
                }
        }
    }
}

// Both loudness meters at once must give what each gives on its own, through notes, changes of
// note, no note and silence.
TEST (MeterAnalysis, LoudnessMetersTogetherReadAsEachAlone)
{
    tolvakor::MomentaryLoudness together, alone;
    tolvakor::NoteLoudness notesTogether, notesAlone;
    for (auto* m : {&together, &alone})
        m->prepare (48000.0, MeterFeed::hopSize);
    for (auto* n : {&notesTogether, &notesAlone})
        n->prepare (48000.0);
    std::vector<float> left (MeterFeed::hopSize), right (left.size());
    for (int hop = 0; hop < 300; ++hop)
    {
        // No note before hop 20, then a new number every 25 hops with each fourth block empty: 30
        // for hops 20 to 24, 31 from 25, 32 from 50, none from 75 to 99, 34 from 100.
        const int note = hop < 20 ? -1 : (hop / 25) % 4 == 3 ? -1 : 30 + hop / 25;
        // The last 10 of every 50 hops are silent. Hops 40 to 49 fall inside note 31, so a note
        // that is held while nothing sounds is covered too.
        const float gain = hop % 50 < 40 ? 0.5f : 0.0f;
        for (size_t n = 0; n < left.size(); ++n)
        {
            const long at = hop * 512L + static_cast<long> (n);
            left[n] = gain * sine (55.0 + hop, 48000.0, at, 1.0);
            right[n] = gain * sine (1200.0, 48000.0, at, 0.7);
        }
        tolvakor::NoteLoudness::List shownTogether {}, shownAlone {};
        const auto both = together.processWith (notesTogether, note, left.data(), right.data(),
                                                MeterFeed::hopSize, shownTogether);
        const float lufs = alone.process (left.data(), right.data(), MeterFeed::hopSize);
        const int count =
            notesAlone.process (note, left.data(), right.data(), MeterFeed::hopSize, shownAlone);
        ASSERT_EQ (std::memcmp (&both.momentaryLufs, &lufs, sizeof lufs), 0) << "hop " << hop;
        // Must hold before the entries are read, because the loop uses one count to index both
        // lists.
        ASSERT_EQ (both.shownCount, count) << "hop " << hop;
        for (int i = 0; i < count; ++i)
        {
            const auto& t = shownTogether[static_cast<size_t> (i)];
            const auto& o = shownAlone[static_cast<size_t> (i)];
            ASSERT_EQ (t.note, o.note) << "hop " << hop << " entry " << i;
            ASSERT_EQ (std::memcmp (&t.lufs, &o.lufs, sizeof t.lufs), 0)
                << "hop " << hop << " entry " << i;
        }
        ASSERT_EQ (together.atRest(), alone.atRest()) << "hop " << hop;
        ASSERT_EQ (notesTogether.atRest(), notesAlone.atRest()) << "hop " << hop;
    }
}

TEST (MeterAnalysis, NoteAboveTheAudibleRangeLeavesTheCorrelationWorking)
{
    // With the bend at its widest a note can sit above the analysis's Nyquist frequency; the
    // crossover must stay a working filter there and afterwards. Inverted stereo reads -1 only
    // while the filters give real numbers (a broken band would read 1).
    MeterFeed feed;
    long clock = 0;
    const auto tone = [] (long n)
    { return sine (60.0, 48000.0, n, 0.4) + sine (2000.0, 48000.0, n, 0.4); };
    const auto inverted = [&] (long n) { return -tone (n); };

    // Half an octave above the first two notes is about 36 and 70.7 kHz, beyond the 24 kHz Nyquist
    // frequency; above 16 kHz it is 22.6 kHz, back within range. The same feed is kept, so filters
    // broken by an earlier note would still show at the later ones.
    for (float noteHz : {25456.0f, 50000.0f, 16000.0f})
    {
        feed.noteHz = noteHz;
        playHops (feed, 20, clock, tone, inverted);
        const auto s = snapshotOf (feed);
        EXPECT_LT (s.crossoverHz, 24000.0f) << noteHz;
        // Just the low band is checked here: with the crossover far above both tones the high band
        // holds next to nothing. At 100 Hz, after the loop, each band has a tone again and both
        // must read -1.
        EXPECT_NEAR (s.correlation[0], -1.0f, 1e-3f) << noteHz;
    }

    feed.noteHz = 100.0f;
    playHops (feed, 100, clock, tone, inverted);
    const auto s = snapshotOf (feed);
    EXPECT_NEAR (s.correlation[0], -1.0f, 1e-3f);
    EXPECT_NEAR (s.correlation[1], -1.0f, 1e-3f);
}

// ---- Loudness ----------------------------------------------------------------------------

TEST (MeterAnalysis, MomentaryLoudnessMatchesBs1770)
{
    struct Case
    {
        const char* what;
        double fs, amplitude;
        bool stereo;
        float lufs;
    };
    // The channels' powers add, so dropping one from a full-scale pair halves the power, 10 *
    // log10 (0.5) = -3.01 dB, and a tenth of the amplitude gives -20 dB.
    const Case cases[] = {
        {"full-scale stereo 997 Hz", 48000.0, 1.0, true, 0.0f},
        {"full-scale stereo 997 Hz at 44.1 kHz", 44100.0, 1.0, true, 0.0f},
        {"-20 dBFS stereo 997 Hz", 48000.0, 0.1, true, -20.0f},
        {"full-scale 997 Hz left only", 48000.0, 1.0, false, -3.0103f},
    };
    for (const auto& c : cases)
    {
        MeterFeed feed;
        feed.sampleRate = c.fs;
        long clock = 0;
        // 50 hops last 533 ms at 48 kHz and 580 ms at 44.1 kHz, enough to fill the 400 ms window
        // with the tone.
        playHops (
            feed, 50, clock, [&] (long n) { return sine (997.0, c.fs, n, c.amplitude); },
            [&] (long n) { return c.stereo ? sine (997.0, c.fs, n, c.amplitude) : 0.0f; });
        const auto s = snapshotOf (feed);
        EXPECT_NEAR (s.momentaryLufs, c.lufs, 0.1f) << c.what;
        // The feed also offers the loudness as an atomic beside the snapshot; both must carry the
        // same value.
        EXPECT_EQ (feed.momentaryLufs.load(), s.momentaryLufs) << c.what;
    }
}

TEST (MeterAnalysis, MomentaryLoudnessSpansFourHundredMilliseconds)
{
    MeterFeed feed;
    long clock = 0;
    playMonoHops (feed, 50, clock, [] (long n) { return sine (997.0, 48000.0, n); });

    // 38 hops make 400 ms at 48 kHz: after 19 silent ones, half the window still holds the tone.
    playSilence (feed, 19);
    EXPECT_NEAR (snapshotOf (feed).momentaryLufs, -3.0103f, 0.1f);
    // Once the weighting filters' ring-out after the stop has left the window too, the
    // reading is the floor.
    playSilence (feed, 26);
    // Now 45 hops are silent: the 38 of the window and 7 more, about 75 ms, for the filters to
    // ring out.
    EXPECT_EQ (snapshotOf (feed).momentaryLufs, -100.0f);
}

// Follows two notes from sounding to finished. The note number is set before the hops that belong
// to it, as the feed takes it for the sound it analyses next.
TEST (MeterAnalysis, NoteListShowsTheLiveNoteThenKeepsItWhenFinished)
{
    MeterFeed feed;
    long clock = 0;
    const auto loud = [] (long n) { return sine (997.0, 48000.0, n); };
    const auto quiet = [] (long n) { return sine (997.0, 48000.0, n, 0.1); };

    feed.currentNote = 40;
    playMonoHops (feed, 6, clock, loud);
    auto s = snapshotOf (feed);
    ASSERT_EQ (s.noteLoudnessCount, 1);
    EXPECT_EQ (s.noteLoudness[0].note, 40);
    EXPECT_NEAR (s.noteLoudness[0].lufs, 0.0f, 0.2f);
    EXPECT_EQ (s.noteLoudness[1].note, -1);
    const float live = s.noteLoudness[0].lufs;

    // Straight to the next note: the first is finished as it stood.
    feed.currentNote = 43;
    playMonoHops (feed, 6, clock, quiet);
    s = snapshotOf (feed);
    ASSERT_EQ (s.noteLoudnessCount, 2);
    EXPECT_EQ (s.noteLoudness[0].note, 40);
    // Finishing a note must not measure it again: its entry keeps the last live reading although
    // the sound is now 20 dB lower.
    EXPECT_FLOAT_EQ (s.noteLoudness[0].lufs, live);
    EXPECT_EQ (s.noteLoudness[1].note, 43);
    // Close to -20 just 64 ms after a full-scale note, so nothing of the first note may leak into
    // the second one's measurement.
    EXPECT_NEAR (s.noteLoudness[1].lufs, -20.0f, 0.2f);

    // Released: both finished, no live entry.
    feed.currentNote = -1;
    playMonoHops (feed, 3, clock, [] (long) { return 0.0f; });
    s = snapshotOf (feed);
    ASSERT_EQ (s.noteLoudnessCount, 2);
    EXPECT_EQ (s.noteLoudness[1].note, 43);
    EXPECT_NEAR (s.noteLoudness[1].lufs, -20.0f, 0.2f);
    EXPECT_EQ (s.currentNote, -1);
}

TEST (MeterAnalysis, NoteListKeepsTheSixteenNewestFinishedNotes)
{
    MeterFeed feed;
    long clock = 0;
    const auto tone = [] (long n) { return sine (997.0, 48000.0, n, 0.5); };

    // Changing the number finishes the note before, so notes 20 to 34 are finished inside this
    // loop and 35 as soon as 36 begins.
    for (int note = 20; note < 36; ++note)
    {
        feed.currentNote = note;
        playMonoHops (feed, 2, clock, tone);
    }
    // Sixteen finished and one sounding: the list is full, so the sounding note is not shown.
    feed.currentNote = 36;
    playMonoHops (feed, 2, clock, tone);
    auto s = snapshotOf (feed);
    ASSERT_EQ (s.noteLoudnessCount, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (s.noteLoudness[static_cast<size_t> (i)].note, 20 + i);

    // The seventeenth finished note pushes the oldest out.
    feed.currentNote = -1;
    // The tone goes on without a note. That finishes 36 and must add no entry of its own, leaving
    // 21 to 36.
    playMonoHops (feed, 1, clock, tone);
    s = snapshotOf (feed);
    ASSERT_EQ (s.noteLoudnessCount, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (s.noteLoudness[static_cast<size_t> (i)].note, 21 + i);
}

// ---- Scopes ------------------------------------------------------------------------------

TEST (MeterAnalysis, ScopeWindowAndSearchSpanFollowTheRate)
{
    struct Case
    {
        double fs;
        int window, span;
    };
    // The window is 120 ms and the span 40 ms: 5760 and 1920 samples at 48 kHz. The window is also
    // limited: at 192 kHz 120 ms would be 23040 samples and is cut to 16384, and at 8 kHz 960 is
    // raised to 1536. The span is not limited in these cases.
    const Case cases[] = {
        {48000.0, 5760, 1920}, {44100.0, 5292, 1764}, {192000.0, 16384, 7680}, {8000.0, 1536, 320}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (tolvakor::StemScope::windowLength (c.fs), c.window) << c.fs;
        EXPECT_EQ (tolvakor::StemScope::searchSpan (c.fs), c.span) << c.fs;
    }
}

TEST (MeterAnalysis, SubTraceIsCentredOnARisingZeroCrossing)
{
    for (double hz : {41.2, 110.0, 440.0})
    {
        MeterFeed feed;
        long stemClock = 0;
        for (int hop = 0; hop < 24; ++hop)
        {
            const auto [rmsSub, rmsDrask] = pushStemHop (feed, stemClock, hz, 0.8, hz * 3.0, 0.3);
            playSilence (feed, 1);

            // The first 16 hops bring 8192 samples, more than the 5760 of the window and the 1920
            // of the search together, so from here on the trace holds no silence from before the
            // start.
            if (hop < 16)
                continue;
            const auto s = snapshotOf (feed);
            // The trigger sample is the first one averaged into point 768, so that point cannot be
            // negative, while point 767 averages the samples just before the crossing. The next
            // check makes sure that the trace rises there.
            EXPECT_LT (s.scopeSub[767], 0.0f) << hz << " hop " << hop;
            EXPECT_GE (s.scopeSub[768], 0.0f) << hz << " hop " << hop;
            EXPECT_GT (s.scopeSub[770], s.scopeSub[766]) << hz << " hop " << hop;
            EXPECT_GT (*std::max_element (s.scopeSub.begin(), s.scopeSub.end()), 0.7f);
            EXPECT_GT (*std::max_element (s.scopeDrask.begin(), s.scopeDrask.end()), 0.2f);
            EXPECT_FLOAT_EQ (s.rmsSub, rmsSub);
            EXPECT_FLOAT_EQ (s.rmsDrask, rmsDrask);
        }
    }
}

TEST (MeterAnalysis, DraskTriggersTheTraceWhenTheSubIsSilent)
{
    const auto s = snapshotOfDraskAlone (24, 0.4);

    // The trigger is the sample that rose to 10 % of the peak after a dip below -10 %.
    EXPECT_LT (s.scopeDrask[766], 0.04f);
    // The threshold is 0.04, a tenth of the amplitude 0.4. Each point is a mean of 3 or 4 samples,
    // so the checks stand a little away from the trigger on both sides.
    EXPECT_GE (s.scopeDrask[769], 0.04f);
    EXPECT_GT (s.scopeDrask[770], s.scopeDrask[766]);
    for (auto v : s.scopeSub)
        EXPECT_EQ (v, 0.0f);
}

TEST (MeterAnalysis, SilentStemsGiveFlatTraces)
{
    const auto s = snapshotOfDraskAlone (20, 0.0);
    for (int q = 0; q < MeterFeed::scopePoints; ++q)
    {
        EXPECT_EQ (s.scopeSub[static_cast<size_t> (q)], 0.0f);
        EXPECT_EQ (s.scopeDrask[static_cast<size_t> (q)], 0.0f);
    }
    EXPECT_EQ (s.rmsSub, 0.0f);
}

// Hops of silence through K-weighting filters that hold nothing (as from the start) are left
// out; through silence, a tone and the silence after it, every hop's energy and every filter's
// memory must stay what running each sample through the filters gives.
TEST (MeterAnalysis, KWeightingOfSilenceMatchesRunningEverySample)
{
    tolvakor::KWeighting weighting;
    weighting.design (48000.0);
    std::vector<float> tone (MeterFeed::hopSize), silence (MeterFeed::hopSize, 0.0f);
    for (int i = 0; i < MeterFeed::hopSize; ++i)
        tone[static_cast<size_t> (i)] = sine (997.0, 48000.0, i, 0.5);

    // The definition to compare with: each sample through the shelf and then the high-pass of its
    // channel, with the squares of both channels added. The same input goes to both channels, and
    // no hop is left out.
    auto byHand = [] (tolvakor::KWeighting& w, const std::vector<float>& x)
    {
        double sum = 0.0;
        for (const float v : x)
        {
            const double l = w.highPassL.process (w.shelfL.process (static_cast<double> (v)));
            const double r = w.highPassR.process (w.shelfR.process (static_cast<double> (v)));
            sum += l * l + r * r;
        }
        return sum;
    };
    auto same = [] (const tolvakor::Biquad& a, const tolvakor::Biquad& b)
    { return a.z1 == b.z1 && a.z2 == b.z2; };

    // 50 silent hops, 4 of tone and 1346 of silence, over 14 s in which the filters' memories can
    // die away.
    for (int hop = 0; hop < 1400; ++hop)
    {
        const auto& input = hop >= 50 && hop < 54 ? tone : silence;
        // Copied before energy() runs, since that changes the memories. Both therefore start the
        // hop from the same state, and a difference is reported at the hop where it arises.
        auto reference = weighting;
        const double expected = byHand (reference, input);
        ASSERT_EQ (weighting.energy (input.data(), input.data(), MeterFeed::hopSize), expected)
            << "hop " << hop;
        ASSERT_TRUE (same (weighting.shelfL, reference.shelfL) &&
                     same (weighting.highPassL, reference.highPassL) &&
                     same (weighting.shelfR, reference.shelfR) &&
                     same (weighting.highPassR, reference.highPassR))
            << "hop " << hop;
    }
}

// The rings wrap around every 32768 samples; wherever the searched span and the window fall,
// the traces must be the means of the window's slices around the trigger the definition gives,
// worked out here on the stems as one straight run.
TEST (MeterAnalysis, TracesAreTheSameWhereverTheRingsWrap)
{
    // Slices of 3 or 4 samples at 44.1 and 48 kHz, 7 or 8 at 96 kHz, 10 or 11 at 192 kHz.
    for (const double fs : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        const int window = tolvakor::StemScope::windowLength (fs);
        const int span = tolvakor::StemScope::searchSpan (fs);
        const int points = tolvakor::StemScope::tracePoints;
        const int ring = tolvakor::StemScope::ringSize;

        for (const bool subSounds : {true, false})
            for (const int beyond : {0, 100, span / 2, span + 50, window / 2, window + span - 7,
                                     window + span + 3, 2 * window})
            {
                SCOPED_TRACE (testing::Message()
                              << fs << " Hz, " << (subSounds ? "sub" : "drask") << ", " << beyond);
                // With the ring exactly full and then overrun by this many samples, the newest
                // sample lies at a different place each time. An overrun of 100 puts the seam
                // inside the window. Window plus span less 7 puts it 7 samples after the earliest
                // sample a trace can need, and plus 3 puts that sample just past it.
                const int length = ring + beyond;
                std::vector<float> sub (static_cast<size_t> (length)), drask (sub.size());
                for (int n = 0; n < length; ++n)
                {
                    const auto i = static_cast<size_t> (n);
                    sub[i] = subSounds ? sine (47.0, fs, n, 0.8, 0.4) : 0.0f;
                    // Never below -10 % of its peak, so it never triggers: the window ends at the
                    // newest samples.
                    drask[i] = 0.5f + sine (313.0, fs, n, 0.45);
                }
                tolvakor::StemScope scope;
                // Runs of 512 with a shorter last one: an overrun of 100 ends on a run of 100
                // samples.
                for (int at = 0; at < length; at += 512)
                    scope.append (sub.data() + at, drask.data() + at, std::min (512, length - at));

                const int h = window / 2;
                // The latest centre that still leaves half a window of samples after it, and the
                // one used when nothing triggers.
                const int c0 = length - h;
                int trigger = c0;
                // Searches backwards so that the newest crossing wins. At 47 Hz a period is 21 ms
                // and the span 40 ms, so the sounding sub has a crossing within reach at every
                // rate here.
                if (subSounds)
                    for (int d = c0; d >= c0 - span; --d)
                        if (sub[static_cast<size_t> (d - 1)] < 0.0f &&
                            sub[static_cast<size_t> (d)] >= 0.0f)
                        {
                            trigger = d;
                            break;
                        }
                const int start = trigger - h;

                std::vector<float> subTrace (static_cast<size_t> (points)),
                    draskTrace (subTrace.size());
                scope.trace (fs, subTrace.data(), draskTrace.data());
                for (int q = 0; q < points; ++q)
                {
                    // Whole-number slice limits, where each slice starts at the end of the one
                    // before: at 48 kHz 3.75 samples a point gives starts 0, 3, 7, 11 and 15, so
                    // no sample is skipped or counted twice.
                    const auto from =
                        static_cast<int> (static_cast<long long> (window) * q / points);
                    const auto to =
                        static_cast<int> (static_cast<long long> (window) * (q + 1) / points);
                    double subSum = 0.0, draskSum = 0.0;
                    for (int p = from; p < to; ++p)
                    {
                        subSum += static_cast<double> (sub[static_cast<size_t> (start + p)]);
                        draskSum += static_cast<double> (drask[static_cast<size_t> (start + p)]);
                    }
                    ASSERT_EQ (subTrace[static_cast<size_t> (q)],
                               static_cast<float> (subSum / (to - from)))
                        << q;
                    ASSERT_EQ (draskTrace[static_cast<size_t> (q)],
                               static_cast<float> (draskSum / (to - from)))
                        << q;
                }
            }
    }
}

// Hop after hop, the spectrum must be that of the newest 2048 samples played (silence before
// the first), however the feed keeps them.
TEST (MeterAnalysis, SpectrumOfEveryHopIsThatOfTheNewestWindow)
{
    constexpr int size = tolvakor::SpectrumAnalyser::fftSize;
    constexpr int hops = 90;
    // The zeros in front are the silence before the first hop: at h = 0 the window covers 1536 of
    // them and the first 512 samples played.
    std::vector<float> l (size + hops * MeterFeed::hopSize, 0.0f), r (l.size(), 0.0f);
    for (int n = 0; n < hops * MeterFeed::hopSize; ++n)
    {
        // The tone climbs while its level switches between 0.01 and 0.5 every 3000 samples. That
        // is no multiple of a hop, so the switches fall at differing places within hops, and bands
        // both jump up and fall slowly.
        const double hz = 80.0 + n / 20.0;
        l[static_cast<size_t> (size + n)] = sine (hz, 48000.0, n, (n / 3000) % 2 ? 0.5 : 0.01);
        r[static_cast<size_t> (size + n)] = sine (hz * 3.0, 48000.0, n, 0.2);
    }

    MeterFeed feed;
    tolvakor::SpectrumAnalyser reference;
    reference.resetLevels();
    for (int h = 0; h < hops; ++h)
    {
        const auto end = static_cast<size_t> (size + (h + 1) * MeterFeed::hopSize);
        feed.pushOutput (l.data() + end - MeterFeed::hopSize, r.data() + end - MeterFeed::hopSize,
                         MeterFeed::hopSize);
        feed.analyseQueued();
        // Analysed exactly once per hop, in step with the feed: levels fall by a fixed amount per
        // analysis, so a missed or extra call would put the two apart.
        reference.analyse (l.data() + end - size, r.data() + end - size, 48000.0);
        ASSERT_EQ (snapshotOf (feed).spectrumDb, reference.levels()) << "hop " << h;
    }
}

// Silence may come as zeros of either sign; its traces are zeros of positive sign, as the means
// of the slices give them, and a window that still holds the end of a sound is not silence.
TEST (MeterAnalysis, TracesOfSilenceAreZerosOfPositiveSign)
{
    const int window = tolvakor::StemScope::windowLength (48000.0);
    std::vector<float> negative (static_cast<size_t> (window), -0.0f), tail (negative);
    // The oldest sample of the window alone is non-zero. No sample is below zero, since -0.0f <
    // 0.0f is false, so there is no crossing and the window ends at the newest sample with this
    // one in its first slice.
    tail.front() = 0.25f;
    for (const auto* stems : {&negative, &tail})
    {
        tolvakor::StemScope scope;
        scope.append (stems->data(), negative.data(), window);
        std::vector<float> sub (tolvakor::StemScope::tracePoints), drask (sub.size());
        scope.trace (48000.0, sub.data(), drask.data());
        for (size_t q = 0; q < sub.size(); ++q)
        {
            // The sign bit is read because 0.0f == -0.0f holds, and a comparison of values would
            // miss a negative zero.
            ASSERT_FALSE (std::signbit (drask[q])) << q;
            if (q > 0)
            {
                ASSERT_FALSE (std::signbit (sub[q])) << q;
            }
        }
        // The first slice has 3 samples at 48 kHz, so the lone 0.25 averages to 0.0833. A shortcut
        // for silence that overlooked the oldest sample would give 0.
        EXPECT_EQ (sub.front(), stems == &tail ? static_cast<float> (0.25 / 3.0) : 0.0f);
    }
}
