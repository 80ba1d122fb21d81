#include "plugin/PluginProcessor.h"

#include "presets/AppData.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Index of each parameter in the layout (and in rawValues).
enum ParameterIndex
{
    pMode,
    pGlideTime,
    pGlideLegato,
    pBendRange,
    pVelocity,
    pDraskPos,
    pDraskLevel,
    pSubWave,
    pSubOct,
    pSubLevel,
    pSubDrive,
    pSubRelOfs,
    pDraskDrop,
    pDraskDropMs,
    pCutoffSemis,
    pKeytrack,
    pRes,
    pFltDrive,
    pLfoRate,
    pLfoSync,
    pLfoDiv,
    pLfoTrigger,
    pLfoShape,
    pEnvAttack,
    pEnvDecay,
    pEnvSustain,
    pEnvRelease,
    pLfoToPos,
    pLfoToCut,
    pLfoToRes,
    pLfoToDrv,
    pEnvToPos,
    pEnvToCut,
    pEnvToRes,
    pEnvToDrv,
    pWheelToPos,
    pWheelToCut,
    pWheelToRes,
    pWheelToDrv,
    pShapeFlavor,
    pShapeDrive,
    pShapeBias,
    pShapeMix,
    pCleanupMode,
    pCleanupHz,
    pUniVoices,
    pUniDetune,
    pUniSpread,
    pChorusOn,
    pChorusStereo,
    pChorusRate,
    pChorusDepth,
    pChorusMix,
    pHaasMs,
    pHaasLevel,
    pTiltSubDb,
    pTiltDraskDb,
    pTiltPivot,
    pAmpAttack,
    pAmpDecay,
    pAmpSustain,
    pAmpRelease,
    pKnock,
    pOutTrim,
    pSoftClipOn
};
static_assert (pSoftClipOn + 1 == tolvakor::parameters::numParameters);

// The smoothed parameters, in smoother order, with the factor that turns percent into 0..1.
struct SmoothedParameter
{
    int index;
    double scale;
};

constexpr SmoothedParameter smoothed[34] = {
    {pCutoffSemis, 1.0}, {pKeytrack, 0.01},  {pRes, 0.01},         {pFltDrive, 1.0},
    {pLfoToPos, 0.01},   {pLfoToCut, 1.0},   {pLfoToRes, 0.01},    {pLfoToDrv, 0.01},
    {pEnvToPos, 0.01},   {pEnvToCut, 1.0},   {pEnvToRes, 0.01},    {pEnvToDrv, 0.01},
    {pWheelToPos, 0.01}, {pWheelToCut, 1.0}, {pWheelToRes, 0.01},  {pWheelToDrv, 0.01},
    {pShapeDrive, 1.0},  {pShapeBias, 0.01}, {pShapeMix, 0.01},    {pSubLevel, 1.0},
    {pDraskLevel, 1.0},  {pSubDrive, 0.01},  {pDraskPos, 0.01},    {pOutTrim, 1.0},
    {pUniDetune, 1.0},   {pUniSpread, 0.01}, {pChorusDepth, 0.01}, {pChorusMix, 0.01},
    {pHaasMs, 1.0},      {pHaasLevel, 0.01}, {pTiltSubDb, 1.0},    {pTiltDraskDb, 1.0},
    {pKnock, 0.01},      {pDraskDrop, 1.0},
};

// The drask chain's two cascaded half-band stages delay by 72 samples; everything else is
// delayed to match, and the host is told.
constexpr int kLatencySamples = 72;

// Largest MIDI event that a juce::MidiMessage holds without going to the heap.
constexpr int kLargestInlineMidiEvent = 8;

// The rate an unprepared processor renders at.
constexpr double kDefaultRate = 48000.0;

