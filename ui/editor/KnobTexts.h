#pragma once

#include <juce_core/juce_core.h>

namespace tolvakor::ui
{
// The texts a few of the editor's knobs show in place of the parameter's own value text, and
// the VOICE section's subtitle. Pure functions of a value, so the knobs can call them on every
// value change.

// The wavetable frame nearest a position in percent: "saw", "fold", "square" or "tri".
juce::String wavetableFrame (double percent);

// The interval of a number of semitones above the note: "P1", "m3", "M9", "TT11", "-P4"...
juce::String intervalName (double semitones);

// The start-of-note drop: one decimal below 10, none from 10 up, a "+" on any rise ("+2.5 st").
juce::String dropText (double semitones);

// The cutoff as a whole signed interval from the note ("-12 st", "+0 st", "+24 st").
juce::String cutoffText (double semitones);

// The VOICE subtitle for the sounding note: "no note" for a negative one, else its name and
// equal-tempered frequency ("A4 · 440.0 Hz", "E2 · 82.41 Hz").
juce::String noteSubtitle (int note);
} // namespace tolvakor::ui
