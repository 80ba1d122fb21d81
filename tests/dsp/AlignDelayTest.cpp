#include "dsp/AlignDelay.h"

#include <gtest/gtest.h>

TEST (AlignDelay, ReturnsEachValueSeventyTwoPushesLater)
{
    tolvakor::AlignDelay delay;
    for (int i = 0; i < 1000; ++i)
    {
        const auto out = delay.push (i + 1.0);
        EXPECT_EQ (out, i < 72 ? 0.0 : i + 1.0 - 72.0) << i;
    }
    delay.clear();
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (delay.push (5.0), 0.0) << "a cleared delay is silent for 72 samples";
    EXPECT_EQ (delay.push (5.0), 5.0);
}
