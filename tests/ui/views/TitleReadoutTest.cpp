#include "ui/views/TitleReadout.h"
#include "support/UiHarness.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace tolvakor::ui;

// A readout on a clock the test moves by hand.
struct ReadoutRig
{
    ReadoutRig() { readout.setSize (226, 56); }

    void at (double ms, float peak = 0.0f)
    {
        now = ms;
        feed.peakLevel = peak;
        readout.update();
    }

    double now = 1000.0;
    MeterFeed feed;
    TitleReadout readout {feed, [this] { return now; }};
};

TEST (TitleReadout, aPeakRisesAtOnceHoldsForASecondAndFallsAt26DecibelsPerSecond)
{
    ReadoutRig rig;
    rig.at (1000.0, 1.0f); // one short peak of 0 dBFS
    EXPECT_EQ (rig.readout.peakDb, 0.0f);
    EXPECT_EQ (rig.readout.holdDb, 0.0f);
    EXPECT_EQ (rig.feed.peakLevel.load(), 0.0f); // taken, so seen once

    struct Step
    {
        double ms;
        float peak, hold;
    };
    // Steps of 125 ms, exact in binary: the bar falls 3.25 dB a step; the marker waits 1 s.
    const Step steps[] = {
        {1125.0, -3.25f, 0.0f},   {1500.0, -13.0f, 0.0f},   {1875.0, -22.75f, 0.0f},
        {2000.0, -26.0f, -3.25f}, {2125.0, -29.25f, -6.5f}, {2500.0, -39.0f, -16.25f},
    };
    for (const auto& s : steps)
    {
        rig.at (s.ms);
        EXPECT_FLOAT_EQ (rig.readout.peakDb, s.peak) << s.ms;
        EXPECT_FLOAT_EQ (rig.readout.holdDb, s.hold) << s.ms;
    }

    // A new peak at or above the marker takes it and restarts the hold.
    rig.at (2625.0, 0.5f);
    EXPECT_NEAR (rig.readout.peakDb, -6.0206f, 1e-3f);
    EXPECT_NEAR (rig.readout.holdDb, -6.0206f, 1e-3f);
    EXPECT_EQ (rig.readout.holdTime, 1.0);
}

TEST (TitleReadout, theMarkerNeverFallsBelowTheBar)
{
    ReadoutRig rig;
    rig.at (1000.0, 1.0f);
    rig.at (1500.0);
    rig.at (2000.0, 0.1f); // -20 dB: the bar is held up, the marker falls toward it
    for (double t = 2125.0; t <= 4000.0; t += 125.0)
    {
        rig.at (t, 0.1f);
        EXPECT_GE (rig.readout.holdDb, rig.readout.peakDb);
    }
    EXPECT_NEAR (rig.readout.holdDb, -20.0f, 1e-4f);
}

TEST (TitleReadout, aLongGapCountsAsHalfASecond)
{
    ReadoutRig rig;
    rig.at (1000.0, 1.0f);
    rig.at (6000.0);
    EXPECT_FLOAT_EQ (rig.readout.peakDb, -13.0f);
    // A clock that goes back moves nothing.
    rig.at (5000.0);
    EXPECT_FLOAT_EQ (rig.readout.peakDb, -13.0f);
}

TEST (TitleReadout, theFirstUpdateMeasuresFromConstruction)
{
    double now = 500.0;
    MeterFeed feed;
    TitleReadout readout (feed, [&] { return now; });
    feed.peakLevel = 1.0f;
    now = 500.0;
    readout.update();
    now = 700.0;
    readout.update();
    EXPECT_FLOAT_EQ (readout.peakDb, -5.2f);
}

