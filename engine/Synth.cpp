/*
 * Brings the voice and post chain to a known start, for a new rate or just for silence, and passes
 * on the LFO settings. Both paths blank the modulation cache, whose NaN pitch equals nothing, so
 * the next sample makes its targets anew.
 */
#include "engine/Synth.h"

#include "engine/KernelChoice.h"

namespace tolvakor
{
void Synth::prepare (double fs, const Wavetable& table)
{
    voice.sub.buildBank();
    voice.draskBank.targetLimit = instructionSetLimit;
    voice.draskBank.directTangent = referenceChains;
    for (auto& element : voice.unison)
        element.chain.directTangent = referenceChains;
    voice.setSampleRate (fs);
    voice.reset();
    firstOnChain = false;
    // The targets' limits follow the rate, and the chains start over.
    lastModulated = {};
    deferred.clear();
    // Both cached wavetable levels were made for the old rate; NaN compares unequal to every
    // frequency, so the next read remakes them.
    aloneLevelFreq = bankLevelFreq = notYet;
    voice.oscillator.table = &table;
    post.scalarClippers = referenceChains;
    voice.sub.directSine = referenceChains;
    post.chorus.directSweep = referenceChains;
    post.chorus.scalarTaps = referenceChains;
    post.cleanup.directTangent = referenceChains;
    post.cleanup.pairedChannels = !referenceChains;
    post.chorus.quadTaps = kernelchoice::chorusQuad (kernelchoice::best (instructionSetLimit))
                               ? chorusquad::runAvx2
                               : nullptr;
    post.ceiling.select (instructionSetLimit);
    post.prepare (fs, post.cleanup.frequency, post.cleanup.track);
}

void Synth::setLfo (bool sync, int division, double rateHz, double bpm, bool noteTrigger,
                    int shape) noexcept
{
    // The tempo goes before the rate here, the reverse of this method's parameters; both are
    // doubles, so a swap would still compile.
    voice.lfo.setRate (sync, division, bpm, rateHz);
    voice.lfoRetrigger = noteTrigger;
    voice.lfo.setShape (shape);
}

void Synth::reset() noexcept
{
    voice.reset();
    // The next lone copy then fetches its state from the bank's lane 0, with any resonance still
    // due.
    firstOnChain = false;
    lastModulated = {};
    deferred.clear();
    post.reset();
}
} // namespace tolvakor
