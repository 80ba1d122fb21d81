#include "dsp/AlignDelay.h"

#include <gtest/gtest.h>

#include <cstring>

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

// Pushing one value n times at once is pushing it n times: the same slots, the same index and
// the same value out, from every place in the ring and for runs shorter and longer than it.
TEST (AlignDelay, RepeatedPushesAtOnceMatchPushingOneAtATime)
{
    using tolvakor::AlignDelay;
    for (int start = 0; start <= AlignDelay::delaySamples; ++start)
    {
        for (const int n : {1, 2, 71, 72, 73, 74, 146, 300})
        {
            SCOPED_TRACE (testing::Message() << start << " values before, " << n << " pushes");
            AlignDelay stepped;
            for (int i = 0; i < 100 + start; ++i)
                stepped.push (i + 1.0);
            auto bulk = stepped;
            double steppedOut = 0.0;
            for (int i = 0; i < n; ++i)
                steppedOut = stepped.push (-0.0);
            const double bulkOut = bulk.pushRepeated (-0.0, n);
            EXPECT_EQ (std::memcmp (&bulkOut, &steppedOut, sizeof (double)), 0)
                << bulkOut << " against " << steppedOut;
            EXPECT_EQ (bulk.index, stepped.index);
            EXPECT_EQ (std::memcmp (bulk.slots.data(), stepped.slots.data(),
                                    sizeof (double) * bulk.slots.size()),
                       0);
        }
    }
}
