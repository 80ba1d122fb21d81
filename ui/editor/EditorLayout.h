#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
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

// What the placement depends on besides constants: the editor's size, two text widths and the
// size each control has before the layout touches it (knobs keep their height, text-sized
// controls their whole size).
struct Inputs
{
    int editorWidth = designWidth;
    int editorHeight = designHeight;
    float titleWidth = 0.0f; // the painted product title in its role
    int brandLinkWidth = 0;
    std::map<juce::String, juce::Rectangle<int>> natural; // by parameter id; position ignored
};

// Every rectangle of the editor. Frame parts are keyed by component name ("voice", "meters",
// "presets", "osc"...), in their parent's coordinates (the content, a section or the meters
// row); controls by parameter id, in their section's or drask panel's coordinates; labels and
// dividers in the coordinates of the section that paints them.
struct Result
{
    float scale = 1.0f;
    juce::Rectangle<int> resizeHandle; // in unscaled editor pixels
    juce::Rectangle<int> subGlow, draskGlow;
    std::map<juce::String, juce::Rectangle<int>> frame;
    std::map<juce::String, juce::Rectangle<int>> controls;
    std::vector<GroupLabel> draskLabels, modLabels, matrixColumnLabels, matrixRowLabels;
    std::vector<Divider> draskDividers, modDividers;
};

Result compute (const Inputs& inputs);
} // namespace tolvakor::ui::layout
