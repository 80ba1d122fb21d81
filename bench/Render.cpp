// tolvakor_render: renders MIDI through the synthesiser offline and measures how fast.
//
// It plays a built-in bass phrase (or a standard MIDI file) through the plug-in's processor
// block by block, as a host would, writes the main output to a WAV file and prints the
// real-time factor (seconds of audio per second of CPU time of the rendering thread) and the
// worst block's time as a fraction of the block's duration.

#include "plugin/PluginProcessor.h"
#include "support/BlockRender.h"
#include "support/WorstCase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
// Printed to stdout for --help and to stderr for a bad argument. The defaults named here are the
// initial values of main's variables, so the two must change together. The order notes beside
// --set and --worst-case come from configure, which applies settings in its own fixed sequence
// whatever their order on the command line.
const char* const usage = R"(usage: tolvakor_render [options]
  --out FILE         WAV file to write (default: tolvakor_render.wav)
  --rate HZ          sample rate (default: 48000)
  --block N          block size in samples (default: 256)
  --seconds S        length of the built-in phrase, repeated to fill it (default: 16)
  --midi FILE        play a standard MIDI file instead of the built-in phrase
  --preset FILE      load parameter values from a preset file (.tolvakor)
  --set ID=VALUE     set one parameter in its own units (may be repeated; after --preset)
  --worst-case       7 unison voices, every modulation depth on, stereo chorus, widener 10 ms,
                     knock and drop on, Track cleanup (applied before --set)
  --bpm B            tempo the host reports (default: 120)
  --passes N         render N times; speed from the fastest pass, each block at its fastest
  --target T         the drask bank's instruction set at most: baseline, avx2 or avx512
                     (default: the best the CPU has), or reference for the scalar chains
  --release-tail     instead of the phrase: one note held for 1 s with a 2 s release, then
                     silence to the end; prints the block time of every second, which must
                     not grow once the voice has gone quiet
)";

// Counts only the calling thread's processor time, so the waits and the work of other threads stay
// out of it. A single reading means little by itself; renderPass uses the difference between two.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) * 1e-9;
}

// A host transport that plays from bar 1 at a fixed tempo.
class SteadyPlayHead final : public juce::AudioPlayHead
{
public:
    // Must equal the rate the processor is prepared with, or the seconds and beats derived from
    // samplePosition drift from the audio.
    double bpm = 120.0, rate = 48000.0;
    // First sample of the block about to be rendered. renderPass moves it before each block, and
    // it stands still while the block is processed.
    juce::int64 samplePosition = 0;

    // Seconds and quarter notes are both derived from samplePosition, so the three can't disagree.
    // At 48000 Hz and 120 bpm, sample 48000 is 1.0 s and quarter note 2.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        const double seconds = double (samplePosition) / rate;
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (seconds * bpm / 60.0);
        return info;
    }
};

struct TimedMessage
{
    // Measured from the start of the render; renderPass turns it into a sample index.
    double seconds;
    juce::MidiMessage message;
};

