// TMatrix: arithmetic, products, norms, LU, determinant, inversion, Cholesky, hat matrix,
// differences, balancing and the singular value decomposition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/matrix_helpers.h"
#include "tests/shared/isa_helpers.h"
#include "tests/shared/progress_helpers.h"

using namespace Qel_matrix;
using Qel_vector::TVector;

namespace {

// One term as the kernels of this processor form it (fused where they fuse).
using isa_helpers::MulAdd;
using isa_helpers::MulSub;
using matrix_helpers::MaxDiff;
using matrix_helpers::Random;
using matrix_helpers::SameBits;
using matrix_helpers::SetRows;

// Every cell the same bit for bit.
::testing::AssertionResult Identical(const TMatrix& a, const TMatrix& b) {
  if (a.NrOfColumns() != b.NrOfColumns() || a.NrOfRows() != b.NrOfRows())
    return ::testing::AssertionFailure() << "sizes differ";
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r)
      if (!SameBits(a.GetVal(c, r), b.GetVal(c, r)))
        return ::testing::AssertionFailure()
               << "cell " << c << "," << r << ": " << a.GetVal(c, r) << " vs " << b.GetVal(c, r);
  return ::testing::AssertionSuccess();
}

// The product of the definition, one cell at a time, summed in index order.
void NaiveProduct(const TMatrix& a, bool transA, const TMatrix& b, bool transB, TMatrix& res) {
  auto A = [&](int r, int i) { return transA ? a.GetVal(r, i) : a.GetVal(i, r); };
  auto B = [&](int i, int c) { return transB ? b.GetVal(i, c) : b.GetVal(c, i); };
  const int m = transA ? a.NrOfColumns() : a.NrOfRows();
  const int k = transA ? a.NrOfRows() : a.NrOfColumns();
  const int p = transB ? b.NrOfRows() : b.NrOfColumns();
  res.Resize(p, m);
  for (int c = 1; c <= p; ++c)
    for (int r = 1; r <= m; ++r) {
      double s = 0;
      for (int i = 1; i <= k; ++i) s = MulAdd(s, A(r, i), B(i, c));
      res.SetVal(c, r, s);
    }
}

// Crout's decomposition as the algorithm is written down, one cell at a time: the combined
// factors (a, column by column), the row exchanged at each step and the parity.
struct TReferenceCrout {
  int n = 0;
  std::vector<double> a;
  std::vector<int> indx;
  int parity = 1;
  bool ok = true;
  double& A(int r, int c) { return a[static_cast<size_t>(c * n + r)]; }
};

TReferenceCrout ReferenceCrout(const TMatrix& src) {
  TReferenceCrout f;
  const int n = f.n = src.NrOfColumns();
  f.a.resize(static_cast<size_t>(n * n));
  f.indx.resize(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) f.A(r, c) = src.GetVal(c + 1, r + 1);
  std::vector<double> vv(n);
  for (int i = 0; i < n; ++i) {
    double big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(f.A(i, j)));
    if (big == 0) {
      f.ok = false;
      return f;
    }
    vv[i] = 1 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = f.A(i, j);
      for (int k = 0; k < i; ++k) sum = MulSub(sum, f.A(i, k), f.A(k, j));
      f.A(i, j) = sum;
    }
    double big = 0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double sum = f.A(i, j);
      for (int k = 0; k < j; ++k) sum = MulSub(sum, f.A(i, k), f.A(k, j));
      f.A(i, j) = sum;
      if (vv[i] * std::fabs(sum) >= big) {
        big = vv[i] * std::fabs(sum);
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 0; k < n; ++k) std::swap(f.A(imax, k), f.A(j, k));
      f.parity = -f.parity;
      vv[imax] = vv[j];
    }
    f.indx[j] = imax;
    if (std::fabs(f.A(j, j)) < 1e-100) {
      f.A(j, j) = 1e-100;
      f.ok = false;
    }
    for (int i = j + 1; i < n; ++i) f.A(i, j) /= f.A(j, j);
  }
  return f;
}

