/*
 * Builds the plugin's parameter set and brings parameters back in line with a restored state tree.
 * createLayout hands literal rows to a Builder, which wraps each in a JUCE parameter object; float
 * rows pass through range for their mapping and Parameter for their text. Parameters are added in
 * the order of allIds, so a change to the layout has to be made in both places. pinToState runs
 * separately, once the state tree has been replaced.
 */
#include "engine/Parameters.h"

#include <cmath>

namespace tolvakor::parameters
{
const char* const modDepthIds[numModSources][numModDestinations] = {
    { "lfoToPos", "lfoToCut", "lfoToRes", "lfoToDrv" },
    { "envToPos", "envToCut", "envToRes", "envToDrv" },
    { "wheelToPos", "wheelToCut", "wheelToRes", "wheelToDrv" },
};

// The processor fetches its value pointers by index from this list, so inserting or moving an id
// shifts every later index. numParameters must change with it: too many entries fail to compile,
// but too few leave null ids at the end.
const char* const allIds[numParameters] = {
    "mode", "glideTime", "glideLegato", "bendRange", "velocity", "draskPos", "draskLevel",
    "subWave", "subOct", "subLevel", "subDrive", "subRelOfs", "draskDrop", "draskDropMs",
    "cutoffSemis", "keytrack", "res", "fltDrive", "lfoRate", "lfoSync", "lfoDiv", "lfoTrigger",
    "lfoShape", "envAttack", "envDecay", "envSustain", "envRelease",
    "lfoToPos", "lfoToCut", "lfoToRes", "lfoToDrv",
    "envToPos", "envToCut", "envToRes", "envToDrv",
    "wheelToPos", "wheelToCut", "wheelToRes", "wheelToDrv",
    "shapeFlavor", "shapeDrive", "shapeBias", "shapeMix", "cleanupMode", "cleanupHz", "uniVoices",
    "uniDetune", "uniSpread", "chorusOn", "chorusStereo", "chorusRate", "chorusDepth",
    "chorusMix", "haasMs", "haasLevel", "tiltSubDb", "tiltDraskDb", "tiltPivot", "ampAttack",
    "ampDecay", "ampSustain", "ampRelease", "knock", "outTrim", "softClipOn",
};

namespace
{
const char* const sourceNames[numModSources] = { "LFO", "Env", "Wheel" };
const char* const destinationNames[numModDestinations] = { "WT Position", "Cutoff", "Resonance",
                                                           "Shaper Drive" };
const float cutoffDepthBound[numModSources] = { 24.0f, 60.0f, 24.0f };
const double cutoffDepthStep[numModSources] = { 0.01, 0.1, 0.01 };
constexpr int cutoffColumn = 1;

// Ordered from longest to shortest, so dotted and triplet lengths interleave: 1/2. is 0.75 of a
// whole note, 1/1T two thirds, 1/2 a half. The parameter's value is the index, so reordering would
// change what a stored choice selects.
const char* const lfoDivisions[] = { "4/1",  "2/1",  "1/1.",  "1/1",   "1/2.",  "1/1T", "1/2",
                                     "1/4.", "1/2T", "1/4",   "1/8.",  "1/4T",  "1/8",  "1/16.",
                                     "1/8T", "1/16", "1/32.", "1/16T", "1/32",  "1/32T" };
const char* const lfoShapes[] = { "Triangle", "Saw", "Square", "Sine" };
const char* const shapeFlavors[] = { "Clip", "Tanh", "Sine Fold", "Linear Fold", "Cubic" };

template <size_t N>
juce::StringArray choices (const char* const (&names)[N])
{
    return juce::StringArray (names, static_cast<int> (N));
}

// Rounds to nearest with halves away from zero, as std::round does.
double roundHalfAway (double x) { return std::round (x); }

// The float parameter class: JUCE's own, with the product's value text installed.
class Parameter final : public juce::AudioParameterFloat
{
public:
    // The two helpers called here have to stay static, as they run before the base class exists.
    // valueRange is copied, not moved, because the order in which arguments are evaluated is
    // unspecified and the last one still reads its interval.
    Parameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
               juce::NormalisableRange<float> valueRange, float defaultValue,
               juce::AudioParameterFloatAttributes attributes)
        : juce::AudioParameterFloat (parameterId, parameterName, valueRange, defaultValue,
                                     attributes.withStringFromValueFunction (
                                         formatter (displayDecimals (valueRange.interval))))
    {
    }

    ~Parameter() override = default;

