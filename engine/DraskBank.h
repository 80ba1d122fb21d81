#pragma once

#include "dsp/Shaper.h"

#include <cstdint>

namespace tolvakor
{
class DraskChain;

// The seven unison copies of the drask chain as one bank of lanes: the same oversampled
// drive / filter / shaper path as DraskChain, sample for sample, but with every state variable
// an array over the copies, so that one loop step serves all of them with vector instructions
// and the work they share (filter coefficients, the bias curve, the drive's normalisation) is
// done once per sample, and only when its input changes.
//
// Only the first `count` lanes run on a sample; the others keep their state untouched, as a
// silent DraskChain would, and continue from it when they sound again. The ring buffers share
// one write position for all lanes, so a lane that sat out is turned back into step with the
// others (its rings rotated by the samples it missed) before it runs again.
//
// The kernels are compiled once per instruction set (baseline x86-64 with SSE2, AVX2 with FMA,
// AVX-512) and picked at preparation from what the CPU offers; the build itself still runs on
// any x86-64 CPU.
class DraskBank
{
public:
    static constexpr int kLanes = 8; // seven copies, padded to a whole AVX-512 register
    static constexpr int kOddTaps = 48;
    static constexpr int kEvenLength = 25;
    static constexpr int kOddLength = 49;
    static constexpr int kHalfBandDelay = 24;

    // Instruction sets a kernel can be built for, slowest first.
    enum class Target
    {
        baseline = 0, // SSE2, two lanes per register
        avx2,         // AVX2 with FMA, four lanes per register
        avx512,       // AVX-512, eight lanes per register
        numTargets
    };
    static const char* targetName (Target t) noexcept;
    // The best target the running CPU supports.
    static Target bestSupportedTarget() noexcept;
    // The best target the running CPU supports, but none beyond `limit`.
    static Target supportedUpTo (Target limit) noexcept
    {
        const Target best = bestSupportedTarget();
        return static_cast<int> (limit) < static_cast<int> (best) ? limit : best;
    }

    // Every state variable, lane-major inside each step so that one aligned load reaches all
    // lanes. Rings count down like DraskChain's; their write positions are shared. The rings the
    // half-band sums run over hold each row i again at i + their length, so that the rows of a sum
    // lie one after another from wherever it starts, with no wrap to test on the way.
    struct alignas (64) State
    {
        double up2[2 * kOddTaps][kLanes];
        double even2[kEvenLength][kLanes];
        double odd2[2 * kOddLength][kLanes];
        double up4[2 * kOddTaps][kLanes];
        double even4[kEvenLength][kLanes];
        double odd4[2 * kOddLength][kLanes];
        double s1a[kLanes], s2a[kLanes]; // first (resonant, saturating) section
        double s1b[kLanes], s2b[kLanes]; // second section
        // How far the first section's solve moved hp from its linear estimate on the last
        // sub-sample (SvfSection::lastCorrection): the next sub-sample's first estimate.
        double lastCorrection[kLanes];
        double driveX1[kLanes], driveF1[kLanes];
        double shaperX1[kLanes];
        // The shaper's last antiderivative value, its argument and bias, and whether it holds
        // (all bits set) or not (0): the next sample's G(A) while nothing moved.
        double cachedArgument[kLanes], cachedBias[kLanes], cachedIntegral[kLanes];
        std::int64_t cacheValid[kLanes];
        int up2Index, even2Index, odd2Index, up4Index, even4Index, odd4Index;
    };

    // Everything shared by the lanes for one sample.
    struct Settings
    {
        double coef[kOddTaps];
        double g = 0.0;
        double k1 = 2.0, den1 = 1.0; // first section
        double k2 = 1.4142135623730951, den2 = 1.0;
        double sat = 0.5;
        bool saturating2 = true; // the second section saturates until the first preparation
        double driveA = 1.0, driveNorm = 1.0;
        double driveScale = 1.0; // driveNorm / driveA: the antiderivative's factor, one product
        int flavor = 1;
        double driveGain = 0.523, bias = 0.0, mix = 1.0, outGain = 1.0;
        double shapeOfBias = 0.0, integralOfBias = 0.0;
    };

    using Kernel = void (*) (State&, const Settings&, const double* in, double* out,
                             int count) noexcept;
    // The half-band taps for a ring of `length` that starts anywhere: periodic[k] is the tap of
    // index k mod length (0 beyond the 48 taps), so a ring's sum from `start` on is
    // sum_j ring[j] periodic[length - start + j], one fixed stretch whatever the start. The
    // "fresh" variants hold 0 for the one or two newest samples of the ring (k = length, and
    // k = length + 1 or 1 behind it), whose taps the kernel adds on its own: it reads a ring
    // before storing those samples, since a vector load of a slot just stored waits for the store.
    struct SoloTaps
    {
        alignas (64) double history[2 * kOddTaps];         // up stages' input rings (48)
        alignas (64) double historyTwoFresh[2 * kOddTaps]; // the same, newest two apart
        alignas (64) double oddDelay[2 * kOddLength];      // down stages' odd rings (49)
        alignas (64) double oddDelayFresh[2 * kOddLength]; // the same, the newest apart
    };
    // The lone chain's kernel: the chain, the taps, the host-rate sample.
    using SoloKernel = double (*) (DraskChain&, const SoloTaps&, double x) noexcept;

