// Tests that run once on each instruction set the kernels are built for: the test's
// parameter is the set, forced for the test and put back after it; a set the processor
// lacks skips the test. Instantiate with EveryIsa() and name the tests with IsaName.
// MulAdd and MulSub form one term of a plain loop of the kind the active set's kernels
// are: fused (std::fma) where they fuse, else a rounded product and then the sum; ProdSub
// and ProdAdd a twiddle's product of the transform's butterflies likewise.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// c + a b and c - a b, one term of the plain loop the kernels of the active set are
// compared with (a NaN a passed on as it is, not negated, as the processor's fused negative
// multiply-add passes it).
inline double MulAdd(double c, double a, double b) {
  return tiles::Fused(tiles::ActiveIsa()) ? std::fma(a, b, c) : c + a * b;
}
inline double MulSub(double c, double a, double b) {
  return tiles::Fused(tiles::ActiveIsa()) ? std::fma(std::isnan(a) ? a : -a, b, c) : c - a * b;
}

// a b − c and a b + c with the product first, as the active set forms a twiddle's product:
// one fused operation where the kernels fuse (a NaN c passed on as it is, not negated, as
// the processor's fused multiply-subtract passes it), else the rounded product and then
// the difference or the sum.
inline double ProdSub(double a, double b, double c) {
  return tiles::Fused(tiles::ActiveIsa()) ? std::fma(a, b, std::isnan(c) ? c : -c) : a * b - c;
}
inline double ProdAdd(double a, double b, double c) {
  return tiles::Fused(tiles::ActiveIsa()) ? std::fma(a, b, c) : a * b + c;
}

inline auto EveryIsa() { return ::testing::Values(tiles::isaSSE2, tiles::isaAVX2, tiles::isaAVX512); }

inline std::string IsaName(const ::testing::TestParamInfo<tiles::TIsa>& info) {
  return info.param == tiles::isaSSE2 ? "SSE2" : info.param == tiles::isaAVX2 ? "AVX2" : "AVX512";
}

}  // namespace isa_helpers
