// QEL_ASSERT(Condition) or QEL_ASSERT(Condition, Message): a precondition or invariant that
// the library's own code must keep, checked in Debug and sanitizer builds (no NDEBUG) and
// compiled away in Release. A failed check says its message (where it has one), names the
// condition and its place on standard error and aborts, so that a test or a debugger stops
// right there. Errors that a user's input can cause are never asserted: they
// raise the documented exceptions in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

[[noreturn]] inline void AssertionFailed(const char* Condition, const char* File, int Line,
                                         const char* Message = nullptr) {
  if (Message != nullptr)
    std::fprintf(stderr, "%s:%d: internal check failed: %s (%s)\n", File, Line, Message, Condition);
  else
    std::fprintf(stderr, "%s:%d: internal check failed: %s\n", File, Line, Condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace plat

// The second of QEL_ASSERT's forms where a message is given, else the first.
#define QEL_ASSERT_FORM(Condition, Message, Form, ...) Form
#ifdef NDEBUG
#define QEL_ASSERT_PLAIN(Condition) static_cast<void>(sizeof(static_cast<bool>(Condition)))
#define QEL_ASSERT_SAYING(Condition, Message) static_cast<void>(sizeof(static_cast<bool>(Condition)))
#else
#define QEL_ASSERT_PLAIN(Condition) \
  (static_cast<bool>(Condition) ? static_cast<void>(0) : ::plat::AssertionFailed(#Condition, __FILE__, __LINE__))
#define QEL_ASSERT_SAYING(Condition, Message)          \
  (static_cast<bool>(Condition) ? static_cast<void>(0) \
                                : ::plat::AssertionFailed(#Condition, __FILE__, __LINE__, Message))
#endif
#define QEL_ASSERT(...) QEL_ASSERT_FORM(__VA_ARGS__, QEL_ASSERT_SAYING, QEL_ASSERT_PLAIN, )(__VA_ARGS__)

QEL_API_END
