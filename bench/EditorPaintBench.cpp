#include "plugin/PluginProcessor.h"
#include "ui/controls/Knob.h"
#include "ui/editor/PluginEditor.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TolvakorLookAndFeel.h"
#include "ui/views/CorrelationMeter.h"
#include "ui/views/NoteLoudnessMeter.h"
#include "ui/views/SpectrumMeter.h"
#include "ui/views/TitleReadout.h"
#include "ui/views/TraceStroker.h"
#include "ui/views/WaveGlow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// What the editor costs while it sits open: each of its live components painted into an image
// at scale 1.0 the way its timer drives it. Per frame; multiply by the rate for the cost per
// second (glows 30 per second with the editor's timer, the spectrum 60, the correlation and
// loudness meters 24, the readout 30, a knob only when its value or ring moves).

namespace
{
// A processor with its meter thread stopped, played one hop at a time so that every snapshot
// is at hand; the snapshots of a bass phrase are recorded once and replayed by the benchmarks.
struct Recording
{
    // With `held`, one note held through the whole recording instead of the phrase.
    explicit Recording (bool held = false)
    {
        processor.meterFeed.stop();
        setParameter ("uniVoices", 5.0f);
        setParameter ("chorusOn", 1.0f);
        setParameter ("chorusStereo", 1.0f);
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, MeterFeed::hopSize);
        const int notes[] = {33, 36, 38, 31, 40, 33, 45, 28};
        int hop = 0;
        for (const auto note : notes)
        {
            for (int h = 0; h < 24; ++h, ++hop)
            {
                juce::MidiBuffer midi;
                if (h == 0 && (!held || hop == 0))
                    midi.addEvent (juce::MidiMessage::noteOn (1, held ? 33 : note, 0.9f), 0);
                if (h == 20 && !held)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                processor.processBlock (buffer, midi);
                processor.meterFeed.analyseQueued();
                // One editor frame of 33 ms is about three hops at 48 kHz.
                if (hop % 3 == 0)
                    frames.push_back (snapshot());
            }
        }
    }

