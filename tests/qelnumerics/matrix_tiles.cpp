// The register tiles of the dense kernels give, on every instruction set the processor
// has, the bits of a plain loop that sums each cell in ascending index order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"

using namespace Qel_matrix;
namespace tiles = qelnumerics_internal::tiles;

namespace {

// Sizes around the tile edges of every instruction set and the blocks of 32 and 64 columns
// of the decompositions, the inversion and Square.
const int Sizes[] = {1, 2, 3, 7, 8, 9, 17, 31, 32, 33, 64, 65, 130};
constexpr int NSizes = static_cast<int>(std::size(Sizes));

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
      const int p = Sizes[(m + k) % NSizes];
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
  std::vector<std::pair<int, int>> shapes;
  for (int n : Sizes)
    for (int rows : {1, 8, 65, 300}) shapes.emplace_back(n, rows);  // 300: two slices of rows
  // Columns past the chunks and slices of the threaded tasks (128 columns), at and off their
  // edges.
  for (int n : {128, 256, 257, 385, 545}) shapes.emplace_back(n, 9);
  for (auto [n, rows] : shapes) {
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
    for (int threads : {1, 3, 8}) {
      ASSERT_TRUE(x.Square(&res, norm, threads));
      EXPECT_EQ(FirstDifference(res, want), "") << n << " x " << rows << ", " << threads << " threads";
    }
  }
}

namespace {

// Crout's decomposition with scaled partial pivoting, one cell at a time: every cell less
// its terms in ascending order, the pivot the largest scaled magnitude (a later row
// winning a tie), a pivot below 1e-100 made 1e-100.
struct TRefLU {
  int n = 0;
  std::vector<double> a;  // column by column
  std::vector<int> perm;
  int parity = 1;
  bool ok = true;
  double& at(int r, int c) { return a[static_cast<size_t>(c) * n + r]; }
};

TRefLU RefCrout(const TMatrix& m) {
  TRefLU lu;
  const int n = lu.n = m.NrOfColumns();
  lu.a.resize(static_cast<size_t>(n) * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) lu.at(r, c) = m.GetVal(c + 1, r + 1);
  std::vector<double> scale(n);
  for (int r = 0; r < n; ++r) {
    double big = 0;
    for (int c = 0; c < n; ++c) big = std::max(big, std::fabs(lu.at(r, c)));
    if (big == 0) {
      lu.ok = false;
      return lu;
    }
    scale[r] = 1 / big;
  }
  lu.perm.resize(n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < std::min(i, j); ++k) lu.at(i, j) -= lu.at(i, k) * lu.at(k, j);
    double big = 0;
    int imax = j;
    for (int i = j; i < n; ++i)
      if (scale[i] * std::fabs(lu.at(i, j)) >= big) {
        big = scale[i] * std::fabs(lu.at(i, j));
        imax = i;
      }
    if (imax != j) {
      for (int c = 0; c < n; ++c) std::swap(lu.at(imax, c), lu.at(j, c));
      lu.parity = -lu.parity;
      scale[imax] = scale[j];
    }
    lu.perm[j] = imax;
    if (std::fabs(lu.at(j, j)) < 1e-100) {
      lu.at(j, j) = 1e-100;
      lu.ok = false;
    }
    for (int i = j + 1; i < n; ++i) lu.at(i, j) /= lu.at(j, j);
  }
  return lu;
}

// The inverse from the decomposition, one unit vector at a time: forward substitution from
// the unit's row, back substitution subtracting in ascending order, then the division.
std::vector<std::vector<double>> RefInverse(TRefLU& lu) {
  const int n = lu.n;
  std::vector<int> at(n), pos(n);
  for (int i = 0; i < n; ++i) at[i] = i;
  for (int i = 0; i < n; ++i) std::swap(at[i], at[lu.perm[i]]);
  for (int p = 0; p < n; ++p) pos[at[p]] = p;
  std::vector<std::vector<double>> sol(n, std::vector<double>(n));
  for (int q = 0; q < n; ++q) {
    std::vector<double>& y = sol[q];
    for (int i = 0; i < n; ++i) {
      double v = i == q ? 1 : 0;
      for (int k = q; k < i; ++k) v -= lu.at(i, k) * y[k];
      y[i] = v;
    }
    for (int i = n - 1; i >= 0; --i) {
      double v = y[i];
      for (int k = i + 1; k < n; ++k) v -= lu.at(i, k) * y[k];
      y[i] = v / lu.at(i, i);
    }
  }
  std::vector<std::vector<double>> inv(n);
  for (int j = 0; j < n; ++j) inv[j] = sol[pos[j]];
  return inv;
}

}  // namespace

