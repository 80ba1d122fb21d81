/*
 * Checks the widener's output sample by sample against a delay and blend worked out from the input
 * formula, and the length of its line after prepare.
 */
#include "dsp/Widener.h"

#include <gtest/gtest.h>

#include <cmath>

using tolvakor::Widener;

namespace
{
double input (int n) { return std::sin (0.021 * n) * std::cos (0.0037 * n); }
} // namespace

TEST (Widener, DelaysOrBlendsOnlyTheRightChannel)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        double ms;
        double blend;
    };
    const Case cases[] = {{10.0, 1.0}, {10.0, 0.0}, {0.0, 1.0}, {5.0, 0.5}, {20.0, 1.0}};
    for (const auto& c : cases)
    {
        Widener widener;
        widener.prepare (fs);
        widener.timeMs = c.ms;
        widener.blend = c.blend;
        const int d = static_cast<int> (c.ms * 0.001 * fs);
        for (int n = 0; n < 5000; ++n)
        {
            // Early samples are fed to fill the line but not compared: input (-5) is a sine value
            // the line never received.
            const auto r = widener.process (input (n));
            if (n < d + 4 && c.ms > 0.0)
                continue;
            const auto expected =
                c.ms > 0.0 ? input (n) + (input (n - d) - input (n)) * c.blend : input (n);
            ASSERT_NEAR (r, expected, 1e-9) << c.ms << " ms, blend " << c.blend << " at " << n;
        }
    }
}

TEST (Widener, LineIsSizedForThirtyMilliseconds)
{
    Widener widener;
    widener.prepare (48000.0);
    // 30 ms at 48 kHz is 1440 samples; the line holds 8 more.
    EXPECT_EQ (widener.line.length(), 1448);
}
