// tolvakor_factory_levels: plays one bass phrase through every factory preset and measures how
// loud each one is, so the set can be level-matched; with --write it also trims each preset's
// output level toward the reference preset and rewrites the preset files under presets/factory.
//
// Loudness follows ITU-R BS.1770: K-weighted, momentary values over 400 ms windows every 100 ms,
// and the gated (absolute -70 LUFS, relative -10 LU) loudness of the whole phrase, which is what
// the matching uses. "Ceiling" is the share of samples at or above 0.95 (the soft-clip ceiling
// pressing), "peak" the largest sample.

#include "meters/LoudnessMeter.h"
#include "plugin/PluginProcessor.h"
#include "presets/AtomicFile.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/BlockRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Printed to stdout with exit code 0 for --help, and to stderr with exit code 2 for an argument
// main does not recognise.
const char* const usage = R"(usage: tolvakor_factory_levels [options]
  --write FOLDER     trim each preset's "outTrim" toward the reference and rewrite its file in
                     FOLDER (the source tree's presets/factory)
  --reference NAME   the preset whose loudness the others match (default: Bylines, kept as is)
  --wav FOLDER       also write each preset's rendering as a WAV file
  --rate HZ          sample rate (default: 48000)
)";

// Used both to prepare the processor and to cut the rendering into blocks, so the two agree.
constexpr int blockSize = 256;

// Time is kept in seconds from the start of the phrase, so phrase() does not depend on the sample
// rate; render() converts it to sample positions.
struct Event
{
    double seconds;
    juce::MidiMessage message;
};

// Two bars at 120 bpm, played twice: roots and fifths in the low register with an octave jump,
// a held note, staccato pairs and one legato step, at a mix of velocities.
std::vector<Event> phrase()
{
    // Start and length are in beats. Velocity is a float from 0 to 1, which selects the noteOn
    // overload that scales it to the MIDI range.
    struct Note
    {
        double beat, beats;
        int note;
        float velocity;
    };
    // A note that outlasts the next one's start makes a legato step: 28 begins at beat 4.0 and
    // lasts to 5.8, while 31 begins at 5.75, so they overlap by 0.05 beat, or 25 ms.
    const Note riff[] = {
        {0.0, 0.45, 33, 1.0f},  {0.5, 0.45, 33, 0.8f},  {1.0, 0.45, 45, 0.9f},
        {1.5, 0.9, 40, 0.85f},  {2.5, 0.45, 38, 0.8f},  {3.0, 0.95, 36, 0.9f},
        {4.0, 1.8, 28, 1.0f},   {5.75, 0.5, 31, 0.85f}, {6.25, 0.3, 43, 0.9f},
        {6.5, 0.45, 31, 0.75f}, {7.0, 0.45, 35, 0.9f},  {7.5, 0.45, 36, 0.8f},
    };
    const double secondsPerBeat = 0.5;
    std::vector<Event> events;
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        // A pass is 8 beats of 0.5 s, so the second one starts at 4.0 s.
        const double start = repeat * 8.0 * secondsPerBeat;
        for (const auto& n : riff)
        {
            const auto on = start + n.beat * secondsPerBeat;
            events.push_back ({on, juce::MidiMessage::noteOn (1, n.note, n.velocity)});
            events.push_back (
                {on + n.beats * secondsPerBeat, juce::MidiMessage::noteOff (1, n.note)});
        }
    }
    // Each note pushes its on and off together, so overlapping notes leave the list out of order.
    // The sort must be stable because of ties: the off of note 31 and the on of note 43 both fall
    // at beat 6.25, and keeping the insertion order releases the old note before the new one
    // starts.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.seconds < b.seconds; });
    return events;
}

// Builds a new processor for each call, so no voice, tail or filter state of one preset can leak
// into the measurement of the next.
juce::AudioBuffer<float> render (int program, double rate)
{
    PluginProcessor processor;
    processor.setCurrentProgram (program);
    // prepareToPlay does not itself store the rate and block size that the JUCE base class
    // reports, so they are set first.
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    const auto events = phrase();
    // Relies on the events being sorted, so that the last one is the latest. It is a note-off at
    // 7.975 s, and the extra second leaves room for the release: 8.975 s, or about 430,800 samples
    // at 48 kHz.
    const auto total = static_cast<int> ((events.back().seconds + 1.0) * rate);
    std::vector<tolvakor::testing::TimedMidi> messages;
    for (const auto& e : events)
        messages.push_back ({static_cast<int> (e.seconds * rate), e.message});

    juce::AudioBuffer<float> output (2, total);
    tolvakor::testing::renderInBlocks (
        processor, 2, total, blockSize, std::move (messages),
        [&output] (const juce::AudioBuffer<float>& block, int start, int length)
        {
            // The block is copied out by its start and length, since the total need not be a
            // multiple of the block size.
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, start, block, c, 0, length);
        });
    return output;
}

