#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "support/BlockRender.h"
#include "support/WorstCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The unison copies run as lanes of one vectorised bank; their scalar DraskChains, one after
// another, are the reference the product's sound is defined by. Both render the same phrase on
// every bus, with the unison count changing under way (copies falling silent and coming back,
// across a silence that flushes the chains), and may differ by no more than -100 dBFS.

namespace
{
using Target = tolvakor::DraskBank::Target;

constexpr double kLimit = 1e-5; // -100 dBFS

struct Render
{
    std::vector<std::vector<float>> channels; // main L, R, drask L, R, sub L, R
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void applyWorstCase (PluginProcessor& p)
{
    ASSERT_TRUE (tolvakor::testing::applyWorstCase (p.apvts));
}

// program < 0: the worst case on top of the defaults; otherwise a factory preset. Renders
// `seconds` of a phrase: a note, a legato glide with the wheel up, a release into silence and a
// new note, with the unison count stepping through `counts` at equal intervals.
Render render (bool reference, Target limit, int program, double rate, double seconds,
               const std::vector<int>& counts)
{
    PluginProcessor p;
    auto layout = p.getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
    p.setBusesLayout (layout);
    if (program < 0)
        applyWorstCase (p);
    else
        p.setCurrentProgram (program);
    p.synth.referenceChains = reference;
    p.synth.instructionSetLimit = limit;
    constexpr int block = 128;
    p.prepareToPlay (rate, block);

    const int total = static_cast<int> (seconds * rate);
    auto at = [rate] (double s) { return static_cast<int> (s * rate); };
    const std::vector<tolvakor::testing::TimedMidi> events {
        {at (0.0), juce::MidiMessage::noteOn (1, 33, 1.0f)},
        {at (0.10 * seconds), juce::MidiMessage::controllerEvent (1, 1, 110)},
        {at (0.15 * seconds), juce::MidiMessage::noteOn (1, 45, 0.7f)},
        {at (0.20 * seconds), juce::MidiMessage::noteOff (1, 33)},
        {at (0.35 * seconds), juce::MidiMessage::pitchWheel (1, 4000)},
        {at (0.45 * seconds), juce::MidiMessage::noteOff (1, 45)},
        {at (0.62 * seconds), juce::MidiMessage::noteOn (1, 28, 0.9f)},
        {at (0.80 * seconds), juce::MidiMessage::noteOn (1, 40, 1.0f)},
    };

    Render out;
    size_t nextCount = 0;
    tolvakor::testing::renderInBlocks (
        p, 6, total, block, events,
        [&] (int start, int)
        {
            const size_t step =
                static_cast<size_t> (start) * counts.size() / static_cast<size_t> (total);
            if (step >= nextCount && nextCount < counts.size())
            {
                setParameter (p, "uniVoices", static_cast<float> (counts[nextCount]));
                ++nextCount;
            }
        },
        [&] (const juce::AudioBuffer<float>& buffer, int, int length)
        { tolvakor::testing::appendBlock (out.channels, buffer, length); });
    return out;
}

struct Difference
{
    double peak = 0.0;
    double signal = 0.0;
};

Difference compare (const Render& a, const Render& b)
{
    Difference d;
    for (size_t c = 0; c < a.channels.size(); ++c)
        for (size_t i = 0; i < a.channels[c].size(); ++i)
        {
            const double x = a.channels[c][i], y = b.channels[c][i];
            d.peak = std::max (d.peak, std::abs (x - y));
            d.signal = std::max (d.signal, std::abs (x));
            if (!std::isfinite (y))
                d.peak = INFINITY;
        }
    return d;
}

struct Case
{
    int program; // -1: the worst case
    double rate;
    Target limit;
    std::vector<int> counts;
};

std::string describe (const Case& c)
{
    return (c.program < 0 ? std::string ("worst case")
                          : "program " + std::to_string (c.program) + " \"" +
                                tolvakor::presets::factory()[static_cast<size_t> (c.program)]
                                    .name.toStdString() +
                                "\"") +
           " at " + std::to_string (static_cast<int> (c.rate)) + " Hz on " +
           tolvakor::DraskBank::targetName (c.limit);
}

void expectSameSound (const Case& c, double seconds)
{
    if (static_cast<int> (c.limit) > static_cast<int> (tolvakor::DraskBank::bestSupportedTarget()))
        return; // this CPU cannot run that kernel
    const auto reference = render (true, c.limit, c.program, c.rate, seconds, c.counts);
    const auto fast = render (false, c.limit, c.program, c.rate, seconds, c.counts);
    const auto d = compare (reference, fast);
    EXPECT_GT (d.signal, 1e-3) << describe (c) << ": the phrase should sound";
    EXPECT_LT (d.peak, kLimit) << describe (c) << ": "
                               << 20.0 * std::log10 (std::max (d.peak, 1e-300)) << " dBFS";
}

const std::vector<int> kStepsDown {7, 3, 1, 5, 2, 7, 4};
} // namespace

// Every target this CPU has, at every rate, with the heaviest settings.
TEST (DraskBankSound, WorstCaseMatchesTheScalarChainsAtEveryRateAndTarget)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (auto limit : {Target::baseline, Target::avx2, Target::avx512})
            expectSameSound ({-1, rate, limit, kStepsDown}, rate > 96000.0 ? 0.25 : 0.4);
}

// Every factory preset once (at a rate that changes from preset to preset), with the unison
// count moving through its range while the preset plays.
TEST (DraskBankSound, EveryFactoryPresetMatchesTheScalarChains)
{
    const int programs = static_cast<int> (tolvakor::presets::factory().size());
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    const auto best = tolvakor::DraskBank::bestSupportedTarget();
    for (int program = 0; program < programs; ++program)
    {
        const double rate = rates[program % 4];
        expectSameSound ({program, rate, best, {7, 2, 6, 1, 3}}, rate > 96000.0 ? 0.15 : 0.3);
    }
}

// Each unison count on its own (the kernel is chosen per count) on the baseline target too.
TEST (DraskBankSound, EachUnisonCountMatchesTheScalarChains)
{
    for (int count = 1; count <= 7; ++count)
        for (auto limit : {Target::baseline, tolvakor::DraskBank::bestSupportedTarget()})
            expectSameSound ({-1, 48000.0, limit, {count}}, 0.2);
}
