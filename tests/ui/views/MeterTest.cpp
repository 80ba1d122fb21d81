#include "support/ImageChecks.h"
#include "support/RenderedMeters.h"
#include "support/UiHarness.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/views/CorrelationMeter.h"
#include "ui/views/NoteLoudnessMeter.h"
#include "ui/views/SpectrumMeter.h"
#include "ui/views/TitleReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace tolvakor::ui;

// Records what the panel hands to its plot.
class RecordingMeter : public Meter
{
public:
    explicit RecordingMeter (MeterFeed& f)
        : Meter (f, "TITLE", 24, false)
    {
    }
    void paintPlot (juce::Graphics&, juce::Rectangle<float> area,
                    const MeterFeed::Snapshot& snapshot) override
    {
        plotArea = area;
        crossover = snapshot.crossoverHz;
    }
    juce::Rectangle<float> plotArea;
    float crossover = 0.0f;
};

void publish (MeterFeed& feed, const MeterFeed::Snapshot& snapshot)
{
    const juce::ScopedLock lock (feed.snapshotLock);
    feed.snapshot = snapshot;
}

juce::Image render (juce::Component& c) { return tolvakor::testing::renderComponent (c, 1.0f); }

TEST (Meter, wellAndTitleRowsShrinkWithTinyHeightsAndThePlotNeverGoesNegative)
{
    MeterFeed feed;
    struct Case
    {
        int width, height;
        juce::Rectangle<float> plot;
    };
    const Case cases[] = {
        {200, 113, {1.0f, 28.0f, 198.0f, 84.0f}}, {200, 29, {1.0f, 28.0f, 198.0f, 0.0f}},
        {200, 27, {1.0f, 28.0f, 198.0f, 0.0f}},   {200, 26, {1.0f, 27.0f, 198.0f, 0.0f}},
        {200, 13, {1.0f, 14.0f, 198.0f, 0.0f}},   {200, 5, {1.0f, 6.0f, 198.0f, 0.0f}},
        {1, 0, {1.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        RecordingMeter meter (feed);
        meter.setSize (c.width, c.height);
        juce::Image image (juce::Image::ARGB, std::max (c.width, 1), std::max (c.height, 1), true);
        juce::Graphics g (image);
        meter.paint (g);
        EXPECT_EQ (meter.plotArea, c.plot) << c.width << " x " << c.height;
    }
}

TEST (Meter, eachPaintDrawsTheLatestPublishedSnapshot)
{
    MeterFeed feed;
    RecordingMeter meter (feed);
    meter.setSize (100, 60);
    render (meter);
    EXPECT_EQ (meter.crossover, 120.0f); // the initial snapshot
    MeterFeed::Snapshot s;
    s.crossoverHz = 87.5f;
    publish (feed, s);
    render (meter);
    EXPECT_EQ (meter.crossover, 87.5f);
}

TEST (Meter, ticksRunAtTheirRates)
{
    MeterFeed feed;
    SpectrumMeter spectrum (feed, "SPECTRUM", 60, true);
    CorrelationMeter correlation (feed);
    NoteLoudnessMeter loudness (feed, "PER-NOTE LOUDNESS", 24, false);
    TitleReadout readout (feed);
    EXPECT_EQ (spectrum.rateHz, 60);
    EXPECT_EQ (correlation.rateHz, 24);
    EXPECT_EQ (loudness.rateHz, 24);
    EXPECT_EQ (TitleReadout::rateHz, 30);
    // The editor's frame clock paces them; no timer of their own wakes the message thread.
    EXPECT_FALSE (spectrum.isTimerRunning());
    EXPECT_FALSE (readout.isTimerRunning());
    EXPECT_EQ (correlation.title,
               juce::String (juce::CharPointer_UTF8 ("CORRELATION \xc2\xb7 SPLIT ABOVE f0")));
    EXPECT_FALSE (correlation.gradientWell);
}

// The gradient well's inside is copied from an image drawn once: whole paints and repaints of
// bands of rows, at several sizes and a scale that draws it directly, match filling it whole.
TEST (SpectrumMeter, theCopiedWellMatchesAWellFilledWhole)
{
    MeterFeed feed;
    SpectrumMeter cached (feed, "SPECTRUM", 60, true);
    SpectrumMeter filled (feed, "SPECTRUM", 60, true);
    filled.wellCacheEnabled = false;
    for (const auto size : {juce::Point<int> (522, 113), juce::Point<int> (300, 60),
                            juce::Point<int> (9, 33), juce::Point<int> (522, 113)})
        for (const auto scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y) + " at " +
                          juce::String (scale));
            cached.setSize (size.x, size.y);
            filled.setSize (size.x, size.y);
            const auto a =
                tolvakor::testing::renderComponent (cached, scale, colors::chromeBackground);
            const auto b =
                tolvakor::testing::renderComponent (filled, scale, colors::chromeBackground);
            EXPECT_EQ (tolvakor::testing::countDiffering (a, b, a.getBounds(), 0), 0);
        }

    // A repaint of a band of rows over a picture that already holds the well.
    cached.setSize (522, 113);
    filled.setSize (522, 113);
    const auto paintBand = [] (SpectrumMeter& meter, juce::Image& image, int top)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (0, top, 522, 7);
        g.fillAll (colors::chromeBackground);
        meter.paintEntireComponent (g, true);
    };
    auto a = tolvakor::testing::renderComponent (cached, 1.0f, colors::chromeBackground);
    auto b = a.createCopy();
    for (int top = 20; top < 113; top += 11)
    {
        paintBand (cached, a, top);
        paintBand (filled, b, top);
    }
    EXPECT_EQ (tolvakor::testing::countDiffering (a, b, a.getBounds(), 0), 0);
}

