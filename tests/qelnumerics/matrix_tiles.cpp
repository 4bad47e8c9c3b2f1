// The register tiles of the dense kernels give, on every instruction set the processor
// has, the bits of a plain loop that sums each cell in ascending index order, each term
// formed as that set's kernels form it (one fused multiply-add where they fuse).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/inverse.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_matrix;
namespace tiles = qelnumerics_internal::tiles;

namespace {

using isa_helpers::MulAdd;
using isa_helpers::MulSub;
using matrix_helpers::SameBits;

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

class MatrixTiles : public isa_helpers::TIsaTest {};

}  // namespace

TEST_P(MatrixTiles, ProductsSumEachCellInIndexOrder) {
  std::mt19937_64 rng(49);
  // Rows also at and around the edges of the widest set's tiles (24 rows) and of a block of
  // rows (192).
  std::vector<int> rows(std::begin(Sizes), std::end(Sizes));
  rows.insert(rows.end(), {23, 24, 25, 48, 191, 192, 193});
  for (int m : rows)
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
            for (int i = 0; i < k; ++i) acc = MulAdd(acc, opA(r, i), opB(i, c));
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

// A term whose product is not exact, after one that it nearly cancels: one rounding per
// term leaves the product's lost bits (2^-60), a rounded product and then the sum leave 0.
// The set fuses exactly where the processor has fused multiply-add.
TEST_P(MatrixTiles, EachTermIsOneRoundingWhereTheSetFuses) {
  const tiles::TIsa isa = GetParam();
  EXPECT_EQ(tiles::Fused(isa), isa != tiles::isaSSE2);
#if defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(tiles::Fused(tiles::BestIsa()), __builtin_cpu_supports("fma") != 0);
#else
  EXPECT_EQ(tiles::BestIsa(), tiles::isaSSE2);  // the portable kernels, which do not fuse
#endif
  const double e = std::ldexp(1, -30), want = tiles::Fused(isa) ? e * e : 0.0;
  TMatrix a, b, res;
  matrix_helpers::SetRows(a, {{-(1 + 2 * e), 1 + e}});
  matrix_helpers::SetRows(b, {{1}, {1 + e}});
  ASSERT_TRUE(a.Multiply(&b, &res));
  EXPECT_EQ(res.GetVal(1, 1), want);
  TMatrix x;  // Square: the columns (-(1 + 2e), 1 + e) and (1, 1 + e) make the same terms
  matrix_helpers::SetRows(x, {{-(1 + 2 * e), 1}, {1 + e, 1 + e}});
  ASSERT_TRUE(x.Square(&res, 1, 1));
  EXPECT_EQ(res.GetVal(2, 1), want);
}

TEST_P(MatrixTiles, SquareSumsEachCellInRowOrder) {
  std::mt19937_64 rng(7);
  std::vector<std::pair<int, int>> shapes;
  for (int n : Sizes)
    for (int rows : {1, 8, 65, 300}) shapes.emplace_back(n, rows);  // 300: two slices of rows
  // Columns at and off the edges of the groups of columns (24 columns, one tall register
  // tile) and of the chunks and slices of the tasks (groups of 144 or 288 columns, slices of
  // 144, 72 by the diagonal); 1153 columns leave a last group of one column. Past the shared
  // cache one thread takes groups of 288: 2305 x 1 leaves a last group of one column there.
  for (int n : {23, 24, 25, 47, 49, 143, 144, 145, 216, 288, 289, 433, 545, 577, 1153}) shapes.emplace_back(n, 9);
  shapes.emplace_back(2305, 1);
  for (auto [n, rows] : shapes) {
    TMatrix x, res;
    Fill(x, n, rows, rng);
    const double norm = rows == 9 ? 1 : 3;  // a norm of 1 leaves the division out
    std::vector<std::vector<double>> want(n, std::vector<double>(n));
    for (int c = 0; c < n; ++c)
      for (int j = c; j < n; ++j) {
        double acc = 0;
        for (int r = 0; r < rows; ++r) acc = MulAdd(acc, x.GetVal(c + 1, r + 1), x.GetVal(j + 1, r + 1));
        want[c][j] = want[j][c] = acc / norm;
      }
    for (int threads : {1, 2, 3, 4, 8}) {
      ASSERT_TRUE(x.Square(&res, norm, threads));
      EXPECT_EQ(FirstDifference(res, want), "") << n << " x " << rows << ", " << threads << " threads";
    }
    // A column on its own (the dot products beside the tiles, in blocks of 8, 4 and 1
    // columns) the same: the first column takes every block, the last one a single dot.
    if (n > 145) continue;
    for (int c : {1, n / 2 + 1, n}) {
      res.Fill(-1);
      TMatSq1ColThread worker;
      worker.Column = c;
      worker.Norm = norm;
      worker.SrcMat = &x;
      worker.ResMat = &res;
      worker.Start();
      worker.WaitFor();
      ASSERT_FALSE(worker.Failed());
      for (int j = c; j <= n; ++j)
        ASSERT_TRUE(SameBits(res.GetVal(c, j), want[c - 1][j - 1]))
            << n << " x " << rows << ", column " << c << "," << j;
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
      for (int k = 0; k < std::min(i, j); ++k) lu.at(i, j) = MulSub(lu.at(i, j), lu.at(i, k), lu.at(k, j));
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
// the unit's row, back substitution subtracting from the far end (the last row's term
// first), then the division.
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
      for (int k = q; k < i; ++k) v = MulSub(v, lu.at(i, k), y[k]);
      y[i] = v;
    }
    for (int i = n - 1; i >= 0; --i) {
      double v = y[i];
      for (int k = n - 1; k > i; --k) v = MulSub(v, lu.at(i, k), y[k]);
      y[i] = v / lu.at(i, i);
    }
  }
  std::vector<std::vector<double>> inv(n);
  for (int j = 0; j < n; ++j) inv[j] = sol[pos[j]];
  return inv;
}

}  // namespace

