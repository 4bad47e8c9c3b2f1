// Qel_math2: pseudo-inverse, least squares by singular value decomposition, Mahalanobis
// distance and ranks with ties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/shared/progress_helpers.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_math2;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

using matrix_helpers::MaxDiff;
using matrix_helpers::SetRows;

void SetElems(TVector& v, const std::vector<double>& x) {
  v.Resize(static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) v.SetVal(static_cast<int>(i + 1), x[i]);
}

std::vector<double> Elems(const TVector& v) {
  std::vector<double> x;
  for (int i = 1; i <= v.NrOfElem(); ++i) x.push_back(v.GetVal(i));
  return x;
}

class Math2Linalg : public progress_helpers::ProgressHookTest {};

using matrix_helpers::Normal12x3;
using matrix_helpers::SameBits;
using matrix_helpers::Scale;

// Every element of v times 2^e.
void Scale(TVector& v, int e) {
  for (int i = 1; i <= v.NrOfElem(); ++i) v.SetVal(i, std::ldexp(v.GetVal(i), e));
}

// Every cell of a is that of b times 2^e, bit for bit.
bool IsScaled(const TMatrix& a, const TMatrix& b, int e) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows()) return false;
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r)
      if (!SameBits(a.GetVal(c, r), std::ldexp(b.GetVal(c, r), e))) return false;
  return true;
}
bool IsScaled(const TVector& a, const TVector& b, int e) {
  if (a.NrOfElem() != b.NrOfElem()) return false;
  for (int i = 1; i <= a.NrOfElem(); ++i)
    if (!SameBits(a.GetVal(i), std::ldexp(b.GetVal(i), e))) return false;
  return true;
}

}  // namespace

TEST_F(Math2Linalg, PseudoInverseOfRegularAndSingularMatrices) {
  TMatrix a, p, id;
  id.Resize(3, 3);
  id.FillDiag(1);
  a.Assign(&id);
  ASSERT_TRUE(PseudoInverse(&a, &p, 0));
  EXPECT_LT(MaxDiff(p, id), 1e-15);

  // Full column rank: A⁺ = (AᵀA)⁻¹Aᵀ, 2 rows x 3 columns; A is left as it was.
  SetRows(a, {{1, 2}, {3, 4}, {5, 7}});
  TMatrix copy, ata, expected;
  copy.Assign(&a);
  a.TransposeAndMultiply(&a, &ata);
  ASSERT_TRUE(ata.Invert());
  ata.MultiplyTransposed(&a, &expected);
  ASSERT_TRUE(PseudoInverse(&a, &p, 0));
  EXPECT_EQ(p.NrOfColumns(), 3);
  EXPECT_EQ(p.NrOfRows(), 2);
  EXPECT_LT(MaxDiff(p, expected), 1e-13);
  EXPECT_EQ(MaxDiff(a, copy), 0);

  // Rank 1: the second singular value is rounding, below the default threshold, and
  // counts as 0; A⁺ = Aᵀ / |A|² for A = u vᵀ.
  SetRows(a, {{1, 2}, {2, 4}});
  ASSERT_TRUE(PseudoInverse(&a, &p, 0));
  SetRows(expected, {{1 / 25.0, 2 / 25.0}, {2 / 25.0, 4 / 25.0}});
  EXPECT_LT(MaxDiff(p, expected), 1e-15);
  // A threshold above every singular value leaves nothing.
  ASSERT_TRUE(PseudoInverse(&a, &p, 10));
  SetRows(expected, {{0, 0}, {0, 0}});
  EXPECT_EQ(MaxDiff(p, expected), 0);

  EXPECT_FALSE(PseudoInverse(nullptr, &p, 0));
  EXPECT_FALSE(PseudoInverse(&a, nullptr, 0));
}

TEST_F(Math2Linalg, PseudoInverseReportsCancellation) {
  TMatrix a, p;
  SetRows(a, {{1, 2}, {3, 4}, {5, 7}});
  Qel_qelbase::MathFeedBackProc = [](double) { Qel_qelbase::AbortMathProc = true; };
  EXPECT_FALSE(PseudoInverse(&a, &p, 0));
  EXPECT_EQ(p.NrOfColumns(), 3);
  EXPECT_EQ(p.NrOfRows(), 2);
}

