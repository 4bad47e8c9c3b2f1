// The element-wise loops and reductions of the array routines and of TMatrix give, on every
// instruction set the processor has, the bits of the plain loops that fix their order, at
// and around the widths of the vectors and of their unrolled steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/elemw.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_openarrays;
using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
namespace tiles = qelnumerics_internal::tiles;

namespace {

// Around 2, 4 and 8 lanes, four vectors of them and two groups of eight columns.
const size_t Lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};

// Values of widely different magnitudes and signs, so that the order of the roundings shows.
std::vector<double> Values(size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-20, 20);
  std::vector<double> v(n);
  for (double& x : v) x = std::ldexp(mant(rng), expo(rng));
  return v;
}

TDouble2DArray Columns(size_t cols, size_t rows, std::mt19937_64& rng) {
  TDouble2DArray a(cols);
  for (auto& c : a) c = Values(rows, rng);
  return a;
}

void FromColumns(const TDouble2DArray& a, TMatrix& m) {
  m.Resize(static_cast<int>(a.size()), static_cast<int>(a[0].size()));
  for (size_t c = 0; c < a.size(); ++c)
    for (size_t r = 0; r < a[c].size(); ++r) m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), a[c][r]);
}

// The array routines' free-order sum as they fix it: eight partial sums, the rest apart.
double LaneSumOf(const std::vector<double>& p, double mean, bool squares) {
  double acc[8] = {}, tail = 0;
  size_t j = 0;
  auto f = [&](double v) { return squares ? (v - mean) * (v - mean) : v; };
  for (; j + 8 <= p.size(); j += 8)
    for (size_t k = 0; k < 8; ++k) acc[k] += f(p[j + k]);
  for (; j < p.size(); ++j) tail += f(p[j]);
  double sum = 0;
  for (double a : acc) sum += a;
  return sum + tail;
}

// ColumnSums of the columns, plain and shifted, give each column's plain sum in row order,
// bit for bit.
void ExpectPlainColumnSums(const std::vector<const double*>& cols, size_t len, const std::vector<double>& shift) {
  const size_t m = cols.size();
  for (bool shifted : {false, true}) {
    std::vector<double> sums(m, -1.0);
    qelnumerics_internal::elemw::ColumnSums(cols.data(), len, m, sums.data(), shifted ? shift.data() : nullptr);
    for (size_t c = 0; c < m; ++c) {
      double s = 0;
      for (size_t r = 0; r < len; ++r) s += shifted ? cols[c][r] - shift[c] : cols[c][r];
      ASSERT_TRUE(SameBits(sums[c], s)) << m << " x " << len << " column " << c << " " << shifted;
    }
  }
}

class Elementwise : public isa_helpers::TIsaTest {};

}  // namespace

TEST_P(Elementwise, ArithmeticOfDoubleArraysGoesCellByCell) {
  std::mt19937_64 rng(1);
  for (size_t n : Lengths) {
    const TDouble2DArray a = Columns(3, n, rng), b = Columns(3, n, rng);
    TDouble2DArray sum, diff, prod, scaled, shifted;
    ASSERT_EQ(AddArrays(a, b, sum), 0);
    ASSERT_EQ(SubtractArrays(a, b, diff), 0);
    ASSERT_EQ(MultiplyArraysElemw(a, b, prod), 0);
    ASSERT_EQ(MultiplyArrayByScalar(a, -0.0, scaled), 0);  // signed zeros kept
    ASSERT_EQ(AddScalarToArray(a, 0.375, shifted), 0);
    TDouble2DArray inPlace = a, aliased = a;
    ASSERT_EQ(MultiplyArrayByScalar(inPlace, 3.1), 0);
    ASSERT_EQ(AddArrays(aliased, b, aliased), 0);
    for (size_t c = 0; c < 3; ++c)
      for (size_t r = 0; r < n; ++r) {
        const double x = a[c][r], y = b[c][r];
        ASSERT_TRUE(SameBits(sum[c][r], x + y) && SameBits(diff[c][r], x - y) && SameBits(prod[c][r], x * y) &&
                    SameBits(scaled[c][r], -0.0 * x) && SameBits(shifted[c][r], x + 0.375) &&
                    SameBits(inPlace[c][r], 3.1 * x) && SameBits(aliased[c][r], x + y))
            << n << " rows, cell " << c << "," << r;
      }
  }
}