// The decomposition goes in panels of 64 columns and the inversion's solves in chunks of
// unit vectors and blocks of 64 rows: the tile sizes, and sizes at and around those edges.
TEST_P(MatrixTiles, DecompositionDeterminantAndInverseKeepTheirBits) {
  std::mt19937_64 rng(3);
  std::vector<int> sizes(std::begin(Sizes), std::end(Sizes));
  sizes.insert(sizes.end(), {63, 127, 129, 200, 257});
  for (int n : sizes) {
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
    Qel_qelbase::ProcStat = 0;
    ASSERT_TRUE(inv.Invert()) << n;
    EXPECT_EQ(Qel_qelbase::ProcStat, 2 * n);
    EXPECT_EQ(FirstDifference(inv, RefInverse(ref)), "") << "inverse " << n;
  }
}

// A product from a pack made once over the whole depth continues every cell's sum over
// the range of depths asked for, term by term in ascending order, adding or subtracting, or
// starts it from 0 whatever the cell held (an empty range then leaves 0).
TEST_P(MatrixTiles, PackedProductContinuesEachCell) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-20, 20);
  auto value = [&] { return std::ldexp(mant(rng), expo(rng)); };
  const tiles::TIsa isa = GetParam();
  struct Shape {
    int m, p, k0, k1, len;
  };
  // Left operands of 16, 32, 48, 64 and 96 rows are read in place (48 and 96 on three
  // vectors of rows where the set's tile has them), the others packed.
  for (const Shape& s :
       {Shape{1, 1, 0, 1, 1}, Shape{17, 9, 3, 40, 41}, Shape{16, 8, 5, 77, 80}, Shape{32, 64, 64, 300, 320},
        Shape{64, 21, 0, 600, 600}, Shape{130, 13, 0, 257, 257}, Shape{33, 65, 250, 520, 600},
        Shape{48, 19, 7, 300, 310}, Shape{96, 9, 0, 520, 520}, Shape{17, 5, 9, 9, 12}}) {
    const size_t len = static_cast<size_t>(s.len), ldc = static_cast<size_t>(s.m) + 3;
    std::vector<double> a(static_cast<size_t>(s.m) * len), b(static_cast<size_t>(s.p) * len);
    std::vector<double> c(ldc * static_cast<size_t>(s.p));
    for (double& x : a) x = value();
    for (double& x : b) x = value();
    for (double& x : c) x = value();
    // B's column j is column j of b (len rows); A(r, i) is a[i * m + r].
    const size_t p = static_cast<size_t>(s.p);
    std::vector<double> pack(tiles::CrossTiles(isa, p) * tiles::CrossLanes(isa) * len);
    tiles::CrossPack(isa, b.data(), len, len, p, 0, tiles::CrossTiles(isa, p), pack.data());
    for (int mode = 0; mode < 4; ++mode) {
      const bool negate = mode & 1, fresh = mode & 2;
      std::vector<double> want = c, got = c;
      for (int j = 0; j < s.p; ++j)
        for (int r = 0; r < s.m; ++r) {
          double& cell = want[static_cast<size_t>(j) * ldc + static_cast<size_t>(r)];
          if (fresh) cell = 0;
          for (int i = s.k0; i < s.k1; ++i) {
            const double x = a[static_cast<size_t>(i) * s.m + r], y = b[static_cast<size_t>(j) * len + i];
            cell = negate ? MulSub(cell, x, y) : MulAdd(cell, x, y);
          }
        }
      tiles::GemmPacked(isa, s.m, s.p, s.k0, s.k1, a.data(), 1, static_cast<size_t>(s.m), pack.data(), s.len,
                        got.data(), ldc, negate, fresh);
      size_t diff = 0;
      while (diff < want.size() && SameBits(want[diff], got[diff])) ++diff;
      EXPECT_EQ(diff, want.size()) << s.m << " x " << s.p << " over " << s.k0 << ".." << s.k1
                                   << (negate ? " negated" : "") << (fresh ? " from 0" : "");
    }
  }
}

