/*
 * Splits text into runs by whether the embedded font covers each character, and finds installed
 * typefaces for the rest. Drawing and measuring first ask needed(); only a text with a missing
 * character takes the slower path through layoutOf, append and forEachRun to typefaceFor. That
 * function searches fontconfig once per character and keeps the answer in a process-wide cache,
 * which has no lock and so relies on its callers staying on one thread.
 */
#include "ui/theme/FallbackFonts.h"

#include "TolvakorFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

namespace tolvakor::ui::fallback
{
namespace
{
// The embedded Regular cut opened once with FreeType: the framework's typeface draws a box for
// a missing character instead of saying it has none. The three cuts cover the same characters.
class EmbeddedCoverage
{
public:
    EmbeddedCoverage()
    {
        if (FT_Init_FreeType (&library) != 0)
            return;
        // FreeType reads from this memory without copying it, so the bytes must outlive the face;
        // the embedded data lasts as long as the process.
        if (FT_New_Memory_Face (
                library, reinterpret_cast<const FT_Byte*> (BinaryData::JetBrainsMonoRegular_ttf),
                static_cast<FT_Long> (BinaryData::JetBrainsMonoRegular_ttfSize), 0, &face) != 0)
            face = nullptr;
    }

    ~EmbeddedCoverage()
    {
        // The face goes before the library, because closing the library also frees its faces and
        // would leave this pointer dangling.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool has (juce::juce_wchar c) const
    {
        // Glyph index 0 means the character is missing. If the font could not be opened, every
        // character counts as covered, so no fallback is looked for.
        return face == nullptr || FT_Get_Char_Index (face, static_cast<FT_ULong> (c)) != 0;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedCoverage)
};

const EmbeddedCoverage& coverage()
{
    static const EmbeddedCoverage instance;
    return instance;
}

// The first installed outline font, in fontconfig's order of preference, that has the
// character; only a collection's first face, the one the framework's loader opens.
juce::File fileFor (juce::juce_wchar c)
{
    if (FcInit() == FcFalse)
        return {};

    juce::File found;
    auto* pattern = FcPatternCreate();
    auto* charset = FcCharSetCreate();
    FcCharSetAddChar (charset, static_cast<FcChar32> (c));
    FcPatternAddCharSet (pattern, FC_CHARSET, charset);
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult result = FcResultNoMatch;
    // Untrimmed (the FcFalse): trimming drops fonts that add no new characters to those before
    // them, and could remove a usable font in favour of an earlier one that the tests below
    // reject.
    if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
    {
        for (int i = 0; i < fonts->nfont && found == juce::File(); ++i)
        {
            auto* font = fonts->fonts[i];
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            FcBool outline = FcFalse, colour = FcFalse;
            FcPatternGetInteger (font, FC_INDEX, 0, &index);
            FcPatternGetBool (font, FC_OUTLINE, 0, &outline);
            FcPatternGetBool (font, FC_COLOR, 0, &colour);
            // A property the font does not report keeps its starting value: no index counts as
            // face 0, but no outline flag rules the font out. The file name belongs to the font
            // set, so it is copied into the File before the set is destroyed.
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar (has, static_cast<FcChar32> (c)) &&
                FcPatternGetString (font, FC_FILE, 0, &file) == FcResultMatch && index == 0 &&
                outline == FcTrue && colour == FcFalse)
                found = juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)));
        }
        FcFontSetDestroy (fonts);
    }

    FcCharSetDestroy (charset);
    FcPatternDestroy (pattern);
    return found;
}

