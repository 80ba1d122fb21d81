/*
 * Checks the meters in two ways. The first test feeds the same hops to each meter and to a twin
 * with settling switched off, demands equal readings hop by hop, and asks about rest only at the
 * end of each silence. The second rebuilds the band correlation from single biquad sections and
 * running averages and compares both bands after each hop. Both keep one sample clock running
 * across hops, so tones continue smoothly over hop edges, and both compare exactly, without a
 * tolerance.
 */
#include "meters/BandCorrelation.h"
#include "meters/LoudnessMeter.h"
#include "support/MeterSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace tolvakor::testing;

namespace
{
constexpr int hop = MeterFeed::hopSize;

// The loudness and correlation meters twice: as built, and with tiny memory left to decay as the
// arithmetic takes it, which is what running every sample through the filters gives.
struct Pair
{
    // Each meter and its Ref twin must get the same calls in the same order. The constructor makes
    // settleWhenInaudible their only difference, so an unequal reading points to settling.
    tolvakor::MomentaryLoudness momentary, momentaryRef;
    tolvakor::NoteLoudness notes, notesRef;
    tolvakor::BandCorrelation correlation, correlationRef;

    explicit Pair (double fs)
    {
        momentaryRef.settleWhenInaudible = false;
        notesRef.settleWhenInaudible = false;
        correlationRef.settleWhenInaudible = false;
        momentary.prepare (fs, hop);
        momentaryRef.prepare (fs, hop);
        notes.prepare (fs);
        notesRef.prepare (fs);
        correlation.prepare (fs, hop);
        correlationRef.prepare (fs, hop);
    }

    bool atRest() const { return momentary.atRest() && notes.atRest() && correlation.atRest(); }

    // False as soon as one of the three references is not at rest; the other two may be.
    bool referenceAtRest() const
    {
        return momentaryRef.atRest() && notesRef.atRest() && correlationRef.atRest();
    }
};

// noteHz places the crossover and note goes to the note meter, so the two must agree: 55 Hz is
// three octaves below 440 Hz, which is note 69, hence 69 - 36 = 33. Without a note they are 0 and
// -1. left and right take the running sample index and the sample rate.
struct Sound
{
    const char* name;
    float noteHz;
    int note;
    std::function<float (long, double)> left, right;
};
} // namespace