// The inverse by one forward and back substitution per column of the identity (leading
// zeros skipped), one cell at a time, the back substitution taking the last row's term
// first. False when the decomposition fails.
bool ReferenceInverse(const TMatrix& src, TMatrix& inv) {
  TReferenceCrout f = ReferenceCrout(src);
  if (!f.ok) return false;
  const int n = f.n;
  inv.Resize(n, n);
  for (int j = 0; j < n; ++j) {
    std::vector<double> b(n, 0.0);
    b[j] = 1;
    int ii = -1;
    for (int i = 0; i < n; ++i) {
      const int ip = f.indx[i];
      double sum = b[ip];
      b[ip] = b[i];
      if (ii >= 0)
        for (int k = ii; k < i; ++k) sum = MulSub(sum, f.A(i, k), b[k]);
      else if (sum != 0)
        ii = i;
      b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
      double sum = b[i];
      for (int k = n - 1; k > i; --k) sum = MulSub(sum, f.A(i, k), b[k]);
      b[i] = sum / f.A(i, i);
    }
    for (int r = 0; r < n; ++r) inv.SetVal(j + 1, r + 1, b[r]);
  }
  return true;
}

// Restores the process-wide progress hooks around every test.
class MatrixLinalg : public progress_helpers::ProgressHookTest {};

}  // namespace

TEST_F(MatrixLinalg, ScalarAndElementWise) {
  TMatrix a, b;
  SetRows(a, {{1, 2}, {3, 4}});
  int events = 0;
  a.OnChange = [&](plat::TObject*) { ++events; };
  a.SMult(2);
  a.SAdd(1);
  EXPECT_EQ(a.GetVal(2, 2), 9);
  b.Assign(&a);
  b.OnChange = nullptr;
  events = 0;
  EXPECT_TRUE(a.Add(&b));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(a.GetVal(1, 2), 14);
  EXPECT_TRUE(a.Subtract(&a));
  EXPECT_EQ(a.Sum(0, 0, 0, 0), 0);
  EXPECT_FALSE(a.Add(nullptr));
  b.Resize(2, 3);
  EXPECT_FALSE(a.Subtract(&b));
  EXPECT_EQ(events, 2);
}

TEST_F(MatrixLinalg, ProductsFollowTheDefinitionExactly) {
  // Large enough for several panels in every direction, odd enough for ragged tiles.
  TMatrix a, b, bt, at, res, ref;
  Random(a, 300, 131, 1);  // 131 rows, 300 columns
  Random(b, 29, 300, 2);   // 300 rows, 29 columns
  Random(bt, 300, 29, 3);  // 29 rows, 300 columns
  Random(at, 23, 131, 4);  // 131 rows, 23 columns

  ASSERT_TRUE(a.Multiply(&b, &res));
  NaiveProduct(a, false, b, false, ref);
  EXPECT_EQ(res.NrOfColumns(), 29);
  EXPECT_EQ(res.NrOfRows(), 131);
  EXPECT_TRUE(Identical(res, ref));

  ASSERT_TRUE(a.MultiplyTransposed(&bt, &res));
  NaiveProduct(a, false, bt, true, ref);
  EXPECT_TRUE(Identical(res, ref));

  ASSERT_TRUE(a.TransposeAndMultiply(&at, &res));
  NaiveProduct(a, true, at, false, ref);
  EXPECT_EQ(res.NrOfColumns(), 23);
  EXPECT_EQ(res.NrOfRows(), 300);
  EXPECT_TRUE(Identical(res, ref));

  ASSERT_TRUE(a.EMult(&a, &res));
  EXPECT_EQ(res.GetVal(7, 9), a.GetVal(7, 9) * a.GetVal(7, 9));
}

