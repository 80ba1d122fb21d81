#include "support/RenderedMeters.h"
#include "support/UiHarness.h"
#include "ui/theme/Palette.h"
#include "ui/theme/WindowRenderer.h"
#include "ui/views/CorrelationMeter.h"
#include "ui/views/NoteLoudnessMeter.h"
#include "ui/views/SpectrumMeter.h"
#include "ui/views/TitleReadout.h"
#include "ui/views/WaveGlow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The live views repaint only what changed: a timer tick over unchanged data asks for no
// repaint, changed data asks for one over the part that shows it, and what a partial repaint
// leaves on screen is what a full one would draw.

namespace
{
using namespace tolvakor::ui;
using Snapshot = MeterFeed::Snapshot;

void publish (MeterFeed& feed, const Snapshot& snapshot)
{
    const juce::ScopedLock lock (feed.snapshotLock);
    feed.snapshot = snapshot;
}

juce::Image renderWhole (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (colors::chromeBackground);
    c.paintEntireComponent (g, false);
    return image;
}

// What a window does with a repaint request: paints the component again over that area only,
// on top of what is already on screen.
void repaintArea (juce::Component& c, juce::Image& screen, juce::Rectangle<int> area)
{
    juce::Graphics g (screen);
    g.reduceClipRegion (area);
    g.fillAll (colors::chromeBackground);
    c.paintEntireComponent (g, false);
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// A snapshot with something in every field, so that each panel has data to draw.
Snapshot busySnapshot()
{
    Snapshot s;
    for (size_t i = 0; i < s.spectrumDb.size(); ++i)
        s.spectrumDb[i] = -20.0f - 0.5f * static_cast<float> (i);
    s.correlation = {0.8f, 0.3f};
    s.crossoverHz = 110.0f;
    s.correlationHistoryCount = 120;
    for (size_t i = 0; i < 120; ++i)
    {
        s.correlationHistoryA[i] = 0.9f - 0.001f * static_cast<float> (i);
        s.correlationHistoryB[i] = 0.2f + 0.003f * static_cast<float> (i);
    }
    s.noteLoudnessCount = 5;
    for (size_t i = 0; i < 5; ++i)
        s.noteLoudness[i] = {-14.0f - static_cast<float> (i), 33 + static_cast<int> (i)};
    s.currentNote = 33;
    s.noteHz = 55.0f;
    s.cutoffHz = 900.0f;
    return s;
}

using MakeMeter = std::function<std::unique_ptr<Meter> (MeterFeed&)>;

// A panel of the editor's size that has shown `snapshot` on its screen.
struct ShownMeter
{
    ShownMeter (const Snapshot& snapshot, const MakeMeter& make)
    {
        publish (feed, snapshot);
        meter = make (feed);
        meter->setSize (522, 113);
        meter->timerCallback();
        screen = renderWhole (*meter);
    }

    // Publishes `snapshot` and runs the tick, repainting on the screen what it asks for; true
    // when it asked.
    bool tick (const Snapshot& snapshot)
    {
        publish (feed, snapshot);
        const auto before = meter->repaintRequests;
        meter->timerCallback();
        if (meter->repaintRequests == before)
            return false;
        EXPECT_EQ (meter->repaintRequests, before + 1);
        repaintArea (*meter, screen, meter->lastRepaintArea);
        return true;
    }

    int pixelsOffAWholePaint() const { return differingPixels (screen, renderWhole (*meter)); }

    MeterFeed feed;
    std::unique_ptr<Meter> meter;
    juce::Image screen;
};

struct PanelCase
{
    const char* name;
    MakeMeter make;
    // Changes something the panel draws.
    std::function<void (Snapshot&)> changeDrawn;
    // Changes only what the panel does not draw.
    std::function<void (Snapshot&)> changeOther;
};

const PanelCase panelCases[] = {
    {"spectrum",
     [] (MeterFeed& f) { return std::make_unique<SpectrumMeter> (f, "SPECTRUM", 60, true); },
     [] (Snapshot& s) { s.spectrumDb[40] -= 0.25f; },
     [] (Snapshot& s)
     {
         s.correlationHistoryA[3] = -0.5f;
         s.scopeDrask[100] = 0.5f;
         s.noteLoudness[0].lufs = -30.0f;
     }},
    {"spectrum marker",
     [] (MeterFeed& f) { return std::make_unique<SpectrumMeter> (f, "SPECTRUM", 60, true); },
     [] (Snapshot& s) { s.cutoffHz = 1200.0f; }, [] (Snapshot& s) { s.currentNote = 40; }},
    {"correlation", [] (MeterFeed& f) { return std::make_unique<CorrelationMeter> (f); },
     [] (Snapshot& s)
     {
         // The history scrolls by one entry.
         for (size_t i = 0; i + 1 < 120; ++i)
             s.correlationHistoryB[i] = s.correlationHistoryB[i + 1];
         s.correlationHistoryB[119] = 0.7f;
     },
     [] (Snapshot& s)
     {
         s.spectrumDb[3] = -90.0f;
         s.correlationHistoryA[150] = 0.1f; // past the count: not drawn
         s.momentaryLufs = -12.0f;
     }},
    {"correlation value", [] (MeterFeed& f) { return std::make_unique<CorrelationMeter> (f); },
     [] (Snapshot& s) { s.correlation[1] = 0.31f; }, [] (Snapshot& s) { s.scopeSub[7] = 0.1f; }},
    {"loudness",
     [] (MeterFeed& f)
     { return std::make_unique<NoteLoudnessMeter> (f, "PER-NOTE LOUDNESS", 24, false); },
     [] (Snapshot& s) { s.noteLoudness[2].lufs = -25.0f; },
     [] (Snapshot& s)
     {
         s.noteLoudness[9].lufs = -3.0f; // past the count: not drawn
         s.noteLoudness[1].note = 50;
         s.spectrumDb[0] = -60.0f;
     }},
    {"loudness count",
     [] (MeterFeed& f)
     { return std::make_unique<NoteLoudnessMeter> (f, "PER-NOTE LOUDNESS", 24, false); },
     [] (Snapshot& s)
     {
         s.noteLoudness[5] = {-14.5f, 40};
         s.noteLoudnessCount = 6;
     },
     [] (Snapshot& s) { s.crossoverHz = 80.0f; }},
};

TEST (MeterRepaint, aTickRepaintsTheWellOnlyWhenWhatThePanelDrawsHasChanged)
{
    for (const auto& c : panelCases)
    {
        SCOPED_TRACE (c.name);
        MeterFeed feed;
        auto snapshot = busySnapshot();
        publish (feed, snapshot);
        auto meter = c.make (feed);
        meter->setSize (522, 113);

        // Nothing is known to be on screen yet: the first tick repaints.
        meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 1);
        renderWhole (*meter);

        for (int i = 0; i < 5; ++i)
            meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 1) << "unchanged data";

        c.changeOther (snapshot);
        publish (feed, snapshot);
        meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 1) << "a change the panel does not draw";

