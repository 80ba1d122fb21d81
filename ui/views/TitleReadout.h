#pragma once

#include "meters/MeterFeed.h"

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tolvakor::ui
{
// The output readout in the editor's header: a peak bar from -48 to 0 dB with a hold marker,
// the peak in dB and the momentary loudness in LUFS. It reads the feed's two lock-free values
// only: the peak taken with an exchange, so every peak the audio thread raised is seen once.
// Its tick (timerCallback, at rateHz, driven by the editor's frame clock) updates the values
// and repaints only when the picture changes: once the bar and the marker have fallen to the
// floor and the loudness text stands still, nothing is drawn.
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

    // What the readout draws, reduced to what tells one picture from another.
    struct Shown
    {
        float peakDb, holdDb;
        juce::String loudness;
        bool operator== (const Shown& other) const
        {
            return peakDb == other.peakDb && holdDb == other.holdDb && loudness == other.loudness;
        }
    };
    Shown shownNow() const;

    static juce::String peakText (float db);
    static juce::String loudnessText (float lufs);

    MeterFeed& feed;
    Clock clock;
    float readoutLufs = -100.0f;
    float peakDb = -100.0f;
    float holdDb = -100.0f;
    double holdTime = 0.0;
    double lastTick;

    // Seam: the repaints the timer asked for.
    int repaintRequests = 0;

private:
    // What the readout shows, when the last paint covered all of it.
    Shown shown {};
    bool shownValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleReadout)
};
} // namespace tolvakor::ui
