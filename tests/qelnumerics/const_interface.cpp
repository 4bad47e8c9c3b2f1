// The read-only members of the numeric containers called on const objects: the products,
// the covariance of a table, the histograms and fits give the same results as ever, and
// the products still announce the matrix they were called on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using Qel_datatable::TDataTable;
using Qel_math2::TCurveFit;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMat3D;
using Qel_matrix::TMat4D;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// Cols[c][r] is cell (c + 1, r + 1).
template <typename TMat, typename T>
void Fill(TMat& m, const std::vector<std::vector<T>>& Cols) {
  // Cols must not be empty, since Cols[0] sets the row count; every column is taken to have that
  // many rows.
  m.Resize(static_cast<int32_t>(Cols.size()), static_cast<int32_t>(Cols[0].size()));
  // Cells are 1-based, so Cols[0][0] goes to cell (1, 1).
  for (size_t c = 0; c < Cols.size(); ++c)
    for (size_t r = 0; r < Cols[c].size(); ++r)
      m.SetVal(static_cast<int32_t>(c + 1), static_cast<int32_t>(r + 1), Cols[c][r]);
}

// Reads a matrix back column by column in the layout Fill takes, as doubles, so integer and real
// matrices compare against the same Table.
template <typename TMat>
std::vector<std::vector<double>> Cells(const TMat& m) {
  std::vector<std::vector<double>> cols(static_cast<size_t>(m.NrOfColumns()));
  for (int32_t c = 1; c <= m.NrOfColumns(); ++c)
    for (int32_t r = 1; r <= m.NrOfRows(); ++r) cols[static_cast<size_t>(c - 1)].push_back(m.GetVal(c, r));
  return cols;
}

// Reads elements 1 to NrOfElem into a plain vector, as doubles, for the same kind of comparison.
template <typename TVec>
std::vector<double> Elems(const TVec& v) {
  std::vector<double> e;
  for (int32_t i = 1; i <= v.NrOfElem(); ++i) e.push_back(v.GetVal(i));
  return e;
}

using Table = std::vector<std::vector<double>>;

}  // namespace

