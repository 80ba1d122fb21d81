#include "dsp/Fft.h"
#include "dsp/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tolvakor
{
namespace
{
// Two neighbouring values of an array whose values lie `stride` doubles apart.
template <std::size_t stride>
inline DoublePair load (const double* at) noexcept
{
    if constexpr (stride == 1)
    {
        DoublePair pair;
        std::memcpy (&pair, at, sizeof pair);
        return pair;
    }
    else
        return DoublePair {at[0], at[stride]};
}

template <std::size_t stride>
inline void store (double* at, DoublePair pair) noexcept
{
    if constexpr (stride == 1)
        std::memcpy (at, &pair, sizeof pair);
    else
    {
        at[0] = pair[0];
        at[stride] = pair[1];
    }
}
} // namespace

Fft::Fft (int fftOrder)
    : order (std::clamp (fftOrder, 0, 24))
    , size (1 << order)
    , reversed (static_cast<size_t> (size))
    , twiddleRe (static_cast<size_t> (std::max (1, size - 1)))
    , twiddleIm (twiddleRe.size())
{
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < order; ++bit)
            r |= ((i >> bit) & 1) << (order - 1 - bit);
        reversed[static_cast<size_t> (i)] = r;
    }

    // A butterfly of size 2 h uses e^(-2 pi i j / (2 h)), the (N / (2 h) j)-th power of the
    // N-th root.
    const double step = -2.0 * 3.14159265358979323846 / static_cast<double> (size);
    for (int half = 1; half < size; half *= 2)
        for (int j = 0; j < half; ++j)
        {
            const double angle = step * static_cast<double> (j * (size / (2 * half)));
            twiddleRe[static_cast<size_t> (half - 1 + j)] = std::cos (angle);
            twiddleIm[static_cast<size_t> (half - 1 + j)] = std::sin (angle);
        }
}

void Fft::reorder (Complex* data) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const int r = reversed[static_cast<size_t> (i)];
        if (r > i)
            std::swap (data[i], data[r]);
    }
}

// std::complex<double> is laid out as an array of two doubles, so an array of them is the
// real and imaginary parts interleaved: the split butterflies with a stride of two.
void Fft::forward (Complex* data) const noexcept
{
    reorder (data);
    auto* parts = reinterpret_cast<double*> (data);
    butterflies<false, 2> (parts, parts + 1);
}

void Fft::inverse (Complex* data) const noexcept
{
    reorder (data);
    auto* parts = reinterpret_cast<double*> (data);
    butterflies<true, 2> (parts, parts + 1);
}

void Fft::forward (double* re, double* im) const noexcept { butterflies<false, 1> (re, im); }

void Fft::inverse (double* re, double* im) const noexcept { butterflies<true, 1> (re, im); }

// The inverse runs on the conjugate twiddles; negating is exact, so the inverse is the forward
// transform's arithmetic on e^(+2 pi i j / N).
template <bool inverse, std::size_t stride>
void Fft::butterflies (double* re, double* im) const noexcept
{
    const auto at = [] (int index) { return static_cast<size_t> (index) * stride; };

    // Butterflies of size 2, one at a time. Their twiddle is 1, but the products stay: 1 x b -
    // 0 x c is not b when c is infinite or not a number.
    const double wr = twiddleRe[0], wi = inverse ? -twiddleIm[0] : twiddleIm[0];
    for (int start = 0; start + 1 < size; start += 2)
    {
        const auto a = at (start), b = at (start + 1);
        const double br = re[b], bi = im[b];
        const double tr = br * wr - bi * wi;
        const double ti = br * wi + bi * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] = re[a] + tr;
        im[a] = im[a] + ti;
    }

    // Larger butterflies two at a time, each lane doing what one butterfly does.
    for (int half = 2; half < size; half *= 2)
    {
        const double* stageRe = twiddleRe.data() + half - 1;
        const double* stageIm = twiddleIm.data() + half - 1;
        for (int start = 0; start < size; start += 2 * half)
            for (int j = 0; j < half; j += 2)
            {
                const auto a = at (start + j), b = at (start + j + half);
                const DoublePair ar = load<stride> (re + a), ai = load<stride> (im + a);
                const DoublePair br = load<stride> (re + b), bi = load<stride> (im + b);
                const DoublePair cr = load<1> (stageRe + j);
                DoublePair ci = load<1> (stageIm + j);
                if constexpr (inverse)
                    ci = -ci;
                const DoublePair tr = br * cr - bi * ci;
                const DoublePair ti = br * ci + bi * cr;
                store<stride> (re + b, ar - tr);
                store<stride> (im + b, ai - ti);
                store<stride> (re + a, ar + tr);
                store<stride> (im + a, ai + ti);
            }
    }
}
} // namespace tolvakor
