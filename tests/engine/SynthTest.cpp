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

TEST (Synth, AChainSettingReachesTheBankAndTheChainsThatTakeSettings)
{
    for (const bool reference : {false, true})
    {
        Synth synth;
        synth.referenceChains = reference;
        synth.setShaperMix (0.3);
        synth.setShaperBias (0.25);
        synth.setChainInputDrive (6.0);
        const int taking = reference ? Voice::kMaxUnison : 1;
        for (int k = 0; k < Voice::kMaxUnison; ++k)
        {
            const auto& chain = synth.voice.unison[static_cast<size_t> (k)].chain;
            const bool takes = k < taking;
            EXPECT_EQ (chain.shaper.mix == 0.3, takes) << reference << " " << k;
            EXPECT_EQ (chain.shaper.bias == 0.25, takes) << reference << " " << k;
            EXPECT_EQ (chain.inputDrive.a == 0.15 * decibelsToGain (6.0), takes)
                << reference << " " << k;
        }
        // The reference leaves the bank alone.
        EXPECT_EQ (synth.voice.draskBank.settings.mix == 0.3, !reference);
        EXPECT_EQ (synth.voice.draskBank.settings.bias == 0.25, !reference);
        EXPECT_EQ (synth.voice.draskBank.settings.driveA == 0.15 * decibelsToGain (6.0),
                   !reference);
    }
}