TEST_P(Elementwise, MeansAndDeviationsSumInEightLanes) {
  std::mt19937_64 rng(2);
  for (size_t n : Lengths) {
    const std::vector<double> v = Values(n, rng);
    double mean = 0, sd = 0;
    ASSERT_EQ(MeanArray(v, 0, static_cast<int32_t>(n) - 1, mean), 0);
    const double want = LaneSumOf(v, 0, false) / static_cast<double>(n);
    EXPECT_TRUE(SameBits(mean, want)) << n;
    ASSERT_EQ(StdDevArray(v, 0, static_cast<int32_t>(n) - 1, sd), 0);
    if (n > 1) {
      EXPECT_TRUE(SameBits(sd, std::sqrt(LaneSumOf(v, want, true) / (n - 1.0)))) << n;
    }

    // A window of a 2-D array: each column's rows in the lanes, the columns in order.
    const TDouble2DArray a = Columns(4, n + 2, rng);
    ASSERT_EQ(MeanArray(a, 1, 1, 3, static_cast<int32_t>(n), mean), 0);
    double sum = 0;
    for (size_t c = 1; c <= 3; ++c)
      sum += LaneSumOf(std::vector<double>(a[c].begin() + 1, a[c].begin() + 1 + n), 0, false);
    EXPECT_TRUE(SameBits(mean, sum / (3.0 * n))) << n;
  }
}

TEST_P(Elementwise, ExtremesAreThoseOfAScanInOrder) {
  std::mt19937_64 rng(3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t n : Lengths) {
    // Random values; then zeros of both signs as the extremes (which zero a scan keeps
    // shows), and a NaN first (which a scan never leaves) or later (which it never takes).
    for (int variant = 0; variant < 5; ++variant) {
      TDouble2DArray a = Columns(3, n, rng);
      for (auto& col : a)
        for (double& x : col) {
          if (variant == 1 || variant == 4) x = variant == 1 ? std::fabs(x) : -std::fabs(x);
          if ((variant == 1 || variant == 4) && rng() % 4 == 0) x = rng() % 2 ? 0.0 : -0.0;
        }
      if (variant == 2) a[0][0] = nan;
      if (variant == 3) a[1][n / 2] = nan;
      double lo = a[0][0], hi = lo;
      for (const auto& col : a)
        for (double x : col) {
          if (x < lo) lo = x;
          if (x > hi) hi = x;
        }
      double mn = 0, mx = 0;
      ASSERT_EQ(MinMaxArray(a, mn, mx), 0);
      EXPECT_TRUE(SameBits(mn, lo) && SameBits(mx, hi)) << n << " rows, variant " << variant;
      TMatrix m;
      FromColumns(a, m);
      m.MinMax(0, 0, 0, 0, mn, mx);
      EXPECT_TRUE(SameBits(mn, lo) && SameBits(mx, hi)) << n << " rows, variant " << variant << ", TMatrix";
    }
  }
}

TEST_P(Elementwise, EdgeSumsKeepEachLinesOrder) {
  std::mt19937_64 rng(4);
  // Groups of eight columns; rows around the row sums' steps of two vectors (4, 8, 16 rows).
  for (size_t cols : {1, 7, 8, 9, 16, 17, 25, 33})
    for (size_t rows : {1, 7, 8, 9, 15, 16, 17, 33, 64, 65}) {
      TDouble2DArray a = Columns(cols, rows, rng);
      TMatrix m;
      FromColumns(a, m);
      if (cols > 2) a[2].resize(rows - 1);  // ragged: a column short of the rows
      for (auto orient : {Qel_qelbase::orHoriz, Qel_qelbase::orVert})
        for (auto op : {Qel_qelbase::eopSum, Qel_qelbase::eopMean}) {
          const bool perColumn = orient == Qel_qelbase::orHoriz;
          std::vector<double> want(perColumn ? cols : rows, 0.0);
          for (size_t c = 0; c < cols; ++c)
            for (size_t r = 0; r < a[c].size(); ++r) want[perColumn ? c : r] += a[c][r];
          if (op == Qel_qelbase::eopMean)
            for (double& w : want) w /= static_cast<double>(perColumn ? rows : cols);
          TDoubleArray edge;
          ASSERT_EQ(EdgeVector(a, orient, op, edge), 0);
          ASSERT_EQ(edge.size(), want.size());
          for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(SameBits(edge[i], want[i])) << cols << " x " << rows << " " << orient << op << " at " << i;

          // The matrix holds the full column where the array is short of a cell.
          Qel_vector::TVector vec;
          m.EdgeVector(orient, op, &vec);
          for (size_t i = 0; i < want.size(); ++i) {
            double w = 0;
            for (size_t c = 0; c < cols; ++c)
              for (size_t r = 0; r < rows; ++r)
                if ((perColumn ? c : r) == i) w += m.GetVal(static_cast<int>(c + 1), static_cast<int>(r + 1));
            if (op == Qel_qelbase::eopMean) w /= static_cast<double>(perColumn ? rows : cols);
            EXPECT_TRUE(SameBits(vec.GetVal(static_cast<int>(i + 1)), w)) << cols << " x " << rows << " TMatrix";
          }
        }
    }
}