TEST_F(Math2Linalg, PseudoInverseAtEveryScaleIsThePseudoInverseNearOneMoved) {
  // At 2^e the cells as stored (below the normal range they round), against the same cells
  // moved back to near 1 exactly: A⁺ moved by 2^-e, bit for bit, with the default bound and
  // with a bound of 3 (in A's units) that drops two of the three singular values, 4.67,
  // 2.92 and 2.89; false where A⁺ lies beyond the largest Double.
  std::vector<int> wrong;
  for (int e = 1021; e >= -1070; --e)
    for (const double bound : {0.0, 3.0}) {
      TMatrix a, ref, p, pRef;
      SetRows(a, Normal12x3);
      Scale(a, e);
      ref.Assign(&a);
      Scale(ref, -e);
      ASSERT_TRUE(PseudoInverse(&ref, &pRef, bound));
      TMatrix expected;
      expected.Assign(&pRef);
      Scale(expected, -e);
      bool fits = true;
      for (int c = 1; c <= 12; ++c)
        for (int r = 1; r <= 3; ++r) fits = fits && std::isfinite(expected.GetVal(c, r));
      const bool ok = PseudoInverse(&a, &p, std::ldexp(bound, e));
      if (ok != fits || (fits && !IsScaled(p, pRef, -e))) wrong.push_back(e);
    }
  EXPECT_EQ(wrong, std::vector<int>{});
}

TEST_F(Math2Linalg, LeastSquaresAtEveryScaleGiveTheSolutionNearOneMoved) {
  // A moved by 2^e: the solution and the standard errors move by 2^-e, bit for bit, where
  // they stay normal numbers (beyond 2^+-511 the squares of the singular values left the
  // range and the errors came out 0 or infinite).
  TVector b;
  SetElems(b, {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, -5, 8});
  const auto solve = [&](int e, TVector& x, TVector& s) {
    TMatrix a;
    SetRows(a, Normal12x3);
    Scale(a, e);
    x.Resize(3);
    s.Resize(3);
    bool nearSingular = true;
    const bool ok = SingValLeastSquares(&a, &b, &x, &s, nearSingular);
    return ok && !nearSingular;
  };
  TVector x1, s1;
  ASSERT_TRUE(solve(0, x1, s1));
  std::vector<int> wrong;
  for (int e = 1000; e >= -1000; --e) {
    TVector x, s;
    if (!solve(e, x, s) || !IsScaled(x, x1, -e) || !IsScaled(s, s1, -e)) wrong.push_back(e);
  }
  EXPECT_EQ(wrong, std::vector<int>{});
}

TEST_F(Math2Linalg, LeastSquaresSolutionAndStandardErrors) {
  // y = 2 + 3x with a little noise: the normal equations give the same solution and
  // the standard errors are the roots of the diagonal of (AᵀA)⁻¹.
  const std::vector<double> xs = {0, 1, 2, 3, 4, 5}, noise = {0.1, -0.2, 0.05, 0.0, 0.15, -0.1};
  TMatrix a, design, ata;
  a.Resize(2, 6);
  TVector b, x, s;
  b.Resize(6);
  for (int i = 1; i <= 6; ++i) {
    a.SetVal(1, i, 1);
    a.SetVal(2, i, xs[i - 1]);
    b.SetVal(i, 2 + 3 * xs[i - 1] + noise[i - 1]);
  }
  design.Assign(&a);
  x.Resize(2);
  s.Resize(2);
  bool nearSingular = true;
  ASSERT_TRUE(SingValLeastSquares(&a, &b, &x, &s, nearSingular));
  EXPECT_FALSE(nearSingular);
  design.TransposeAndMultiply(&design, &ata);
  TVector atb, expected;
  design.TransposeAndMultiply(&b, &atb);
  ASSERT_TRUE(ata.Invert());
  ata.Multiply(&atb, &expected);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(x.GetVal(i), expected.GetVal(i), 1e-13) << i;
    EXPECT_NEAR(s.GetVal(i), std::sqrt(ata.GetVal(i, i)), 1e-13) << i;
  }
  // Without a standard-error vector.
  a.Assign(&design);
  ASSERT_TRUE(SingValLeastSquares(&a, &b, &x, nullptr, nearSingular));
  EXPECT_NEAR(x.GetVal(2), expected.GetVal(2), 1e-13);
}

