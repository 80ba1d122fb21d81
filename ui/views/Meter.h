#pragma once

#include "meters/MeterFeed.h"

#include <cstring>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// A titled meter panel of the editor's bottom row: a caption above a framed well, and a plot
// that a subclass draws from a copy of the meter feed's snapshot. Its tick (timerCallback, at
// rateHz, driven by the editor's frame clock rather than a timer of its own) copies the
// snapshot (which also tells the feed that a reader is present) and repaints the well only
// when what the plot draws has changed since it was last painted; the caption is never
// repainted by the tick. It takes no input.
class Meter : public juce::Component, public juce::Timer
{
public:
    Meter (MeterFeed& feed, juce::String title, int rateHz, bool gradientWell);

    void paint (juce::Graphics& g) override;
    // Draws the data inside the well, in `area` (the well inset by 1 pixel).
    virtual void paintPlot (juce::Graphics& g, juce::Rectangle<float> area,
                            const MeterFeed::Snapshot& snapshot) = 0;
    void timerCallback() override;

    // True when the plot drawn from `a` is the same as the one drawn from `b`; a panel that
    // draws only part of the snapshot compares only that part.
    virtual bool drawsSame (const MeterFeed::Snapshot& a, const MeterFeed::Snapshot& b) const;

    // The well: everything the plot may touch, its frame included, without the caption row.
    juce::Rectangle<int> wellBounds() const;

    MeterFeed& feed;
    juce::String title;
    bool gradientWell;
    const int rateHz;

    // Seam: off, the gradient well is filled whole at every paint, as the reference for its
    // copied inside.
    bool wellCacheEnabled = true;

    // The opaque colour the parent fills under the meter, when it does so. At whole device
    // pixels a gradient well with its rim and frame is then drawn over it once per size into
    // an image, and each paint copies that instead of filling and stroking their outlines.
    // Set opaque as well, the meter fills its bounds with that colour itself, so that its
    // repaints leave out the parent beneath.
    std::optional<juce::Colour> paintedOver;

    // Seam: the repaints the timer asked for, and the last area asked for.
    int repaintRequests = 0;
    juce::Rectangle<int> lastRepaintArea;

protected:
    // Bit-for-bit equality of the first `count` values, so that a stored NaN compares equal to
    // itself and any difference at all repaints.
    template <typename T>
    static bool sameBits (const T* a, const T* b, size_t count)
    {
        return std::memcmp (a, b, count * sizeof (T)) == 0;
    }

private:
    void fillGradientWell (juce::Graphics& g, juce::Rectangle<float> well);
    // The well's fill and its frame, as drawn over whatever lies beneath.
    void drawWell (juce::Graphics& g, juce::Rectangle<float> well);
    // Whether copyWell draws the well here; copies the well and its frame drawn over
    // paintedOver.
    bool canCopyWell (const juce::Graphics& g, juce::Rectangle<float> well) const;
    void copyWell (juce::Graphics& g, juce::Rectangle<float> well);

    // The gradient well's inside, and where it sits in the component.
    juce::Image wellImage;
    juce::Point<int> wellImageOrigin;
    // The whole well with its rim and frame over paintedOver, and what it was drawn for.
    juce::Image framedWell;
    juce::Rectangle<int> framedWellBounds;
    juce::Colour framedWellOver;

    // What the well shows, when the last paint covered all of it.
    MeterFeed::Snapshot shown;
    bool shownValid = false;
    MeterFeed::Snapshot latest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace tolvakor::ui