// A stereo bus gets left and right; a one-channel bus their average. A channel the host's
// buffer does not have (null) is skipped.
inline void writeStereoBus (float* left, float* right, int busChannels, int i, double l,
                            double r) noexcept
{
    if (busChannels == 1)
    {
        if (left != nullptr)
            left[i] = static_cast<float> ((l + r) * 0.5);
        return;
    }
    if (left != nullptr)
        left[i] = static_cast<float> (l);
    if (right != nullptr)
        right[i] = static_cast<float> (r);
}

// Where the buses sit in the host's buffer: main first, then drask, then sub. A channel the
// buffer does not have is skipped.
class OutputBuses
{
public:
    OutputBuses (juce::AudioBuffer<float>& buffer, int mainCount, int draskCount, int subCount)
        : mainChannels (mainCount)
        , draskChannels (draskCount)
    {
        const int numChannels = buffer.getNumChannels();
        auto channel = [&buffer, numChannels] (int index) -> float*
        { return index < numChannels ? buffer.getWritePointer (index) : nullptr; };
        mainL = mainChannels >= 1 ? channel (0) : nullptr;
        mainR = mainChannels >= 2 ? channel (1) : nullptr;
        draskL = draskChannels >= 1 ? channel (mainChannels) : nullptr;
        draskR = draskChannels >= 2 ? channel (mainChannels + 1) : nullptr;
        const int subFirst = mainChannels + draskChannels;
        for (int c = subFirst; c < subFirst + subCount && c < numChannels && numSub < 2; ++c)
            sub[static_cast<size_t> (numSub++)] = buffer.getWritePointer (c);
    }

    void write (int i, const tolvakor::SynthOutput& out) noexcept
    {
        writeStereoBus (mainL, mainR, mainChannels, i, out.mainLeft, out.mainRight);
        writeStereoBus (draskL, draskR, draskChannels, i, out.draskLeft, out.draskRight);
        for (int c = 0; c < numSub; ++c)
            sub[static_cast<size_t> (c)][i] = static_cast<float> (out.sub);
    }

private:
    int mainChannels, draskChannels;
    float* mainL = nullptr;
    float* mainR = nullptr;
    float* draskL = nullptr;
    float* draskR = nullptr;
    std::array<float*, 2> sub {};
    int numSub = 0;
};

// The two path stems on their way to the meter feed, handed over in runs of 64 samples.
class StemRun
{
public:
    void add (const tolvakor::SynthOutput& out, MeterFeed& feed) noexcept
    {
        subStems[static_cast<size_t> (count)] = static_cast<float> (out.subStem);
        draskStems[static_cast<size_t> (count)] = static_cast<float> (out.draskStem);
        if (++count == static_cast<int> (subStems.size()))
            flush (feed);
    }

    void flush (MeterFeed& feed) noexcept
    {
        if (count > 0)
            feed.pushStems (subStems.data(), draskStems.data(), count);
        count = 0;
    }

private:
    std::array<float, 64> subStems {}, draskStems {};
    int count = 0;
};

// The block's MIDI events, each played at its own sample. Events stamped before the block are
// never played.
class MidiCursor
{
public:
    explicit MidiCursor (const juce::MidiBuffer& midi)
        : next (midi.findNextSamplePosition (0))
        , end (midi.cend())
    {
    }

    void playUpTo (int sample, PluginProcessor& processor)
    {
        while (next != end && (*next).samplePosition <= sample)
            play (*next++, processor);
    }

    // An event is to be played before `sample`.
    bool anyBefore (int sample) const { return next != end && (*next).samplePosition < sample; }

    void playRest (PluginProcessor& processor)
    {
        while (next != end)
            play (*next++, processor);
    }

private:
    static void play (const juce::MidiMessageMetadata& event, PluginProcessor& processor)
    {
        // Longer events (system exclusive) would need the heap, and none of them plays a note.
        if (event.numBytes < 1 || event.numBytes > kLargestInlineMidiEvent)
            return;
        processor.handleMidi (juce::MidiMessage (event.data, event.numBytes, event.samplePosition));
    }

