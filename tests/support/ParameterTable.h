/*
 * Holds the expected parameter list as plain constants, one row per parameter, for tests to
 * compare with what a plugin reports. The values are written out here rather than read from the
 * engine, so a changed range, default or name shows up as a mismatch instead of changing both
 * sides at once. It needs nothing but the standard library, so a test that only loads a built
 * plugin can include it without the engine's headers. Callers go through one function, which
 * builds the rows on first use and then hands out the same read-only list.
 */
#pragma once

// The parameter layout as a host must see it, in host order. Shared by the engine's own
// parameter tests and by the check that loads the built VST3.
#include <vector>

namespace tolvakor::testing
{
// The kind decides which of a row's fields carry meaning. In a choice row the value is an index
// into `choices`, so min is 0, max is the number of choices less one and step is 1.
enum class Kind { floating, choice, boolean, integer };

// Rows are filled by position, so the order of the fields is part of the table: a field added in
// the middle shifts every value after it in each row. Ranges, steps and defaults are in the
// parameter's own units, not the host's 0 to 1.
struct Row
{
    // The lookup key, as `ProcessorRig::set` takes it and as `PARAM` entries in preset documents
    // carry it; `name` is the separate display text. The row only borrows its strings, so they
    // must outlive the table, as literals do.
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

// Short aliases that keep most rows on one line; being inline, they are the same constants in each
// source file that includes the header.
inline constexpr Kind F = Kind::floating, C = Kind::choice, B = Kind::boolean, I = Kind::integer;

// The whole layout, in the order the host sees it.
inline const std::vector<Row>& layoutTable()
{
    // Position matters as well as content: a row inserted in the middle moves the expected place
    // of each later one. The text at half shows whether a range is skewed: `bendRange` runs 0 to
    // 24 and reads 12, its plain midpoint, while `glideTime` runs 0 to 2000 and reads 200.00 where
    // a linear range would give 1000. In `lfoDiv` the default 12 counts from zero and so selects
    // "1/8".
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
    // The rows are a function-local static, built once even if threads race to the first call, so
    // the reference stays valid until static objects are destroyed at exit and callers need no
    // copy.
    return rows;
}

} // namespace tolvakor::testing