TEST_P(Elementwise, TransposeMovesEveryCell) {
  std::mt19937_64 rng(5);
  for (auto [cols, rows] : {std::pair{1, 1}, {7, 9}, {8, 8}, {9, 17}, {64, 65}, {130, 3}, {3, 130}, {20, 200}}) {
    const TDouble2DArray a = Columns(static_cast<size_t>(cols), static_cast<size_t>(rows), rng);
    TMatrix m;
    FromColumns(a, m);
    ASSERT_TRUE(m.Transpose());
    ASSERT_EQ(m.NrOfColumns(), rows);
    ASSERT_EQ(m.NrOfRows(), cols);
    for (int c = 1; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r) ASSERT_TRUE(SameBits(m.GetVal(r, c), a[c - 1][r - 1])) << cols << " x " << rows;
    ASSERT_TRUE(m.Transpose());  // into the cells the first one gave up
    for (int c = 1; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r) ASSERT_TRUE(SameBits(m.GetVal(c, r), a[c - 1][r - 1])) << cols << " x " << rows;
  }
}

// Each pair's sum in column order, its squares and products formed as the set's kernels
// form a term (fused where they fuse); the pair measure gives the same bits as the matrix.
// Moved to where the squares underflow, the sums are made again scaled, each term formed
// the same way, so that the distances move with the data and the coefficients stay.
TEST_P(Elementwise, DistancesSumEachPairInColumnOrder) {
  std::mt19937_64 rng(6);
  using Qel_qelbase::TDistMode;
  constexpr int Down = -540;
  for (int n : {1, 2, 5, 9, 17, 33, 40})
    for (int p : {1, 3, 8}) {
      TDouble2DArray a = Columns(static_cast<size_t>(p), static_cast<size_t>(n), rng);
      if (n > 3) {
        a[0][3] = 0;
        a[0][1] = -0.0;
      }
      TDouble2DArray low = a;
      for (auto& col : low)
        for (double& x : col) x = std::ldexp(x, Down);
      TMatrix m, moved;
      FromColumns(a, m);
      FromColumns(low, moved);
      for (TDistMode mode : {Qel_qelbase::dmManhattan, Qel_qelbase::dmEuclid, Qel_qelbase::dmEuclidSqr,
                             Qel_qelbase::dmJaccard, Qel_qelbase::dmDice}) {
        TMatrix d, dl;
        d.Resize(n, n);
        dl.Resize(n, n);
        ASSERT_EQ(m.CalcDistMat(mode, &d), 0);
        ASSERT_EQ(moved.CalcDistMat(mode, &dl), 0);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) {
            const int lo = std::min(i, j), hi = std::max(i, j);
            double s = 0, sxx = 0, syy = 0;
            for (int c = 0; c < p; ++c) {
              const double x = a[c][lo], y = a[c][hi];
              if (mode == Qel_qelbase::dmManhattan)
                s += std::fabs(x - y);
              else if (mode == Qel_qelbase::dmEuclid || mode == Qel_qelbase::dmEuclidSqr)
                s = isa_helpers::MulAdd(s, x - y, x - y);
              else
                s = isa_helpers::MulAdd(s, x, y);
              sxx = isa_helpers::MulAdd(sxx, x, x);
              syy = isa_helpers::MulAdd(syy, y, y);
            }
            double want = s;
            if (mode == Qel_qelbase::dmEuclid) want = std::sqrt(s);
            if (mode == Qel_qelbase::dmJaccard) want = sxx + syy - s == 0 ? 0 : s / (sxx + syy - s);
            if (mode == Qel_qelbase::dmDice) want = sxx + syy == 0 ? 0 : 2 * s / (sxx + syy);
            if (i == j) want = 0;
            ASSERT_TRUE(SameBits(d.GetVal(i + 1, j + 1), want))
                << n << " x " << p << " mode " << mode << " " << i << "," << j;
            if (i != j) {
              ASSERT_TRUE(SameBits(m.DistanceOfObjects(mode, i + 1, j + 1), want))
                  << n << " x " << p << " mode " << mode << " " << i << "," << j << " alone";
            }
            // Moved: the Euclidean distance by the same power, the coefficients as they were.
            if (mode == Qel_qelbase::dmEuclid || mode == Qel_qelbase::dmJaccard || mode == Qel_qelbase::dmDice) {
              const double movedWant = mode == Qel_qelbase::dmEuclid ? std::ldexp(want, Down) : want;
              ASSERT_TRUE(SameBits(dl.GetVal(i + 1, j + 1), movedWant))
                  << n << " x " << p << " mode " << mode << " " << i << "," << j << " moved";
            }
          }
      }
    }
}

