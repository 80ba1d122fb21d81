/*
 * Drives PostChain one sample at a time and checks its ceiling, trim, tilt and return to silence.
 * The third input feeds both the main pair and the sub bus, scaled by the fifth argument, while
 * the sub stem is taken before trim and ceiling. The chain keeps state between calls, so a test
 * sets its fields right after preparedChain() and may run samples ahead of the one it judges.
 */
#include "engine/PostChain.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::PostChain;

namespace
{
// Both tilts are set to 0 dB per octave, so the note passed to process does not change a level
// unless a test sets them again.
PostChain preparedChain (double fs = 48000.0)
{
    PostChain chain;
    chain.prepare (fs, 80.0, false);
    chain.subTiltDb = 0.0;
    chain.draskTiltDb = 0.0;
    return chain;
}
} // namespace

TEST (PostChain, CeilingKeepsEverySampleBelowOneAndIsTransparentWhenOff)
{
    for (bool on : {true, false})
    {
        auto chain = preparedChain();
        chain.ceilingOn = on;
        PostChain::Output out;
        for (int i = 0; i < 2000; ++i)
            out = chain.process (0.0, 0.0, 10.0, 0.0, 1.0, 45.0, 110.0);
        if (on)
        {
            EXPECT_LT (out.mainLeft, 1.0);
            // The lower bound shows that an input of 10 is pressed right up against full scale; a
            // ceiling that merely turned it down would satisfy the upper bound alone.
            EXPECT_GT (out.mainLeft, 0.999);
            EXPECT_LT (out.sub, 1.0);
        }
        else
        {
            EXPECT_EQ (out.mainLeft, 10.0);
            EXPECT_EQ (out.mainRight, 10.0);
            EXPECT_EQ (out.sub, 10.0);
        }
        EXPECT_EQ (out.subStem, 10.0) << "the stem is taken before the ceiling";
    }

    auto chain = preparedChain();
    double largest = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        // The slow second sine swells the level to nearly 40 and back through zero, so the ceiling
        // is tried at many levels.
        const auto x = 40.0 * std::sin (0.3 * i) * std::sin (0.0001 * i);
        const auto out = chain.process (x, -x, x, 1.0, 1.0, 45.0, 110.0);
        for (double v : {out.mainLeft, out.mainRight, out.draskLeft, out.draskRight, out.sub})
            largest = std::max (largest, std::fabs (v));
    }
    EXPECT_LE (largest, 1.0) << "very loud input may touch full scale but never pass it";
}

TEST (PostChain, TrimScalesEveryBusAndTheStemsAreBeforeIt)
{
    auto chain = preparedChain();
    chain.ceilingOn = false;
    chain.setTrimDb (-6.0);
    const auto out = chain.process (0.0, 0.0, 0.8, 0.0, 0.5, 45.0, 110.0);
    // This is 10^(-6/20). The sub then carries 0.8 * 0.5 = 0.4 times this gain, and its stem stays
    // at 0.4.
    EXPECT_DOUBLE_EQ (chain.trimGain, 0.5011872336272722);
    EXPECT_DOUBLE_EQ (out.sub, 0.4 * chain.trimGain);
    EXPECT_DOUBLE_EQ (out.mainLeft, 0.4 * chain.trimGain);
    EXPECT_DOUBLE_EQ (out.subStem, 0.4);
}

TEST (PostChain, TiltChangesEachLayerByItsOwnSettingPerOctave)
{
    struct Case
    {
        double note;
        double subDb;
        double draskDb;
    };
    // Against the pivot of 45, note 57 is one octave up and gets -3 dB on the sub, note 33 is one
    // octave down and gets +3, and note 69 is two octaves up and gets -6.
    const Case cases[] = {
        {57.0, -3.0, -1.5}, {33.0, 3.0, 1.5}, {45.0, 0.0, 0.0}, {69.0, -6.0, -3.0}};
    for (const auto& c : cases)
    {
        auto chain = preparedChain();
        chain.ceilingOn = false;
        chain.subTiltDb = -3.0;
        chain.draskTiltDb = -1.5;
        chain.tilt.pivot = 45.0;
        chain.tilt.settle();
        // A silent first sample lets the keyed pitch jump to the note.
        chain.process (0.0, 0.0, 1.0, 0.0, 0.0, c.note, 1000.0);
        const auto out = chain.process (0.0, 0.0, 1.0, 0.0, 1.0, c.note, 1000.0);
        EXPECT_NEAR (20.0 * std::log10 (out.sub), c.subDb, 1e-9) << c.note;
        // The drask inputs are zero here, so that layer leaves no output to measure and its gain
        // is asked for directly.
        EXPECT_NEAR (
            20.0 * std::log10 (tolvakor::Tilt::gainFor ((c.note - 45.0) / 12.0, chain.draskTiltDb)),
            c.draskDb, 1e-9);
    }
}

TEST (PostChain, SilenceSettlesToExactZerosAndANewNoteStartsClean)
{
    auto chain = preparedChain();
    // Cleanup, chorus and widener are all switched on so that their filters and delay lines have
    // something to forget.
    chain.cleanup.track = true;
    chain.chorus.on = true;
    chain.chorus.mix = 0.5;
    chain.widener.timeMs = 10.0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto x = std::sin (0.05 * i);
        chain.process (x, 0.7 * x, 0.5 * x, 1.0, 1.0, 40.0, 82.0);
    }
    // The ceiling's antialiasing spreads the last sounding sample over one more sample.
    chain.process (0.0, 0.0, 0.0, 0.0, 0.0, 40.0, 82.0);
    for (int i = 0; i < 100; ++i)
    {
        const auto out = chain.process (0.0, 0.0, 0.0, 0.0, 0.0, 40.0, 82.0);
        EXPECT_EQ (out.mainLeft, 0.0);
        EXPECT_EQ (out.mainRight, 0.0);
        EXPECT_EQ (out.draskLeft, 0.0);
        EXPECT_EQ (out.draskRight, 0.0);
    }
    for (const auto& s : chain.cleanup.sections)
        EXPECT_TRUE (s.s1 == 0.0 && s.s2 == 0.0 && s.bp == 0.0);
    EXPECT_EQ (chain.chorus.left.read (100.0), 0.0);
    EXPECT_EQ (chain.widener.line.read (100.0), 0.0);

    // A new note with a zero input: nothing of the old one may come out of the filters or lines.
    for (int i = 0; i < 3000; ++i)
    {
        const auto out = chain.process (0.0, 0.0, 0.0, 1.0, 1.0, 40.0, 82.0);
        ASSERT_EQ (out.mainLeft, 0.0) << i;
        ASSERT_EQ (out.mainRight, 0.0) << i;
    }
}
