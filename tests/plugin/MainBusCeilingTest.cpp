#include "plugin/PluginProcessor.h"
#include "support/BlockRender.h"
#include "support/WorstCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// With the drask and sub buses off, the output ceiling steps only the main pair (and the sub's
// saturation). The main bus must not notice: it sounds as it does with every bus on.

namespace
{
using Target = tolvakor::DraskBank::Target;

enum class Buses
{
    mainOnly,
    all,
    allAfterPreparing, // enabled after a preparation at the same rate
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void enableAll (PluginProcessor& p)
{
    auto layout = p.getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (p.setBusesLayout (layout));
}

// Six channels (main L, R, drask L, R, sub L, R; the last four stay silent with main only) of a
// loud phrase that drives the ceiling into its knee, with a release into silence and a new note.
std::vector<std::vector<float>> render (Buses buses, Target limit, bool worstCase)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    PluginProcessor p;
    if (buses == Buses::all)
        enableAll (p);
    if (worstCase)
    {
        EXPECT_TRUE (tolvakor::testing::applyWorstCase (p.apvts));
    }
    setParameter (p, "outTrim", 6.0f);
    setParameter (p, "subDrive", 80.0f);
    p.synth.instructionSetLimit = limit;
    p.prepareToPlay (rate, block);
    if (buses == Buses::allAfterPreparing)
    {
        enableAll (p);
        p.prepareToPlay (rate, block);
    }

    const int total = static_cast<int> (0.6 * rate);
    const int releaseAt = static_cast<int> (0.25 * rate), againAt = static_cast<int> (0.45 * rate);
    std::vector<std::vector<float>> out (6);
    tolvakor::testing::renderInBlocks (
        p, 6, total, block,
        {{0, juce::MidiMessage::noteOn (1, 33, 1.0f)},
         {releaseAt, juce::MidiMessage::noteOff (1, 33)},
         {againAt, juce::MidiMessage::noteOn (1, 40, 0.9f)}},
        [&out] (const juce::AudioBuffer<float>& buffer, int, int length)
        { tolvakor::testing::appendBlock (out, buffer, length); });
    return out;
}

double peakOf (const std::vector<float>& channel)
{
    double peak = 0.0;
    for (float x : channel)
        peak = std::max (peak, static_cast<double> (std::abs (x)));
    return peak;
}

struct Case
{
    Target limit;
    bool worstCase;
};

std::string describe (const Case& c)
{
    return std::string (c.worstCase ? "worst case" : "defaults") + " on " +
           tolvakor::DraskBank::targetName (c.limit);
}

bool supported (Target limit)
{
    return static_cast<int> (limit) <=
           static_cast<int> (tolvakor::DraskBank::bestSupportedTarget());
}

const Case kCases[] = {{Target::baseline, false},
                       {Target::avx2, false},
                       {Target::avx2, true},
                       {Target::avx512, false},
                       {Target::avx512, true}};
} // namespace

// Every target this CPU has (the AVX2 one steps only the main pair), defaults and worst case:
// the main bus is bit for bit the same with the other buses off, and those stay silent.
TEST (MainBusCeiling, MainBusAloneIsBitIdenticalToAllBuses)
{
    for (const auto& c : kCases)
    {
        if (!supported (c.limit))
            continue;
        const auto all = render (Buses::all, c.limit, c.worstCase);
        const auto alone = render (Buses::mainOnly, c.limit, c.worstCase);
        EXPECT_GT (peakOf (all[0]), 0.9) << describe (c) << ": the ceiling should be reached";
        EXPECT_GT (peakOf (all[2]), 0.1) << describe (c) << ": the drask bus should sound";
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (alone[ch] == all[ch]) << describe (c) << ", channel " << ch;
        for (size_t ch = 2; ch < 6; ++ch)
            EXPECT_EQ (peakOf (alone[ch]), 0.0) << describe (c) << ", channel " << ch;
    }
}

// A host that enables the other buses and prepares again at the same rate gets them clipped
// from the first sample, exactly as if they had been on from the start.
TEST (MainBusCeiling, BusesEnabledAfterPreparingAreClipped)
{
    for (auto limit : {Target::avx2, tolvakor::DraskBank::bestSupportedTarget()})
    {
        if (!supported (limit))
            continue;
        const auto fromStart = render (Buses::all, limit, false);
        const auto later = render (Buses::allAfterPreparing, limit, false);
        EXPECT_GT (peakOf (fromStart[4]), 0.1);
        for (size_t ch = 0; ch < 6; ++ch)
            EXPECT_TRUE (later[ch] == fromStart[ch])
                << tolvakor::DraskBank::targetName (limit) << ", channel " << ch;
    }
}
