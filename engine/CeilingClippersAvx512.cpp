// The output ceiling's kernel for AVX-512: all eight lanes in one register; the main pair and
// the side lane alone take the same register with more of it idle, and a run of one clipper's
// samples goes eight to a register.
// Compiled with this instruction set's flags (engine/CMakeLists.txt); CeilingClippers only
// calls it when the CPU has them.
#define TOLVAKOR_KERNEL_WIDTH 8
#define TOLVAKOR_KERNEL_MVEC _ZGVeN8v_
#define TOLVAKOR_CEILING_RUN runAvx512
#define TOLVAKOR_CEILING_RUN_MAIN runMainAvx512
#define TOLVAKOR_CEILING_SPAN spanAvx512
#define TOLVAKOR_CEILING_MIDPOINT midpointAvx512
#include "engine/CeilingClippersKernel.h"