    DraskBank() noexcept;

    // Host rate: filter rate 4 x rate, the second section linear, state cleared, the stored
    // cutoff re-limited. Also picks the kernels, never beyond `targetLimit`.
    void prepare (double newSampleRate) noexcept;
    // Clears every lane's state; the settings stay.
    void reset() noexcept;

    // Limited to [min(10, 0.45 fs), 0.45 fs] of the host rate, prewarped for the filter rate;
    // an unchanged cutoff costs nothing.
    void setCutoff (double hz) noexcept;
    // r in 0..1; values outside act as the nearest end.
    void setResonance (double r) noexcept;
    // The input drive's factor a (raised to the drive's floor); the lanes' stored
    // antiderivatives follow a new drive.
    void setInputDrive (double a) noexcept;

    // The shaper's settings, as Shaper's setters take them.
    void setShaperFlavor (int f) noexcept;
    void setShaperDrive (double linear) noexcept;
    void setShaperBias (double b) noexcept;
    void setShaperMix (double m) noexcept;

    // One host-rate sample for lanes 0 .. count - 1: in[k] in, out[k] out.
    void process (const double* in, double* out, int count) noexcept;

    // One host-rate sample of a copy that plays alone on its scalar chain, on the chain's own
    // state and settings: the chain's arithmetic with its four oversampled samples of one host
    // sample computed together (vector maths, the bank's Newton step), so within a few ulps of
    // chain.runStage<0> (x), not bit for bit.
    double processSolo (DraskChain& chain, double x) noexcept
    {
        return soloKernel (chain, soloTaps, x);
    }
    // The target the lone chain's kernel runs on.
    Target soloTarget() const noexcept { return soloKernelTarget; }

    // Moves one lane's state to a scalar chain and back, for a copy that plays alone on its
    // chain (the chain's settings are kept in step by the caller).
    void storeLane (int lane, DraskChain& chain) const noexcept;
    void loadLane (int lane, const DraskChain& chain) noexcept;

    // The target each unison count runs on.
    Target targetFor (int count) const noexcept { return kernelTarget[clampCount (count)]; }

    // The fastest instruction set the bank may use (benchmarks and tests lower it to measure or
    // check the others); takes effect at the next prepare.
    Target targetLimit = Target::numTargets;

    Settings settings;
    double sampleRate = 48000.0;
    double filterRate = 96000.0;
    double cutoff = 1000.0;
    double damping = 2.0;
    double resonanceCurve[4] = {2.0, 2.0, 0.06, 8.0};
    Shaper shaper; // the shaper's settings and its curve at the bias
    // The filter's gain from the library's tan rather than the cheaper rational function.
    bool directTangent = true;

private:
    static int clampCount (int count) noexcept
    {
        return count < 1 ? 1 : (count > kLanes - 1 ? kLanes - 1 : count);
    }
    void selectKernels() noexcept;
    void updateFilter() noexcept;
    void copyShaperSettings() noexcept;
    // Rotates the rings of lanes from..to-1 that sat out so they line up with the others.
    void catchUp (int count) noexcept;

    State state;
    std::int64_t samplesRun = 0;
    std::int64_t laneLastRun[kLanes] {};
    int lanesInStep = kLanes; // lanes 0 .. lanesInStep-1 ran on every sample since the reset
    Kernel kernel[kLanes] {};
    Target kernelTarget[kLanes] {};
    SoloKernel soloKernel = nullptr;
    Target soloKernelTarget = Target::baseline;
    SoloTaps soloTaps {};
    double lastCutoffG = -1.0;
    bool filterDue = false; // the cutoff or the damping moved since the coefficients were made
};

// The per-target kernels (one translation unit each, compiled for its instruction set).
namespace draskbank
{
void runBaseline (DraskBank::State&, const DraskBank::Settings&, const double*, double*,
                  int) noexcept;
void runAvx2 (DraskBank::State&, const DraskBank::Settings&, const double*, double*, int) noexcept;
void runAvx512 (DraskBank::State&, const DraskBank::Settings&, const double*, double*,
                int) noexcept;
double soloBaseline (DraskChain&, const DraskBank::SoloTaps&, double) noexcept;
double soloAvx2 (DraskChain&, const DraskBank::SoloTaps&, double) noexcept;
} // namespace draskbank
} // namespace tolvakor