// A matrix whose pivot falls below 1e-100 in a late panel (the combined factors are kept,
// exchanges and all), and one whose factors overflow (the inversion's plain-loop path
// without the rescue, and the rescue through scaled rows).
TEST_P(MatrixTiles, LateTinyPivotAndOverflowingFactorsKeepTheirBits) {
  std::mt19937_64 rng(17);
  auto combined = [](const TMatrix& m, TRefLU& ref) {
    for (int c = 0; c < ref.n; ++c)
      for (int r = 0; r < ref.n; ++r)
        if (!SameBits(m.GetVal(c + 1, r + 1), ref.at(r, c))) return std::to_string(c + 1) + "," + std::to_string(r + 1);
    return std::string();
  };
  {  // row 151 a multiple of row 1: a pivot of a late panel falls below 1e-100
    const int n = 200;
    TMatrix a, l, u;
    Fill(a, n, n, rng);
    for (int c = 1; c <= n; ++c) a.SetVal(c, 151, a.GetVal(c, 1) * 0.5);
    TRefLU ref = RefCrout(a);
    ASSERT_FALSE(ref.ok);
    int32_t parity = 0;
    EXPECT_FALSE(a.LUdecomposition(&l, &u, parity));
    EXPECT_EQ(parity, ref.parity);
    EXPECT_EQ(combined(u, ref), "");
    EXPECT_EQ(l.Sum(0, 0, 0, 0), 0);
    EXPECT_EQ(a.Determinant(), 0);
    const std::string before = a.CRCofData();
    EXPECT_FALSE(a.Invert());
    EXPECT_EQ(a.CRCofData(), before);
  }

  {  // a tiny first pivot under huge cells: the factors overflow to infinities and NaNs
    const int n = 130;
    TMatrix a, inv;
    std::uniform_real_distribution<double> mant(0.5, 1);
    Fill(a, n, n, rng);
    a.SetVal(1, 1, 1e-90);
    for (int c = 2; c <= n; ++c) a.SetVal(c, 1, mant(rng) * 1e-91);
    for (int r = 2; r <= n; ++r) {
      a.SetVal(1, r, mant(rng) * 1e250);
      a.SetVal(2, r, mant(rng) * 1e300);
    }
    TRefLU ref = RefCrout(a);
    ASSERT_TRUE(ref.ok);
    int nonFinite = 0;
    for (int c = 0; c < n; ++c)
      for (int r = c + 1; r < n; ++r) nonFinite += !std::isfinite(ref.at(r, c));
    ASSERT_GT(nonFinite, 0);
    // Without the rescue (the array routine's inversion) the plain loops take the factors
    // as they are, infinities, NaNs and all, and the overflow is told.
    std::vector<double> cells;
    for (int c = 1; c <= n; ++c)
      for (int r = 1; r <= n; ++r) cells.push_back(a.GetVal(c, r));
    ASSERT_EQ(qelnumerics_internal::InvertWithoutRescaling(cells.data(), static_cast<size_t>(n)),
              qelnumerics_internal::irOverflow);
    inv.Resize(n, n);
    for (int c = 1; c <= n; ++c)
      for (int r = 1; r <= n; ++r) inv.SetVal(c, r, cells[static_cast<size_t>((c - 1) * n + r - 1)]);
    EXPECT_EQ(FirstDifference(inv, RefInverse(ref)), "");

    // Invert and Determinant take the rows scaled by powers of two to largest magnitudes in
    // [0.5, 1): the inverse is the scaled rows' one with column j moved back by row j's
    // exponent, bit for bit.
    TMatrix scaled;
    std::vector<int> expo(static_cast<size_t>(n));
    scaled.Resize(n, n);
    for (int r = 1; r <= n; ++r) {
      double big = 0;
      for (int c = 1; c <= n; ++c) big = std::max(big, std::fabs(a.GetVal(c, r)));
      std::frexp(big, &expo[static_cast<size_t>(r - 1)]);
      for (int c = 1; c <= n; ++c) scaled.SetVal(c, r, std::ldexp(a.GetVal(c, r), -expo[static_cast<size_t>(r - 1)]));
    }
    TRefLU sref = RefCrout(scaled);
    ASSERT_TRUE(sref.ok);
    std::vector<std::vector<double>> want = RefInverse(sref);
    for (int c = 0; c < n; ++c)
      for (double& v : want[static_cast<size_t>(c)]) v = std::ldexp(v, -expo[static_cast<size_t>(c)]);
    inv.Clone(&a);
    ASSERT_TRUE(inv.Invert());
    EXPECT_EQ(FirstDifference(inv, want), "");
    // The determinant, about 2^3300, is beyond the range: infinite with its sign.
    double log2 = 0;
    int sign = sref.parity;
    for (int i = 0; i < n; ++i) {
      log2 += std::log2(std::fabs(sref.at(i, i)));
      sign *= sref.at(i, i) < 0 ? -1 : 1;
    }
    for (int e : expo) log2 += e;
    EXPECT_GT(log2, 1100);
    EXPECT_EQ(a.Determinant(), sign * std::numeric_limits<double>::infinity());
  }
}

