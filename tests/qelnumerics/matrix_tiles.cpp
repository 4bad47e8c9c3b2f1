// The register tiles of the dense kernels give, on every instruction set the processor
// has, the bits of a plain loop that sums each cell in ascending index order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

using namespace Qel_matrix;
namespace tiles = qelnumerics_internal::tiles;

namespace {

// Sizes around the tile edges of every instruction set.
const int Sizes[] = {1, 2, 3, 7, 8, 9, 17, 33, 65, 130};

// Cells of widely different magnitudes and signs, so that the order of the roundings shows.
void Fill(TMatrix& m, int cols, int rows, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-20, 20);
  m.Resize(cols, rows);
  for (int c = 1; c <= cols; ++c)
    for (int r = 1; r <= rows; ++r) m.SetVal(c, r, std::ldexp(mant(rng), expo(rng)));
}

bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The first cell where res differs from want (cols x rows, want[c][r]), or "" when none.
std::string FirstDifference(const TMatrix& res, const std::vector<std::vector<double>>& want) {
  if (res.NrOfColumns() != static_cast<int>(want.size())) return "size";
  for (size_t c = 0; c < want.size(); ++c) {
    if (res.NrOfRows() != static_cast<int>(want[c].size())) return "size";
    for (size_t r = 0; r < want[c].size(); ++r)
      if (!SameBits(res.GetVal(static_cast<int>(c) + 1, static_cast<int>(r) + 1), want[c][r]))
        return "cell " + std::to_string(c + 1) + "," + std::to_string(r + 1);
  }
  return "";
}

class MatrixTiles : public ::testing::TestWithParam<tiles::TIsa> {
 protected:
  void SetUp() override {
    if (!tiles::ForceIsa(GetParam())) GTEST_SKIP() << "the processor lacks this instruction set";
  }
  void TearDown() override { tiles::ResetIsa(); }
};

}  // namespace

TEST_P(MatrixTiles, ProductsSumEachCellInIndexOrder) {
  std::mt19937_64 rng(49);
  for (int m : Sizes)
    for (int k : {1, 9, 130, 300}) {  // 300: two panels deep
      const int p = Sizes[(m + k) % 10];
      TMatrix a, b, bt, at, res;
      Fill(a, k, m, rng);   // m x k
      Fill(b, p, k, rng);   // k x p
      Fill(bt, k, p, rng);  // p x k
      Fill(at, m, k, rng);  // k x m
      auto ref = [&](auto opA, auto opB) {
        std::vector<std::vector<double>> want(p, std::vector<double>(m));
        for (int c = 0; c < p; ++c)
          for (int r = 0; r < m; ++r) {
            double acc = 0;
            for (int i = 0; i < k; ++i) acc += opA(r, i) * opB(i, c);
            want[c][r] = acc;
          }
        return want;
      };
      ASSERT_TRUE(a.Multiply(&b, &res));
      EXPECT_EQ(FirstDifference(res, ref([&](int r, int i) { return a.GetVal(i + 1, r + 1); },
                                         [&](int i, int c) { return b.GetVal(c + 1, i + 1); })),
                "")
          << "Multiply " << m << " " << k << " " << p;
      ASSERT_TRUE(a.MultiplyTransposed(&bt, &res));
      EXPECT_EQ(FirstDifference(res, ref([&](int r, int i) { return a.GetVal(i + 1, r + 1); },
                                         [&](int i, int c) { return bt.GetVal(i + 1, c + 1); })),
                "")
          << "MultiplyTransposed " << m << " " << k << " " << p;
      ASSERT_TRUE(at.TransposeAndMultiply(&b, &res));
      EXPECT_EQ(FirstDifference(res, ref([&](int r, int i) { return at.GetVal(r + 1, i + 1); },
                                         [&](int i, int c) { return b.GetVal(c + 1, i + 1); })),
                "")
          << "TransposeAndMultiply " << m << " " << k << " " << p;
    }
}

TEST_P(MatrixTiles, SquareSumsEachCellInRowOrder) {
  std::mt19937_64 rng(7);
  for (int n : Sizes)
    for (int rows : {1, 8, 65}) {
      TMatrix x, res;
      Fill(x, n, rows, rng);
      const double norm = 3;
      std::vector<std::vector<double>> want(n, std::vector<double>(n));
      for (int c = 0; c < n; ++c)
        for (int j = c; j < n; ++j) {
          double acc = 0;
          for (int r = 0; r < rows; ++r) acc += x.GetVal(c + 1, r + 1) * x.GetVal(j + 1, r + 1);
          want[c][j] = want[j][c] = acc / norm;
        }
      for (int threads : {1, 3}) {
        ASSERT_TRUE(x.Square(&res, norm, threads));
        EXPECT_EQ(FirstDifference(res, want), "") << n << " x " << rows << ", " << threads << " threads";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, MatrixTiles,
                         ::testing::Values(tiles::isaSSE2, tiles::isaAVX2, tiles::isaAVX512),
                         [](const ::testing::TestParamInfo<tiles::TIsa>& info) {
                           return std::string(info.param == tiles::isaSSE2   ? "SSE2"
                                              : info.param == tiles::isaAVX2 ? "AVX2"
                                                                             : "AVX512");
                         });
