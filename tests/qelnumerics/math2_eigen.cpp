// Qel_math2: covariance matrices of a window, the Jacobi eigen decomposition with its
// process-wide store, and principal components.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "tests/qelnumerics/covar_helpers.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/shared/isa_helpers.h"
#include "tests/shared/progress_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_math2;
using Qel_matrix::TMatrix;

namespace {

using matrix_helpers::Random;
using matrix_helpers::SetRows;

// The cell of each mode by its definition: means (corrected by the mean residual) and
// variances by two passes, sums in row order.
double Expected(const TMatrix& d, int cx, int cy, int lowRow, int highRow, int mode) {
  const int n = highRow - lowRow + 1;
  auto mean = [&](int c) {
    double s = 0;
    for (int r = lowRow; r <= highRow; ++r) s += d.GetVal(c, r);
    return s / n;
  };
  auto residual = [&](int c, double m) {
    double s = 0;
    for (int r = lowRow; r <= highRow; ++r) s += d.GetVal(c, r) - m;
    return s / n;
  };
  auto var = [&](int c, double m) {
    double s = 0;
    for (int r = lowRow; r <= highRow; ++r) s += (d.GetVal(c, r) - m) * (d.GetVal(c, r) - m);
    return s / (n - 1);
  };
  const double mx = mean(cx), my = mean(cy), rx = residual(cx, mx), ry = residual(cy, my);
  double sum = 0;
  for (int r = lowRow; r <= highRow; ++r) {
    const double x = d.GetVal(cx, r), y = d.GetVal(cy, r);
    switch (mode) {
      case 0:
        sum = isa_helpers::MulAdd(sum, x, y);
        break;
      case 1:
      case 2:
      case 3:
        sum = isa_helpers::MulAdd(sum, (x - mx) - rx, (y - my) - ry);
        break;
      case 4:
        sum += (x - y) * (x - y);
        break;
    }
  }
  if (mode == 2 || mode == 3) {
    const double r = sum / std::sqrt(var(cx, mx) * var(cy, my)) / (n - 1);
    return mode == 2 ? (cx == cy ? 1.0 : r) : r * r;
  }
  return mode <= 4 ? sum / (n - 1) : 0;
}

// The eigen store as read back: eigenvalue i, then its components.
std::vector<double> StoreContents() {
  std::vector<double> out;
  const int n = GetEigenSize();
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k <= n; ++k) out.push_back(GetEigenResult(i, k));
  return out;
}

// |A v - λ v| for eigenpair i of the store against the symmetric matrix given by rows.
double Residual(const std::vector<std::vector<double>>& a, int i) {
  const int n = static_cast<int>(a.size());
  double worst = 0;
  for (int r = 0; r < n; ++r) {
    double av = 0;
    for (int k = 0; k < n; ++k) av += a[r][k] * GetEigenResult(i, k + 1);
    worst = std::max(worst, std::fabs(av - GetEigenResult(i, 0) * GetEigenResult(i, r + 1)));
  }
  return worst;
}

std::vector<std::vector<double>> RowsOf(const TMatrix& m) {
  std::vector<std::vector<double>> rows(static_cast<size_t>(m.NrOfRows()));
  for (int r = 1; r <= m.NrOfRows(); ++r)
    for (int c = 1; c <= m.NrOfColumns(); ++c) rows[r - 1].push_back(m.GetVal(c, r));
  return rows;
}

class Math2Eigen : public progress_helpers::ProgressHookTest {};

}  // namespace

// ---- Covariance ----