// Small integers make many rows tie for the pivot (the later row wins), across the lanes
// of the pivot search and the panels; repeated rows make a column of zeros late in the
// elimination, where every row ties.
TEST_P(MatrixTiles, PivotTiesKeepTheirBits) {
  std::mt19937_64 rng(29);
  std::uniform_int_distribution<int> cell(-2, 2);
  for (int n : {9, 70, 150}) {
    for (bool repeated : {false, true}) {
      TMatrix a, l, u;
      a.Resize(n, n);
      for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= n; ++r) a.SetVal(c, r, cell(rng));
      if (repeated)
        for (int c = 1; c <= n; ++c) a.SetVal(c, n - 1, a.GetVal(c, 2));
      TRefLU ref = RefCrout(a);
      int32_t parity = 0;
      EXPECT_EQ(a.LUdecomposition(&l, &u, parity), ref.ok) << n;
      EXPECT_EQ(parity, ref.parity) << n;
      std::string diff;
      for (int c = 0; c < n && diff.empty(); ++c)
        for (int r = 0; r < n && diff.empty(); ++r) {
          const double got = !ref.ok ? u.GetVal(c + 1, r + 1) : r > c ? l.GetVal(c + 1, r + 1) : u.GetVal(c + 1, r + 1);
          if (!SameBits(got, ref.at(r, c))) diff = std::to_string(c + 1) + "," + std::to_string(r + 1);
        }
      EXPECT_EQ(diff, "") << n << (repeated ? " repeated" : "");
      double det = ref.parity;
      for (int i = 0; i < n; ++i) det *= ref.at(i, i);
      EXPECT_TRUE(SameBits(a.Determinant(), ref.ok ? det : 0)) << n;
    }
  }
}

