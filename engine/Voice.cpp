/*
 * Turns note, pedal and controller events into the state the per-sample code reads: a glide
 * target, envelope stages, a velocity gain and the unison layout. A pressed note goes on two
 * stacks; its release takes it off the held one at once, but off the sounding one only while the
 * pedal is up. Lifting the pedal then drops the notes no longer held. The top of the sounding
 * stack sets the pitch, and emptying that stack releases the envelopes.
 */
#include "engine/Voice.h"

#include <algorithm>

namespace tolvakor
{
namespace
{
// Start phases of unison elements 1..6: spread over the cycle by the golden ratio, so the
// copies do not start in phase and the attack does not sum to one loud spike.
constexpr double unisonStartPhases[6] = {0.618, 0.236, 0.854, 0.472, 0.09, 0.708};
} // namespace

Voice::Voice() noexcept
{
    velocityGain.setRateAndTime (48000.0, 20.0);
    wheel.setRateAndTime (48000.0, 20.0);
    updateUnison();
}

void Voice::push (std::array<int, kMaxNotes>& stack, int& count, int note) noexcept
{
    // Removing first keeps a note at most once in the stack: a repeated key moves to the top, and
    // a full stack loses its oldest note only to a new one.
    remove (stack, count, note);
    if (count == kMaxNotes)
    {
        std::copy (stack.begin() + 1, stack.end(), stack.begin());
        --count;
    }
    stack[static_cast<size_t> (count++)] = note;
}

bool Voice::remove (std::array<int, kMaxNotes>& stack, int& count, int note) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (stack[static_cast<size_t> (i)] == note)
        {
            std::copy (stack.begin() + i + 1, stack.begin() + count, stack.begin() + i);
            --count;
            return true;
        }
    }
    return false;
}

bool Voice::contains (const std::array<int, kMaxNotes>& stack, int count, int note) noexcept
{
    return std::find (stack.begin(), stack.begin() + count, note) != stack.begin() + count;
}

void Voice::releaseEnvelopes() noexcept
{
    ampEnv.startRelease();
    subEnv.startRelease();
    modEnv.startRelease();
}

void Voice::noteOn (int note, float velocity) noexcept
{
    // Read before the push, which always leaves at least one note, so that zero still means no key
    // was sounding.
    const int previousCount = soundingCount;
    push (soundingNotes, soundingCount, note);
    push (heldNotes, heldCount, note);

    const bool fresh = ampEnv.isIdle() && subEnv.isIdle();

    // velocityAmount scales the loss from full level: velocity 0.5 at amount 0.6 gives 1 - 0.5 *
    // 0.6 = 0.7, and amount 0 gives 1.
    const double v = static_cast<double> (std::min (1.0f, velocity));
    const double g = 1.0 - (1.0 - v) * velocityAmount;
    velocityGain.target = g;
    if (fresh)
        velocityGain.value = g;

    // By here the stacks and the velocity target are already updated; only the phases, LFO, drop,
    // knock and envelopes are left running.
    if (previousCount > 0 && legato == 1)
    {
        targetNote = note;
        return;
    }

    targetNote = note;
    if (glideLegatoOnly && previousCount == 0)
        currentNote = note;

    if (fresh)
    {
        phase = 0.0;
        cycles = 0;
    }

    // Starts at 1 because element 0 plays on the fundamental's phase.
    for (int k = 1; k < kMaxUnison; ++k)
    {
        auto& element = unison[static_cast<size_t> (k)];
        element.phase = unisonCount >= 2 ? unisonStartPhases[k - 1] : 0.0;
        element.cycles = 0;
    }

    if (lfoRetrigger)
        restartLfo();

    // A fresh note also starts the knock's and the drop's phase offsets from zero.
    drop.trigger (fresh);
    knock.trigger (fresh);

    ampEnv.startAttack();
    subEnv.startAttack();
    modEnv.value = 0.0;
    modEnv.startAttack();
}

void Voice::noteOff (int note) noexcept
{
    // With the pedal down the note leaves only this stack, which is how setSustainPedal later
    // knows to drop it.
    remove (heldNotes, heldCount, note);
    if (sustainPedal)
        return;
    const int previousTop = topNote();
    remove (soundingNotes, soundingCount, note);
    releaseIfChanged (previousTop);
}

void Voice::allNotesOff() noexcept
{
    soundingCount = 0;
    heldCount = 0;
    releaseEnvelopes();
}

void Voice::resetControllers() noexcept
{
    wheelTarget = 0.0;
    setSustainPedal (false);
    bend = 0.0;
}

void Voice::setPitchBend (int value14) noexcept
{
    // The range is uneven: 0 gives -1, but 16383 gives 8191 / 8192, just short of 1.
    const double centred = std::clamp ((value14 - 8192) / 8192.0, -1.0, 1.0);
    bend = centred * bendRange;
}

