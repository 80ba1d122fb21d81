#pragma once

#include "dsp/AdsrEnvelope.h"
#include "dsp/AlignDelay.h"
#include "dsp/Smoother.h"
#include "engine/DraskBank.h"
#include "engine/DraskChain.h"
#include "engine/Drop.h"
#include "engine/Knock.h"
#include "engine/Lfo.h"
#include "engine/SubOscillator.h"
#include "engine/WavetableLanes.h"
#include "engine/WavetableOscillator.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace tolvakor
{
// Moves a phase in [0, 1) on by inc and counts every whole wrap, forwards or backwards, in
// cycles: the sub path derives its octave-down phase from the fundamental's count.
inline void advancePhase (double& phase, std::int64_t& cycles, double inc) noexcept
{
    phase += inc;
    // A wrap comes once a cycle: the floor's longer sequence stays out of the sample's path.
    if (__builtin_expect (phase >= 1.0 || phase < 0.0, 0))
    {
        const double n = std::floor (phase);
        phase -= n;
        cycles += static_cast<std::int64_t> (n);
    }
}

// One copy of the drask layer: its own phase accumulator (phase += freq / sampleRate, whole
// wraps counted in cycles), its oversampled chain, its frequency ratio to the fundamental and
// its constant-power pan gains. Element 0 plays on the voice's fundamental phase instead of
// its own accumulator.
struct UnisonElement
{
    double sampleRate = 48000.0;
    double freq = 440.0;
    double inc = 440.0 / 48000.0;
    double phase = 0.0;
    std::int64_t cycles = 0;

    DraskChain chain;

    double ratio = 1.0;
    double log2Ratio = 0.0; // log2 of ratio: the octaves it moves the copy's wavetable level
    double gainL = 0.7071067811865476;
    double gainR = 0.7071067811865476;

    // inc stays freq / sampleRate (the rate's setter keeps it so), so a held frequency keeps
    // its increment without a division.
    inline void advance (double frequency) noexcept
    {
        if (!(frequency == freq))
        {
            freq = frequency;
            inc = freq / sampleRate;
        }
        advancePhase (phase, cycles, inc);
    }
};

// The monophonic voice: note memory, glide, the fundamental's phase, the unison elements and
// the three envelopes. Two note stacks (oldest first, top = newest) remember which keys are
// physically down and which still sound because the sustain pedal held them; the top of the
// sounding stack is the note played. A new key either restarts the envelopes (retrigger) or,
// in legato mode with a key already sounding, only moves the glide target. Releasing the top
// key glides back to the newest key still sounding; releasing the last one starts the
// envelopes' release.
class Voice
{
public:
    static constexpr int kMaxNotes = 16;
    static constexpr int kMaxUnison = 7;

    Voice() noexcept;

    double sampleRate = 48000.0;

    // Glide: currentNote moves toward targetNote by glideCoef of the distance every sample.
    double glideTimeMs = 0.0;
    double currentNote = 69.0;
    double targetNote = 69.0;
    double glideCoef = 1.0;

    // The fundamental: its rate, frequency and increment, phase in cycles and whole wraps.
    double fundamentalRate = 48000.0;
    double fundamentalFreq = 440.0;
    double fundamentalInc = 440.0 / 48000.0;
    double phase = 0.0;
    std::int64_t cycles = 0;

    WavetableOscillator oscillator;
    // The same reads for all the sounding elements at once, beside the bank.
    WavetableLanes wavetableLanes;

    // The sub layer's oscillator, on the fundamental's phase and cycle count.
    SubOscillator sub;

    std::array<UnisonElement, kMaxUnison> unison {};

    // The elements' drask chains as one bank of lanes: the path the sound takes. Each element's
    // own DraskChain is the scalar reference it is checked against (Synth::referenceChains).
    DraskBank draskBank;

    // Alignment of everything that meets the drask layer with its 72-sample latency, in this
    // order: sub output, amplitude envelope, sub envelope, knock level.
    AlignDelay subDelay, ampDelay, subEnvDelay, knockDelay;

    Smoother velocityGain;
    double velocityAmount = 1.0;

    // The mod wheel: a 20 ms smoother whose target controller 1 sets.
    Smoother wheel;
    double wheelTarget = 0.0;

    // Modulation results of the latest sample: the cutoff in Hz, the wavetable position, the
    // resonance the chains were last set for (-1: not yet) and the four display offsets
    // (position, cutoff in semitones, resonance, drive in dB; the display divides the last by
    // ModTargets::driveRangeDb when it reads them, so a sample costs no division for it).
    double cutoffHz = 1000.0;
    double position = 0.0;
    double lastResonance = -1.0;
    std::array<double, 4> displayOffsets {};

    int unisonCount = 1;
    double unisonDetune = 12.0;
    double unisonSpread = 0.6;
    double unisonNorm = 1.0;

    AdsrEnvelope ampEnv, subEnv, modEnv;

    Lfo lfo;

    std::array<int, kMaxNotes> soundingNotes {};
    int soundingCount = 0;
    std::array<int, kMaxNotes> heldNotes {};
    int heldCount = 0;

    bool sustainPedal = false;
    int legato = 0;
    bool glideLegatoOnly = true;
    bool lfoRetrigger = true;

    double bendRange = 2.0;
    double bend = 0.0;

    // Per-sample copy of the drask level setting as a linear gain (the sub's is in the sub
    // oscillator).
    double draskLevelGain = 1.0;

    // Start-of-note drop of the drask layer and the knock burst.
    Drop drop;
    Knock knock;

    // Envelope values as they leave the alignment delays (velocity included), and the flush
    // markers: set once a silent path has had its state zeroed, cleared by its next active sample.
    double alignedAmp = 0.0;
    double alignedSub = 0.0;
    bool draskFlushed = false;
    bool subFlushed = false;

    // --- note handling ---------------------------------------------------------------------

    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    // Controllers 120 and 123: forget every note and release the envelopes; pedal, wheel and
    // bend stay as they are.
    void allNotesOff() noexcept;
    // Controller 121: wheel to 0, pedal up, bend to 0.
    void resetControllers() noexcept;
    void setSustainPedal (bool down) noexcept;
    // Fourteen-bit bend value 0..16383, 8192 = centre.
    void setPitchBend (int value14) noexcept;
    void releaseIfChanged (int previousTop) noexcept;

    int topNote() const noexcept
    {
        return soundingCount > 0 ? soundingNotes[static_cast<size_t> (soundingCount - 1)] : -1;
    }

    // --- settings ----------------------------------------------------------------------------

    void setGlideTime (double ms) noexcept;
    // Element ratios, pans and gains from unisonCount, unisonDetune and unisonSpread.
    void updateUnison() noexcept;
    void setSampleRate (double fs) noexcept;
    // Back to silence; pedal, wheel, bend, the glided pitch and the settings stay.
    void reset() noexcept;
    // The LFO as a note in "Note" trigger mode (and preparation and reset) leave it.
    void restartLfo() noexcept { lfo.restart(); }

    // --- per sample --------------------------------------------------------------------------

    // Moves the glide one sample and returns the sounding pitch (glided note plus bend).
    inline double advanceGlide() noexcept
    {
        const double d = targetNote - currentNote;
        if (std::abs (d) <= 1e-5)
            currentNote = targetNote;
        else
            currentNote += d * glideCoef;
        return currentNote + bend;
    }

    static inline double noteToHz (double note) noexcept
    {
        return 440.0 * std::exp2 ((note - 69.0) * (1.0 / 12.0));
    }

    // Advances the fundamental by one sample of frequency f. fundamentalInc stays
    // fundamentalFreq / fundamentalRate (setSampleRate keeps it so), so a held frequency keeps
    // its increment without a division.
    inline void advanceFundamental (double f) noexcept
    {
        if (!(f == fundamentalFreq))
        {
            fundamentalFreq = f;
            fundamentalInc = f / fundamentalRate;
        }
        advancePhase (phase, cycles, fundamentalInc);
    }

private:
    static void push (std::array<int, kMaxNotes>& stack, int& count, int note) noexcept;
    static bool remove (std::array<int, kMaxNotes>& stack, int& count, int note) noexcept;
    static bool contains (const std::array<int, kMaxNotes>& stack, int count, int note) noexcept;
    void releaseEnvelopes() noexcept;
};
} // namespace tolvakor
