#include "engine/SubOscillator.h"

#include "dsp/Fft.h"

namespace tolvakor
{
void SubOscillator::buildBank()
{
    if (hasBank())
        return;
    bank.assign (static_cast<size_t> (numLevels * tableSize), 0.0f);

    // Each level is the inverse transform of its odd-harmonic spectrum: a sine of amplitude
    // c = (-1)^k / n^2 at harmonic n = 2k + 1 is the pair X[n] = -i N c / 2, X[N - n] = +i N c / 2.
    static_assert (tableSize == 1 << 11, "the transform's order follows the table size");
    const Fft fft (11);
    // The transform takes its input at bit-reversed slots and gives the output in order.
    std::vector<double> re (static_cast<size_t> (tableSize)), im (re.size());
    const auto half = 0.5 * tableSize;
    for (int level = 0; level < numLevels; ++level)
    {
        std::fill (re.begin(), re.end(), 0.0);
        std::fill (im.begin(), im.end(), 0.0);
        const auto top = 1023 >> level;
        for (int n = 1; n <= top; n += 2)
        {
            const auto c = (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / (static_cast<double> (n) * n);
            im[static_cast<size_t> (fft.slotOf (n))] = -half * c;
            im[static_cast<size_t> (fft.slotOf (tableSize - n))] = half * c;
        }
        fft.inverse (re.data(), im.data());

        double sum = 0.0;
        for (const auto v : re)
        {
            const auto s = v / tableSize;
            sum += s * s;
        }
        const auto rms = std::sqrt (sum / tableSize);
        // Every level gets the RMS of a unit sine, so Sine and Triangle sit at the same level.
        const auto gain = rms > 1e-12 ? (1.0 / std::sqrt (2.0)) / rms : 0.0;
        auto* out = bank.data() + level * tableSize;
        for (int t = 0; t < tableSize; ++t)
            out[t] = static_cast<float> (re[static_cast<size_t> (t)] / tableSize * gain);
    }
}
} // namespace tolvakor
