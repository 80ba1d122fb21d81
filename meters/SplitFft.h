#pragma once

#include <cstddef>
#include <vector>

namespace tolvakor
{
// The complex FFT of dsp/Fft (X[k] = sum_n x[n] e^(-2 pi i k n / N), radix 2, the same
// twiddles and the same operations in the same order, so the same results to the bit), on the
// real and imaginary parts in two arrays. Each butterfly stage then runs over contiguous runs
// that the compiler can take two at a time, and the input is written straight into its
// bit-reversed place instead of being reordered afterwards.
class SplitFft
{
public:
    // order is limited to 1..16. Allocates its tables; the transform never allocates.
    explicit SplitFft (int order);

    int getSize() const noexcept { return size; }
    // Where the input sample n must be written.
    int slotOf (int n) const noexcept { return reversed[static_cast<std::size_t> (n)]; }

    // Transforms getSize() values in place, written at their slots, into natural order.
    void forward (double* re, double* im) const noexcept;

private:
    int size = 2;
    std::vector<int> reversed;
    // The twiddles of the stage with butterflies of size 2 h start at index h - 1.
    std::vector<double> twiddleRe, twiddleIm;
};
} // namespace tolvakor