// Each kind of well copied whole from an image drawn over the parent's colour: whole paints at
// several sizes and two scales, and bands of rows repainted over a picture that holds it, match
// drawing the well and its frame at every paint.
TEST (Meter, theWellCopiedWithItsFrameMatchesTheWellDrawnOverTheParentsColour)
{
    tolvakor::testing::RenderedMeters played;
    played.play (40);
    auto& feed = played.feed();
    std::vector<std::pair<std::unique_ptr<Meter>, std::unique_ptr<Meter>>> kinds;
    const auto both = [&] (auto make) { kinds.emplace_back (make(), make()); };
    both ([&] { return std::make_unique<SpectrumMeter> (feed, "SPECTRUM", 60, true); });
    both ([&] { return std::make_unique<CorrelationMeter> (feed); });
    both ([&]
          { return std::make_unique<NoteLoudnessMeter> (feed, "PER-NOTE LOUDNESS", 24, false); });

    for (auto& [copied, drawn] : kinds)
    {
        SCOPED_TRACE (copied->title);
        copied->paintedOver = colors::chromeBackground;
        for (const auto size : {juce::Point<int> (522, 113), juce::Point<int> (300, 60),
                                juce::Point<int> (9, 33), juce::Point<int> (522, 113)})
            for (const auto scale : {1.0f, 2.0f})
            {
                SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y) + " at " +
                              juce::String (scale));
                copied->setSize (size.x, size.y);
                drawn->setSize (size.x, size.y);
                const auto a =
                    tolvakor::testing::renderComponent (*copied, scale, colors::chromeBackground);
                const auto b =
                    tolvakor::testing::renderComponent (*drawn, scale, colors::chromeBackground);
                EXPECT_EQ (tolvakor::testing::countDiffering (a, b, a.getBounds(), 0), 0);
            }

        const auto paintBand = [] (Meter& meter, juce::Image& image, int top)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (0, top, 522, 7);
            g.fillAll (colors::chromeBackground);
            meter.paintEntireComponent (g, true);
        };
        auto a = tolvakor::testing::renderComponent (*copied, 1.0f, colors::chromeBackground);
        auto b = a.createCopy();
        for (int top = 0; top < 113; top += 11)
        {
            paintBand (*copied, a, top);
            paintBand (*drawn, b, top);
        }
        EXPECT_EQ (tolvakor::testing::countDiffering (a, b, a.getBounds(), 0), 0);

        // Another colour beneath draws the well afresh over it.
        copied->paintedOver = colors::panelBackground;
        EXPECT_EQ (tolvakor::testing::countDiffering (
                       tolvakor::testing::renderComponent (*copied, 1.0f, colors::panelBackground),
                       tolvakor::testing::renderComponent (*drawn, 1.0f, colors::panelBackground),
                       a.getBounds(), 0),
                   0);
    }
}

