// Silencing one warning of GCC around the code where that compiler reports a false positive:
//
//   // GCC 12: <why the warning is wrong here>
//   QEL_GCC_WARNING_OFF("-Wrestrict")
//   ... the statement or function ...
//   QEL_GCC_WARNING_ON
//
// Each use names the compiler and the reason beside it; no warning is turned off for more
// than the code it is wrong about. Other compilers see nothing.
#pragma once

#include "platform/plat_export.h"  // the libraries' exported symbols

#define QEL_PRAGMA(Text) _Pragma(#Text)

#if defined(__GNUC__) && !defined(__clang__)
#define QEL_GCC_WARNING_OFF(Flag) _Pragma("GCC diagnostic push") QEL_PRAGMA(GCC diagnostic ignored Flag)
#define QEL_GCC_WARNING_ON _Pragma("GCC diagnostic pop")
#else
#define QEL_GCC_WARNING_OFF(Flag)
#define QEL_GCC_WARNING_ON
#endif