    juce::MidiBufferIterator next, end;
};
} // namespace

juce::AudioProcessor::BusesProperties PluginProcessor::busLayout()
{
    return BusesProperties()
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Drask", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Sub", juce::AudioChannelSet::stereo(), false);
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (busLayout())
    , apvts (*this, nullptr, "TOLVAKOR", tolvakor::parameters::createLayout())
    , presetManager (apvts, tolvakor::appData::directory().getChildFile ("Presets"))
{
    meterFeed.start();

    for (auto& value : modDisplay)
        value.store (0.0f, std::memory_order_relaxed);

    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        rawValues[i] = apvts.getRawParameterValue (tolvakor::parameters::allIds[i]);
        if (auto* parameter = apvts.getParameter (tolvakor::parameters::allIds[i]))
            rawDefaults[i] = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    wavetable.build();

    // A host may render before it prepares: everything stands ready for 48 kHz already, while
    // preparedRate stays 0 so that the first preparation still counts as a change.
    setUpForRate (kDefaultRate);
    followBusLayout();
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "Tolvakor"; }

void PluginProcessor::readParameters (RawBlock& raw) const noexcept
{
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const float v = rawValues[i] != nullptr ? rawValues[i]->load (std::memory_order_relaxed)
                                                : rawDefaults[i];
        raw[i] = std::isfinite (v) ? v : rawDefaults[i];
    }
}

void PluginProcessor::setUpForRate (double fs)
{
    RawBlock raw;
    readParameters (raw);
    auto param = [&raw] (int index)
    { return static_cast<double> (raw[static_cast<size_t> (index)]); };

    // The cleanup filter and the tilt start from the settings in force now.
    synth.setPostChainSettings (param (pCleanupMode) < 0.5, param (pCleanupHz),
                                param (pChorusOn) > 0.5, param (pChorusStereo) > 0.5,
                                std::max (0.0, param (pChorusRate)), param (pTiltPivot),
                                param (pSoftClipOn) > 0.5);
    // The knock's coefficients are made for the amount in force now, so that a note on the very
    // first sample after the preparation already knocks.
    synth.setKnockAmount (param (pKnock) * 0.01);
    synth.prepare (fs, wavetable);

    meterFeed.sampleRate.store (fs, std::memory_order_relaxed);
    meterFeed.notify();

    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        auto& s = smoothers[i];
        s.setRateAndTime (fs, 20.0);
        s.snapTo (static_cast<double> (raw[static_cast<size_t> (smoothed[i].index)]) *
                  smoothed[i].scale);
    }
}

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    setLatencySamples (kLatencySamples);
    followBusLayout();

    // A rate of 0, a negative one or one that is not a number would poison every coefficient;
    // keep the rate the engine has.
    if (!std::isfinite (sampleRate) || sampleRate <= 0.0)
        return;
    if (sampleRate == preparedRate)
        return;

    preparedRate = sampleRate;
    setUpForRate (sampleRate);
}

// With the drask and sub buses off, nobody hears their ceilings: the engine skips them. The
// layout changes only between preparations; should a host enable a bus without preparing
// again, the block notices it (rather than writing outputs that were never clipped).
bool PluginProcessor::onlyMainBus() const noexcept
{
    return getChannelCountOfBus (false, 1) == 0 && getChannelCountOfBus (false, 2) == 0;
}

