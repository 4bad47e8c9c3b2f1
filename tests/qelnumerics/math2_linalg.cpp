// Qel_math2: pseudo-inverse, least squares by singular value decomposition, Mahalanobis
// distance and ranks with ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

namespace {

using Rows = std::vector<std::vector<double>>;

Rows Identity(size_t n) {
  Rows id(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) id[i][i] = 1;
  return id;
}

Rows Product(const Rows& a, const Rows& b) {
  Rows p(a.size(), std::vector<double>(b[0].size(), 0.0));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t k = 0; k < b.size(); ++k)
      for (size_t j = 0; j < b[0].size(); ++j) p[i][j] += a[i][k] * b[k][j];
  return p;
}

Rows Transposed(const Rows& a) {
  Rows t(a[0].size(), std::vector<double>(a.size()));
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a[0].size(); ++j) t[j][i] = a[i][j];
  return t;
}

// I - 2 v vᵀ / vᵀv.
Rows Reflector(const std::vector<double>& v) {
  double vv = 0;
  for (double x : v) vv += x * x;
  Rows h = Identity(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = 0; j < v.size(); ++j) h[i][j] -= 2 * v[i] * v[j] / vv;
  return h;
}

// Rows x Cols values uniform in [-1, 1), the same for the same seed.
Rows Uniform(size_t rows, size_t cols, uint32_t seed) {
  std::mt19937 gen(seed);
  Rows a(rows, std::vector<double>(cols));
  for (auto& row : a)
    for (double& x : row) x = std::ldexp(static_cast<double>(gen()), -31) - 1;
  return a;
}

// The product of n reflectors of random vectors: orthogonal, the same for the same seed.
Rows RandomOrthogonal(size_t n, uint32_t seed) {
  Rows q = Identity(n);
  for (const auto& v : Uniform(n, n, seed)) q = Product(q, Reflector(v));
  return q;
}

// The orthonormal DCT-II of order n.
Rows Dct2(size_t n) {
  Rows c(n, std::vector<double>(n));
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j)
      c[k][j] = std::sqrt((k == 0 ? 1.0 : 2.0) / static_cast<double>(n)) *
                std::cos(M_PI * static_cast<double>(2 * j + 1) * static_cast<double>(k) / static_cast<double>(2 * n));
  return c;
}

// n / 2 threes, then ones.
std::vector<double> ThreesAndOnes(size_t n) {
  std::vector<double> d(n, 1.0);
  std::fill_n(d.begin(), n / 2, 3.0);
  return d;
}

// Q1 diag(3, ..., 3, 1, ..., 1) Q2ᵀ for two orthogonal matrices.
Rows ThreesAndOnes(size_t n, uint32_t seed) {
  Rows d = Identity(n);
  const std::vector<double> diag = ThreesAndOnes(n);
  for (size_t i = 0; i < n; ++i) d[i][i] = diag[i];
  return Product(Product(RandomOrthogonal(n, seed), d), Transposed(RandomOrthogonal(n, seed + 1000)));
}

// A random matrix with column Col moved by 2^-1040, into the subnormal numbers.
Rows ColumnMovedToSubnormal(size_t rows, size_t cols, size_t col, uint32_t seed) {
  Rows a = Uniform(rows, cols, seed);
  for (auto& row : a) row[col] = std::ldexp(row[col], -1040);
  return a;
}

// Decomposes A and tells what is wrong with the result, or "" when it is right: true, W
// non-negative and (when given) sorted equal to Expected, UᵀU = I (for m >= n), VᵀV = I and
// U diag(W) Vᵀ = A, each within Tol of the largest singular value.
std::string DecompositionFault(const Rows& a, std::vector<double> expected, double tol) {
  const size_t m = a.size(), n = a[0].size();
  TMatrix u, v;
  TVector w;
  SetRows(u, a);
  v.Resize(static_cast<int>(n), static_cast<int>(n));
  w.Resize(static_cast<int>(n));
  if (!Qel_matrix::SingValDecomp(&u, &v, &w)) return "false";
  const auto U = [&](size_t r, size_t c) { return u.GetVal(static_cast<int>(c + 1), static_cast<int>(r + 1)); };
  const auto V = [&](size_t r, size_t c) { return v.GetVal(static_cast<int>(c + 1), static_cast<int>(r + 1)); };
  const std::vector<double> ws = Elems(w);
  double wmax = 0;
  for (double x : ws) {
    if (!(x >= 0) || !std::isfinite(x)) return "W " + std::to_string(x);
    wmax = std::max(wmax, x);
  }
  const double bound = tol * wmax;
  std::vector<double> sorted = ws;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  for (size_t i = 0; i < expected.size(); ++i)
    if (!(std::fabs(sorted[i] - expected[i]) <= bound)) return "W " + std::to_string(sorted[i]);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      double utu = 0, vtv = 0;
      for (size_t k = 0; k < m; ++k) utu += U(k, i) * U(k, j);
      for (size_t k = 0; k < n; ++k) vtv += V(k, i) * V(k, j);
      const double id = i == j ? 1 : 0;
      if (m >= n && !(std::fabs(utu - id) <= tol)) return "UtU " + std::to_string(utu);
      if (!(std::fabs(vtv - id) <= tol)) return "VtV " + std::to_string(vtv);
    }
  for (size_t r = 0; r < m; ++r)
    for (size_t c = 0; c < n; ++c) {
      double x = 0;
      for (size_t k = 0; k < n; ++k) x += U(r, k) * ws[k] * V(c, k);
      if (!(std::fabs(x - a[r][c]) <= bound)) return "A " + std::to_string(x);
    }
  return "";
}

}  // namespace