    void setParameter (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    MeterFeed::Snapshot snapshot() const
    {
        MeterFeed::Snapshot s;
        processor.meterFeed.copySnapshot (s);
        return s;
    }

    void publish (const MeterFeed::Snapshot& s)
    {
        const juce::ScopedLock lock (processor.meterFeed.snapshotLock);
        processor.meterFeed.snapshot = s;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Kept for the whole run, so that the windows' renderers keep their texts' images.
    juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    PluginProcessor processor;
    std::vector<MeterFeed::Snapshot> frames;
};

Recording& recording()
{
    static Recording r;
    return r;
}

Recording& heldRecording()
{
    static Recording r (true);
    return r;
}

// Paints into an image as a window's repaint does: through the renderer the look-and-feel gives
// windows, clipped to `clip`.
template <typename Paint>
void paintAsWindow (juce::Image& image, const juce::RectangleList<int>& clip, Paint&& paint)
{
    const juce::SharedResourcePointer<tolvakor::ui::TolvakorLookAndFeel> lookAndFeel;
    const auto renderer = lookAndFeel->createGraphicsContext (image, {}, clip);
    juce::Graphics g (*renderer);
    paint (g);
}

void paintInto (juce::Component& c, juce::Image& image)
{
    paintAsWindow (image, image.getBounds(),
                   [&] (juce::Graphics& g)
                   {
                       g.fillAll (tolvakor::ui::colors::chromeBackground);
                       c.paintEntireComponent (g, false);
                   });
}

void knobAfterValueChange (benchmark::State& state)
{
    auto& r = recording();
    const tolvakor::ui::KnobStyle hero {88, 96, 10, 0};
    tolvakor::ui::Knob knob ("Cutoff", tolvakor::ui::Lane::drask, hero, true);
    knob.attach (r.processor.apvts, "cutoffSemis");
    knob.resized();
    knob.modulationDepth = 0.1f;
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 50.0f ? -10.0f : value + 1.0f;
        r.setParameter ("cutoffSemis", value);
        paintInto (knob, image);
    }
}

// The glow's frame as the editor's timer runs it: advance on the latest trace; paint when
// advance asks for a repaint (as the section's background would).
void glowFrame (benchmark::State& state, bool live, bool wholeImages = false,
                bool overBackdrop = false, bool freshStrokes = false, bool frameworkStrokes = false)
{
    auto& r = recording();
    tolvakor::ui::WaveGlow glow (tolvakor::ui::colors::draskAccent, 0.17f);
    glow.wholeImages = wholeImages;
    glow.strokeEveryFrame = freshStrokes;
    glow.frameworkStrokes = frameworkStrokes;
    // The DRASK PATH section's glow at the design size.
    glow.setArea ({8, 0, 1123, 90});
    const auto region = glow.region();
    juce::Image section (juce::Image::ARGB, region.getRight(), region.getBottom(), true);
    // The section's texture under the glow, as the editor passes it.
    juce::Image backdrop (juce::Image::RGB, region.getRight(), region.getBottom(), true);
    const std::array<float, tolvakor::ui::WaveGlow::wavePoints> silence {};

    // Lit from a few frames of the note; the idle case then waits until the afterglow is dead.
    for (size_t i = 0; i < 8; ++i)
        glow.advance (r.frames[i].scopeDrask);
    if (!live)
        while (glow.advance (silence))
        {
        }

    size_t frame = 0;
    int repaints = 0;
    for (auto _ : state)
    {
        const auto& wave = live ? r.frames[frame++ % r.frames.size()].scopeDrask : silence;
        if (glow.advance (wave))
        {
            ++repaints;
            paintAsWindow (section, section.getBounds(),
                           [&] (juce::Graphics& g)
                           {
                               if (overBackdrop)
                                   glow.paint (g, backdrop);
                               else
                                   glow.paint (g);
                           });
        }
    }
    state.counters["repaints"] = benchmark::Counter (repaints, benchmark::Counter::kAvgIterations);
}

void glowLive (benchmark::State& state) { glowFrame (state, true); }
// The same clearing, fading and scanning both images whole at every frame.
void glowLiveWholeImages (benchmark::State& state) { glowFrame (state, true, true); }
void glowIdle (benchmark::State& state) { glowFrame (state, false); }
// Painted as the editor paints it, over the section's texture as one opaque image.
void glowLiveOverBackdrop (benchmark::State& state) { glowFrame (state, true, false, true); }
// The same with every frame's trace stroked afresh, as for a trace the glow has not drawn
// before: by the glow's own stroker, and by the framework's.
void glowLiveFreshStrokes (benchmark::State& state) { glowFrame (state, true, false, true, true); }
void glowLiveFreshFrameworkStrokes (benchmark::State& state)
{
    glowFrame (state, true, false, true, true, true);
}

// Only the paint of a lit glow over the section's texture, into the window's ARGB image.
void glowPaintOverBackdrop (benchmark::State& state)
{
    auto& r = recording();
    tolvakor::ui::WaveGlow glow (tolvakor::ui::colors::draskAccent, 0.17f);
    glow.setArea ({8, 0, 1123, 90});
    const auto region = glow.region();
    juce::Image section (juce::Image::ARGB, region.getRight(), region.getBottom(), true);
    juce::Image backdrop (juce::Image::RGB, region.getRight(), region.getBottom(), true);
    for (size_t i = 0; i < 8; ++i)
        glow.advance (r.frames[i].scopeDrask);
    for (auto _ : state)
        paintAsWindow (section, section.getBounds(),
                       [&] (juce::Graphics& g) { glow.paint (g, backdrop); });
}

void glowAdvanceOnly (benchmark::State& state)
{
    auto& r = recording();
    tolvakor::ui::WaveGlow glow (tolvakor::ui::colors::draskAccent, 0.17f);
    glow.setArea ({8, 0, 1123, 90});
    size_t frame = 0;
    long rows = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (glow.advance (r.frames[frame++ % r.frames.size()].scopeDrask));
        rows += glow.dirtyEnd - glow.dirtyStart;
    }
    // The rows the persistence and blur passes work on, of the image's 122.
    state.counters["dirtyRows"] =
        benchmark::Counter (static_cast<double> (rows), benchmark::Counter::kAvgIterations);
}

template <typename MeterType>
void meterPaint (benchmark::State& state, std::unique_ptr<MeterType> meter, int width)
{
    auto& r = recording();
    // Argument 1: as the editor paints it, which tells the meter the row's colour beneath.
    if (state.range (0) != 0)
        meter->paintedOver = tolvakor::ui::colors::chromeBackground;
    meter->setSize (width, 113);
    juce::Image image (juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
    size_t frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        r.publish (r.frames[frame++ % r.frames.size()]);
        state.ResumeTiming();
        paintInto (*meter, image);
    }
}

void spectrumPaint (benchmark::State& state)
{
    auto& feed = recording().processor.meterFeed;
    meterPaint (state, std::make_unique<tolvakor::ui::SpectrumMeter> (feed, "SPECTRUM", 60, true),
                522);
}