void PluginProcessor::followBusLayout() noexcept { synth.post.ceiling.setMainOnly (onlyMainBus()); }

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    RawBlock raw;
    readParameters (raw);
    followTransport (raw, buffer.getNumSamples());
    applyBlockSettings (raw);

    if (synth.post.ceiling.mainOnly() && !onlyMainBus())
        followBusLayout();

    MidiCursor events (midi);
    OutputBuses buses (buffer, getChannelCountOfBus (false, 0), getChannelCountOfBus (false, 1),
                       getChannelCountOfBus (false, 2));
    StemRun stems;

    const int numSamples = buffer.getNumSamples();
    if (skipAtRest && !events.anyBefore (numSamples) && synth.isAtRest())
    {
        // Nothing sounds and nothing will this block: the buses stay cleared (what the loop
        // would write is exactly zero), the stems go out as zeros in the loop's runs, and only
        // what keeps moving in silence is moved.
        int i = 0;
        for (; i < numSamples && !smoothedSettingsSettled; ++i)
            synth.advanceAtRest (applySmoothedSettings());
        // Settled smoothers hand over the same settings as on the sample before, to the end.
        if (i < numSamples)
            synth.advanceAtRest (numSamples - i, modulationInput, i > 0);
        static constexpr std::array<float, 64> zeros {};
        for (int done = 0; done < numSamples; done += static_cast<int> (zeros.size()))
        {
            const int count = std::min (numSamples - done, static_cast<int> (zeros.size()));
            meterFeed.pushStems (zeros.data(), zeros.data(), count);
        }
        ++blocksAtRest;
    }
    else if (synth.defersOutputs())
    {
        // The main pair's ceiling and the sub's saturation run a stretch of samples at a time.
        constexpr int run = tolvakor::Synth::kDeferredSamples;
        std::array<tolvakor::SynthOutput, static_cast<size_t> (run)> outs;
        for (int start = 0; start < numSamples; start += run)
        {
            const int count = std::min (run, numSamples - start);
            for (int i = 0; i < count; ++i)
            {
                events.playUpTo (start + i, *this);
                // Settled before this sample's step, the settings hand over what they handed
                // over on the sample before, and the synth need not compare them again.
                const bool sameInput = smoothedSettingsSettled;
                const auto& input = applySmoothedSettings();
                outs[static_cast<size_t> (i)] = synth.renderSampleDeferred (input, sameInput);
            }
            synth.finishDeferred (outs.data());
            for (int i = 0; i < count; ++i)
            {
                const auto& out = outs[static_cast<size_t> (i)];
                buses.write (start + i, out);
                stems.add (out, meterFeed);
            }
        }
        stems.flush (meterFeed);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            events.playUpTo (i, *this);
            const bool sameInput = smoothedSettingsSettled;
            const auto& input = applySmoothedSettings();
            const auto out = synth.renderSample (input, sameInput);
            buses.write (i, out);
            stems.add (out, meterFeed);
        }
        stems.flush (meterFeed);
    }

    publishBlockEnd (buffer);

    // Events at or past the block's end take effect from the next block.
    events.playRest (*this);
}

void PluginProcessor::followTransport (const RawBlock& raw, int numSamples) noexcept
{
    auto param = [&raw] (int index)
    { return static_cast<double> (raw[static_cast<size_t> (index)]); };

    hostBpm = 120.0;
    bool following = false;
    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                hostBpm = *bpm;

            const auto ppq = position->getPpqPosition();
            if (ppq.hasValue() && position->getIsPlaying())
            {
                following = true;
                if (expectedPpq < 0.0 || std::abs (*ppq - expectedPpq) > 0.001)
                {
                    const auto time = position->getTimeInSeconds();
                    const double seconds = time.hasValue() ? *time : 60.0 * *ppq / hostBpm;
                    synth.relockLfo (*ppq, seconds, param (pLfoTrigger) > 0.5,
                                     param (pLfoSync) > 0.5, static_cast<int> (param (pLfoDiv)),
                                     param (pLfoRate));
                    synth.relockChorus (seconds, param (pChorusRate));
                }
                // The engine's own rate, which is 48 kHz before the first preparation.
                expectedPpq = *ppq + numSamples * hostBpm / (60.0 * synth.voice.sampleRate);
            }
        }
    }
    if (!following)
        expectedPpq = -1.0;
}

