#pragma once

#include "ui/views/GlowSurface.h"
#include "ui/views/StrokeCache.h"
#include "ui/views/TraceStroker.h"

#include <array>
#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace tolvakor::ui
{
// The live waveform of a sound path drawn as a glowing trace that leaves a decaying, blurred
// afterglow, like a phosphor screen. The editor advances it at its timer rate from a scope
// trace and repaints the glow's region only when advance says so; paint composites two images.
class WaveGlow
{
public:
    static constexpr int wavePoints = StrokeCache::wavePoints;

    WaveGlow (juce::Colour colour, float amplitude);

    // Sizes the images for the area (plus 32 rows below it); the same size keeps the afterglow.
    void setArea (juce::Rectangle<int> area);

    // Renders one frame; true when the glow's region needs a repaint.
    bool advance (const std::array<float, wavePoints>& wave);

    void paint (juce::Graphics& g) const;
    // The same pixels, given `backdrop`: what lies under the glow, drawn opaque at one device
    // pixel per unit in g's coordinates. At whole device pixels the lit rows are then drawn as
    // one opaque image, the backdrop with both images blended over it as the renderer blends
    // them, which is much cheaper than blending two images into the window.
    void paint (juce::Graphics& g, const juce::Image& backdrop) const;
    // The area paint (g, backdrop) covers with opaque pixels, which hold the backdrop beneath
    // them already; empty where it draws the images as they are.
    juce::Rectangle<int> opaqueArea (const juce::Graphics& g, const juce::Image& backdrop) const;

    // The region paint covers: the area and the rows below it.
    juce::Rectangle<int> region() const;
    // The part of region() that the last advance changed: the rows paint draws now and those
    // it drew before, outside which both pictures are the section's own background. Empty when
    // neither draws anything.
    juce::Rectangle<int> changedRegion() const;

    juce::Colour colour;
    float amplitude;
    juce::Rectangle<int> area;
    GlowSurface surface;
    int dirtyStart = 0;
    int dirtyEnd = 0;
    int rowScale = 1;
    int peakAlpha = 0;
    bool idle = true;

    // Seam: clear, fade and scan the whole images at every frame instead of the rows known to
    // hold anything; the pictures are the same either way.
    bool wholeImages = false;
    // Seam: stroke every frame's trace instead of copying the strokes of a trace drawn before;
    // the pictures are the same either way.
    bool strokeEveryFrame = false;
    StrokeCache strokes;
    // Seam: run the persistence and the four blur passes one after another over whole rows
    // instead of together row by row; the pictures are the same either way.
    bool separatePasses = false;
    // Seam: stroke the trace with the framework's path stroker instead of the glow's own; the
    // pictures are the same either way.
    bool frameworkStrokes = false;

private:
    // Draws the frame's trace; returns the rows of the images it may have touched.
    juce::Range<int> drawTrace (const std::array<float, wavePoints>& wave);
    // The rows strokeTrace would copy a kept stroke of `wave` into, overwriting them whole;
    // empty when it would stroke the trace afresh.
    juce::Range<int> keptStrokeRows (const std::array<float, wavePoints>& wave);
    // drawTrace, or the same rows copied from the strokes of the same trace drawn before;
    // called after the frame's keptStrokeRows, which drops strokes of another look.
    juce::Range<int> strokeTrace (const std::array<float, wavePoints>& wave);
    // The rows of `image` within [from, to) that hold any alpha, as [first, last + 1), and the
    // largest alpha byte; an empty range when there are none.
    static juce::Range<int> rowsWithAlpha (const juce::Image& image, int from, int to,
                                           int* largestAlpha);
    void addAfterglow (int from, int to);
    // The image rows paint draws into: the lit rows and two of margin on each side.
    juce::Range<int> paintedRows() const;
    // The lit rows of the glow image and those of the trace, before the margin.
    juce::Range<int> litRows() const;
    // The rows paint (g, backdrop) draws as one opaque image, or none.
    juce::Range<int> compositeRows (const juce::Graphics& g, const juce::Image& backdrop) const;
    // Draws the rows [rows) of the region as the backdrop with both images blended over it.
    void paintComposite (juce::Graphics& g, const juce::Image& backdrop,
                         juce::Range<int> rows) const;

    // True while `trace` and `scratch` are known to be fully transparent, so that a silent
    // frame over a dead glow has nothing to clear, fade or scan.
    bool imagesBlank = true;
    // The rows of `trace` that the last frame's stroke may have lit.
    juce::Range<int> traceRows;
    // The rows of `scratch` that the last frame's passes may have left anything in.
    juce::Range<int> scratchRows;
    // The image rows painted before the last advance or after it.
    juce::Range<int> changedRows;
    // The backdrop with both images over it, and a row of it in ARGB.
    mutable juce::Image composite;
    mutable std::vector<std::uint8_t> compositeRow;
    TraceStroker stroker;
    std::vector<juce::Point<float>> tracePoints;
    // What the kept strokes were drawn with.
    juce::Colour strokedColour;
    float strokedAmplitude = 0.0f;
};
} // namespace tolvakor::ui