TEST_F(MatrixLinalg, ProductShapesEventsAndAliases) {
  TMatrix a, b, res;
  SetRows(a, {{1, 2}, {3, 4}, {5, 6}});  // 2 columns, 3 rows
  b.Resize(4, 2);
  b.FillDiag(1);
  b.SetVal(4, 1, 10);
  int selfEvents = 0, resEvents = 0;
  a.OnChange = [&](plat::TObject*) { ++selfEvents; };
  res.OnChange = [&](plat::TObject*) { ++resEvents; };
  ASSERT_TRUE(a.Multiply(&b, &res));
  EXPECT_EQ(res.NrOfColumns(), 4);
  EXPECT_EQ(res.NrOfRows(), 3);
  EXPECT_EQ(res.GetVal(4, 3), 50);
  EXPECT_EQ(res.GetVal(2, 2), 4);
  EXPECT_EQ(selfEvents, 1);
  EXPECT_EQ(resEvents, 1 + 12);  // the resize, then every cell

  TMatrix sq, small;
  sq.Resize(3, 3);
  small.Resize(2, 2);
  res.OnChange = nullptr;
  const std::string before = res.CRCofData();
  EXPECT_FALSE(sq.Multiply(&small, &res));
  EXPECT_FALSE(sq.Multiply(nullptr, &res));
  EXPECT_FALSE(sq.TransposeAndMultiply(&small, &res));
  EXPECT_EQ(res.CRCofData(), before);

  // The result may be an operand.
  TMatrix m, copy, expected;
  SetRows(m, {{1, 2}, {3, 4}});
  copy.Assign(&m);
  m.Multiply(&copy, &expected);
  m.Multiply(&m, &m);
  EXPECT_TRUE(Identical(m, expected));
}

TEST_F(MatrixLinalg, MatrixVectorProducts) {
  TMatrix a;
  SetRows(a, {{1, 2}, {3, 4}, {5, 6}});
  TVector x, y;
  x.Resize(2);
  x.SetVal(1, 1);
  x.SetVal(2, -1);
  ASSERT_TRUE(a.Multiply(&x, &y));
  ASSERT_EQ(y.NrOfElem(), 3);
  EXPECT_EQ(y.GetVal(3), -1);
  ASSERT_TRUE(a.TransposeAndMultiply(&y, &x));  // aᵀ (-1, -1, -1)
  ASSERT_EQ(x.NrOfElem(), 2);
  EXPECT_EQ(x.GetVal(1), -9);
  EXPECT_EQ(x.GetVal(2), -12);
  EXPECT_FALSE(a.Multiply(&y, &x));  // three elements for two columns
  EXPECT_FALSE(a.TransposeAndMultiply(&x, nullptr));
}

TEST_F(MatrixLinalg, Norms) {
  TMatrix a;
  SetRows(a, {{1, -2}, {3, 4}});
  EXPECT_EQ(a.Norm(ntColwise), 6);
  EXPECT_EQ(a.Norm(ntRowwise), 7);
  EXPECT_DOUBLE_EQ(a.Norm(ntFrobenius), std::sqrt(30.0));
  EXPECT_NEAR(a.Norm(ntSpectral), 5.116672736016928, 1e-14);
  a.SetVal(1, 1, std::numeric_limits<double>::quiet_NaN());
  try {
    a.Norm(ntSpectral);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "near singular covariance matrix");
  }
}

TEST_F(MatrixLinalg, LUdecompositionAndDeterminant) {
  TMatrix a, l, u;
  int perm = 0;
  SetRows(a, {{0, 2}, {1, 3}});
  ASSERT_TRUE(a.LUdecomposition(&l, &u, perm));
  EXPECT_EQ(perm, -1);
  TMatrix lu;
  l.Multiply(&u, &lu);
  EXPECT_EQ(lu.GetVal(1, 1), 1);  // rows exchanged
  EXPECT_EQ(lu.GetVal(2, 2), 2);
  EXPECT_EQ(l.GetVal(2, 1), 0);
  EXPECT_EQ(u.GetVal(1, 2), 0);

  SetRows(a, {{1, 2}, {3, 4}});
  EXPECT_DOUBLE_EQ(a.Determinant(), -2);
  SetRows(a, {{1, 2}, {0, 0}});
  EXPECT_FALSE(a.LUdecomposition(&l, &u, perm));
  EXPECT_EQ(l.Sum(0, 0, 0, 0), 0);
  EXPECT_EQ(u.GetVal(1, 1), 1);  // the copy
  EXPECT_EQ(a.Determinant(), 0);
  a.Resize(2, 3);
  EXPECT_EQ(a.Determinant(), 0);
  EXPECT_FALSE(a.LUdecomposition(&l, nullptr, perm));

  // The blocked decomposition gives Crout's factors bit for bit.
  TMatrix big;
  Random(big, 70, 70, 11);
  ASSERT_TRUE(big.LUdecomposition(&l, &u, perm));
  TReferenceCrout f = ReferenceCrout(big);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(perm, f.parity);
  double det = perm;
  for (int c = 1; c <= 70; ++c)
    for (int r = 1; r <= 70; ++r) {
      const double expected = f.A(r - 1, c - 1);
      if (r <= c)
        ASSERT_TRUE(SameBits(u.GetVal(c, r), expected)) << c << "," << r;
      else
        ASSERT_TRUE(SameBits(l.GetVal(c, r), expected)) << c << "," << r;
    }
  for (int i = 1; i <= 70; ++i) det *= u.GetVal(i, i);
  EXPECT_EQ(big.Determinant(), det);
}

