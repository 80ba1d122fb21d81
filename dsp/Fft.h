#pragma once

#include <complex>
#include <vector>

namespace tolvakor
{
// In-place complex FFT of a fixed power-of-two size N = 2^order, in double precision.
//   forward: X[k] = sum_n x[n] e^(-2 pi i k n / N)
//   inverse: x[n] = sum_k X[k] e^(+2 pi i k n / N)   (unscaled: divide by N yourself)
// Iterative radix-2: bit-reversed reordering, then butterflies of size 2, 4, ..., N. The
// twiddles e^(-2 pi i j / N) are taken from a table made with sin and cos directly (not by
// repeated multiplication), so the error stays at a few ulps for every size in use. Both tables
// are allocated by the constructor only; the transforms themselves never allocate.
class Fft
{
public:
    using Complex = std::complex<double>;

    // order is limited to 0..24 (1 to 16,777,216 points).
    explicit Fft (int order);

    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return size; }

    // Both transform getSize() values in place.
    void forward (Complex* data) const noexcept { transform (data, false); }
    void inverse (Complex* data) const noexcept { transform (data, true); }

private:
    void transform (Complex* data, bool inverse) const noexcept;

    int order = 0;
    int size = 1;
    std::vector<int> reversed;     // bit-reversed index of every index
    std::vector<Complex> twiddles; // e^(-2 pi i j / N) for j = 0 .. N/2 - 1
};
} // namespace tolvakor