// After a sound the meters' filters and averages must come to rest at exactly zero, so that
// silent hops cost nothing again; and every value they show on the way, and when sound
// returns, must be what the filters give when their memory decays on for ever.
TEST (MeterRest, AfterASoundTheMetersComeToRestShowingWhatTheyShowedBefore)
{
    // The quiet tone peaks near -90 dB of full scale. "left only" has a right channel of exact
    // zeros, so one channel has no energy at all.
    const Sound sounds[] = {
        {"loud stereo bass", 55.0f, 33, [] (long n, double fs) { return sine (55.0, fs, n, 0.7); },
         [] (long n, double fs) { return sine (82.5, fs, n, 0.5, 1.0); }},
        {"quiet tone", 220.0f, 57, [] (long n, double fs) { return sine (220.0, fs, n, 0.00003); },
         [] (long n, double fs) { return sine (220.0, fs, n, 0.00003, 0.2); }},
        {"left only", 41.2f, 28, [] (long n, double fs) { return sine (41.2, fs, n, 0.5); },
         [] (long, double) { return 0.0f; }},
        {"no note, bright", 0.0f, -1,
         [] (long n, double fs) { return sine (3000.0, fs, n, 0.3) + sine (60.0, fs, n, 0.3); },
         [] (long n, double fs) { return sine (3000.0, fs, n, 0.3, 0.5); }},
    };

    for (const double fs : {44100.0, 48000.0, 192000.0})
        for (const auto& sound : sounds)
        {
            SCOPED_TRACE (testing::Message() << sound.name << " at " << fs << " Hz");
            Pair p (fs);
            p.correlation.setCrossover (sound.noteHz);
            p.correlationRef.setCrossover (sound.noteHz);

            // Sound, a silence long enough to come to rest, sound again, silence again.
            const int restHops = static_cast<int> (12.0 * fs / hop);
            // Both counts are cut down to whole hops. At 48000 Hz that is at most 24000 samples of
            // sound and 576000 of silence, and the loop below runs through the two twice.
            const int soundHops = static_cast<int> (0.5 * fs / hop);
            std::vector<float> l (hop), r (hop);
            std::array<float, MeterFeed::historyLength> lowA {}, highA {}, lowB {}, highB {};
            tolvakor::NoteLoudness::List shown {}, shownRef {};
            long clock = 0;
            bool restedBeforeReturn = false;
            for (int h = 0; h < 2 * (soundHops + restHops); ++h)
            {
                const int inCycle = h % (soundHops + restHops);
                const bool sounding = inCycle < soundHops;
                // The clock also advances through silence, so the second sound enters at a later
                // point of its waveform instead of replaying the first.
                for (int i = 0; i < hop; ++i, ++clock)
                {
                    l[static_cast<size_t> (i)] = sounding ? sound.left (clock, fs) : 0.0f;
                    r[static_cast<size_t> (i)] = sounding ? sound.right (clock, fs) : 0.0f;
                }
                // In silence the note meter is told there is no note, while the crossover stays
                // where the sound put it, since it is set once per pair.
                const int note = sounding ? sound.note : -1;

                ASSERT_EQ (p.momentary.process (l.data(), r.data(), hop),
                           p.momentaryRef.process (l.data(), r.data(), hop))
                    << "hop " << h;

                const int count = p.notes.process (note, l.data(), r.data(), hop, shown);
                ASSERT_EQ (count, p.notesRef.process (note, l.data(), r.data(), hop, shownRef));
                for (int i = 0; i < count; ++i)
                {
                    ASSERT_EQ (shown[static_cast<size_t> (i)].lufs,
                               shownRef[static_cast<size_t> (i)].lufs)
                        << "hop " << h;
                    ASSERT_EQ (shown[static_cast<size_t> (i)].note,
                               shownRef[static_cast<size_t> (i)].note);
                }

                const auto c = p.correlation.process (l.data(), r.data(), hop);
                ASSERT_EQ (c, p.correlationRef.process (l.data(), r.data(), hop)) << "hop " << h;
                // Both histories are fed the same c, just found equal to the reference's. The
                // whole arrays are compared, and as all four start zeroed, entries not yet written
                // match too.
                const int n = p.correlation.updateHistory (c, lowA.data(), highA.data());
                ASSERT_EQ (n, p.correlationRef.updateHistory (c, lowB.data(), highB.data()));
                ASSERT_EQ (lowA, lowB);
                ASSERT_EQ (highA, highB);

                if (inCycle == soundHops + restHops - 1)
                {
                    EXPECT_TRUE (p.atRest()) << "hop " << h;
                    restedBeforeReturn = restedBeforeReturn || h < soundHops + restHops;
                }
            }
            EXPECT_TRUE (restedBeforeReturn);
            // Left to itself, the arithmetic does not get there.
            EXPECT_FALSE (p.referenceAtRest());
        }
}

