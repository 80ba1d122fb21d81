/*
 * Checks the plugin's parameters through a live PluginProcessor: their order, ranges, defaults and
 * texts, the mapping between plain values and 0..1 proportions, and the restoring of a saved
 * state. The fixture gives each test a fresh processor, so a value changed in one test can't leak
 * into the next, and its helpers find a parameter by id. In the layout test one index ties
 * together the processor's list, the row from layoutTable() and the entry in allIds. Adding or
 * moving a parameter therefore has to be carried through all three, and through the fixed indices
 * used in the later tests.
 */
#include "plugin/PluginProcessor.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tolvakor::testing;

// Counts the characters after the point, so "40.00" gives 5 - 2 - 1 = 2 and a text without a point
// gives 0. A unit written after the number would be counted too.
int decimalsOf (const juce::String& text)
{
    const auto point = text.indexOfChar ('.');
    return point < 0 ? 0 : text.length() - point - 1;
}

class ParametersTest : public ::testing::Test
{
protected:
    PluginProcessor processor;

    // The id has to exist in the layout, because the result is a reference made from the looked-up
    // pointer.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Works in plain units on the range alone, so the parameter itself keeps its value.
    float snap (const char* id, float value)
    {
        return parameter (id).getNormalisableRange().snapToLegalValue (value);
    }
};
} // namespace

TEST_F (ParametersTest, LayoutMatchesTheTableInHostOrder)
{
    const auto& params = processor.getParameters();
    const auto& rows = layoutTable();
    // Both sizes are asserted before the loop, since the same index reads both lists and a
    // mismatch must stop the test before it reads past an end.
    ASSERT_EQ (params.size(), 65);
    ASSERT_EQ (rows.size(), 65u);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[static_cast<int> (i)]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (juce::String (tolvakor::parameters::allIds[i]), row.id);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // The default is held as a proportion, so it has to go through the skewed range before it
        // can be compared with the plain number in the table.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getLabel(), row.label);

        switch (row.kind)
        {
            case Kind::floating:
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                // A maximum length of 0 asks for the uncut text; a cut one would give the wrong
                // count of decimals.
                const auto defaultText = p->getText (p->getDefaultValue(), 0);
                EXPECT_EQ (decimalsOf (defaultText), row.decimals) << defaultText;
                // The text at half travel depends on the skew as well as the ends, so it catches a
                // wrong centre that the start, end and step above would miss.
                EXPECT_EQ (p->getText (0.5f, 0), row.textAtHalf);
                break;
            }
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                ASSERT_EQ (choice->choices.size(), static_cast<int> (row.choices.size()));
                for (size_t c = 0; c < row.choices.size(); ++c)
                    EXPECT_EQ (choice->choices[static_cast<int> (c)], row.choices[c]);
                break;
            }
            case Kind::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
                break;
        }
    }
}

TEST_F (ParametersTest, ModulationDepthTableIsSourceMajor)
{
    const char* expected[3][4] = { { "lfoToPos", "lfoToCut", "lfoToRes", "lfoToDrv" },
                                   { "envToPos", "envToCut", "envToRes", "envToDrv" },
                                   { "wheelToPos", "wheelToCut", "wheelToRes", "wheelToDrv" } };
    for (int s = 0; s < 3; ++s)
        for (int d = 0; d < 4; ++d)
        {
            EXPECT_STREQ (tolvakor::parameters::modDepthIds[s][d], expected[s][d]);
            // The flat list holds the same twelve ids row after row from index 27: envToCut has s
            // = 1 and d = 1, so it sits at 27 + 4 + 1 = 32.
            EXPECT_STREQ (tolvakor::parameters::allIds[27 + 4 * s + d], expected[s][d]);
        }
}

