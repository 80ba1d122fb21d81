#include "presets/PresetFiles.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace tolvakor::presets
{
namespace
{
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");

// Decimals of a step: the smallest k in 0..5 for which step x 10^k is an integer
// (within 1e-6), 6 when none is; the step is the float interval widened to double.
int decimalsOf (float interval)
{
    if (interval <= 0.0f)
        return 6;

    auto x = static_cast<double> (interval);
    for (int k = 0; k <= 5; ++k, x *= 10.0)
        if (std::abs (x - std::round (x)) <= 1.0e-6)
            return k;

    return 6;
}

juce::String tidyText (float value, int decimals)
{
    auto text = juce::String (static_cast<double> (value), juce::jmax (decimals, 1));

    while (text.endsWithChar ('0') && !text.endsWith (".0"))
        text = text.dropLastCharacters (1);

    if (text == "-0.0")
        text = "0.0";

    return text;
}

// Folder parts with the empty and blank ones dropped.
juce::StringArray partsOf (const juce::String& folder)
{
    juce::StringArray parts;
    parts.addTokens (folder, "/", {});
    for (int i = parts.size(); --i >= 0;)
        if (parts[i].trim().isEmpty())
            parts.remove (i);
    return parts;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

int compareIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        const auto c1 = juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        const auto c2 = juce::CharacterFunctions::toUpperCase (q.getAndAdvance());

        if (c1 != c2)
            return c1 < c2 ? -1 : 1;

        if (c1 == 0)
            return 0;
    }
}

double readNumber (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

void tidyValues (juce::XmlElement& element,
                 const juce::AudioProcessorValueTreeState& parameterState)
{
    for (auto* child : element.getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        auto* parameter = parameterState.getParameter (child->getStringAttribute (idAttribute));
        if (parameter == nullptr || !child->hasAttribute (valueAttribute))
            continue;

        const auto& range = parameter->getNormalisableRange();

        // A finite number too large for a float saturates instead of becoming infinite, so
        // it snaps to the range's end like any other value beyond it.
        const auto number =
            juce::jlimit (-static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX),
                          readNumber (child->getStringAttribute (valueAttribute)));
        const auto snapped = range.snapToLegalValue (static_cast<float> (number));

        child->setAttribute (valueAttribute, tidyText (snapped, decimalsOf (range.interval)));
    }
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    // JUCE's parser steps over a multi-byte character by its lead byte alone, so a sequence cut
    // short (a truncated state block or file) would walk it past the text's end. Such text is
    // not a document we wrote; refuse it before the parser sees it.
    const auto* raw = text.toRawUTF8();
    const auto rawBytes = std::strlen (raw);
    if (rawBytes > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! juce::CharPointer_UTF8::isValidString (raw, static_cast<int> (rawBytes)))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.exists() || file.isDirectory())
        return {};

    if (!isRegularFile (file) || file.getSize() > maximumFileBytes)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    // Read one byte more than allowed, so a file that has grown since its size was taken is
    // still refused.
    juce::MemoryBlock bytes;
    const auto count = static_cast<juce::int64> (stream.readIntoMemoryBlock (
        bytes, static_cast<juce::pointer_sized_int> (maximumFileBytes) + 1));
    if (count > maximumFileBytes)
        return {};

    // A zero byte after the data ends every decode inside the copy.
    bytes.append ("\0\0\0\0", 4);
    return parseText (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                              static_cast<int> (count)));
}

bool pathLess (const juce::String& folderA, const juce::String& nameA, const juce::String& folderB,
               const juce::String& nameB)
{
    const auto partsA = partsOf (folderA);
    const auto partsB = partsOf (folderB);
    const auto shared = juce::jmin (partsA.size(), partsB.size());

    for (int i = 0; i < shared; ++i)
        if (const auto order = compareIgnoringCase (partsA[i], partsB[i]); order != 0)
            return order < 0;

    if (partsA.size() == partsB.size())
        return compareIgnoringCase (nameA, nameB) < 0;

    return partsA.size() < partsB.size();
}
} // namespace tolvakor::presets
