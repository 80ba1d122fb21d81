#include "engine/CeilingClippers.h"
#include "engine/PostChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The five clippers stepped together on the vector kernel must give what each clipper gives
// alone on the scalar maths: the same branches (silence, nearly equal inputs, the hold at full
// scale, NaN) and the same values within a few ulps of exp, log1p and tanh.

namespace
{
using Target = tolvakor::DraskBank::Target;

// The scalar reference: PostChain's clipper, an unnormalised antialiased tanh at drive 1 whose
// output is held within -1..+1 and which skips the logarithms for zero after zero.
struct ScalarClipper
{
    tolvakor::AdaaTanh tanh;
    ScalarClipper()
    {
        tanh.unnormalised = 1;
        tanh.setDrive (1.0);
    }
    double step (double x)
    {
        if (x == 0.0 && tanh.x1 == 0.0)
        {
            tanh.f1 = 0.0;
            return 0.0;
        }
        const double y = tanh.process (x);
        return y > 1.0 ? 1.0 : (y < -1.0 ? -1.0 : y);
    }
};

// Five signals that take every branch: a loud sine (the hold), a quiet one, one that stops
// dead into silence and comes back, a crawling ramp (the midpoint's tanh), and a huge one.
double signal (int lane, int n)
{
    const double t = n / 48000.0;
    switch (lane)
    {
        case 0:
            return 3.0 * std::sin (6.283185307179586 * 55.0 * t);
        case 1:
            return 0.01 * std::sin (6.283185307179586 * 1234.0 * t + 0.3);
        case 2:
            return (n / 500) % 2 == 0 ? 0.8 * std::sin (6.283185307179586 * 220.0 * t) : 0.0;
        case 3:
            return 0.2 + 1e-8 * n;
        default:
            return 1e6 * std::sin (6.283185307179586 * 3.0 * t);
    }
}

std::vector<Target> vectorTargets()
{
    std::vector<Target> targets;
    const auto best = tolvakor::DraskBank::bestSupportedTarget();
    for (auto t : {Target::avx2, Target::avx512})
        if (static_cast<int> (t) <= static_cast<int> (best))
            targets.push_back (t);
    return targets;
}
} // namespace

TEST (CeilingClippers, StepTogetherAsEachClipperAlone)
{
    const auto targets = vectorTargets();
    if (targets.empty())
        GTEST_SKIP() << "no AVX2 on this CPU: the scalar clippers run";
    for (auto target : targets)
    {
        tolvakor::CeilingClippers lanes;
        lanes.select (target);
        ASSERT_TRUE (lanes.vectorised());
        ScalarClipper scalar[tolvakor::CeilingClippers::kCount];
        double worst = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            double x[5];
            for (int k = 0; k < 5; ++k)
                x[k] = signal (k, n);
            alignas (64) double y[tolvakor::CeilingClippers::kLanes];
            lanes.process (x[0], x[1], x[2], x[3], x[4], y, nullptr);
            for (int k = 0; k < 5; ++k)
            {
                const double expected = scalar[k].step (x[k]);
                if (expected == 0.0)
                {
                    ASSERT_EQ (y[k], 0.0) << "lane " << k << " sample " << n;
                }
                ASSERT_LE (std::abs (y[k]), 1.0);
                worst = std::max (worst, std::abs (y[k] - expected));
            }
            for (int k = 5; k < tolvakor::CeilingClippers::kLanes; ++k)
                ASSERT_EQ (y[k], 0.0);
        }
        EXPECT_LT (worst, 1e-9) << tolvakor::DraskBank::targetName (target);
    }
}

TEST (CeilingClippers, ASideSaturatorStepsInTheSpareLaneAsItWouldAlone)
{
    // The sub's normalised saturation with a moving drive, stepping on some samples in the spare
    // lane while the clippers sit in silence or play, and alone on the others.
    for (auto target : vectorTargets())
    {
        tolvakor::CeilingClippers lanes;
        lanes.select (target);
        tolvakor::AdaaTanh alone, shared;
        for (auto* t : {&alone, &shared})
        {
            t->unnormalised = 0;
            t->setDrive (0.395);
        }
        double worst = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            const double drive = 0.2 + 1.3 * (n % 7000) / 7000.0;
            alone.setDrive (drive);
            shared.setDrive (drive);
            const double x = n % 3000 < 100 ? 0.3 : std::sin (6.283185307179586 * 41.0 * n / 48000.0);
            const double expected = alone.process (x);
            double got;
            if (n % 5 == 4)
                got = shared.process (x);
            else
            {
                tolvakor::CeilingClippers::Side side;
                side.x = x;
                side.x1 = shared.x1;
                side.f1 = shared.f1;
                side.a = shared.a;
                side.norm = shared.norm;
                const double clip = n % 2000 < 1000 ? 0.0 : signal (0, n);
                alignas (64) double y[tolvakor::CeilingClippers::kLanes];
                lanes.process (clip, clip, 0.0, clip, 0.0, y, &side);
                shared.x1 = side.x1;
                shared.f1 = side.f1;
                got = side.y;
            }
            worst = std::max (worst, std::abs (got - expected));
        }
        // An ulp of F divided by a step of about 1e-6 near the sine's peaks: a few 1e-10.
        EXPECT_LT (worst, 1e-8) << tolvakor::DraskBank::targetName (target);
    }
}

TEST (CeilingClippers, NotANumberPassesThroughAndClearingForgetsIt)
{
    for (auto target : vectorTargets())
    {
        tolvakor::CeilingClippers lanes;
        lanes.select (target);
        alignas (64) double y[tolvakor::CeilingClippers::kLanes];
        const double nan = std::numeric_limits<double>::quiet_NaN();
        lanes.process (0.5, nan, 0.0, 0.0, 0.0, y, nullptr);
        EXPECT_TRUE (std::isnan (y[1]));
        EXPECT_FALSE (std::isnan (y[0]));
        lanes.clear();
        lanes.process (0.0, 0.0, 0.0, 0.0, 0.0, y, nullptr);
        for (double v : y)
            EXPECT_EQ (v, 0.0);
    }
}

TEST (CeilingClippers, PostChainFollowsTheReferenceSwitch)
{
    // The reference (scalar) and the fast ceiling give the same mix within a few ulps.
    tolvakor::PostChain reference, fast;
    reference.scalarClippers = true;
    for (auto* post : {&reference, &fast})
    {
        post->prepare (48000.0, 80.0, true);
        post->setTrimDb (0.0);
        post->silent = false;
    }
    double worst = 0.0;
    for (int n = 0; n < 4800; ++n)
    {
        const double x = 2.0 * std::sin (6.283185307179586 * 110.0 * n / 48000.0);
        const auto a = reference.mix (x, -x, 0.5 * x, 1.0, 1.0, 40.0);
        const auto b = fast.mix (x, -x, 0.5 * x, 1.0, 1.0, 40.0);
        for (auto [p, q] : {std::pair {a.mainLeft, b.mainLeft}, {a.mainRight, b.mainRight},
                            {a.draskLeft, b.draskLeft}, {a.draskRight, b.draskRight},
                            {a.sub, b.sub}})
            worst = std::max (worst, std::abs (p - q));
    }
    EXPECT_LT (worst, 1e-9);
}