void PluginProcessor::applyBlockSettings (const RawBlock& raw) noexcept
{
    auto param = [&raw] (int index)
    { return static_cast<double> (raw[static_cast<size_t> (index)]); };
    auto& voice = synth.voice;

    voice.legato = param (pMode) >= 0.5 ? 1 : 0;
    voice.setGlideTime (param (pGlideTime));
    voice.glideLegatoOnly = param (pGlideLegato) > 0.5;
    voice.bendRange = param (pBendRange);
    voice.velocityAmount = juce::jlimit (0.0, 1.0, param (pVelocity) * 0.01);

    const double subReleaseOffset = std::max (0.0, param (pSubRelOfs));
    synth.setSubSettings (param (pSubWave) >= 0.5, param (pSubOct) > 0.5 ? 2 : 1);

    const double ampAttack = std::max (0.0, param (pAmpAttack));
    const double ampDecay = std::max (0.0, param (pAmpDecay));
    const double ampSustain = juce::jlimit (0.0, 1.0, param (pAmpSustain) * 0.01);
    const double ampRelease = std::max (0.0, param (pAmpRelease));
    voice.ampEnv.attackMs = voice.subEnv.attackMs = ampAttack;
    voice.ampEnv.decayMs = voice.subEnv.decayMs = ampDecay;
    voice.ampEnv.sustain = voice.subEnv.sustain = ampSustain;
    voice.ampEnv.releaseMs = ampRelease;
    voice.subEnv.releaseMs = std::max (0.0, ampRelease + subReleaseOffset);
    voice.modEnv.attackMs = std::max (0.0, param (pEnvAttack));
    voice.modEnv.decayMs = std::max (0.0, param (pEnvDecay));
    voice.modEnv.sustain = juce::jlimit (0.0, 1.0, param (pEnvSustain) * 0.01);
    voice.modEnv.releaseMs = std::max (0.0, param (pEnvRelease));

    synth.setLfo (param (pLfoSync) > 0.5, static_cast<int> (param (pLfoDiv)), param (pLfoRate),
                  hostBpm, param (pLfoTrigger) < 0.5, static_cast<int> (param (pLfoShape)));
    synth.setShaperFlavor (static_cast<int> (param (pShapeFlavor)));

    voice.unisonCount = juce::jlimit (1, tolvakor::Voice::kMaxUnison,
                                      static_cast<int> (std::max (1.0, param (pUniVoices))));
    voice.updateUnison();

    synth.setPostChainSettings (param (pCleanupMode) < 0.5, param (pCleanupHz),
                                param (pChorusOn) > 0.5, param (pChorusStereo) > 0.5,
                                std::max (0.0, param (pChorusRate)), param (pTiltPivot),
                                param (pSoftClipOn) > 0.5);
    synth.setDropTime (param (pDraskDropMs));

    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].target = param (smoothed[i].index) * smoothed[i].scale;
    // New targets (and the block settings above) may need the setters again.
    smoothedSettingsSettled = false;
}

const tolvakor::ModulationInput& PluginProcessor::applySmoothedSettings() noexcept
{
    // Within a block only the smoothers move the per-sample settings; once they have all
    // settled and their values are in place, the setters have nothing left to do.
    if (smoothedSettingsSettled)
        return modulationInput;

    auto& sm = smoothers;

    sm[0].step();
    sm[1].step();
    sm[2].step();
    synth.setChainInputDrive (sm[3].step());

    for (int k = 4; k <= 16; ++k)
        sm[static_cast<size_t> (k)].step();

    synth.setShaperBias (sm[17].step());
    synth.setShaperMix (sm[18].step());

    sm[22].step();
    synth.setSubDrive (sm[21].step());
    synth.setSubLevel (sm[19].step());
    synth.setDraskLevel (sm[20].step());

    const double detune = sm[24].step();
    synth.setUnisonDetuneAndSpread (detune, sm[25].step());

    for (int k = 26; k <= 31; ++k)
        sm[static_cast<size_t> (k)].step();
    synth.setPostChainAmounts (sm[26].value, sm[27].value, sm[28].value, sm[29].value, sm[30].value,
                               sm[31].value);
    synth.setKnockAmount (sm[32].step());
    synth.setDropDepth (sm[33].step());
    synth.setOutputTrim (sm[23].step());

    auto& modulation = modulationInput;
    modulation.cutoffSemis = sm[0].value;
    modulation.keytrack = sm[1].value;
    modulation.resonance = sm[2].value;
    modulation.shaperDriveDb = sm[16].value;
    modulation.position = sm[22].value;
    for (int source = 0; source < 3; ++source)
        for (int destination = 0; destination < 4; ++destination)
            modulation.depths[source][destination] =
                sm[static_cast<size_t> (4 + source * 4 + destination)].value;

    smoothedSettingsSettled =
        std::all_of (sm.begin(), sm.end(),
                     [] (const auto& smoother) { return smoother.value == smoother.target; });
    return modulation;
}