// A (2 columns, 3 rows) and B (3 columns, 2 rows), both const; the results by hand.
TEST(ConstInterface, MatrixProductsOfConstOperands) {
  TMatrix a0, b0, sq0;
  Fill(a0, Table{{1, 2, 3}, {4, 5, 6}});
  Fill(b0, Table{{1, 0}, {0, 1}, {2, 3}});
  Fill(sq0, Table{{1, 2}, {3, 4}});
  // The operands are used only through const references from here on, so each call below must
  // resolve to a const member.
  const TMatrix& a = a0;
  const TMatrix& b = b0;
  const TMatrix& sq = sq0;
  TMatrix r;

  // A has 2 columns and 3 rows, B has 3 columns and 2 rows. Column 3 of the product is 2 × (1, 2,
  // 3) + 3 × (4, 5, 6) = (14, 19, 24).
  ASSERT_TRUE(a.Multiply(&b, &r));  // A · B: 3 columns, 3 rows
  EXPECT_EQ(Cells(r), (Table{{1, 2, 3}, {4, 5, 6}, {14, 19, 24}}));
  // Cell (1, 1) of A · Aᵀ is 1² + 4² = 17.
  ASSERT_TRUE(a.MultiplyTransposed(&a, &r));  // A · Aᵀ
  EXPECT_EQ(Cells(r), (Table{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));
  // Cell (2, 1) of Aᵀ · A is 1·4 + 2·5 + 3·6 = 32.
  ASSERT_TRUE(a.TransposeAndMultiply(&a, &r));  // Aᵀ · A
  EXPECT_EQ(Cells(r), (Table{{14, 32}, {32, 77}}));
  ASSERT_TRUE(a.EMult(&a, &r));
  EXPECT_EQ(Cells(r), (Table{{1, 4, 9}, {16, 25, 36}}));
  // A · A needs A's 2 columns to match A's 3 rows, so it is refused.
  EXPECT_FALSE(a.Multiply(&a, &r));  // 2 columns against 3 rows
  // The element-wise product needs equal shapes, and A and B differ.
  EXPECT_FALSE(a.EMult(&b, &r));

  TVector x, y;
  x.SetNrOfElem(2);
  x.SetVal(1, 1);
  x.SetVal(2, 1);
  // The columns of sq are (1, 2) and (3, 4), so sq · (1, 1) = (1 + 3, 2 + 4) = (4, 6).
  ASSERT_TRUE(sq.Multiply(&x, &y));
  EXPECT_EQ(Elems(y), (std::vector<double>{4, 6}));
  // The transposed product sums each column instead: (1 + 2, 3 + 4) = (3, 7).
  ASSERT_TRUE(sq.TransposeAndMultiply(&x, &y));
  EXPECT_EQ(Elems(y), (std::vector<double>{3, 7}));

  ASSERT_TRUE(a.Square(&r, 1.0));
  EXPECT_EQ(Cells(r), (Table{{14, 32}, {32, 77}}));
  // These arguments halve every cell of Aᵀ · A, so 77 becomes 38.5.
  ASSERT_TRUE(a.Square(&r, 2.0, 2));
  EXPECT_EQ(Cells(r), (Table{{7, 16}, {16, 38.5}}));

  // The hat matrix of a square invertible X is the identity.
  ASSERT_TRUE(sq.CalcHatMatrix(&r));
  // The size is asserted first, so the loop below never reads outside r.
  ASSERT_EQ(r.NrOfColumns(), 2);
  ASSERT_EQ(r.NrOfRows(), 2);
  // A tolerance is used because the identity comes out of a floating-point inversion.
  for (int32_t c = 1; c <= 2; ++c)
    for (int32_t rr = 1; rr <= 2; ++rr) EXPECT_NEAR(r.GetVal(c, rr), c == rr ? 1.0 : 0.0, 1e-12);

  // The operands are as they were.
  EXPECT_EQ(Cells(a), (Table{{1, 2, 3}, {4, 5, 6}}));
  // The const products must leave both operands unchanged.
  EXPECT_EQ(Cells(sq), (Table{{1, 2}, {3, 4}}));
}

// A product called through a const reference still fires the OnChange of the matrix it
// was called on (once, after the result is stored), and a refused product fires nothing.
TEST(ConstInterface, ProductsOfConstMatricesStillFireOnChange) {
  TMatrix m0, v0;
  Fill(m0, Table{{1, 2}, {3, 4}});
  int fired = 0;
  double seen = 0;
  TMatrix r;
  // The handler reads r while it runs, so seen = 22 shows the product was already stored when the
  // event fired: row 2 of m is (2, 4), column 2 is (3, 4), and 2·3 + 4·4 = 22.
  m0.OnChange = [&](plat::TObject* Sender) {
    ++fired;
    // Sender is the non-const object behind the reference m, so the const call reports the matrix
    // itself.
    EXPECT_EQ(Sender, &m0);
    seen = r.GetVal(2, 2);
  };
  const TMatrix& m = m0;
  ASSERT_TRUE(m.Multiply(&m, &r));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(seen, 22);
  Fill(v0, Table{{1, 2, 3}});
  // m has 2 columns and v0 has 3 rows; the refused product leaves the count at 1.
  EXPECT_FALSE(m.Multiply(&v0, &r));
  EXPECT_EQ(fired, 1);

  // The integer matrix carries the same OnChange behaviour.
  TIntMatrix i0;
  Fill(i0, std::vector<std::vector<int32_t>>{{1, 2}, {3, 4}});
  int intFired = 0;
  i0.OnChange = [&](plat::TObject*) { ++intFired; };
  const TIntMatrix& i = i0;
  TIntMatrix ir;
  ASSERT_TRUE(i.Multiply(&i, &ir));
  EXPECT_EQ(intFired, 1);
}

// The integer products match the real ones of the first test; Cells turns them into doubles for
// the comparison.
TEST(ConstInterface, IntMatrixProductsOfConstOperands) {
  TIntMatrix a0;
  Fill(a0, std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}});
  const TIntMatrix& a = a0;
  TIntMatrix r;
  ASSERT_TRUE(a.TransposeAndMultiply(&a, &r));
  EXPECT_EQ(Cells(r), (Table{{14, 32}, {32, 77}}));
  ASSERT_TRUE(a.MultiplyTransposed(&a, &r));
  EXPECT_EQ(Cells(r), (Table{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));
  ASSERT_TRUE(a.EMult(&a, &r));
  EXPECT_EQ(Cells(r), (Table{{1, 4, 9}, {16, 25, 36}}));
  EXPECT_FALSE(a.Multiply(&a, &r));

  TIntVector x, y;
  x.SetNrOfElem(3);
  for (int32_t k = 1; k <= 3; ++k) x.SetVal(k, 1);
  // Aᵀ times three ones gives the column sums of A: 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15.
  ASSERT_TRUE(a.TransposeAndMultiply(&x, &y));
  EXPECT_EQ(Elems(y), (std::vector<double>{6, 15}));
  // x is cut back to 2 elements to match A's 2 columns; A · x = (1 + 4, 2 + 5, 3 + 6) = (5, 7, 9).
  x.SetNrOfElem(2);
  ASSERT_TRUE(a.Multiply(&x, &y));
  EXPECT_EQ(Elems(y), (std::vector<double>{5, 7, 9}));
}

