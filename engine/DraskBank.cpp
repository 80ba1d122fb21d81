/*
 * Runs up to seven copies of the oversampled drive, filter and shaper path through one vector
 * kernel call per host-rate sample. Setters turn parameters into the shared settings the kernels
 * read; a moved cutoff or damping only raises a flag, and process makes the coefficients once
 * before the kernel runs. Because the lanes share their ring positions, process also stamps lanes
 * that drop out and rotates their rings before they run again. storeLane and loadLane carry one
 * lane to and from a scalar chain, and prepare sets the rates, clears the state and picks the
 * kernels for the CPU.
 */
#include "engine/DraskBank.h"

#include "dsp/AdaaTanh.h"
#include "dsp/Oversampler2x.h"
#include "engine/DraskChain.h"
#include "engine/KernelChoice.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tolvakor
{
namespace
{
// Whether a bank's ring of Rows rows holds each of its Length rows twice.
template <std::size_t Length, int Rows>
constexpr bool kMirrored = Rows == 2 * static_cast<int> (Length);

// Rotates one lane of a ring so that what it held `missed` writes ago lines up with the shared
// write position now: new[s] = old[(s + missed) mod length].
template <int Length, int Rows>
void rotateLane (double (&ring)[Rows][DraskBank::kLanes], int lane, std::int64_t missed) noexcept
{
    static_assert (Rows == Length || Rows == 2 * Length, "a ring, or a ring held twice");
    const int shift = static_cast<int> (missed % Length);
    if (shift == 0)
        return;
    // The rotation reads rows it has already overwritten, so it works from a copy of the lane.
    double old[Length];
    for (int s = 0; s < Length; ++s)
        old[s] = ring[s][lane];
    for (int s = 0; s < Length; ++s)
    {
        // Both terms are below Length, so one subtraction wraps the sum. With Length 48 and 50
        // missed writes the shift is 2, and row 47 takes old row 49 - 48 = 1.
        const int from = s + shift < Length ? s + shift : s + shift - Length;
        ring[s][lane] = old[from];
        // The second copy has to follow the first, since a sum that starts late in the ring runs
        // on into it.
        if constexpr (Rows == 2 * Length)
            ring[s + Length][lane] = old[from];
    }
}
// Copies a ring between a chain's own count-down position and the bank's shared one, newest
// sample to newest sample.
template <std::size_t Length, int Rows>
void ringToLine (const double (&bank)[Rows][DraskBank::kLanes], int bankIndex, int lane,
                 std::array<double, Length>& line, int lineIndex) noexcept
{
    constexpr int n = static_cast<int> (Length);
    static_assert (Rows == n || kMirrored<Length, Rows>, "a ring, or a ring held twice");
    // Both positions point at the newest sample and age grows upwards, so equal j means equal age.
    // With bankIndex 3 and lineIndex 10, row 3 goes to slot 10. The first n rows suffice, as a
    // mirrored half holds nothing more.
    for (int j = 0; j < n; ++j)
        line[static_cast<size_t> ((lineIndex + j) % n)] = bank[(bankIndex + j) % n][lane];
}

template <std::size_t Length, int Rows>
void lineToRing (const std::array<double, Length>& line, int lineIndex,
                 double (&bank)[Rows][DraskBank::kLanes], int bankIndex, int lane) noexcept
{
    constexpr int n = static_cast<int> (Length);
    static_assert (Rows == n || kMirrored<Length, Rows>, "a ring, or a ring held twice");
    for (int j = 0; j < n; ++j)
    {
        const double v = line[static_cast<size_t> ((lineIndex + j) % n)];
        bank[(bankIndex + j) % n][lane] = v;
        if constexpr (kMirrored<Length, Rows>)
            bank[(bankIndex + j) % n + n][lane] = v;
    }
}
} // namespace

// Reads the rings from the shared positions, so the lane must be in step with them: one that has
// sat out samples would hand over its history shifted.
void DraskBank::storeLane (int lane, DraskChain& chain) const noexcept
{
    const auto& s = state;
    auto& up = chain.stage2x;
    auto& in = chain.stage4x;
    ringToLine (s.up2, s.up2Index, lane, up.history, up.historyIndex);
    ringToLine (s.even2, s.even2Index, lane, up.evenDelay, up.evenIndex);
    ringToLine (s.odd2, s.odd2Index, lane, up.oddDelay, up.oddIndex);
    ringToLine (s.up4, s.up4Index, lane, in.history, in.historyIndex);
    ringToLine (s.even4, s.even4Index, lane, in.evenDelay, in.evenIndex);
    ringToLine (s.odd4, s.odd4Index, lane, in.oddDelay, in.oddIndex);
    chain.lowpass1.s1 = state.s1a[lane];
    chain.lowpass1.s2 = state.s2a[lane];
    chain.lowpass1.lastCorrection = state.lastCorrection[lane];
    chain.lowpass2.s1 = state.s1b[lane];
    chain.lowpass2.s2 = state.s2b[lane];
    chain.inputDrive.x1 = state.driveX1[lane];
    chain.inputDrive.f1 = state.driveF1[lane];
    chain.shaper.x1 = state.shaperX1[lane];
    chain.shaper.setFlavor (chain.shaper.flavor); // forgets its last antiderivative value
}

void DraskBank::loadLane (int lane, const DraskChain& chain) noexcept
{
    auto& s = state;
    const auto& up = chain.stage2x;
    const auto& in = chain.stage4x;
    lineToRing (up.history, up.historyIndex, s.up2, s.up2Index, lane);
    lineToRing (up.evenDelay, up.evenIndex, s.even2, s.even2Index, lane);
    lineToRing (up.oddDelay, up.oddIndex, s.odd2, s.odd2Index, lane);
    lineToRing (in.history, in.historyIndex, s.up4, s.up4Index, lane);
    lineToRing (in.evenDelay, in.evenIndex, s.even4, s.even4Index, lane);
    lineToRing (in.oddDelay, in.oddIndex, s.odd4, s.odd4Index, lane);
    state.s1a[lane] = chain.lowpass1.s1;
    state.s2a[lane] = chain.lowpass1.s2;
    state.lastCorrection[lane] = chain.lowpass1.lastCorrection;
    state.s1b[lane] = chain.lowpass2.s1;
    state.s2b[lane] = chain.lowpass2.s2;
    state.driveX1[lane] = chain.inputDrive.x1;
    state.driveF1[lane] = chain.inputDrive.f1;
    state.shaperX1[lane] = chain.shaper.x1;
    // The chain hands over no cached integral, and the one left in this lane belongs to its
    // earlier signal.
    state.cacheValid[lane] = 0;
    // The rings were just written at the current shared positions, so catchUp finds no missed
    // samples and does not rotate them a second time.
    laneLastRun[lane] = samplesRun; // in step with the others from here
}

const char* DraskBank::targetName (Target t) noexcept
{
    switch (t)
    {
        case Target::baseline:
            return "x86-64 (SSE2)";
        case Target::avx2:
            return "AVX2+FMA";
        case Target::avx512:
            return "AVX-512";
        case Target::numTargets:
            break;
    }
    return "?";
}

DraskBank::Target DraskBank::bestSupportedTarget() noexcept
{
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    // AVX-512 is chosen only on top of AVX2 and FMA, which keeps the targets nested: a CPU that
    // gets one target can also run those below it.
    if (avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") &&
        __builtin_cpu_supports ("avx512vl"))
        return Target::avx512;
    return avx2 ? Target::avx2 : Target::baseline;
}

DraskBank::DraskBank() noexcept
{
    Oversampler2x<97> taps;
    std::memcpy (settings.coef, taps.coef.data(), sizeof (settings.coef));
    for (int k = 0; k < 2 * kOddTaps; ++k)
    {
        const double tap = settings.coef[k % kOddTaps];
        // A sum reads from k = 48 - start, so the newest sample, at j = start, meets k = 48
        // whatever the start.
        soloTaps.history[k] = k == kOddTaps ? 0.0 : tap;
        // The second newest sample sits one row further on: with start 0 it meets k = 49, but with
        // start 47 it has wrapped to row 0 and meets k = 1. Both entries are therefore 0.
        soloTaps.historyTwoFresh[k] = k == kOddTaps || k == kOddTaps + 1 || k == 1 ? 0.0 : tap;
    }
    for (int k = 0; k < 2 * kOddLength; ++k)
    {
        // The odd ring has 49 rows for 48 taps, so the row at index 48 counts for nothing.
        const double tap = k % kOddLength < kOddTaps ? settings.coef[k % kOddLength] : 0.0;
        soloTaps.oddDelay[k] = tap;
        soloTaps.oddDelayFresh[k] = k == kOddLength ? 0.0 : tap;
    }
    // Scales the tanh so that an input of 1 comes out as 1; a drive of 1 gives 1 / 0.7616, about
    // 1.313.
    settings.driveNorm = 1.0 / std::tanh (settings.driveA);
    settings.driveScale = settings.driveNorm / settings.driveA;
    copyShaperSettings();
    reset();
    updateFilter();
    selectKernels();
}

void DraskBank::selectKernels() noexcept
{
    const Target best = kernelchoice::best (targetLimit);
    for (int count = 1; count < kLanes; ++count)
    {
        const Target t = kernelchoice::bank (best, count);
        kernelTarget[count] = t;
        kernel[count] = t == Target::avx512 ? draskbank::runAvx512
                        : t == Target::avx2 ? draskbank::runAvx2
                                            : draskbank::runBaseline;
    }
    // clampCount turns a count of 0 into 1, so entry 0 repeats entry 1 and the table has no null
    // kernel.
    kernelTarget[0] = kernelTarget[1];
    kernel[0] = kernel[1];
    soloKernelTarget = kernelchoice::solo (best);
    soloKernel = soloKernelTarget == Target::avx2 ? draskbank::soloAvx2 : draskbank::soloBaseline;
}

void DraskBank::prepare (double newSampleRate) noexcept
{
    // Comes before the rate check, so a new targetLimit takes effect even when the rate is
    // refused.
    selectKernels();
    if (!(newSampleRate > 0.0) || !std::isfinite (newSampleRate))
        return;
    sampleRate = newSampleRate;
    filterRate = 4.0 * sampleRate;
    settings.saturating2 = false;
    reset();
    // The stored cutoff is already limited: one held to 21600 Hz at a 48 kHz host rate stays there
    // after a move to 96 kHz. The -1 values defeat setCutoff's early return, which would otherwise
    // keep a gain made for the old rate.
    const double keep = cutoff;
    lastCutoffG = -1.0;
    cutoff = -1.0;
    setCutoff (keep);
}

void DraskBank::reset() noexcept
{
    std::memset (&state, 0, sizeof (state));
    samplesRun = 0;
    for (auto& last : laneLastRun)
        last = 0;
    // All lanes hold the same cleared state, so all count as in step. If the next sample runs
    // three lanes, process stamps lanes 3 to 7 as stopped at sample 0.
    lanesInStep = kLanes;
}

// Both denominators contain g, so a new cutoff remakes both, while a new resonance changes only
// the first section's.
void DraskBank::updateFilter() noexcept
{
    filterDue = false;
    const double g = settings.g;
    settings.k1 = damping;
    settings.den1 = SvfSection::denominator (g, damping);
    settings.k2 = DraskChain::kButterworthDamping;
    settings.den2 = SvfSection::denominator (g, DraskChain::kButterworthDamping);
}

void DraskBank::setCutoff (double hz) noexcept
{
    hz = DraskChain::limitCutoff (hz, sampleRate);
    if (hz == cutoff && lastCutoffG >= 0.0)
        return;
    cutoff = hz;
    // The gain changes here at once but the denominators still belong to the old one; filterDue
    // makes process bring them together before a kernel uses them.
    settings.g = directTangent ? SvfSection::prewarp (hz, filterRate)
                               : SvfSection::prewarpRational (hz, filterRate);
    lastCutoffG = settings.g;
    filterDue = true;
}

void DraskBank::setResonance (double r) noexcept
{
    const double d = DraskChain::dampingFor (r, resonanceCurve);
    if (d == damping)
        return;
    damping = d;
    filterDue = true;
}

void DraskBank::setInputDrive (double a) noexcept
{
    const double drive = a >= AdaaTanh::kMinDrive ? a : AdaaTanh::kMinDrive; // NaN: the floor
    if (drive == settings.driveA)
        return;
    settings.driveA = drive;
    settings.driveNorm = 1.0 / std::tanh (drive);
    settings.driveScale = settings.driveNorm / drive;
    // Keep the stored antiderivatives consistent with the new drive in every lane, sounding or
    // not, so a moving drive does not turn the next difference quotient into a click.
    AdaaTanh curve;
    curve.a = drive;
    curve.norm = settings.driveNorm;
    for (int lane = 0; lane < kLanes; ++lane)
        state.driveF1[lane] = curve.antiderivative (state.driveX1[lane]);
}

// Kernels see only settings, never the shaper object, so a change to the shaper is not heard until
// its fields are copied.
void DraskBank::copyShaperSettings() noexcept
{
    settings.flavor = shaper.flavor;
    settings.driveGain = shaper.driveGain;
    settings.bias = shaper.bias;
    settings.mix = shaper.mix;
    settings.outGain = shaper.outGain;
    settings.shapeOfBias = shaper.shapeOfBias;
    settings.integralOfBias = shaper.integralOfBias;
}

void DraskBank::setShaperFlavor (int f) noexcept
{
    const int before = shaper.flavor;
    shaper.setFlavor (f);
    copyShaperSettings();
    // The cached integral is stored with its argument and bias but not its flavor, so a change of
    // flavor has to drop it here.
    if (shaper.flavor != before)
        for (auto& valid : state.cacheValid)
            valid = 0;
}

void DraskBank::setShaperDrive (double linear) noexcept
{
    shaper.setDrive (linear);
    settings.driveGain = shaper.driveGain;
}

void DraskBank::setShaperBias (double b) noexcept
{
    shaper.setBias (b);
    settings.bias = shaper.bias;
    // The curve's value and integral at the bias move with the bias, so the three are copied
    // together.
    settings.shapeOfBias = shaper.shapeOfBias;
    settings.integralOfBias = shaper.integralOfBias;
}

void DraskBank::setShaperMix (double m) noexcept
{
    shaper.setMix (m);
    settings.mix = shaper.mix;
}

void DraskBank::catchUp (int count) noexcept
{
    for (int lane = lanesInStep; lane < count; ++lane)
    {
        // Only rings need this: the filter and drive memories have no position and simply
        // continue.
        const std::int64_t missed = samplesRun - laneLastRun[lane];
        if (missed <= 0)
            continue;
        rotateLane<kOddTaps> (state.up2, lane, missed);
        rotateLane<kEvenLength> (state.even2, lane, missed);
        rotateLane<kOddLength> (state.odd2, lane, missed);
        // The 4x stage takes two samples per host sample, so its rings moved twice as far. After
        // 60 missed samples up2 turns by 60 mod 48 = 12 rows and up4 by 120 mod 48 = 24.
        rotateLane<kOddTaps> (state.up4, lane, 2 * missed);
        rotateLane<kEvenLength> (state.even4, lane, 2 * missed);
        rotateLane<kOddLength> (state.odd4, lane, 2 * missed);
    }
}

void DraskBank::process (const double* in, double* out, int count) noexcept
{
    // A count of 0 still runs lane 0, reading in[0] and writing out[0], and a count of 8 runs
    // seven lanes.
    count = clampCount (count);
    if (count != lanesInStep)
    {
        // catchUp starts at the old lanesInStep, so that is updated only afterwards. Lanes that
        // leave are stamped with the samples run so far, from which their missed samples are later
        // counted.
        if (count > lanesInStep)
            catchUp (count);
        else
            for (int lane = count; lane < lanesInStep; ++lane)
                laneLastRun[lane] = samplesRun;
        lanesInStep = count;
    }
    // Under modulation the cutoff and the resonance both move on most samples: their shared
    // coefficients are made once, here, rather than once by each setter.
    if (filterDue)
        updateFilter();
    kernel[count](state, settings, in, out, count);
    ++samplesRun;
}
} // namespace tolvakor
