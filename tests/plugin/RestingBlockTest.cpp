#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// A block that begins at rest skips the per-sample rendering. Whatever moves in silence (a
// free-running LFO, the smoothers, the chorus sweep, the glide, the wheel and the bend) must
// still move, so that an instance that skips renders the very same bits as one that never does.

namespace
{
struct Event
{
    long at;
    std::function<void (PluginProcessor&, juce::MidiBuffer&, int)> apply;
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

Event note (long at, int number, bool on, float velocity = 0.8f)
{
    return {at, [=] (PluginProcessor&, juce::MidiBuffer& midi, int offset)
            {
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, number, velocity)
                                  : juce::MidiMessage::noteOff (1, number),
                               offset);
            }};
}

Event midiMessage (long at, juce::MidiMessage message)
{
    return {at, [=] (PluginProcessor&, juce::MidiBuffer& midi, int offset)
            { midi.addEvent (message, offset); }};
}

// A parameter change lands before the block that holds its time.
Event change (long at, const char* id, float value)
{
    return {at, [=] (PluginProcessor& p, juce::MidiBuffer&, int) { setParameter (p, id, value); }};
}

// Parameter changes that land together, before the block that holds `at`.
std::vector<Event> changes (long at, std::initializer_list<std::pair<const char*, float>> values)
{
    std::vector<Event> events;
    for (const auto& [id, value] : values)
        events.push_back (change (at, id, value));
    return events;
}

// Notes with long gaps between them, parameter and controller changes inside the gaps, and
// notes that start right after a gap (at a block's first sample and within a block).
std::vector<Event> phrase (double fs)
{
    auto s = [fs] (double seconds) { return static_cast<long> (seconds * fs); };
    return {
        note (s (0.0), 33, true),
        note (s (0.4), 33, false),
        // Gap 1: the LFO runs free into the cutoff, the chorus sweeps, the trim moves.
        change (s (1.2), "lfoToCut", 24.0f),
        change (s (1.3), "chorusOn", 1.0f),
        change (s (1.5), "outTrim", -2.0f),
        change (s (1.6), "cutoffSemis", 30.0f),
        note (s (2.5), 36, true),
        note (s (2.9), 36, false),
        // Gap 2: the wheel and the bend move, the drop and the knock are switched on, the glide
        // lengthens; the next note starts right after a block boundary.
        midiMessage (s (3.8), juce::MidiMessage::controllerEvent (1, 1, 90)),
        midiMessage (s (4.0), juce::MidiMessage::pitchWheel (1, 12000)),
        change (s (4.1), "knock", 60.0f),
        change (s (4.2), "draskDrop", 7.0f),
        change (s (4.3), "glideTime", 300.0f),
        change (s (4.4), "lfoRate", 3.7f),
        note (s (5.0) / 256 * 256, 40, true),
        note (s (5.3), 40, false),
        // Gap 3: the LFO into position, resonance and drive, a stereo chorus, and the release
        // made long, so the next gap ends with a long tail.
        change (s (6.0), "lfoToPos", 0.3f),
        change (s (6.1), "lfoToRes", 0.2f),
        change (s (6.2), "lfoToDrv", 6.0f),
        change (s (6.3), "chorusStereo", 1.0f),
        change (s (6.4), "ampRelease", 900.0f),
        note (s (7.0) + 17, 28, true),
        note (s (7.5), 28, false),
        note (s (10.0) + 3, 45, true),
        note (s (10.2), 45, false),
    };
}

// What keeps moving through the gaps, each in a way a listener can hear afterwards: a free
// LFO of every shape into the cutoff (its phase and, for the smoothed shapes, its output carry
// over), with and without a depth in the gap; a long modulation envelope release into
// resonance and position; gaps that begin while the glide, the knock and the velocity gain
// are still moving, and one where only the knock is.
std::vector<Event> movingPhrase (double fs)
{
    auto s = [fs] (double seconds) { return static_cast<long> (seconds * fs); };
    auto events = changes (0, {{"lfoTrigger", 1.0f},
                               {"lfoSync", 0.0f},
                               {"lfoRate", 3.3f},
                               {"lfoShape", 1.0f},
                               {"lfoToCut", 12.0f},
                               {"envRelease", 3000.0f},
                               {"envToRes", 0.3f},
                               {"envToPos", 0.2f},
                               {"ampRelease", 2.0f},
                               {"knock", 80.0f},
                               {"velocity", 100.0f},
                               {"glideLegato", 0.0f},
                               {"glideTime", 200.0f}});
    events.insert (
        events.end(),
        {
            // Once the smoothers have settled, a second key while the first sounds moves the
            // velocity gain; both are let go at once.
            note (s (0.5), 30, true, 0.9f),
            note (s (0.55), 42, true, 0.2f),
            note (s (0.552), 30, false),
            note (s (0.552), 42, false),
            change (s (1.0), "lfoShape", 2.0f),
            note (s (2.0), 35, true),
            note (s (2.2), 35, false),
            change (s (2.6), "lfoShape", 3.0f),
            change (s (2.7), "lfoToCut", 0.0f),
            change (s (4.3), "lfoToCut", 12.0f),
            // Without a glide, a short note leaves its knock sounding into the gap.
            change (s (4.4), "glideTime", 0.0f),
            note (s (4.5), 33, true),
            note (s (4.51), 33, false),
            change (s (5.5), "lfoShape", 0.0f),
            change (s (5.6), "lfoSync", 1.0f),
            change (s (5.7), "lfoDiv", 17.0f),
            note (s (7.0) + 5, 40, true),
            note (s (7.3), 40, false),
            change (s (8.0), "lfoShape", 1.0f),
            note (s (9.5), 28, true, 0.5f),
            note (s (9.8), 28, false),
        });
    return events;
}

