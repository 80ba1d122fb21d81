#include "engine/SubOscillator.h"

#include <array>

namespace tolvakor
{
void SubOscillator::buildBank()
{
    if (hasBank())
        return;
    bank.assign (static_cast<size_t> (numLevels * tableSize), 0.0f);

    // One exact cycle of sine values; sin(2 pi n t / N) is the entry (n t) mod N.
    std::vector<double> sine (tableSize);
    for (int t = 0; t < tableSize; ++t)
        sine[static_cast<size_t> (t)] = std::sin (6.283185307179586 * t / tableSize);

    std::vector<double> s (tableSize);
    for (int level = 0; level < numLevels; ++level)
    {
        const auto top = 1023 >> level;
        std::fill (s.begin(), s.end(), 0.0);
        for (int n = 1; n <= top; n += 2)
        {
            const auto sign = ((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
            const auto amp = sign / (static_cast<double> (n) * n);
            for (int t = 0; t < tableSize; ++t)
                s[static_cast<size_t> (t)] += amp * sine[static_cast<size_t> ((n * t) & (tableSize - 1))];
        }
        double sum = 0.0;
        for (auto v : s)
            sum += v * v;
        const auto rms = std::sqrt (sum / tableSize);
        const auto gain = rms > 1e-12 ? (1.0 / std::sqrt (2.0)) / rms : 0.0;
        auto* out = bank.data() + level * tableSize;
        for (int t = 0; t < tableSize; ++t)
            out[t] = static_cast<float> (s[static_cast<size_t> (t)] * gain);
    }
}
} // namespace tolvakor