void Voice::releaseIfChanged (int previousTop) noexcept
{
    // targetNote stays put here, so the release tail keeps its pitch.
    if (soundingCount == 0)
    {
        releaseEnvelopes();
        return;
    }
    const int top = topNote();
    if (top != previousTop)
        targetNote = top;
}

void Voice::setSustainPedal (bool down) noexcept
{
    if (down == sustainPedal)
        return;
    sustainPedal = down;
    if (down)
        return;

    if (soundingCount == 0)
    {
        releaseIfChanged (-1);
        return;
    }

    const int previousTop = topNote();
    // Runs from the top down because remove shifts later entries: sounding {60, 64, 67} with only
    // 60 held loses 67, then 64, and the target moves to 60.
    for (int i = soundingCount - 1; i >= 0; --i)
    {
        const int note = soundingNotes[static_cast<size_t> (i)];
        if (!contains (heldNotes, heldCount, note))
            remove (soundingNotes, soundingCount, note);
    }
    releaseIfChanged (previousTop);
}

void Voice::setGlideTime (double ms) noexcept
{
    glideTimeMs = ms;
    // A coefficient of 1 makes advanceGlide cover the whole distance in one sample.
    glideCoef = ms > 0.0 ? Smoother::coefficientFor (ms, sampleRate) : 1.0;
}

void Voice::updateUnison() noexcept
{
    const int n = unisonCount;
    if (n <= 1)
    {
        for (auto& element : unison)
        {
            element.ratio = 1.0;
            element.log2Ratio = 0.0;
            element.gainL = element.gainR = std::sqrt (0.5);
        }
        unisonNorm = 1.0;
        return;
    }

    // The outermost step in use, which scales q to -1..1: four copies give h = 2 and q = 0, -0.5,
    // 0.5, -1. One copy would give 0 and a division by zero, hence the early return.
    const double h = std::floor (n / 2.0);
    // Centre, then alternately left and right, one step further out every pair.
    constexpr double steps[kMaxUnison] = {0.0, -1.0, 1.0, -2.0, 2.0, -3.0, 3.0};
    for (int k = 0; k < kMaxUnison; ++k)
    {
        auto& element = unison[static_cast<size_t> (k)];
        const double q = std::clamp (steps[k] / h, -1.0, 1.0);
        element.log2Ratio = q * unisonDetune / 1200.0;
        element.ratio = std::exp2 (element.log2Ratio);
        const double p = std::clamp (q * unisonSpread, -1.0, 1.0);
        element.gainL = std::sqrt ((1.0 - p) * 0.5);
        element.gainR = std::sqrt ((1.0 + p) * 0.5);
    }
    unisonNorm = 1.0 / std::sqrt (static_cast<double> (n));
}

void Voice::setSampleRate (double fs) noexcept
{
    sampleRate = fs;
    setGlideTime (glideTimeMs);
    fundamentalRate = fs;
    // Recomputed here because advanceFundamental divides only when the frequency changes; a held
    // note would otherwise keep the old rate's increment.
    fundamentalInc = fundamentalFreq / fs;
    oscillator.sampleRate = fs;
    for (auto& element : unison)
    {
        element.sampleRate = fs;
        element.inc = element.freq / fs;
        element.chain.prepare (fs);
    }
    draskBank.prepare (fs);
    wavetableLanes.prepare (draskBank.targetLimit);
    updateUnison();

    for (auto* env : {&ampEnv, &subEnv, &modEnv})
    {
        env->sampleRate = fs;
        env->clear();
    }

    lfo.prepare (fs);
    sub.prepare (fs);
    knock.setAmount (knock.amount, fs);
    drop.prepare (fs);

    velocityGain.setRateAndTime (fs, 5.0);
    wheel.setRateAndTime (fs, 20.0);
}

void Voice::reset() noexcept
{
    for (auto& element : unison)
    {
        element.phase = 0.0;
        element.cycles = 0;
        element.chain.reset();
    }
    draskBank.reset();
    phase = 0.0;
    cycles = 0;
    ampEnv.clear();
    subEnv.clear();
    modEnv.clear();
    restartLfo();
    soundingCount = 0;
    heldCount = 0;
    velocityGain.snapTo (1.0);

    drop.clear();
    knock.clear();
    sub.flush();

    // Emptied so that values from before the reset do not come out of the delays afterwards.
    subDelay.clear();
    ampDelay.clear();
    subEnvDelay.clear();
    knockDelay.clear();
    alignedAmp = alignedSub = 0.0;
    draskFlushed = subFlushed = false;
}
} // namespace tolvakor
