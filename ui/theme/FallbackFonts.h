#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui::fallback
{
// Names the user types (preset names above all) may hold characters the embedded monospaced
// font has no glyph for: Chinese, Japanese, emoji. Those characters are drawn with an installed
// font that has them, found through fontconfig; every other character, and so every Latin
// name, keeps the embedded font. Message thread only.

// Whether the embedded font draws the character (whitespace and control characters count as
// drawn).
bool embeddedHas (juce::juce_wchar character);

// Whether any character of the text needs another font.
bool needed (const juce::String& text);

// An installed outline typeface that has the character, or null when none has.
juce::Typeface::Ptr typefaceFor (juce::juce_wchar character);

// Appends the text in `font`, each run of characters the embedded font lacks in a system font
// that has them, at the same height.
void append (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
             juce::Colour colour);

// One line of text as Graphics::drawText draws it, in `font` and `colour`, with the missing
// characters in a system font; a text that needs none is drawn by drawText itself. The font and
// colour stay set on the context.
void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
               juce::Colour colour, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsesIfTooBig);

// The width of the text as drawText draws it.
float width (const juce::String& text, const juce::Font& font);

// A font for a whole text: `font` itself unless the text needs another, else a system font at
// the same height that draws the text's first missing character (for text fields, which take
// one font).
juce::Font fontFor (const juce::String& text, const juce::Font& font);
} // namespace tolvakor::ui::fallback
