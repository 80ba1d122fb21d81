#pragma once

#include "engine/Voice.h"
#include "engine/Wavetable.h"

#include <algorithm>
#include <cmath>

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
struct SynthOutput
{
    double mainLeft = 0.0, mainRight = 0.0;
    double draskLeft = 0.0, draskRight = 0.0;
    double sub = 0.0;
    double subStem = 0.0, draskStem = 0.0;
};

// The sound engine the processor owns: the voice with its unison drask chains, then the sub
// path and the post chain. The processor's block loop calls the stages below once per sample,
// in the order a sample is built: modulation, drop, drask path, knock, sub path, envelopes and
// alignment, post chain, mix. Stages whose full form is not built yet do the plain thing
// (no modulation, no drop, no knock, a silent sub path, a transparent post chain, a mix without
// tilt or ceiling), each in its place so it can be filled in without moving anything.
class Synth
{
public:
    Voice voice;

    // Linear output trim, from its smoother every sample.
    double outputTrimGain = 0.5011872336272722;

    // Sets every rate-dependent part up for fs and silences the voice; binds the oscillator to
    // the table.
    void prepare (double fs, const Wavetable& table) noexcept;
    // Silences voice and post chain; keeps the rate.
    void reset() noexcept;

    // --- once per block ----------------------------------------------------------------------

    void setShaperFlavor (int flavor) noexcept
    {
        for (auto& element : voice.unison)
            element.chain.shaper.setFlavor (flavor);
    }

    // LFO rate (from the tempo and a division when synced), trigger and shape.
    void setLfo (bool sync, int division, double rateHz, double bpm, bool noteTrigger,
                 int shape) noexcept;

    // Sub wave (triangle or sine) and octave divisor (1 or 2).
    void setSubSettings (bool, int) noexcept {}

    // Cleanup mode (Track) and frequency, chorus on, stereo and rate, tilt pivot, ceiling on.
    void setPostChainSettings (bool, double, bool, bool, double, double, bool) noexcept {}

    // Drop time in ms (the drop stage keeps its coefficient).
    void setDropTime (double) noexcept {}

    // --- transport re-lock, on a start or a jump ---------------------------------------------

    // A free-running LFO takes the phase the song position gives it.
    void relockLfo (double, double, bool, bool, int, double) noexcept {}
    // The chorus sweep takes the phase the song position gives it.
    void relockChorus (double, double) noexcept {}

    // --- per sample: settings from the smoothers ---------------------------------------------

    // Filter drive in dB to the input saturator of every chain, sounding or not.
    inline void setChainInputDrive (double dB) noexcept
    {
        const double a = 0.15 * std::exp2 (dB / 6.020599913279624);
        for (auto& element : voice.unison)
            element.chain.inputDrive.setDrive (a);
    }

    inline void setShaperBias (double bias) noexcept
    {
        const double b = std::clamp (bias, -1.0, 1.0);
        for (auto& element : voice.unison)
            element.chain.shaper.setBias (b);
    }

    inline void setShaperMix (double mix) noexcept
    {
        const double m = std::clamp (mix, 0.0, 1.0);
        for (auto& element : voice.unison)
            element.chain.shaper.setMix (m);
    }

    // Sub saturation amount 0..1 (the sub path's drive).
    inline void setSubDrive (double) noexcept {}

    inline void setSubLevel (double dB) noexcept { voice.subLevelGain = levelGain (dB); }
    inline void setDraskLevel (double dB) noexcept { voice.draskLevelGain = levelGain (dB); }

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
    inline void setPostChainAmounts (double, double, double, double, double, double) noexcept {}

    inline void setKnockAmount (double amount) noexcept
    {
        voice.knockAmount = std::clamp (amount, 0.0, 1.0);
    }

    inline void setDropDepth (double semitones) noexcept
    {
        voice.dropDepth = std::max (0.0, semitones);
    }

    inline void setOutputTrim (double dB) noexcept
    {
        outputTrimGain = std::exp2 (dB / 6.020599913279624);
    }

    // --- per sample: the stages --------------------------------------------------------------