TEST_F(MatrixLinalg, InvertMatchesCroutBitForBit) {
  for (int n : {1, 3, 70}) {
    TMatrix a, ref;
    Random(a, n, n, 20 + n);
    ASSERT_TRUE(ReferenceInverse(a, ref));
    Qel_qelbase::ProcStat = 0;
    ASSERT_TRUE(a.Invert()) << n;
    EXPECT_TRUE(Identical(a, ref)) << n;
    EXPECT_EQ(Qel_qelbase::ProcStat, 2 * n);
  }
  TMatrix id;
  id.Resize(4, 4);
  id.FillDiag(1);
  const std::string before = id.CRCofData();
  EXPECT_TRUE(id.Invert());
  EXPECT_EQ(id.CRCofData(), before);
}

TEST_F(MatrixLinalg, FailedInversionLeavesTheCells) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Case& k : {Case{"singular", {{1, 2}, {2, 4}}}, Case{"zero row", {{1, 2}, {0, 0}}},
                        Case{"NaN", {{1, 2}, {nan, 4}}}, Case{"infinity", {{1, inf}, {3, 4}}}}) {
    TMatrix a;
    SetRows(a, k.rows);
    int events = 0;
    a.OnChange = [&](plat::TObject*) { ++events; };
    const std::string before = a.CRCofData();
    EXPECT_FALSE(a.Invert()) << k.what;
    EXPECT_EQ(a.CRCofData(), before) << k.what;
    EXPECT_EQ(events, 1) << k.what;
    EXPECT_EQ(a.Determinant(), 0) << k.what;
  }
  TMatrix rect;
  rect.Resize(2, 3);
  int events = 0;
  rect.OnChange = [&](plat::TObject*) { ++events; };
  EXPECT_FALSE(rect.Invert());
  EXPECT_EQ(events, 0);
}