        c.changeDrawn (snapshot);
        publish (feed, snapshot);
        meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 2) << "a change the panel draws";
        // The well, not the caption row above it.
        EXPECT_EQ (meter->lastRepaintArea, juce::Rectangle<int> (0, 27, 522, 86));

        // Until it is painted, each tick asks again; once painted, it rests.
        meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 3);
        renderWhole (*meter);
        meter->timerCallback();
        EXPECT_EQ (meter->repaintRequests, 3);
    }
}

// A panel compares what it draws, not the values behind it: a change that leaves every bar
// and the curve where they were asks for no repaint, one that moves them does.
TEST (MeterRepaint, aChangeThatDrawsTheSameBarsOrCurveAsksForNoRepaint)
{
    const auto loudness = [] (MeterFeed& f)
    { return std::make_unique<NoteLoudnessMeter> (f, "PER-NOTE LOUDNESS", 24, false); };
    const auto spectrum = [] (MeterFeed& f)
    { return std::make_unique<SpectrumMeter> (f, "SPECTRUM", 60, true); };
    const auto oneNote = [] (Snapshot& s) { s.noteLoudnessCount = 1; };
    const struct
    {
        const char* name;
        MakeMeter make;
        std::function<void (Snapshot&)> prepare, change;
        bool repaints;
    } cases[] = {
        {"the only note, louder", loudness, oneNote,
         [] (Snapshot& s) { s.noteLoudness[0].lufs = -13.0f; }, false},
        {"the only note, far quieter", loudness, oneNote,
         [] (Snapshot& s) { s.noteLoudness[0].lufs = -40.0f; }, false},
        {"the loudest of five, louder", loudness, [] (Snapshot&) {},
         [] (Snapshot& s) { s.noteLoudness[0].lufs = -13.0f; }, true},
        {"a note far below the scale, quieter", loudness,
         [] (Snapshot& s) { s.noteLoudness[4].lufs = -40.0f; },
         [] (Snapshot& s) { s.noteLoudness[4].lufs = -45.0f; }, false},
        {"a note leaving the tolerance", loudness, [] (Snapshot&) {},
         [] (Snapshot& s) { s.noteLoudness[1].lufs = -15.75f; }, true},
        {"a band below the floor", spectrum, [] (Snapshot& s) { s.spectrumDb[90] = -120.0f; },
         [] (Snapshot& s) { s.spectrumDb[90] = -130.0f; }, false},
        {"a band onto the floor", spectrum, [] (Snapshot& s) { s.spectrumDb[90] = -99.5f; },
         [] (Snapshot& s) { s.spectrumDb[90] = -100.5f; }, true},
        {"a band above the top", spectrum, [] (Snapshot& s) { s.spectrumDb[2] = 3.0f; },
         [] (Snapshot& s) { s.spectrumDb[2] = 6.0f; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto snapshot = busySnapshot();
        c.prepare (snapshot);
        ShownMeter shown (snapshot, c.make);

        c.change (snapshot);
        EXPECT_EQ (shown.tick (snapshot), c.repaints);
        // Either way the screen then shows what a full paint of the new data shows.
        EXPECT_EQ (shown.pixelsOffAWholePaint(), 0);
    }
}

TEST (MeterRepaint, repaintingTheWellAloneLeavesWhatAFullPaintWouldDraw)
{
    for (const auto& c : panelCases)
    {
        SCOPED_TRACE (c.name);
        auto snapshot = busySnapshot();
        ShownMeter shown (snapshot, c.make);

        c.changeDrawn (snapshot);
        ASSERT_TRUE (shown.tick (snapshot));
        EXPECT_EQ (shown.pixelsOffAWholePaint(), 0);
    }
}

TEST (MeterRepaint, aPartialPaintLeavesTheNextTickToRepaintTheWell)
{
    MeterFeed feed;
    auto snapshot = busySnapshot();
    publish (feed, snapshot);
    SpectrumMeter meter (feed, "SPECTRUM", 60, true);
    meter.setSize (522, 113);
    meter.timerCallback();
    auto screen = renderWhole (meter);
    meter.timerCallback();
    ASSERT_EQ (meter.repaintRequests, 1);

    // New data arrives and a window uncovers only a corner of the well before the tick.
    snapshot.spectrumDb[0] = -3.0f;
    publish (feed, snapshot);
    repaintArea (meter, screen, {0, 60, 40, 40});
    meter.timerCallback();
    EXPECT_EQ (meter.repaintRequests, 2);
}

TEST (MeterRepaint, aRealPhraseRepaintsWhileItPlaysAndNotOnceItHasDiedAway)
{
    tolvakor::testing::RenderedMeters played;
    auto& feed = played.feed();
    SpectrumMeter spectrum (feed, "SPECTRUM", 60, true);
    CorrelationMeter correlation (feed);
    NoteLoudnessMeter loudness (feed, "PER-NOTE LOUDNESS", 24, false);
    Meter* const meters[] = {&spectrum, &correlation, &loudness};
    for (auto* m : meters)
        m->setSize (522, 113);
    auto frame = [&]
    {
        for (auto* m : meters)
        {
            m->timerCallback();
            renderWhole (*m);
        }
    };

    played.play (12);
    frame();
    const int playing[] = {spectrum.repaintRequests, correlation.repaintRequests};
    played.play (3);
    frame();
    EXPECT_GT (spectrum.repaintRequests, playing[0]);
    EXPECT_GT (correlation.repaintRequests, playing[1]);

    // The note released, long enough for every level to reach its floor and every history
    // to fill with silence.
    played.changeNote (33);
    played.rig.render (64, {{0, tolvakor::testing::ProcessorRig::off (33)}});
    for (int i = 0; i < 400; ++i)
    {
        played.rig.render (MeterFeed::hopSize, {});
        feed.analyseQueued();
    }
    frame();
    frame();
    const int settled[] = {spectrum.repaintRequests, correlation.repaintRequests,
                           loudness.repaintRequests};
    for (int i = 0; i < 5; ++i)
    {
        played.rig.render (MeterFeed::hopSize, {});
        feed.analyseQueued();
        frame();
    }
    EXPECT_EQ (spectrum.repaintRequests, settled[0]);
    EXPECT_EQ (correlation.repaintRequests, settled[1]);
    EXPECT_EQ (loudness.repaintRequests, settled[2]);
}

// A readout on a clock the test moves by hand, painted after every tick as a window would.
struct ReadoutRig
{
    ReadoutRig() { readout.setSize (226, 56); }

    void tick (double ms, float peak = 0.0f)
    {
        now = ms;
        if (peak > 0.0f)
            feed.raisePeak (peak);
        readout.timerCallback();
    }

    void tickAndPaint (double ms, float peak = 0.0f)
    {
        tick (ms, peak);
        renderWhole (readout);
    }

    double now = 1000.0;
    MeterFeed feed;
    TitleReadout readout {feed, [this] { return now; }};
};

TEST (TitleReadoutRepaint, silenceRestsAPeakRepaintsUntilBarAndMarkerHaveFallenToTheFloor)
{
    ReadoutRig rig;
    rig.tickAndPaint (1000.0);
    EXPECT_EQ (rig.readout.repaintRequests, 1); // nothing on screen yet
    for (int i = 1; i <= 10; ++i)
        rig.tickAndPaint (1000.0 + 33.0 * i);
    EXPECT_EQ (rig.readout.repaintRequests, 1) << "silence";

    // A 0 dBFS peak: the bar falls 26 dB a second after it, the marker a second later, each
    // frame a new picture; 48 dB of bar and 1 s of hold take under 3 s.
    double t = 2000.0;
    rig.tickAndPaint (t, 1.0f);
    EXPECT_EQ (rig.readout.repaintRequests, 2);
    int moving = 0;
    for (int i = 0; i < 120; ++i)
    {
        t += 33.0;
        const auto before = rig.readout.repaintRequests;
        rig.tickAndPaint (t);
        if (rig.readout.repaintRequests == before)
            break;
        ++moving;
    }
    EXPECT_GT (moving, 50);
    EXPECT_LT (moving, 100);
    EXPECT_LE (rig.readout.holdDb, TitleReadout::floorDb);
    const auto rested = rig.readout.repaintRequests;
    for (int i = 0; i < 10; ++i)
        rig.tickAndPaint (t += 33.0);
    EXPECT_EQ (rig.readout.repaintRequests, rested);
}

TEST (TitleReadoutRepaint, theLoudnessRepaintsOnlyWhenItsTextChanges)
{
    ReadoutRig rig;
    rig.feed.momentaryLufs = -14.02f;
    rig.tickAndPaint (1000.0);
    const auto first = rig.readout.repaintRequests;

    rig.feed.momentaryLufs = -13.98f; // still "-14.0 LUFS"
    rig.tickAndPaint (1033.0);
    EXPECT_EQ (rig.readout.repaintRequests, first);

    rig.feed.momentaryLufs = -13.9f;
    rig.tickAndPaint (1066.0);
    EXPECT_EQ (rig.readout.repaintRequests, first + 1);

    // Anything at or below the floor reads "-inf LUFS".
    rig.feed.momentaryLufs = -60.0f;
    rig.tickAndPaint (1100.0);
    rig.feed.momentaryLufs = -100.0f;
    rig.tickAndPaint (1133.0);
    EXPECT_EQ (rig.readout.repaintRequests, first + 2);
}

// The readout's states: silence, a quiet peak, one past the warning with its marker, a peak
// falling from its hold, and loudness texts from "-inf" to positive.
struct ReadoutState
{
    const char* name;
    float peak;
    float lufs;
    // Milliseconds of falling after the peak.
    double fall;
};
const ReadoutState readoutStates[] = {
    {"silence", 0.0f, -100.0f, 0.0},         {"quiet", 0.02f, -31.4f, 0.0},
    {"past the warning", 0.95f, -4.0f, 0.0}, {"falling from its hold", 0.7f, -9.95f, 1400.0},
    {"over full scale", 1.6f, 2.3f, 0.0},    {"at the floor", 0.004f, -48.0f, 0.0},
};

// Everything the readout draws lies in the two areas a tick repaints, at the editor's size and
// others, so repainting those alone leaves nothing of an older picture.
TEST (TitleReadoutRepaint, everythingItDrawsLiesInTheAreasATickRepaints)
{
    for (const auto size : {juce::Point<int> (226, 56), juce::Point<int> (180, 40),
                            juce::Point<int> (300, 72), juce::Point<int> (120, 30)})
        for (const auto& state : readoutStates)
        {
            SCOPED_TRACE (state.name);
            SCOPED_TRACE (size.toString());
            ReadoutRig rig;
            rig.readout.setSize (size.x, size.y);
            rig.feed.momentaryLufs = state.lufs;
            rig.tick (1000.0, state.peak);
            rig.tick (1000.0 + state.fall);
            juce::Image ink (juce::Image::ARGB, size.x, size.y, true);
            {
                juce::Graphics g (ink);
                rig.readout.paintEntireComponent (g, false);
            }
            const auto bar = rig.readout.barArea(), text = rig.readout.textArea();
            int inked = 0, outside = 0;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (ink.getPixelAt (x, y).getAlpha() != 0)
                    {
                        ++inked;
                        outside += bar.contains (x, y) || text.contains (x, y) ? 0 : 1;
                    }
            EXPECT_GT (inked, 0);
            EXPECT_EQ (outside, 0);
            if (size == juce::Point<int> (226, 56))
            {
                EXPECT_LT (bar.getWidth() * bar.getHeight() + text.getWidth() * text.getHeight(),
                           226 * 56 / 2);
            }
        }
}

// A readout ticking and painted over only the areas each tick asks for, through the framework's
// renderer and the window's, shows at every frame what a whole paint shows; also when a new
// peak arrives between the tick and the paint, which the paint takes itself.
TEST (TitleReadoutRepaint, theAreasATickAsksForBringTheScreenUpToDate)
{
    for (const bool windowRenderer : {false, true})
    {
        SCOPED_TRACE (windowRenderer ? "window's renderer" : "framework's renderer");
        ReadoutRig rig;
        const auto paintOver = [&] (juce::Image& image, const juce::RectangleList<int>& areas)
        {
            std::unique_ptr<juce::LowLevelGraphicsContext> context;
            if (windowRenderer)
                context = std::make_unique<WindowRenderer> (image, juce::Point<int>(), areas);
            else
                context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (
                    image, juce::Point<int>(), areas);
            juce::Graphics g (*context);
            g.fillAll (colors::chromeBackground);
            rig.readout.paintEntireComponent (g, false);
        };
        const auto whole = [&]
        {
            juce::Image image (juce::Image::ARGB, 226, 56, true);
            paintOver (image, image.getBounds());
            return image;
        };
        rig.tick (1000.0);
        auto screen = whole();
        double t = 1000.0;
        int asked = 0;
        for (int frame = 0; frame < 90; ++frame)
        {
            t += 33.0;
            // A phrase: loud, then quieter, then silence; the loudness text moving with it.
            const auto peak = frame < 30
                                  ? 0.5f + 0.45f * std::sin (0.7f * static_cast<float> (frame))
                              : frame < 60 ? 0.05f + 0.01f * static_cast<float> (frame % 5)
                                           : 0.0f;
            rig.feed.momentaryLufs =
                frame < 60 ? -10.0f - 0.37f * static_cast<float> (frame) : -100.0f;
            const auto before = rig.readout.repaintRequests;
            rig.tick (t, peak);
            if (rig.readout.repaintRequests == before)
                continue;
            ++asked;
            juce::RectangleList<int> areas;
            for (const auto& area : rig.readout.lastRepaintAreas)
                areas.add (area);
            EXPECT_FALSE (areas.containsRectangle (rig.readout.getLocalBounds()));
            if (frame % 3 == 0)
            {
                // A newer peak than the tick saw, and a few milliseconds of falling.
                rig.feed.raisePeak (peak * 1.3f);
                rig.now = t + 5.0;
            }
            paintOver (screen, areas);
            EXPECT_EQ (differingPixels (screen, whole()), 0) << "frame " << frame;
        }
        EXPECT_GT (asked, 30);
    }
}

TEST (TitleReadoutRepaint, aPartialPaintLeavesTheNextTickToRepaint)
{
    ReadoutRig rig;
    rig.tickAndPaint (1000.0);
    auto screen = renderWhole (rig.readout);
    // New loudness, and a window uncovers a corner of the readout before the tick.
    rig.feed.momentaryLufs = -20.0f;
    repaintArea (rig.readout, screen, {0, 0, 20, 20});
    rig.tick (1033.0);
    EXPECT_EQ (rig.readout.repaintRequests, 2);
}
} // namespace

namespace
{
using tolvakor::ui::WaveGlow;

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y),
                         static_cast<size_t> (pa.width * pa.pixelStride)) != 0)
            return false;
    return true;
}

