#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace tolvakor::ui
{
namespace type
{
// Every text of the editor and the look-and-feel is set in one of these eleven roles.
enum class Role
{
    productTitle = 0, // the product title in the editor header
    brand = 1,        // the brand link; window title bars
    sectionTitle = 2,
    sectionSubtitle = 3,
    caption = 4, // meter titles, group labels, captions, menu section headers
    controlLabel = 5,
    value = 6,   // numeric values
    small = 7,   // small texts: knob readout, marker labels
    segment = 8, // segmented-control segments
    toggleLabel = 9,
    matrixHeading = 10
};

enum class Face
{
    regular,
    medium,
    bold
};

// A role's face, height in pixels (ascent plus descent) and tracking; the space added
// between two glyphs is size x tracking pixels.
struct RoleStyle
{
    Face face;
    float size;
    float tracking;
};

RoleStyle style (Role role) noexcept;

juce::Font font (Role role);
juce::Font label (float size, bool medium);
juce::Font mono (float size);
juce::Font make (const juce::Typeface::Ptr& face, float size);

// The drawn width of a text in a role, tracking included.
float width (Role role, const juce::String& text);

// The width of a text's glyph bounds in a font, whitespace included.
float stringWidth (const juce::Font& font, const juce::String& text);
} // namespace type

// One line of letter-spaced text in the role's font and colour. Tracked roles sit every glyph
// in a cell of one space width plus the tracking, on a baseline centred in the area.
void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  type::Role role, juce::Colour colour, juce::Justification justification);

// One line of text in the role's font and colour, as Graphics::drawText draws it.
void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   type::Role role, juce::Colour colour, juce::Justification justification,
                   bool useEllipses);

// Fills a thin rule (a horizontal one when it is wider than high, else a vertical one) on whole
// device pixels, at least one device pixel thick, so that it shows at every scale and stays
// unbroken. It stays inside `within` (the painting component's bounds) when one is given.
void fillRule (juce::Graphics& g, juce::Rectangle<float> rule, juce::Rectangle<float> within = {});

// A 1-pixel dashed line, 3 px on and 3 px off from `from`, in the current colour.
void drawDashed (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to);

// drawDashed for lines that are drawn again and again: the glows repaint bands of the sections
// the dividers cross many times a second, and making a long line's dashes and their outline
// costs more than filling the few that the band reaches. Each line's outline is made once and
// kept while its ends and the device scale stay the same; the pixels are drawDashed's.
class DashedLines
{
public:
    // Draws line `index` of the caller's list.
    void draw (juce::Graphics& g, std::size_t index, juce::Point<float> from,
               juce::Point<float> to);

    // How many outlines were made; for tests.
    int outlinesMade = 0;

private:
    struct Outline
    {
        juce::Point<float> from, to;
        float scale = 0.0f;
        juce::Path path;
        // Each dash of the path on its own, with the rows it spans.
        std::vector<juce::Path> dashes;
        std::vector<juce::Range<float>> rows;
    };
    std::vector<Outline> outlines;
};

// The name and octave of a MIDI note, sharps only, note 60 = C4.
juce::String noteName (double note);
} // namespace tolvakor::ui
