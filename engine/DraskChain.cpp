/*
 * Rate and resonance changes both end in setCutoff, which rebuilds the two filter sections'
 * coefficients from the stored values.
 */
#include "engine/DraskChain.h"

#include <cmath>

namespace tolvakor
{
void DraskChain::prepare (double newSampleRate) noexcept
{
    // Negated so that NaN is rejected too.
    if (!(newSampleRate > 0.0) || !std::isfinite (newSampleRate))
        return;

    sampleRate = newSampleRate;
    stage2x.buildCoefficients (sampleRate);
    stage4x.buildCoefficients (sampleRate);
    filterRate = 4.0 * sampleRate;
    lowpass2.saturating = false;
    reset();
    // Needs the new filterRate; at 44100 Hz a stored 20000 Hz becomes 19845.
    setCutoff (cutoff);
}

void DraskChain::reset() noexcept
{
    stage2x.reset();
    stage4x.reset();
    lowpass1.reset();
    lowpass2.reset();
    inputDrive.reset();
    shaper.reset();
}

void DraskChain::setResonance (double r) noexcept
{
    damping = dampingFor (r, resonanceCurve);
    setCutoff (filterCutoff);
}
} // namespace tolvakor
