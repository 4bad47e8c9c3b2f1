// QEL_ASSERT(Condition): a precondition or invariant that the library's own code must keep,
// checked in Debug and sanitizer builds (no NDEBUG) and compiled away in Release. A failed
// check names the condition and its place on standard error and aborts, so that a test or a
// debugger stops right there. Errors that a user's input can cause are never asserted: they
// raise the documented exceptions in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

[[noreturn]] inline void AssertionFailed(const char* Condition, const char* File, int Line) {
  std::fprintf(stderr, "%s:%d: internal check failed: %s\n", File, Line, Condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace plat

#ifdef NDEBUG
#define QEL_ASSERT(Condition) static_cast<void>(sizeof(static_cast<bool>(Condition)))
#else
#define QEL_ASSERT(Condition) \
  (static_cast<bool>(Condition) ? static_cast<void>(0) : ::plat::AssertionFailed(#Condition, __FILE__, __LINE__))
#endif

QEL_API_END