void PluginProcessor::publishBlockEnd (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto& voice = synth.voice;
    const auto& display = voice.displayOffsets;
    modDisplay[0].store (static_cast<float> (display[0]), std::memory_order_relaxed);
    modDisplay[1].store (static_cast<float> (display[1] / 72.0), std::memory_order_relaxed);
    modDisplay[2].store (static_cast<float> (display[2]), std::memory_order_relaxed);
    modDisplay[3].store (static_cast<float> (display[3] / tolvakor::ModTargets::driveRangeDb),
                         std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    const double noteHz = tolvakor::Voice::noteToHz (voice.currentNote + voice.bend);
    meterFeed.setVoice (voice.topNote(), static_cast<float> (noteHz),
                        static_cast<float> (voice.cutoffHz));

    // The main output as the meters see it: left and right, or the one channel twice.
    const float* outL = buffer.getReadPointer (0);
    const float* outR =
        getChannelCountOfBus (false, 0) >= 2 && numChannels >= 2 ? buffer.getReadPointer (1) : outL;
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max ({peak, std::abs (outL[i]), std::abs (outR[i])});
    meterFeed.raisePeak (peak);
    meterFeed.pushOutput (outL, outR, numSamples);
}

double PluginProcessor::getTailLengthSeconds() const { return 5.5; }
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

void PluginProcessor::reset() { synth.reset(); }

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor (*this); }

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms()
{
    return static_cast<int> (tolvakor::presets::factory().size());
}

int PluginProcessor::getCurrentProgram() { return currentProgram; }

void PluginProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;
    presetManager.load (index);
}

const juce::String PluginProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};

    return tolvakor::presets::factory()[static_cast<size_t> (index)].name;
}

void PluginProcessor::changeProgramName (int, const juce::String&) {}

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", the framework's wrapper for XML state
constexpr int stateHeaderBytes = 8;

// Reads the "program" attribute like C's atoi (leading white space, optional sign, decimal
// digits, no digits giving 0) but saturating at the int range instead of overflowing.
int readProgram (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        magnitude = juce::jmin (magnitude * 10 + static_cast<juce::int64> (*p - '0'),
                                static_cast<juce::int64> (INT_MAX) + 1);
        ++p;
    }

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (juce::jlimit (static_cast<juce::int64> (INT_MIN),
                                           static_cast<juce::int64> (INT_MAX), value));
}

