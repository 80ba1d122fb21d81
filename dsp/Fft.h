#pragma once

#include <cstddef>
#include <vector>

namespace tolvakor
{
// Complex FFT of a fixed power-of-two size N = 2^order, in double precision, on the real and
// imaginary parts in two arrays.
//   forward: X[k] = sum_n x[n] e^(-2 pi i k n / N)
//   inverse: x[n] = sum_k X[k] e^(+2 pi i k n / N)   (unscaled: divide by N yourself)
// Iterative radix-2: the caller writes the input straight into its bit-reversed slots, then
// butterflies of size 2, 4, ..., N run over contiguous runs, two at a time as the two lanes of a
// vector, each lane doing what one butterfly does. The twiddles e^(-2 pi i j / N) are made with
// sin and cos directly (not by repeated multiplication), so the error stays at a few ulps for
// every size in use. The tables are allocated by the constructor only; the transforms themselves
// never allocate.
class Fft
{
public:
    // order is limited to 0..24 (1 to 16,777,216 points). allowQuadVectors false keeps to the
    // two-lane butterflies even where AVX2 is there (the results are the same to the bit).
    explicit Fft (int order, bool allowQuadVectors = true);

    int getSize() const noexcept { return size; }

    // Where the input value n must be written.
    int slotOf (int n) const noexcept { return reversed[static_cast<std::size_t> (n)]; }

    // Transform getSize() values written at their slots, into natural order.
    void forward (double* re, double* im) const noexcept;
    void inverse (double* re, double* im) const noexcept;

private:
    template <bool conjugate>
    void butterflies (double* re, double* im) const noexcept;

    bool quadVectors = false;
    int order = 0;
    int size = 1;
    std::vector<int> reversed; // bit-reversed index of every index
    // The twiddles of the stage with butterflies of size 2 h start at index h - 1.
    std::vector<double> twiddleRe, twiddleIm;
};
} // namespace tolvakor
