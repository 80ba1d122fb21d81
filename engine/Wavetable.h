#pragma once

#include <vector>

namespace tolvakor
{
// The drask layer's band-limited wavetable: 4 single-cycle frames ("saw", "fold", "square",
// "tri") of 2048 samples, each stored at 11 levels. Level L keeps harmonics 2 .. 1023 >> L of
// the frame's 2048-point DFT (DC and the fundamental are always removed, the sub layer plays
// the fundamental), so levels 9 and 10 are silent. Every level with harmonics is scaled to the
// RMS of a unit sine, 1/sqrt(2), so position and level changes keep the loudness.
// Sample n of frame f at level L is data[((L * frameCount) + f) * 2048 + n].
// It is built once in double precision and never changes afterwards; it does not depend on the
// sample rate.
class Wavetable
{
public:
    static constexpr int kLevels = 11;
    static constexpr int kFrames = 4;
    static constexpr int kFrameSize = 2048;
    static constexpr int kFrameMask = kFrameSize - 1;
    static constexpr int kSize = kLevels * kFrames * kFrameSize;

    // Fills data with all levels of all frames and sets frameCount to 4. Allocates, so it runs
    // on the thread that builds the processor, never on the audio thread.
    void build();

    // The highest harmonic that level L keeps (0 for none above the removed fundamental).
    static constexpr int highestHarmonic (int level) noexcept
    {
        return level >= 9 ? 0 : 1023 >> level;
    }

    // The first sample of a frame at a level. Only valid once built.
    const float* frame (int level, int frameIndex) const noexcept
    {
        return data.data() + ((level * frameCount) + frameIndex) * kFrameSize;
    }

    std::vector<float> data;
    int frameCount = 0;
};
} // namespace tolvakor
