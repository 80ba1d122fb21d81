#pragma once

#include "dsp/Decibels.h"
#include "engine/DeferredOutputs.h"
#include "engine/Modulation.h"
#include "engine/PhaseFraction.h"
#include "engine/PostChain.h"
#include "engine/Voice.h"
#include "engine/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tolvakor
{
// The smoothed values the modulation stage forms its four destinations from, one sample's worth:
// base cutoff offset (semitones), keytrack (0..2), base resonance (0..1), base shaper drive (dB),
// base wavetable position (0..1) and the twelve depths, source-major (LFO, envelope, wheel),
// each row Pos, Cut, Res, Drv.
struct ModulationInput
{
    double cutoffSemis = 24.0;
    double keytrack = 1.0;
    double resonance = 0.2;
    double shaperDriveDb = 12.0;
    double position = 0.0;
    double depths[3][4] {};
};

// The five signals of one sample that the processor writes to its buses, and the two stems the
// meters see (after envelope, before trim).
using SynthOutput = PostChain::Output;

// The sound engine the processor owns: the voice with its unison drask chains, then the sub
// path and the post chain. The processor's block loop calls the stages below once per sample,
// in the order a sample is built: modulation, drop, drask path, knock, sub path, envelopes and
// alignment, post chain, mix.
class Synth
{
public:
    Voice voice;
    PostChain post;

    // Runs the unison copies through their scalar DraskChains, one after another, instead of
    // the bank, every saturator on its own scalar maths instead of the batched vector maths,
    // and the sub's sine and the chorus sweep on the library's sin and sincos: the reference the
    // fast path's sound is tested and measured against. Set it before prepare.
    bool referenceChains = false;

    // The widest instruction set the vector kernels may use (the bank, the lone copy, the output
    // ceiling and the copies' wavetable reads); the choice within it is the kernel choice's. The
    // offline renderer and the tests lower it. Set it before prepare.
    DraskBank::Target instructionSetLimit = DraskBank::Target::numTargets;

    // Sets every rate-dependent part up for fs and silences the voice; binds the oscillator to
    // the table. Builds the sub's triangle bank the first time and sizes the delay lines, so it
    // is never called from the block loop. The post chain starts from the cleanup and tilt
    // settings last given to setPostChainSettings.
    void prepare (double fs, const Wavetable& table);
    // Silences voice and post chain; keeps the rate.
    void reset() noexcept;

    // --- once per block ----------------------------------------------------------------------

    void setShaperFlavor (int flavor) noexcept
    {
        toChains ([=] (DraskBank& b) noexcept { b.setShaperFlavor (flavor); },
                  [=] (DraskChain& c) noexcept { c.shaper.setFlavor (flavor); });
    }

    // LFO rate (from the tempo and a division when synced), trigger and shape.
    void setLfo (bool sync, int division, double rateHz, double bpm, bool noteTrigger,
                 int shape) noexcept;

    // Sub wave (triangle or sine) and octave divisor (1 or 2).
    void setSubSettings (bool triangle, int divisor) noexcept
    {
        voice.sub.waveform = triangle ? SubOscillator::triangleWave : SubOscillator::sineWave;
        voice.sub.divisor = divisor == 2 ? 2 : 1;
    }

    // Cleanup mode (Track) and frequency, chorus on, stereo and rate, tilt pivot, ceiling on.
    void setPostChainSettings (bool track, double cleanupHz, bool chorusOn, bool chorusStereo,
                               double chorusRate, double tiltPivot, bool ceilingOn) noexcept
    {
        post.cleanup.track = track;
        post.cleanup.frequency = cleanupHz;
        post.chorus.on = chorusOn;
        post.chorus.stereo = chorusStereo;
        post.chorus.rateHz = chorusRate;
        post.tilt.pivot = tiltPivot;
        post.ceilingOn = ceilingOn;
    }

    // Drop time in ms (the drop stage keeps its coefficient).
    void setDropTime (double ms) noexcept { voice.drop.setTime (ms, voice.sampleRate); }

    // --- transport re-lock, on a start or a jump ---------------------------------------------

    // A free-running LFO takes the phase the song position gives it.
    void relockLfo (double ppq, double seconds, bool freeTrigger, bool sync, int division,
                    double rateHz) noexcept
    {
        if (freeTrigger)
            voice.lfo.relock (sync, division, rateHz, ppq, seconds);
    }
    // The chorus sweep takes the phase the song position gives it.
    void relockChorus (double seconds, double rateHz) noexcept
    {
        post.chorus.relock (rateHz, seconds);
    }

    // --- per sample: settings from the smoothers ---------------------------------------------

    // Filter drive in dB to the input saturator of every chain, sounding or not.
    inline void setChainInputDrive (double dB) noexcept
    {
        if (dB == inputDriveDb) // set every sample; a settled drive changes nothing
            return;
        inputDriveDb = dB;
        const double a = 0.15 * decibelsToGain (dB);
        toChains ([=] (DraskBank& b) noexcept { b.setInputDrive (a); },
                  [=] (DraskChain& c) noexcept { c.inputDrive.setDrive (a); });
    }

    inline void setShaperBias (double bias) noexcept
    {
        const double b = std::clamp (bias, -1.0, 1.0);
        toChains ([=] (DraskBank& bank) noexcept { bank.setShaperBias (b); },
                  [=] (DraskChain& c) noexcept { c.shaper.setBias (b); });
    }

    inline void setShaperMix (double mix) noexcept
    {
        const double m = std::clamp (mix, 0.0, 1.0);
        toChains ([=] (DraskBank& b) noexcept { b.setShaperMix (m); },
                  [=] (DraskChain& c) noexcept { c.shaper.setMix (m); });
    }

    // Sub saturation amount 0..1 (the sub path's drive).
    inline void setSubDrive (double amount) noexcept { voice.sub.setDriveAmount (amount); }

    inline void setSubLevel (double dB) noexcept
    {
        if (dB != subLevelDb)
            voice.sub.levelGain = levelToGain (subLevelDb = dB);
    }
    inline void setDraskLevel (double dB) noexcept
    {
        if (dB != draskLevelDb)
            voice.draskLevelGain = levelToGain (draskLevelDb = dB);
    }

    // Remakes the unison layout when the smoothed detune or spread moved.
    inline void setUnisonDetuneAndSpread (double detune, double spread) noexcept
    {
        const double d = std::max (0.0, detune);
        const double s = std::clamp (spread, 0.0, 1.0);
        if (d != voice.unisonDetune || s != voice.unisonSpread)
        {
            voice.unisonDetune = d;
            voice.unisonSpread = s;
            voice.updateUnison();
        }
    }

    // Chorus depth and mix (0..1), widener time (ms) and blend (0..1), sub and drask tilt
    // (dB per octave).
    inline void setPostChainAmounts (double chorusDepth, double chorusMix, double widenerMs,
                                     double widenerBlend, double subTilt, double draskTilt) noexcept
    {
        post.chorus.depth = std::clamp (chorusDepth, 0.0, 1.0);
        post.chorus.mix = std::clamp (chorusMix, 0.0, 1.0);
        post.widener.timeMs = std::clamp (widenerMs, 0.0, 20.0);
        post.widener.blend = std::clamp (widenerBlend, 0.0, 1.0);
        post.subTiltDb = subTilt;
        post.draskTiltDb = draskTilt;
    }

    // Knock amount 0..1; its coefficients are remade only when it really changes.
    inline void setKnockAmount (double amount) noexcept
    {
        voice.knock.follow (amount, voice.sampleRate);
    }

    inline void setDropDepth (double semitones) noexcept { voice.drop.setDepth (semitones); }

    inline void setOutputTrim (double dB) noexcept { post.setTrimDb (dB); }

    // --- per sample: the stages --------------------------------------------------------------

    // Modulation envelope, LFO, wheel, and the four destinations: cutoff (keytracked around
    // note 36), wavetable position, resonance and shaper drive, handed to the chains and the
    // oscillator.
    // `sameInputAsBefore`: the caller knows `in` is the one it handed over on the sample before,
    // which the last targets were made from or found equal to.
    inline void modulate (double pitch, const ModulationInput& in,
                          bool sameInputAsBefore = false) noexcept
    {
        const double env = voice.modEnv.advance();
        const double lfo = voice.lfo.step();
        voice.wheel.target = voice.wheelTarget;
        const double w = voice.wheel.step();
        // The targets are a function of these inputs alone, and a source whose depths are all
        // zero adds only zeros: with nothing that counts moved, they would come out the same.
        if (!modulationUnchanged (pitch, in, env, lfo, w, sameInputAsBefore))
            applyModulation (pitch, in, env, lfo, w);
    }

    // Whether applyModulation would set exactly what it set last time.
    inline bool modulationUnchanged (double pitch, const ModulationInput& in, double env,
                                     double lfo, double w,
                                     bool sameInputAsBefore = false) const noexcept
    {
        const auto& last = lastModulated;
        return pitch == last.pitch && (lfo == last.lfo || allZero (in.depths[0])) &&
               (env == last.env || allZero (in.depths[1])) &&
               (w == last.wheel || allZero (in.depths[2])) &&
               (sameInputAsBefore || sameInput (in, last.input));
    }

    inline void applyModulation (double pitch, const ModulationInput& in, double env, double lfo,
                                 double w) noexcept
    {
        lastModulated = {pitch, env, w, lfo, in};

        ModBases base;
        base.cutoffSemis = in.cutoffSemis;
        base.keytrack = in.keytrack;
        base.resonance = in.resonance;
        base.driveDb = in.shaperDriveDb;
        base.position = in.position;
        const auto& d = in.depths;
        const ModDepths depth {d[0][0], d[0][1], d[0][2], d[0][3], d[1][0], d[1][1],
                               d[1][2], d[1][3], d[2][0], d[2][1], d[2][2], d[2][3]};
        const auto t = ModTargets::compute (base, depth, env, lfo, w, pitch, voice.sampleRate);

        voice.cutoffHz = t.cutoffHz;
        voice.position = t.position;
        voice.oscillator.position = t.position;
        if (t.resonance != voice.lastResonance)
        {
            voice.lastResonance = t.resonance;
            // While the bank plays, the first copy's chain would spend two pow and a tan on
            // every modulated sample for nothing; it takes the resonance when it plays again.
            const bool chainsToo = referenceChains || firstOnChain;
            const double r = t.resonance;
            toChains ([=] (DraskBank& b) noexcept { b.setResonance (r); },
                      [=] (DraskChain& c) noexcept { c.setResonance (r); }, chainsToo);
            if (!chainsToo)
                firstChainResonanceDue = true;
        }
        if (t.driveDb != shaperDriveDb)
        {
            shaperDriveDb = t.driveDb;
            shaperDrive = decibelsToGain (t.driveDb);
        }
        const double drive = shaperDrive;
        toChains ([=] (DraskBank& b) noexcept { b.setShaperDrive (drive); },
                  [=] (DraskChain& c) noexcept { c.shaper.setDrive (drive); });
        voice.displayOffsets = {t.displayPosition, t.displayCutoff, t.displayResonance,
                                t.driveDb - base.driveDb};
    }

    // Start-of-note drop of the drask layer; returns the frequency ratio it adds.
    inline double advanceDrop (double f) noexcept { return voice.drop.step (f, voice.sampleRate); }

    // Copy k's phase for this sample: the fundamental's own for the first copy, its own
    // accumulator for the others, plus the drop's offset scaled by the copy's ratio.
    inline double advanceElementPhase (int k, double elementFreq) noexcept
    {
        auto& element = voice.unison[static_cast<size_t> (k)];
        double ph = voice.phase;
        if (k > 0)
        {
            element.advance (elementFreq);
            ph = element.phase;
        }
        if (voice.drop.phase > 0.0)
        {
            ph += element.ratio * voice.drop.phase;
            ph = phaseFraction (ph);
        }
        return ph;
    }

    // The unison drask path: each sounding element reads the wavetable at its phase and runs its
    // oversampled chain; the stereo sum goes to (left, right). While the amplitude envelope is
    // idle and its aligned copy has reached 0 the path is silent, and its chains are cleared once.
    inline void renderDrask (double f, double dropRatio, double& left, double& right) noexcept
    {
        left = right = 0.0;
        const bool active = !voice.ampEnv.isIdle() || voice.alignedAmp > 0.0;
        if (!active)
        {
            if (!voice.draskFlushed)
            {
                for (auto& element : voice.unison)
                    element.chain.reset();
                voice.draskBank.reset();
                firstOnChain = false;
                voice.draskFlushed = true;
            }
            return;
        }

        voice.draskFlushed = false;
        if (!referenceChains)
        {
            // One copy alone runs faster on its scalar chain's state than as one lane of the
            // bank; its state moves between the two when the count changes.
            const bool alone = voice.unisonCount <= 1;
            if (alone != firstOnChain)
            {
                auto& first = voice.unison[0].chain;
                if (alone)
                {
                    voice.draskBank.storeLane (0, first);
                    if (firstChainResonanceDue)
                        first.setResonance (voice.lastResonance);
                    firstChainResonanceDue = false;
                }
                else
                    voice.draskBank.loadLane (0, first);
                firstOnChain = alone;
            }
            if (alone)
                renderDraskAlone (f, dropRatio, left, right);
            else
                renderDraskBank (f, dropRatio, left, right);
            return;
        }
        for (int k = 0; k < voice.unisonCount; ++k)
        {
            auto& element = voice.unison[static_cast<size_t> (k)];
            const double elementFreq = f * element.ratio;
            const double ph = advanceElementPhase (k, elementFreq);
            element.chain.setCutoff (voice.cutoffHz);
            const double x = voice.oscillator.process (ph, elementFreq * dropRatio);
            const double y = element.chain.runStage<0> (x);
            left += y * element.gainL;
            right += y * element.gainR;
        }
    }

    // The first copy playing alone: its oscillator, then its chain through the bank's kernel for
    // a lone chain.
    inline void renderDraskAlone (double f, double dropRatio, double& left, double& right) noexcept
    {
        if (voice.unisonCount < 1)
            return;
        auto& element = voice.unison[0];
        auto& chain = element.chain;
        const double elementFreq = f * element.ratio;
        const double ph = advanceElementPhase (0, elementFreq);
        // Every change of the rate or the damping sets the chain's coefficients again, so while
        // the limited cutoff holds still they are already what setCutoff would make: its tangent
        // is skipped.
        if (DraskChain::limitCutoff (voice.cutoffHz, chain.sampleRate) != chain.cutoff)
            chain.setCutoff (voice.cutoffHz);
        // The wavetable level's log2 is made again only when the frequency moves, as the
        // oscillator's own read would make it.
        const double freq = elementFreq * dropRatio;
        if (freq != aloneLevelFreq)
        {
            aloneLevelFreq = freq;
            aloneLevel = WavetableOscillator::levelFor (freq, voice.oscillator.sampleRate);
        }
        const double x = voice.wavetableLanes.processOne (voice.oscillator, ph, aloneLevel);
        const double y = voice.draskBank.processSolo (chain, x);
        left += y * element.gainL;
        right += y * element.gainR;
    }

    // The sounding elements' oscillators, then all their chains at once in the bank.
    inline void renderDraskBank (double f, double dropRatio, double& left, double& right) noexcept
    {
        alignas (64) double phase[DraskBank::kLanes] {};
        alignas (64) double level[DraskBank::kLanes] {};
        alignas (64) double in[DraskBank::kLanes] {};
        alignas (64) double out[DraskBank::kLanes];
        const int count = voice.unisonCount;
        // The copies' wavetable levels differ only by the log of their ratios; the shared log2
        // is made again only when the frequency moves.
        const double shared = f * dropRatio;
        if (shared != bankLevelFreq)
        {
            bankLevelFreq = shared;
            bankLevel = WavetableOscillator::levelFor (shared, voice.oscillator.sampleRate);
        }
        const double sharedLevel = bankLevel;
        for (int k = 0; k < count; ++k)
        {
            auto& element = voice.unison[static_cast<size_t> (k)];
            const double elementFreq = f * element.ratio;
            phase[k] = advanceElementPhase (k, elementFreq);
            const double freq = elementFreq * dropRatio;
            level[k] = freq > 0.0 ? sharedLevel + element.log2Ratio : 0.0;
        }
        voice.wavetableLanes.process (voice.oscillator, phase, level, in, count);
        voice.draskBank.setCutoff (voice.cutoffHz);
        voice.draskBank.process (in, out, count);
        // Summed in registers: through the references every step would wait for a store.
        double l = left, r = right;
        for (int k = 0; k < count; ++k)
        {
            const auto& element = voice.unison[static_cast<size_t> (k)];
            l += out[k] * element.gainL;
            r += out[k] * element.gainR;
        }
        left = l;
        right = r;
    }

    // Knock burst; returns its level as aligned with the drask layer.
    inline double advanceKnock (double f) noexcept
    {
        const double level = voice.knock.step (voice.sub.frequencyFor (f), voice.sampleRate);
        return voice.knockDelay.push (level);
    }

    // The sub layer's oscillator and saturation; returns its output aligned with the drask layer.
    // The path runs while the sub envelope or its aligned copy is open; the first silent sample
    // clears the saturator's memory once.
    inline double renderSub (double f) noexcept
    {
        double y = 0.0;
        if (!voice.subEnv.isIdle() || voice.alignedSub > 0.0)
        {
            voice.subFlushed = false;
            auto& sub = voice.sub;
            double p = sub.phaseFor (voice.phase, voice.cycles) + voice.knock.phase;
            p = phaseFraction (p);
            y = sub.process (p, sub.frequencyFor (f));
        }
        else if (!voice.subFlushed)
        {
            voice.sub.flush();
            voice.subFlushed = true;
        }
        return voice.subDelay.push (y);
    }

    // The fast path's sub layer: the wave now, its saturation later on the output ceiling's
    // kernel (stepped with the five clippers) or alone in finishSub; what it makes is heard 72
    // samples later through the alignment delay, whose output for this sample is returned.
    inline double startSub (double f, CeilingClippers::Side& side) noexcept
    {
        if (!voice.subEnv.isIdle() || voice.alignedSub > 0.0)
        {
            voice.subFlushed = false;
            auto& sub = voice.sub;
            double p = sub.phaseFor (voice.phase, voice.cycles) + voice.knock.phase;
            p = phaseFraction (p);
            const auto& saturator = sub.saturator;
            side.x = sub.wave (p, sub.frequencyFor (f));
            side.x1 = saturator.x1;
            side.f1 = saturator.f1;
            side.a = saturator.a;
            side.norm = saturator.norm;
            subRunning = true;
        }
        else
        {
            if (!voice.subFlushed)
            {
                voice.sub.flush();
                voice.subFlushed = true;
            }
            subRunning = false;
        }
        return voice.subDelay.advance();
    }

    // The sub layer for a deferred run: the wave now, what becomes of the saturator and the
    // delay slot recorded for finishDeferred. Returns the delay's output for this sample.
    inline double deferSub (double f) noexcept
    {
        auto& sub = voice.sub;
        const double out = voice.subDelay.advance();
        DeferredOutputs::SubSample s;
        s.a = sub.saturator.a;
        s.norm = sub.saturator.norm;
        s.level = sub.levelGain;
        s.slot = voice.subDelay.index;
        if (!voice.subEnv.isIdle() || voice.alignedSub > 0.0)
        {
            voice.subFlushed = false;
            double p = sub.phaseFor (voice.phase, voice.cycles) + voice.knock.phase;
            p = phaseFraction (p);
            s.x = sub.wave (p, sub.frequencyFor (f));
            s.running = true;
        }
        else if (!voice.subFlushed)
        {
            s.flush = true;
            voice.subFlushed = true;
        }
        deferred.addSub (s, sub.saturator);
        return out;
    }

    // The sub's saturation and level for this sample, into the alignment delay.
    inline void finishSub (const CeilingClippers::Side& side) noexcept
    {
        double y = 0.0;
        if (subRunning)
        {
            auto& saturator = voice.sub.saturator;
            if (side.stepped)
            {
                saturator.x1 = side.x1;
                saturator.f1 = side.f1;
                y = side.y;
            }
            else
                y = saturator.process (side.x);
            y *= voice.sub.levelGain;
        }
        voice.subDelay.write (y);
    }

    // Velocity gain and the amplitude and sub envelopes, delayed to meet the drask layer; scales
    // the drask pair by the drask level and the unison normalisation; returns the knock signal
    // (the drask layer's mono copy gated by the aligned knock level).
    inline double advanceEnvelopes (double& left, double& right, double alignedKnock) noexcept
    {
        const double v = voice.velocityGain.step();
        voice.alignedAmp = voice.ampDelay.push (voice.ampEnv.advance() * v);
        voice.alignedSub = voice.subEnvDelay.push (voice.subEnv.advance() * v);
        const double g = voice.draskLevelGain * voice.unisonNorm;
        left *= g;
        right *= g;
        return (left + right) * 0.5 * alignedKnock;
    }

    // Cleanup high-pass, chorus and widener on the drask pair; runs while the aligned amplitude
    // envelope is above 0.
    inline void runPostChain (double f, double, double& left, double& right) noexcept
    {
        post.runEffects (left, right, voice.alignedAmp, voice.alignedSub, f);
    }

    // The drask pair and the sub layer, tilted by the note, under their aligned envelopes,
    // summed, trimmed and soft-clipped.
    inline SynthOutput mix (double left, double right, double subOut, double knockSignal,
                            double pitch, CeilingClippers::Side* side = nullptr) noexcept
    {
        return post.mix (left, right, subOut + knockSignal, voice.alignedAmp, voice.alignedSub,
                         pitch, side);
    }

    // One sample, its stages in the order the sound is built: glide and the fundamental,
    // modulation, the drop, the drask path, the knock, the sub path, envelopes and alignment,
    // the post chain and the mix. The smoothed settings of this sample are already in place.
    inline SynthOutput renderSample (const ModulationInput& modulation,
                                     bool sameInputAsBefore = false) noexcept
    {
        double pitch, f, left, right;
        const double alignedKnock =
            renderLayers (modulation, pitch, f, left, right, sameInputAsBefore);
        if (post.scalarClippers || !post.ceiling.vectorised())
        {
            const double subOut = renderSub (f);
            const double knockSignal = advanceEnvelopes (left, right, alignedKnock);
            runPostChain (f, pitch, left, right);
            return mix (left, right, subOut, knockSignal, pitch);
        }
        // The sub's saturation joins the output ceiling's kernel.
        CeilingClippers::Side side;
        const double subOut = startSub (f, side);
        const double knockSignal = advanceEnvelopes (left, right, alignedKnock);
        runPostChain (f, pitch, left, right);
        const auto out =
            mix (left, right, subOut, knockSignal, pitch, subRunning ? &side : nullptr);
        finishSub (side);
        return out;
    }

    // The sample's stages up to where the layers meet: glide and the fundamental, modulation,
    // the drop, the drask path and the knock. Returns the aligned knock level.
    inline double renderLayers (const ModulationInput& modulation, double& pitch, double& f,
                                double& left, double& right,
                                bool sameInputAsBefore = false) noexcept
    {
        pitch = advancePitch();
        f = fundamentalHz;
        voice.advanceFundamental (f);

        modulate (pitch, modulation, sameInputAsBefore);
        const double dropRatio = advanceDrop (f);

        left = right = 0.0;
        renderDrask (f, dropRatio, left, right);
        return advanceKnock (f);
    }

    // --- per sample, with the outputs finished a run at a time ----------------------------

    // Leaves the main pair's ceiling and the sub's saturation to finishDeferred, which runs them
    // for up to kDeferredSamples samples at once, to the same bits: the fast path with only the
    // main bus in use and the ceiling on (a setting of the block). Tests turn it off to compare.
    bool deferOutputs = true;
    static constexpr int kDeferredSamples = DeferredOutputs::kMaxSamples;
    bool defersOutputs() const noexcept
    {
        return deferOutputs && !referenceChains && !post.scalarClippers && post.ceilingOn &&
               post.ceiling.spans();
    }

    // One sample as renderSample() makes it, but for its main pair, which stays unclipped until
    // finishDeferred (the stems are final). At most kDeferredSamples calls between finishes,
    // all within one block.
    inline SynthOutput renderSampleDeferred (const ModulationInput& modulation,
                                             bool sameInputAsBefore = false) noexcept
    {
        double pitch, f, left, right;
        const double alignedKnock =
            renderLayers (modulation, pitch, f, left, right, sameInputAsBefore);
        const double subOut = deferSub (f);
        const double knockSignal = advanceEnvelopes (left, right, alignedKnock);
        runPostChain (f, pitch, left, right);
        const auto out = post.mix (left, right, subOut + knockSignal, voice.alignedAmp,
                                   voice.alignedSub, pitch, nullptr, false);
        deferred.addMain (out.mainLeft, out.mainRight);
        return out;
    }

    // The run's main pair clipped into outs[0 .. n - 1] (n the samples rendered since the last
    // finish; their other outputs stay as they were) and its sub samples into their delay.
    inline void finishDeferred (SynthOutput* outs) noexcept
    {
        deferred.finish (post.ceiling, voice.sub.saturator, voice.subDelay, outs);
    }

    // The glide's move for one sample; a landed glide and bend keep the fundamental's
    // frequency. Returns the sounding pitch.
    inline double advancePitch() noexcept
    {
        const double pitch = voice.advanceGlide();
        if (pitch != fundamentalPitch)
        {
            fundamentalPitch = pitch;
            fundamentalHz = Voice::noteToHz (pitch);
        }
        return pitch;
    }

    // No note sounds and every stage has decayed to exactly what it gives in silence: a sample
    // rendered now is zero on every output, whatever still moves.
    bool isAtRest() const noexcept
    {
        return voice.ampEnv.isIdle() && voice.subEnv.isIdle() && voice.alignedAmp == 0.0 &&
               voice.alignedSub == 0.0 && voice.draskFlushed && voice.subFlushed &&
               voice.ampDelay.holdsSilence() && voice.subEnvDelay.holdsSilence() &&
               voice.subDelay.holdsSilence() && post.atRest();
    }

    // One sample at rest: moves exactly what renderSample() would move (the glide, the phases,
    // the modulation sources and targets, the drop and knock, the envelopes and their delays,
    // the cleanup's follower, the chorus sweep, the tilt) without the work whose result is
    // zero. Only valid while isAtRest(). `sameInputAsBefore`: the caller knows `modulation` is
    // the one it handed over on the sample before.
    inline void advanceAtRest (const ModulationInput& modulation,
                               bool sameInputAsBefore = false) noexcept
    {
        const double pitch = advancePitch();
        const double f = fundamentalHz;
        voice.advanceFundamental (f);

        const double env = voice.modEnv.advance();
        const double lfo = voice.lfo.step();
        voice.wheel.target = voice.wheelTarget;
        const double w = voice.wheel.step();
        // With the same inputs the targets come out the same and setting them again changes
        // nothing; a free-running LFO with no depth changes no input.
        const bool lfoUnused = allZero (modulation.depths[0]);
        if (!(lfoUnused && pitch == lastModulated.pitch && env == lastModulated.env &&
              w == lastModulated.wheel &&
              (sameInputAsBefore || sameInput (modulation, lastModulated.input))))
            applyModulation (pitch, modulation, env, lfo, w);

        advanceDrop (f);
        // A knock that has died away steps by exactly nothing.
        const auto& knock = voice.knock;
        const bool knockDone = knock.pitchEnv == 0.0 && knock.level == 0.0 && !knock.attack;
        const double alignedKnock = knockDone ? voice.knockDelay.push (0.0) : advanceKnock (f);
        voice.subDelay.push (0.0);
        double left = 0.0, right = 0.0;
        advanceEnvelopes (left, right, alignedKnock);
        post.runEffects (left, right, voice.alignedAmp, voice.alignedSub, f);
        post.advanceSilence (pitch);
    }

    // n samples at rest (n >= 1) that all take the same modulation input, to the bit what n
    // calls of advanceAtRest (modulation) leave. Only valid while isAtRest().
    inline void advanceAtRest (int n, const ModulationInput& modulation,
                               bool sameInputAsBefore) noexcept
    {
        int i = 0;
        for (; i < n && !restIsSteady(); ++i)
            advanceAtRest (modulation, sameInputAsBefore || i > 0);
        if (i < n)
            advanceSteadily (n - i, modulation, sameInputAsBefore || i > 0);
    }

    // At rest, nothing moves that needs a sample of its own any more: the glide has landed, the
    // drop and the knock stand still, and the velocity gain (whatever it still does) turns the
    // idle envelopes' zeros into plain zeros.
    bool restIsSteady() const noexcept
    {
        const auto& knock = voice.knock;
        const auto& velocity = voice.velocityGain;
        const bool knockStill =
            knock.amount <= 0.0 || (knock.pitchEnv == 0.0 && knock.level == 0.0 && !knock.attack);
        return voice.currentNote == voice.targetNote &&
               !(voice.drop.depth > 0.0 && voice.drop.env > 0.0) && knockStill &&
               velocity.value >= 0.0 && velocity.target >= 0.0 && std::isfinite (velocity.value) &&
               std::isfinite (velocity.target);
    }

    // The scalar chains that take the settings: all of them as the reference, otherwise the
    // first, which plays a copy that sounds alone.
    int scalarChains() const noexcept { return referenceChains ? Voice::kMaxUnison : 1; }

    // Hands one setting to everything that runs a unison copy's chain: the bank (unless the
    // scalar chains are the reference) and, unless told otherwise, the scalar chains that take
    // settings.
    template <typename ToBank, typename ToChain>
    inline void toChains (ToBank&& toBank, ToChain&& toChain, bool scalarToo = true) noexcept
    {
        if (!referenceChains)
            toBank (voice.draskBank);
        if (scalarToo)
            for (int k = 0; k < scalarChains(); ++k)
                toChain (voice.unison[static_cast<size_t> (k)].chain);
    }

private:
    // n samples at rest while restIsSteady(): the pitch, its frequency and the drop hold
    // still, the alignment delays take zeros, and what still moves steps in a tight loop of its
    // own. The modulation targets are history-free in silence (each sample overwrites what the
    // one before set), so they are made once, from the last sample's sources.
    inline void advanceSteadily (int n, const ModulationInput& modulation,
                                 bool sameInputAsBefore) noexcept
    {
        const double pitch = advancePitch();
        const double f = fundamentalHz;
        voice.advanceFundamental (f);
        {
            double phase = voice.phase;
            std::int64_t cycles = voice.cycles;
            const double inc = voice.fundamentalInc;
            for (int i = 1; i < n; ++i)
                advancePhase (phase, cycles, inc);
            voice.phase = phase;
            voice.cycles = cycles;
        }

        // An envelope that has gone idle returns 0 from then on.
        double env = 0.0;
        for (int i = 0; i < n && !voice.modEnv.isIdle(); ++i)
            env = voice.modEnv.advance();
        const double lfo = voice.lfo.advance (n);
        voice.wheel.target = voice.wheelTarget;
        const double w = voice.wheel.advance (n);
        const bool lfoUnused = allZero (modulation.depths[0]);
        if (!(lfoUnused && pitch == lastModulated.pitch && env == lastModulated.env &&
              w == lastModulated.wheel &&
              (sameInputAsBefore || sameInput (modulation, lastModulated.input))))
            applyModulation (pitch, modulation, env, lfo, w);

        voice.knockDelay.pushRepeated (0.0, n);
        voice.subDelay.pushRepeated (0.0, n);
        voice.velocityGain.advance (n);
        voice.alignedAmp = voice.ampDelay.pushRepeated (0.0, n);
        voice.alignedSub = voice.subEnvDelay.pushRepeated (0.0, n);

        // The cleanup's cutoff jumps to its target in silence: one sample sets it as n would.
        double left = 0.0, right = 0.0;
        post.runEffects (left, right, voice.alignedAmp, voice.alignedSub, f);
        if (post.chorus.running())
            for (int i = 1; i < n; ++i)
                post.chorus.advance();
        post.advanceSilence (pitch);
    }

    struct Modulated
    {
        double pitch = std::numeric_limits<double>::quiet_NaN(), env = 0.0, wheel = 0.0, lfo = 0.0;
        ModulationInput input;
    };
    Modulated lastModulated;

    static bool allZero (const double (&d)[4]) noexcept
    {
        return d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0 && d[3] == 0.0;
    }
    // Bit for bit (a 0 and a -0 are not the same input).
    static bool sameInput (const ModulationInput& a, const ModulationInput& b) noexcept
    {
        static_assert (sizeof (ModulationInput) == 17 * sizeof (double));
        const auto* x = reinterpret_cast<const unsigned char*> (&a);
        const auto* y = reinterpret_cast<const unsigned char*> (&b);
        for (std::size_t i = 0; i < sizeof (ModulationInput); i += sizeof (std::uint64_t))
        {
            std::uint64_t u, v;
            std::memcpy (&u, x + i, sizeof u);
            std::memcpy (&v, y + i, sizeof v);
            if (u != v)
                return false;
        }
        return true;
    }

    // Where the first copy's state lives while the bank is in use: on its scalar chain (it
    // sounds alone) or in the bank's lane 0.
    bool firstOnChain = false;
    // The resonance moved while the bank played; the first copy's chain has yet to take it.
    bool firstChainResonanceDue = false;

    // The last inputs of the per-sample settings, so that a settled smoother costs no exp2.
    static constexpr double notYet = std::numeric_limits<double>::quiet_NaN();
    // The lone copy's last frequency and the wavetable level made for it (for this rate).
    double aloneLevelFreq = notYet, aloneLevel = 0.0;
    // The same for the bank: the frequency all copies' levels are made from, and its level.
    double bankLevelFreq = notYet, bankLevel = 0.0;
    double inputDriveDb = notYet, subLevelDb = notYet, draskLevelDb = notYet;
    double shaperDriveDb = notYet, shaperDrive = 1.0;
    double fundamentalPitch = notYet, fundamentalHz = 0.0;
    bool subRunning = false; // the sub path runs on the current sample (fast path)
    DeferredOutputs deferred;
};
} // namespace tolvakor