TEST (SpectrumMeter, frequencyAxisIsLogarithmicFrom20HzTo20kHz)
{
    const juce::Rectangle<float> area (10.0f, 0.0f, 300.0f, 50.0f);
    struct Case
    {
        float hz, x;
    };
    const Case cases[] = {{20.0f, 10.0f},
                          {20000.0f, 310.0f},
                          {632.4555f, 160.0f},
                          {100.0f, 10.0f + 0.23299f * 300.0f},
                          {10000.0f, 10.0f + 0.89965665f * 300.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR (SpectrumMeter::frequencyX (area, c.hz), c.x, 0.01f) << c.hz;
}

TEST (SpectrumMeter, levelsAreClampedAndMarkersNeedTwentyHertz)
{
    MeterFeed feed;
    SpectrumMeter meter (feed, "SPECTRUM", 60, true);
    meter.setSize (400, 113);
    const juce::Rectangle<float> plot (1.0f, 28.0f, 398.0f, 84.0f);

    const auto orangeAt = [&] (const juce::Image& image, float x, float y)
    {
        const auto c = image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
        return c.getRed() > c.getBlue() + 20;
    };

    // Every band above 0 dB fills up to the top; below -100 dB nothing rises.
    MeterFeed::Snapshot loud;
    loud.spectrumDb.fill (30.0f);
    publish (feed, loud);
    EXPECT_TRUE (orangeAt (render (meter), 200.0f, plot.getY() + 3.0f));
    MeterFeed::Snapshot quiet;
    quiet.spectrumDb.fill (-500.0f);
    publish (feed, quiet);
    EXPECT_FALSE (orangeAt (render (meter), 200.0f, plot.getBottom() - 5.0f));

    const auto blueColumn = [&] (float hz)
    {
        MeterFeed::Snapshot s = quiet;
        s.noteHz = hz;
        publish (feed, s);
        const auto image = render (meter);
        const auto x = static_cast<int> (std::floor (SpectrumMeter::frequencyX (plot, hz)));
        const auto c = image.getPixelAt (x, 90);
        return c.getBlue() > c.getRed() + 60;
    };
    EXPECT_TRUE (blueColumn (110.0f));
    EXPECT_TRUE (blueColumn (20.0f));
    EXPECT_FALSE (blueColumn (19.9f));
}

TEST (CorrelationMeter, crossoverIsShownInWholeHertz)
{
    EXPECT_EQ (CorrelationMeter::crossoverText (120.4f), "120 Hz");
    EXPECT_EQ (CorrelationMeter::crossoverText (89.6f), "90 Hz");
}

// The crossover's text comes from a kept image through the window's renderer; it leaves the
// bytes the framework's drawText leaves, for short and long texts, an ellipsised one, over a
// plot with its traces, painted whole and again over itself, at two widths.
TEST (CorrelationMeter, theCrossoversKeptTextLeavesTheBytesOfTheFrameworksText)
{
    TolvakorLookAndFeel lookAndFeel;
    for (const auto width : {522, 300})
        for (const auto hz : {20.0f, 87.5f, 110.0f, 999.6f, 12000.0f, 123456789.0f})
        {
            SCOPED_TRACE (hz);
            SCOPED_TRACE (width);
            MeterFeed feed;
            MeterFeed::Snapshot s;
            s.crossoverHz = hz;
            s.correlation = {0.4f, -0.2f};
            s.correlationHistoryCount = 150;
            for (size_t i = 0; i < 150; ++i)
            {
                s.correlationHistoryA[i] = std::sin (0.1f * static_cast<float> (i));
                s.correlationHistoryB[i] = 0.5f * std::cos (0.07f * static_cast<float> (i));
            }
            publish (feed, s);
            CorrelationMeter meter (feed);
            meter.setSize (width, 113);
            juce::Image window (juce::Image::ARGB, width, 113, true);
            auto framework = window.createCopy();
            const auto drawsBefore = lookAndFeel.textImages().draws;
            for (int pass = 0; pass < 2; ++pass)
            {
                {
                    const auto context =
                        lookAndFeel.createGraphicsContext (window, {}, window.getBounds());
                    juce::Graphics g (*context);
                    meter.paintEntireComponent (g, false);
                }
                {
                    juce::Graphics g (framework);
                    meter.paintEntireComponent (g, false);
                }
            }
            int differing = 0;
            for (int y = 0; y < window.getHeight(); ++y)
                for (int x = 0; x < window.getWidth(); ++x)
                    differing += window.getPixelAt (x, y) != framework.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
            // Texts that fit are drawn from their images.
            if (hz < 1000.0f)
            {
                EXPECT_GT (lookAndFeel.textImages().draws, drawsBefore);
            }
        }
}

TEST (CorrelationMeter, oneEntryDrawsOnlyTheValueSquaresAndTwoHundredFillTheWidth)
{
    MeterFeed feed;
    CorrelationMeter meter (feed);
    meter.setSize (300, 113);
    // Plot (1, 28, 298, 84); inner frame from (7, 32), 286 x 76; label column 70, gap 6.
    const auto ox = 7.0f, oy = 32.0f, traceW = 286.0f - 76.0f;

    const auto tintedNearLeftEdge = [&] (int count)
    {
        MeterFeed::Snapshot s;
        s.correlationHistoryA.fill (-1.0f);
        s.correlationHistoryB.fill (-1.0f);
        s.correlationHistoryCount = count;
        publish (feed, s);
        const auto image = render (meter);
        // Between the +1 line and a trace lying on -1: filled when the trace reaches here.
        return image.getPixelAt (juce::roundToInt (ox + 2.0f), juce::roundToInt (oy + 12.0f)) !=
               colors::meterWell;
    };
    EXPECT_FALSE (tintedNearLeftEdge (1));
    EXPECT_FALSE (tintedNearLeftEdge (100));
    EXPECT_TRUE (tintedNearLeftEdge (200));
    // A count past the histories is read as full, never past their ends.
    EXPECT_TRUE (tintedNearLeftEdge (100000));

    // The current value's square sits at the right edge of the trace area.
    MeterFeed::Snapshot s;
    s.correlation = {1.0f, 1.0f};
    publish (feed, s);
    const auto image = render (meter);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (ox + traceW - 1.0f), juce::roundToInt (oy)),
               colors::draskAccent);
}

