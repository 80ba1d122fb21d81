#include "engine/Synth.h"
#include "support/BuiltWavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// With only the main bus in use, the engine leaves the main pair's ceiling and the sub's
// saturation to the end of a run of samples and takes them for the whole run at once. Nothing
// may change: every output, the clippers' and the saturator's memory and the sub's delay must
// be the bits that stepping them sample by sample leaves.

using namespace tolvakor;

namespace
{
struct Case
{
    const char* name;
    int unison;        // more than one copy makes the pair stereo
    double widenerMs;  // a widened right channel differs from the left
    double trimDb;     // loud enough to reach the ceiling's hold
    int runLength;     // 0: runs of changing lengths
    bool settingsMove; // the sub's drive and level and the trim move every sample
    int monoFrom;      // a stereo pair turns mono here, one copy left sounding (-1: never)
    bool triangleSub;  // the sub reads its table (else its sine waits for the run's end)
};

// The note events of the phrase at sample n: two notes with a silence between them long
// enough for both paths to fall silent and their memories to clear, a legato step and a
// retrigger.
void play (Synth& s, int n)
{
    switch (n)
    {
        case 0:
            s.voice.noteOn (33, 0.9f);
            break;
        case 5000:
            s.voice.noteOff (33);
            break;
        case 9000:
            s.voice.noteOn (40, 0.6f);
            break;
        case 12001:
            s.voice.noteOn (45, 1.0f);
            break;
        case 16000:
            s.voice.noteOff (45);
            break;
        case 16003:
            s.voice.noteOff (40);
            break;
        case 19500:
            s.voice.noteOn (28, 1.0f);
            break;
        default:
            break;
    }
}

void settings (Synth& s, const Case& c, int n)
{
    if (n == c.monoFrom)
    {
        s.voice.unisonCount = 1;
        s.voice.updateUnison();
    }
    const double moving = c.settingsMove ? std::sin (0.0021 * n) : 0.0;
    s.setSubDrive (0.4 + 0.4 * moving);
    s.setSubLevel (-3.0 + 4.0 * moving);
    s.setOutputTrim (c.trimDb + 2.0 * moving);
}

// The vector targets this CPU has: each keeps to its own register width, so each must give
// the bits of its own sample-by-sample kernel.
std::vector<DraskBank::Target> vectorTargets()
{
    std::vector<DraskBank::Target> targets;
    for (auto t : {DraskBank::Target::avx2, DraskBank::Target::avx512})
        if (DraskBank::supportedUpTo (t) == t)
            targets.push_back (t);
    return targets;
}
} // namespace

TEST (DeferredOutputs, RunsOfSamplesGiveTheBitsOfSampleBySample)
{
    const Case cases[] = {
        {"one copy, mono", 1, 0.0, 0.0, 64, false, -1, false},
        {"three copies, a stereo pair turning mono", 3, 0.0, 0.0, 64, false, 3001, false},
        {"widened and loud into the ceiling", 1, 8.0, 48.0, 37, true, -1, false},
        {"runs of one sample", 1, 0.0, 6.0, 1, true, -1, false},
        {"runs of changing lengths, settings moving", 3, 0.0, 12.0, 0, true, 13007, false},
        {"a triangle sub, an octave down", 3, 0.0, 12.0, 0, true, -1, true},
    };
    constexpr int total = 24000;
    const auto targets = vectorTargets();
    if (targets.empty())
        GTEST_SKIP() << "no AVX2 on this CPU: every sample is clipped on its own";
    for (const auto target : targets)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (DraskBank::targetName (target));
            auto base = std::make_unique<Synth>();
            base->instructionSetLimit = target;
            base->prepare (48000.0, tolvakor::testing::builtWavetable());
            base->post.ceiling.setMainOnly (true);
            ASSERT_TRUE (base->post.ceiling.spans());
            ASSERT_EQ (base->post.ceiling.target(), target);
            base->voice.unisonCount = c.unison;
            base->voice.updateUnison();
            base->setPostChainAmounts (0.0, 0.0, c.widenerMs, 1.0, -3.0, -1.5);
            base->voice.ampEnv.releaseMs = base->voice.subEnv.releaseMs = 40.0;
            base->setSubSettings (c.triangleSub, c.triangleSub ? 2 : 1);
            auto sampleBySample = std::make_unique<Synth> (*base);
            auto deferred = std::make_unique<Synth> (*base);
            ASSERT_TRUE (deferred->defersOutputs());

            const ModulationInput modulation;
            std::vector<SynthOutput> want (Synth::kDeferredSamples), got (Synth::kDeferredSamples);
            int differing = 0, runs = 0;
            for (int start = 0; start < total; ++runs)
            {
                const int length =
                    std::min (total - start, c.runLength > 0 ? c.runLength : 1 + (runs * 37) % 64);
                for (int i = 0; i < length; ++i)
                {
                    for (auto* s : {sampleBySample.get(), deferred.get()})
                    {
                        play (*s, start + i);
                        settings (*s, c, start + i);
                    }
                    want[static_cast<size_t> (i)] = sampleBySample->renderSample (modulation);
                    got[static_cast<size_t> (i)] = deferred->renderSampleDeferred (modulation);
                }
                deferred->finishDeferred (got.data());
                for (int i = 0; i < length; ++i)
                    differing +=
                        std::memcmp (&want[static_cast<size_t> (i)], &got[static_cast<size_t> (i)],
                                     sizeof (SynthOutput)) != 0;
                const auto& a = sampleBySample->voice;
                const auto& b = deferred->voice;
                const double memoryA[] = {a.sub.saturator.x1, a.sub.saturator.f1, a.sub.saturator.a,
                                          a.sub.saturator.norm};
                const double memoryB[] = {b.sub.saturator.x1, b.sub.saturator.f1, b.sub.saturator.a,
                                          b.sub.saturator.norm};
                ASSERT_EQ (std::memcmp (memoryA, memoryB, sizeof memoryA), 0)
                    << "after the run from " << start;
                ASSERT_EQ (std::memcmp (a.subDelay.slots.data(), b.subDelay.slots.data(),
                                        sizeof a.subDelay.slots),
                           0)
                    << "after the run from " << start;
                ASSERT_EQ (a.subDelay.index, b.subDelay.index);
                ASSERT_EQ (std::memcmp (&sampleBySample->post.ceiling.state,
                                        &deferred->post.ceiling.state,
                                        sizeof (CeilingClippers::State)),
                           0)
                    << "after the run from " << start;
                start += length;
            }
            EXPECT_EQ (differing, 0);
            EXPECT_EQ (sampleBySample->isAtRest(), deferred->isAtRest());
        }
}

