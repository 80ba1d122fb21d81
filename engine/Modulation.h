#pragma once

#include <algorithm>
#include <cmath>

namespace tolvakor
{
namespace modulation
{
constexpr double keytrackPivot = 36.0;
constexpr double minCutoffOffset = -12.0;
constexpr double maxCutoffOffset = 60.0;
} // namespace modulation

// The twelve depths: source row (LFO, modulation envelope, wheel), destination column
// (position, cutoff, resonance, drive). Position, resonance and drive depths are fractions
// of the destination's full range; cutoff depths are semitones.
struct ModDepths
{
    double lfoToPos = 0.0, lfoToCut = 0.0, lfoToRes = 0.0, lfoToDrv = 0.0;
    double envToPos = 0.0, envToCut = 0.0, envToRes = 0.0, envToDrv = 0.0;
    double wheelToPos = 0.0, wheelToCut = 0.0, wheelToRes = 0.0, wheelToDrv = 0.0;
};

// The smoothed base values of the four destinations and the keytrack.
struct ModBases
{
    double cutoffSemis = 0.0; // offset from the keytracked centre, semitones
    double keytrack = 0.0;    // 0..2
    double resonance = 0.0;   // 0..1
    double driveDb = 0.0;     // shaper drive
    double position = 0.0;    // wavetable position 0..1
};

// One sample's destination values. The cutoff note is a keytracked centre
// (1 - kt) x 36 + kt x pitch plus an offset limited to [-12, +60] semitones; position and
// resonance are limited to [0, 1], the drive to [0, 36] dB. The display offsets are what the
// sources added after limiting, in the editor's units (cutoff still in semitones).
struct ModTargets
{
    double cutoffHz = 1000.0;
    double position = 0.0;
    double resonance = 0.0;
    double driveDb = 0.0;
    double displayPosition = 0.0;
    double displayCutoff = 0.0; // semitones; the editor's ring shows it divided by 72
    double displayResonance = 0.0;
    double displayDrive = 0.0; // already divided by 36

    static constexpr double cutoffDisplayRange = 72.0;
    static constexpr double driveRangeDb = 36.0;

    static ModTargets compute (const ModBases& base, const ModDepths& depth, double env, double lfo,
                               double wheel, double pitch, double sampleRate) noexcept;
};
inline ModTargets ModTargets::compute (const ModBases& base, const ModDepths& depth, double env,
                                       double lfo, double wheel, double pitch,
                                       double sampleRate) noexcept
{
    ModTargets t;

    // The cutoff's exp2 comes last: a call there keeps only the cutoff's own inputs alive
    // across it, rather than every depth the other destinations still need.
    t.position = std::clamp (base.position + depth.lfoToPos * lfo + depth.envToPos * env +
                                 depth.wheelToPos * wheel,
                             0.0, 1.0);
    t.displayPosition = t.position - base.position;

    t.resonance = std::clamp (base.resonance + depth.lfoToRes * lfo + depth.envToRes * env +
                                  depth.wheelToRes * wheel,
                              0.0, 1.0);
    t.displayResonance = t.resonance - base.resonance;

    t.driveDb =
        std::clamp (base.driveDb + driveRangeDb * (depth.lfoToDrv * lfo + depth.envToDrv * env +
                                                   depth.wheelToDrv * wheel),
                    0.0, driveRangeDb);
    t.displayDrive = (t.driveDb - base.driveDb) / driveRangeDb;

    const auto kt = base.keytrack;
    const auto centre = (1.0 - kt) * modulation::keytrackPivot + kt * pitch;
    const auto offset = std::clamp (base.cutoffSemis + depth.envToCut * env + depth.lfoToCut * lfo +
                                        depth.wheelToCut * wheel,
                                    modulation::minCutoffOffset, modulation::maxCutoffOffset);
    const auto upper = 0.45 * sampleRate;
    const auto lower = std::min (10.0, upper);
    t.displayCutoff = offset - base.cutoffSemis;
    t.cutoffHz = std::clamp (440.0 * std::exp2 ((centre + offset - 69.0) / 12.0), lower, upper);
    return t;
}
} // namespace tolvakor
