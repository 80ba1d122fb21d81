#pragma once

#include "engine/DraskBank.h"

namespace tolvakor::kernelchoice
{
// Which instruction set each vector kernel runs on, given the best one the CPU offers (at most
// the limit the caller sets): the one place these choices are made, for the drask bank, the
// lone copy, the output ceiling, the unison copies' wavetable reads and the chorus's taps.
using Target = DraskBank::Target;

// The best the running CPU offers, at most `limit`.
inline Target best (Target limit) noexcept { return DraskBank::supportedUpTo (limit); }

// The bank for `count` sounding copies: up to four copies fit one AVX2 register, which costs
// less per step than a whole AVX-512 register; more copies take the widest registers there are.
constexpr Target bank (Target best, int count) noexcept
{
    return best == Target::avx512 && count <= 4 ? Target::avx2 : best;
}

// The lone copy: its four oversampled samples of a host sample fill one AVX2 register.
constexpr Target solo (Target best) noexcept
{
    return best == Target::baseline ? Target::baseline : Target::avx2;
}

// The output ceiling: AVX2 or AVX-512; baseline CPUs keep the scalar clippers, which beat
// glibc's two-lane SSE2 maths there.
constexpr bool ceilingVectorised (Target best) noexcept { return best != Target::baseline; }

// The unison copies' wavetable reads as lanes, with AVX2 or AVX-512 (a copy's taps fill one
// AVX-512 register or two AVX2 registers); with SSE2's two lanes, widening and blending the
// taps costs more than the arithmetic it saves.
constexpr bool wavetableLanes (Target best) noexcept { return best != Target::baseline; }

// The chorus's four taps in one AVX2 register where there is AVX2 (AVX-512 adds nothing for four
// lanes); two SSE2 pairs otherwise.
constexpr bool chorusQuad (Target best) noexcept { return best != Target::baseline; }
} // namespace tolvakor::kernelchoice
