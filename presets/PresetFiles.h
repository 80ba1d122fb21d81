#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tolvakor::presets
{
// The largest preset file or text that is read at all; anything longer is refused unread.
inline constexpr juce::int64 maximumFileBytes = 1048576;

// The one rule for the characters of preset and state text, raw or written as references: what
// the framework's writer can write back in a form this reader accepts again. Surrogates, the
// two non-characters U+FFFE and U+FFFF, zero and anything above U+10FFFF are refused.
bool isAllowedCharacter (juce::juce_wchar c);

// The most a preset name may take in a written document, escaped as the framework's writer
// escapes attribute text: a preset saved under a name the library lists, or a session naming it,
// stays far inside maximumFileBytes, so whatever is read can be written back and read again.
inline constexpr int maximumNameBytes = 65536;

// The bytes `text` takes as an attribute value written by the framework's XML writer.
juce::int64 writtenSize (const juce::String& text);

// The name of a preset document as the library reads it: the "name" of a TOLVAKOR_PRESET root
// (tag ignoring case), exactly as stored; empty when the root is none, has no name, or holds one
// whose written form passes maximumNameBytes.
juce::String presetName (const juce::XmlElement& root);

// Compares code point by code point after upper-casing each one; the first difference
// decides and a prefix comes first. Negative, zero or positive like strcmp.
int compareIgnoringCase (const juce::String& a, const juce::String& b);

// A stored number as the preset library reads it: text that holds no number reads as 0,
// and so does text that reads as a non-finite number ("nan", "inf", "1e999").
double readNumber (const juce::String& text);

// Documents nested deeper than this are refused unparsed: ours are three levels deep, and the
// framework's parser and element tree recurse once per level, so a deep enough file would
// overflow the stack.
inline constexpr int maximumDepth = 16;

// Rewrites the "value" of every PARAM child of `element` in place: snapped to its
// parameter's grid and range, written with the step's decimals and no needless zeros
// ("60.0", "7.97", "0.461", "-1.2"; never a negative zero). Children whose id names no
// parameter, or that carry no value, are left as they are.
void tidyValues (juce::XmlElement& element,
                 const juce::AudioProcessorValueTreeState& parameterState);

// The one reading rule of stored parameter values, for presets and state blocks alike: keeps,
// for each parameter, the first PARAM child (tag ignoring case) whose id names it, drops every
// other child (other tags, unknown ids, repeated ids), every attribute of `element` and every
// attribute of a kept child but "id" and "value", then tidies the values kept. What is read back
// therefore holds at most one value per known parameter and nothing else, as it is written.
void keepFirstValueOfEachParameter (juce::XmlElement& element,
                                    const juce::AudioProcessorValueTreeState& parameterState);

// The guarded reader of preset and state text: refuses broken UTF-8, a character that
// isAllowedCharacter refuses (raw or as a reference), a document type declaration anywhere (the
// framework's DTD handling is slow on crafted input), an attribute given twice (a "base64:"
// prefix counts as none), and anything but one complete document nested at most maximumDepth
// deep with nothing but white space, comments or processing instructions after it; then
// parses, and refuses on the parser's own error. Empty when refused or not well-formed.
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

// Reads UTF-8 bytes as parseText reads text; a byte-order mark at the start is skipped.
std::unique_ptr<juce::XmlElement> parseBytes (juce::MemoryBlock bytes);

// True for a regular file, or a link that ends at one.
bool isRegularFile (const juce::File& file);

// Reads a preset file: refuses a missing path, a folder, anything that is not a regular file
// (a FIFO or a link to a device would block or never end), a file larger than
// maximumFileBytes, then reads the text as parseText does. A UTF-8 byte-order mark at the
// start is skipped. Empty on every refusal or parse error.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// The one sort order of presets: folder paths part by part ignoring case (blank parts
// dropped), then within the same folder the names ignoring case; presets directly in a
// folder come before those in its sub-folders.
bool pathLess (const juce::String& folderA, const juce::String& nameA, const juce::String& folderB,
               const juce::String& nameB);
} // namespace tolvakor::presets