TEST_F (ParametersTest, SnapPutsValuesOnTheGridFromMin)
{
    struct Case { const char* id; float in; float out; };
    // Besides plain rounding, these cover values outside the range, which stop at its ends
    // (glideTime -5 gives 0 and 9999 gives 2000), and a tie, which goes up: bendRange 2.5 lies
    // halfway between 2 and 3 and becomes 3.
    const Case cases[] = {
        { "lfoRate", 1.23456f, 1.235f },   { "cleanupHz", 87.66f, 87.7f },
        { "velocity", 0.25f, 0.5f },       { "tiltSubDb", -0.004f, 0.0f },
        { "glideTime", -5.0f, 0.0f },      { "glideTime", 9999.0f, 2000.0f },
        { "draskDropMs", 2.04f, 2.0f },    { "chorusRate", 0.0205f, 0.021f },
        { "bendRange", 2.5f, 3.0f },       { "outTrim", -6.04f, -6.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (snap (c.id, c.in), c.out) << c.id << " " << c.in;
}

TEST_F (ParametersTest, SkewPutsTheCentreAtHalfAndClampsProportions)
{
    struct Case { const char* id; float proportion; float value; };
    // With a centre of 200 on a range of 0 to 2000, half travel of glideTime gives 200 where a
    // straight mapping would give 1000. Proportions of -0.5 and 1.5 act as 0 and 1.
    const Case cases[] = {
        { "glideTime", 0.5f, 200.0f },  { "subRelOfs", 0.5f, 100.0f }, { "cleanupHz", 0.5f, 100.0f },
        { "envAttack", 0.5f, 100.0f },  { "lfoRate", 0.5f, 2.0f },      { "glideTime", -0.5f, 0.0f },
        { "glideTime", 1.5f, 2000.0f }, { "cleanupHz", 0.0f, 20.0f },   { "cleanupHz", 1.0f, 400.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter (c.id).convertFrom0to1 (c.proportion), c.value) << c.id;

    EXPECT_FLOAT_EQ (parameter ("glideTime").convertTo0to1 (-10.0f), 0.0f);
    EXPECT_FLOAT_EQ (parameter ("glideTime").convertTo0to1 (1.0e6f), 1.0f);
    EXPECT_NEAR (parameter ("glideTime").convertTo0to1 (200.0f), 0.5f, 1.0e-6f);
}

TEST_F (ParametersTest, NonFiniteInputMapsToMinimum)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // The minimum of cutoffSemis is -12, so for this id a fallback to plain zero would not pass as
    // a fallback to range.start.
    for (const char* id : { "glideTime", "outTrim", "cutoffSemis", "lfoRate" })
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        const auto& range = p.getNormalisableRange();
        // JUCE clamps an infinite proportion to 0..1 before the mapping sees it; NaN gets through.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (nan), range.start);
        // Positive infinity also lands on the minimum, unlike a large finite value such as the
        // 1.0e6 above, which clamps to the top.
        for (float bad : { nan, inf, -inf })
        {
            EXPECT_FLOAT_EQ (range.convertTo0to1 (bad), 0.0f);
            EXPECT_FLOAT_EQ (range.snapToLegalValue (bad), range.start);
        }
        // Through the parameter, which clamps the proportion first.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (nan), range.start);
        EXPECT_FLOAT_EQ (p.convertTo0to1 (nan), 0.0f);
    }
}

TEST_F (ParametersTest, ValueTextsFollowTheDisplayRules)
{
    struct Case { const char* id; float value; int maxLength; const char* text; };
    // Each value goes to a proportion and back before it is printed, so rounding in that trip must
    // not show. A small negative that rounds to zero loses its sign: -0.004 prints as "0.00" and
    // -0.04 as "0.0". A maxLength of 3 leaves "120" for envDecay.
    const Case cases[] = {
        { "glideTime", 40.0f, 0, "40.00" }, { "bendRange", 2.0f, 0, "2" },
        { "lfoRate", 2.0f, 0, "2.00" },     { "outTrim", -6.0f, 0, "-6.0" },
        { "tiltSubDb", 0.0f, 0, "0.00" },   { "tiltSubDb", -0.004f, 0, "0.00" },
        { "envDecay", 120.0f, 3, "120" },   { "tiltPivot", 44.0f, 0, "44" },
        { "shapeBias", -0.04f, 0, "0.0" },  { "lfoToCut", -24.0f, 0, "-24.00" },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), c.maxLength), c.text) << c.id;
    }
}

TEST_F (ParametersTest, PinToStateNotifiesOnlyChangedKnownValues)
{
    struct Listener : juce::AudioProcessorListener
    {
        std::vector<int> changed;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            changed.push_back (index);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    // copyState gives a separate tree, so the edits below don't touch the processor until
    // replaceState. A child taken by value in the loops still refers to the same node, which is
    // why setting its property changes the tree.
    auto state = processor.apvts.copyState();
    auto setValue = [&state] (const char* id, const juce::var& value)
    {
        for (auto child : state)
            if (child["id"].toString() == id)
                child.setProperty ("value", value, nullptr);
    };
    setValue ("glideTime", 40.0);   // unchanged
    setValue ("outTrim", -3.0);     // changed
    setValue ("cutoffSemis", "nan"); // not finite: snapped to min
    for (auto child : state)
        if (child["id"].toString() == "res")
            child.removeProperty ("value", nullptr);
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "noSuchId", nullptr)
                                                 .setProperty ("value", 5.0, nullptr),
                       nullptr);

    // Listening starts once the state is ready, so construction and editing add no entries. The
    // listener is a local and the fixture's processor outlives it, hence the removal before the
    // test ends.
    processor.addListener (&listener);
    processor.apvts.replaceState (state);
    const auto notifiedByReplace = listener.changed.size();
    tolvakor::parameters::pinToState (processor.apvts);
    // Everything already agrees, so a second pin notifies nothing.
    const auto notifiedByFirstPin = listener.changed.size() - notifiedByReplace;
    tolvakor::parameters::pinToState (processor.apvts);
    EXPECT_EQ (listener.changed.size(), notifiedByReplace + notifiedByFirstPin);
    processor.removeListener (&listener);

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("outTrim")->load(), -3.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("cutoffSemis")->load(), -12.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("glideTime")->load(), 40.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("res")->load(), 20.0f);

    std::vector<int> expected = { 14, 63 }; // cutoffSemis, outTrim in layout order
    std::sort (listener.changed.begin(), listener.changed.end());
    // The total covers the replace and both pins together, so each changed parameter must be
    // reported exactly once, whichever of the steps reports it. The unchanged glideTime, the
    // value-less res and the unknown id must add nothing. Sorting first leaves the order of the
    // notifications open.
    EXPECT_EQ (listener.changed, expected);
}
