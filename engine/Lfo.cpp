/*
 * Turns rate, tempo and shape settings into the increment, phase and smoothing that the per-sample
 * step runs on. Setting a rate leaves the phase alone, so the cycle carries on at the new speed;
 * preparing, restarting and relocking move it. The stored rate in Hz survives a sample-rate
 * change, and preparing derives the increment from it again.
 */
#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace tolvakor
{
namespace
{
// One cycle per this many quarter notes, from "4/1" down to "1/32T".
constexpr double kDivisionLengths[Lfo::numDivisions] = {
    16.0, 8.0,       6.0, 4.0,   3.0,       8.0 / 3.0, 2.0,    1.5,       4.0 / 3.0, 1.0,
    0.75, 2.0 / 3.0, 0.5, 0.375, 1.0 / 3.0, 0.25,      0.1875, 1.0 / 6.0, 0.125,     1.0 / 12.0,
};

// Entry by entry 60 x the length above, so both tables must change together: 1.0 quarter pairs
// with 60, and 120 bpm gives 2 Hz.
constexpr double kDivisionDivisors[Lfo::numDivisions] = {
    960.0, 480.0, 360.0, 240.0, 180.0, 160.0, 120.0, 90.0, 80.0, 60.0,
    45.0,  40.0,  30.0,  22.5,  20.0,  15.0,  11.25, 10.0, 7.5,  5.0,
};

constexpr double kLn10 = 2.302585092994046;

// Into [0, 1); a tiny negative x would round up to exactly 1.
double frac (double x) noexcept
{
    const auto f = x - std::floor (x);
    return f < 1.0 ? f : 0.0;
}
} // namespace

double Lfo::divisionLength (int index) noexcept
{
    return kDivisionLengths[std::clamp (index, 0, numDivisions - 1)];
}

double Lfo::divisionDivisor (int index) noexcept
{
    return kDivisionDivisors[std::clamp (index, 0, numDivisions - 1)];
}

int Lfo::clampDivision (double rawIndex) noexcept
{
    // Negated so that NaN also lands on 0; the cast below then only sees values in range.
    if (!(rawIndex > 0.0))
        return 0;
    return rawIndex >= numDivisions - 1 ? numDivisions - 1 : static_cast<int> (rawIndex);
}

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    increment = sampleRate > 0.0 ? rate / sampleRate : 0.0;
    // At 48 kHz, 4 ms is 192 samples, after which a tenth of a step remains; 1.0 passes jumps
    // straight through.
    smoothCoef =
        sampleRate > 0.0 ? 1.0 - std::exp (-kLn10 / (smoothingMs * 0.001 * sampleRate)) : 1.0;
    restart();
}

void Lfo::setRate (bool synced, double divisionIndex, double bpm, double rateHz) noexcept
{
    const auto r =
        synced ? std::max (0.0, bpm) / divisionDivisor (clampDivision (divisionIndex)) : rateHz;
    rate = std::max (0.0, r);
    increment = sampleRate > 0.0 ? rate / sampleRate : 0.0;
}

void Lfo::setShape (double rawShape) noexcept
{
    const auto s = rawShape >= 1.0 && rawShape < 4.0 ? static_cast<int> (rawShape) : triangle;
    shape = s;
}

void Lfo::restart() noexcept
{
    phase = 0.0;
    // Each shape's value at phase 0, set directly so the smoother does not glide from the old
    // output.
    out = shape == square ? 1.0 : 0.0;
}

void Lfo::relock (bool synced, double divisionIndex, double rateHz, double ppq,
                  double seconds) noexcept
{
    // Flooring keeps positions before zero valid: ppq -1 over length 4 gives phase 0.75.
    const auto p = synced ? frac (ppq / divisionLength (clampDivision (divisionIndex)))
                          : frac (rateHz * seconds);
    phase = p;
    out = shapeValue (shape, p);
}
} // namespace tolvakor
