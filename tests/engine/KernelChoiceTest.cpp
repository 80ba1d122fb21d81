/*
 * Pins down which instruction set each kernel uses for a given best target, first as a plain table
 * and then through the objects that act on the choice. The second test gives the bank, the
 * clippers and the lanes the same limit and expects them to agree with what kernelchoice derives
 * from best (limit).
 */
#include "engine/KernelChoice.h"
#include "engine/CeilingClippers.h"
#include "engine/WavetableLanes.h"

#include <gtest/gtest.h>

using namespace tolvakor;
using Target = DraskBank::Target;

TEST (KernelChoice, EachKernelTakesItsInstructionSetFromTheBestTheCpuOffers)
{
    struct Case
    {
        Target best;
        Target bankFew, bankMany, solo;
        bool ceiling, wavetableLanes;
    };
    // Counts of 1 to 4 and the solo kernel stay on AVX2 even where AVX-512 is the best target;
    // only counts of 5 to 7 move up to it.
    const Case cases[] = {
        {Target::baseline, Target::baseline, Target::baseline, Target::baseline, false, false},
        {Target::avx2, Target::avx2, Target::avx2, Target::avx2, true, true},
        {Target::avx512, Target::avx2, Target::avx512, Target::avx2, true, true},
    };
    for (const auto& c : cases)
    {
        const auto name = DraskBank::targetName (c.best);
        for (int count = 1; count <= 4; ++count)
            EXPECT_EQ (kernelchoice::bank (c.best, count), c.bankFew) << name << " " << count;
        for (int count = 5; count <= 7; ++count)
            EXPECT_EQ (kernelchoice::bank (c.best, count), c.bankMany) << name << " " << count;
        EXPECT_EQ (kernelchoice::solo (c.best), c.solo) << name;
        EXPECT_EQ (kernelchoice::ceilingVectorised (c.best), c.ceiling) << name;
        EXPECT_EQ (kernelchoice::wavetableLanes (c.best), c.wavetableLanes) << name;
    }
}

TEST (KernelChoice, TheBankTheCeilingAndTheLanesFollowTheOneChoice)
{
    for (const Target limit : {Target::baseline, Target::avx2, Target::avx512})
    {
        // The expectations below come from best, not from limit, so the test also holds on a CPU
        // that cannot reach the limit.
        const Target best = kernelchoice::best (limit);
        EXPECT_LE (static_cast<int> (best), static_cast<int> (limit));
        DraskBank bank;
        bank.targetLimit = limit;
        bank.prepare (48000.0);
        for (int count = 1; count <= 7; ++count)
            EXPECT_EQ (bank.targetFor (count), kernelchoice::bank (best, count));
        EXPECT_EQ (bank.soloTarget(), kernelchoice::solo (best));
        CeilingClippers ceiling;
        ceiling.select (limit);
        EXPECT_EQ (ceiling.vectorised(), kernelchoice::ceilingVectorised (best));
        WavetableLanes lanes;
        lanes.prepare (limit);
        EXPECT_EQ (lanes.asLanes(), kernelchoice::wavetableLanes (best));
    }
}
