#include "engine/Synth.h"

#include <gtest/gtest.h>

using namespace tolvakor;

TEST (Synth, LevelsTrimAndDrivesInDecibelsTakeTheOneConversion)
{
    struct Case
    {
        double dB;
    };
    const Case cases[] = {{-80.0}, {-60.0}, {-59.9}, {-6.0}, {0.0}, {3.5}};
    for (const auto& c : cases)
    {
        Synth synth;
        synth.setSubLevel (c.dB);
        synth.setDraskLevel (c.dB);
        synth.setOutputTrim (c.dB);
        EXPECT_EQ (synth.voice.sub.levelGain, levelToGain (c.dB)) << c.dB;
        EXPECT_EQ (synth.voice.draskLevelGain, levelToGain (c.dB)) << c.dB;
        EXPECT_EQ (synth.post.trimGain, decibelsToGain (c.dB)) << c.dB;
    }
}