// The decomposition as the plain loop forms it, on cells laid out as the matrix keeps them
// (cells[(c - 1) * n + r - 1] for column c, row r): each L[p][i] goes to cell (p, i) above
// the diagonal, d[i] to d. Returns the index of the failing column, or n.
int PlainCholesky(std::vector<double>& cells, std::vector<double>& d, int n) {
  for (int i = 0; i < n; ++i) {
    const double* ci = cells.data() + static_cast<size_t>(i) * n;  // column i
    for (int p = i; p < n; ++p) {
      double* cp = cells.data() + static_cast<size_t>(p) * n;
      double dot = 0;
      for (int k = 0; k < i; ++k) dot = MulAdd(dot, ci[k], cp[k]);
      const double sum = ci[p] - dot;
      if (p == i) {
        if (!(sum > 0)) return i;
        d[i] = std::sqrt(sum);
      } else {
        cp[i] = sum / d[i];
      }
    }
  }
  return n;
}

std::vector<double> CellsOf(const TMatrix& m) {
  std::vector<double> cells;
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) cells.push_back(m.GetVal(c, r));
  return cells;
}

// The first cell (column, row; 1-based) of n x n cells where got and want differ in their bits.
std::string FirstDifferentCell(const std::vector<double>& got, const std::vector<double>& want, int n) {
  if (got.size() != want.size()) return "size";
  for (size_t j = 0; j < got.size(); ++j)
    if (!SameBits(got[j], want[j])) return std::to_string(j / n + 1) + "," + std::to_string(j % n + 1);
  return "";
}

TEST_P(MatrixTiles, CholeskyKeepsItsBits) {
  // Sizes around the vector lanes, the register tiles, the column blocks, and past the 512
  // terms a register tile sums in one go.
  std::mt19937_64 rng(11);
  const double nan = std::nan("");
  for (int n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 127, 128, 129, 257, 600}) {
    // A positive definite matrix: XᵀX plus a strong diagonal. The cells above the diagonal
    // are never read: NaN there would show.
    TMatrix x, a, l;
    Fill(x, n, n + 3, rng);
    ASSERT_TRUE(x.Square(&a, 1, 1));
    for (int i = 1; i <= n; ++i) {
      a.SetVal(i, i, a.GetVal(i, i) + n);
      for (int p = i + 1; p <= n; ++p) a.SetVal(p, i, nan);
    }
    std::vector<double> want = CellsOf(a), d(n);
    ASSERT_EQ(PlainCholesky(want, d, n), n);
    // L lands on and below the diagonal of MatL; the cells above keep their values.
    l.Resize(n, n);
    l.Fill(-3);
    ASSERT_TRUE(a.CholeskyDecomp(&l)) << n;
    EXPECT_EQ(FirstDifferentCell(CellsOf(a), want, n), "") << n;
    std::vector<double> wantL(static_cast<size_t>(n) * n, -3.0);
    for (int i = 0; i < n; ++i) {
      wantL[static_cast<size_t>(i) * n + i] = d[i];
      for (int p = i + 1; p < n; ++p) wantL[static_cast<size_t>(i) * n + p] = want[static_cast<size_t>(p) * n + i];
    }
    EXPECT_EQ(FirstDifferentCell(CellsOf(l), wantL, n), "") << "L " << n;

    // The same cells through SetVal when MatL has a handler, which then fires per cell.
    TMatrix b, heard;
    b.Assign(&a);
    for (int i = 1; i <= n; ++i)
      for (int p = i + 1; p <= n; ++p) b.SetVal(p, i, nan);
    heard.Resize(n, n);
    heard.Fill(-3);
    int events = 0;
    heard.OnChange = [&](plat::TObject*) { ++events; };
    ASSERT_TRUE(b.CholeskyDecomp(&heard)) << n;
    EXPECT_EQ(events, n * (n + 1) / 2) << n;
    heard.OnChange = nullptr;
    EXPECT_EQ(FirstDifferentCell(CellsOf(heard), wantL, n), "") << "L with a handler " << n;
  }
}