    // Fixed-point text with the given decimals; never "-0.00"; never the unit.
    static std::function<juce::String (float, int)> formatter (int decimals)
    {
        return [decimals] (float value, int maximumStringLength)
        {
            juce::String text;

            if (decimals != 0)
            {
                text = juce::String (static_cast<double> (value), decimals);
            }
            else
            {
                const auto nearest = std::nearbyint (static_cast<double> (value)); // halves to even
                text = juce::String (static_cast<juce::int64> (nearest));
            }

            // At two decimals -0.004 first prints as "-0.00" and loses its sign here; "-0.01"
            // holds another digit and keeps it.
            if (text.startsWithChar ('-') && text.containsOnly ("-0."))
                text = text.substring (1);

            if (maximumStringLength > 0)
                text = text.substring (0, maximumStringLength);

            return text;
        };
    }

private:
    // The display never shows more than two decimals, whatever the step.
    static int displayDecimals (float interval)
    {
        if (interval <= 0.0f)
            return 2;

        // The step arrives as a float, so ten times 0.1 is not exactly 1 and the comparisons need
        // a tolerance. A step of 1 gives 0 decimals, 0.1 and 0.5 give 1, and 0.01 gives 2.
        const auto i = static_cast<double> (interval);
        if (std::abs (i - roundHalfAway (i)) <= 0.000001)
            return 0;
        if (std::abs (10.0 * i - roundHalfAway (10.0 * i)) <= 0.000001)
            return 1;
        return 2;
    }
};

// A float range whose grid starts at min, whose skew puts `centre` at proportion 0.5, and
// whose three mapping functions clamp every input, a non-finite one to min.
juce::NormalisableRange<float> range (double min, double max, double step, double centre)
{
    // Finds the fewest decimals that write the step exactly: 0.01 becomes 1 at k = 2, 0.5 becomes
    // 5 at k = 1. Six remain when there is no step or no match.
    int decimals = 6;
    if (step > 0.0)
    {
        auto x = step;
        for (int k = 0; k <= 5; ++k, x *= 10.0)
        {
            if (std::abs (x - roundHalfAway (x)) <= 0.000001)
            {
                decimals = k;
                break;
            }
        }
    }

    const auto factor = std::pow (10.0, decimals);
    // Solves x^skew = 0.5, where x is the centre's linear proportion. Glide has its centre 200 in
    // 0 to 2000, so x = 0.1 and skew is about 0.301. A centre of 0 or less selects a linear range;
    // a positive one must lie strictly between min and max for the logarithms to give a usable
    // skew.
    const auto skew = centre > 0.0 ? std::log (0.5) / std::log ((centre - min) / (max - min)) : 1.0;

    const auto clamp = [min, max] (double v)
    {
        // Checked first because NaN fails both comparisons below and would come through unchanged.
        // Infinity also lands on min, even when positive.
        if (! std::isfinite (v))
            return min;
        return v < min ? min : std::min (v, max);
    };

    // A value halfway between two grid points goes up: with min 0 and step 0.5, 0.25 gives floor
    // (0.5 + 0.5) = 1 step, so 0.5. Rounding to the step's decimals then strips the binary residue
    // of the multiplication, so min must itself fit in those decimals or the grid would shift. The
    // final clamp holds a last step that overshoots max.
    const auto snap = [clamp, min, step, factor] (double v)
    {
        auto c = clamp (v);
        if (step > 0.0)
            c = min + step * std::floor ((c - min) / step + 0.5);
        c = roundHalfAway (c * factor) / factor;
        return static_cast<float> (clamp (c));
    };

    auto from0to1 = [snap, min, max, skew] (float, float, float proportion)
    {
        auto p = static_cast<double> (proportion);
        if (! std::isfinite (p))
            p = 0.0;
        p = p < 0.0 ? 0.0 : std::min (p, 1.0);
        // Inverse of the power in to0to1. For Glide, 0.5 gives exp (ln 0.5 / 0.301) = 0.1, so 200
        // ms. Zero skips the logarithm and stays 0.
        if (skew != 1.0 && p > 0.0)
            p = std::exp (std::log (p) / skew);
        return snap (min + (max - min) * p);
    };

    // Does not snap, so a value between grid points keeps its own proportion, while the way back
    // through from0to1 lands on the grid.
    auto to0to1 = [clamp, min, max, skew] (float, float, float value)
    {
        auto p = (clamp (static_cast<double> (value)) - min) / (max - min);
        if (skew != 1.0 && p > 0.0)
            p = std::exp (std::log (p) * skew);
        return static_cast<float> (p < 0.0 ? 0.0 : std::min (p, 1.0));
    };

    auto snapToLegal = [snap] (float, float, float value)
    { return snap (static_cast<double> (value)); };

    juce::NormalisableRange<float> result (static_cast<float> (min), static_cast<float> (max),
                                           std::move (from0to1), std::move (to0to1),
                                           std::move (snapToLegal));
    // The constructor that takes functions leaves interval at 0. Parameter reads it to choose the
    // decimals, and without it every value would show two.
    result.interval = static_cast<float> (step);
    return result;
}

// Rows are brace-initialised by position, so the field order matters. Numbers are in the units of
// the label, and a centre of 0 means linear.
struct FloatRow
{
    const char* id;
    const char* name;
    double min, max, step, centre;
    float defaultValue;
    const char* label;
};

struct Builder
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    void addFloat (const FloatRow& row)
    {
        layout.add (std::make_unique<Parameter> (
            juce::ParameterID (row.id, 1), row.name, range (row.min, row.max, row.step, row.centre),
            row.defaultValue, juce::AudioParameterFloatAttributes().withLabel (row.label)));
    }