// The scope traces of a phrase: three notes, silence long enough for an afterglow to die,
// then a note again.
std::vector<std::array<float, WaveGlow::wavePoints>> phraseTraces()
{
    tolvakor::testing::RenderedMeters played;
    played.rig.set ("uniVoices", 5.0f);
    std::vector<std::array<float, WaveGlow::wavePoints>> waves;
    for (const auto note : {33, 45, 28})
    {
        played.changeNote (note);
        played.play (30, [&] (const Snapshot& s) { waves.push_back (s.scopeDrask); });
    }
    waves.insert (waves.end(), 80, std::array<float, WaveGlow::wavePoints> {});
    played.changeNote (40);
    played.play (10, [&] (const Snapshot& s) { waves.push_back (s.scopeSub); });
    return waves;
}

TEST (WaveGlowRows, workingOnlyOnTheRowsThatHoldAnythingGivesTheSameImagesAsWorkingOnThemWhole)
{
    const auto waves = phraseTraces();
    WaveGlow rows (colors::draskAccent, 0.17f), whole (colors::draskAccent, 0.17f);
    whole.wholeImages = true;
    rows.setArea ({8, 0, 600, 90});
    whole.setArea ({8, 0, 600, 90});
    for (size_t i = 0; i < waves.size(); ++i)
    {
        SCOPED_TRACE (static_cast<int> (i));
        ASSERT_EQ (rows.advance (waves[i]), whole.advance (waves[i]));
        ASSERT_EQ (rows.dirtyStart, whole.dirtyStart);
        ASSERT_EQ (rows.dirtyEnd, whole.dirtyEnd);
        ASSERT_EQ (rows.peakAlpha, whole.peakAlpha);
        ASSERT_TRUE (sameImages (rows.surface.glow, whole.surface.glow));
        ASSERT_TRUE (sameImages (rows.surface.trace, whole.surface.trace));
    }
    EXPECT_TRUE (rows.idle || rows.peakAlpha > 1);
}

