// The drask bank's per-sample kernel, written once and compiled once per instruction set: each
// of DraskBankBaseline.cpp, DraskBankAvx2.cpp and DraskBankAvx512.cpp defines
//   TOLVAKOR_KERNEL_WIDTH and TOLVAKOR_KERNEL_MVEC  (see KernelVector.h),
//   TOLVAKOR_BANK_RUN                               the name of the entry point,
// and includes this file, with its own instruction-set flags. Everything here has internal
// linkage and calls no inline function of another header that is not forced inline, so no copy
// built for a wider instruction set can end up serving a CPU that lacks it.
//
// The arithmetic is DraskChain's, step for step, with five changes that only move the last
// bits: the vector maths of glibc (exp, tanh, sin, cos within a few ulps) and log1p, the sine
// fold's cos and the drive's exp as polynomials (within a few ulps, dsp/UnitLog1p.h,
// dsp/QuarterTurnCos.h, vexpOfNonPositive), the light drive's ln cosh as one
// (dsp/LogCoshNearZero.h), the filter's Newton step multiplied through
// by (1 + u)^2 so that it divides once instead of twice, the drive's norm / a as one factor,
// FMA contraction where the instruction set has it, and on AVX2 and AVX-512 the half-band sums
// of the 4x stage's two steps formed together, in partial sums of their own (on AVX2 with one
// register of lanes, each pair of equal taps' rows added before they are weighed). One change
// moves more: the first section's second Newton step is left out on a looser tolerance than
// the lone copy's (kBankSecondStepTolerance).

#include "engine/KernelVector.h"

#include "dsp/LogCoshNearZero.h"
#include "dsp/QuarterTurnCos.h"
#include "dsp/SvfSection.h"
#include "dsp/UnitLog1p.h"
#include "engine/DraskBank.h"

