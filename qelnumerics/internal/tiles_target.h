// The compiler's switch to an instruction set for the functions of one source file: the
// kernels of every set (tiles_*.cpp, and the transform's butterflies) are written once and
// compiled once per set between QEL_TARGET_BEGIN("avx2") and QEL_TARGET_END. What lies
// between must not use the standard library, whose shared inline code must not carry
// those instructions.
#pragma once

#define QEL_TARGET_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define QEL_TARGET_BEGIN(isa) QEL_TARGET_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define QEL_TARGET_END QEL_TARGET_PRAGMA(clang attribute pop)
#else
#define QEL_TARGET_BEGIN(isa) QEL_TARGET_PRAGMA(GCC push_options) QEL_TARGET_PRAGMA(GCC target(isa))
#define QEL_TARGET_END QEL_TARGET_PRAGMA(GCC pop_options)
#endif