TEST (WaveGlowRows, theAfterglowsPassesRunTogetherRowByRowGiveTheImagesOfRunningThemInTurn)
{
    const auto waves = phraseTraces();
    struct Case
    {
        float amplitude;
        juce::Rectangle<int> area;
    };
    // The editor's glow, and traces so tall that the afterglow reaches the images' first and
    // last rows, where the vertical passes repeat the edge rows.
    const Case cases[] = {
        {0.17f, {8, 0, 600, 90}}, {12.0f, {0, 0, 333, 20}}, {40.0f, {3, 5, 97, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amplitude);
        WaveGlow together (colors::draskAccent, c.amplitude),
            inTurn (colors::draskAccent, c.amplitude);
        inTurn.separatePasses = true;
        together.setArea (c.area);
        inTurn.setArea (c.area);
        bool reachedTheEdges = false;
        for (size_t i = 0; i < waves.size(); ++i)
        {
            SCOPED_TRACE (static_cast<int> (i));
            ASSERT_EQ (together.advance (waves[i]), inTurn.advance (waves[i]));
            ASSERT_EQ (together.dirtyStart, inTurn.dirtyStart);
            ASSERT_EQ (together.dirtyEnd, inTurn.dirtyEnd);
            ASSERT_EQ (together.peakAlpha, inTurn.peakAlpha);
            ASSERT_EQ (together.changedRegion(), inTurn.changedRegion());
            ASSERT_TRUE (sameImages (together.surface.glow, inTurn.surface.glow));
            // Within two radii of both edges, the vertical passes read repeated edge rows.
            reachedTheEdges =
                reachedTheEdges || (together.dirtyStart < 4 &&
                                    together.dirtyEnd > together.surface.glow.getHeight() - 4);
        }
        EXPECT_EQ (reachedTheEdges, c.amplitude > 1.0f);
    }
}
} // namespace

