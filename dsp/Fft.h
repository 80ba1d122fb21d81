#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace tolvakor
{
// Complex FFT of a fixed power-of-two size N = 2^order, in double precision.
//   forward: X[k] = sum_n x[n] e^(-2 pi i k n / N)
//   inverse: x[n] = sum_k X[k] e^(+2 pi i k n / N)   (unscaled: divide by N yourself)
// Iterative radix-2: the input in bit-reversed order, then butterflies of size 2, 4, ..., N. The
// twiddles e^(-2 pi i j / N) are made with sin and cos directly (not by repeated
// multiplication), so the error stays at a few ulps for every size in use.
//
// The values come either as std::complex (reordered in place first) or as real and imaginary
// parts in two arrays, written by the caller straight into their bit-reversed slots. Both run the
// same butterflies, two at a time as the two lanes of a vector, on the same twiddles in the same
// order, so both give the same results to the bit. The split form is the fast one: each stage
// then works on contiguous runs. The tables are allocated by the constructor only; the
// transforms themselves never allocate.
class Fft
{
public:
    using Complex = std::complex<double>;

    // order is limited to 0..24 (1 to 16,777,216 points).
    explicit Fft (int order);

    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return size; }

    // Transform getSize() values in place.
    void forward (Complex* data) const noexcept;
    void inverse (Complex* data) const noexcept;

    // Where the split forms want the input value n written.
    int slotOf (int n) const noexcept { return reversed[static_cast<std::size_t> (n)]; }

    // Transform getSize() values written at their slots, into natural order.
    void forward (double* re, double* im) const noexcept;
    void inverse (double* re, double* im) const noexcept;

private:
    void reorder (Complex* data) const noexcept;

    template <bool inverse, std::size_t stride>
    void butterflies (double* re, double* im) const noexcept;

    int order = 0;
    int size = 1;
    std::vector<int> reversed; // bit-reversed index of every index
    // The twiddles of the stage with butterflies of size 2 h start at index h - 1.
    std::vector<double> twiddleRe, twiddleIm;
};
} // namespace tolvakor
