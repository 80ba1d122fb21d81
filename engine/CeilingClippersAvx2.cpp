// The output ceiling's kernel for AVX2 with FMA: four lanes per register. The main pair and
// the side lane alone (the other buses off) fill exactly one.
// Compiled with this instruction set's flags (engine/CMakeLists.txt); CeilingClippers only
// calls it when the CPU has them.
#define TOLVAKOR_KERNEL_WIDTH 4
#define TOLVAKOR_KERNEL_MVEC _ZGVdN4v_
#define TOLVAKOR_CEILING_RUN runAvx2
#define TOLVAKOR_CEILING_RUN_MAIN runMainAvx2
#define TOLVAKOR_CEILING_SPAN spanAvx2
#define TOLVAKOR_CEILING_MIDPOINT midpointAvx2
#include "engine/CeilingClippersKernel.h"