// Typefaces by file and by character, loaded the first time a name needs them and kept: a
// font file is read once per process.
struct Cache
{
    std::map<juce::String, juce::Typeface::Ptr> byFile;
    std::map<juce::juce_wchar, juce::Typeface::Ptr> byCharacter;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Only the height is carried over from `like`; its other settings, such as underline or kerning,
// are not.
juce::Font withTypeface (const juce::Typeface::Ptr& typeface, const juce::Font& like)
{
    juce::Font font (typeface);
    font.setHeight (like.getHeight());
    return font;
}

// Calls run once for each longest stretch with the same typeface, null standing for the embedded
// font. With one fallback face F for both Chinese characters, "ab漢字c" gives "ab" with null, "漢字"
// with F and "c" with null. A character no font has also yields null, so it joins its embedded
// neighbours.
template <typename Run>
void forEachRun (const juce::String& text, Run&& run)
{
    auto p = text.getCharPointer();
    auto start = p;
    juce::Typeface::Ptr current;
    bool started = false;
    while (!p.isEmpty())
    {
        const auto here = p;
        const auto c = p.getAndAdvance();
        auto face = embeddedHas (c) ? juce::Typeface::Ptr() : typefaceFor (c);
        // Null is a real value of current, so started is what tells the first character apart;
        // without it, a text beginning with a fallback character would emit an empty run first.
        if (started && face != current)
        {
            run (juce::String (start, here), current);
            start = here;
        }
        current = face;
        started = true;
    }
    if (started)
        run (juce::String (start, p), current);
}

juce::TextLayout layoutOf (const juce::String& text, const juce::Font& font, juce::Colour colour,
                           juce::Justification justification, float width)
{
    juce::AttributedString line;
    line.setJustification (justification);
    line.setWordWrap (juce::AttributedString::none);
    append (line, text, font, colour);
    juce::TextLayout layout;
    layout.createLayout (line, width);
    return layout;
}
} // namespace

bool embeddedHas (juce::juce_wchar c)
{
    return c < 0x20 || juce::CharacterFunctions::isWhitespace (c) || coverage().has (c);
}

bool needed (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (!embeddedHas (p.getAndAdvance()))
            return true;
    return false;
}

juce::Typeface::Ptr typefaceFor (juce::juce_wchar c)
{
    auto& known = cache();
    if (const auto found = known.byCharacter.find (c); found != known.byCharacter.end())
        return found->second;

    juce::Typeface::Ptr typeface;
    const auto file = fileFor (c);
    if (file != juce::File())
    {
        // Characters found in the same file share one typeface pointer, which lets forEachRun join
        // them by comparing pointers. A failed load leaves this entry null, so another character
        // from that file tries again.
        auto& byFile = known.byFile[file.getFullPathName()];
        if (byFile == nullptr)
        {
            juce::MemoryBlock data;
            if (file.loadFileAsData (data) && data.getSize() > 0)
                byFile = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }
        typeface = byFile;
    }
    // Null is stored too, so a character without a font costs one search, not one per repaint.
    known.byCharacter[c] = typeface;
    return typeface;
}

void append (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
             juce::Colour colour)
{
    forEachRun (text,
                [&] (const juce::String& run, const juce::Typeface::Ptr& face) {
                    target.append (run, face != nullptr ? withTypeface (face, font) : font, colour);
                });
}

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
               juce::Colour colour, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsesIfTooBig)
{
    g.setColour (colour);
    g.setFont (font);
    if (!needed (text))
    {
        g.drawText (text, area, justification, useEllipsesIfTooBig);
        return;
    }

    const juce::Graphics::ScopedSaveState state (g);
    // The layout does not shorten its line to fit, so the clip cuts off what runs past the area,
    // rounded outwards to whole pixels.
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    layoutOf (text, font, colour, justification, area.getWidth()).draw (g, area);
}

float width (const juce::String& text, const juce::Font& font)
{
    if (!needed (text))
        return font.getStringWidthFloat (text);
    // The limit is far wider than any name, and the colour has no effect on the measurement.
    return layoutOf (text, font, juce::Colours::black, juce::Justification::left, 100000.0f)
        .getWidth();
}

juce::Font fontFor (const juce::String& text, const juce::Font& font)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!embeddedHas (c))
            if (auto face = typefaceFor (c))
                return withTypeface (face, font);
    }
    return font;
}
} // namespace tolvakor::ui::fallback