TEST (NoteLoudnessMeter, barsWithinOneAndAHalfDecibelsOfTheLoudestAreOk)
{
    MeterFeed feed;
    NoteLoudnessMeter meter (feed, "PER-NOTE LOUDNESS", 24, false);
    meter.setSize (322, 113);
    // Plot (1, 28, 320, 84): slots of 20 pixels.
    MeterFeed::Snapshot s;
    const float levels[] = {-14.0f, -15.5f, -15.6f, -26.0f, -40.0f, -20.0f};
    for (size_t i = 0; i < std::size (levels); ++i)
        s.noteLoudness[i] = {levels[i], 40 + static_cast<int> (i)};
    s.noteLoudnessCount = static_cast<int> (std::size (levels));
    publish (feed, s);
    const auto image = render (meter);

    enum Shade
    {
        ok,
        warn,
        none
    };
    const auto shadeOfSlot = [&] (int slot)
    {
        const auto c = image.getPixelAt (1 + slot * 20 + 9, 28 + 84 - 2);
        if (c == colors::controlBackground)
            return none;
        return c.getRed() > 150 ? warn : ok;
    };
    const Shade expected[] = {ok, ok, warn, none, none, warn, none};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (shadeOfSlot (i), expected[i]) << "slot " << i;
}

TEST (NoteLoudnessMeter, noNotesAsksToPlaySomething)
{
    MeterFeed feed;
    NoteLoudnessMeter meter (feed, "PER-NOTE LOUDNESS", 24, false);
    meter.setSize (322, 113);
    const auto image = render (meter);
    EXPECT_EQ (juce::String (NoteLoudnessMeter::emptyText), "play something");
    // No tolerance band; the text in the middle.
    EXPECT_EQ (image.getPixelAt (5, 30), colors::controlBackground);
    int lit = 0;
    for (int x = 120; x < 200; ++x)
        lit += image.getPixelAt (x, 70) != colors::controlBackground ? 1 : 0;
    EXPECT_GT (lit, 5);
}