void correlationPaint (benchmark::State& state)
{
    auto& feed = recording().processor.meterFeed;
    meterPaint (state, std::make_unique<tolvakor::ui::CorrelationMeter> (feed), 522);
}

void loudnessPaint (benchmark::State& state)
{
    auto& feed = recording().processor.meterFeed;
    meterPaint (
        state,
        std::make_unique<tolvakor::ui::NoteLoudnessMeter> (feed, "PER-NOTE LOUDNESS", 24, false),
        523);
}

void readoutPaint (benchmark::State& state)
{
    auto& feed = recording().processor.meterFeed;
    tolvakor::ui::TitleReadout readout (feed);
    readout.setSize (226, 56);
    juce::Image image (juce::Image::ARGB, 226, 56, true);
    for (auto _ : state)
    {
        feed.peakLevel = 0.5f;
        feed.momentaryLufs = -14.0f;
        paintInto (readout, image);
    }
}
} // namespace

BENCHMARK (knobAfterValueChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowLive)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowLiveWholeImages)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowLiveOverBackdrop)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowLiveFreshStrokes)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowLiveFreshFrameworkStrokes)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowPaintOverBackdrop)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowAdvanceOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (correlationPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (readoutPaint)->Unit (benchmark::kMicrosecond);

namespace
{
// A timer tick of each live view while nothing moves: the editor at rest pays this and no
// paint. The meters still copy the snapshot, so that the feed knows a reader is there.
template <typename View>
void tickAtRest (benchmark::State& state, View& view)
{
    view.timerCallback();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    paintInto (view, image);
    const auto before = view.repaintRequests;
    for (auto _ : state)
        view.timerCallback();
    state.counters["repaints"] =
        benchmark::Counter (view.repaintRequests - before, benchmark::Counter::kAvgIterations);
}

void spectrumTickAtRest (benchmark::State& state)
{
    tolvakor::ui::SpectrumMeter meter (recording().processor.meterFeed, "SPECTRUM", 60, true);
    meter.setSize (522, 113);
    tickAtRest (state, meter);
}

void correlationTickAtRest (benchmark::State& state)
{
    tolvakor::ui::CorrelationMeter meter (recording().processor.meterFeed);
    meter.setSize (522, 113);
    tickAtRest (state, meter);
}

void readoutTickAtRest (benchmark::State& state)
{
    auto& feed = recording().processor.meterFeed;
    feed.peakLevel = 0.0f;
    feed.momentaryLufs = -100.0f;
    tolvakor::ui::TitleReadout readout (feed);
    readout.setSize (226, 56);
    tickAtRest (state, readout);
}
} // namespace

BENCHMARK (spectrumTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (correlationTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (readoutTickAtRest)->Unit (benchmark::kMicrosecond);

namespace
{
// The four blur passes of one live frame over 37 rows of the DRASK PATH glow.
void glowBlurPasses (benchmark::State& state)
{
    tolvakor::ui::GlowSurface surface;
    juce::Image a (juce::Image::ARGB, 1123, 122, true), b (juce::Image::ARGB, 1123, 122, true);
    {
        juce::Graphics g (a);
        g.setColour (tolvakor::ui::colors::draskAccent.withAlpha (static_cast<juce::uint8> (0x29)));
        g.fillRect (0, 45, 1123, 30);
    }
    for (auto _ : state)
    {
        int start = 45, end = 75;
        surface.blurPass (a, b, 2, true, start, end);
        surface.blurPass (b, a, 2, false, start, end);
        surface.blurPass (a, b, 2, true, start, end);
        surface.blurPass (b, a, 2, false, start, end);
    }
}

// A frame's persistence and blur over 80 rows of the SUB PATH glow at the design size, as
// separate passes over whole rows (0) or together row by row (1).
void glowAfterglow (benchmark::State& state)
{
    tolvakor::ui::GlowSurface surface;
    juce::Image glow (juce::Image::ARGB, 1703, 122, true),
        soft (juce::Image::ARGB, 1703, 122, true);
    for (auto* image : {&glow, &soft})
    {
        juce::Graphics g (*image);
        g.setColour (tolvakor::ui::colors::subAccent.withAlpha (static_cast<juce::uint8> (0x29)));
        g.fillRect (0, 25, 1703, 80);
    }
    const bool together = state.range (0) != 0;
    for (auto _ : state)
    {
        int start = 25, end = 105;
        if (together)
        {
            surface.afterglow (glow, soft, 224, 2, start, end);
            continue;
        }
        tolvakor::ui::GlowSurface::addDimmed (glow, soft, 224, start, end);
        surface.blurPass (soft, glow, 2, true, start, end);
        surface.blurPass (glow, soft, 2, false, start, end);
        surface.blurPass (soft, glow, 2, true, start, end);
        surface.blurPass (glow, soft, 2, false, start, end);
    }
}
} // namespace

BENCHMARK (glowBlurPasses)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowAfterglow)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

namespace
{
// The two strokes of one frame's trace, the sharp and the soft, on their own, with the
// joints the glow uses and, for comparison, with mitred ones.
void glowStrokesWith (benchmark::State& state, juce::PathStrokeType::JointStyle joints)
{
    auto& r = recording();
    juce::Image a (juce::Image::ARGB, 1123, 122, true), b (juce::Image::ARGB, 1123, 122, true);
    size_t frame = 0;
    for (auto _ : state)
    {
        const auto& wave = r.frames[frame++ % r.frames.size()].scopeDrask;
        juce::Path path;
        for (size_t i = 0; i < wave.size(); ++i)
        {
            const juce::Point<float> p (static_cast<float> (i) * 1123.0f / 1535.0f,
                                        45.0f - wave[i] * 15.3f);
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        a.clear (a.getBounds());
        b.clear (b.getBounds());
        {
            juce::Graphics g (a);
            g.setColour (juce::Colours::white);
            g.strokePath (path, juce::PathStrokeType (1.1f, joints, juce::PathStrokeType::rounded));
        }
        {
            juce::Graphics g (b);
            g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x29)));
            g.strokePath (path, juce::PathStrokeType (3.0f, joints, juce::PathStrokeType::rounded));
        }
    }
}

void glowStrokes (benchmark::State& state)
{
    glowStrokesWith (state, juce::PathStrokeType::curved);
}
void glowStrokesMitred (benchmark::State& state)
{
    glowStrokesWith (state, juce::PathStrokeType::mitered);
}

// The same two strokes by the glow's own stroker, which gives the same pixels; with
// `clearsTimed` false the images are cleared outside the timing, so that a change to the
// stroker alone is not lost in the noise of clearing two whole images.
void traceStrokes (benchmark::State& state, bool clearsTimed)
{
    auto& r = recording();
    juce::Image a (juce::Image::ARGB, 1123, 122, true), b (juce::Image::ARGB, 1123, 122, true);
    tolvakor::ui::TraceStroker stroker;
    std::vector<juce::Point<float>> points (tolvakor::ui::WaveGlow::wavePoints);
    size_t frame = 0;
    for (auto _ : state)
    {
        if (!clearsTimed)
            state.PauseTiming();
        const auto& wave = r.frames[frame++ % r.frames.size()].scopeDrask;
        for (size_t i = 0; i < wave.size(); ++i)
            points[i] = {static_cast<float> (i) * 1123.0f / 1535.0f, 45.0f - wave[i] * 15.3f};
        a.clear (a.getBounds());
        b.clear (b.getBounds());
        if (!clearsTimed)
            state.ResumeTiming();
        stroker.stroke (a, points.data(), points.size(), 1.1f, juce::Colours::white);
        stroker.stroke (b, points.data(), points.size(), 3.0f,
                        juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x29)));
    }
}