TEST (TitleReadout, texts)
{
    struct Case
    {
        float value;
        const char* peak;
        const char* loudness;
    };
    const Case cases[] = {
        {-100.0f, "-inf", "-inf LUFS"},     {-48.0f, "-inf", "-inf LUFS"},
        {-12.3f, "-12.3 dB", "-12.3 LUFS"}, {-3.0f, "-3.0 dB", "-3.0 LUFS"},
        {0.0f, "0.0 dB", "0.0 LUFS"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (TitleReadout::peakText (c.value), c.peak);
        EXPECT_EQ (TitleReadout::loudnessText (c.value), c.loudness);
    }
}

// A tick tells texts apart by digits written without building strings: they are the
// framework's own, on roundings and ties as well.
TEST (TitleReadout, itsDigitsAreTheFrameworksTextOfTheValue)
{
    std::vector<float> values = {-47.99f, -47.95f, -47.94f, -12.25f, -12.35f, -5.15f, -0.05f,
                                 -0.04f,  -0.0f,   0.0f,    1e-7f,   -1e-7f,  0.05f,  0.049f,
                                 3.25f,   -9.95f,  -99.95f, 11.75f,  -47.0f};
    for (float v = -50.0f; v < 8.0f; v += 0.0137f)
        values.push_back (v);
    for (const auto v : values)
    {
        SCOPED_TRACE (v);
        const auto digits = TitleReadout::digitsOf (v);
        if (v <= TitleReadout::floorDb)
            EXPECT_EQ (juce::String (digits.text.data()), "");
        else
            EXPECT_EQ (juce::String (digits.text.data()), juce::String (v, 1));
    }
    EXPECT_EQ (TitleReadout::digitsOf (-48.0f), TitleReadout::digitsOf (-100.0f));
    EXPECT_FALSE (TitleReadout::digitsOf (-12.25f) == TitleReadout::digitsOf (-12.35f));
}

// The readout keeps each text's glyphs laid out while the text stands; what it draws is what
// the framework's drawText draws, for every text and width, when the texts change and when
// they stay, at whole and fractional scales.
TEST (TitleReadout, itsKeptLinesDrawWhatTheFrameworksDrawTextDraws)
{
    const struct
    {
        float peak, lufs;
    } states[] = {{0.0f, -100.0f}, {0.3f, -12.3f},  {0.3f, -12.3f}, {0.95f, -0.04f},
                  {1.7f, 4.5f},    {0.05f, -47.9f}, {0.0f, -48.0f}, {0.5f, -20.0f}};
    for (const auto width : {226, 150, 96})
        for (const auto scale : {1.0f, 0.73f})
        {
            SCOPED_TRACE (width);
            SCOPED_TRACE (scale);
            ReadoutRig kept, reference;
            reference.readout.keptLines = false;
            for (auto* rig : {&kept, &reference})
                rig->readout.setSize (width, 56);
            double t = 1000.0;
            for (const auto& state : states)
            {
                t += 40.0;
                for (auto* rig : {&kept, &reference})
                {
                    rig->feed.momentaryLufs = state.lufs;
                    rig->at (t, state.peak);
                }
                const auto a = tolvakor::testing::renderComponent (kept.readout, scale);
                const auto b = tolvakor::testing::renderComponent (reference.readout, scale);
                int differing = 0;
                for (int y = 0; y < a.getHeight(); ++y)
                    for (int x = 0; x < a.getWidth(); ++x)
                        differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
                EXPECT_EQ (differing, 0) << state.peak << " " << state.lufs;
            }
        }
}

TEST (TitleReadout, readsTheLoudnessAndDrawsNoBarForSilence)
{
    ReadoutRig rig;
    rig.feed.momentaryLufs = -17.5f;
    rig.at (1000.0);
    EXPECT_EQ (rig.readout.readoutLufs, -17.5f);

    // Bar from x 8, 78 wide (226 - 74 - 58 - 16), 8 high at y 24.
    const auto image = tolvakor::testing::renderComponent (rig.readout, 1.0f);
    EXPECT_EQ (image.getPixelAt (20, 28), colors::meterWell);
    EXPECT_EQ (image.getPixelAt (84, 28), colors::meterWell);

    rig.feed.peakLevel = 1.0f; // paint takes the peak itself
    const auto loud = tolvakor::testing::renderComponent (rig.readout, 1.0f);
    EXPECT_EQ (loud.getPixelAt (20, 28), colors::ok);
    EXPECT_EQ (loud.getPixelAt (80, 28), colors::warn);
}
} // namespace