// The kernels themselves, for the sums the covariances take before their cross products:
// each column's plain sum in row order, with and without a shift, for every count of
// columns up to two groups of sixteen and more.
TEST_P(Elementwise, ColumnSumsAreEachColumnsPlainSum) {
  std::mt19937_64 rng(7);
  for (size_t m : {1, 5, 8, 9, 16, 17, 24, 31, 40})
    for (size_t len : {1, 2, 7, 8, 9, 100}) {
      const TDouble2DArray a = Columns(m, len, rng);
      const std::vector<double> shift = Values(m, rng);
      std::vector<const double*> cols;
      for (const auto& c : a) cols.push_back(c.data());
      ExpectPlainColumnSums(cols, len, shift);
    }
}

// Many columns go through the groups m / 8 (or m / 16) apart, and the few left over apart
// again: each sum lands in its own column's place, also where the columns lie one after
// another in one block, as a matrix keeps them, and where a column holds an infinity or a
// NaN that must stay in that column.
TEST_P(Elementwise, ColumnSumsOfManyColumnsStayInTheirPlaces) {
  std::mt19937_64 rng(9);
  const double inf = std::numeric_limits<double>::infinity();
  for (size_t m : {47, 61, 130, 1003})
    for (size_t len : {1, 9, 33}) {
      std::vector<double> block = Values(m * len, rng);
      block[(m / 3) * len + len / 2] = inf;
      block[(m - 2) * len] = std::numeric_limits<double>::quiet_NaN();
      const std::vector<double> shift = Values(m, rng);
      std::vector<const double*> cols;
      for (size_t c = 0; c < m; ++c) cols.push_back(block.data() + c * len);
      ExpectPlainColumnSums(cols, len, shift);
    }
}

// Windows of many rows, which are summed several at a time: every row keeps its eight lanes
// and the rows add up in order, also for rows of different lengths (a ragged array clips
// the window), past a batch of 64 rows and with infinities and NaNs among the cells.
TEST_P(Elementwise, WindowsOfManyRowsSumEachRowInEightLanes) {
  std::mt19937_64 rng(8);
  const double inf = std::numeric_limits<double>::infinity();
  for (size_t m : {1, 4, 5, 9, 70})
    for (size_t n : {1, 7, 8, 9, 33})
      for (int variant = 0; variant < 3; ++variant) {
        TDouble2DArray a = Columns(m, n + 2, rng);
        if (variant == 1)  // ragged: rows after the first end early
          for (size_t c = 1; c < m; ++c) a[c].resize(n + 2 - c % 3);
        if (variant == 2) {
          a[m / 2][n / 2 + 1] = inf;
          if (m > 4) a[m - 1][1] = std::numeric_limits<double>::quiet_NaN();
        }
        const int32_t hi1 = static_cast<int32_t>(m) - 1, hi2 = static_cast<int32_t>(n);
        auto windowSum = [&](double mean, bool squares) {
          double sum = 0;
          for (const auto& row : a) {
            const size_t end = std::min(row.size(), n + 1);
            sum += LaneSumOf(std::vector<double>(row.begin() + 1, row.begin() + static_cast<std::ptrdiff_t>(end)), mean,
                             squares);
          }
          return sum;
        };
        const double cells = static_cast<double>(m * n);
        double mean = 0, sd = 0;
        ASSERT_EQ(MeanArray(a, 0, 1, hi1, hi2, mean), 0);
        const double want = windowSum(0, false) / cells;
        EXPECT_TRUE(SameBits(mean, want)) << m << " x " << n << " variant " << variant;
        ASSERT_EQ(StdDevArray(a, 0, 1, hi1, hi2, sd), 0);
        if (m * n > 1) {
          EXPECT_TRUE(SameBits(sd, std::sqrt(windowSum(want, true) / (cells - 1))))
              << m << " x " << n << " variant " << variant;
        }
      }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, Elementwise, isa_helpers::EveryIsa(), isa_helpers::IsaName);
