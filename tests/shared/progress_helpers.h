// The process-wide progress hooks (ProcStat, AbortMathProc, MathFeedBackProc) are shared by
// every test of a program: a test that sets them must not leave them to the next one.
#pragma once

#include <gtest/gtest.h>

#include "qelcore/Qel_qelbase.h"

namespace progress_helpers {

inline void ResetProgressHooks() {
  Qel_qelbase::ProcStat = 0;
  Qel_qelbase::AbortMathProc = false;
  Qel_qelbase::MathFeedBackProc = nullptr;
}

// Starts and ends every test with the hooks cleared.
class ProgressHookTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgressHooks(); }
  void TearDown() override { ResetProgressHooks(); }
};

// Clears the hooks when a scope ends, however the test leaves it.
struct TProgressHookGuard {
  TProgressHookGuard() = default;
  TProgressHookGuard(const TProgressHookGuard&) = delete;
  TProgressHookGuard& operator=(const TProgressHookGuard&) = delete;
  ~TProgressHookGuard() { ResetProgressHooks(); }
};

}  // namespace progress_helpers
