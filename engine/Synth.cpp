#include "engine/Synth.h"

namespace tolvakor
{
void Synth::prepare (double fs, const Wavetable& table) noexcept
{
    voice.setSampleRate (fs);
    voice.reset();
    voice.oscillator.table = &table;
}

void Synth::setLfo (bool sync, int division, double rateHz, double bpm, bool noteTrigger,
                    int shape) noexcept
{
    // Beats per minute over these divisors gives one cycle per division (60 x its length in
    // quarter notes), from 4/1 down to 1/32T.
    static constexpr double divisors[20] = { 960.0, 480.0, 360.0, 240.0, 180.0, 160.0, 120.0,
                                             90.0,  80.0,  60.0,  45.0,  40.0,  30.0,  22.5,
                                             20.0,  15.0,  11.25, 10.0,  7.5,   5.0 };
    double rate = rateHz;
    if (sync)
        rate = std::max (0.0, bpm) / divisors[std::clamp (division, 0, 19)];
    voice.lfoRate = std::max (0.0, rate);
    voice.lfoIncrement = voice.lfoRate / voice.lfoSampleRate;
    voice.lfoRetrigger = noteTrigger;
    voice.lfoShape = (shape >= 1 && shape <= 3) ? shape : 0;
}

void Synth::reset() noexcept
{
    voice.reset();
}
} // namespace tolvakor