namespace
{
juce::Image glowOnBackground (const WaveGlow& glow, juce::Image screen, juce::Rectangle<int> area)
{
    juce::Graphics g (screen);
    g.reduceClipRegion (area);
    g.fillAll (colors::sectionBackground);
    glow.paint (g);
    return screen;
}

TEST (WaveGlowRows, repaintingOnlyTheChangedRowsKeepsTheScreenUpToDate)
{
    WaveGlow glow (colors::subAccent, 0.17f);
    glow.setArea ({8, 10, 600, 90});
    const auto whole = glow.region();
    juce::Image screen (juce::Image::ARGB, whole.getRight(), whole.getBottom(), true);
    screen = glowOnBackground (glow, screen, screen.getBounds());

    std::array<float, WaveGlow::wavePoints> wave {};
    int narrower = 0, frames = 0;
    // A quiet sine that moves down the image, then silence until the glow has died.
    for (; frames < 200; ++frames)
    {
        const auto amplitude = frames < 30 ? 0.15f : 0.0f;
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = amplitude * std::sin (0.02f * static_cast<float> (i) +
                                            0.3f * static_cast<float> (frames)) -
                      (frames < 30 ? 0.02f * static_cast<float> (frames) : 0.0f);
        const auto asked = glow.advance (wave);
        if (!asked && frames > 30)
            break;
        if (!asked)
            continue;
        const auto changed = glow.changedRegion();
        EXPECT_TRUE (whole.contains (changed));
        narrower += changed.getHeight() < whole.getHeight() ? 1 : 0;
        screen = glowOnBackground (glow, screen, changed);
        const auto full = glowOnBackground (glow, screen.createCopy(), screen.getBounds());
        ASSERT_TRUE (sameImages (screen, full)) << "frame " << frames;
    }
    EXPECT_LT (frames, 200);
    EXPECT_GT (narrower, 20);
}
} // namespace
