/*
 * Formats single values as short display texts, choosing the rounding and sign for each kind of
 * value and keeping no state between calls.
 */
#include "ui/editor/KnobTexts.h"

#include "ui/theme/Typography.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvakor::ui
{
juce::String wavetableFrame (double percent)
{
    static constexpr std::array<const char*, 4> frames {"saw", "fold", "square", "tri"};
    // Adding 0.5 before the cast rounds to the nearest frame, so 50 percent gives 2.0 and reads
    // "square"; the clamp holds values outside 0 to 100 at the end frames.
    const auto i = std::clamp (static_cast<int> (percent / 100.0 * 3.0 + 0.5), 0, 3);
    return frames[static_cast<size_t> (i)];
}

juce::String intervalName (double semitones)
{
    static constexpr std::array<const char*, 12> quality {"P",  "m", "M", "m", "M", "P",
                                                          "TT", "P", "m", "M", "m", "M"};
    static constexpr std::array<int, 12> degree {1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 7};

    // std::round takes halves away from zero.
    const auto a = static_cast<long> (std::round (semitones));
    const juce::String sign = a < 0 ? "-" : "";
    const auto b = std::labs (a);
    const auto octaves = b / 12;
    const auto d = static_cast<size_t> (b % 12);

    if (d == 6 && b < 12)
        return sign + "TT";

    // 14 semitones are one octave and 2, so 7 + 2 gives "M9"; 18 gives "TT11", while 6 has already
    // returned as a plain "TT".
    return sign + quality[d] + juce::String (octaves * 7 + degree[d]);
}

juce::String dropText (double semitones)
{
    // The limit is tested before rounding, so 9.96 reads "+10.0 st" and 10 reads "+10 st".
    const auto number = semitones < 10.0
                            ? juce::String (semitones, 1)
                            : juce::String (static_cast<long> (std::nearbyint (semitones)));
    return (semitones > 0.0 ? "+" : "") + number + " st";
}

juce::String cutoffText (double semitones)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode; the sign
    // follows the value itself, so -0.3 reads "0 st" and 0 reads "+0 st".
    const auto whole = static_cast<long> (std::nearbyint (semitones));
    return (semitones >= 0.0 ? "+" : "") + juce::String (whole) + " st";
}

juce::String noteSubtitle (int note)
{
    if (note < 0)
        return "no note";

    // Note 69 is 440 Hz and 12 notes down halve it, so 57 is 220 Hz.
    const auto hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    return noteName (note) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) +
           juce::String (hz, hz < 100.0 ? 2 : 1) + " Hz";
}
} // namespace tolvakor::ui