namespace tolvakor::draskbank
{
using namespace tolvakor::kernel;

namespace
{
using State = DraskBank::State;
using Settings = DraskBank::Settings;
constexpr int kLanes = DraskBank::kLanes;
constexpr int kOddTaps = DraskBank::kOddTaps;
constexpr int kEvenLength = DraskBank::kEvenLength;
constexpr int kOddLength = DraskBank::kOddLength;
constexpr int kDelay = DraskBank::kHalfBandDelay;

// A ring held twice (State's up and odd rings): row i again at i + Length.
template <int Length>
using Ring = double[2 * Length][kLanes];

// Writes row i of a ring held twice, both copies, in the lanes m selects.
template <int Length>
TOLVAKOR_FORCE_INLINE void storeRow (Ring<Length>& ring, int i, int o, Vec v, Mask m) noexcept
{
    const Vec merged = m ? v : load (ring[i] + o);
    store (ring[i] + o, merged);
    store (ring[i + Length] + o, merged);
}

// The curves' maths for the bank's lanes: glibc's vector calls, but log1p and the sine fold's
// cos as polynomials. The curves take log1p only of exp(-2|v|), in [0, 1], where log1pOfUnit
// holds; the bank's lanes evaluate it for the drive and the shaper's tanh many times a host
// sample, side by side, where its multiply-adds cost less than the library's call. The sine
// fold's cos(pi v / 2) needs neither glibc's general range reduction nor its call, which
// clobbers every vector register around it.
struct BankMaths : VecMaths
{
    static TOLVAKOR_FORCE_INLINE Vec log1p (Vec v) noexcept { return curves::log1pOfUnit (v); }
    static TOLVAKOR_FORCE_INLINE Vec cosOfQuarterTurns (Vec v) noexcept
    {
        return curves::cosOfQuarterTurns (v);
    }
    // The input drive's exp(-2|a v|), inline with fused multiply-adds; on SSE2, without them,
    // the polynomial rendered the heaviest settings about 1 % slower than glibc's call. The
    // shaper's tanh and the lone copy's kernel keep the call: there the inline form measured
    // no faster.
    static TOLVAKOR_FORCE_INLINE Vec driveExp (Vec v) noexcept
    {
        if constexpr (W >= 4)
            return vexpOfNonPositive (v);
        else
            return exp (v);
    }
};

// G(v) = S(v + bias) - S(bias) - v shape(bias).
inline Vec offsetIntegral (const Settings& p, Vec v) noexcept
{
    return curves::offsetIntegral<BankMaths> (p.flavor, v, p.bias, p.integralOfBias, p.shapeOfBias);
}

// The same for the sine fold alone, the same arithmetic: with the flavour's switch out of the
// loops over the sub-samples, their polynomials can run side by side (FMA contraction may move
// the last bits).
TOLVAKOR_FORCE_INLINE Vec sineFoldOffsetIntegral (const Settings& p, Vec v) noexcept
{
    return curves::offsetIntegral<BankMaths> (2, v, p.bias, p.integralOfBias, p.shapeOfBias);
}

// sum_i coef[i] ring[(start + i) mod length] for G registers of lanes (at 0, W, ...), four
// partial sums each. The registers share each row's tap, and their sums, chains of dependent
// additions, run side by side instead of one register's after the other's; each register's sums
// add in the same order as when it ran alone. The ring is held twice, so the rows run on from
// the start without a wrap: a pointer stepped and wrapped by a test made each row's address wait
// for the row before's, a chain of three operations a row, which with one register of eight
// lanes bounded the sums more than their additions did.
template <int G, int Rows>
inline void convolve (const double (&ring)[Rows][kLanes], int start, const double* coef,
                      Vec (&sum)[G]) noexcept
{
    Vec s0[G] {}, s1[G] {}, s2[G] {}, s3[G] {};
    const double* const p = ring[start];
    for (int i = 0; i < kOddTaps; i += 4)
    {
        const double* q0 = p + i * kLanes;
        const double* q1 = q0 + kLanes;
        const double* q2 = q0 + 2 * kLanes;
        const double* q3 = q0 + 3 * kLanes;
        for (int r = 0; r < G; ++r)
        {
            s0[r] += coef[i] * load (q0 + r * W);
            s1[r] += coef[i + 1] * load (q1 + r * W);
            s2[r] += coef[i + 2] * load (q2 + r * W);
            s3[r] += coef[i + 3] * load (q3 + r * W);
        }
    }
    for (int r = 0; r < G; ++r)
        sum[r] = (s0[r] + s1[r]) + (s2[r] + s3[r]);
}

// The partial sums of each register of two sums, added in order into their results.
template <int P, int G>
TOLVAKOR_FORCE_INLINE void addPartials (const Vec (&a)[P][G], const Vec (&b)[P][G], Vec (&first)[G],
                                        Vec (&second)[G]) noexcept
{
    for (int r = 0; r < G; ++r)
    {
        Vec sa = a[0][r], sb = b[0][r];
        for (int k = 1; k < P; ++k)
        {
            sa += a[k][r];
            sb += b[k][r];
        }
        first[r] = sa;
        second[r] = sb;
    }
}

// Two sums over the same ring, one row apart, for G registers of lanes: the first from `start`
// on, the second from the row before it, which is given as `newest` (it is not in the ring yet
// when the ring is the up stage's); the first's last row, start + 47, is given as `last` (the
// second would see it overwritten). Each row and each tap is loaded once for both sums, so two
// steps of one 2x stage cost little more than one; each sum adds its taps in two partial sums
// (four with one register), in increasing order.
template <int G, int Rows>
inline void convolvePair (const double (&ring)[Rows][kLanes], int start, const double* coef,
                          const Vec (&last)[G], const Vec (&newest)[G], Vec (&first)[G],
                          Vec (&second)[G]) noexcept
{
    static_assert (G <= 2, "more registers' sums would not fit the registers");
    constexpr int P = G == 1 ? 4 : 2;
    Vec a[P][G] {}, b[P][G] {};
    const double* const p = ring[start];
    for (int r = 0; r < G; ++r)
        b[0][r] += coef[0] * newest[r];
#pragma GCC unroll 48
    for (int j = 0; j < kOddTaps - 1; ++j)
    {
        const double tapFirst = coef[j];
        const double tapSecond = coef[j + 1];
        for (int r = 0; r < G; ++r)
        {
            const Vec row = load (p + j * kLanes + r * W);
            a[j % P][r] += tapFirst * row;
            b[(j + 1) % P][r] += tapSecond * row;
        }
    }
    for (int r = 0; r < G; ++r)
        a[(kOddTaps - 1) % P][r] += coef[kOddTaps - 1] * last[r];
    addPartials (a, b, first, second);
}

// convolvePair for one register of lanes with the taps' symmetry (coef[j] = coef[47 - j]): each
// sum adds its two rows of one tap before weighing them, so half the multiply-adds become
// additions, which run on ports of their own; the rows are read from both ends at once, the
// second sum one row behind the first. The same sums but for the last bits. With two registers
// the folded sums measured slower (their rows and partial sums no longer fit the registers),
// so they keep convolvePair.
template <int G, int Rows>
inline void convolvePairFolded (const double (&ring)[Rows][kLanes], int start, const double* coef,
                                const Vec (&last)[G], const Vec (&newest)[G], Vec (&first)[G],
                                Vec (&second)[G]) noexcept
{
    static_assert (G == 1, "two registers' folded sums would not fit the registers");
    constexpr int P = 4;
    constexpr int H = kOddTaps / 2;
    Vec a[P][G] {}, b[P][G] {};
    const double* const p = ring[start];
    // The rows from the back: start + 46 down (start + 47 is given as last).
    const double* const q = ring[start + kOddTaps - 2];
    Vec before[G], twoBefore[G];
    for (int r = 0; r < G; ++r)
        before[r] = twoBefore[r] = newest[r];
#pragma GCC unroll 24
    for (int k = 0; k < H; ++k)
    {
        Vec front[G], back[G];
        for (int r = 0; r < G; ++r)
        {
            front[r] = load (p + k * kLanes + r * W);
            back[r] = k == 0 ? last[r] : load (q - (k - 1) * kLanes + r * W);
        }
        for (int r = 0; r < G; ++r)
        {
            a[k % P][r] += coef[k] * (front[r] + back[r]);
            // The second sum's term k - 1: row k - 2 of the first (newest for k = 1) with back.
            if (k > 0)
                b[(k - 1) % P][r] += coef[k - 1] * (twoBefore[r] + back[r]);
            twoBefore[r] = before[r];
            before[r] = front[r];
        }
    }
    for (int r = 0; r < G; ++r)
        b[(H - 1) % P][r] += coef[H - 1] * (twoBefore[r] + before[r]);
    addPartials (a, b, first, second);
}

struct Indices
{
    int up2, even2, odd2, up4, even4, odd4;
};

// Four sub-samples at four times the host rate, one register of lanes each.
struct Quad
{
    Vec v[4];
};

// The drive's and the shaper's antiderivatives are lane by lane, and each register of them costs
// a call of glibc's vector maths. With five to seven copies on AVX2 the second register has
// Live = 1 to 3 lanes sounding, so its four sub-samples hold 4 Live live values: packed into Live
// registers, the four sub-samples of both registers take 4 + Live calls instead of eight
// (glibc's vector calls give each lane what they would give it anywhere, so the same bits).
// Slots 0 to 3 hold the first register's sub-samples, the rest the second's live lanes in
// order of sub-sample, then lane. Live = 0 leaves every register as it is.
template <int G, int Live>
constexpr int kSlots = Live > 0 ? 4 + Live : 4 * G;

template <int G, int Live>
TOLVAKOR_FORCE_INLINE void pack (const Vec (&v)[G][4], Vec (&out)[kSlots<G, Live>]) noexcept
{
#if TOLVAKOR_KERNEL_WIDTH == 4
    if constexpr (Live > 0)
    {
        static_assert (G == 2 && Live < 4, "packs the idle lanes of a second register");
        for (int i = 0; i < 4; ++i)
            out[i] = v[0][i];
        const Vec (&u)[4] = v[1];
        if constexpr (Live == 3)
        {
            out[4] = __builtin_shufflevector (u[0], u[3], 0, 1, 2, 4);
            out[5] = __builtin_shufflevector (u[1], u[3], 0, 1, 2, 5);
            out[6] = __builtin_shufflevector (u[2], u[3], 0, 1, 2, 6);
        }
        else if constexpr (Live == 2)
        {
            out[4] = __builtin_shufflevector (u[0], u[1], 0, 1, 4, 5);
            out[5] = __builtin_shufflevector (u[2], u[3], 0, 1, 4, 5);
        }
        else
        {
            const Vec ab = __builtin_shufflevector (u[0], u[1], 0, 4, 0, 4);
            const Vec cd = __builtin_shufflevector (u[2], u[3], 0, 4, 0, 4);
            out[4] = __builtin_shufflevector (ab, cd, 0, 1, 4, 5);
        }
    }
    else
#else
    static_assert (Live == 0, "only AVX2's second register has lanes to pack");
#endif
    {
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
                out[4 * r + i] = v[r][i];
    }
}

// The inverse of pack; the idle lanes come back as copies of live ones, so they stay finite.
template <int G, int Live>
TOLVAKOR_FORCE_INLINE void unpack (const Vec (&v)[kSlots<G, Live>], Vec (&out)[G][4]) noexcept
{
#if TOLVAKOR_KERNEL_WIDTH == 4
    if constexpr (Live > 0)
    {
        for (int i = 0; i < 4; ++i)
            out[0][i] = v[i];
        Vec (&u)[4] = out[1];
        if constexpr (Live == 3)
        {
            u[0] = v[4];
            u[1] = v[5];
            u[2] = v[6];
            const Vec lastTwo = __builtin_shufflevector (v[4], v[5], 3, 7, 3, 7);
            u[3] = __builtin_shufflevector (lastTwo, v[6], 0, 1, 7, 7);
        }
        else if constexpr (Live == 2)
        {
            u[0] = v[4];
            u[1] = __builtin_shufflevector (v[4], v[4], 2, 3, 2, 3);
            u[2] = v[5];
            u[3] = __builtin_shufflevector (v[5], v[5], 2, 3, 2, 3);
        }
        else
        {
            u[0] = v[4];
            u[1] = __builtin_shufflevector (v[4], v[4], 1, 1, 1, 1);
            u[2] = __builtin_shufflevector (v[4], v[4], 2, 2, 2, 2);
            u[3] = __builtin_shufflevector (v[4], v[4], 3, 3, 3, 3);
        }
    }
    else
#endif
    {
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
                out[r][i] = v[4 * r + i];
    }
}

// The up half of a 2x stage for G registers: pushes x into the ring and gives the two
// outer-rate samples.
template <int G>
inline void upsample (Ring<kOddTaps>& ring, int& index, const double* coef,
                      const Vec (&x)[G], const Mask (&m)[G], Vec (&even)[G], Vec (&odd)[G]) noexcept
{
    index = index == 0 ? kOddTaps - 1 : index - 1;
    for (int r = 0; r < G; ++r)
        storeRow<kOddTaps> (ring, index, r * W, x[r], m[r]);
    const int evenSlot = index + kDelay < kOddTaps ? index + kDelay : index + kDelay - kOddTaps;
    convolve<G> (ring, index, coef, odd);
    for (int r = 0; r < G; ++r)
    {
        even[r] = load (ring[evenSlot] + r * W);
        odd[r] = 2.0 * odd[r];
    }
}

// Two steps of the up half of a 2x stage for G registers: pushes x0 and then x1 and gives
// the four outer-rate samples, as two calls of upsample would.
template <int G>
inline void upsamplePair (Ring<kOddTaps>& ring, int& index, const double* coef,
                          const Vec (&x0)[G], const Vec (&x1)[G], const Mask (&m)[G],
                          Vec (&even0)[G], Vec (&odd0)[G], Vec (&even1)[G], Vec (&odd1)[G]) noexcept
{
    const int at0 = index == 0 ? kOddTaps - 1 : index - 1;
    const int at1 = at0 == 0 ? kOddTaps - 1 : at0 - 1;
    for (int r = 0; r < G; ++r)
        storeRow<kOddTaps> (ring, at0, r * W, x0[r], m[r]);
    const int evenSlot0 = at0 + kDelay < kOddTaps ? at0 + kDelay : at0 + kDelay - kOddTaps;
    const int evenSlot1 = at1 + kDelay < kOddTaps ? at1 + kDelay : at1 + kDelay - kOddTaps;
    // x1 takes the oldest row: the first step still reads it, the second reads x1 there.
    Vec oldest[G], newest[G];
    for (int r = 0; r < G; ++r)
    {
        oldest[r] = load (ring[at1] + r * W);
        newest[r] = m[r] ? x1[r] : oldest[r];
        even0[r] = load (ring[evenSlot0] + r * W);
        even1[r] = load (ring[evenSlot1] + r * W);
    }
    if constexpr (G == 1 && W == 4)
        convolvePairFolded<G> (ring, at0, coef, oldest, newest, odd0, odd1);
    else
        convolvePair<G> (ring, at0, coef, oldest, newest, odd0, odd1);
    for (int r = 0; r < G; ++r)
    {
        store (ring[at1] + r * W, newest[r]);
        store (ring[at1 + kOddTaps] + r * W, newest[r]);
        odd0[r] = 2.0 * odd0[r];
        odd1[r] = 2.0 * odd1[r];
    }
    index = at1;
}

// The down half of a 2x stage for G registers, in two parts. Its output reads only samples
// pushed before: the even ring's oldest and the odd ring without its newest. So `downsampleEarly`
// forms it from the rings as they stand, before the samples of this step exist (the kernel then
// runs it beside work it does not depend on), and `downsamplePush` pushes the even-phase c and
// odd-phase d outer-rate samples afterwards.
template <int G>
inline void downsampleEarly (const double (&evenRing)[kEvenLength][kLanes], int evenIndex,
                             const Ring<kOddLength>& oddRing, int oddIndex,
                             const double* coef, Vec (&out)[G]) noexcept
{
    const int newEven = evenIndex == 0 ? kEvenLength - 1 : evenIndex - 1;
    const int newOdd = oddIndex == 0 ? kOddLength - 1 : oddIndex - 1;
    const int oldestEven =
        newEven + kDelay < kEvenLength ? newEven + kDelay : newEven + kDelay - kEvenLength;
    const int firstOdd = newOdd + 1 < kOddLength ? newOdd + 1 : 0;
    convolve<G> (oddRing, firstOdd, coef, out);
    for (int r = 0; r < G; ++r)
        out[r] = 0.5 * load (evenRing[oldestEven] + r * W) + out[r];
}

template <int G>
inline void downsamplePush (double (&evenRing)[kEvenLength][kLanes], int& evenIndex,
                            Ring<kOddLength>& oddRing, int& oddIndex, const Vec (&c)[G],
                            const Vec (&d)[G], const Mask (&m)[G]) noexcept
{
    evenIndex = evenIndex == 0 ? kEvenLength - 1 : evenIndex - 1;
    oddIndex = oddIndex == 0 ? kOddLength - 1 : oddIndex - 1;
    for (int r = 0; r < G; ++r)
    {
        storeMasked (evenRing[evenIndex] + r * W, c[r], m[r]);
        storeRow<kOddLength> (oddRing, oddIndex, r * W, d[r], m[r]);
    }
}

// Both parts at once, for a stage whose output is wanted at once.
template <int G>
inline void downsample (double (&evenRing)[kEvenLength][kLanes], int& evenIndex,
                        Ring<kOddLength>& oddRing, int& oddIndex, const double* coef,
                        const Vec (&c)[G], const Vec (&d)[G], const Mask (&m)[G],
                        Vec (&out)[G]) noexcept
{
    downsampleEarly<G> (evenRing, evenIndex, oddRing, oddIndex, coef, out);
    downsamplePush<G> (evenRing, evenIndex, oddRing, oddIndex, c, d, m);
}

// Two steps of the down half of a 2x stage for G registers: pushes (c0, d0) and then
// (c1, d1), giving one inner-rate sample after each, as two calls of downsample would.
template <int G>
inline void downsamplePair (double (&evenRing)[kEvenLength][kLanes], int& evenIndex,
                            Ring<kOddLength>& oddRing, int& oddIndex,
                            const double* coef, const Vec (&c0)[G], const Vec (&d0)[G],
                            const Vec (&c1)[G], const Vec (&d1)[G], const Mask (&m)[G],
                            Vec (&out0)[G], Vec (&out1)[G]) noexcept
{
    const int even0 = evenIndex == 0 ? kEvenLength - 1 : evenIndex - 1;
    const int even1 = even0 == 0 ? kEvenLength - 1 : even0 - 1;
    const int odd0 = oddIndex == 0 ? kOddLength - 1 : oddIndex - 1;
    const int odd1 = odd0 == 0 ? kOddLength - 1 : odd0 - 1;
    for (int r = 0; r < G; ++r)
    {
        storeMasked (evenRing[even0] + r * W, c0[r], m[r]);
        storeRow<kOddLength> (oddRing, odd0, r * W, d0[r], m[r]);
    }
    // The first step's oldest even sample sits where c1 goes, and its odd sum's last row where
    // d1 goes: both are read before those are stored.
    const int oldest0 =
        even0 + kDelay < kEvenLength ? even0 + kDelay : even0 + kDelay - kEvenLength;
    const int oldest1 =
        even1 + kDelay < kEvenLength ? even1 + kDelay : even1 + kDelay - kEvenLength;
    const int start = odd0 + 1 < kOddLength ? odd0 + 1 : 0;
    Vec last[G], newest[G], e0[G], e1[G];
    for (int r = 0; r < G; ++r)
    {
        last[r] = load (oddRing[odd1] + r * W);
        newest[r] = load (oddRing[odd0] + r * W);
        e0[r] = load (evenRing[oldest0] + r * W);
        e1[r] = load (evenRing[oldest1] + r * W);
    }
    if constexpr (G == 1 && W == 4)
        convolvePairFolded<G> (oddRing, start, coef, last, newest, out0, out1);
    else
        convolvePair<G> (oddRing, start, coef, last, newest, out0, out1);
    for (int r = 0; r < G; ++r)
    {
        out0[r] = 0.5 * e0[r] + out0[r];
        out1[r] = 0.5 * e1[r] + out1[r];
        storeMasked (evenRing[even1] + r * W, c1[r], m[r]);
        storeRow<kOddLength> (oddRing, odd1, r * W, d1[r], m[r]);
    }
    evenIndex = even1;
    oddIndex = odd1;
}

// The bank leaves the first section's second Newton step out while the first step's correction
// is at most this large in every sounding lane of the register. A register needs the step when
// any of its lanes does, so a tolerance above the lone copy's (kSvfSecondStepTolerance) saves
// more here: at 2e-3 what is left uncorrected stays within about -140 dBFS of the two-step solve
// at self-oscillation with +24 dB of drive, and at the float output's last bits elsewhere.
constexpr double kBankSecondStepTolerance = 2e-3;

// One resonant section's sample with its state in registers; saturating sections solve for hp
// with two Newton steps.
inline Vec section (Vec in, Vec& s1, Vec& s2, double g, double k, double den, double sat,
                    bool saturating) noexcept
{
    Vec hp = (in - (g + k) * s1 - s2) * den;
    if (saturating)
    {
        const double kg = k + g;
        const double base = 1.0 + g * kg;
        for (int step = 0; step < 2; ++step)
            hp -= svfNewtonCorrection (hp, in, s1, s2, g, kg, base, sat);
    }
    const Vec band = g * hp + s1;
    const Vec low = g * band + s2;
    s1 = g * hp + band;
    s2 = g * band + low;
    return low;
}

// The first, saturating section's sample: the solve starts from the linear estimate moved by the
// correction the sub-sample before needed (shift, per lane), which leaves the first step's
// correction small; the second step runs only while some sounding lane's is not.
inline Vec firstSection (Vec in, Vec& s1, Vec& s2, Vec& shift, const Settings& p, Mask m) noexcept
{
    const double g = p.g, k = p.k1;
    const double kg = k + g;
    const double base = 1.0 + g * kg;
    const Vec linear = (in - (g + k) * s1 - s2) * p.den1;
    Vec hp = linear + shift;
    const Vec q1 = svfNewtonCorrection (hp, in, s1, s2, g, kg, base, p.sat);
    hp -= q1;
    if (any ((vabs (q1) > kBankSecondStepTolerance) & m))
        hp -= svfNewtonCorrection (hp, in, s1, s2, g, kg, base, p.sat);
    shift = hp - linear;
    const Vec band = g * hp + s1;
    const Vec low = g * band + s2;
    s1 = g * hp + band;
    s2 = g * band + low;
    return low;
}

// The input drive, an antialiased tanh, for the four sub-samples of G registers of lanes. Their
// antiderivatives do not depend on each other, so they are all evaluated before the quotients
// that chain them: first every exp, calls one behind the other, then every log1p, whose
// divisions and polynomials then run side by side instead of each waiting behind its own exp
// (the steps of curves::logCoshShifted, in the same order). While the drive keeps every one of
// them near zero, as a light drive does, ln cosh is one short polynomial instead
// (dsp/LogCoshNearZero.h): no exp, no log1p, no division.
template <int G, int Live>
inline void drive (State& s, const Settings& p, const Quad (&e)[G], const Mask (&m)[G],
                   Quad (&y)[G]) noexcept
{
    // norm ln(cosh(a v)) / a with the two factors as one: a product in place of a division on
    // each sub-sample, a rounding or two apart.
    const double a = p.driveA;
    Vec f[G][4];
    // Unpacked, the registers' own arrays: through the packing's slots GCC laid out the SSE2
    // kernel differently, and the heaviest settings rendered 2 to 3 % slower there.
    if constexpr (Live == 0)
    {
        Vec av[G][4], z[G][4];
        Mask far {};
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
            {
                av[r][i] = vabs (a * e[r].v[i]);
                far |= av[r][i] > splat (curves::kLogCoshNearZeroLimit);
            }
        if (!any (far))
        {
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    f[r][i] = p.driveScale * curves::logCoshNearZero (av[r][i]);
        }
        else
        {
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    z[r][i] = BankMaths::driveExp (-2.0 * av[r][i]);
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    f[r][i] =
                        p.driveScale * curves::logCoshShiftedFromExp<BankMaths> (av[r][i], z[r][i]);
        }
    }
    else
    {
        constexpr int K = kSlots<G, Live>;
        Vec input[G][4], xs[K];
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
                input[r][i] = e[r].v[i];
        pack<G, Live> (input, xs);
        Vec av[K], z[K], fs[K];
        Mask far {};
        for (int k = 0; k < K; ++k)
        {
            av[k] = vabs (a * xs[k]);
            far |= av[k] > splat (curves::kLogCoshNearZeroLimit);
        }
        if (!any (far))
        {
            for (int k = 0; k < K; ++k)
                fs[k] = p.driveScale * curves::logCoshNearZero (av[k]);
        }
        else
        {
            for (int k = 0; k < K; ++k)
                z[k] = BankMaths::driveExp (-2.0 * av[k]);
            for (int k = 0; k < K; ++k)
                fs[k] = p.driveScale * curves::logCoshShiftedFromExp<BankMaths> (av[k], z[k]);
        }
        unpack<G, Live> (fs, f);
    }

    for (int r = 0; r < G; ++r)
    {
        const int o = r * W;
        Vec x1 = load (s.driveX1 + o), f1 = load (s.driveF1 + o);
        for (int i = 0; i < 4; ++i)
        {
            const Vec x = e[r].v[i];
            const Vec dx = x - x1;
            const Mask near = vabs (dx) < 1e-6;
            y[r].v[i] = (f[r][i] - f1) / dx;
            if (any (near & m[r]))
                y[r].v[i] =
                    near ? curves::tanhMidpoint<BankMaths> (x, x1, a, p.driveNorm) : y[r].v[i];
            x1 = x;
            f1 = f[r][i];
        }
        storeMasked (s.driveX1 + o, x1, m[r]);
        storeMasked (s.driveF1 + o, f1, m[r]);
    }
}

// Reads the two sections' state and the first section's last correction.
template <int G>
TOLVAKOR_FORCE_INLINE void loadSections (const State& s, Vec (&shift)[G], Vec (&s1a)[G],
                                         Vec (&s2a)[G], Vec (&s1b)[G], Vec (&s2b)[G]) noexcept
{
    for (int r = 0; r < G; ++r)
    {
        shift[r] = load (s.lastCorrection + r * W);
        s1a[r] = load (s.s1a + r * W);
        s2a[r] = load (s.s2a + r * W);
        s1b[r] = load (s.s1b + r * W);
        s2b[r] = load (s.s2b + r * W);
    }
}

// Writes back the two sections' state and the first section's last correction, in the lanes m
// selects.
template <int G>
TOLVAKOR_FORCE_INLINE void storeSections (State& s, const Vec (&shift)[G], const Vec (&s1a)[G],
                                          const Vec (&s2a)[G], const Vec (&s1b)[G],
                                          const Vec (&s2b)[G], const Mask (&m)[G]) noexcept
{
    for (int r = 0; r < G; ++r)
    {
        storeMasked (s.lastCorrection + r * W, shift[r], m[r]);
        storeMasked (s.s1a + r * W, s1a[r], m[r]);
        storeMasked (s.s2a + r * W, s2a[r], m[r]);
        storeMasked (s.s1b + r * W, s1b[r], m[r]);
        storeMasked (s.s2b + r * W, s2b[r], m[r]);
    }
}

// The two sections, one sub-sample after another: the only part that cannot run side by side
// within a register. The registers of lanes (G of them, at o = 0, W, ...) are independent, so
// each step is issued for all of them before the next: their chains of dependent divisions
// then run beside each other rather than one register's after the other's. Whether the second
// section saturates is fixed per instance: with no test inside the loop and no Newton step's
// constants kept for it, the linear section leaves the registers to the first section's state.
template <int G, bool Saturating2, typename Beside>
inline void filterSections (State& s, const Settings& p, const Quad (&y)[G], Quad (&w)[G],
                            const Mask (&m)[G], Beside& beside) noexcept
{
    Vec s1a[G], s2a[G], s1b[G], s2b[G], shift[G];
    loadSections (s, shift, s1a, s2a, s1b, s2b);
    for (int i = 0; i < 4; ++i)
    {
        Vec first[G];
        for (int r = 0; r < G; ++r)
            first[r] = firstSection (y[r].v[i], s1a[r], s2a[r], shift[r], p, m[r]);
        for (int r = 0; r < G; ++r)
            w[r].v[i] = section (first[r], s1b[r], s2b[r], p.g, p.k2, p.den2, p.sat, Saturating2);
        beside (i);
    }
    storeSections (s, shift, s1a, s2a, s1b, s2b, m);
}

// filterSections with the first section's recursion through hp alone, as the lone copy's kernel
// runs it (DraskSoloKernel.h, runSection, which derives it): the next sub-sample's estimate, t
// and r are each a value formed before this sub-sample's correction is known plus a multiple of
// it, so a Newton step waits for the one before by one multiply-add after its division instead
// of the section's whole update and linear estimate. With one register of eight lanes this
// chain bounds the filter; on AVX2, where the bank's two registers and their next values no
// longer fit the sixteen registers, it measured no faster, so there the section stays as it is.
// The section's arithmetic in another order: the last bits move.
template <int G, bool Saturating2, typename Beside>
inline void filterSectionsCarried (State& s, const Settings& p, const Quad (&y)[G], Quad (&w)[G],
                                   const Mask (&m)[G], Beside& beside) noexcept
{
    const double g = p.g, k = p.k1, den = p.den1, sat = p.sat;
    const double kg = k + g, base = 1.0 + g * kg, gSat = g * sat;
    const double p1 = 2.0 * base + 3.0 * gSat, p2 = base + gSat;
    const double twoG = 2.0 * g, gg = g * g, twoGg = 2.0 * gg;
    const double a = kg * den, b = twoG * a + twoGg * den;
    const double bLess1 = b - 1.0;
    const double tSlope = g * bLess1 - twoG;
    const double rSlope = base * bLess1 - kg * twoG - twoGg;
    // DraskChain's residual and slope, both multiplied by (1 + u)^2.
    auto quotient = [&] (Vec t, Vec r) noexcept
    {
        const Vec u = t * t;
        const Vec w1 = 1.0 + u;
        const Vec rw = w1 * r + sat * t * u;
        const Vec w2 = w1 * w1;
        const Vec dw2 = (p2 * u + p1) * u + base; // w2 base + g sat u (u + 3)
        const Vec floor = 1e-6 * w2;
        return (rw * w1) / (dw2 > floor ? dw2 : floor);
    };
    Vec s1[G], s2[G], s1b[G], s2b[G], shift[G], e[G], t[G], r[G];
    loadSections (s, shift, s1, s2, s1b, s2b);
    for (int q = 0; q < G; ++q)
    {
        const Vec in = y[q].v[0];
        e[q] = (in - kg * s1[q] - s2[q]) * den + shift[q];
        t[q] = g * e[q] + s1[q];
        r[q] = base * e[q] + (kg * s1[q] + s2[q] - in);
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int q = 0; q < G; ++q)
        {
            Vec eNext {}, tNext {}, rNext {};
            if (i < 3)
            {
                const Vec in = y[q].v[i + 1];
                const Vec next = den * in - a * s1[q] - den * (s2[q] + twoG * s1[q]);
                eNext = next - b * e[q] + shift[q];
                tNext = g * eNext + (s1[q] + twoG * e[q]);
                rNext = base * eNext + kg * (s1[q] + twoG * e[q]) +
                        (s2[q] + twoG * s1[q] + twoGg * e[q]) - in;
            }
            const Vec q1 = quotient (t[q], r[q]);
            Vec c = q1;
            tNext += tSlope * q1;
            rNext += rSlope * q1;
            if (any ((vabs (q1) > kBankSecondStepTolerance) & m[q]))
            {
                const Vec q2 = quotient (t[q] - g * q1, r[q] - base * q1);
                c += q2;
                tNext += tSlope * q2;
                rNext += rSlope * q2;
            }
            const Vec hp = e[q] - c;
            shift[q] -= c;
            const Vec first = gg * hp + (g * s1[q] + s2[q]);
            s2[q] = s2[q] + twoG * s1[q] + twoGg * hp;
            s1[q] = s1[q] + twoG * hp;
            e[q] = eNext + bLess1 * c;
            t[q] = tNext;
            r[q] = rNext;
            w[q].v[i] = section (first, s1b[q], s2b[q], p.g, p.k2, p.den2, p.sat, Saturating2);
        }
        beside (i);
    }
    storeSections (s, shift, s1, s2, s1b, s2b, m);
}

// The sections with beside (i) issued after sub-sample i's steps: work that does not depend on
// them, placed where it runs while their chain waits (queued behind the whole loop, it would
// wait for the loop's instructions to leave the processor's reorder window first).
template <int G, typename Beside>
inline void filter (State& s, const Settings& p, const Quad (&y)[G], Quad (&w)[G],
                    const Mask (&m)[G], Beside&& beside) noexcept
{
    if constexpr (W == 8)
    {
        if (p.saturating2)
            filterSectionsCarried<G, true> (s, p, y, w, m, beside);
        else
            filterSectionsCarried<G, false> (s, p, y, w, m, beside);
    }
    else if (p.saturating2)
        filterSections<G, true> (s, p, y, w, m, beside);
    else
        filterSections<G, false> (s, p, y, w, m, beside);
}

// convolve's sum in stretches of rows, to be spread over the filter's sub-samples: the same
// four partial sums by row mod 4, each adding its rows in the same order, so the same bits.
template <int G, int Length>
struct RingSum
{
    const double* const p;
    const double* const coef;
    Vec s[4][G] {};

