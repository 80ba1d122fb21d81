/*
 * Pins the exact text that a knob's value is turned into. All tests but the last walk a table of
 * inputs and expected strings and print the input when a row fails. The rows sit on rounding
 * boundaries, past the ends of a range and on both sides of zero, where the text changes form.
 */
#include "ui/editor/KnobTexts.h"

#include <gtest/gtest.h>

namespace
{
using namespace tolvakor::ui;

struct Case
{
    double value;
    const char* text;
};

TEST (KnobTexts, wavetableFrameNamesTheNearestFrame)
{
    // Four names share 0 to 100, so they lie 33.3 apart and switch at 16.67, 50 and 83.33; exactly
    // 50 goes up to "square". -40 and 140 take the end names.
    const Case cases[] = {{0.0, "saw"},   {16.6, "saw"},    {16.7, "fold"}, {50.0, "square"},
                          {49.9, "fold"}, {83.3, "square"}, {83.4, "tri"},  {100.0, "tri"},
                          {-40.0, "saw"}, {140.0, "tri"}};
    for (const auto& c : cases)
        EXPECT_EQ (wavetableFrame (c.value), c.text) << c.value;
}

TEST (KnobTexts, intervalNameCountsDegreesAcrossOctaves)
{
    // Halves round away from zero: 2.5 gives "m3" and -0.5 gives "-m2", while -0.4 rounds to "P1"
    // with no sign. Each octave adds 7 to the degree: 14 is an octave plus M2, so "M9".
    const Case cases[] = {{0.0, "P1"},   {1.0, "m2"},    {2.5, "m3"},   {4.0, "M3"},
                          {6.0, "TT"},   {7.0, "P5"},    {11.0, "M7"},  {12.0, "P8"},
                          {14.0, "M9"},  {18.0, "TT11"}, {24.0, "P15"}, {-5.0, "-P4"},
                          {-6.0, "-TT"}, {-0.4, "P1"},   {-0.5, "-m2"}, {60.0, "P36"}};
    for (const auto& c : cases)
        EXPECT_EQ (intervalName (c.value), c.text) << c.value;
}

TEST (KnobTexts, dropShowsOneDecimalBelowTenAndASignOnARise)
{
    // The number of decimals follows the value before rounding: 9.96 still shows one and reads
    // "+10.0 st".
    const Case cases[] = {{0.0, "0.0 st"},  {2.5, "+2.5 st"}, {9.94, "+9.9 st"}, {9.96, "+10.0 st"},
                          {10.0, "+10 st"}, {24.0, "+24 st"}, {60.0, "+60 st"}};
    for (const auto& c : cases)
        EXPECT_EQ (dropText (c.value), c.text) << c.value;
}

TEST (KnobTexts, cutoffShowsAWholeSignedInterval)
{
    // Halves go to the even number here, 2.5 to "+2" and 3.5 to "+4", unlike in the interval
    // names. The sign is chosen before rounding, so -0.3 loses the plus that 0.0 has.
    const Case cases[] = {{-12.0, "-12 st"}, {0.0, "+0 st"},   {-0.3, "0 st"},  {2.5, "+2 st"},
                          {3.5, "+4 st"},    {24.0, "+24 st"}, {-2.6, "-3 st"}, {60.0, "+60 st"}};
    for (const auto& c : cases)
        EXPECT_EQ (cutoffText (c.value), c.text) << c.value;
}

TEST (KnobTexts, noteSubtitleNamesTheNoteAndItsFrequency)
{
    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    EXPECT_EQ (noteSubtitle (-1), "no note");
    EXPECT_EQ (noteSubtitle (45), "A2" + dot + "110.0 Hz");
    EXPECT_EQ (noteSubtitle (33), "A1" + dot + "55.00 Hz");
    EXPECT_EQ (noteSubtitle (69), "A4" + dot + "440.0 Hz");
    EXPECT_EQ (noteSubtitle (40), "E2" + dot + "82.41 Hz");
}
} // namespace
