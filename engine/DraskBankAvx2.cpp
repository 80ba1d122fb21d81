// The drask bank's kernel and the lone chain's for AVX2 with FMA: four lanes per register.
// Compiled with this instruction set's flags (engine/CMakeLists.txt); DraskBank only calls it
// when the CPU has them.
#define TOLVAKOR_KERNEL_WIDTH 4
#define TOLVAKOR_KERNEL_MVEC _ZGVdN4v_
#define TOLVAKOR_BANK_RUN runAvx2
#include "engine/DraskBankKernel.h"
#define TOLVAKOR_SOLO_RUN soloAvx2
#include "engine/DraskSoloKernel.h"