void glowTraceStrokes (benchmark::State& state) { traceStrokes (state, true); }
void glowTraceStrokesOnly (benchmark::State& state) { traceStrokes (state, false); }
} // namespace

BENCHMARK (glowStrokes)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowStrokesMitred)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowTraceStrokes)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowTraceStrokesOnly)->Unit (benchmark::kMicrosecond);

namespace
{
// The stroke cache's two halves for the SUB PATH glow at the design size: keeping the strokes of
// a trace not seen before (0), as a frame that strokes afresh does, with older traces making
// room; and copying kept strokes back (1), cycling through more than the processor's caches hold.
void glowStrokeCache (benchmark::State& state)
{
    auto& r = recording();
    tolvakor::ui::WaveGlow glow (tolvakor::ui::colors::subAccent, 0.17f);
    glow.strokeEveryFrame = true;
    glow.setArea ({8, 0, 1703, 90});
    tolvakor::ui::StrokeCache cache;
    std::vector<tolvakor::ui::StrokeCache::Wave> waves;
    for (size_t i = 0; i < r.frames.size() && waves.size() < 16; ++i)
        if (std::any_of (r.frames[i].scopeSub.begin(), r.frames[i].scopeSub.end(),
                         [] (float v) { return v != 0.0f; }))
            waves.push_back (r.frames[i].scopeSub);
    if (waves.empty())
    {
        state.SkipWithError ("no trace");
        return;
    }
    // The trace's rows, as the glow strokes them.
    glow.advance (waves.front());
    const auto rows = juce::Range<int> (0, glow.surface.trace.getHeight());
    const bool restore = state.range (0) != 0;
    for (const auto& w : waves)
        cache.store (w, glow.surface.trace, glow.surface.scratch, rows);
    auto wave = waves.front();
    std::uint32_t fresh = 0;
    size_t frame = 0;
    juce::Range<int> restored;
    for (auto _ : state)
    {
        if (restore)
        {
            benchmark::DoNotOptimize (cache.restore (
                waves[frame++ % waves.size()], glow.surface.trace, glow.surface.scratch, restored));
            continue;
        }
        // A value no trace holds makes each trace new.
        wave[0] = static_cast<float> (++fresh) * 1e-9f;
        cache.store (wave, glow.surface.trace, glow.surface.scratch, rows);
    }
}
} // namespace

