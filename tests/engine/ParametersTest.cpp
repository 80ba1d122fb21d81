#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
enum class Kind { floating, choice, boolean, integer };

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, step;
    const char* textAtHalf; // skew centre check: the value text at proportion 0.5 ("" = skip)
    float defaultValue;
    const char* label;
    int decimals; // of the value text, float parameters only
    std::vector<const char*> choices;
};

const Kind F = Kind::floating, C = Kind::choice, B = Kind::boolean, I = Kind::integer;

// The whole layout, in the order the host sees it.
const std::vector<Row>& layoutTable()
{
    static const std::vector<Row> rows = {
        { "mode", "Voice Mode", C, 0, 1, 1, "", 0, "", 0, { "Mono Retrig", "Mono Legato" } },
        { "glideTime", "Glide", F, 0, 2000, 0.01f, "200.00", 40, "ms", 2, {} },
        { "glideLegato", "Glide Legato Only", B, 0, 1, 1, "", 1, "", 0, {} },
        { "bendRange", "Bend Range", F, 0, 24, 1, "12", 2, "st", 0, {} },
        { "velocity", "Velocity", F, 0, 100, 0.5f, "50.0", 0, "%", 1, {} },
        { "draskPos", "WT Position", F, 0, 100, 0.01f, "50.00", 0, "%", 2, {} },
        { "draskLevel", "Drask Level", F, -60, 12, 0.1f, "-24.0", 0, "dB", 1, {} },
        { "subWave", "Sub Wave", C, 0, 1, 1, "", 0, "", 0, { "Sine", "Triangle" } },
        { "subOct", "Sub Octave", C, 0, 1, 1, "", 0, "", 0, { "0", "-1" } },
        { "subLevel", "Sub Level", F, -60, 12, 0.1f, "-24.0", -6, "dB", 1, {} },
        { "subDrive", "Sub Saturation", F, 0, 100, 0.1f, "50.0", 15, "%", 1, {} },
        { "subRelOfs", "Sub Release Offset", F, 0, 500, 0.01f, "100.00", 0, "ms", 2, {} },
        { "draskDrop", "Drask Drop", F, 0, 60, 0.01f, "30.00", 0, "st", 2, {} },
        { "draskDropMs", "Drask Drop Time", F, 2, 200, 0.1f, "30.0", 20, "ms", 1, {} },
        { "cutoffSemis", "Cutoff", F, -12, 60, 0.01f, "24.00", 24, "st", 2, {} },
        { "keytrack", "Keytrack", F, 0, 200, 0.1f, "100.0", 100, "%", 1, {} },
        { "res", "Resonance", F, 0, 100, 0.01f, "50.00", 20, "%", 2, {} },
        { "fltDrive", "Filter Drive", F, 0, 24, 0.1f, "12.0", 6, "dB", 1, {} },
        { "lfoRate", "LFO Rate", F, 0.02f, 20, 0.001f, "2.00", 2, "Hz", 2, {} },
        { "lfoSync", "LFO Sync", B, 0, 1, 1, "", 1, "", 0, {} },
        { "lfoDiv", "LFO Division", C, 0, 19, 1, "", 12, "", 0,
          { "4/1", "2/1", "1/1.", "1/1", "1/2.", "1/1T", "1/2", "1/4.", "1/2T", "1/4", "1/8.",
            "1/4T", "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/32T" } },
        { "lfoTrigger", "LFO Trigger", C, 0, 1, 1, "", 0, "", 0, { "Note", "Free" } },
        { "lfoShape", "LFO Shape", C, 0, 3, 1, "", 0, "", 0,
          { "Triangle", "Saw", "Square", "Sine" } },
        { "envAttack", "Env Attack", F, 0, 5000, 0.01f, "100.00", 1, "ms", 2, {} },
        { "envDecay", "Env Decay", F, 0, 5000, 0.01f, "200.00", 120, "ms", 2, {} },
        { "envSustain", "Env Sustain", F, 0, 100, 0.1f, "50.0", 0, "%", 1, {} },
        { "envRelease", "Env Release", F, 0, 5000, 0.01f, "200.00", 80, "ms", 2, {} },
        { "lfoToPos", "LFO to WT Position", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "lfoToCut", "LFO to Cutoff", F, -24, 24, 0.01f, "0.00", 0, "st", 2, {} },
        { "lfoToRes", "LFO to Resonance", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "lfoToDrv", "LFO to Shaper Drive", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "envToPos", "Env to WT Position", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "envToCut", "Env to Cutoff", F, -60, 60, 0.1f, "0.0", 12, "st", 1, {} },
        { "envToRes", "Env to Resonance", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "envToDrv", "Env to Shaper Drive", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "wheelToPos", "Wheel to WT Position", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "wheelToCut", "Wheel to Cutoff", F, -24, 24, 0.01f, "0.00", 0, "st", 2, {} },
        { "wheelToRes", "Wheel to Resonance", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "wheelToDrv", "Wheel to Shaper Drive", F, -100, 100, 0.5f, "0.0", 0, "%", 1, {} },
        { "shapeFlavor", "Distortion Flavor", C, 0, 4, 1, "", 1, "", 0,
          { "Clip", "Tanh", "Sine Fold", "Linear Fold", "Cubic" } },
        { "shapeDrive", "Drive", F, 0, 36, 0.1f, "18.0", 12, "dB", 1, {} },
        { "shapeBias", "Bias", F, -100, 100, 0.1f, "0.0", 0, "%", 1, {} },
        { "shapeMix", "Distortion Mix", F, 0, 100, 0.1f, "50.0", 100, "%", 1, {} },
        { "cleanupMode", "Cleanup Mode", C, 0, 1, 1, "", 0, "", 0, { "Track", "Fixed" } },
        { "cleanupHz", "Cleanup HPF", F, 20, 400, 0.1f, "100.0", 80, "Hz", 1, {} },
        { "uniVoices", "Unison", I, 1, 7, 1, "", 1, "", 0, {} },
        { "uniDetune", "Unison Detune", F, 0, 50, 0.1f, "25.0", 12, "cents", 1, {} },
        { "uniSpread", "Unison Spread", F, 0, 100, 0.1f, "50.0", 60, "%", 1, {} },
        { "chorusOn", "Chorus", B, 0, 1, 1, "", 0, "", 0, {} },
        { "chorusStereo", "Chorus Stereo", B, 0, 1, 1, "", 0, "", 0, {} },
        { "chorusRate", "Chorus Rate", F, 0.02f, 8, 0.001f, "0.50", 0.4f, "Hz", 2, {} },
        { "chorusDepth", "Chorus Depth", F, 0, 100, 0.1f, "50.0", 50, "%", 1, {} },
        { "chorusMix", "Chorus Mix", F, 0, 100, 0.1f, "50.0", 50, "%", 1, {} },
        { "haasMs", "Widener", F, 0, 20, 0.01f, "10.00", 0, "ms", 2, {} },
        { "haasLevel", "Widener Blend", F, 0, 100, 0.1f, "50.0", 100, "%", 1, {} },
        { "tiltSubDb", "Sub Tilt", F, -6, 6, 0.01f, "0.00", -3, "dB/oct", 2, {} },
        { "tiltDraskDb", "Drask Tilt", F, -6, 6, 0.01f, "0.00", -1.5f, "dB/oct", 2, {} },
        { "tiltPivot", "Tilt Pivot", F, 12, 72, 1, "42", 45, "st", 0, {} },
        { "ampAttack", "Amp Attack", F, 0, 5000, 0.01f, "100.00", 1, "ms", 2, {} },
        { "ampDecay", "Amp Decay", F, 0, 5000, 0.01f, "200.00", 60, "ms", 2, {} },
        { "ampSustain", "Amp Sustain", F, 0, 100, 0.1f, "50.0", 100, "%", 1, {} },
        { "ampRelease", "Amp Release", F, 0, 5000, 0.01f, "200.00", 60, "ms", 2, {} },
        { "knock", "Knock", F, 0, 100, 0.1f, "50.0", 0, "%", 1, {} },
        { "outTrim", "Output", F, -24, 6, 0.1f, "-9.0", -6, "dB", 1, {} },
        { "softClipOn", "Ceiling", B, 0, 1, 1, "", 1, "", 0, {} },
    };
    return rows;
}

int decimalsOf (const juce::String& text)
{
    const auto point = text.indexOfChar ('.');
    return point < 0 ? 0 : text.length() - point - 1;
}

class ParametersTest : public ::testing::Test
{
protected:
    PluginProcessor processor;

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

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
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getLabel(), row.label);

        switch (row.kind)
        {
            case Kind::floating:
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                const auto defaultText = p->getText (p->getDefaultValue(), 0);
                EXPECT_EQ (decimalsOf (defaultText), row.decimals) << defaultText;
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
            EXPECT_STREQ (tolvakor::parameters::allIds[27 + 4 * s + d], expected[s][d]);
        }
}

TEST_F (ParametersTest, SnapPutsValuesOnTheGridFromMin)
{
    struct Case { const char* id; float in; float out; };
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

    for (const char* id : { "glideTime", "outTrim", "cutoffSemis", "lfoRate" })
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        const auto& range = p.getNormalisableRange();
        // JUCE clamps an infinite proportion to 0..1 before the mapping sees it; NaN gets through.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (nan), range.start);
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
    EXPECT_EQ (listener.changed, expected);
}