TEST_F(Math2Eigen, CovarianceModesFollowTheirDefinitions) {
  TMatrix data, cov;
  Random(data, 7, 23, 11);
  for (int mode = 0; mode <= 4; ++mode) {
    cov.Resize(6, 6);
    cov.Fill(7);
    Qel_qelbase::ProcStat = 0;
    ASSERT_TRUE(CalcCovar(&data, &cov, 2, 6, 3, 20, mode)) << mode;
    // 18 rows for the means (Modes above 0), then 18 per cell of the lower triangle.
    EXPECT_EQ(Qel_qelbase::ProcStat, (mode > 0 ? 18 : 0) + 15 * 18) << mode;
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 5; ++j) {
        const double e = Expected(data, 1 + i, 1 + j, 3, 20, mode);
        if (mode == 0 || mode == 1 || mode == 4)  // the same sums in the same order
          EXPECT_EQ(cov.GetVal(i, j), e) << mode << " " << i << " " << j;
        else
          EXPECT_NEAR(cov.GetVal(i, j), e, 1e-14) << mode << " " << i << " " << j;
      }
    EXPECT_EQ(cov.GetVal(6, 1), 7);  // outside the w x w cells
    EXPECT_EQ(cov.GetVal(1, 6), 7);
    if (mode == 2) {
      EXPECT_EQ(cov.GetVal(3, 3), 1.0);  // set exactly
    }
  }
}

TEST_F(Math2Eigen, CovarianceOfManyColumnsAndWholeRanges) {
  // Enough columns for partial blocks and more rows than one pass takes at a time.
  TMatrix data, cov;
  Random(data, 13, 5000, 5);
  cov.Resize(13, 13);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 1));
  for (int i = 1; i <= 13; ++i)
    for (int j = 1; j <= 13; ++j) EXPECT_EQ(cov.GetVal(i, j), Expected(data, i, j, 1, 5000, 1)) << i << " " << j;
}

TEST_F(Math2Eigen, CovarianceEdgeCases) {
  TMatrix data, cov;
  SetRows(data, {{1, 2, 5}, {4, 2, 1}, {2, 2, 7}, {8, 2, 3}});
  // A constant column: the divisor is 1e-38 and its centred sums exactly 0.
  cov.Resize(3, 3);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 2));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(cov.GetVal(2, j), j == 2 ? 1.0 : 0.0);
    EXPECT_EQ(cov.GetVal(j, 2), j == 2 ? 1.0 : 0.0);
  }
  // Mode 5 writes 0 in the w x w cells.
  cov.Resize(4, 4);
  cov.Fill(9);
  ASSERT_TRUE(CalcCovar(&data, &cov, 1, 3, 0, 0, 5));
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(cov.GetVal(i, j), i <= 3 && j <= 3 ? 0.0 : 9.0);
  // A target of w - 1 columns is refused untouched.
  int events = 0;
  cov.Resize(2, 3);
  cov.Fill(9);
  cov.OnChange = [&](plat::TObject*) { ++events; };
  EXPECT_FALSE(CalcCovar(&data, &cov, 0, 0, 0, 0, 1));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(cov.GetVal(1, 1), 9);
  EXPECT_FALSE(CalcCovar(nullptr, &cov, 0, 0, 0, 0, 1));
  // A single row estimates no spread: 0 everywhere, the diagonal 1 in Mode 2.
  cov.OnChange = nullptr;
  cov.Resize(3, 3);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 2, 2, 2));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(cov.GetVal(i, j), i == j ? 1.0 : 0.0);
  // Rows beyond the matrix read 0, as if the data had rows of zeros there.
  TMatrix padded;
  SetRows(padded, {{1, 2, 5}, {4, 2, 1}, {2, 2, 7}, {8, 2, 3}, {0, 0, 0}, {0, 0, 0}});
  TMatrix cov2;
  cov2.Resize(3, 3);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 1, 6, 1));
  ASSERT_TRUE(CalcCovar(&padded, &cov2, 0, 0, 1, 6, 1));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(cov.GetVal(i, j), cov2.GetVal(i, j));
}

