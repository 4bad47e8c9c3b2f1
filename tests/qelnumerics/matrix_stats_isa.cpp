// TMatrix's mean and variance and its extremes over windows of every shape, on every
// instruction set the processor has: the bits of the plain loops over the cells in order,
// for columns of every length around the vectors' widths and the short columns' own path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/internal/tiles.h"
#include "tests/shared/isa_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
namespace tiles = qelnumerics_internal::tiles;

namespace {

const int Lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 19, 20, 21, 33, 63, 64, 65, 100};

// Columns of values of widely different magnitudes and signs (so that the order of the
// roundings shows); variant 1 holds a large mean with a small spread, variant 2 zeros of both
// signs, variant 3 an infinity, variant 4 a NaN.
void Fill(TMatrix& m, int cols, int rows, int variant, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-20, 20);
  m.Resize(cols, rows);
  for (int c = 1; c <= cols; ++c)
    for (int r = 1; r <= rows; ++r) {
      double x = std::ldexp(mant(rng), expo(rng));
      if (variant == 1) x = 1e7 + mant(rng);
      if (variant == 2 && rng() % 3 == 0) x = rng() % 2 ? 0.0 : -0.0;
      m.SetVal(c, r, x);
    }
  const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(cols));
  const int r = 1 + static_cast<int>(rng() % static_cast<unsigned>(rows));
  if (variant == 3) m.SetVal(c, r, -std::numeric_limits<double>::infinity());
  if (variant == 4) m.SetVal(c, r, std::numeric_limits<double>::quiet_NaN());
}

// The plain loops over the window's cells, columns outer, of an in-range window.
void PlainMeanVar(const TMatrix& m, int c0, int r0, int c1, int r1, double& mean, double& var) {
  const double shift = m.GetVal(c0, r0);
  double sum = 0, s = 0, q = 0;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      const double x = m.GetVal(c, r);
      sum += x;
      const double d = x - shift;
      s += d;
      q += d * d;
    }
  const double n = static_cast<double>(c1 - c0 + 1) * (r1 - r0 + 1);
  mean = sum / n;
  var = n < 3 ? 1 : (q - s * s / n) / (n - 1);
  if (var < 0) var = 0;
}

void PlainMinMax(const TMatrix& m, int c0, int r0, int c1, int r1, double& lo, double& hi) {
  lo = hi = m.GetVal(c0, r0);
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      const double x = m.GetVal(c, r);
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
}

struct TWindow {
  int c0, r0, c1, r1;  // as passed
  int C0, R0, C1, R1;  // as the range rules make them
};

// One column whole and in part (the calls of a loop over the columns), one column with
// bounds beyond the matrix, several columns, and the whole matrix.
std::vector<TWindow> Windows(int cols, int rows) {
  const int mid = cols > 1 ? 2 : 1;
  std::vector<TWindow> w = {{mid, 1, mid, rows, mid, 1, mid, rows},
                            {mid, 0, mid, rows + 5, mid, 1, mid, rows},
                            {1, 1, cols, rows, 1, 1, cols, rows},
                            {0, 0, 0, 0, 1, 1, cols, rows}};
  if (rows > 2) w.push_back({mid, 2, mid, rows - 1, mid, 2, mid, rows - 1});
  if (rows > 2) w.push_back({mid, rows - 1, mid, 2, mid, 2, mid, rows - 1});  // exchanged
  return w;
}

class MatrixStatsIsa : public isa_helpers::TIsaTest {};

}  // namespace

TEST_P(MatrixStatsIsa, MeanAndVarianceAreThoseOfThePlainLoop) {
  std::mt19937_64 rng(11);
  for (int rows : Lengths)
    for (int cols : {1, 3})
      for (int variant = 0; variant < 5; ++variant) {
        TMatrix m;
        Fill(m, cols, rows, variant, rng);
        for (const TWindow& w : Windows(cols, rows)) {
          double mean = -1, var = -1, wantMean, wantVar;
          m.MeanVar(w.c0, w.r0, w.c1, w.r1, mean, var);
          PlainMeanVar(m, w.C0, w.R0, w.C1, w.R1, wantMean, wantVar);
          EXPECT_TRUE(SameBits(mean, wantMean) && SameBits(var, wantVar))
              << cols << " x " << rows << " variant " << variant << " window " << w.c0 << "," << w.r0 << "," << w.c1
              << "," << w.r1 << ": " << mean << " " << var << " want " << wantMean << " " << wantVar;
        }
      }
}

TEST_P(MatrixStatsIsa, ExtremesAreThoseOfAScanInOrder) {
  std::mt19937_64 rng(12);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int rows : Lengths)
    for (int cols : {1, 3})
      // Random values; zeros of both signs as the extremes (which zero the scan keeps shows);
      // a NaN first (which the scan never leaves) or later (which it never takes).
      for (int variant = 0; variant < 5; ++variant) {
        TMatrix m;
        Fill(m, cols, rows, 0, rng);
        for (int c = 1; c <= cols; ++c)
          for (int r = 1; r <= rows; ++r) {
            double x = m.GetVal(c, r);
            if (variant == 1 || variant == 2) x = variant == 1 ? std::fabs(x) : -std::fabs(x);
            if ((variant == 1 || variant == 2) && rng() % 4 == 0) x = rng() % 2 ? 0.0 : -0.0;
            m.SetVal(c, r, x);
          }
        for (const TWindow& w : Windows(cols, rows)) {
          if (variant == 3) m.SetVal(w.C0, w.R0, nan);
          if (variant == 4) m.SetVal(w.C1, w.R1, nan);
          double lo = 0, hi = 0, wantLo, wantHi;
          m.MinMax(w.c0, w.r0, w.c1, w.r1, lo, hi);
          PlainMinMax(m, w.C0, w.R0, w.C1, w.R1, wantLo, wantHi);
          EXPECT_TRUE(SameBits(lo, wantLo) && SameBits(hi, wantHi))
              << cols << " x " << rows << " variant " << variant << " window " << w.c0 << "," << w.r0 << "," << w.c1
              << "," << w.r1 << ": " << lo << " " << hi << " want " << wantLo << " " << wantHi;
        }
      }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, MatrixStatsIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);
