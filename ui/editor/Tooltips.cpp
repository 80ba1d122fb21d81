/*
 * Looks up the help text for a parameter id in one constant table compiled into the program. forId
 * goes from id to text, while count and idAt let a caller walk the same rows by number: a loop
 * from 0 to count() - 1 that hands each idAt result to forId reads every text once. The table is
 * private to this source and holds no state that changes, so the calls need no set-up and no
 * particular order. Results are juce::String objects, so callers never hold pointers into the
 * table.
 */
#include "ui/editor/Tooltips.h"

#include <array>

namespace tolvakor::ui::tooltips
{
namespace
{
// Two plain pointers to string literals, which last as long as the program, so a row owns nothing
// and frees nothing. Rows are filled by position, id first and text second; as both have the same
// type, a swapped pair would still compile and the id would then never be found. The array's size
// is written by hand, so adding or removing a row means changing the 65 as well.
struct Row
{
    // Compared in full and with case: "res" finds its own row and not "lfoToRes", and "Res" finds
    // nothing. It has to match the parameter's id letter for letter, since a mismatch shows up
    // only as an empty tooltip. The ids are plain ASCII, so idAt can build a string from the
    // pointer directly, without the UTF-8 step the texts get.
    const char* id;
    // Read as UTF-8, so a text may hold characters beyond ASCII. Long texts are split into
    // adjacent literals, which the compiler joins with nothing in between; the space at a split
    // therefore has to sit inside one of the pieces, or two words run together. Some texts quote
    // limits, such as the 2 voices that Detune needs, and nothing here ties them to the parameter
    // itself, so they have to be edited by hand when such a limit changes.
    const char* text;
};

// One row per parameter. The texts say what the control does and what it works with, in
// plain sentences; "drask" and "sub" are the two sound paths.
const std::array<Row, 65> table {{
    {"mode", "Retrig restarts the phase and envelopes on every note. Legato keeps them running "
             "and glides into the new pitch while notes overlap. Always one voice, last note "
             "wins, and a released note falls back to whatever is still held."},
    {"glideTime", "How long the pitch takes to slide from one note to the next. 0 jumps "
                  "straight to the new note."},
    {"glideLegato", "On: glide only between overlapping notes, so a detached note starts on "
                    "its own pitch. Off: every note glides from the last one."},
    {"bendRange", "How far the pitch wheel bends, in semitones each way."},
    {"velocity", "How much the key velocity sets the level. 0 plays every note at full level; "
                 "100 follows the velocity all the way."},
    {"subWave", "The sub's waveform: a pure sine, or a triangle with a few soft odd "
                "harmonics that reads better on small speakers."},
    {"subOct", "Plays the sub at the note's pitch (0) or one octave below it (-1). It stays "
               "locked to the phase of the fundamental either way."},
    {"subLevel", "The level of the sub path, the note's fundamental weight. At the bottom of "
                 "the range the sub is silent and its other controls rest."},
    {"subDrive", "Saturation on the sub. A little adds harmonics that keep the low end "
                 "audible; a lot turns the sine towards a square."},
    {"subRelOfs", "Lets the sub ring on after the drask has been released, by this many "
                  "milliseconds, for a tail that ends on the fundamental."},
    {"tiltSubDb", "Tilts the sub's level with the played note, in dB per octave from the "
                  "pivot. Negative values keep high notes from booming."},
    {"draskPos", "Morphs through the wavetable's frames: saw, folded saw, square, triangle. "
                 "Every frame has its fundamental removed; the drask is harmonics and texture, "
                 "the fundamental is the sub's job."},
    {"uniVoices", "Clones of the whole drask path, detuned and spread across the stereo "
                  "field. 1 is a single voice; Detune and Spread do nothing until this is 2 or "
                  "more."},
    {"uniDetune", "How far apart the unison voices are tuned, in cents. Small values shimmer, "
                  "large ones smear. Needs 2 or more voices."},
    {"uniSpread", "How widely the unison voices are panned across the stereo field. Needs 2 "
                  "or more voices."},
    {"draskLevel", "The level of the drask path against the sub."},
    {"draskDrop", "Starts each note's drask this many semitones high and drops it onto the "
                  "pitch, for a zap at the front of the note. 0 turns the drop off."},
    {"draskDropMs", "How fast the drop falls onto the note. Does nothing while Drop is 0."},
    {"cutoffSemis", "The filter's cutoff as an interval ABOVE the played note, in semitones, "
                    "so a patch sounds the same shape on every note. The readout beneath names "
                    "the interval."},
    {"keytrack", "How closely the cutoff follows the played note. At 100 it follows one to "
                 "one and the interval holds; at 0 the filter stays put on every note; at 200 it "
                 "moves twice as far as the note."},
    {"res", "The height of the resonant peak. At the top of the range the filter "
            "self-oscillates, in tune with the note; the readout names the interval."},
    {"fltDrive", "Gain into the filter. Pushes the filter's own saturation before the shaper "
                 "sees the signal."},
    {"shapeFlavor", "The waveshaper's curve: hard clip, smooth tanh, sine fold, linear fold "
                    "or a soft cubic. The folds add harmonics that move as the drive changes."},
    {"shapeDrive", "Gain into the waveshaper. The more drive, the more the flavour's curve "
                   "shapes the sound."},
    {"shapeBias", "Offsets the signal before the waveshaper, so it bends one side harder than "
                  "the other and adds even harmonics."},
    {"shapeMix", "Blends the shaped signal with the clean one. At 0 the shaper is out of the "
                 "path and its controls rest."},
    {"cleanupMode", "Distortion regenerates energy at the fundamental, which would stack "
                    "against the sub. Track puts a notch exactly on the sounding note, with a "
                    "highpass just under it. Fixed is the highpass alone, at a frequency you "
                    "set."},
    {"cleanupHz", "The cleanup highpass frequency in Fixed mode. Track mode sets it from the "
                  "note instead."},
    {"chorusOn", "Turns the chorus on the drask path on or off. The sub always stays mono and "
                 "centred."},
    {"chorusStereo",
     "Swings the chorus's left and right delays in opposite directions for a wider image. Needs "
     "the chorus on."},
    {"chorusRate", "How fast the chorus sweeps, in Hz."},
    {"chorusDepth", "How far the chorus sweeps its delay. More depth, more pitch wobble."},
    {"chorusMix", "Blends the chorus with the dry drask."},
    {"haasMs", "Delays one side of the drask by this many milliseconds to widen it. 0 leaves "
               "the drask as it is."},
    {"haasLevel", "How much of the delayed side the widener blends in. Does nothing while "
                  "the widener time is 0."},
    {"lfoRate", "LFO speed in Hz. Shown when Sync is off."},
    {"lfoSync", "Locks the LFO to the host's tempo and swaps the rate knob for a beat "
                "division."},
    {"lfoDiv", "LFO speed as a beat division of the host tempo. Shown when Sync is on."},
    {"lfoTrigger", "Note restarts the LFO at the start of every note, so each note moves the "
                   "same way. Free lets it run on."},
    {"lfoShape", "The LFO's waveform: triangle, saw, square or sine."},
    {"envAttack", "How fast the modulation envelope rises when a note starts."},
    {"envDecay", "How fast the modulation envelope falls from its peak to the sustain level."},
    {"envSustain", "The level the modulation envelope holds while the key is down."},
    {"envRelease", "How fast the modulation envelope falls back to 0 after the key is "
                   "released."},
    {"lfoToPos", "How far the LFO moves the wavetable position, either way."},
    {"lfoToCut", "How far the LFO moves the cutoff, in semitones either way."},
    {"lfoToRes", "How far the LFO moves the resonance, either way."},
    {"envToPos", "How far the modulation envelope moves the wavetable position, either way."},
    {"envToCut", "How far the modulation envelope moves the cutoff, in semitones either way. "
                 "The classic filter sweep at the start of a note."},
    {"envToRes", "How far the modulation envelope moves the resonance, either way."},
    {"wheelToPos", "How far the mod wheel moves the wavetable position, either way."},
    {"wheelToCut", "How far the mod wheel moves the cutoff, in semitones either way."},
    {"wheelToRes", "How far the mod wheel moves the resonance, either way."},
    {"lfoToDrv", "How far the LFO moves the shaper drive, either way."},
    {"envToDrv", "How far the modulation envelope moves the shaper drive, either way."},
    {"wheelToDrv", "How far the mod wheel moves the shaper drive, either way."},
    {"ampAttack", "How fast a note fades in. Shapes both paths."},
    {"ampDecay", "How fast the level falls from its peak to the sustain level. Shapes both "
                 "paths."},
    {"ampSustain", "The level a held note keeps. Shapes both paths."},
    {"ampRelease", "How fast a note fades out after the key is released. The sub can ring on "
                   "for its own release offset."},
    {"knock", "A short click of pitch and drask at the start of every note, mixed into the "
              "sub, for an attack that cuts through."},
    {"tiltDraskDb", "Tilts the drask's level with the played note, in dB per octave from the "
                    "pivot."},
    {"tiltPivot", "The note where both tilts are 0 dB. Above it the tilts add gain one way, "
                  "below it the other. The readout shows the note name."},
    {"outTrim", "The output level, before the ceiling."},
    {"softClipOn", "A fixed soft clip at the output, as a safety and a colour. There is no "
                   "limiter behind it; switch it off for an unclipped signal."},
}};
} // namespace

// Returns a new string built from the matching row, so the caller can keep or change it without
// touching the table. The search is a plain walk through the rows: "mode" is found at the first
// comparison, "softClipOn" at the 65th.
juce::String forId (const juce::String& id)
{
    // Rows are tried in source order and the first match ends the search, so if an id were entered
    // twice, the later row's text could not be reached.
    for (const auto& row : table)
        if (id == row.id)
            return juce::String::fromUTF8 (row.text);
    // Reached once all the rows have been compared without a match. An empty id ends here too,
    // because no row has one.
    return {};
}

// The array's declared size, not a count of the rows that were filled in. If the size were raised
// without adding a row, the last entry would hold null pointers and still be counted, and forId
// would compare against its null id. The cast gives the signed type that idAt takes.
int count() { return static_cast<int> (table.size()); }

// The index is a row's place in the source, so inserting a row shifts all the later ones:
// "glideTime" is 1 only while "mode" alone stands before it. Use the number for walking the table
// and keep the id itself for anything stored.
juce::String idAt (int index)
{
    // Accepts 0 to 64 and gives an empty string for anything else, such as -1 or 65. The range
    // test has to come before the cast, which would turn -1 into a huge unsigned index.
    return juce::isPositiveAndBelow (index, count())
               ? juce::String (table[static_cast<size_t> (index)].id)
               : juce::String();
}
} // namespace tolvakor::ui::tooltips
