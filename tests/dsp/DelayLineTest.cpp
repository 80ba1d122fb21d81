/*
 * Writes known signals into a delay line and reads them back, where a delay of d means d samples
 * before the latest write.
 */
#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::DelayLine;

TEST (DelayLine, WholeDelaysReturnThePastSampleExactly)
{
    DelayLine line;
    line.resize (64);
    for (int i = 0; i < 200; ++i)
    {
        line.write (i);
        // 60 is the longest delay a line of 64 can give, its length less 4.
        for (int d : {2, 3, 17, 60})
        {
            if (i >= d)
            {
                EXPECT_NEAR (line.read (d), i - d, 1e-9) << i << " " << d;
            }
        }
    }
}

TEST (DelayLine, FractionalDelaysInterpolateASlowSineAndDelaysAreLimited)
{
    DelayLine line;
    line.resize (100);
    auto signal = [] (double n) { return std::sin (0.05 * n); };
    for (int i = 0; i < 300; ++i)
        line.write (signal (i));
    const double latest = 299.0;
    for (double d : {2.25, 7.5, 33.3, 95.9})
        EXPECT_NEAR (line.read (d), signal (latest - d), 1e-7) << d;
    // The latest sample is number 299, so the limits of 2 and 96 reach samples 297 and 203.
    EXPECT_NEAR (line.read (0.0), signal (latest - 2.0), 1e-12) << "below 2 reads 2 back";
    EXPECT_NEAR (line.read (1e9), signal (latest - 96.0), 1e-12) << "at most length - 4 back";
    EXPECT_NEAR (line.read (-7.0), signal (latest - 2.0), 1e-12);
}

TEST (DelayLine, ClearSilencesAndRestarts)
{
    DelayLine line;
    line.resize (32);
    for (int i = 0; i < 50; ++i)
        line.write (1.0);
    line.clear();
    EXPECT_EQ (line.writeIndex, 0);
    // 28.0 is the furthest readable delay in 32 slots, so old ones must not show there either.
    for (double d : {2.0, 10.5, 28.0})
        EXPECT_EQ (line.read (d), 0.0);
}
