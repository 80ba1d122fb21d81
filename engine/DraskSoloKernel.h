// The kernel for a unison copy that plays alone on its scalar DraskChain, written once and
// compiled once per instruction set: DraskBankBaseline.cpp and DraskBankAvx2.cpp include it after
// DraskBankKernel.h (whose vector helpers and curves it uses) with
//   TOLVAKOR_SOLO_RUN  the name of the entry point.
// Like the bank's kernel, everything here has internal linkage and calls no inline function of
// another header (the chain's members are only read and written, its functions never called).
//
// One host sample gives the chain's core four samples at four times the rate, and the two
// half-band up stages make all four from the input history before the core runs. So the
// 48-tap sums become vector dot products, the input drive's antiderivative for the four
// samples is one vector exp and one log1p (the bank's polynomial, BankMaths), or while the
// drive keeps them near zero one short polynomial (dsp/LogCoshNearZero.h), the shaper's one
// exp and one log1p; only the two filter sections remain a scalar recursion (with the bank's
// one-division Newton step). The state is the chain's own, so the chain and the bank hand it
// over as before. The arithmetic moves only the last bits against DraskChain's: vector maths,
// reordered sums, the one-division step.

#include "dsp/LogCoshNearZero.h"
#include "engine/DraskChain.h"

#include <array>
#include <cstddef>