// The state block comes from outside (a host session, or any file the standalone application
// opens), so it is checked before anything is parsed: the framework's header, a size limit,
// and the text decoded from a zero-terminated copy so a truncated block is never read past
// its end.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < stateHeaderBytes + 1 ||
        sizeInBytes > tolvakor::presets::maximumFileBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const auto textBytes = juce::jmin (length, sizeInBytes - stateHeaderBytes);
    juce::MemoryBlock copy (bytes + stateHeaderBytes, static_cast<size_t> (textBytes));
    copy.append ("\0\0\0\0", 4);

    return tolvakor::presets::parseText (
        juce::String::fromUTF8 (static_cast<const char*> (copy.getData()), textBytes));
}
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = apvts.copyState();
    if (!tree.isValid())
        return;

    auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    tolvakor::presets::tidyValues (*xml, apvts);
    xml->setAttribute ("program", presetManager.current);
    xml->setAttribute ("presetPath", presetManager.keyOf (presetManager.current));
    xml->setAttribute ("editorScale", static_cast<double> (editorScale.load()));

    copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto program = readProgram (xml->getStringAttribute ("program", "0"));
    const auto presetPath = xml->getStringAttribute ("presetPath");
    xml->removeAttribute ("program");
    xml->removeAttribute ("presetPath");

    auto scale = xml->hasAttribute ("editorScale") ? xml->getDoubleAttribute ("editorScale") : 1.0;
    if (!std::isfinite (scale))
        scale = 1.0;
    editorScale.store (juce::jmax (0.5f, juce::jmin (1.5f, static_cast<float> (scale))));
    xml->removeAttribute ("editorScale");

    // The same reading rule as a preset's: one snapped value per known parameter, the rest
    // dropped, so a restored state never carries more than a save writes.
    tolvakor::presets::keepFirstValueOfEachParameter (*xml, apvts);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.getType() != apvts.state.getType())
    {
        juce::ValueTree renamed (apvts.state.getType());
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    const auto& entries = presetManager.list();
    const auto factoryCount = getNumPrograms();
    const auto entryCount = static_cast<int> (entries.size());

    if (presetPath.isNotEmpty())
    {
        // A path that matches nothing keeps the index only when it is a factory preset: a user
        // index may now point at some other file.
        const auto match = presetManager.indexOfKey (presetPath, program);
        if (match >= 0)
            program = match;
        else if (program >= factoryCount)
            program = -1;
    }

    // A preset that is found but cannot be loaded any more (damaged, or gone since the list was
    // read) is treated like one that matches nothing: leaving the previous preset current would
    // let a later save write this sound over it.
    if (program >= 0 && program < entryCount && presetManager.load (program))
    {
        apvts.replaceState (tree);
        tolvakor::parameters::pinToState (apvts);
    }
    else
    {
        apvts.replaceState (tree);
        tolvakor::parameters::pinToState (apvts);
        presetManager.current = 0;
        presetManager.baseline = apvts.copyState();
    }

    const auto current = presetManager.current;
    currentProgram = current < 0 ? 0 : juce::jmin (current, factoryCount - 1);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (!layout.inputBuses.isEmpty() || layout.outputBuses.size() != 3)
        return false;

    if (layout.outputBuses[0] != juce::AudioChannelSet::stereo())
        return false;

    for (int bus = 1; bus < 3; ++bus)
    {
        const auto& set = layout.outputBuses[bus];
        if (!set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void PluginProcessor::handleMidi (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < 3)
        return;

    const auto* data = message.getRawData();
    const int status = data[0] & 0xf0;
    const int d1 = data[1];
    const int d2 = data[2];
    auto& voice = synth.voice;

    // Channels are not told apart: every channel plays the one voice.
    if (status == 0x90 && d2 > 0)
        voice.noteOn (d1, message.getFloatVelocity());
    else if (status == 0x80 || status == 0x90)
        voice.noteOff (d1);
    else if (status == 0xb0)
    {
        switch (d1)
        {
            case 120: // all sound off
            case 123: // all notes off
                voice.allNotesOff();
                break;
            case 1:
                voice.wheelTarget = std::min (1.0, d2 / 127.0);
                break;
            case 64:
                voice.setSustainPedal (d2 >= 64);
                break;
            case 121:
                voice.resetControllers();
                break;
            default:
                break;
        }
    }
    else if (status == 0xe0)
        voice.setPitchBend (d2 * 128 + d1);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new PluginProcessor(); }
