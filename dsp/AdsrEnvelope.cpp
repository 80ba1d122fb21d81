#include "dsp/AdsrEnvelope.h"

namespace tolvakor
{
double AdsrEnvelope::segmentFactor (double start, double segmentBase, double segmentTarget,
                                    double timeMs, double fs) noexcept
{
    const double n = timeMs * 0.001 * fs;
    const double span = start - segmentBase;
    if (!(n >= 1.0) || std::abs (span) < 1e-12)
        return 0.0;
    const double ratio = (segmentTarget - segmentBase) / span;
    // A start already past the end (ratio outside (0, 1)) has no exponential toward the end;
    // the segment then ends on the next sample.
    if (!(ratio > 0.0))
        return 0.0;
    return std::exp (std::log (ratio) / n);
}

void AdsrEnvelope::startAttack() noexcept
{
    state = attack;
    startSegment (value, 1.2, 1.0, attackMs);
}

void AdsrEnvelope::startRelease() noexcept
{
    if (state == idle)
        return;
    state = release;
    startSegment (value, -0.2, 0.0, releaseMs);
}
} // namespace tolvakor