BENCHMARK (glowStrokeCache)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The whole editor at scale 1.0 over a phrase or a held note, as a window runs it: each iteration
// is one frame of 33 ms in which the glows, the meters and the readout tick once; the areas they
// ask for are cleared and painted in one pass over the window's image, as the framework's repaint
// does with the look-and-feel's renderer (without the copy to the screen). Per frame, with the
// pixels cleared and painted as a counter. The knobs' modulation rings, still at these settings,
// are left out.

namespace
{
// Argument 0: the phrase; 1: one note held, past its attack.
void editorFrameWith (benchmark::State& state, bool frameworkStrokes)
{
    auto& r = state.range (0) != 0 ? heldRecording() : recording();
    PluginEditor editor (r.processor);
    editor.subGlow.frameworkStrokes = editor.draskGlow.frameworkStrokes = frameworkStrokes;
    editor.setSize (1711, 1077);
    juce::Image window (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (window);
        editor.paintEntireComponent (g, false);
    }
    tolvakor::ui::Meter* const meters[] = {&editor.spectrumMeter, &editor.correlationMeter,
                                           &editor.loudnessMeter};
    const auto inEditor = [&] (juce::Component& c, juce::Rectangle<int> area)
    { return editor.getLocalArea (&c, area.getIntersection (c.getLocalBounds())); };

    const size_t first = state.range (0) != 0 ? 8 : 0;
    size_t frame = 0;
    double pixels = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto& s = r.frames[first + frame % (r.frames.size() - first)];
        r.publish (s);
        // The output's peak as the audio thread leaves it, moving as a held note's does.
        r.processor.meterFeed.peakLevel = 0.3f + 0.02f * static_cast<float> (frame % 7);
        ++frame;
        state.ResumeTiming();

        juce::RectangleList<int> region;
        const auto requests = [&]
        {
            return std::array<int, 4> {meters[0]->repaintRequests, meters[1]->repaintRequests,
                                       meters[2]->repaintRequests,
                                       editor.outputReadout.repaintRequests};
        };
        const auto before = requests();
        const bool subLive = !editor.subGlow.idle || editor.subGlow.peakAlpha > 1;
        const bool draskLive = !editor.draskGlow.idle || editor.draskGlow.peakAlpha > 1;
        editor.timerCallback();
        if (subLive || editor.subGlow.peakAlpha > 1)
            region.add (inEditor (editor.subSection, editor.subGlow.changedRegion()));
        if (draskLive || editor.draskGlow.peakAlpha > 1)
            region.add (inEditor (editor.draskSection, editor.draskGlow.changedRegion()));
        for (auto* m : meters)
            m->timerCallback();
        editor.outputReadout.timerCallback();
        const auto after = requests();
        for (size_t i = 0; i < 3; ++i)
            if (after[i] != before[i])
                region.add (inEditor (*meters[i], meters[i]->wellBounds()));
        if (after[3] != before[3])
            for (const auto& area : editor.outputReadout.lastRepaintAreas)
                region.add (inEditor (editor.outputReadout, area));

        if (region.isEmpty())
            continue;
        for (const auto& area : region)
        {
            window.clear (area);
            pixels += area.getWidth() * area.getHeight();
        }
        paintAsWindow (window, region,
                       [&] (juce::Graphics& g) { editor.paintEntireComponent (g, false); });
    }
    state.counters["pixels"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);
}

void editorFrame (benchmark::State& state) { editorFrameWith (state, false); }
// The same with the glows' traces stroked by the framework, which gives the same pixels.
void editorFrameFrameworkStrokes (benchmark::State& state) { editorFrameWith (state, true); }
} // namespace

BENCHMARK (editorFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorFrameFrameworkStrokes)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
