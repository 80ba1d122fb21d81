#include "presets/PresetFiles.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace tolvakor::presets
{
namespace
{
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");
constexpr auto base64Prefix = "base64:";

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

// Checks the shape of a document before the framework's parser sees it. The parser recurses
// once per nesting level and never checks the depth, and it returns an element cut short inside
// its start tag without an error; so the text is walked here first without recursion, and only
// one complete, shallow document in the well-formed subset the parser reads predictably is let
// through. Entity references are held to the standard forms, because the parser skips to the
// next ";" (across tags) after anything else, which would make the count here disagree with it.
class DocumentShape
{
public:
    explicit DocumentShape (const juce::String& text)
        : p (text.getCharPointer())
    {
    }

    bool isCompleteAndShallow()
    {
        if (!skipMisc() || *p != '<' || !openElement())
            return false;

        while (!open.empty())
            if (!readContent())
                return false;

        return skipMisc() && p.isEmpty();
    }

private:
    juce::CharPointer_UTF8 p;
    std::vector<juce::String> open;

    bool startsWith (const char* prefix) const
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (prefix),
                                                      static_cast<int> (std::strlen (prefix))) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (index < 0)
            return false;
        p += index + static_cast<int> (std::strlen (terminator));
        return true;
    }

    // White space, comments and processing instructions (the declaration among them).
    bool skipMisc()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (startsWith ("<!--"))
            {
                p += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;
                if (!skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // The framework's identifier characters: letters, digits, "_", "-", ":" and ".".
    static bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' ||
               c == '.';
    }

    juce::String readName()
    {
        const auto start = p;
        while (isNameCharacter (*p))
            ++p;
        return juce::String (start, p);
    }

    // At "&": one of the five named references, or a numeric one naming a character that XML
    // allows, each closed by ";".
    bool readReference()
    {
        ++p;
        for (const auto* name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name),
                                         static_cast<int> (std::strlen (name))) == 0)
            {
                p += static_cast<int> (std::strlen (name));
                return true;
            }
        }

        if (*p != '#')
            return false;
        ++p;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p, ++digits)
        {
            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : (*p >= '0' && *p <= '9' ? static_cast<int> (*p - '0') : -1);
            if (value < 0 || digits >= (hex ? 8 : 12))
                return false;
            code = code * (hex ? 16 : 10) + value;
        }
        ++p;

        return digits > 0 && code <= 0x10ffff &&
               isAllowedCharacter (static_cast<juce::juce_wchar> (code));
    }

    // At "<" followed by a name: the start tag up to and including its ">" or "/>".
    bool openElement()
    {
        ++p;
        const auto name = readName();
        if (name.isEmpty())
            return false;

        open.push_back (name);
        if (static_cast<int> (open.size()) > maximumDepth)
            return false;

        // An attribute given twice is not XML; the parser keeps both, the element reads the
        // first and a value tree made from it the last, so one PARAM could name two parameters.
        // A value tree reads "base64:id" as a binary "id", so the prefix makes no new name.
        std::set<juce::String> attributes;

        for (;;)
        {
            const bool spaced = juce::CharacterFunctions::isWhitespace (*p);
            p.incrementToEndOfWhitespace();

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                open.pop_back();
                return true;
            }

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (!spaced)
                return false;
            auto attribute = readName();
            if (attribute.startsWith (base64Prefix))
                attribute = attribute.substring (static_cast<int> (std::strlen (base64Prefix)));
            if (attribute.isEmpty() || !attributes.insert (attribute).second)
                return false;

            p.incrementToEndOfWhitespace();
            if (*p != '=')
                return false;
            ++p;
            p.incrementToEndOfWhitespace();

            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;

            while (*p != quote)
            {
                if (*p == 0 || *p == '<')
                    return false;
                if (*p == '&')
                {
                    if (!readReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            ++p;
        }
    }

    // Content of the innermost open element up to the next tag, which it then reads.
    bool readContent()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;

            if (c == '&')
            {
                if (!readReference())
                    return false;
                continue;
            }

            if (c != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                p += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                p += 9;
                if (!skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // Inside an element the framework's parser, meeting text after a processing
                // instruction, steps back before the instruction and skips it again, forever.
                // None of our writers puts one there.
                return false;
            }
            else if (p[1] == '/')
            {
                p += 2;
                if (readName() != open.back())
                    return false;
                p.incrementToEndOfWhitespace();
                if (*p != '>')
                    return false;
                ++p;
                open.pop_back();
                return true;
            }
            else
            {
                return openElement();
            }
        }
    }
};
} // namespace