struct Render
{
    std::vector<std::vector<float>> channels;
    // What the editor reads at each block's end: the four modulation offsets, the note and the
    // cutoff.
    std::vector<float> display;
    int blocksAtRest = 0;
};

Render render (std::vector<Event> (*phraseFor) (double), bool skip, bool allBuses, double fs,
               int block, double seconds)
{
    PluginProcessor p;
    if (allBuses)
    {
        auto layout = p.getBusesLayout();
        layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
        EXPECT_TRUE (p.setBusesLayout (layout));
    }
    p.skipAtRest = skip;
    p.prepareToPlay (fs, block);

    const int numChannels = p.getTotalNumOutputChannels();
    const long length = static_cast<long> (seconds * fs);
    Render r;
    r.channels.assign (static_cast<size_t> (numChannels), std::vector<float>());
    const auto events = phraseFor (fs);
    size_t next = 0;
    juce::AudioBuffer<float> buffer (numChannels, block);
    juce::MidiBuffer midi;
    for (long start = 0; start < length; start += block)
    {
        midi.clear();
        while (next < events.size() && events[next].at < start + block)
        {
            events[next].apply (p, midi, static_cast<int> (events[next].at - start));
            ++next;
        }
        p.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            r.channels[static_cast<size_t> (c)].insert (r.channels[static_cast<size_t> (c)].end(),
                                                        buffer.getReadPointer (c),
                                                        buffer.getReadPointer (c) + block);
        for (const auto& offset : p.modDisplay)
            r.display.push_back (offset.load());
        r.display.push_back (p.meterFeed.noteHz.load());
        r.display.push_back (p.meterFeed.cutoffHz.load());
    }
    r.blocksAtRest = p.blocksAtRest;
    return r;
}
} // namespace

TEST (RestingBlocks, SkippingThemRendersTheSameBitsOnEveryBus)
{
    struct Phrase
    {
        std::vector<Event> (*eventsFor) (double);
        const char* name;
    };
    const Phrase settingsInTheGaps {phrase, "settings in the gaps"};
    const Phrase movingThroughTheGaps {movingPhrase, "moving through the gaps"};
    struct Case
    {
        Phrase phrase;
        bool allBuses;
        double fs;
        int block;
    };
    const Case cases[] = {
        {settingsInTheGaps, true, 48000.0, 256},     {settingsInTheGaps, false, 44100.0, 100},
        {settingsInTheGaps, true, 96000.0, 512},     {movingThroughTheGaps, true, 48000.0, 256},
        {movingThroughTheGaps, false, 44100.0, 100}, {movingThroughTheGaps, true, 192000.0, 1024},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.phrase.name << ", " << c.fs << " Hz, blocks of " << c.block
                      << (c.allBuses ? ", all buses" : ", main bus only"));
        const auto skipping = render (c.phrase.eventsFor, true, c.allBuses, c.fs, c.block, 12.0);
        const auto looping = render (c.phrase.eventsFor, false, c.allBuses, c.fs, c.block, 12.0);

        ASSERT_EQ (skipping.display.size(), looping.display.size());
        for (size_t i = 0; i < skipping.display.size(); ++i)
            ASSERT_EQ (std::memcmp (&skipping.display[i], &looping.display[i], sizeof (float)), 0)
                << "display value " << i % 6 << " after block " << i / 6 << ": "
                << skipping.display[i] << " against " << looping.display[i];

        // The gaps are long enough for most of their blocks to be at rest.
        EXPECT_GT (skipping.blocksAtRest, static_cast<int> (4.0 * c.fs / c.block));
        EXPECT_EQ (looping.blocksAtRest, 0);

        ASSERT_EQ (skipping.channels.size(), looping.channels.size());
        for (size_t ch = 0; ch < skipping.channels.size(); ++ch)
        {
            const auto& a = skipping.channels[ch];
            const auto& b = looping.channels[ch];
            ASSERT_EQ (a.size(), b.size());
            size_t firstDifference = a.size();
            for (size_t i = 0; i < a.size() && firstDifference == a.size(); ++i)
                if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                    firstDifference = i;
            EXPECT_EQ (firstDifference, a.size())
                << "channel " << ch << " differs first at sample " << firstDifference << " ("
                << a[std::min (firstDifference, a.size() - 1)] << " against "
                << b[std::min (firstDifference, b.size() - 1)] << ")";
            bool sounded = false;
            for (float x : a)
                sounded = sounded || x != 0.0f;
            EXPECT_TRUE (sounded) << "channel " << ch;
        }
    }
}
