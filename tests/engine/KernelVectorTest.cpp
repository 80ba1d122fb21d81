// The kernels' own maths, built here for two-lane SSE2 vectors as the baseline kernel builds it.
#define TOLVAKOR_KERNEL_WIDTH 2
#define TOLVAKOR_KERNEL_MVEC _ZGVbN2v_
#include "engine/KernelVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tolvakor::kernel;

namespace
{
double expLane (double x, double beside = 0.0) { return vexpOfNonPositive (Vec {x, beside})[0]; }
} // namespace

// Within 1e-15 of the library's exp, relative (a few units in the last place), over what the
// tanh's antiderivative gives it: random arguments down to -708, both sides of every place
// where the whole number of ln 2 changes, the smallest steps below 0 and 0 itself.
TEST (KernelVector, ItsExpFollowsTheLibrarysBelowZero)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> values;
    for (int n = 0; n < 200000; ++n)
        values.push_back (-708.0 * unit (random));
    for (int n = 0; n < 100000; ++n)
        values.push_back (-4.0 * unit (random));
    for (int k = 0; k < 1021; ++k)
    {
        const double edge = -(k + 0.5) * 0.6931471805599453;
        for (const double x : {edge, std::nextafter (edge, 0.0), std::nextafter (edge, -1e9)})
            values.push_back (x);
    }
    for (const double x : {0.0, -0.0, -1e-300, -1e-17, -1e-9, -708.0})
        values.push_back (x);
    for (const double x : values)
    {
        const double want = std::exp (x);
        ASSERT_LE (std::abs (expLane (x) - want), 1e-15 * want) << "exp of " << x;
    }
    EXPECT_EQ (expLane (0.0), 1.0);
}

// Far below, it stays at e^-708 instead of going subnormal or to zero, which is all the same to
// a log1p added to |v|; it never becomes NaN or negative.
TEST (KernelVector, ItsExpStaysTinyAndFiniteFarBelow)
{
    const double floorValue = std::exp (-708.0);
    for (const double x : {-708.5, -745.0, -1e5, -1e300, -HUGE_VAL})
    {
        const double got = expLane (x);
        EXPECT_GE (got, 0.0) << x;
        EXPECT_LE (got, floorValue * (1.0 + 1e-15)) << x;
    }
}

// Each lane is its own: the same argument gives the same bits beside any neighbour.
TEST (KernelVector, EachExpLaneIsItsOwn)
{
    const double values[] = {0.0, -0.3465735902799726, -0.5, -3.0, -700.0, -800.0};
    for (const double a : values)
        for (const double b : values)
            EXPECT_EQ (expLane (a, b), expLane (a, 0.0)) << a << " beside " << b;
}