    void addFloats (std::initializer_list<FloatRow> rows)
    {
        for (const auto& row : rows)
            addFloat (row);
    }

    void addChoice (const char* id, const char* name, const juce::StringArray& items, int index)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID (id, 1), name,
                                                                  items, index));
    }

    void addBool (const char* id, const char* name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, 1), name,
                                                                defaultValue));
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    Builder b;

    b.addChoice ("mode", "Voice Mode", { "Mono Retrig", "Mono Legato" }, 0);
    b.addFloat ({ "glideTime", "Glide", 0, 2000, 0.01, 200, 40.0f, "ms" });
    b.addBool ("glideLegato", "Glide Legato Only", true);
    b.addFloats ({
        { "bendRange", "Bend Range", 0, 24, 1, 0, 2.0f, "st" },
        { "velocity", "Velocity", 0, 100, 0.5, 0, 0.0f, "%" },
        { "draskPos", "WT Position", 0, 100, 0.01, 0, 0.0f, "%" },
        { "draskLevel", "Drask Level", -60, 12, 0.1, 0, 0.0f, "dB" },
    });
    b.addChoice ("subWave", "Sub Wave", { "Sine", "Triangle" }, 0);
    b.addChoice ("subOct", "Sub Octave", { "0", "-1" }, 0);
    b.addFloats ({
        { "subLevel", "Sub Level", -60, 12, 0.1, 0, -6.0f, "dB" },
        { "subDrive", "Sub Saturation", 0, 100, 0.1, 0, 15.0f, "%" },
        { "subRelOfs", "Sub Release Offset", 0, 500, 0.01, 100, 0.0f, "ms" },
        { "draskDrop", "Drask Drop", 0, 60, 0.01, 0, 0.0f, "st" },
        { "draskDropMs", "Drask Drop Time", 2, 200, 0.1, 30, 20.0f, "ms" },
        { "cutoffSemis", "Cutoff", -12, 60, 0.01, 0, 24.0f, "st" },
        { "keytrack", "Keytrack", 0, 200, 0.1, 0, 100.0f, "%" },
        { "res", "Resonance", 0, 100, 0.01, 0, 20.0f, "%" },
        { "fltDrive", "Filter Drive", 0, 24, 0.1, 0, 6.0f, "dB" },
        { "lfoRate", "LFO Rate", 0.02, 20, 0.001, 2, 2.0f, "Hz" },
    });
    b.addBool ("lfoSync", "LFO Sync", true);
    // Index 12 is 1/8.
    b.addChoice ("lfoDiv", "LFO Division", choices (lfoDivisions), 12);
    b.addChoice ("lfoTrigger", "LFO Trigger", { "Note", "Free" }, 0);
    b.addChoice ("lfoShape", "LFO Shape", choices (lfoShapes), 0);
    b.addFloats ({
        { "envAttack", "Env Attack", 0, 5000, 0.01, 100, 1.0f, "ms" },
        { "envDecay", "Env Decay", 0, 5000, 0.01, 200, 120.0f, "ms" },
        { "envSustain", "Env Sustain", 0, 100, 0.1, 0, 0.0f, "%" },
        { "envRelease", "Env Release", 0, 5000, 0.01, 200, 80.0f, "ms" },
    });

    for (int s = 0; s < numModSources; ++s)
    {
        for (int d = 0; d < numModDestinations; ++d)
        {
            const auto isCutoff = d == cutoffColumn;
            const auto bound = isCutoff ? static_cast<double> (cutoffDepthBound[s]) : 100.0;
            const auto step = isCutoff ? cutoffDepthStep[s] : 0.5;
            const auto name = juce::String (sourceNames[s]) + " to " + destinationNames[d];
            // Envelope to cutoff is the one route with a depth by default, at 12 semitones.
            const auto defaultValue = (s == 1 && isCutoff) ? 12.0f : 0.0f;

            // A centre of 0.0 keeps the bipolar range linear, which puts a depth of zero at
            // proportion 0.5: with bound 24, (0 + 24) / 48.
            b.layout.add (std::make_unique<Parameter> (
                juce::ParameterID (modDepthIds[s][d], 1), name, range (-bound, bound, step, 0.0),
                defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (isCutoff ? "st" : "%")));
        }
    }

    b.addChoice ("shapeFlavor", "Distortion Flavor", choices (shapeFlavors), 1);
    b.addFloats ({
        { "shapeDrive", "Drive", 0, 36, 0.1, 0, 12.0f, "dB" },
        { "shapeBias", "Bias", -100, 100, 0.1, 0, 0.0f, "%" },
        { "shapeMix", "Distortion Mix", 0, 100, 0.1, 0, 100.0f, "%" },
    });
    b.addChoice ("cleanupMode", "Cleanup Mode", { "Track", "Fixed" }, 0);
    b.addFloat ({ "cleanupHz", "Cleanup HPF", 20, 400, 0.1, 100, 80.0f, "Hz" });
    b.layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID ("uniVoices", 1),
                                                             "Unison", 1, 7, 1));
    b.addFloats ({
        { "uniDetune", "Unison Detune", 0, 50, 0.1, 0, 12.0f, "cents" },
        { "uniSpread", "Unison Spread", 0, 100, 0.1, 0, 60.0f, "%" },
    });
    b.addBool ("chorusOn", "Chorus", false);
    b.addBool ("chorusStereo", "Chorus Stereo", false);
    b.addFloats ({
        { "chorusRate", "Chorus Rate", 0.02, 8, 0.001, 0.5, 0.4f, "Hz" },
        { "chorusDepth", "Chorus Depth", 0, 100, 0.1, 0, 50.0f, "%" },
        { "chorusMix", "Chorus Mix", 0, 100, 0.1, 0, 50.0f, "%" },
        { "haasMs", "Widener", 0, 20, 0.01, 0, 0.0f, "ms" },
        { "haasLevel", "Widener Blend", 0, 100, 0.1, 0, 100.0f, "%" },
        { "tiltSubDb", "Sub Tilt", -6, 6, 0.01, 0, -3.0f, "dB/oct" },
        { "tiltDraskDb", "Drask Tilt", -6, 6, 0.01, 0, -1.5f, "dB/oct" },
        { "tiltPivot", "Tilt Pivot", 12, 72, 1, 0, 45.0f, "st" },
        { "ampAttack", "Amp Attack", 0, 5000, 0.01, 100, 1.0f, "ms" },
        { "ampDecay", "Amp Decay", 0, 5000, 0.01, 200, 60.0f, "ms" },
        { "ampSustain", "Amp Sustain", 0, 100, 0.1, 0, 100.0f, "%" },
        { "ampRelease", "Amp Release", 0, 5000, 0.01, 200, 60.0f, "ms" },
        { "knock", "Knock", 0, 100, 0.1, 0, 0.0f, "%" },
        { "outTrim", "Output", -24, 6, 0.1, 0, -6.0f, "dB" },
    });
    b.addBool ("softClipOn", "Ceiling", true);

    // A member of a local is not moved implicitly, and the layout holds its parameters through
    // unique pointers, so it cannot be copied.
    return std::move (b.layout);
}

void pinToState (juce::AudioProcessorValueTreeState& state)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& child : state.state)
    {
        if (! child.hasProperty (idProperty) || ! child.hasProperty (valueProperty))
            continue;

        // An id the layout does not have gives null and is skipped, so a state holding unknown
        // entries still restores the rest.
        auto* parameter = state.getParameter (child[idProperty].toString());
        if (parameter == nullptr)
            continue;

        // After a load from XML the property is text, which the conversion to double parses. The
        // tree holds plain units such as ms, so the parameter's range has to map the value to 0..1
        // before the comparison.
        const auto value = static_cast<float> (static_cast<double> (child[valueProperty]));
        const auto normalised = parameter->convertTo0to1 (value);
        const auto current = parameter->getValue();

        // Equal values are left alone, so the host is notified only of real changes. A NaN on
        // either side also compares false.
        if (current < normalised || current > normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}
} // namespace tolvakor::parameters
