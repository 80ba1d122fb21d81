/*
 * Feeds the same pseudo-random complex input to the split transform and to the reference one at
 * several sizes, and requires each bin's real and imaginary part to be equal without a tolerance.
 */
#include "meters/SplitFft.h"
#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The split transform must give exactly what the framework-free complex transform gives, bit
// for bit, whatever the input and size.
TEST (SplitFft, GivesTheComplexTransformsResultsToTheBit)
{
    for (const int order : {1, 2, 3, 5, 10, 11})
    {
        tolvakor::Fft reference (order);
        tolvakor::SplitFft split (order);
        const int n = split.getSize();
        ASSERT_EQ (n, reference.getSize());

        std::vector<tolvakor::Fft::Complex> data (static_cast<size_t> (n));
        std::vector<double> re (data.size()), im (data.size());
        unsigned state = 12345u + static_cast<unsigned> (order);
        for (int i = 0; i < n; ++i)
        {
            // Unsigned arithmetic wraps, so the sequence is the same on each run. The top 24 bits
            // of a 32-bit state put a in [-0.5, 0.5) and b in [-5, 5), with b zero at every third
            // index.
            state = state * 1664525u + 1013904223u;
            const double a = static_cast<double> (state >> 8) / 16777216.0 - 0.5;
            state = state * 1664525u + 1013904223u;
            const double b = i % 3 == 0 ? 0.0 : static_cast<double> (state >> 8) / 1677721.6 - 5.0;
            data[static_cast<size_t> (i)] = {a, b};
            // The split transform wants input i at slotOf (i), while its output is read below in
            // plain bin order.
            re[static_cast<size_t> (split.slotOf (i))] = a;
            im[static_cast<size_t> (split.slotOf (i))] = b;
        }
        reference.forward (data.data());
        split.forward (re.data(), im.data());
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (re[static_cast<size_t> (k)], data[static_cast<size_t> (k)].real())
                << "order " << order << ", bin " << k;
            ASSERT_EQ (im[static_cast<size_t> (k)], data[static_cast<size_t> (k)].imag())
                << "order " << order << ", bin " << k;
        }
    }
}
