// The drask bank's kernel and the lone chain's for x86-64 baseline (SSE2): two lanes per
// register.
// Compiled with this instruction set's flags (engine/CMakeLists.txt); DraskBank only calls it
// when the CPU has them.
#define TOLVAKOR_KERNEL_WIDTH 2
#define TOLVAKOR_KERNEL_MVEC _ZGVbN2v_
#define TOLVAKOR_BANK_RUN runBaseline
#include "engine/DraskBankKernel.h"
#define TOLVAKOR_SOLO_RUN soloBaseline
#include "engine/DraskSoloKernel.h"