// Finite cells whose elimination overflows (rows near the largest double): the LU
// decomposition, the determinant and the inverse are those of the same matrix scaled down
// by 2^k, where nothing overflows, moved back by powers of two, bit for bit; a value beyond
// the range refuses the decomposition or the inversion, a determinant beyond it is
// infinite. Before, these inverted "successfully" into NaN cells or zeros.
TEST_F(MatrixLinalg, EliminationThatOverflowsIsScaled) {
  struct Case {
    const char* what;
    TMatrix a;
    int k;
  };
  std::vector<Case> cases(4);
  cases[0].what = "3 x 3";
  SetRows(cases[0].a, {{-7e307, -7e307, 9e307}, {-4e307, 2e307, -9e307}, {7e307, 3e307, 9e307}});
  cases[0].k = 1020;
  cases[1].what = "2 x 2, inverse below the normal range";
  SetRows(cases[1].a, {{1e308, 1.7e308}, {-1e308, 1.7e308}});
  cases[1].k = 1020;
  cases[2].what = "200 x 200 times 1e307";
  Random(cases[2].a, 200, 200, 7);
  cases[2].a.SMult(1e307);
  cases[2].k = 1020;
  cases[3].what = "3 x 3 whose factors fit, though a sum of their terms overflows";
  SetRows(cases[3].a, {{-5.4e307, -6.9e307, 1.17e308}, {8.3e307, 4.7e307, -1.56e308}, {5e307, -7.7e307, 4.1e307}});
  cases[3].k = 1020;
  for (Case& c : cases) {
    const int n = c.a.NrOfColumns();
    TMatrix scaled;
    auto move = [](const TMatrix& m, int e, TMatrix& res) {
      res.Resize(m.NrOfColumns(), m.NrOfRows());
      for (int col = 1; col <= m.NrOfColumns(); ++col)
        for (int r = 1; r <= m.NrOfRows(); ++r) res.SetVal(col, r, std::ldexp(m.GetVal(col, r), e));
    };
    auto finite = [](const TMatrix& m) {
      for (int col = 1; col <= m.NrOfColumns(); ++col)
        for (int r = 1; r <= m.NrOfRows(); ++r)
          if (!std::isfinite(m.GetVal(col, r))) return false;
      return true;
    };

    move(c.a, -c.k, scaled);
    EXPECT_EQ(c.a.Determinant(), std::ldexp(scaled.Determinant(), c.k * n)) << c.what;

    TMatrix l, u, ls, us;
    int perm = 0, perms = 0;
    ASSERT_TRUE(scaled.LUdecomposition(&ls, &us, perms)) << c.what;
    TMatrix uBack;
    move(us, c.k, uBack);
    const bool held = finite(uBack);
    EXPECT_EQ(held, c.what == cases[3].what) << c.what;
    EXPECT_EQ(c.a.LUdecomposition(&l, &u, perm), held) << c.what;
    if (held) {
      EXPECT_EQ(perm, perms) << c.what;
      EXPECT_TRUE(Identical(l, ls)) << c.what;
      EXPECT_TRUE(Identical(u, uBack)) << c.what;
    } else {
      EXPECT_TRUE(Identical(u, c.a)) << c.what;  // the copy
      EXPECT_EQ(l.Sum(0, 0, 0, 0), 0) << c.what;
    }

    ASSERT_TRUE(scaled.Invert()) << c.what;
    TMatrix expected;
    move(scaled, -c.k, expected);
    Qel_qelbase::ProcStat = 0;
    EXPECT_TRUE(c.a.Invert()) << c.what;
    EXPECT_TRUE(Identical(c.a, expected)) << c.what;
  }
  // The 3 x 3 inverse is right: A times it is the identity.
  TMatrix a, inv, prod;
  SetRows(a, {{-7e307, -7e307, 9e307}, {-4e307, 2e307, -9e307}, {7e307, 3e307, 9e307}});
  inv.Assign(&a);
  ASSERT_TRUE(inv.Invert());
  a.Multiply(&inv, &prod);
  TMatrix id;
  id.Resize(3, 3);
  id.FillDiag(1);
  EXPECT_LT(MaxDiff(prod, id), 1e-12);
  // A determinant beyond the range is infinite with its sign, not NaN.
  TMatrix big;
  Random(big, 200, 200, 7);
  const double sign = big.Determinant() > 0 ? 1 : -1;
  big.SMult(1e307);
  EXPECT_EQ(big.Determinant(), sign * std::numeric_limits<double>::infinity());
}

// An inverse with a value beyond the range of a double is refused with the cells as they
// were, though its factors are fine; a determinant whose partial products leave the range
// is still the one rounded product.
TEST_F(MatrixLinalg, InverseBeyondTheRangeIsRefused) {
  TMatrix a, l, u;
  SetRows(a, {{1e-100, 1e200}, {0, 1e-100}});  // the inverse holds -1e400
  int events = 0;
  a.OnChange = [&](plat::TObject*) { ++events; };
  const std::string before = a.CRCofData();
  EXPECT_FALSE(a.Invert());
  EXPECT_EQ(a.CRCofData(), before);
  EXPECT_EQ(events, 1);
  int perm = 0;
  EXPECT_TRUE(a.LUdecomposition(&l, &u, perm));
  EXPECT_EQ(u.GetVal(2, 1), 1e200);
  EXPECT_EQ(a.Determinant(), 1e-100 * 1e-100);

  TMatrix d;
  d.Resize(6, 6);
  for (int i = 1; i <= 6; ++i) d.SetVal(i, i, i <= 2 ? 1e300 : 1e-90);
  EXPECT_NEAR(d.Determinant(), 1e240, 1e226);  // 1e300 * 1e300 overflowed on the way
}