// The read members of a const matrix, three-dimensional and four-dimensional matrix.
TEST(ConstInterface, MatrixReadMembers) {
  // In rows, m is [4 7; 2 6]: its determinant is 4·6 - 7·2 = 10 and its trace is 4 + 6 = 10.
  TMatrix m0;
  Fill(m0, Table{{4, 2}, {7, 6}});
  const TMatrix& m = m0;
  EXPECT_DOUBLE_EQ(m.Determinant(), 10);
  EXPECT_DOUBLE_EQ(m.Trace(), 10);
  // The sum 19 = 4 + 2 + 7 + 6 shows that bounds of 0 take in the whole matrix.
  EXPECT_DOUBLE_EQ(m.Sum(0, 0, 0, 0), 19);
  // The column sums are 6 and 13, and the column-wise norm is the larger of them.
  EXPECT_DOUBLE_EQ(m.Norm(Qel_matrix::ntColwise), 13);
  TMatrix l, u;
  int32_t perm = 0;
  EXPECT_TRUE(m.LUdecomposition(&l, &u, perm));
  double mean = 0, var = 0;
  m.MeanVar(0, 0, 0, 0, mean, var);
  // The mean is 19 / 4 = 4.75; the sorted cells 2, 4, 6, 7 give the median (4 + 6) / 2 = 5 and the
  // 100th percentile 7.
  EXPECT_DOUBLE_EQ(mean, 4.75);
  double q1, q2, q3;
  EXPECT_TRUE(m.Quartiles(0, 0, 0, 0, q1, q2, q3));
  EXPECT_DOUBLE_EQ(q2, 5);
  EXPECT_DOUBLE_EQ(m.Percentile(100, 0, 0, 0, 0), 7);
  // The checksum must not depend on whether it is taken through a const or a non-const path.
  EXPECT_EQ(m.CRCofData(), m0.CRCofData());
  TMatrix d(nullptr);
  d.Resize(2, 2);
  // The Manhattan distance between rows (4, 7) and (2, 6) is |4 - 2| + |7 - 6| = 3.
  EXPECT_EQ(m.CalcDistMat(Qel_qelbase::dmManhattan, &d), 0);
  EXPECT_DOUBLE_EQ(d.GetVal(1, 2), 3);  // rows (4, 7) and (2, 6)

  TMat3D c0;
  c0.Resize(2, 2, 2);
  c0.SetVal(2, 1, 2, 5);
  const TMat3D& c = c0;
  EXPECT_EQ(c.GetVal(2, 1, 2), 5);

  TMat4D f0;
  // Two layers in the third index hold 2 and 4, and their mean fills the single cell with 3.
  f0.Resize(1, 1, 2, 1);
  f0.SetVal(1, 1, 1, 1, 2);
  f0.SetVal(1, 1, 2, 1, 4);
  const TMat4D& f = f0;
  TMatrix mean4;
  f.MeanOfLayersToMatrix(&mean4, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Cells(mean4), (Table{{3}}));
}