// The correlation against its definition, run sample by sample with one filter per chain: an
// 8th-order Butterworth crossover (four sections per band and channel), one-pole averages of
// 250 ms, C / sqrt(EL ER), through notes that move the crossover and stereo images that change.
TEST (MeterRest, CorrelationFollowsItsDefinitionSampleBySample)
{
    // The Q of each pole pair of the Butterworth filter, 1 / (2 cos x) for x = 11.25, 33.75, 56.25
    // and 78.75 degrees. The first is 1 / (2 * 0.98079) = 0.5098.
    const double qs[4] = {0.5097955791041592, 0.6013448869350453, 0.8999762231364156,
                          2.5629154477415055};
    for (const double fs : {44100.0, 48000.0, 96000.0})
    {
        tolvakor::BandCorrelation correlation;
        correlation.prepare (fs, hop);
        tolvakor::Biquad lowL[4], lowR[4], highL[4], highR[4];
        // Decay per sample: at 48000 Hz the exponent is -1/12000, so after 12000 samples, 250 ms,
        // an average keeps 1/e of its old value.
        const double k = std::exp (-1000.0 / (250.0 * fs));
        // Running averages in the order of factors below: low band cross, left and right energy,
        // then the same three for the high band.
        double sums[6] = {};
        std::vector<float> l (hop), r (hop);
        long clock = 0;
        for (int h = 0; h < 300; ++h)
        {
            const float noteHz = h < 100 ? 41.2f : (h < 200 ? 110.0f : 0.0f);
            const double t = correlation.setCrossover (noteHz);
            // The coefficients change only on the hops where noteHz does. They use the frequency
            // setCrossover returns, not noteHz, so the last stretch, with 0 Hz, also takes its
            // crossover from the meter.
            if (h == 0 || h == 100 || h == 200)
            {
                const double w = 2.0 * pi * t / fs, c = std::cos (w), s = std::sin (w);
                for (int i = 0; i < 4; ++i)
                {
                    const double alpha = s / (2.0 * qs[i]), a0 = 1.0 + alpha;
                    tolvakor::Biquad low;
                    low.b0 = low.b2 = (1.0 - c) / 2.0 / a0;
                    low.b1 = (1.0 - c) / a0;
                    low.a1 = -2.0 * c / a0;
                    low.a2 = (1.0 - alpha) / a0;
                    // The high-pass shares its poles with the low-pass, so the copy keeps a1 and
                    // a2 and only the numerator is replaced. Its b0 + b1 + b2 is zero, which
                    // blocks DC.
                    tolvakor::Biquad high = low;
                    high.b0 = high.b2 = (1.0 + c) / 2.0 / a0;
                    high.b1 = -(1.0 + c) / a0;
                    lowL[i].setCoefficients (low);
                    lowR[i].setCoefficients (low);
                    highL[i].setCoefficients (high);
                    highR[i].setCoefficients (high);
                }
            }
            // The image changes every 30 hops, away from the note changes at 100 and 200. The
            // right channel's two tones get offsets that move in opposite directions: 0 and 3.0,
            // then 0.9 and 2.1, then 2.5 and 0.5.
            const double width = (h / 30) % 3 == 0 ? 0.0 : ((h / 30) % 3 == 1 ? 0.9 : 2.5);
            for (int i = 0; i < hop; ++i, ++clock)
            {
                l[static_cast<size_t> (i)] =
                    sine (55.0, fs, clock, 0.4) + sine (700.0, fs, clock, 0.2);
                r[static_cast<size_t> (i)] =
                    sine (55.0, fs, clock, 0.4, width) + sine (700.0, fs, clock, 0.2, 3.0 - width);
                // a and b run through the low chain, e and f through the high one. Both chains
                // start from the raw input, not from each other's output.
                double a = l[static_cast<size_t> (i)], b = r[static_cast<size_t> (i)];
                double e = a, f = b;
                for (int s = 0; s < 4; ++s)
                {
                    a = lowL[s].process (a);
                    b = lowR[s].process (b);
                    e = highL[s].process (e);
                    f = highR[s].process (f);
                }
                const double factors[6][2] = {{a, b}, {a, a}, {b, b}, {e, f}, {e, e}, {f, f}};
                for (int j = 0; j < 6; ++j)
                    sums[j] = k * sums[j] + (1.0 - k) * factors[j][0] * factors[j][1];
            }
            const auto values = correlation.process (l.data(), r.data(), hop);
            // A band shows its correlation only if its mean energy is at least 1e-7 and at least a
            // hundredth of the other band's; otherwise it reads 1. With 0.08 in the other band,
            // 0.0005 falls short of 0.0008 and gives 1. The norm test comes first and keeps a
            // silent channel from causing a division by zero.
            const double lowMean = (sums[1] + sums[2]) / 2.0, highMean = (sums[4] + sums[5]) / 2.0;
            const auto expected = [] (double el, double er, double cross, double mean, double other)
            {
                const double norm = std::sqrt (el * er);
                return norm > 1e-30 && mean >= 1e-7 && mean >= 0.01 * other
                           ? static_cast<float> (cross / norm)
                           : 1.0f;
            };
            ASSERT_EQ (values[0], expected (sums[1], sums[2], sums[0], lowMean, highMean))
                << fs << " Hz, hop " << h;
            ASSERT_EQ (values[1], expected (sums[4], sums[5], sums[3], highMean, lowMean))
                << fs << " Hz, hop " << h;
        }
    }
}