// The editor's meter row and readout after a real phrase: each panel draws its title, its well
// and what the feed holds (the spectrum's fill and note marker, both correlation traces, the
// loudness bars), and the readout's bar, hold marker and texts sit where its scale puts them;
// the pictures are kept in build/screenshots.
TEST (Meters, aRealRenderFillsEveryPanelAndTheReadout)
{
    using tolvakor::testing::countHue;
    using tolvakor::testing::countInk;
    using tolvakor::testing::near;

    tolvakor::testing::RenderedMeters played;
    // A wide patch, so that the correlation has something to show.
    played.rig.set ("uniVoices", 5.0f);
    played.rig.set ("chorusOn", 1.0f);
    played.rig.set ("chorusStereo", 1.0f);
    for (const auto note : {33, 36, 38, 31, 40, 33})
    {
        played.play (24);
        played.changeNote (note);
    }
    played.play (40);

    auto& feed = played.feed();
    SpectrumMeter spectrum (feed, "SPECTRUM", 60, true);
    CorrelationMeter correlation (feed);
    NoteLoudnessMeter loudness (feed, "PER-NOTE LOUDNESS", 24, false);
    feed.peakLevel = 0.7f;
    TitleReadout readout (feed);
    readout.setSize (226, 56);

    const auto snapshot = played.snapshot();
    EXPECT_GT (snapshot.noteLoudnessCount, 3);
    EXPECT_GE (snapshot.correlationHistoryCount, 2);
    EXPECT_GE (snapshot.noteHz, 20.0f);

    juce::Component row;
    row.setSize (1711, 158);
    spectrum.setBounds (36, 20, 522, 113);
    correlation.setBounds (598, 20, 522, 113);
    loudness.setBounds (1160, 20, 523, 113);
    for (auto* c : std::initializer_list<juce::Component*> {&spectrum, &correlation, &loudness})
        row.addAndMakeVisible (c);

    const auto readoutImage =
        tolvakor::testing::renderComponent (readout, 1.0f, colors::chromeBackground);
    const auto peakDb = readout.peakDb; // as drawn; it falls from the next paint on
    const auto meters = tolvakor::testing::renderComponent (row, 1.0f, colors::chromeBackground);
    tolvakor::testing::saveScreenshot (meters, "meters-x1");
    tolvakor::testing::saveScreenshot (readoutImage, "readout-x1");
    tolvakor::testing::saveScreenshot (
        tolvakor::testing::renderComponent (row, 2.0f, colors::chromeBackground), "meters-x2");
    tolvakor::testing::saveScreenshot (
        tolvakor::testing::renderComponent (readout, 2.0f, colors::chromeBackground), "readout-x2");

    // Every panel: its title in the 13 px row, its plot 1 px inside the well below the gap.
    const auto plotOf = [] (const juce::Component& c)
    { return juce::Rectangle<int> (c.getX() + 1, c.getY() + 28, c.getWidth() - 2, 84); };
    for (auto* c : std::initializer_list<juce::Component*> {&spectrum, &correlation, &loudness})
    {
        EXPECT_GT (countInk (meters, c->getBounds().withHeight (13), colors::chromeBackground), 60)
            << c->getName();
        EXPECT_GT (countInk (meters, plotOf (*c), colors::chromeBackground), 2000) << c->getName();
    }
    // The spectrum's well starts in its top colour above the spectrum.
    EXPECT_TRUE (near (meters.getPixelAt (40, 48), colors::spectrumTop, 3));
    EXPECT_GT (countHue (meters, plotOf (spectrum), colors::draskAccent), 2000);
    EXPECT_GT (countHue (meters, plotOf (spectrum), colors::subAccent), 40); // the "f0" marker
    // Both correlation bands draw their traces.
    EXPECT_GT (countHue (meters, plotOf (correlation), colors::subAccent), 100);
    EXPECT_GT (countHue (meters, plotOf (correlation), colors::draskAccent), 100);
    // The loudness bars and the tolerance band are in the good colour.
    EXPECT_GT (countHue (meters, plotOf (loudness), colors::ok), 500);

    // The readout: 0.7 is -3.1 dB, so the bar is `ok` up to -6 dB (7/8 of it) and `warn` past
    // it up to the peak, where the hold marker sits; the well shows beyond.
    ASSERT_NEAR (peakDb, -3.1f, 0.1f);
    const float x0 = 8.0f, bw = 226.0f - 74.0f - 58.0f - 16.0f;
    const auto peakX = x0 + (peakDb + 48.0f) / 48.0f * bw;
    EXPECT_EQ (readoutImage.getPixelAt (juce::roundToInt (x0 + 0.5f * bw), 28), colors::ok);
    EXPECT_EQ (readoutImage.getPixelAt (juce::roundToInt (x0 + 0.9f * bw), 28), colors::warn);
    EXPECT_EQ (readoutImage.getPixelAt (juce::roundToInt (peakX) + 3, 28), colors::meterWell);
    EXPECT_EQ (readoutImage.getPixelAt (juce::roundToInt (x0 + 0.5f * bw), 20),
               colors::chromeBackground);
    // The peak text in its 58 px column, the loudness text in the last 74 px.
    EXPECT_GT (countInk (readoutImage, {94, 0, 58, 56}, colors::chromeBackground), 40);
    EXPECT_GT (countInk (readoutImage, {152, 0, 74, 56}, colors::chromeBackground), 40);
}
} // namespace