bool isAllowedCharacter (juce::juce_wchar c)
{
    const auto code = static_cast<juce::uint32> (c);
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) && code != 0xfffe &&
           code != 0xffff;
}

juce::int64 writtenSize (const juce::String& text)
{
    // Measured by the writer itself, so the count can never drift from what it writes.
    juce::XmlElement probe ("a");
    probe.setAttribute ("v", text);
    juce::MemoryOutputStream out;
    probe.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return static_cast<juce::int64> (out.getDataSize()) -
           static_cast<juce::int64> (std::strlen ("<a v=\"\"/>"));
}

juce::String presetName (const juce::XmlElement& root)
{
    if (!root.getTagName().equalsIgnoreCase ("TOLVAKOR_PRESET"))
        return {};

    // A name too long to be written back would make its preset vanish at the next save.
    auto name = root.getStringAttribute ("name");
    if (name.getNumBytesAsUTF8() > static_cast<size_t> (maximumNameBytes) ||
        writtenSize (name) > maximumNameBytes)
        return {};

    return name;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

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

void keepFirstValueOfEachParameter (juce::XmlElement& element,
                                    const juce::AudioProcessorValueTreeState& parameterState)
{
    // The framework binds a parameter to the last child with its id, whatever the child's tag,
    // and keeps every other child in the state it writes back; one child per parameter leaves
    // nothing for the two to disagree on.
    std::unordered_set<const juce::RangedAudioParameter*> seen;
    for (auto* child = element.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        auto* parameter =
            child->getTagName().equalsIgnoreCase ("PARAM")
                ? parameterState.getParameter (child->getStringAttribute (idAttribute))
                : nullptr;
        if (parameter == nullptr || !seen.insert (parameter).second)
        {
            element.removeChildElement (child, true);
        }
        else if (const auto hasValue = child->hasAttribute (valueAttribute);
                 child->getNumAttributes() != (hasValue ? 2 : 1))
        {
            // Anything else would travel into every later save, which copies each attribute
            // one by one and so takes quadratic time over a crafted element.
            const auto value = child->getStringAttribute (valueAttribute);
            child->removeAllAttributes();
            child->setAttribute (idAttribute, parameter->paramID);
            if (hasValue)
                child->setAttribute (valueAttribute, value);
        }

        child = next;
    }

    element.removeAllAttributes();

    tidyValues (element, parameterState);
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
    if (rawBytes > static_cast<size_t> (std::numeric_limits<int>::max()) ||
        !juce::CharPointer_UTF8::isValidString (raw, static_cast<int> (rawBytes)))
        return {};

    // The writer turns such a character into a reference the rule below refuses, so it is
    // refused here already: raw and written forms stay one rule.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (!isAllowedCharacter (p.getAndAdvance()))
            return {};

    if (!DocumentShape (text).isCompleteAndShallow())
        return {};

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (document.getLastParseError().isNotEmpty())
        return {};
    return element;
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

    return parseBytes (std::move (bytes));
}

std::unique_ptr<juce::XmlElement> parseBytes (juce::MemoryBlock bytes)
{
    auto length = static_cast<int> (bytes.getSize());

    // A zero byte after the data ends every decode inside the copy.
    bytes.append ("\0\0\0\0", 4);
    const auto* data = static_cast<const char*> (bytes.getData());

    // Some editors start a UTF-8 file with a byte-order mark; it is no part of the text.
    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        length -= 3;
    }

    return parseText (juce::String::fromUTF8 (data, length));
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
