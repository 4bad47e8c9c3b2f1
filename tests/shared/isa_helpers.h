// Tests that run once on each instruction set the kernels are built for: the test's
// parameter is the set, forced for the test and put back after it; a set the processor
// lacks skips the test. Instantiate with EveryIsa() and name the tests with IsaName.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qelnumerics/internal/tiles.h"

namespace isa_helpers {

namespace tiles = qelnumerics_internal::tiles;

class TIsaTest : public ::testing::TestWithParam<tiles::TIsa> {
 protected:
  void SetUp() override {
    if (!tiles::ForceIsa(GetParam())) GTEST_SKIP() << "the processor lacks this instruction set";
  }
  void TearDown() override { tiles::ResetIsa(); }
};

inline auto EveryIsa() { return ::testing::Values(tiles::isaSSE2, tiles::isaAVX2, tiles::isaAVX512); }

inline std::string IsaName(const ::testing::TestParamInfo<tiles::TIsa>& info) {
  return info.param == tiles::isaSSE2 ? "SSE2" : info.param == tiles::isaAVX2 ? "AVX2" : "AVX512";
}

}  // namespace isa_helpers