TEST_F(Math2Linalg, LeastSquaresWithIdenticalColumnsIsNearSingular) {
  // Two identical columns: one singular value is rounding and is dropped; the solution
  // of least norm splits the weight evenly.
  TMatrix a;
  SetRows(a, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  TVector b, x;
  SetElems(b, {2, 4, 6, 8});
  x.Resize(2);
  bool nearSingular = false;
  EXPECT_TRUE(SingValLeastSquares(&a, &b, &x, nullptr, nearSingular));
  EXPECT_TRUE(nearSingular);
  EXPECT_NEAR(x.GetVal(1), 1, 1e-12);
  EXPECT_NEAR(x.GetVal(2), 1, 1e-12);
}

TEST_F(Math2Linalg, MahalanobisDistance) {
  TVector x, y;
  TMatrix m;
  SetElems(x, {1, 2});
  SetElems(y, {0, 0});
  SetRows(m, {{2, 0}, {0, 0.5}});
  EXPECT_DOUBLE_EQ(MahalanobisDistance(&x, &y, &m), 2);  // √(2·1 + 0.5·4)
  EXPECT_EQ(MahalanobisDistance(&x, &x, &m), 0);
  SetRows(m, {{-1, 0}, {0, -1}});
  EXPECT_EQ(MahalanobisDistance(&y, &y, &m), 0);  // x = y gives 0 for any square M

  struct Case {
    std::vector<double> x, y;
    std::vector<std::vector<double>> m;
    const char* message;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2}, {{1, 0, 0}, {0, 1, 0}}, "MahalanobisDistance: dimensions of vectors do not match"},
      {{1, 2}, {1, 3}, {{1, 0, 0}, {0, 1, 0}}, "MahalanobisDistance: inverse covariance matrix is not quadratric"},
      {{1, 2},
       {1, 3},
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       "MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match"},
      {{1, 2},
       {1, 3},
       {{1, 0}, {0, -1}},
       "MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite"},
  };
  for (const auto& c : cases) {
    SetElems(x, c.x);
    SetElems(y, c.y);
    SetRows(m, c.m);
    try {
      MahalanobisDistance(&x, &y, &m);
      ADD_FAILURE() << c.message;
    } catch (const Qel_vector::EQELVectorError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(MahalanobisDistance(nullptr, &y, &m), Qel_vector::EQELVectorError);
}

TEST_F(Math2Linalg, MahalanobisDistanceAtEveryScale) {
  // x and y moved by 2^e and M by 4^g: the distance of the unmoved data moved by 2^(e + g),
  // bit for bit (near 1e-170 the form underflowed to 0, near 1e160 it overflowed).
  TVector x, y, xs, ys;
  TMatrix m, ms;
  SetElems(x, {1.5, -0.25, 2});
  SetElems(y, {0.5, 1, -1.125});
  SetRows(m, {{2, 0.375, 0.125}, {0.375, 1, 0.25}, {0.125, 0.25, 0.5}});
  const double d1 = MahalanobisDistance(&x, &y, &m);
  EXPECT_EQ(d1, std::sqrt(6.3359375));
  std::vector<std::pair<int, int>> wrong;
  const auto check = [&](int e, int g) {
    xs.Assign(&x);
    ys.Assign(&y);
    ms.Assign(&m);
    Scale(xs, e);
    Scale(ys, e);
    Scale(ms, 2 * g);
    if (!SameBits(MahalanobisDistance(&xs, &ys, &ms), std::ldexp(d1, e + g))) wrong.push_back({e, g});
  };
  for (int e = -1015; e <= 1015; ++e) check(e, 0);
  for (const auto& [e, g] : {std::pair{-560, 500}, {-1000, 490}, {600, -505}, {1000, -500}, {-300, -300}, {300, 200}})
    check(e, g);
  EXPECT_EQ(wrong, (std::vector<std::pair<int, int>>{}));

  // Differences beyond the largest Double, of a distance that is not.
  SetElems(x, {0x1.8p1023, 0});
  SetElems(y, {-0x1.8p1023, 0});
  SetRows(m, {{0.25, 0}, {0, 0.25}});
  EXPECT_EQ(MahalanobisDistance(&x, &y, &m), 0x1.8p1023);
  // A form below 0 is refused at any scale.
  SetElems(x, {0x1p-600, 0x1p-599});
  SetElems(y, {0, 0});
  SetRows(m, {{1, 0}, {0, -1}});
  EXPECT_THROW(MahalanobisDistance(&x, &y, &m), Qel_vector::EQELVectorError);
}

TEST_F(Math2Linalg, RanksWithTies) {
  const struct {
    std::vector<double> data, ranks;
    double ties;
  } table[] = {
      {{3, 1, 3}, {2.5, 1, 2.5}, 6},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{5, 5, 5, 1}, {3, 3, 3, 1}, 24},
      {{4, 2, 4, 2, 9, 0}, {4.5, 2.5, 4.5, 2.5, 6, 1}, 12},
      {{7}, {1}, 0},
      // A NaN comes after every number, alone; the numbers keep their order and their ties.
      {{3, 1, NAN, 2}, {3, 1, 4, 2}, 0},
      {{1, NAN, 1, 2, 1}, {2, 5, 2, 4, 2}, 24},
      {{NAN, 5, NAN}, {2, 1, 3}, 0},
      {{INFINITY, -INFINITY, INFINITY, 0}, {3.5, 1, 3.5, 2}, 6},
  };
  for (const auto& t : table) {
    TVector data, ranks;
    SetElems(data, t.data);
    SetElems(ranks, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CalcRanks(&data, &ranks), t.ties);
    EXPECT_EQ(Elems(ranks), t.ranks);
    const auto after = Elems(data);  // the data stay as they were
    ASSERT_EQ(after.size(), t.data.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(SameBits(after[i], t.data[i])) << i;
  }
  TVector v;
  EXPECT_THROW(CalcRanks(&v, nullptr), EQELMath2Error);
}
