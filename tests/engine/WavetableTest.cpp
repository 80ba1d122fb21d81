#include "engine/Wavetable.h"
#include "dsp/Fft.h"
#include "plugin/PluginProcessor.h"

#include "support/BuiltWavetable.h"
#include "support/FftOfComplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tolvakor::Fft;
using tolvakor::Wavetable;
constexpr int N = Wavetable::kFrameSize;
constexpr double kTwoPi = 6.283185307179586;

const Wavetable& builtTable() { return tolvakor::testing::builtWavetable(); }

// One level of one frame, widened to double.
std::vector<double> levelOf (int level, int frame)
{
    const float* s = builtTable().frame (level, frame);
    return std::vector<double> (s, s + N);
}

std::vector<tolvakor::testing::Complex> spectrumOf (const std::vector<double>& samples)
{
    static const Fft fft (11);
    return tolvakor::testing::transformed (
        fft, std::vector<tolvakor::testing::Complex> (samples.begin(), samples.end()));
}
} // namespace

TEST (Wavetable, IsEmptyUntilBuiltAndHoldsElevenLevelsOfFourFramesAfterwards)
{
    Wavetable empty;
    EXPECT_EQ (empty.frameCount, 0);
    EXPECT_TRUE (empty.data.empty());

    const auto& table = builtTable();
    EXPECT_EQ (table.frameCount, 4);
    EXPECT_EQ (table.data.size(), 90112u);
}

TEST (Wavetable, EveryLevelWithHarmonicsHasZeroMeanAndTheRmsOfAUnitSine)
{
    for (int level = 0; level <= 8; ++level)
        for (int f = 0; f < 4; ++f)
        {
            double sum = 0.0, squares = 0.0;
            for (double v : levelOf (level, f))
            {
                sum += v;
                squares += v * v;
            }
            EXPECT_NEAR (sum / N, 0.0, 1e-7) << "level " << level << " frame " << f;
            EXPECT_NEAR (std::sqrt (squares / N), 0.7071067811865476, 1e-6)
                << "level " << level << " frame " << f;
        }
}

TEST (Wavetable, KeepsOnlyHarmonicsTwoToTheLevelsTopAndLevelsNineAndTenAreSilent)
{
    for (int level = 0; level < Wavetable::kLevels; ++level)
    {
        const int top = Wavetable::highestHarmonic (level);
        EXPECT_EQ (top, level <= 8 ? (1023 >> level) : 0);
        for (int f = 0; f < 4; ++f)
        {
            const auto x = spectrumOf (levelOf (level, f));
            double inBand = 0.0, outOfBand = 0.0;
            for (int k = 0; k <= N / 2; ++k)
            {
                const double energy = std::norm (x[static_cast<size_t> (k)]);
                (k >= 2 && k <= top ? inBand : outOfBand) += energy;
            }
            // Float storage leaves rounding noise of about 1e-7 per sample everywhere.
            EXPECT_LT (outOfBand, 1e-9 * N * N) << "level " << level << " frame " << f;
            EXPECT_LT (std::abs (x[1]), 1e-3) << "harmonic 1 at level " << level << " frame " << f;
            if (level >= 9)
                EXPECT_EQ (inBand, 0.0) << "level " << level << " frame " << f;
            else
                EXPECT_GT (inBand, 0.1 * N * N) << "level " << level << " frame " << f;
        }
    }
}

TEST (Wavetable, LevelEightOfEachFrameHasTheShapeOfItsTwoLowestKeptHarmonics)
{
    // Level 8 keeps harmonics 2 and 3. "tri" has odd harmonics only, so it is exactly
    // cos(2 pi 3 n / 2048) after normalisation; "square" is the single sine of harmonic 3 with
    // peak 1; "saw" crosses zero at mid-cycle.
    const auto tri = levelOf (8, 3);
    const auto square = levelOf (8, 2);
    const auto saw = levelOf (8, 0);
    double squareCos = 0.0, squareSin = 0.0;
    for (size_t n = 0; n < N; ++n)
    {
        const double angle = kTwoPi * 3.0 * static_cast<double> (n) / N;
        squareCos += 2.0 / N * square[n] * std::cos (angle);
        squareSin += 2.0 / N * square[n] * std::sin (angle);
    }
    EXPECT_NEAR (std::hypot (squareCos, squareSin), 1.0, 1e-6);

    double worstTri = 0.0, worstSquare = 0.0;
    for (size_t n = 0; n < N; ++n)
    {
        const double angle = kTwoPi * 3.0 * static_cast<double> (n) / N;
        worstTri = std::max (worstTri, std::abs (tri[n] - std::cos (angle)));
        worstSquare = std::max (worstSquare, std::abs (square[n] - squareCos * std::cos (angle) -
                                                       squareSin * std::sin (angle)));
    }
    EXPECT_LT (worstTri, 1e-6);
    EXPECT_LT (worstSquare, 1e-6);
    EXPECT_NEAR (tri[0], 1.0, 1e-6);
    EXPECT_NEAR (tri[512], 0.0, 1e-6);
    EXPECT_NEAR (tri[1024], -1.0, 1e-6);
    EXPECT_NEAR (saw[1024], 0.0, 1e-6);
    EXPECT_NEAR (saw[512], 0.5572, 1e-4);
}

TEST (Wavetable, FramesKeepTheirCharacterAtTheFullestLevel)
{
    // At level 0 the frames are close to their drawn shapes (apart from the removed
    // fundamental): check a few features a listener associates with each.
    const auto spectrum = [] (int f) { return spectrumOf (levelOf (0, f)); };

    // Saw: every harmonic, falling as 1/k.
    const auto saw = spectrum (0);
    EXPECT_NEAR (std::abs (saw[2]) / std::abs (saw[4]), 2.0, 1e-3);
    // Square and tri: odd harmonics only, square falling as 1/k and tri as 1/k^2.
    const auto square = spectrum (2);
    const auto tri = spectrum (3);
    EXPECT_LT (std::abs (square[2]), 1e-3);
    EXPECT_LT (std::abs (tri[4]), 1e-3);
    EXPECT_NEAR (std::abs (square[3]) / std::abs (square[9]), 3.0, 1e-2);
    EXPECT_NEAR (std::abs (tri[3]) / std::abs (tri[9]), 9.0, 1e-2);
    // Fold: a saw folded back at both ends, clearly another wave.
    const auto fold = levelOf (0, 1);
    const auto sawLevel = levelOf (0, 0);
    double difference = 0.0;
    for (size_t n = 0; n < N; ++n)
        difference += std::abs (fold[n] - sawLevel[n]);
    EXPECT_GT (difference / N, 0.05);
}

TEST (Wavetable, TheProcessorBuildsItsTableWhenConstructed)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.wavetable.frameCount, 4);
    ASSERT_EQ (processor.wavetable.data.size(), builtTable().data.size());
    EXPECT_EQ (processor.wavetable.data, builtTable().data);
}
