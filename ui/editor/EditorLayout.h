#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvakor::ui::layout
{
// The editor is drawn in one fixed design space and scaled as a whole to the window.
inline constexpr int designWidth = 1711;
inline constexpr int designHeight = 1077;
inline constexpr int headerHeight = 56;
inline constexpr int resizeHandleSize = 16;

// A caption painted by a section: `sub` is a dimmer second text after `text`.
struct GroupLabel
{
    juce::String text;
    juce::String sub;
    juce::Rectangle<int> area;
    bool accent = false;

    bool operator== (const GroupLabel& other) const
    {
        return text == other.text && sub == other.sub && area == other.area &&
               accent == other.accent;
    }
};

// A dashed separator painted by a section.
struct Divider
{
    juce::Point<float> from;
    juce::Point<float> to;

    bool operator== (const Divider& other) const { return from == other.from && to == other.to; }
};

// Every control the editor places, one slot each. The editor makes a control only for one of
// these, and the layout fills a fixed array with a slot for each, so a control without a place
// cannot come to be and looking one up cannot fail.
// clang-format off
enum class Control
{
    mode, glideLegato, glideTime, bendRange, velocity,
    outTrim, softClipOn,
    subWave, subOct, subLevel, subDrive, subRelOfs, knock,
    draskPos, uniVoices, uniDetune, uniSpread, draskLevel, draskDrop, draskDropMs,
    cutoffSemis, res, keytrack, fltDrive,
    shapeFlavor, shapeDrive, shapeBias, shapeMix,
    cleanupMode, cleanupHz, chorusOn, chorusStereo, chorusRate, chorusDepth, chorusMix, haasMs,
    haasLevel,
    envAttack, envDecay, envSustain, envRelease, ampAttack, ampDecay, ampSustain, ampRelease,
    lfoRate, lfoDiv, lfoSync, lfoTrigger, lfoShape, tiltSubDb, tiltDraskDb, tiltPivot,
    // The modulation matrix, source by source in the parameter set's destination order.
    lfoToPos, lfoToCut, lfoToRes, lfoToDrv,
    envToPos, envToCut, envToRes, envToDrv,
    wheelToPos, wheelToCut, wheelToRes, wheelToDrv,
    count
};

// The parameter id of each control, in the order of `Control`.
inline constexpr const char* controlIds[] = {
    "mode", "glideLegato", "glideTime", "bendRange", "velocity",
    "outTrim", "softClipOn",
    "subWave", "subOct", "subLevel", "subDrive", "subRelOfs", "knock",
    "draskPos", "uniVoices", "uniDetune", "uniSpread", "draskLevel", "draskDrop", "draskDropMs",
    "cutoffSemis", "res", "keytrack", "fltDrive",
    "shapeFlavor", "shapeDrive", "shapeBias", "shapeMix",
    "cleanupMode", "cleanupHz", "chorusOn", "chorusStereo", "chorusRate", "chorusDepth",
    "chorusMix", "haasMs", "haasLevel",
    "envAttack", "envDecay", "envSustain", "envRelease", "ampAttack", "ampDecay", "ampSustain",
    "ampRelease",
    "lfoRate", "lfoDiv", "lfoSync", "lfoTrigger", "lfoShape", "tiltSubDb", "tiltDraskDb",
    "tiltPivot",
    "lfoToPos", "lfoToCut", "lfoToRes", "lfoToDrv",
    "envToPos", "envToCut", "envToRes", "envToDrv",
    "wheelToPos", "wheelToCut", "wheelToRes", "wheelToDrv",
};

// The parts of the editor's frame, by component name.
enum class Part
{
    brand, presets, status, outputReadout,
    voice, sub, drask, mod, master, meters,
    spectrum, correlation, loudness,
    osc, filter, shaper, bus,
    count
};

inline constexpr const char* partNames[] = {
    "brand", "presets", "status", "outputReadout",
    "voice", "sub", "drask", "mod", "master", "meters",
    "spectrum", "correlation", "loudness",
    "osc", "filter", "shaper", "bus",
};
// clang-format on

namespace detail
{
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

template <std::size_t n>
constexpr bool allDifferent (const char* const (&names)[n])
{
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (sameText (names[i], names[j]))
                return false;
    return true;
}
} // namespace detail

static_assert (std::size (controlIds) == static_cast<std::size_t> (Control::count),
               "one parameter id per control");
static_assert (std::size (partNames) == static_cast<std::size_t> (Part::count),
               "one name per frame part");
static_assert (detail::allDifferent (controlIds) && detail::allDifferent (partNames),
               "no two controls or parts share a name");

inline const char* idOf (Control c) { return controlIds[static_cast<std::size_t> (c)]; }
inline const char* nameOf (Part p) { return partNames[static_cast<std::size_t> (p)]; }

// The depth knob of a modulation source and destination (as the parameter set numbers them).
inline Control matrixControl (int source, int destination)
{
    return static_cast<Control> (static_cast<int> (Control::lfoToPos) + 4 * source + destination);
}

// One rectangle for each value of `Key`.
template <typename Key>
struct Placements
{
    static constexpr std::size_t size = static_cast<std::size_t> (Key::count);

    juce::Rectangle<int>& operator[] (Key k) { return rects[static_cast<std::size_t> (k)]; }
    const juce::Rectangle<int>& operator[] (Key k) const
    {
        return rects[static_cast<std::size_t> (k)];
    }
    bool operator== (const Placements& other) const { return rects == other.rects; }
    bool operator!= (const Placements& other) const { return rects != other.rects; }

    std::array<juce::Rectangle<int>, size> rects {};
};

// What the placement depends on besides constants: the editor's size, two text widths and the
// size each control has before the layout touches it (knobs keep their height, text-sized
// controls their whole size).
struct Inputs
{
    int editorWidth = designWidth;
    int editorHeight = designHeight;
    float titleWidth = 0.0f; // the painted product title in its role
    int brandLinkWidth = 0;
    Placements<Control> natural; // position ignored
};

// Every rectangle of the editor. Frame parts are in their parent's coordinates (the content, a
// section or the meters row); controls in their section's or drask panel's coordinates; labels
// and dividers in the coordinates of the section that paints them.
struct Result
{
    float scale = 1.0f;
    juce::Rectangle<int> resizeHandle; // in unscaled editor pixels
    juce::Rectangle<int> subGlow, draskGlow;
    Placements<Part> frame;
    Placements<Control> controls;
    std::vector<GroupLabel> draskLabels, modLabels, matrixColumnLabels, matrixRowLabels;
    std::vector<Divider> draskDividers, modDividers;
};

Result compute (const Inputs& inputs);
} // namespace tolvakor::ui::layout