TEST_F(Math2Eigen, CorrelationSurvivesALargeMean) {
  // NumAcc4 of the statistical reference data: 10000000.2, then 500 pairs 10000000.1,
  // 10000000.3; standard deviation 0.1. The second column is the first times 2 plus 1.
  TMatrix data, cov;
  data.Resize(2, 1001);
  data.SetVal(1, 1, 10000000.2);
  for (int k = 0; k < 500; ++k) {
    data.SetVal(1, 2 + 2 * k, 10000000.1);
    data.SetVal(1, 3 + 2 * k, 10000000.3);
  }
  for (int r = 1; r <= 1001; ++r) data.SetVal(2, r, 2 * data.GetVal(1, r) + 1);
  cov.Resize(2, 2);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 1));
  // The Doubles nearest to the data carry errors of 1e-9 themselves.
  EXPECT_NEAR(cov.GetVal(1, 1), 0.01, 2e-8 * 0.01);
  EXPECT_NEAR(cov.GetVal(1, 1), Expected(data, 1, 1, 1, 1001, 1), 1e-12 * 0.01);
  for (int mode : {2, 3}) {
    ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, mode));
    EXPECT_NEAR(cov.GetVal(1, 2), 1, 1e-8) << mode;
    EXPECT_NEAR(cov.GetVal(2, 2), 1, 1e-8) << mode;
  }
}

TEST_F(Math2Eigen, LargeMeansKeepTheCovariancesOfTheStoredValues) {
  for (const covar_test::TLargeMeanPair& p : covar_test::LargeMeanPairs()) {
    const int n = static_cast<int>(p.x.size());
    TMatrix data, cov;
    data.Resize(2, n);
    for (int r = 1; r <= n; ++r) {
      data.SetVal(1, r, p.x[r - 1]);
      data.SetVal(2, r, p.y[r - 1]);
    }
    cov.Resize(2, 2);
    ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 1));
    const std::vector<double>* cols[] = {&p.x, &p.y};
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) {
        const double want = covar_test::StoredCovariance(*cols[i - 1], *cols[j - 1]);
        EXPECT_NEAR(cov.GetVal(i, j), want, 1e-12 * std::fabs(want)) << p.Name << " " << i << " " << j;
      }
    for (int mode : {2, 3}) {
      ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, mode));
      const double r = mode == 2 ? p.Correlation : 1.0;
      EXPECT_EQ(cov.GetVal(1, 2), r) << p.Name << " mode " << mode;
      EXPECT_EQ(cov.GetVal(2, 1), r) << p.Name << " mode " << mode;
      EXPECT_EQ(cov.GetVal(2, 2), 1.0) << p.Name << " mode " << mode;
    }
  }
}

TEST_F(Math2Eigen, CorrelationsOfNearlyEqualColumnsStayWithinOne) {
  std::mt19937_64 rng(76);
  TMatrix data, cov;
  data.Resize(4, 50);
  cov.Resize(4, 4);
  for (int trial = 0; trial < 200; ++trial) {
    const auto cols = covar_test::NearlyEqualColumns(trial, rng);
    for (int c = 1; c <= 4; ++c)
      for (int r = 1; r <= 50; ++r) data.SetVal(c, r, cols[c - 1][r - 1]);
    for (int mode : {2, 3}) {
      ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, mode));
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_LE(std::fabs(cov.GetVal(i, j)), 1.0) << trial << " " << i << " " << j;
    }
  }
}

TEST_F(Math2Eigen, CovarianceCancellation) {
  TMatrix data, cov;
  Random(data, 4, 10, 3);
  cov.Resize(4, 4);
  cov.Fill(9);
  // Set before the call: cleared on entry.
  Qel_qelbase::AbortMathProc = true;
  EXPECT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 0));
  // Cancelled while the cells of i = 2 are written: those of i = 1 and 2 stay, the rest
  // keep their old values.
  cov.Fill(9);
  Qel_qelbase::ProcStat = 0;
  Qel_qelbase::MathFeedBackProc = [](double stat) {
    if (stat >= 30) Qel_qelbase::AbortMathProc = true;  // the third cell, (2, 2)
  };
  EXPECT_FALSE(CalcCovar(&data, &cov, 0, 0, 0, 0, 0));
  EXPECT_EQ(Qel_qelbase::ProcStat, 30);
  EXPECT_NE(cov.GetVal(1, 1), 9);
  EXPECT_NE(cov.GetVal(2, 2), 9);
  EXPECT_EQ(cov.GetVal(3, 1), 9);
  EXPECT_EQ(cov.GetVal(3, 3), 9);
}