struct Measurement
{
    // The loudness fields start at -200 as a finite floor: integrated keeps it when no window
    // passes the absolute gate, as with silence, and the table can still print it.
    double integrated = -200.0, maxMomentary = -200.0, ceilingShare = 0.0, peak = 0.0;
};

// Works in two passes: first a weighted energy for every sample, then sums of those energies over
// overlapping windows. Peak and ceiling share come from the unweighted samples instead.
Measurement measure (const juce::AudioBuffer<float>& audio, double rate)
{
    Measurement m;
    const auto n = audio.getNumSamples();
    std::vector<double> power (static_cast<size_t> (n), 0.0);
    int atCeiling = 0;

    // The meters' own K-weighting, so the presets are matched by the loudness the editor shows.
    tolvakor::KWeighting weighting;
    weighting.design (rate);
    const auto* left = audio.getReadPointer (0);
    // Mono audio uses its only channel for both sides.
    const auto* right = audio.getReadPointer (std::min (1, audio.getNumChannels() - 1));
    // The weighting is a running filter, so samples must go through it once each and in order.
    // Feeding them one at a time keeps a separate energy per sample, which the overlapping windows
    // below can share.
    for (int i = 0; i < n; ++i)
        power[static_cast<size_t> (i)] = weighting.energy (left + i, right + i, 1);

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* x = audio.getReadPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const auto magnitude = std::abs (static_cast<double> (x[i]));
            m.peak = std::max (m.peak, magnitude);
            atCeiling += magnitude >= 0.95 ? 1 : 0;
        }
    }
    // The count covers both channels, so the divisor is two values per frame, matching the stereo
    // buffer from render().
    m.ceilingShare = static_cast<double> (atCeiling) / (2.0 * n);

    // At 48 kHz the window is 19,200 samples and the hop 4,800, so neighbouring windows share
    // three quarters of their samples. The loop takes whole windows only; a remainder at the end
    // that cannot fill one is left out.
    const auto window = static_cast<int> (0.4 * rate), hop = static_cast<int> (0.1 * rate);
    std::vector<double> blocks;
    for (int start = 0; start + window <= n; start += hop)
    {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum += power[static_cast<size_t> (i)];
        const auto meanSquare = sum / window;
        blocks.push_back (meanSquare);
        m.maxMomentary = std::max (m.maxMomentary, tolvakor::loudnessOf (meanSquare));
    }

    // Averages energies, not loudness values: windows at -10 and -20 LUFS average to about -12.6,
    // not -15. Returns 0 when no window is above the threshold, which the caller uses as the sign
    // of silence.
    auto gatedMean = [&] (double threshold)
    {
        double sum = 0.0;
        int count = 0;
        for (auto b : blocks)
            if (tolvakor::loudnessOf (b) > threshold)
                sum += b, ++count;
        return count > 0 ? sum / count : 0.0;
    };
    const auto absolute = gatedMean (-70.0);
    if (absolute > 0.0)
    {
        // The second threshold follows from the first mean: a mean of -12 LUFS gives -22, which
        // drops the pauses and quiet tails. The loudest window is never below the mean, so at
        // least one window passes and the result is above zero.
        const auto relative = gatedMean (tolvakor::loudnessOf (absolute) - 10.0);
        m.integrated = tolvakor::loudnessOf (relative);
    }
    return m;
}

// Returns the first setting with this id, or 0 when the preset does not store it.
float storedValue (const tolvakor::presets::Preset& preset, const char* id)
{
    for (const auto& s : preset.settings)
        if (s.id == id)
            return s.value;
    return 0.0f;
}