// A two-bar bass riff: repeated roots, a legato run that glides, an octave jump, a held note
// bent down and back, the mod wheel sweeping up and down each repetition.
std::vector<TimedMessage> builtInPhrase (double lengthSeconds, double bpm)
{
    struct Note
    {
        // Start within the riff and length, both in beats, so the riff scales with the tempo.
        double beat, beats;
        int note;
        float velocity;
    };
    // A note glides where it starts before the previous one ends: note 45 lasts from beat 1.0 to
    // 1.9, while 43 enters at 1.75. The last note ends at 7.95, inside the eight beats after which
    // the riff repeats.
    const Note riff[] = {
        {0.0, 0.4, 33, 1.0f},  {0.5, 0.4, 33, 0.6f},   {1.0, 0.9, 45, 0.9f},  {1.75, 0.6, 43, 0.7f},
        {2.25, 0.6, 40, 0.7f}, {2.75, 0.5, 38, 0.8f},  {3.5, 0.45, 36, 0.5f}, {4.0, 1.4, 28, 1.0f},
        {5.5, 0.25, 40, 0.9f}, {5.75, 0.25, 52, 0.9f}, {6.0, 0.45, 31, 0.8f}, {6.5, 0.45, 31, 0.5f},
        {7.0, 0.3, 43, 1.0f},  {7.5, 0.45, 35, 0.7f},
    };
    const double secondsPerBeat = 60.0 / bpm;
    const double riffSeconds = 8.0 * secondsPerBeat;
    std::vector<TimedMessage> events;
    // Only whole riffs are added. At 120 bpm a riff takes 4 s, so 16 s holds four, starting at 0,
    // 4, 8 and 12. The 1e-9 keeps rounding in the sum from dropping a last riff that fits exactly.
    // A length below one riff gives an empty list, which main rejects.
    for (double start = 0.0; start + riffSeconds <= lengthSeconds + 1e-9; start += riffSeconds)
    {
        for (const auto& n : riff)
        {
            const double on = start + n.beat * secondsPerBeat;
            events.push_back ({on, juce::MidiMessage::noteOn (1, n.note, n.velocity)});
            events.push_back (
                {on + n.beats * secondsPerBeat, juce::MidiMessage::noteOff (1, n.note)});
        }
        // A triangle in 32 steps over the riff: step 8 sends 63 (63.5 cut to an integer), step 16
        // the peak of 127 and step 32 sends 0.
        for (int step = 0; step <= 32; ++step)
        {
            const double t = start + step * riffSeconds / 32.0;
            const int wheel = int (127.0 * (step <= 16 ? step / 16.0 : (32 - step) / 16.0));
            events.push_back ({t, juce::MidiMessage::controllerEvent (1, 1, wheel)});
        }
        // The bend spans beats 4.0 to 5.4, exactly the long note 28. Half a sine shapes it: step 0
        // sends the centre, 8192, and step 8 the lowest point, 4096, which is half of the downward
        // range.
        for (int step = 0; step <= 16; ++step)
        {
            const double t = start + (4.0 + step * 1.4 / 16.0) * secondsPerBeat;
            const double depth = std::sin (juce::MathConstants<double>::pi * step / 16.0);
            events.push_back ({t, juce::MidiMessage::pitchWheel (1, int (8192 - 4096 * depth))});
        }
    }
    // Notes, wheel and bend were added group by group and have to be merged by time. The stable
    // sort keeps events of equal time in the order they were added.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedMessage& a, const TimedMessage& b)
                      { return a.seconds < b.seconds; });
    return events;
}

// One low note with the wheel up, held for a second and released.
std::vector<TimedMessage> releaseTail()
{
    return {{0.0, juce::MidiMessage::noteOn (1, 33, 1.0f)},
            {0.0, juce::MidiMessage::controllerEvent (1, 1, 100)},
            {1.0, juce::MidiMessage::noteOff (1, 33)}};
}

// Appends every track's events to the list, timed in seconds. False means that the file could not
// be opened or parsed; a valid file without playable events still returns true.
bool readMidiFile (const juce::File& file, std::vector<TimedMessage>& events)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (!stream.openedOk() || !midiFile.readFrom (stream))
        return false;
    // Has to come before the timestamps are read, which are in ticks until then. It also needs the
    // tempo events, which the loop below leaves out as meta events.
    midiFile.convertTimestampTicksToSeconds();
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack (t))
            if (!holder->message.isMetaEvent())
                events.push_back ({holder->message.getTimeStamp(), holder->message});
    // Merges the tracks into one timeline; events at the same time stay in track order.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedMessage& a, const TimedMessage& b)
                      { return a.seconds < b.seconds; });
    return true;
}

// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. Returns false, changing nothing, if the id is unknown.
bool setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

// Applies the PARAM elements found at any depth of the XML. Ids the processor doesn't know are
// skipped, and parameters the file doesn't name keep their values. One known parameter is enough
// for success, so a false result means that nothing was changed.
bool loadPreset (PluginProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > 1048576)
        return false;
    const auto text = file.loadFileAsString();
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return false;
    const auto root = juce::parseXML (text);
    if (root == nullptr)
        return false;
    int found = 0;
    // A std::function rather than a plain lambda, because it calls itself by name for the child
    // elements.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        if (e.getTagName().equalsIgnoreCase ("PARAM") && e.hasAttribute ("id") &&
            e.hasAttribute ("value"))
            found += setParameter (processor, e.getStringAttribute ("id"),
                                   float (e.getDoubleAttribute ("value")))
                         ? 1
                         : 0;
        for (auto* child : e.getChildIterator())
            visit (*child);
    };
    visit (*root);
    return found > 0;
}