// ---- Eigen decomposition ----

TEST_F(Math2Eigen, DiagonalMatrixConvergesOnTheFirstPass) {
  TMatrix a;
  SetRows(a, {{3, 0, 0}, {0, -1, 0}, {0, 0, 2}});
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(Qel_qelbase::ProcStat, 1);
  EXPECT_EQ(GetEigenSize(), 3);
  EXPECT_EQ(StoreContents(), (std::vector<double>{3, 1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1}));
}

TEST_F(Math2Eigen, EigenpairsOfASymmetricMatrix) {
  // Eigenvalues 2 - √2, 2, 2 + √2 of the second-difference matrix.
  const std::vector<std::vector<double>> rows = {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
  TMatrix a;
  SetRows(a, rows);
  ASSERT_TRUE(CalcEigVec(&a));
  std::vector<double> values;
  for (int i = 1; i <= 3; ++i) {
    values.push_back(GetEigenResult(i, 0));
    EXPECT_LT(Residual(rows, i), 1e-14) << i;
  }
  std::sort(values.begin(), values.end());
  EXPECT_NEAR(values[0], 2 - std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(values[1], 2, 1e-14);
  EXPECT_NEAR(values[2], 2 + std::sqrt(2.0), 1e-14);
  // The rotations cleared the cells above the diagonal; the diagonal and below stay.
  EXPECT_EQ(a.GetVal(2, 1), 0);
  EXPECT_EQ(a.GetVal(3, 2), 0);
  EXPECT_EQ(a.GetVal(1, 2), -1);
  EXPECT_EQ(a.GetVal(2, 2), 2);
}

TEST_F(Math2Eigen, ElementAccessAndWorkCopyAgree) {
  TMatrix base, a1, a2;
  Random(base, 9, 9, 21);
  for (int c = 1; c <= 9; ++c)
    for (int r = 1; r < c; ++r) base.SetVal(r, c, base.GetVal(c, r));
  a1.Assign(&base);
  a2.Assign(&base);
  int writes = 0;
  a2.OnChange = [&](plat::TObject*) { ++writes; };
  ASSERT_TRUE(CalcEigVec(&a1));
  const std::vector<double> first = StoreContents();
  const double stat = Qel_qelbase::ProcStat;
  Qel_qelbase::ProcStat = 0;
  ASSERT_TRUE(CalcEigVec(&a2));
  EXPECT_EQ(StoreContents(), first);
  EXPECT_EQ(Qel_qelbase::ProcStat, stat);
  EXPECT_GT(writes, 36);
  for (int c = 1; c <= 9; ++c)
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(a1.GetVal(c, r), a2.GetVal(c, r)) << c << "," << r;
  const auto rows = RowsOf(base);
  for (int i = 1; i <= 9; ++i) EXPECT_LT(Residual(rows, i), 1e-13) << i;
}

TEST_F(Math2Eigen, StoreEdgesAndRefusals) {
  TMatrix a;
  SetRows(a, {{1, 2}, {2, 1}});
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_NE(GetEigenResult(1, 0), 0);
  EXPECT_EQ(GetEigenResult(0, 1), 0);
  EXPECT_EQ(GetEigenResult(3, 1), 0);
  EXPECT_EQ(GetEigenResult(1, 3), 0);
  EXPECT_EQ(GetEigenResult(1, -1), 0);
  const std::vector<double> before = StoreContents();
  // More than 10000 columns: refused, the store as it was.
  TMatrix big;
  big.Resize(10001, 1);
  EXPECT_FALSE(CalcEigVec(&big));
  EXPECT_FALSE(CalcEigVec(nullptr));
  EXPECT_EQ(StoreContents(), before);
  RemoveEigenMatrix();
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_EQ(GetEigenResult(1, 0), 0);
  EXPECT_EQ(GetEigenResult(2, 2), 0);
  // A matrix with fewer rows than columns: the missing cells read 0.
  SetRows(a, {{2, 1, 0}, {1, 2, 0}});
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(GetEigenSize(), 3);
}

TEST_F(Math2Eigen, ConvergenceOnTheLastAllowedPassIsSuccess) {
  // The feedback puts weight back above the diagonal at the start of every pass before
  // pass `lastPoke`: pass 100 is the first to find none when lastPoke is 99.
  for (const auto& [lastPoke, expected] : {std::pair{99, true}, std::pair{100, false}}) {
    TMatrix a;
    SetRows(a, {{1, 0}, {0, 3}});
    a.OnChange = [](plat::TObject*) {};  // the rotations then work on the matrix itself
    int calls = 0;
    Qel_qelbase::MathFeedBackProc = [&, lastPoke = lastPoke](double) {
      ++calls;
      if (calls % 2 == 1 && (calls + 1) / 2 <= lastPoke) a.SetVal(2, 1, 0.5);  // the start of a pass
    };
    EXPECT_EQ(CalcEigVec(&a), expected) << lastPoke;
    Qel_qelbase::MathFeedBackProc = nullptr;
    EXPECT_EQ(GetEigenSize(), 2);
  }
}

TEST_F(Math2Eigen, CancelledDecompositionKeepsTheStateReached) {
  TMatrix a;
  Random(a, 6, 6, 8);
  Qel_qelbase::MathFeedBackProc = [](double stat) {
    if (stat >= 20) Qel_qelbase::AbortMathProc = true;
  };
  Qel_qelbase::AbortMathProc = true;  // cleared on entry
  EXPECT_FALSE(CalcEigVec(&a));
  EXPECT_EQ(Qel_qelbase::ProcStat, 20);
  EXPECT_EQ(GetEigenSize(), 6);
  EXPECT_TRUE(std::isfinite(GetEigenResult(6, 6)));
}

// ---- Principal components ----

TEST_F(Math2Eigen, PrincipalComponentsOfPointsOnALine) {
  TMatrix data;
  SetRows(data, {{0, 0}, {1, 1}, {2, 2}});
  ASSERT_TRUE(CalcPrincComp(&data, 1, 2, 0, 0, 1, true));
  EXPECT_NEAR(GetEigenResult(1, 0), 1, 1e-15);
  EXPECT_NEAR(GetEigenResult(2, 0), 0, 1e-15);
  EXPECT_NEAR(GetEigenResult(1, 1), 1 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(GetEigenResult(1, 2), 1 / std::sqrt(2.0), 1e-15);
  // The overload normalises too; both bounds 0 take every column.
  ASSERT_TRUE(CalcPrincComp(&data, 0, 0, 0, 0, 1));
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_NEAR(GetEigenResult(1, 0), 1, 1e-15);
}

TEST_F(Math2Eigen, PrincipalComponentsMatchADirectDecomposition) {
  // Two columns: the eigenpairs of a 2 x 2 covariance matrix in closed form.
  TMatrix data, cov;
  Random(data, 2, 40, 17);
  for (int r = 1; r <= 40; ++r) data.SetVal(2, r, data.GetVal(2, r) + 0.8 * data.GetVal(1, r));
  cov.Resize(2, 2);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 1));
  const double a = cov.GetVal(1, 1), b = cov.GetVal(2, 1), c = cov.GetVal(2, 2);
  const double mid = (a + c) / 2, rad = std::sqrt((a - c) * (a - c) / 4 + b * b);
  ASSERT_TRUE(CalcPrincComp(&data, 0, 0, 0, 0, 1, false));
  EXPECT_NEAR(GetEigenResult(1, 0), mid + rad, 1e-14);
  EXPECT_NEAR(GetEigenResult(2, 0), mid - rad, 1e-14);
  // Eigenvector of mid + rad: (b, mid + rad - a), normalised, up to its sign.
  const double len = std::hypot(b, mid + rad - a);
  const double sign = GetEigenResult(1, 1) * b > 0 ? 1 : -1;
  EXPECT_NEAR(GetEigenResult(1, 1), sign * b / len, 1e-14);
  EXPECT_NEAR(GetEigenResult(1, 2), sign * (mid + rad - a) / len, 1e-14);

  // Five columns of a correlation matrix: descending order, eigenpairs of the matrix,
  // normalised to a sum of 1.
  Random(data, 5, 60, 23);
  cov.Resize(5, 5);
  ASSERT_TRUE(CalcCovar(&data, &cov, 0, 0, 0, 0, 2));
  const auto rows = RowsOf(cov);
  ASSERT_TRUE(CalcPrincComp(&data, 0, 0, 0, 0, 2, false));
  double sum = 0;
  for (int i = 1; i <= 5; ++i) {
    EXPECT_LT(Residual(rows, i), 1e-14) << i;
    if (i > 1) {
      EXPECT_GE(GetEigenResult(i - 1, 0), GetEigenResult(i, 0));
    }
    sum += GetEigenResult(i, 0);
  }
  EXPECT_NEAR(sum, 5, 1e-13);  // the trace
  ASSERT_TRUE(CalcPrincComp(&data, 0, 0, 0, 0, 2, true));
  sum = 0;
  for (int i = 1; i <= 5; ++i) sum += GetEigenResult(i, 0);
  EXPECT_NEAR(sum, 1, 1e-15);
}

TEST_F(Math2Eigen, PositiveEigenvaluesComeFirst) {
  // Mode 4 gives a matrix with a zero diagonal: eigenvalues of both signs.
  TMatrix data;
  Random(data, 4, 12, 31);
  ASSERT_TRUE(CalcPrincComp(&data, 0, 0, 0, 0, 4, false));
  int positives = 0;
  for (int i = 1; i <= 4; ++i)
    if (GetEigenResult(i, 0) > 0) ++positives;
  ASSERT_GT(positives, 0);
  ASSERT_LT(positives, 4);
  for (int i = 1; i <= 4; ++i) {
    if (i < positives) {
      EXPECT_GE(GetEigenResult(i, 0), GetEigenResult(i + 1, 0));
    }
    EXPECT_EQ(GetEigenResult(i, 0) > 0, i <= positives) << i;
  }
}

TEST_F(Math2Eigen, FailedCovarianceLeavesTheStore) {
  TMatrix data, a;
  SetRows(a, {{1, 2}, {2, 1}});
  ASSERT_TRUE(CalcEigVec(&a));
  const std::vector<double> before = StoreContents();
  Random(data, 3, 10, 2);
  Qel_qelbase::MathFeedBackProc = [](double) { Qel_qelbase::AbortMathProc = true; };
  EXPECT_FALSE(CalcPrincComp(&data, 0, 0, 0, 0, 1));
  EXPECT_EQ(StoreContents(), before);
  EXPECT_FALSE(CalcPrincComp(nullptr, 0, 0, 0, 0, 1));
}

TEST_F(Math2Eigen, ConcurrentDecompositionsNeverMixTheirResults) {
  // Two threads decompose different matrices over and over while a third reads: the
  // store always ends up as one complete result.
  TMatrix m2, m3;
  SetRows(m2, {{2, 0}, {0, 5}});
  SetRows(m3, {{1, 0, 0}, {0, 4, 0}, {0, 0, 9}});
  std::atomic<bool> stop = false;
  auto worker = [&](const TMatrix& src) {
    TMatrix a;
    for (int k = 0; k < 300; ++k) {
      a.Clone(&src);
      CalcEigVec(&a);
    }
  };
  std::thread reader([&] {
    while (!stop) {
      const int n = GetEigenSize();
      EXPECT_TRUE(n == 0 || n == 2 || n == 3 || n == 1);
      (void)GetEigenResult(3, 3);
    }
  });
  std::thread t2(worker, std::cref(m2)), t3(worker, std::cref(m3));
  t2.join();
  t3.join();
  stop = true;
  reader.join();
  const std::vector<double> last = StoreContents();
  EXPECT_TRUE(last == (std::vector<double>{2, 1, 0, 5, 0, 1}) ||
              last == (std::vector<double>{1, 1, 0, 0, 4, 0, 1, 0, 9, 0, 0, 1}));
}