// Rewrites one preset file with a new output trim, through the preset library's own tidy rule
// and the framework's XML writer, so the file keeps the exact form of a written preset; the file
// is replaced whole or not at all.
bool rewriteTrim (const juce::File& file, float trimDb,
                  const juce::AudioProcessorValueTreeState& state)
{
    auto root = tolvakor::presets::parseText (file.loadFileAsString());
    if (root == nullptr || root->getFirstChildElement() == nullptr)
        return false;
    // The parameter elements are expected under the root's first child; an unparsable file or a
    // root without children has already returned false, leaving the file untouched.
    auto* parameters = root->getFirstChildElement();
    for (auto* param : parameters->getChildIterator())
        if (param->getStringAttribute ("id") == "outTrim")
            param->setAttribute ("value", juce::String (trimDb));
    // Must follow the change above, so that the new trim is tidied along with the other values
    // before writing.
    tolvakor::presets::tidyValues (*parameters, state);
    return tolvakor::presets::replaceFileAtomically (file, root->toString());
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE's message manager must exist while processors do. Declared first, it is destroyed last.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::String writeFolder, wavFolder, reference ("Bylines");
    double rate = 48000.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Takes the following argument and advances i, so the loop does not read an option's value
        // as another option.
        auto next = [&]() -> juce::String
        { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--write")
            writeFolder = next();
        else if (arg == "--wav")
            wavFolder = next();
        else if (arg == "--reference")
            reference = next();
        else if (arg == "--rate")
            rate = next().getDoubleValue();
        else
        {
            std::fputs (usage, arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 2;
        }
    }

    const auto& presets = tolvakor::presets::factory();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Indexed like the preset list, whose index is also the program number given to render().
    std::vector<Measurement> results (presets.size());
    int referenceIndex = -1;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto audio = render (static_cast<int> (i), rate);
        results[i] = measure (audio, rate);
        if (presets[i].name == reference)
            referenceIndex = static_cast<int> (i);

        if (wavFolder.isNotEmpty())
        {
            auto file = cwd.getChildFile (wavFolder).getChildFile (
                juce::String (i).paddedLeft ('0', 2) + " " + presets[i].name + ".wav");
            file.getParentDirectory().createDirectory();
            // FileOutputStream appends to an existing file, so an earlier rendering has to be
            // removed first.
            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            // The writer owns the stream and completes the file when it is destroyed at the end of
            // this scope.
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
    }

    // Checked only after the loop, because the name is looked up while the presets are rendered.
    if (referenceIndex < 0)
    {
        std::fprintf (stderr, "no factory preset named %s\n", reference.toRawUTF8());
        return 2;
    }

    const auto target = results[static_cast<size_t> (referenceIndex)].integrated;
    // The limits start far outside any real loudness, so the first preset counted replaces them.
    double lowest = 1e9, highest = -1e9, lowestMomentary = 1e9, highestMomentary = -1e9;
    std::printf ("%-3s %-20s %9s %9s %8s %7s %7s\n", "#", "preset", "LUFS", "max M", "ceiling",
                 "peak", "trim");
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The row is printed before the skip below, so preset 0 appears in the table but not in
        // the spreads.
        const auto& r = results[i];
        std::printf ("%-3zu %-20s %9.2f %9.2f %7.2f%% %7.3f %7.1f\n", i,
                     presets[i].name.toRawUTF8(), r.integrated, r.maxMomentary,
                     100.0 * r.ceilingShare, r.peak,
                     static_cast<double> (storedValue (presets[i], "outTrim")));
        if (i == 0)
            continue; // "Init" is the plain default, not a designed sound
        lowest = std::min (lowest, r.integrated);
        highest = std::max (highest, r.integrated);
        lowestMomentary = std::min (lowestMomentary, r.maxMomentary);
        highestMomentary = std::max (highestMomentary, r.maxMomentary);
    }
    std::printf ("built-in presets: loudness %.2f .. %.2f LUFS (spread %.2f LU), max momentary "
                 "%.2f .. %.2f (spread %.2f LU)\n",
                 lowest, highest, highest - lowest, lowestMomentary, highestMomentary,
                 highestMomentary - lowestMomentary);

    if (writeFolder.isEmpty())
        return 0;

    PluginProcessor processor; // only for the parameter ranges that tidy the values
    const auto folder = cwd.getChildFile (writeFolder);
    // Starts at 1, so preset 0 is never rewritten.
    for (size_t i = 1; i < presets.size(); ++i)
    {
        if (static_cast<int> (i) == referenceIndex)
            continue;
        const auto trim = storedValue (presets[i], "outTrim");
        // The measured loudness already includes the stored trim, so the difference is added to
        // it. With a target of -14 LUFS, a preset at -16.5 with a trim of -1 gets +1.5. The result
        // is held between -24 and +6 dB, so a very quiet preset can stay below the target.
        const auto wanted =
            juce::jlimit (-24.0f, 6.0f, trim + static_cast<float> (target - results[i].integrated));
        // A preset without a folder lies directly in FOLDER.
        const auto file = folder.getChildFile (presets[i].folder.isEmpty()
                                                   ? presets[i].fileName
                                                   : presets[i].folder + "/" + presets[i].fileName);
        if (!rewriteTrim (file, wanted, processor.apvts))
        {
            std::fprintf (stderr, "cannot rewrite %s\n", file.getFullPathName().toRawUTF8());
            // Stops at the first failure; files rewritten before it keep their new trims.
            return 1;
        }
    }
    std::printf ("rewrote the trims toward %.2f LUFS; rebuild and run again to check\n", target);
    return 0;
}