TEST_F(MatrixLinalg, CancelledInversionLeavesTheCells) {
  TMatrix a;
  Random(a, 40, 40, 5);
  const std::string before = a.CRCofData();
  Qel_qelbase::AbortMathProc = true;
  EXPECT_FALSE(a.Invert());
  EXPECT_EQ(a.CRCofData(), before);

  // Stopped during the solve, after the decomposition's 40 steps.
  Qel_qelbase::AbortMathProc = false;
  Qel_qelbase::MathFeedBackProc = [](double stat) {
    if (stat >= 45) Qel_qelbase::AbortMathProc = true;
  };
  EXPECT_FALSE(a.Invert());
  EXPECT_EQ(Qel_qelbase::ProcStat, 45);
  EXPECT_EQ(a.CRCofData(), before);
}

TEST_F(MatrixLinalg, Cholesky) {
  TMatrix a, l;
  SetRows(a, {{4, 2}, {2, 3}});
  ASSERT_TRUE(a.CholeskyDecomp(&l));
  EXPECT_EQ(l.GetVal(1, 1), 2);
  EXPECT_EQ(l.GetVal(1, 2), 1);
  EXPECT_DOUBLE_EQ(l.GetVal(2, 2), std::sqrt(2.0));
  EXPECT_EQ(l.GetVal(2, 1), 0);
  EXPECT_EQ(a.GetVal(2, 1), 1);  // the factor kept above the diagonal
  EXPECT_EQ(a.GetVal(1, 2), 2);  // the lower triangle is only read

  SetRows(a, {{1, 2}, {2, 1}});
  l.Fill(7);
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  EXPECT_EQ(l.GetVal(1, 1), 7);
  a.Resize(2, 3);
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  EXPECT_THROW(a.CholeskyDecomp(nullptr), EQELMatrixError);

  // A larger positive definite matrix: XᵀX + I.
  TMatrix x, spd, lt, back;
  Random(x, 30, 40, 9);
  x.TransposeAndMultiply(&x, &spd);
  for (int i = 1; i <= 30; ++i) spd.SetVal(i, i, spd.GetVal(i, i) + 1);
  TMatrix work, fresh;  // cells above the diagonal are not written: a new matrix holds 0 there
  work.Assign(&spd);
  ASSERT_TRUE(work.CholeskyDecomp(&fresh));
  fresh.MultiplyTransposed(&fresh, &back);
  EXPECT_LT(MaxDiff(back, spd), 1e-12);

  // Across several blocks, the factor of the definition bit for bit: a[p][i] less the dot
  // product of the two rows of L left of column i, summed in order.
  Random(x, 70, 90, 10);
  x.TransposeAndMultiply(&x, &spd);
  const int n = 70;
  std::vector<double> ref(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int p = i; p < n; ++p) {
      double dot = 0;
      for (int k = 0; k < i; ++k) dot = MulAdd(dot, ref[i * n + k], ref[p * n + k]);
      const double sum = spd.GetVal(i + 1, p + 1) - dot;
      ref[p * n + i] = p == i ? std::sqrt(sum) : sum / ref[i * n + i];
    }
  TMatrix big;
  work.Assign(&spd);
  ASSERT_TRUE(work.CholeskyDecomp(&big));
  for (int i = 0; i < n; ++i)
    for (int p = i; p < n; ++p) ASSERT_TRUE(SameBits(big.GetVal(i + 1, p + 1), ref[p * n + i])) << i << "," << p;
}

