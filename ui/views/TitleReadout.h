#pragma once

#include "meters/MeterFeed.h"

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// The output readout in the editor's header: a peak bar from -48 to 0 dB with a hold marker,
// the peak in dB and the momentary loudness in LUFS. It reads the feed's two lock-free values
// only: the peak taken with an exchange, so every peak the audio thread raised is seen once.
// Its tick (timerCallback, at rateHz, driven by the editor's frame clock) updates the values
// and repaints only when the picture changes, and then only the bar's and the texts' rows:
// once the bar and the marker have fallen to the floor and the loudness text stands still,
// nothing is drawn.
class TitleReadout : public juce::Component, public juce::Timer
{
public:
    // Milliseconds of a monotonic clock; the framework's high-resolution counter by default.
    using Clock = std::function<double()>;

    static constexpr float floorDb = -48.0f;
    static constexpr float warnDb = -6.0f;
    static constexpr float fallDbPerSecond = 26.0f;
    static constexpr double holdSeconds = 1.0;
    static constexpr int rateHz = 30;

    explicit TitleReadout (MeterFeed& feed, Clock clock = juce::Time::getMillisecondCounterHiRes);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Takes the peak and the loudness and moves the bar and the hold marker by the time since
    // the last update.
    void update();

    // A value as its text shows it: the digits juce::String (value, 1) writes, or nothing at
    // and below the floor (where the text reads "-inf"). Written into a fixed buffer, so that a
    // tick compares texts without building strings.
    struct Digits
    {
        std::array<char, 24> text {};
        bool operator== (const Digits& other) const { return text == other.text; }
    };
    static Digits digitsOf (float value);

    // What the readout draws, reduced to what tells one picture from another.
    struct Shown
    {
        float peakDb, holdDb;
        Digits peak, loudness;
        bool operator== (const Shown& other) const
        {
            return peakDb == other.peakDb && holdDb == other.holdDb && peak == other.peak &&
                   loudness == other.loudness;
        }
    };
    Shown shownNow() const;

    // Everything the readout draws lies in these: the bar with its marker, and the rows of the
    // two texts from the bar's end to the readout's. A tick repaints only these, which the
    // framework's clipped paints fill as a whole paint does: they cut no shape at its sides.
    juce::Rectangle<int> barArea() const;
    juce::Rectangle<int> textArea() const;

    static juce::String peakText (float db);
    static juce::String loudnessText (float lufs);

    MeterFeed& feed;
    Clock clock;
    float readoutLufs = -100.0f;
    float peakDb = -100.0f;
    float holdDb = -100.0f;
    double holdTime = 0.0;
    double lastTick;

    // Seam: off, the texts go through juce::Graphics::drawText at every paint, as the
    // reference for the kept lines.
    bool keptLines = true;

    // Seam: the repaints the timer asked for, and the areas of the last.
    int repaintRequests = 0;
    std::array<juce::Rectangle<int>, 2> lastRepaintAreas;

private:
    // What the readout shows, when the last paint covered all of it.
    Shown shown {};
    bool shownValid = false;

    // A text laid out as juce::Graphics::drawText lays it out, kept while its digits, its
    // area and its font stay; the framework's own cache would look it up at each paint.
    struct Line
    {
        template <typename MakeText>
        void draw (juce::Graphics& g, const Digits& digits, juce::Rectangle<float> area,
                   MakeText makeText, bool keep);
        juce::GlyphArrangement glyphs;
        Digits key;
        juce::Rectangle<float> laidIn;
        juce::Font font;
        bool laidOut = false;
    };
    Line peakLine, loudnessLine;
    // A tick asked for the bar's and the texts' areas, and no paint has covered them since.
    bool repaintPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleReadout)
};
} // namespace tolvakor::ui