TEST_P(MatrixTiles, DecompositionDeterminantAndInverseKeepTheirBits) {
  std::mt19937_64 rng(3);
  for (int n : Sizes) {
    TMatrix a, l, u, inv;
    Fill(a, n, n, rng);
    TRefLU ref = RefCrout(a);
    ASSERT_TRUE(ref.ok) << n;
    int32_t parity = 0;
    ASSERT_TRUE(a.LUdecomposition(&l, &u, parity)) << n;
    EXPECT_EQ(parity, ref.parity) << n;
    std::vector<std::vector<double>> wantL(n, std::vector<double>(n, 0.0)), wantU = wantL;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) (r > c ? wantL : wantU)[c][r] = ref.at(r, c);
    for (int c = 0; c < n; ++c) wantL[c][c] = 1;
    EXPECT_EQ(FirstDifference(l, wantL), "") << "L " << n;
    EXPECT_EQ(FirstDifference(u, wantU), "") << "U " << n;

    double det = ref.parity;
    for (int i = 0; i < n; ++i) det *= ref.at(i, i);
    EXPECT_TRUE(SameBits(a.Determinant(), det)) << n << ": " << a.Determinant() << " " << det;

    inv.Clone(&a);
    ASSERT_TRUE(inv.Invert()) << n;
    EXPECT_EQ(FirstDifference(inv, RefInverse(ref)), "") << "inverse " << n;
  }
}

TEST_P(MatrixTiles, CholeskyKeepsItsBits) {
  std::mt19937_64 rng(11);
  for (int n : Sizes) {
    // A positive definite matrix: XᵀX plus a strong diagonal.
    TMatrix x, a, l;
    Fill(x, n, n + 3, rng);
    ASSERT_TRUE(x.Square(&a, 1, 1));
    for (int i = 1; i <= n; ++i) a.SetVal(i, i, a.GetVal(i, i) + n);
    std::vector<std::vector<double>> want(n, std::vector<double>(n, 0.0));  // want[p][i], p >= i
    for (int i = 0; i < n; ++i)
      for (int p = i; p < n; ++p) {
        double dot = 0;
        for (int r = 0; r < i; ++r) dot += want[i][r] * want[p][r];
        const double sum = a.GetVal(i + 1, p + 1) - dot;
        want[p][i] = p == i ? std::sqrt(sum) : sum / want[i][i];
      }
    ASSERT_TRUE(a.CholeskyDecomp(&l)) << n;
    std::string diff;
    for (int i = 0; i < n && diff.empty(); ++i)
      for (int p = i; p < n && diff.empty(); ++p)
        if (!SameBits(l.GetVal(i + 1, p + 1), want[p][i])) diff = std::to_string(p + 1) + "," + std::to_string(i + 1);
    EXPECT_EQ(diff, "") << n;
  }
}

TEST_P(MatrixTiles, CovarianceOfNumbersOnlyKeepsItsBits) {
  // Columns 1..k hold numbers only; column k + 1 has an empty cell, which sends the whole
  // window 1..k + 1 through the cell-by-cell loop. The pairs among 1..k must agree.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-8, 8);
  for (auto [k, rows] : {std::pair{1, 40}, {2, 40}, {7, 40}, {9, 40}, {17, 40}, {17, 4100}, {33, 300}, {70, 41}}) {
    Qel_datatable::TDataTable t;
    t.SetNrOfColumns(k + 1);
    t.SetNrOfRows(rows);
    for (int c = 1; c <= k + 1; ++c)
      for (int r = 1; r <= rows; ++r) t.SetElem(c, r, 100 + std::ldexp(mant(rng), expo(rng)));
    t.SetIsEmpty(k + 1, 7, true);
    for (int mode : {0, 1}) {
      TMatrix fast, loop;
      fast.Resize(k, k);
      loop.Resize(k + 1, k + 1);
      ASSERT_TRUE(t.CalcCovar(&fast, 1, k, 2, rows - 1, mode));
      ASSERT_TRUE(t.CalcCovar(&loop, 1, k + 1, 2, rows - 1, mode));
      std::vector<std::vector<double>> want(k, std::vector<double>(k));
      for (int c = 0; c < k; ++c)
        for (int r = 0; r < k; ++r) want[c][r] = loop.GetVal(c + 1, r + 1);
      EXPECT_EQ(FirstDifference(fast, want), "") << k << " columns, mode " << mode;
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

TEST(MatrixSortRows, WithoutAHandlerTheRowsEndAsWithOne) {
  // Ties, signed zeros and NaNs among the keys: the order of the equal keys' rows shows
  // whether both ways make the same exchanges.
  std::mt19937_64 rng(17);
  std::uniform_int_distribution<int> pick(0, 9);
  for (int rows : {2, 3, 9, 130, 1000})
    for (bool ascending : {true, false}) {
      TMatrix plain, watched;
      plain.Resize(4, rows);
      for (int r = 1; r <= rows; ++r) {
        const int k = pick(rng);
        plain.SetVal(2, r, k == 0 ? NAN : k == 1 ? -0.0 : k == 2 ? 0.0 : k);
        for (int c : {1, 3, 4}) plain.SetVal(c, r, r * 10 + c);
      }
      watched.Clone(&plain);
      long exchanges = 0;
      watched.OnSortExchange = [&](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++exchanges; };
      plain.SortRows(2, ascending, 1, 1, 3, rows);
      watched.SortRows(2, ascending, 1, 1, 3, rows);
      std::vector<std::vector<double>> want(4, std::vector<double>(rows));
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < rows; ++r) want[c][r] = watched.GetVal(c + 1, r + 1);
      EXPECT_EQ(FirstDifference(plain, want), "") << rows << " " << ascending;
      if (rows >= 9) {
        EXPECT_GT(exchanges, 0) << rows;  // the handler did see exchanges
      }
    }
}