TEST_F(MatrixLinalg, HatMatrix) {
  TMatrix x, h, hh, hx;
  Random(x, 2, 6, 3);
  const std::string before = x.CRCofData();
  int events = 0;
  x.OnChange = [&](plat::TObject*) { ++events; };
  ASSERT_TRUE(x.CalcHatMatrix(&h));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(x.CRCofData(), before);
  ASSERT_EQ(h.NrOfColumns(), 6);
  ASSERT_EQ(h.NrOfRows(), 6);
  h.Multiply(&h, &hh);
  EXPECT_LT(MaxDiff(hh, h), 1e-12);
  h.Multiply(&x, &hx);
  x.OnChange = nullptr;
  EXPECT_LT(MaxDiff(hx, x), 1e-12);
  EXPECT_NEAR(h.Trace(), 2, 1e-12);

  // Two equal columns: XᵀX is singular and the hat matrix is left alone.
  for (int r = 1; r <= 6; ++r) x.SetVal(2, r, x.GetVal(1, r));
  h.Resize(1, 1);
  EXPECT_FALSE(x.CalcHatMatrix(&h));
  EXPECT_EQ(h.NrOfColumns(), 1);
  EXPECT_THROW(x.CalcHatMatrix(nullptr), EQELMatrixError);
}

TEST_F(MatrixLinalg, Differences) {
  TMatrix a;
  SetRows(a, {{1, 0}, {4, 0}, {9, 1}, {16, 8}});
  a.Diff(1);
  ASSERT_EQ(a.NrOfRows(), 3);
  EXPECT_EQ(a.GetVal(1, 1), 3);
  EXPECT_EQ(a.GetVal(1, 3), 7);
  EXPECT_EQ(a.GetVal(2, 3), 7);
  a.Diff(1);
  EXPECT_EQ(a.GetVal(1, 2), 2);
  a.Diff(11);
  a.Diff(2);  // not below the row count
  a.Diff(0);
  EXPECT_EQ(a.NrOfRows(), 2);
}

TEST_F(MatrixLinalg, Balance) {
  TMatrix a;
  a.Resize(3, 3);
  a.FillDiag(5);
  int events = 0;
  a.OnChange = [&](plat::TObject*) { ++events; };
  EXPECT_TRUE(a.Balance());
  EXPECT_EQ(a.Trace(), 15);
  EXPECT_EQ(a.Sum(0, 0, 0, 0), 15);

  SetRows(a, {{1, 100}, {0.01, 1}});
  events = 0;
  const double det = a.Determinant();
  EXPECT_TRUE(a.Balance());
  EXPECT_EQ(events, 0);
  EXPECT_NEAR(a.GetVal(2, 1), a.GetVal(1, 2), 1e-12);
  EXPECT_NEAR(a.Determinant(), det, 1e-12);

  // A row without off-diagonal weight while its column has some: a factor of 0.
  SetRows(a, {{1, 0, 0}, {5, 2, 1}, {1, 1, 3}});
  const std::string before = a.CRCofData();
  EXPECT_FALSE(a.Balance());
  EXPECT_EQ(a.CRCofData(), before);
  a.Resize(2, 3);
  EXPECT_FALSE(a.Balance());
}

TEST_F(MatrixLinalg, SingularValueDecomposition) {
  TMatrix a, u, v, back, dv;
  TVector w;
  SetRows(a, {{1, 2}, {3, 4}, {5, 7}});
  u.Assign(&a);
  v.Resize(2, 2);
  w.Resize(2);
  ASSERT_TRUE(SingValDecomp(&u, &v, &w));
  EXPECT_EQ(Qel_qelbase::ProcStat, 8);
  EXPECT_GE(w.GetVal(1), 0);
  EXPECT_GE(w.GetVal(2), 0);
  TMatrix utu, vtv;
  u.TransposeAndMultiply(&u, &utu);
  v.TransposeAndMultiply(&v, &vtv);
  TMatrix id;
  id.Resize(2, 2);
  id.FillDiag(1);
  EXPECT_LT(MaxDiff(utu, id), 1e-14);
  EXPECT_LT(MaxDiff(vtv, id), 1e-14);
  dv.Assign(&u);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r) dv.SetVal(c, r, u.GetVal(c, r) * w.GetVal(c));
  dv.MultiplyTransposed(&v, &back);
  EXPECT_LT(MaxDiff(back, a), 1e-14);
}

