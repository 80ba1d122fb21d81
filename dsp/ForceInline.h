#pragma once

// For code that the vector kernels share: each kernel is compiled for one instruction set and
// must not call an inline function that the linker may have kept from another instruction set's
// unit. Functions marked with this are forced inline (no copy of them is ever emitted on its
// own), and the kernels instantiate them with types of their own unit's anonymous namespace;
// tests/engine/KernelObjectsTest.cpp checks the kernels' object files for shared (weak)
// functions.
#define TOLVAKOR_FORCE_INLINE inline __attribute__ ((always_inline))