TEST_F(Math2Linalg, DecompositionOfOrthogonalClusteredAndSubnormalMatrices) {
  // Orthogonal matrices have every singular value 1; the sweeps left residues of the
  // order of a Double's rounding on the bidiagonal that the extended split test never took
  // for negligible, and the decomposition failed. Singular values below the normal range
  // gave U and V NaN and infinite cells with success: their reciprocals overflowed while
  // the transformations were accumulated.
  const auto ones = [](size_t n) { return std::vector<double>(n, 1.0); };
  std::vector<double> oneTo12;
  for (int i = 1; i <= 12; ++i) oneTo12.push_back(i);
  const struct {
    std::string name;
    Rows a;
    std::vector<double> w;
  } table[] = {
      {"reflector of 1..12", Reflector(oneTo12), ones(12)},
      {"DCT-II of order 20", Dct2(20), ones(20)},
      {"orthogonal 12", RandomOrthogonal(12, 4), ones(12)},
      {"orthogonal 16", RandomOrthogonal(16, 1), ones(16)},
      {"orthogonal 24", RandomOrthogonal(24, 1), ones(24)},
      {"orthogonal 32", RandomOrthogonal(32, 1), ones(32)},
      {"orthogonal 40", RandomOrthogonal(40, 1), ones(40)},
      {"3 and 1, 24", ThreesAndOnes(24, 1), ThreesAndOnes(24)},
      {"3 and 1, 40", ThreesAndOnes(40, 1), ThreesAndOnes(40)},
      {"diag(1, 1e-310)", {{1, 0}, {0, 1e-310}}, {1, 1e-310}},
      {"[[1, 1e-310], [0, 1e-310]]", {{1, 1e-310}, {0, 1e-310}}, {1, 1e-310}},
      {"2 x 2, column 2 moved", ColumnMovedToSubnormal(2, 2, 1, 1), {}},
      {"3 x 3, column 3 moved", ColumnMovedToSubnormal(3, 3, 2, 2), {}},
      {"4 x 4, column 4 moved", ColumnMovedToSubnormal(4, 4, 3, 3), {}},
      {"5 x 3, column 3 moved", ColumnMovedToSubnormal(5, 3, 2, 2), {}},
      {"2 x 2, row 2 moved", Transposed(ColumnMovedToSubnormal(2, 2, 1, 1)), {}},
      {"3 x 5, row 3 moved", Transposed(ColumnMovedToSubnormal(5, 3, 2, 2)), {}},
      {"4 x 4, row 4 moved", Transposed(ColumnMovedToSubnormal(4, 4, 3, 3)), {}},
  };
  for (const auto& t : table) {
    const size_t size = std::max(t.a.size(), t.a[0].size());
    EXPECT_EQ(DecompositionFault(t.a, t.w, 4e-15 * static_cast<double>(size)), "") << t.name;
  }
}

TEST_F(Math2Linalg, RoutinesOverOrthogonalAndSubnormalMatrices) {
  TMatrix a, p, expected;
  // A reflector is its own inverse.
  std::vector<double> v;
  for (int i = 1; i <= 12; ++i) v.push_back(i);
  SetRows(a, Reflector(v));
  EXPECT_TRUE(PseudoInverse(&a, &p, 0));
  EXPECT_LT(MaxDiff(p, a), 1e-14);
  // The spectral norm of an orthogonal matrix is 1.
  SetRows(a, Dct2(20));
  EXPECT_NO_THROW(EXPECT_NEAR(a.Norm(Qel_matrix::ntSpectral), 1, 1e-14));
  // Q x = b is solved by x = Qᵀ b.
  const Rows q = RandomOrthogonal(16, 1);
  SetRows(a, q);
  TVector b, x;
  std::vector<double> bs;
  for (size_t i = 0; i < q.size(); ++i) bs.push_back(static_cast<double>(i % 7) - 3);
  SetElems(b, bs);
  x.Resize(static_cast<int>(q.size()));
  bool nearSingular = true;
  EXPECT_TRUE(SingValLeastSquares(&a, &b, &x, nullptr, nearSingular));
  EXPECT_FALSE(nearSingular);
  for (size_t j = 0; j < q.size(); ++j) {
    double qtb = 0;
    for (size_t i = 0; i < q.size(); ++i) qtb += q[i][j] * bs[i];
    EXPECT_NEAR(x.GetVal(static_cast<int>(j + 1)), qtb, 1e-13) << j;
  }
  // A subnormal singular value is rounding beside 1 and counts as 0 under the default
  // threshold; kept by the caller's, its reciprocal lies beyond the largest Double.
  SetRows(a, {{1, 0}, {0, 1e-310}});
  EXPECT_TRUE(PseudoInverse(&a, &p, 0));
  SetRows(expected, {{1, 0}, {0, 0}});
  EXPECT_EQ(MaxDiff(p, expected), 0);
  EXPECT_FALSE(PseudoInverse(&a, &p, 1e-320));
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