    // Modulation envelope, wheel, and the four destinations: cutoff (keytracked around note 36),
    // wavetable position, resonance and shaper drive, handed to the chains and the oscillator.
    inline void modulate (double pitch, const ModulationInput& in) noexcept
    {
        voice.modEnv.advance();
        voice.wheel.target = voice.wheelTarget;
        voice.wheel.step();

        const double kt = in.keytrack;
        const double centre = (1.0 - kt) * 36.0 + kt * pitch;
        const double offset = std::clamp (in.cutoffSemis, -12.0, 60.0);
        const double top = 0.45 * voice.sampleRate;
        voice.cutoffHz = std::clamp (Voice::noteToHz (centre + offset), std::min (10.0, top), top);
        voice.displayOffsets[1] = offset - in.cutoffSemis;

        voice.position = std::clamp (in.position, 0.0, 1.0);
        voice.oscillator.position = voice.position;
        voice.displayOffsets[0] = voice.position - in.position;

        const double r = std::clamp (in.resonance, 0.0, 1.0);
        if (r != voice.lastResonance)
        {
            voice.lastResonance = r;
            for (auto& element : voice.unison)
                element.chain.setResonance (r);
        }
        voice.displayOffsets[2] = r - in.resonance;

        const double driveDb = std::clamp (in.shaperDriveDb, 0.0, 36.0);
        const double drive = std::exp2 (driveDb / 6.020599913279624);
        for (auto& element : voice.unison)
            element.chain.shaper.setDrive (drive);
        voice.displayOffsets[3] = (driveDb - in.shaperDriveDb) / 36.0;
    }

    // Start-of-note drop of the drask layer; returns the frequency ratio it adds.
    inline double advanceDrop (double) noexcept { return 1.0; }

    // The unison drask path: each sounding element reads the wavetable at its phase and runs its
    // oversampled chain; the stereo sum goes to (left, right). While the amplitude envelope is
    // idle and its aligned copy has reached 0 the path is silent, and its chains are cleared once.
    inline void renderDrask (double f, double dropRatio, double& left, double& right) noexcept
    {
        left = right = 0.0;
        const bool active = ! voice.ampEnv.isIdle() || voice.alignedAmp > 0.0;
        if (! active)
        {
            if (! voice.draskFlushed)
            {
                for (auto& element : voice.unison)
                    element.chain.reset();
                voice.draskFlushed = true;
            }
            return;
        }

        voice.draskFlushed = false;
        for (int k = 0; k < voice.unisonCount; ++k)
        {
            auto& element = voice.unison[static_cast<size_t> (k)];
            const double elementFreq = f * element.ratio;
            double ph = voice.phase;
            if (k > 0)
            {
                element.advance (elementFreq);
                ph = element.phase;
            }
            if (voice.dropPhase > 0.0)
            {
                ph += element.ratio * voice.dropPhase;
                ph -= std::floor (ph);
            }
            element.chain.setCutoff (voice.cutoffHz);
            const double x = voice.oscillator.process (ph, elementFreq * dropRatio);
            const double y = element.chain.runStage<0> (x);
            left += y * element.gainL;
            right += y * element.gainR;
        }
    }

    // Knock burst; returns its level as aligned with the drask layer.
    inline double advanceKnock (double) noexcept { return 0.0; }

    // The sub layer's oscillator and saturation; returns its output aligned with the drask layer.
    inline double renderSub (double) noexcept { return 0.0; }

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
    inline void runPostChain (double, double, double& left, double& right) noexcept
    {
        if (! (voice.alignedAmp > 0.0))
            left = right = 0.0;
    }

    // The drask pair and the sub layer under their aligned envelopes, summed and trimmed.
    inline SynthOutput mix (double left, double right, double subOut, double knockSignal,
                            double) noexcept
    {
        const double subLayer = subOut + knockSignal;
        const double dL = left * voice.alignedAmp;
        const double dR = right * voice.alignedAmp;
        const double s = subLayer * voice.alignedSub;

        SynthOutput out;
        out.mainLeft = (dL + s) * outputTrimGain;
        out.mainRight = (dR + s) * outputTrimGain;
        out.draskLeft = dL * outputTrimGain;
        out.draskRight = dR * outputTrimGain;
        out.sub = s * outputTrimGain;
        out.subStem = s;
        out.draskStem = (dL + dR) * 0.5;
        return out;
    }

    // A level in dB as a gain; -60 dB and below is 1e-50 rather than 0, so nothing downstream
    // divides by or takes the logarithm of zero.
    static inline double levelGain (double dB) noexcept
    {
        return dB <= -60.0 ? 1e-50 : std::exp2 (dB / 6.020599913279624);
    }
};
} // namespace tolvakor
