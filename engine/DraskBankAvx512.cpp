// The drask bank's kernel for AVX-512: all eight lanes in one register.
// Compiled with this instruction set's flags (engine/CMakeLists.txt); DraskBank only calls it
// when the CPU has them.
#define TOLVAKOR_KERNEL_WIDTH 8
#define TOLVAKOR_KERNEL_MVEC _ZGVeN8v_
#define TOLVAKOR_BANK_RUN runAvx512
#include "engine/DraskBankKernel.h"