    RingSum (const Ring<Length>& ring, int start, const double* c) noexcept
        : p (ring[start])
        , coef (c)
    {
    }

    template <int Begin, int End>
    TOLVAKOR_FORCE_INLINE void rows() noexcept
    {
#pragma GCC unroll 48
        for (int j = Begin; j < End; ++j)
        {
            for (int r = 0; r < G; ++r)
                s[j % 4][r] += coef[j] * load (p + j * kLanes + r * W);
        }
    }

    void total (Vec (&sum)[G]) const noexcept
    {
        for (int r = 0; r < G; ++r)
            sum[r] = (s[0][r] + s[1][r]) + (s[2][r] + s[3][r]);
    }
};

// The shaper's arguments B = drive w and their antiderivatives G(B) for the four sub-samples of
// G registers of lanes, side by side. The tanh's G, as the input drive's, takes every exp before
// every log1p (the steps of curves::offsetIntegral, in the same order).
template <int G, int Live>
inline void shaperIntegrals (const Settings& p, const Quad (&w)[G], const Mask (&m)[G],
                             Vec (&b)[G][4], Vec (&gb)[G][4]) noexcept
{
    // Lanes that sit out carry whatever their unstored state makes of it, NaN included; one
    // such lane sends glibc's vector cos, exp and log1p down their slow scalar path for the
    // whole register, so they are given 0 instead (their results are never stored).
    for (int r = 0; r < G; ++r)
        for (int i = 0; i < 4; ++i)
            b[r][i] = m[r] ? p.driveGain * w[r].v[i] : 0.0;
    if constexpr (Live == 0)
    {
        // Unpacked, the registers' own arrays: through the packing's slots GCC laid out the SSE2
        // kernel differently, and it measured slower.
        if (p.flavor == 2)
        {
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    gb[r][i] = sineFoldOffsetIntegral (p, b[r][i]);
            return;
        }
        if (p.flavor != 1)
        {
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    gb[r][i] = offsetIntegral (p, b[r][i]);
            return;
        }
        Vec av[G][4], z[G][4];
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
            {
                av[r][i] = vabs (b[r][i] + p.bias);
                z[r][i] = BankMaths::exp (-2.0 * av[r][i]);
            }
        for (int r = 0; r < G; ++r)
            for (int i = 0; i < 4; ++i)
                gb[r][i] = curves::offsetIntegralFrom (
                    curves::logCoshShiftedFromExp<BankMaths> (av[r][i], z[r][i]), b[r][i],
                    p.integralOfBias, p.shapeOfBias);
    }
    else
    {
        // Only the tanh and the sine fold call the vector maths: the other flavours' few
        // operations cost less than packing their lanes.
        if (p.flavor != 1 && p.flavor != 2)
        {
            for (int r = 0; r < G; ++r)
                for (int i = 0; i < 4; ++i)
                    gb[r][i] = offsetIntegral (p, b[r][i]);
            return;
        }
        constexpr int K = kSlots<G, Live>;
        Vec bs[K], gs[K];
        pack<G, Live> (b, bs);
        if (p.flavor == 2)
        {
            for (int k = 0; k < K; ++k)
                gs[k] = sineFoldOffsetIntegral (p, bs[k]);
            unpack<G, Live> (gs, gb);
            return;
        }
        Vec av[K], z[K];
        for (int k = 0; k < K; ++k)
        {
            av[k] = vabs (bs[k] + p.bias);
            z[k] = BankMaths::exp (-2.0 * av[k]);
        }
        for (int k = 0; k < K; ++k)
            gs[k] =
                curves::offsetIntegralFrom (curves::logCoshShiftedFromExp<BankMaths> (av[k], z[k]),
                                            bs[k], p.integralOfBias, p.shapeOfBias);
        unpack<G, Live> (gs, gb);
    }
}

// The shaper, antialiased by its antiderivative, for the four sub-samples of one register of
// lanes, from their arguments b and antiderivatives gb. Sub-sample i's G(A) is G of the previous
// sub-sample's B, the same argument, so only the first needs the cache. Inlined, so that one
// register's shaper can run beside the other's and the down stage (left to GCC, it was called,
// 3 % slower).
TOLVAKOR_FORCE_INLINE Quad shaper (State& s, const Settings& p, const Quad& w, const Vec (&b)[4],
                                   const Vec (&gb)[4], Mask m, int o) noexcept
{

    const Vec x1 = load (s.shaperX1 + o);
    Vec cachedArgument = load (s.cachedArgument + o);
    Vec cachedBias = load (s.cachedBias + o);
    Vec cachedIntegral = load (s.cachedIntegral + o);
    Mask valid = loadMask (s.cacheValid + o);
    Quad out;
    for (int i = 0; i < 4; ++i)
    {
        const Vec aa = i == 0 ? p.driveGain * x1 : b[i - 1];
        const Vec diff = b[i] - aa;
        const Mask mid = vabs (diff) < 1e-7;
        Vec ga;
        if (i == 0)
        {
            const Mask hit = valid & (aa == cachedArgument) & (cachedBias == p.bias);
            ga = cachedIntegral;
            if (any (~hit & ~mid & m))
                ga = hit ? ga : offsetIntegral (p, aa);
        }
        else
        {
            ga = gb[i - 1];
        }
        Vec sv = (gb[i] - ga) / diff;
        if (any (mid & m))
            sv = mid ? curves::shape<BankMaths> (p.flavor, (aa + b[i]) * 0.5 + p.bias) -
                           p.shapeOfBias
                     : sv;
        // The cache holds only after a difference quotient.
        cachedArgument = mid ? cachedArgument : b[i];
        cachedBias = mid ? cachedBias : splat (p.bias);
        cachedIntegral = mid ? cachedIntegral : gb[i];
        valid = ~mid;
        out.v[i] = w.v[i] * (1.0 - p.mix) + sv * p.outGain * p.mix;
    }
    storeMasked (s.cachedArgument + o, cachedArgument, m);
    storeMasked (s.cachedBias + o, cachedBias, m);
    storeMasked (s.cachedIntegral + o, cachedIntegral, m);
    Mask* stored = reinterpret_cast<Mask*> (s.cacheValid + o);
    *stored = m ? valid : *stored;
    storeMasked (s.shaperX1 + o, w.v[3], m);
    return out;
}

// One host sample for the first G registers of lanes: up to twice and four times the rate,
// the nonlinear core on the four sub-samples, and back down, each stage for all the registers
// before the next.
template <int G, int Live = 0>
inline void run (State& s, const Settings& p, const double* in, double* out, int count) noexcept
{
    Indices ix {s.up2Index, s.even2Index, s.odd2Index, s.up4Index, s.even4Index, s.odd4Index};
    Mask m[G];
    Vec x[G];
    for (int r = 0; r < G; ++r)
    {
        for (int i = 0; i < W; ++i)
            m[r][i] = r * W + i < count ? -1 : 0;
        VecU v;
        __builtin_memcpy (&v, in + r * W, sizeof (v));
        x[r] = v;
    }

    Vec u0[G], u1[G], e0[G], e1[G], e2[G], e3[G];
    upsample<G> (s.up2, ix.up2, p.coef, x, m, u0, u1);
    // The 4x stage's two steps share their loads on AVX2 and AVX-512, up to two registers of
    // lanes (beyond, their sums would spill); on SSE2, without fused multiply-adds, the paired
    // sums measured slower than two single ones.
    constexpr bool paired = W >= 4 && G <= 2;
    if constexpr (paired)
        upsamplePair<G> (s.up4, ix.up4, p.coef, u0, u1, m, e0, e1, e2, e3);
    else
    {
        upsample<G> (s.up4, ix.up4, p.coef, u0, m, e0, e1);
        upsample<G> (s.up4, ix.up4, p.coef, u1, m, e2, e3);
    }
    Quad e[G], y[G], w[G];
    for (int r = 0; r < G; ++r)
        e[r] = Quad {{e0[r], e1[r], e2[r], e3[r]}};
    drive<G, Live> (s, p, e, m, y);
    // The host-rate output reads only what earlier host samples pushed: its sum is formed from
    // independent loads in stretches between the filter's sub-samples, where it fills time the
    // filter's chain of dependent steps leaves idle (on AVX2 and AVX-512; on SSE2 it measured
    // no faster than right behind the filter).
    Vec result[G];
    if constexpr (paired)
    {
        const int newEven = ix.even2 == 0 ? kEvenLength - 1 : ix.even2 - 1;
        const int newOdd = ix.odd2 == 0 ? kOddLength - 1 : ix.odd2 - 1;
        RingSum<G, kOddLength> early (s.odd2, newOdd + 1 < kOddLength ? newOdd + 1 : 0, p.coef);
        filter<G> (s, p, y, w, m,
                   [&] (int i) noexcept
                   {
                       switch (i)
                       {
                           case 0:
                               early.template rows<0, 12>();
                               break;
                           case 1:
                               early.template rows<12, 24>();
                               break;
                           case 2:
                               early.template rows<24, 36>();
                               break;
                           default:
                               early.template rows<36, 48>();
                               break;
                       }
                   });
        const int oldestEven =
            newEven + kDelay < kEvenLength ? newEven + kDelay : newEven + kDelay - kEvenLength;
        early.total (result);
        for (int r = 0; r < G; ++r)
            result[r] = 0.5 * load (s.even2[oldestEven] + r * W) + result[r];
    }
    else
    {
        filter<G> (s, p, y, w, m, [] (int) noexcept {});
        downsampleEarly<G> (s.even2, ix.even2, s.odd2, ix.odd2, p.coef, result);
    }
    Vec b[G][4], gb[G][4];
    shaperIntegrals<G, Live> (p, w, m, b, gb);
    Vec c0[G], c1[G], c2[G], c3[G];
    for (int r = 0; r < G; ++r)
    {
        const Quad c = shaper (s, p, w[r], b[r], gb[r], m[r], r * W);
        c0[r] = c.v[0];
        c1[r] = c.v[1];
        c2[r] = c.v[2];
        c3[r] = c.v[3];
    }
    Vec d0[G], d1[G];
    if constexpr (paired)
        downsamplePair<G> (s.even4, ix.even4, s.odd4, ix.odd4, p.coef, c0, c1, c2, c3, m, d0, d1);
    else
    {
        downsample<G> (s.even4, ix.even4, s.odd4, ix.odd4, p.coef, c0, c1, m, d0);
        downsample<G> (s.even4, ix.even4, s.odd4, ix.odd4, p.coef, c2, c3, m, d1);
    }
    downsamplePush<G> (s.even2, ix.even2, s.odd2, ix.odd2, d0, d1, m);
    for (int r = 0; r < G; ++r)
    {
        const VecU v = result[r];
        __builtin_memcpy (out + r * W, &v, sizeof (v));
    }

    s.up2Index = ix.up2;
    s.even2Index = ix.even2;
    s.odd2Index = ix.odd2;
    s.up4Index = ix.up4;
    s.even4Index = ix.even4;
    s.odd4Index = ix.odd4;
}
} // namespace

void TOLVAKOR_BANK_RUN (State& s, const Settings& p, const double* in, double* out,
                        int count) noexcept
{
    constexpr int kRegisters = kLanes / W;
    const int registers = (count + W - 1) / W;
    if constexpr (kRegisters >= 4)
        if (registers >= 4)
            return run<4> (s, p, in, out, count);
    if constexpr (kRegisters >= 3)
        if (registers == 3)
            return run<3> (s, p, in, out, count);
    if constexpr (kRegisters >= 2)
        if (registers == 2)
        {
            // Five to seven copies on AVX2: the second register's idle lanes packed away in the
            // vector maths.
            if constexpr (W == 4)
                switch (count)
                {
                    case 5:
                        return run<2, 1> (s, p, in, out, count);
                    case 6:
                        return run<2, 2> (s, p, in, out, count);
                    case 7:
                        return run<2, 3> (s, p, in, out, count);
                    default:
                        break;
                }
            return run<2> (s, p, in, out, count);
        }
    run<1> (s, p, in, out, count);
}
} // namespace tolvakor::draskbank
