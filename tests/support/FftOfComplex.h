#pragma once

#include "dsp/Fft.h"

#include <complex>
#include <vector>

namespace tolvakor::testing
{
using Complex = std::complex<double>;

// The transform of getSize() complex values, given and returned in natural order: written into
// the split arrays at their slots, read back in order afterwards.
inline std::vector<Complex> transformed (const Fft& fft, const std::vector<Complex>& x,
                                         bool inverse = false)
{
    const auto n = static_cast<size_t> (fft.getSize());
    std::vector<double> re (n), im (n);
    for (size_t i = 0; i < n && i < x.size(); ++i)
    {
        const auto slot = static_cast<size_t> (fft.slotOf (static_cast<int> (i)));
        re[slot] = x[i].real();
        im[slot] = x[i].imag();
    }
    inverse ? fft.inverse (re.data(), im.data()) : fft.forward (re.data(), im.data());

    std::vector<Complex> out (n);
    for (size_t k = 0; k < n; ++k)
        out[k] = {re[k], im[k]};
    return out;
}
} // namespace tolvakor::testing