// Filled once by main from the command line and applied again to the new processor of each pass.
struct Settings
{
    juce::String presetPath;
    bool worstCase = false;
    bool releaseTail = false;
    // Raw ID=VALUE texts in the order given; for a repeated id the last one wins.
    juce::StringArray sets;
    // Empty leaves the choice of instruction set to the synth.
    juce::String target;
};

// Sets the processor's parameters as the command line asks; false (with a message) on failure.
bool configure (PluginProcessor& processor, const Settings& settings)
{
    // The order of the steps decides which setting wins: the preset comes first, then the worst
    // case, then the release times, and the --set values last, so that they can override all of
    // the others.
    if (settings.presetPath.isNotEmpty() &&
        !loadPreset (processor,
                     juce::File::getCurrentWorkingDirectory().getChildFile (settings.presetPath)))
    {
        std::fprintf (stderr, "cannot read preset %s\n", settings.presetPath.toRawUTF8());
        return false;
    }
    if (settings.worstCase)
        tolvakor::testing::applyWorstCase (processor.apvts);
    using Target = tolvakor::DraskBank::Target;
    if (settings.target == "reference")
        processor.synth.referenceChains = true;
    else if (settings.target == "baseline")
        processor.synth.instructionSetLimit = Target::baseline;
    else if (settings.target == "avx2")
        processor.synth.instructionSetLimit = Target::avx2;
    else if (settings.target == "avx512")
        processor.synth.instructionSetLimit = Target::avx512;
    else if (settings.target.isNotEmpty())
    {
        std::fprintf (stderr, "unknown target %s\n", settings.target.toRawUTF8());
        return false;
    }
    if (settings.releaseTail)
    {
        setParameter (processor, "ampRelease", 2000.0f);
        setParameter (processor, "subRelOfs", 300.0f);
        setParameter (processor, "envRelease", 2000.0f);
    }
    for (const auto& s : settings.sets)
    {
        const auto id = s.upToFirstOccurrenceOf ("=", false, false);
        // A --set at the end of the command line arrives here as an empty text and is refused for
        // want of an equals sign.
        if (!s.contains ("=") ||
            !setParameter (processor, id,
                           s.fromFirstOccurrenceOf ("=", false, false).getFloatValue()))
        {
            std::fprintf (stderr, "unknown parameter setting %s\n", s.toRawUTF8());
            return false;
        }
    }
    return true;
}