TEST (DeferredOutputs, TakenOnlyWhereTheyGiveTheSameBits)
{
    // Runs need the main pair alone on the ceiling's vector kernel with the ceiling on, and
    // never serve the reference.
    Synth synth;
    synth.prepare (48000.0, tolvakor::testing::builtWavetable());
    synth.post.ceiling.setMainOnly (true);
    if (!synth.post.ceiling.spans())
        GTEST_SKIP() << "no AVX2 on this CPU";
    EXPECT_TRUE (synth.defersOutputs());
    synth.post.ceilingOn = false;
    EXPECT_FALSE (synth.defersOutputs()) << "ceiling off";
    synth.post.ceilingOn = true;
    synth.post.ceiling.setMainOnly (false);
    EXPECT_FALSE (synth.defersOutputs()) << "every bus in use";
    synth.post.ceiling.setMainOnly (true);
    synth.deferOutputs = false;
    EXPECT_FALSE (synth.defersOutputs()) << "switched off";

    Synth reference;
    reference.referenceChains = true;
    reference.prepare (48000.0, tolvakor::testing::builtWavetable());
    reference.post.ceiling.setMainOnly (true);
    EXPECT_FALSE (reference.defersOutputs());
}

TEST (DeferredOutputs, EachMainClipperKeepsItsOwnMemory)
{
    // A run whose two inputs are the same, into clippers left remembering different inputs
    // (a stereo sound that has just turned mono or silent), must still clip each channel from
    // its own memory; with the same memory one clipper can serve both.
    struct Case
    {
        const char* name;
        double lastLeft, lastRight; // the inputs before the run
        double rightOffset;         // the run's right input less its left
        int length;
        bool silent;
    };
    const Case cases[] = {
        {"mono run, clippers remembering different inputs", 0.5, -0.3, 0.0, 16, false},
        {"mono run, clippers remembering the same", 0.4, 0.4, 0.0, 16, false},
        {"silent run after a stereo sample", 0.7, 0.2, 0.0, 8, true},
        {"stereo run", 0.1, 0.1, 0.05, 13, false},
    };
    const auto targets = vectorTargets();
    if (targets.empty())
        GTEST_SKIP() << "no AVX2 on this CPU";
    for (const auto target : targets)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (DraskBank::targetName (target));
            CeilingClippers stepped;
            stepped.select (target);
            stepped.setMainOnly (true);
            ASSERT_TRUE (stepped.spans());
            alignas (32) double y[CeilingClippers::kMainLanes];
            stepped.processMain (c.lastLeft, c.lastRight, y);
            auto run = stepped;

            DeferredOutputs deferred;
            AdaaTanh saturator;
            AlignDelay delay;
            std::vector<SynthOutput> outs (static_cast<size_t> (c.length));
            std::vector<double> want;
            for (int i = 0; i < c.length; ++i)
            {
                const double left = c.silent ? 0.0 : 0.6 * std::sin (0.7 * i);
                const double right = c.silent ? 0.0 : left + c.rightOffset;
                stepped.processMain (left, right, y);
                want.push_back (y[0]);
                want.push_back (y[1]);
                deferred.addSub (DeferredOutputs::SubSample {}, saturator);
                deferred.addMain (left, right);
            }
            deferred.finish (run, saturator, delay, outs.data());
            for (int i = 0; i < c.length; ++i)
            {
                const auto& out = outs[static_cast<size_t> (i)];
                EXPECT_EQ (std::memcmp (&out.mainLeft, &want[static_cast<size_t> (2 * i)], 8), 0)
                    << i;
                EXPECT_EQ (std::memcmp (&out.mainRight, &want[static_cast<size_t> (2 * i + 1)], 8),
                           0)
                    << i;
            }
            EXPECT_EQ (std::memcmp (&run.state, &stepped.state, sizeof run.state), 0);
        }
}