TEST(ConstInterface, VectorHistograms) {
  TVector v0;
  v0.SetNrOfElem(5);
  const double values[] = {0.5, 1.5, 1.7, 2.2, 9};
  for (int32_t i = 1; i <= 5; ++i) v0.SetVal(i, values[i - 1]);
  const TVector& v = v0;
  TIntVector histo;
  // Each output starts at -1, so the test can see that every one is written.
  int32_t under = -1, over = -1, maxCnt = -1;
  // Bins of width 1 from 0 to 2 give three counts: 0.5 goes to the first bin, 1.5 and 1.7 to the
  // second, 2.2 to the third, and 9 goes over. The largest count, 2, goes to maxCnt.
  ASSERT_TRUE(v.Histogram(1, 5, 0, 2, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 2);
  // A bin width of 0 is refused.
  EXPECT_FALSE(v.Histogram(1, 5, 0, 2, 0, &histo, under, over, maxCnt));

  TIntVector iv0;
  iv0.SetNrOfElem(4);
  const int32_t ints[] = {1, 1, 3, -2};
  for (int32_t i = 1; i <= 4; ++i) iv0.SetVal(i, ints[i - 1]);
  const TIntVector& iv = iv0;
  // For integers, bins 0 to 3 give four counts: the two 1s, the 3, and -2 counted under.
  ASSERT_TRUE(iv.Histogram(1, 4, 0, 3, 1, &histo, under, over, maxCnt));
  EXPECT_EQ(Elems(histo), (std::vector<double>{0, 2, 0, 1}));
  EXPECT_EQ(under, 1);
  // Taking the histogram leaves the source vector unchanged.
  EXPECT_EQ(Elems(iv), (std::vector<double>{1, 1, 3, -2}));
}

// x = 1..4 and y = 2x: covariances by hand, correlation 1.
TEST(ConstInterface, DataTableCovarianceOfConstTable) {
  TDataTable t0;
  // 2 columns and 4 rows: x = 1..4 in column 1 and y = 2x in column 2.
  t0.Resize(2, 4);
  for (int32_t r = 1; r <= 4; ++r) {
    t0.SetElem(1, r, r);
    t0.SetElem(2, r, 2 * r);
  }
  const TDataTable& t = t0;
  TMatrix cov;
  cov.Resize(2, 2);
  ASSERT_TRUE(t.CalcCovar(&cov, 1, 2, 1, 4, 1));
  // The deviations of x are ±0.5 and ±1.5, whose squares sum to 5; divided by n - 1 = 3 that is
  // 5/3. Doubling y doubles the covariance to 10/3 and quadruples its variance to 20/3.
  EXPECT_NEAR(cov.GetVal(1, 1), 5.0 / 3, 1e-12);
  EXPECT_NEAR(cov.GetVal(2, 1), 10.0 / 3, 1e-12);
  EXPECT_NEAR(cov.GetVal(1, 2), 10.0 / 3, 1e-12);
  EXPECT_NEAR(cov.GetVal(2, 2), 20.0 / 3, 1e-12);
  // Mode 2 returns correlations, which are exactly 1 for the linear pair.
  ASSERT_TRUE(t.CalcCovar(&cov, 1, 2, 1, 4, 2));
  EXPECT_NEAR(cov.GetVal(2, 1), 1, 1e-12);
  EXPECT_FALSE(t.CalcCovar(&cov, 1, 3, 1, 4, 1));  // a column outside the table
  // A null output matrix is refused.
  EXPECT_FALSE(t.CalcCovar(nullptr, 1, 2, 1, 4, 1));
}

// y = 2x + 1 exactly, then the points of a circle of radius 2 about (1, -1).
TEST(ConstInterface, FitsOfConstCurveFit) {
  TCurveFit fit0;
  // The pairs are (0, 1), (1, 3) … (4, 9), all on y = 2x + 1.
  for (int32_t i = 0; i < 5; ++i) fit0.EnterStatValue(i, 2 * i + 1);
  const TCurveFit& fit = fit0;
  double k, d, q;
  fit.CalcLinFit(k, d, q);
  EXPECT_NEAR(k, 2, 1e-12);
  EXPECT_NEAR(d, 1, 1e-12);
  EXPECT_NEAR(q, 1, 1e-12);
  std::vector<double> coeffs;
  bool nearSingular = true;
  // Coefficients come lowest order first: coeffs[0] is the intercept and coeffs[1] the slope.
  ASSERT_TRUE(fit.CalcPolyFit(1, coeffs, q, nearSingular));
  ASSERT_GE(coeffs.size(), 2u);
  EXPECT_NEAR(coeffs[0], 1, 1e-9);
  EXPECT_NEAR(coeffs[1], 2, 1e-9);

  TCurveFit circle0;
  // The four points (1 ± 2, -1) and (1, -1 ± 2) all lie at distance 2 from (1, -1).
  circle0.EnterStatValue(3, -1);
  circle0.EnterStatValue(1, 1);
  circle0.EnterStatValue(-1, -1);
  circle0.EnterStatValue(1, -3);
  const TCurveFit& circle = circle0;
  double radius, cx, cy;
  circle.CalcCircleFit(radius, cx, cy);
  EXPECT_NEAR(radius, 2, 1e-12);
  EXPECT_NEAR(cx, 1, 1e-12);
  EXPECT_NEAR(cy, -1, 1e-12);
}