// One pass: a fresh processor renders the whole input; returns the thread CPU seconds and the
// wall-clock seconds of every block.
bool renderPass (const Settings& settings, const std::vector<TimedMessage>& events, double rate,
                 int blockSize, double bpm, juce::AudioBuffer<float>& output,
                 std::vector<double>& blockCpu, std::vector<double>& blockWall)
{
    // Built anew for each pass so that no voice, tail or smoothing state carries over; otherwise
    // the passes would not do the same work and their times could not be compared.
    PluginProcessor processor;
    if (!configure (processor, settings))
        return false;

    // The processor holds only a pointer to this object, so it has to live until the last block is
    // rendered.
    SteadyPlayHead playHead;
    playHead.bpm = bpm;
    playHead.rate = rate;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::vector<tolvakor::testing::TimedMidi> messages;
    messages.reserve (events.size());
    // Seconds become sample indices, cut to whole samples: 0.5 s at 48000 Hz is sample 24000.
    for (const auto& e : events)
        messages.push_back (
            {static_cast<int> (static_cast<juce::int64> (e.seconds * rate)), e.message});

    // One entry is added per block, so index b stands for the block starting at b * blockSize.
    // Main relies on this to find a block's length and time.
    blockCpu.clear();
    blockWall.clear();
    juce::int64 wallStart = 0;
    double cpuStart = 0.0;
    tolvakor::testing::renderInBlocks (
        processor, 2, output.getNumSamples(), blockSize, std::move (messages),
        [&] (int start, int)
        {
            // The position is set before the clocks are read, and the wall clock is started
            // outside the CPU clock, so the wall time encloses the CPU time.
            playHead.samplePosition = start;
            wallStart = juce::Time::getHighResolutionTicks();
            cpuStart = threadCpuSeconds();
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int length)
        {
            // Both clocks are read before the copy below, which keeps the copying out of the
            // block's time.
            blockCpu.push_back (threadCpuSeconds() - cpuStart);
            blockWall.push_back (juce::Time::highResolutionTicksToSeconds (
                juce::Time::getHighResolutionTicks() - wallStart));
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, start, block, c, 0, length);
        });
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String outPath ("tolvakor_render.wav"), midiPath;
    double rate = 48000.0, seconds = 16.0, bpm = 120.0;
    int blockSize = 256, passes = 1;
    Settings settings;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Takes the following argument and moves i past it. If there is none it returns an empty
        // text, which reads as 0 for a number, so a trailing --rate fails the range check after
        // the loop.
        auto next = [&]() -> juce::String
        { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--out")
            outPath = next();
        else if (arg == "--rate")
            rate = next().getDoubleValue();
        else if (arg == "--block")
            blockSize = next().getIntValue();
        else if (arg == "--seconds")
            seconds = next().getDoubleValue();
        else if (arg == "--midi")
            midiPath = next();
        else if (arg == "--preset")
            settings.presetPath = next();
        else if (arg == "--set")
            settings.sets.add (next());
        else if (arg == "--worst-case")
            settings.worstCase = true;
        else if (arg == "--bpm")
            bpm = next().getDoubleValue();
        else if (arg == "--release-tail")
            settings.releaseTail = true;
        else if (arg == "--target")
            settings.target = next();
        else if (arg == "--passes")
            passes = next().getIntValue();
        else
        {
            std::fputs (usage, arg == "--help" ? stdout : stderr);
            // Exit codes: 2 for bad arguments or settings, 1 for a MIDI file that can't be read or
            // output that can't be written.
            return arg == "--help" ? 0 : 2;
        }
    }
    // Written as !(x > 0.0) so that NaN is refused as well, which x <= 0.0 would let through.
    if (!(rate > 0.0) || blockSize < 1 || !(seconds > 0.0) || !(bpm > 0.0) || passes < 1)
    {
        std::fputs (usage, stderr);
        return 2;
    }

    std::vector<TimedMessage> events;
    if (midiPath.isNotEmpty())
    {
        if (!readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath),
                           events))
        {
            std::fprintf (stderr, "cannot read MIDI file %s\n", midiPath.toRawUTF8());
            return 1;
        }
        // The file sets the length and --seconds is ignored: a last event at 10 s gives 12 s of
        // audio, a file without events 2 s.
        seconds = (events.empty() ? 0.0 : events.back().seconds) + 2.0; // room for the release
    }
    else if (settings.releaseTail)
    {
        events = releaseTail();
    }
    else
    {
        events = builtInPhrase (seconds, bpm);
        // The phrase repeats whole riffs only: a shorter render would be silence, and two
        // silent renders compare equal whatever the engine does.
        if (events.empty())
        {
            std::fprintf (stderr,
                          "--seconds %g is shorter than one riff of the phrase (%g s at %g bpm): "
                          "no note would sound\n",
                          seconds, 8.0 * 60.0 / bpm, bpm);
            return 2;
        }
    }

    // Limited while still a double, because converting a value beyond the range of int is
    // undefined.
    const auto totalSamples = std::min<double> (seconds * rate, std::numeric_limits<int>::max());
    // Shared by all passes, each writing over the one before, so the WAV file and the peak come
    // from the last pass.
    juce::AudioBuffer<float> output (2, int (totalSamples));

    // Several passes over the same input: the real-time factor is the fastest pass's, and each
    // block's time is its fastest over the passes, so that a block that is slow only because
    // the machine was busy at that moment does not count as the engine's worst.
    double bestCpuTotal = 0.0;
    std::vector<double> blockCpu, blockWall, minCpu, minWall;
    for (int pass = 0; pass < passes; ++pass)
    {
        if (!renderPass (settings, events, rate, blockSize, bpm, output, blockCpu, blockWall))
            return 2;
        double cpuTotal = 0.0;
        for (double c : blockCpu)
            cpuTotal += c;
        // The total belongs to one whole pass and is not the sum of the block minima. Passes with
        // block times 2, 5 and 3, 1 give a best total of 4, while the minima are 2 and 1.
        if (pass == 0 || cpuTotal < bestCpuTotal)
            bestCpuTotal = cpuTotal;
        if (pass == 0)
        {
            minCpu = blockCpu;
            minWall = blockWall;
        }
        for (size_t b = 0; b < blockCpu.size(); ++b)
        {
            minCpu[b] = std::min (minCpu[b], blockCpu[b]);
            minWall[b] = std::min (minWall[b], blockWall[b]);
        }
    }

    double worstCpu = 0.0, worstWall = 0.0;
    size_t worstCpuBlock = 0;
    for (size_t b = 0; b < minCpu.size(); ++b)
    {
        // The last block may be short: 1000 samples in blocks of 256 leave 232 for block 3.
        // Dividing by the full block's duration would make it look faster than it was.
        const int len = std::min (blockSize, output.getNumSamples() - int (b) * blockSize);
        const double blockSeconds = len / rate;
        if (minCpu[b] / blockSeconds > worstCpu)
        {
            worstCpu = minCpu[b] / blockSeconds;
            worstCpuBlock = b;
        }
        // Found independently of the CPU figure, so it may come from a different block; the time
        // printed in the summary is that of the CPU one.
        worstWall = std::max (worstWall, minWall[b] / blockSeconds);
    }

    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    // A FileOutputStream opens an existing file at its end, so without this the new WAV data would
    // follow the old.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outFile), rate, 2, 32, {}, 0));
    if (writer == nullptr ||
        !writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
    {
        std::fprintf (stderr, "cannot write %s\n", outFile.getFullPathName().toRawUTF8());
        return 1;
    }
    // Destroying the writer completes the WAV header and closes the file before the summary
    // reports it.
    writer.reset();

    // Taken from the samples rendered, not from the seconds asked for, which may have been cut to
    // whole samples or limited.
    const double audioSeconds = output.getNumSamples() / rate;
    std::printf ("rendered %.2f s at %.0f Hz in blocks of %d, %d pass(es): %s\n", audioSeconds,
                 rate, blockSize, passes, outFile.getFullPathName().toRawUTF8());
    std::printf ("peak %.3f, CPU %.3f s (fastest pass)\n",
                 double (output.getMagnitude (0, output.getNumSamples())), bestCpuTotal);
    std::printf ("real-time factor %.1f (seconds of audio per second of CPU)\n",
                 bestCpuTotal > 0.0 ? audioSeconds / bestCpuTotal : 0.0);
    std::printf ("worst block %.4f of its duration (CPU, the block at %.3f s), %.4f (wall clock)\n",
                 worstCpu, double (worstCpuBlock) * blockSize / rate, worstWall);
    if (settings.releaseTail)
    {
        // CPU seconds spent on each second of audio, that is the fraction of real time.
        std::vector<double> perSecond (size_t (audioSeconds) + 1, 0.0);
        // A block counts wholly towards the second in which it starts. At 48000 Hz with blocks of
        // 256, block 187 starts at 0.997 s and goes to second 0, block 188 at 1.003 s to second 1.
        for (size_t b = 0; b < minCpu.size(); ++b)
            perSecond[std::min (perSecond.size() - 1, size_t (double (b) * blockSize / rate))] +=
                minCpu[b];
        std::printf ("block time per second of audio, as a fraction of real time:");
        // The last slot is left out, since it holds only the part of a second beyond the whole
        // ones: 3.5 s of audio has four slots and prints three. A partial second would look
        // cheaper than the rest.
        for (size_t i = 0; i + 1 < perSecond.size(); ++i)
            std::printf (" %.4f", perSecond[i]);
        std::printf ("\n");
    }
    return 0;
}