TEST_F(MatrixLinalg, DecompositionIsTheSameThroughTheElementAccess) {
  // Fewer rows than columns too: the missing rows act as zeros either way.
  for (auto [cols, rows] : {std::pair{5, 7}, std::pair{6, 4}}) {
    TMatrix a1, a2, v1, v2;
    TVector w1, w2;
    Random(a1, cols, rows, 77);
    a2.Assign(&a1);
    v1.Resize(cols, cols);
    v2.Resize(cols, cols);
    w1.Resize(cols);
    w2.Resize(cols);
    int writes = 0;
    a2.OnChange = [&](plat::TObject*) { ++writes; };
    const bool ok1 = SingValDecomp(&a1, &v1, &w1);
    const bool ok2 = SingValDecomp(&a2, &v2, &w2);
    EXPECT_TRUE(ok1);
    EXPECT_EQ(ok1, ok2);
    EXPECT_GT(writes, 0);
    EXPECT_TRUE(Identical(a1, a2)) << cols << "x" << rows;
    EXPECT_TRUE(Identical(v1, v2)) << cols << "x" << rows;
    EXPECT_EQ(w1.CRCofData(), w2.CRCofData());
    // The product of the factors gives the matrix back.
    TMatrix orig, dv, back;
    Random(orig, cols, rows, 77);
    dv.Assign(&a1);
    for (int c = 1; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r) dv.SetVal(c, r, a1.GetVal(c, r) * w1.GetVal(c));
    dv.MultiplyTransposed(&v1, &back);
    EXPECT_LT(MaxDiff(back, orig), 1e-13);
  }
}

namespace {

using matrix_helpers::Normal12x3;
using matrix_helpers::Scale;

}  // namespace

TEST_F(MatrixLinalg, DecompositionAtEveryScaleIsTheDecompositionNearOneMoved) {
  TMatrix a, v;
  TVector w;
  SetRows(a, Normal12x3);
  v.Resize(3, 3);
  w.Resize(3);
  ASSERT_TRUE(SingValDecomp(&a, &v, &w));
  // The roots of the eigenvalues of AᵀA, from its characteristic polynomial in exact
  // arithmetic.
  std::vector<double> sv = {w.GetVal(1), w.GetVal(2), w.GetVal(3)};
  std::sort(sv.begin(), sv.end());
  const double expected[] = {2.8900434731910062, 2.9187860910490532, 4.6666506402091698};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sv[i], expected[i], 1e-14 * expected[i]) << i;

  // At 2^e the cells as stored (below the normal range they round), against the same cells
  // moved back to near 1 exactly: the same factors, the singular values moved by 2^e, bit
  // for bit.
  std::vector<int> wrong;
  for (int e = 1021; e >= -1070; --e) {
    TMatrix at, ref, vAt, vRef;
    TVector wAt, wRef;
    SetRows(at, Normal12x3);
    Scale(at, e);
    ref.Assign(&at);
    Scale(ref, -e);
    // Every other scale through the element access.
    if (e % 2 != 0) at.OnChange = [](plat::TObject*) {};
    for (TMatrix* m : {&vAt, &vRef}) m->Resize(3, 3);
    for (TVector* x : {&wAt, &wRef}) x->Resize(3);
    const bool okRef = SingValDecomp(&ref, &vRef, &wRef);
    const bool ok = SingValDecomp(&at, &vAt, &wAt);
    bool same = okRef && ok && Identical(at, ref) && Identical(vAt, vRef);
    for (int i = 1; i <= 3; ++i) same = same && SameBits(wAt.GetVal(i), std::ldexp(wRef.GetVal(i), e));
    if (!same) wrong.push_back(e);
  }
  EXPECT_EQ(wrong, std::vector<int>{});

  // The largest singular value beyond the largest Double: no answer to give.
  SetRows(a, Normal12x3);
  Scale(a, 1022);
  EXPECT_FALSE(SingValDecomp(&a, &v, &w));
}

TEST_F(MatrixLinalg, DecompositionRefusalsAndCancellation) {
  TMatrix a, v;
  TVector w;
  Random(a, 3, 3, 1);
  v.Resize(3, 3);
  w.Resize(2);
  EXPECT_FALSE(SingValDecomp(&a, &v, &w));  // W too short
  EXPECT_FALSE(SingValDecomp(nullptr, &v, &w));
  EXPECT_EQ(Qel_qelbase::ProcStat, 0);
  w.Resize(3);
  Qel_qelbase::AbortMathProc = true;
  EXPECT_FALSE(SingValDecomp(&a, &v, &w));
}