namespace tolvakor::draskbank
{
namespace
{
constexpr int kChunks = 4 / W; // registers for the four samples of one host sample

// The four core samples of one host sample, in kChunks registers.
struct SoloQuad
{
    Vec v[kChunks];
    double operator[] (int i) const noexcept { return v[i / W][i % W]; }
};

inline SoloQuad quadOf (double a, double b, double c, double d) noexcept
{
    SoloQuad q;
#if TOLVAKOR_KERNEL_WIDTH == 4
    q.v[0] = Vec {a, b, c, d};
#else
    q.v[0] = Vec {a, b};
    q.v[1] = Vec {c, d};
#endif
    return q;
}

template <typename F>
inline SoloQuad each (const SoloQuad& q, F&& f) noexcept
{
    SoloQuad r;
    for (int c = 0; c < kChunks; ++c)
        r.v[c] = f (q.v[c]);
    return r;
}

template <typename F>
inline SoloQuad each (const SoloQuad& p, const SoloQuad& q, F&& f) noexcept
{
    SoloQuad r;
    for (int c = 0; c < kChunks; ++c)
        r.v[c] = f (p.v[c], q.v[c]);
    return r;
}

// The previous sample of each of the four: {first, q0, q1, q2}.
inline SoloQuad previous (const SoloQuad& q, double first) noexcept
{
    SoloQuad r;
#if TOLVAKOR_KERNEL_WIDTH == 4
    r.v[0] = __builtin_shufflevector (q.v[0], splat (first), 4, 0, 1, 2);
#else
    r.v[0] = __builtin_shufflevector (q.v[0], splat (first), 2, 0);
    r.v[1] = __builtin_shufflevector (q.v[1], q.v[0], 3, 0);
#endif
    return r;
}

inline bool anyOf (const SoloQuad& q, double limit) noexcept
{
    for (int c = 0; c < kChunks; ++c)
        if (any (vabs (q.v[c]) < limit))
            return true;
    return false;
}

// A std::array's elements (it holds exactly them, in order).
template <std::size_t N>
inline double* line (std::array<double, N>& a) noexcept
{
    return reinterpret_cast<double*> (&a);
}

inline double sumLanes (Vec v) noexcept
{
#if TOLVAKOR_KERNEL_WIDTH == 4
    const Vec h = v + __builtin_shufflevector (v, v, 2, 3, 0, 1);
    return h[0] + h[1];
#else
    return v[0] + v[1];
#endif
}

// sum_i coef[i] ring[(start + i) mod length] over the 48 taps, as the fixed stretch
// sum_j ring[j] periodic[length - start + j] (see DraskBank::SoloTaps): no branch on the start.
template <int Length>
inline double ringDot (const double* ring, int start, const double* periodic) noexcept
{
    const double* c = periodic + Length - start;
    Vec s0 {}, s1 {}, s2 {}, s3 {};
    static_assert (kOddTaps % (4 * W) == 0, "whole groups of four registers");
    for (int j = 0; j < kOddTaps; j += 4 * W)
    {
        s0 += loadU (c + j) * loadU (ring + j);
        s1 += loadU (c + j + W) * loadU (ring + j + W);
        s2 += loadU (c + j + 2 * W) * loadU (ring + j + 2 * W);
        s3 += loadU (c + j + 3 * W) * loadU (ring + j + 3 * W);
    }
    double sum = sumLanes ((s0 + s1) + (s2 + s3));
    for (int j = kOddTaps; j < Length; ++j)
        sum += c[j] * ring[j];
    return sum;
}

// Two such sums over one ring (two starts, two tap tables), the ring's loads shared.
template <int Length>
inline void ringDotTwo (const double* ring, int start0, const double* periodic0, int start1,
                        const double* periodic1, double& sum0, double& sum1) noexcept
{
    const double* c0 = periodic0 + Length - start0;
    const double* c1 = periodic1 + Length - start1;
    Vec a0 {}, a1 {}, b0 {}, b1 {};
    static_assert (kOddTaps % (2 * W) == 0, "whole pairs of registers");
    for (int j = 0; j < kOddTaps; j += 2 * W)
    {
        const Vec x0 = loadU (ring + j), x1 = loadU (ring + j + W);
        a0 += loadU (c0 + j) * x0;
        a1 += loadU (c0 + j + W) * x1;
        b0 += loadU (c1 + j) * x0;
        b1 += loadU (c1 + j + W) * x1;
    }
    sum0 = sumLanes (a0 + a1);
    sum1 = sumLanes (b0 + b1);
    for (int j = kOddTaps; j < Length; ++j)
    {
        sum0 += c0[j] * ring[j];
        sum1 += c1[j] * ring[j];
    }
}

inline int countDown (int index, int length) noexcept
{
    return index == 0 ? length - 1 : index - 1;
}

// The host-rate up step: pushes x and gives the even and odd outputs at twice the rate. The
// ring is read before x is stored (its slot has the tap 0 in taps.history, x's tap is added).
template <typename Stage>
inline void upOne (Stage& st, const DraskBank::SoloTaps& taps, double x, double& even,
                   double& odd) noexcept
{
    int& index = st.historyIndex;
    index = index == 0 ? kOddTaps - 1 : index - 1;
    double* ring = line (st.history);
    even = ring[index + kDelay < kOddTaps ? index + kDelay : index + kDelay - kOddTaps];
    odd = 2.0 * (ringDot<kOddTaps> (ring, index, taps.history) + taps.history[0] * x);
    ring[index] = x;
}

// The inner up step twice: pushes x0, then x1, and gives their even and odd outputs u[0..3].
template <typename Stage>
inline void upTwo (Stage& st, const DraskBank::SoloTaps& taps, double x0, double x1,
                   double (&u)[4]) noexcept
{
    int& index = st.historyIndex;
    const int i0 = index == 0 ? kOddTaps - 1 : index - 1;
    const int i1 = i0 == 0 ? kOddTaps - 1 : i0 - 1;
    double* ring = line (st.history);
    const double c0 = taps.history[0], c1 = taps.history[1];
    double odd0, odd1;
    ringDotTwo<kOddTaps> (ring, i0, taps.history, i1, taps.historyTwoFresh, odd0, odd1);
    u[0] = ring[i0 + kDelay < kOddTaps ? i0 + kDelay : i0 + kDelay - kOddTaps];
    u[1] = 2.0 * (odd0 + c0 * x0);
    u[2] = ring[i1 + kDelay < kOddTaps ? i1 + kDelay : i1 + kDelay - kOddTaps];
    u[3] = 2.0 * (odd1 + (c0 * x1 + c1 * x0));
    ring[i0] = x0;
    ring[i1] = x1;
    index = i1;
}

// A half-band stage's down step: the outer sample is 0.5 c[n - D] + the odd taps over
// d[n - 1 - i], so it never reads the c and d of its own step and can be had before they are
// known. The rings advance and are read first; the step's c and d are stored afterwards.
inline double downSum (const double* evens, int evenSlot, double oddSum) noexcept
{
    const int oldestEven =
        evenSlot + kDelay < kEvenLength ? evenSlot + kDelay : evenSlot + kDelay - kEvenLength;
    return 0.5 * evens[oldestEven] + oddSum;
}

template <typename Stage>
inline double downRead (Stage& st, const DraskBank::SoloTaps& taps) noexcept
{
    st.evenIndex = countDown (st.evenIndex, kEvenLength);
    st.oddIndex = countDown (st.oddIndex, kOddLength);
    const int o = st.oddIndex;
    return downSum (
        line (st.evenDelay), st.evenIndex,
        ringDot<kOddLength> (line (st.oddDelay), o + 1 < kOddLength ? o + 1 : 0, taps.oddDelay));
}

// A filter section over the four samples, SvfSection::process with its Newton step rewritten so
// that the recursion runs through hp alone. Derivation, from the section's equations:
//   band = g hp + s1, output low = g band + s2 = g^2 hp + g s1 + s2,
//   s1' = g hp + band = s1 + 2 g hp,  s2' = g band + low = s2 + 2 g s1 + 2 g^2 hp,
//   next linear estimate hp0' = den (in' - kg s1' - s2') = next - b hp with
//     next = den in' - a s1 - den (s2 + 2 g s1), kg = k + g, a = kg den, b = 2 g a + 2 g^2 den;
//   the step's t = g hp + s1 and r = hp - in + kg t + s2 = base hp + kg s1 + s2 - in
//     (base = 1 + g kg) both move by a multiple of the correction q: t -= g q, r -= base q;
//   svfNewtonCorrection's slope times (1 + u)^2, base (1 + u)^2 + g sat u (u + 3), is the
//     polynomial (base + g sat) u^2 + (2 base + 3 g sat) u + base = (p2 u + p1) u + base.
// Saturating, the solve starts from the linear estimate moved by the correction the sample before
// needed (SvfSection::lastCorrection, which the scalar section keeps too); the next sample's
// starting t and r are then a value known early plus a multiple of this sample's correction (see
// below), so each step waits for the one before by one multiply-add after its division. The
// arithmetic is the section's in another order, and the second step is left out while the first
// is at most kSvfSecondStepTolerance.
inline void runSection (SvfSection& sec, const double (&in)[4], double (&out)[4]) noexcept
{
    const double g = sec.g, k = sec.k, den = sec.den, sat = sec.sat;
    const double kg = k + g, base = 1.0 + g * kg, gSat = g * sat;
    const double p1 = 2.0 * base + 3.0 * gSat, p2 = base + gSat;
    const double twoG = 2.0 * g, gg = g * g, twoGg = 2.0 * gg;
    const double a = kg * den, b = twoG * a + twoGg * den;
    double s1 = sec.s1, s2 = sec.s2;
    double hp = (in[0] - kg * s1 - s2) * den;
    if (!sec.saturating)
    {
        for (int i = 0; i < 4; ++i)
        {
            out[i] = gg * hp + (g * s1 + s2);
            if (i == 3)
                break;
            const double next = den * in[i + 1] - a * s1 - den * (s2 + twoG * s1);
            s2 = s2 + twoG * s1 + twoGg * hp;
            s1 = s1 + twoG * hp;
            hp = next - b * hp;
        }
    }
    else
    {
        // The first estimate is the linear one moved by the correction the sample before
        // needed: the saturation changes little from one sample to the next at four times the
        // rate, so the first step's correction is small and, while it is, the second step is
        // left out (what it would correct is of the order of the first's square).
        // With this sample's estimate e and its total correction c (hp = e - c), the next
        // sample's estimate, t and r are each one value known before c plus a multiple of c:
        //   e' = next - b e + shift + (b - 1) c,   t' = g e' + s1 + 2 g (e - c),
        //   r' = base e' + kg (s1 + 2 g (e - c)) + s2 + 2 g s1 + 2 g^2 (e - c) - in'.
        // So each step waits for the one before by one multiply-add after its division.
        const double bLess1 = b - 1.0;
        const double tSlope = g * bLess1 - twoG;
        const double rSlope = base * bLess1 - kg * twoG - twoGg;
        double shift = sec.lastCorrection;
        double e = hp + shift;
        double t = g * e + s1;
        double r = base * e + (kg * s1 + s2 - in[0]);
        // Unrolled, the four samples' branches and the last sample's shorter tail need no loop
        // counter (GCC leaves this loop rolled otherwise).
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
        {
            // DraskChain's residual and slope, both multiplied by (1 + u)^2.
            auto quotient = [&]() noexcept
            {
                const double u = t * t;
                const double w = 1.0 + u;
                const double rw = w * r + sat * t * u;
                const double w2 = w * w;
                const double dw2 = (p2 * u + p1) * u + base; // w2 base + g sat u (u + 3)
                const double floor = 1e-6 * w2;
                return (rw * w) / (dw2 > floor ? dw2 : floor);
            };
            double eNext = 0.0, tNext = 0.0, rNext = 0.0;
            if (i < 3)
            {
                const double next = den * in[i + 1] - a * s1 - den * (s2 + twoG * s1);
                eNext = next - b * e + shift;
                tNext = g * eNext + (s1 + twoG * e);
                rNext =
                    base * eNext + kg * (s1 + twoG * e) + (s2 + twoG * s1 + twoGg * e) - in[i + 1];
            }
            const double q1 = quotient();
            double c = q1;
            tNext += tSlope * q1;
            rNext += rSlope * q1;
            if (__builtin_fabs (q1) > kSvfSecondStepTolerance)
            {
                t -= g * q1;
                r -= base * q1;
                const double q2 = quotient();
                c += q2;
                tNext += tSlope * q2;
                rNext += rSlope * q2;
            }
            hp = e - c;
            shift -= c;
            out[i] = gg * hp + (g * s1 + s2);
            if (i == 3)
                break;
            s2 = s2 + twoG * s1 + twoGg * hp;
            s1 = s1 + twoG * hp;
            e = eNext + bLess1 * c;
            t = tNext;
            r = rNext;
        }
        sec.lastCorrection = shift;
    }
    sec.bp = g * hp + s1;
    sec.s2 = s2 + twoG * s1 + twoGg * hp;
    sec.s1 = s1 + twoG * hp;
}

// G(v) = S(v + bias) - S(bias) - v shape(bias), the shaper's offset antiderivative.
inline Vec shaperIntegral (const Shaper& sh, Vec v) noexcept
{
    return curves::offsetIntegral<BankMaths> (sh.flavor, v, sh.bias, sh.integralOfBias,
                                              sh.shapeOfBias);
}
} // namespace

double TOLVAKOR_SOLO_RUN (DraskChain& chain, const DraskBank::SoloTaps& taps, double x) noexcept
{
    // The host-rate output and the first of the two inner down samples depend only on earlier
    // core samples: taken first, they leave the recursion below off the output's path.
    const double result = downRead (chain.stage2x, taps);
    // The inner stage's two down steps: the first outer sample whole, the second without the
    // first step's d (not known yet, its slot left out by the table; its tap added at the end).
    auto& inner = chain.stage4x;
    const int even0 = countDown (inner.evenIndex, kEvenLength);
    const int odd0 = countDown (inner.oddIndex, kOddLength);
    const int even1 = countDown (even0, kEvenLength);
    const int odd1 = countDown (odd0, kOddLength);
    inner.evenIndex = even1;
    inner.oddIndex = odd1;
    double oddSum0, oddSum1;
    ringDotTwo<kOddLength> (line (inner.oddDelay), odd0 + 1 < kOddLength ? odd0 + 1 : 0,
                            taps.oddDelay, odd0, taps.oddDelayFresh, oddSum0, oddSum1);
    const double down0 = downSum (line (inner.evenDelay), even0, oddSum0);
    const double down1Early = downSum (line (inner.evenDelay), even1, oddSum1);

    // The four core inputs.
    double even2, odd2, u[4];
    upOne (chain.stage2x, taps, x, even2, odd2);
    upTwo (chain.stage4x, taps, even2, odd2, u);
    const double u0 = u[0], u1 = u[1], u2 = u[2], u3 = u[3];

    // The input drive: difference quotients of F(v) = norm log cosh(a v) / a.
    auto& drive = chain.inputDrive;
    const double a = drive.a, norm = drive.norm;
    // norm / a as one factor, as the bank takes it: the division leaves the samples' path.
    const double scale = norm / a;
    const SoloQuad e = quadOf (u0, u1, u2, u3);
    // A light drive keeps a v near zero, where ln cosh is a short polynomial: the samples' path
    // to the filters then waits for neither the exp nor the log1p.
    const SoloQuad fe = each (e,
                              [=] (Vec v) noexcept
                              {
                                  const Vec av = a * v;
                                  const bool near =
                                      !any (vabs (av) > splat (curves::kLogCoshNearZeroLimit));
                                  return scale * (near ? curves::logCoshNearZero (av)
                                                       : curves::logCoshShifted<BankMaths> (av));
                              });
    const SoloQuad e1 = previous (e, drive.x1);
    const SoloQuad f1 = previous (fe, drive.f1);
    const SoloQuad dx = each (e, e1, [] (Vec p, Vec q) noexcept { return p - q; });
    SoloQuad driven = each (fe, f1, [] (Vec p, Vec q) noexcept { return p - q; });
    // dx is known long before the antiderivatives: its reciprocal is taken meanwhile, and only a
    // product waits for them.
    const SoloQuad perDx = each (dx, [] (Vec q) noexcept { return 1.0 / q; });
    driven = each (driven, perDx, [] (Vec p, Vec q) noexcept { return p * q; });
    double y[4] = {driven[0], driven[1], driven[2], driven[3]};
    if (anyOf (dx, 1e-6))
        for (int i = 0; i < 4; ++i)
            if (__builtin_fabs (dx[i]) < 1e-6)
                y[i] = curves::tanhMidpoint<ScalarMaths> (e[i], e1[i], a, norm);
    drive.x1 = u3;
    drive.f1 = fe[3];

    // The two sections, one sample after the other.
    double first[4], w[4];
    runSection (chain.lowpass1, y, first);
    runSection (chain.lowpass2, first, w);

    // The shaper: difference quotients of G; G(A) of each sample is G(B) of the one before, and
    // the first one's comes from the cache while drive, bias and flavour hold still.
    auto& sh = chain.shaper;
    const double gain = sh.driveGain;
    const SoloQuad ws = quadOf (w[0], w[1], w[2], w[3]);
    const SoloQuad b = each (ws, [gain] (Vec v) noexcept { return gain * v; });
    const double a0 = gain * sh.x1;
    const SoloQuad ab = previous (b, a0);
    const SoloQuad diff = each (b, ab, [] (Vec p, Vec q) noexcept { return p - q; });
    const SoloQuad gb = each (b, [&sh] (Vec v) noexcept { return shaperIntegral (sh, v); });
    const double ga0 = sh.cacheValid && a0 == sh.cachedArgument && sh.bias == sh.cachedBias
                           ? sh.cachedIntegral
                           : shaperIntegral (sh, splat (a0))[0];
    const SoloQuad ga = previous (gb, ga0);
    SoloQuad s = each (gb, ga, [] (Vec p, Vec q) noexcept { return p - q; });
    s = each (s, diff, [] (Vec p, Vec q) noexcept { return p / q; });
    const double dry = 1.0 - sh.mix, wet = sh.mix, outGain = sh.outGain;
    SoloQuad out =
        each (ws, s, [=] (Vec v, Vec q) noexcept { return v * dry + q * outGain * wet; });
    if (anyOf (diff, 1e-7))
    {
        for (int i = 0; i < 4; ++i)
            if (__builtin_fabs (diff[i]) < 1e-7)
            {
                const double mid =
                    curves::shape<ScalarMaths> (sh.flavor, (ab[i] + b[i]) * 0.5 + sh.bias) -
                    sh.shapeOfBias;
                out.v[i / W][i % W] = w[i] * dry + mid * outGain * wet;
            }
    }
    if (__builtin_fabs (diff[3]) < 1e-7)
        sh.cacheValid = false;
    else
    {
        sh.cachedArgument = b[3];
        sh.cachedBias = sh.bias;
        sh.cachedIntegral = gb[3];
        sh.cacheValid = true;
    }
    sh.x1 = w[3];

    // Back down to the host rate: the second inner down sample takes this sample's second.
    line (inner.evenDelay)[even0] = out[0];
    line (inner.oddDelay)[odd0] = out[1];
    line (inner.evenDelay)[even1] = out[2];
    line (inner.oddDelay)[odd1] = out[3];
    const double down1 = down1Early + taps.oddDelay[0] * out[1];
    auto& outer = chain.stage2x;
    line (outer.evenDelay)[outer.evenIndex] = down0;
    line (outer.oddDelay)[outer.oddIndex] = down1;
    return result;
}
} // namespace tolvakor::draskbank