TEST_P(MatrixTiles, CholeskyStopsWhereThePlainLoopStops) {
  // The matrix is positive definite up to column f, whose diagonal sum then is <= 0 (or
  // NaN): the factor columns before f stay in the cells above the diagonal, exactly as
  // the plain loop leaves them, MatL is not touched and the result is False.
  std::mt19937_64 rng(23);
  const double nan = std::nan("");
  for (auto [n, f] : {std::pair{1, 0},
                      {2, 1},
                      {9, 8},
                      {33, 7},
                      {33, 8},
                      {33, 32},
                      {65, 31},
                      {65, 33},
                      {65, 64},
                      {130, 63},
                      {130, 64},
                      {130, 100},
                      {300, 259}}) {
    for (double bad : {-1.0, 0.0, nan}) {
      TMatrix x, a, l;
      Fill(x, n, n + 3, rng);
      ASSERT_TRUE(x.Square(&a, 1, 1));
      for (int i = 1; i <= n; ++i) {
        a.SetVal(i, i, a.GetVal(i, i) + n);
        for (int p = i + 1; p <= n; ++p) a.SetVal(p, i, -5);
      }
      // With a[f][f] = 0 the loop stops at f, the factor rows before it being what they
      // are for any a[f][f]; their squares summed give the a[f][f] whose sum is exactly 0.
      const double keep = a.GetVal(f + 1, f + 1);
      std::vector<double> probe = CellsOf(a), d(n);
      probe[static_cast<size_t>(f) * n + f] = 0;
      ASSERT_EQ(PlainCholesky(probe, d, n), f);
      double squares = 0;
      const double* rowF = probe.data() + static_cast<size_t>(f) * n;  // L[f][k] in cell (f, k)
      for (int k = 0; k < f; ++k) squares = MulAdd(squares, rowF[k], rowF[k]);
      a.SetVal(f + 1, f + 1, std::isnan(bad) ? nan : bad < 0 ? -keep : squares);
      std::vector<double> want = CellsOf(a);
      ASSERT_EQ(PlainCholesky(want, d, n), f) << n << " " << f;
      l.Resize(3, 2);
      l.Fill(4);
      const std::vector<double> lBefore = CellsOf(l);
      EXPECT_FALSE(a.CholeskyDecomp(&l)) << n << " " << f;
      EXPECT_EQ(FirstDifferentCell(CellsOf(a), want, n), "") << n << " " << f << " " << bad;
      EXPECT_EQ(l.NrOfColumns(), 3);
      EXPECT_EQ(CellsOf(l), lBefore);
    }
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

// The cross products of a block of columns (the covariances'): every cell summed over the
// rows in order across the panels of rows, as the plain loop sums the shifted values (once,
// or twice as a column centred by its mean and then by its mean residual); the sums of the
// shifted columns on the same pass likewise.
TEST_P(MatrixTiles, CrossProductsOfABlockKeepTheirBits) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> mant(-1, 1);
  for (int m : {1, 7, 8, 9, 17, 33, 65})
    for (int len : {1, 255, 256, 257, 600}) {
      const size_t ld = static_cast<size_t>(len) + 3, um = static_cast<size_t>(m);
      std::vector<double> x(ld * um), shift(um), shift2(um);
      for (double& v : x) v = std::ldexp(mant(rng), static_cast<int>(rng() % 41) - 20);
      for (double& s : shift) s = mant(rng);
      for (double& s : shift2) s = std::ldexp(mant(rng), -30);
      for (int shifts : {0, 1, 2}) {
        auto value = [&](size_t r, size_t c) {
          const double v = x[r + c * ld];
          return shifts == 0 ? v : shifts == 1 ? v - shift[c] : (v - shift[c]) - shift2[c];
        };
        std::vector<double> c(um * um, -1.0), sums(um, 0.0);
        tiles::CrossProducts(x.data(), ld, static_cast<size_t>(len), um, shifts > 0 ? shift.data() : nullptr, c.data(),
                             sums.data(), shifts == 2 ? shift2.data() : nullptr);
        for (size_t j = 0; j < um; ++j) {
          double sum = 0;
          for (size_t r = 0; r < static_cast<size_t>(len); ++r) sum += value(r, j);
          ASSERT_TRUE(SameBits(sums[j], sum)) << m << " x " << len << " sum of column " << j << " " << shifts;
        }
        for (size_t j = 0; j < um; ++j)
          for (size_t i = 0; i < um; ++i) {
            if (i > j) {
              EXPECT_EQ(c[i + j * um], -1.0) << "below the diagonal";
              continue;
            }
            double acc = 0;
            for (size_t r = 0; r < static_cast<size_t>(len); ++r) acc = MulAdd(acc, value(r, i), value(r, j));
            ASSERT_TRUE(SameBits(c[i + j * um], acc))
                << m << " x " << len << " cell " << i << "," << j << " " << shifts;
          }
      }
    }
}

// Qel_math2's covariances (Modes 0 and 1) take their sums from the cross products: each
// cell the plain loop's, the columns centred by their means and then by their mean
// residuals, at and around the edges of the tiles and of the panels of rows.
TEST_P(MatrixTiles, Math2CovarianceKeepsThePlainLoopsBits) {
  std::mt19937_64 rng(78);
  std::uniform_real_distribution<double> mant(-1, 1);
  for (auto [w, rows] :
       {std::pair{1, 3}, {2, 255}, {7, 256}, {8, 257}, {9, 40}, {17, 600}, {24, 30}, {25, 31}, {33, 20}, {50, 513}}) {
    TMatrix data, cov;
    // Two more columns and rows than the window, so that it starts inside the storage.
    data.Resize(w + 2, rows + 2);
    for (int c = 1; c <= w + 2; ++c)
      for (int r = 1; r <= rows + 2; ++r) data.SetVal(c, r, 1000 * c + std::ldexp(mant(rng), -(c % 9)));
    auto at = [&](int i, int r) { return data.GetVal(i + 2, r + 2); };  // window cell, 0-based
    for (int mode : {0, 1}) {
      cov.Resize(w, w);
      ASSERT_TRUE(Qel_math2::CalcCovar(&data, &cov, 2, w + 1, 2, rows + 1, mode));
      const double n = rows;
      std::vector<double> mean(static_cast<size_t>(w), 0.0), res(static_cast<size_t>(w), 0.0);
      if (mode == 1)
        for (int i = 0; i < w; ++i) {
          double s = 0;
          for (int r = 0; r < rows; ++r) s += at(i, r);
          mean[i] = s / n;
          double d = 0;
          for (int r = 0; r < rows; ++r) d += at(i, r) - mean[i];
          res[i] = d / n;
        }
      std::vector<std::vector<double>> want(w, std::vector<double>(w));
      for (int i = 0; i < w; ++i)
        for (int j = 0; j <= i; ++j) {
          double acc = 0;
          for (int r = 0; r < rows; ++r)
            acc = MulAdd(acc, (at(i, r) - mean[i]) - res[i], (at(j, r) - mean[j]) - res[j]);
          want[i][j] = want[j][i] = acc / (n - 1);
        }
      EXPECT_EQ(FirstDifference(cov, want), "") << w << " x " << rows << ", mode " << mode;
    }
  }
}

// A call that needs more work space than a thread keeps gives the rest back when it ends;
// the blocks of smaller calls stay with the thread for the next call.
TEST_P(MatrixTiles, WorkSpacePastTheKeptLimitIsGivenBack) {
  // 16 columns of 600,000 rows: the pack of Square alone passes the limit on every set.
  TMatrix tall, res;
  tall.Resize(16, 600000);
  tall.Fill(0.5);
  ASSERT_TRUE(tall.Square(&res, 1, 1));
  EXPECT_EQ(res.GetVal(1, 16), 150000.0);
  EXPECT_LE(tiles::KeptScratchBytes(), tiles::KeptScratchLimit);

  std::mt19937_64 rng(76);
  TMatrix small;
  Fill(small, 40, 40, rng);
  ASSERT_TRUE(small.Invert());
  const size_t kept = tiles::KeptScratchBytes();
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, tiles::KeptScratchLimit);

  // A block asked for directly: past the limit it goes when it is released, and a block
  // in use is never given back by another one's release.
  {
    const tiles::TScratch big(tiles::TScratch::slWork, 2 * tiles::KeptScratchLimit / sizeof(double));
    { const tiles::TScratch other(tiles::TScratch::slSolve, 16); }
    EXPECT_GE(tiles::KeptScratchBytes(), 2 * tiles::KeptScratchLimit);
  }
  EXPECT_LE(tiles::KeptScratchBytes(), tiles::KeptScratchLimit);

  // A count that no block can hold (its cells and the line's slack wrap around) is refused,
  // from the kept block and from a fresh one alike.
  EXPECT_THROW({ const tiles::TScratch huge(tiles::TScratch::slWork, SIZE_MAX); }, std::bad_alloc);
  {
    const tiles::TScratch busy(tiles::TScratch::slWork, 16);
    EXPECT_THROW({ const tiles::TScratch huge(tiles::TScratch::slWork, SIZE_MAX); }, std::bad_alloc);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, MatrixTiles, isa_helpers::EveryIsa(), isa_helpers::IsaName);

// The caches the blocks are chosen from: QEL_CACHE_SIZES as three sizes, anything else
// refused; today's machine gives today's blocks, and every set of caches gives blocks that
// the tiles can use. (ctest also runs this program at small and at huge caches, where every
// kernel test above must give the same bits.)
TEST(MatrixTilesSizes, CacheSizesChooseTheBlocks) {
  struct TCase {
    const char* Text;
    size_t Level1, Level2, Shared;
    int32_t PanelDepth, BlockRows;
  };
  for (const TCase& c : {TCase{"48K,1M,32M", 48 << 10, 1 << 20, 32 << 20, 256, 192},
                         TCase{"32768,262144,8m", 32 << 10, 256 << 10, 8 << 20, 168, 72},
                         TCase{"16K,128K,1M", 16 << 10, 128 << 10, 1 << 20, 80, 72},
                         TCase{"1M,64M,4G", 1 << 20, 64 << 20, size_t{4} << 30, 2048, 1536},
                         TCase{"1K,1K,1K", 1 << 10, 1 << 10, 1 << 10, 64, 24}}) {
    tiles::TMachineSizes sizes{};
    ASSERT_TRUE(tiles::ParseCacheSizes(c.Text, sizes)) << c.Text;
    EXPECT_EQ(sizes.Level1, c.Level1) << c.Text;
    EXPECT_EQ(sizes.Level2, c.Level2) << c.Text;
    EXPECT_EQ(sizes.Shared, c.Shared) << c.Text;
    EXPECT_EQ(sizes.PanelDepth, c.PanelDepth) << c.Text;
    EXPECT_EQ(sizes.BlockRows, c.BlockRows) << c.Text;
  }
  for (const char* bad : {"", "48K,1M", "48K,1M,32M,1G", "48K,,32M", "48X,1M,32M", "48K ,1M,32M", "1023,1M,32M",
                          "-48K,1M,32M", "99999999999999999999,1M,32M", "48K,1M,32M,"}) {
    tiles::TMachineSizes sizes = tiles::FallbackSizes;
    EXPECT_FALSE(tiles::ParseCacheSizes(bad, sizes)) << bad;
    EXPECT_EQ(sizes.PanelDepth, tiles::FallbackSizes.PanelDepth) << bad;
  }
  const tiles::TMachineSizes& used = tiles::MachineSizes();
  if (const char* text = std::getenv("QEL_CACHE_SIZES")) {
    tiles::TMachineSizes given{};
    ASSERT_TRUE(tiles::ParseCacheSizes(text, given));
    EXPECT_EQ(used.Level2, given.Level2);
    EXPECT_EQ(used.PanelDepth, given.PanelDepth);
    EXPECT_EQ(used.BlockRows, given.BlockRows);
  }
  EXPECT_GE(used.PanelDepth, tiles::MinPanelDepth);
  EXPECT_EQ(used.PanelDepth % 8, 0);
  for (const tiles::TShape& s : tiles::Shapes) EXPECT_EQ(used.BlockRows % s.TileRows(), 0);
  EXPECT_GE(used.Level1, 1024u);
}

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
