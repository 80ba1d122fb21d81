#pragma once

namespace tolvakor
{
// Four doubles worked on as one AVX2 vector, in functions compiled for AVX2 alone (a target
// attribute) and chosen at run time where hasAvx2() holds. Each lane does exactly what the same
// scalar code would do; with no fused multiply-adds enabled, the results are the same to the bit.
typedef double DoubleQuad __attribute__ ((vector_size (32)));

inline bool hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}
} // namespace tolvakor
