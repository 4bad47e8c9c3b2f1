// TMatrix: statistics, order statistics, histogram, transformations, search, sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "platform/plat_exceptions.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_matrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// A matrix of the given columns.
void SetColumns(TMatrix& m, const std::vector<std::vector<double>>& cols) {
  // Each inner list is one column, top to bottom; the row count is taken from the first column's
  // length, so each caller here passes columns of equal length.
  m.Resize(static_cast<int>(cols.size()), static_cast<int>(cols[0].size()));
  // Cells are addressed from 1, column before row, hence the +1 on both indices.
  for (size_t c = 0; c < cols.size(); ++c)
    for (size_t r = 0; r < cols[c].size(); ++r) m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), cols[c][r]);
}

// One column of values.
void SetColumn(TMatrix& m, const std::vector<double>& values) { SetColumns(m, {values}); }

}  // namespace

TEST(MatrixStats, CountsSumsTraceAndDichotomize) {
  TMatrix m;
  SetColumns(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // With every window bound 0 the whole matrix counts; the range 2 to 5 includes both ends,
  // matching 2, 3, 4 and 5 among the cells 1 to 9.
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 2, 5), 4);
  // Columns 2 to 3 of row 1 hold 4 and 7, both inside 0 to 100.
  EXPECT_EQ(m.CountValues(2, 3, 1, 1, 0, 100), 2);  // (LowCol, HighCol, LowRow, HighRow)
  // Sum takes its window as two (column, row) corners: (2, 1) to (3, 2) covers columns 2 and 3,
  // rows 1 and 2.
  EXPECT_EQ(m.Sum(2, 1, 3, 2), 4 + 5 + 7 + 8);      // corner to corner
  EXPECT_EQ(m.Trace(), 15);
  // Resize keeps the overlapping cells, so the columns now hold 1,2 / 4,5 / 7,8, which the
  // Dichotomize checks below rely on; a matrix that is not square has trace 0 rather than 1 + 5.
  m.Resize(3, 2);
  EXPECT_EQ(m.Trace(), 0);
  Qel_qelbase::TBool2DArray b;
  // Dichotomize returns the number of cells above the threshold (5, 7 and 8 here) and fills b
  // indexed [column - 1][row - 1], so b[1] is column 2: 4 false, 5 true.
  EXPECT_EQ(m.Dichotomize(4.5, b), 3);
  ASSERT_EQ(b.size(), 3u);
  ASSERT_EQ(b[0].size(), 2u);
  EXPECT_FALSE(b[1][0]);
  EXPECT_TRUE(b[1][1]);
}

// The result must come from the cells even when every cell lies outside the start values of plus
// or minus 1.7e38, on either side.
TEST(MatrixStats, MinMaxStartsFromTheFirstCell) {
  TMatrix m;
  SetColumn(m, {2e39, 1e39, 3e39});  // all beyond the start values 1.7e38
  double lo, hi;
  m.MinMax(0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, 1e39);
  EXPECT_EQ(hi, 3e39);
  SetColumn(m, {-5e300, -1e300});
  m.MinMax(0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, -5e300);
  EXPECT_EQ(hi, -1e300);

  // With no cells the start values come back unchanged, lo above hi.
  m.Resize(0, 4);
  m.MinMax(0, 0, 0, 0, lo, hi);
  EXPECT_FLOAT_EQ(lo, 1.7e38);
  EXPECT_FLOAT_EQ(hi, -1.7e38);
}

TEST(MatrixStats, MeanVarRules) {
  TMatrix m;
  double mean, var;
  SetColumn(m, {2, 4});
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 3);
  EXPECT_EQ(var, 1);  // fewer than 3 cells
  SetColumns(m, {{1, 2}, {3, 9}});
  // The corners (1, 1) to (2, 1) give row 1 across both columns.
  m.MeanVar(1, 1, 2, 1, mean, var);  // row 1: 1, 3
  EXPECT_EQ(mean, 2);
  SetColumn(m, {1, 2, 3});
  // For three cells the variance is the sample one: 1, 2, 3 give squared deviations 1 + 0 + 1 over
  // n - 1 = 2, hence 1.
  m.MeanVar(0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
  // A column with no rows leaves nothing to average, and the call throws rather than returning a
  // value.
  m.Resize(1, 0);
  EXPECT_THROW(m.MeanVar(0, 0, 0, 0, mean, var), plat::EInvalidOp);
}

TEST(MatrixStats, GeometricAndHarmonicMeans) {
  TMatrix m;
  // The name set here is quoted in the error messages below.
  m.SetName("G");
  SetColumns(m, {{1, 4}, {2, 8}});
  EXPECT_DOUBLE_EQ(m.GeometricMean(0, 0, 0, 0), std::sqrt(8.0));  // (1 * 4 * 2 * 8)^(1/4)
  EXPECT_DOUBLE_EQ(m.HarmonicMean(0, 0, 0, 0), 4 / (1 + 0.25 + 0.5 + 0.125));
  // A zero cell makes the product, and so the geometric mean, 0, while its reciprocal has no
  // value, so HarmonicMean throws.
  m.SetVal(2, 1, 0);
  EXPECT_EQ(m.GeometricMean(0, 0, 0, 0), 0);
  try {
    m.HarmonicMean(0, 0, 0, 0);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": negative or zero argument passed to HarmonicMean");
  }
  // Cell (2, 1) is still 0; a negative cell makes GeometricMean throw even so.
  m.SetVal(2, 2, -1);
  try {
    m.GeometricMean(0, 0, 0, 0);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": negative argument passed to GeometricMean");
  }
}

TEST(MatrixStats, SkewnessAndKurtosis) {
  TMatrix m;
  SetColumns(m, {{1, 2, 3}, {4, 10, 0}});
  double s, k;
  m.SkewKurt(1, 1, 2, 2, s, k);  // window of 1, 2, 4, 10: n below 5 but the moments still count
  EXPECT_GT(s, 0);
  m.Resize(1, 5);
  SetColumn(m, {1, 2, 3, 4, 10});
  // Mean 4, deviations -3, -2, -1, 0, 6; their cubes sum to 180 and fourth powers to 1394.
  // Dividing by n = 5 and by powers of the sample deviation sqrt(50 / 4) gives 36 / 44.19 = 0.8146
  // and 278.8 / 156.25 - 3 = -1.21568.
  m.SkewKurt(0, 0, 0, 0, s, k);
  EXPECT_NEAR(s, 0.8145870119269027, 1e-14);
  EXPECT_NEAR(k, -1.21568, 1e-13);
  // The sample forms: with m2 = 10, g1 = 36 / 10^1.5 = 1.138 scaled by sqrt(5 * 4) / 3 gives
  // 1.697; g2 = 278.8 / 100 - 3 = -0.212 gives (6 * g2 + 6) * 4 / (3 * 2) = 3.152.
  m.SkewKurtSample(0, 0, 0, 0, s, k);
  EXPECT_NEAR(s, 1.697056274847714, 1e-13);
  EXPECT_NEAR(k, 3.152, 1e-12);
  // Column 1 rows 1 to 3 holds 1, 2, 3: three cells, where the kurtosis correction's n - 3 is 0;
  // both results are 0.
  m.SkewKurtSample(1, 1, 1, 3, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);
  // A constant column has deviation 0; both come out 0 instead of a division by zero.
  SetColumn(m, {3, 3, 3, 3});
  m.SkewKurt(0, 0, 0, 0, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);
}

TEST(MatrixStats, Correlate) {
  TMatrix a, b;
  a.SetName("A");
  SetColumns(a, {{1, 2}, {3, 5}});
  // b is a copy, so the correlation is 1; scaling by -2 keeps the linear relation but flips its
  // sign, giving -1.
  b.Assign(&a);
  EXPECT_DOUBLE_EQ(a.Correlate(&b), 1);
  b.SMult(-2);
  EXPECT_DOUBLE_EQ(a.Correlate(&b), -1);
  // A size mismatch throws with the component name, unlike the three-cell shortfall below, which
  // returns 0.
  b.Resize(2, 3);
  try {
    a.Correlate(&b);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"A\": matrices do not match");
  }
  a.Resize(1, 2);
  b.Resize(1, 2);
  EXPECT_EQ(a.Correlate(&b), 0);  // fewer than 3 cells
  EXPECT_THROW(a.Correlate(nullptr), EQELMatrixError);
}

TEST(MatrixStats, Quartiles) {
  TMatrix m;
  double q1, q2, q3;
  // Cells in column order are 4, 1, 3, 2, sorted 1, 2, 3, 4. The results fit interpolation at
  // position (n + 1) * p: 1.25, 2.5 and 3.75 land exactly there.
  SetColumns(m, {{4, 1}, {3, 2}});
  EXPECT_TRUE(m.Quartiles(0, 0, 0, 0, q1, q2, q3));
  EXPECT_EQ(q1, 1.25);
  EXPECT_EQ(q2, 2.5);
  EXPECT_EQ(q3, 3.75);
  // The corners (2, 1) to (2, 1) give the single cell 3, which every quartile returns.
  EXPECT_TRUE(m.Quartiles(2, 1, 2, 1, q1, q2, q3));
  EXPECT_EQ(q1, 3);
  EXPECT_EQ(q3, 3);
  // For 4 and 3, positions 0.75 and 2.25 fall outside 1..2 and clamp to the ends, giving 3 and 4.
  EXPECT_TRUE(m.Quartiles(1, 1, 2, 1, q1, q2, q3));  // 4 and 3
  EXPECT_EQ(q1, 3);
  EXPECT_EQ(q2, 3.5);
  EXPECT_EQ(q3, 4);
}

TEST(MatrixStats, PercentileRankRoundsFromNMinusOne) {
  TMatrix m;
  struct Case {
    std::vector<double> values;
    double prob, expected;
  };
  // The rank is round(prob / 100 * (n - 1)) into the sorted values, counted from 0: 3 values at 50
  // give rank 1, value 2; -5 and 250 give the smallest and the largest.
  const std::vector<Case> cases = {
      {{3, 1, 2}, 0, 1},     {{3, 1, 2}, 50, 2},          {{3, 1, 2}, 100, 3},
      {{3, 1, 2}, -5, 1},    {{3, 1, 2}, 250, 3},         {{4, 1, 3, 2}, 50, 3},  // rank round(1.5) = 2
      {{4, 1, 3, 2}, 49, 2}, {{6, 5, 4, 3, 2, 1}, 50, 3},                         // rank round(2.5) = 2, halves to even
      {{7}, 30, 7},
  };
  for (const Case& k : cases) {
    SetColumn(m, k.values);
    EXPECT_EQ(m.Percentile(k.prob, 0, 0, 0, 0), k.expected) << k.values.size() << " values, " << k.prob;
  }
  SetColumns(m, {{9, 9}, {1, 5}});
  // The corners (2, 1) to (2, 2) give column 2, values 1 and 5; percentile 0 takes the smaller.
  EXPECT_EQ(m.Percentile(0, 2, 1, 2, 2), 1);  // the window only
  // A NaN probability passes through as NaN; with no cells below the result is 0.
  EXPECT_TRUE(std::isnan(m.Percentile(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0)));
  m.Resize(0, 3);
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0), 0);
}

TEST(MatrixStats, SampledPercentile) {
  TMatrix m;
  m.SetName("S");
  m.Resize(20, 20);
  for (int c = 1; c <= 20; ++c)
    for (int r = 1; r <= 20; ++r) m.SetVal(c, r, c * 100 + r);
  // A sample size of 0 means no sampling; window (3, 3) to (5, 6) holds 3 * 4 = 12 cells, so a
  // sample of 12 or more takes them all and matches the exact value.
  for (double p : {0.0, 37.0, 100.0}) {
    EXPECT_EQ(m.Percentile(p, 0, 0, 0, 0, 0), m.Percentile(p, 0, 0, 0, 0));
    EXPECT_EQ(m.Percentile(p, 3, 3, 5, 6, 12), m.Percentile(p, 3, 3, 5, 6));  // sample >= window
  }
  // The sampled value is one of the cells, so it lies between the smallest 101 and the largest
  // 2020.
  const double sampled = m.Percentile(100, 0, 0, 0, 0, 50);
  EXPECT_GE(sampled, 101);
  EXPECT_LE(sampled, 2020);
  EXPECT_THROW(m.Percentile(50, 0, 0, 0, 0, -1), EQELMatrixError);

  m.Fill(0);
  m.Fill(1, 4, 0, 0, 5);  // a fifth of the cells 5, the rest 0
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 100), 0);
}

TEST(MatrixStats, HistogramCountsEveryCell) {
  TMatrix m;
  m.SetName("H");
  SetColumn(m, {0.5, 1.5, 9.99, 10, -0.5, 3});
  TIntVector h;
  int under, over, maxCnt;
  // From low 0 with width 1 the bins are [0, 1) up to [9, 10): 10 bins, so 9.99 fills bin 10 while
  // 10 is overflow and -0.5 underflow.
  EXPECT_TRUE(m.Histogram(0, 0, 0, 0, 0, 9, 1, &h, under, over, maxCnt));
  ASSERT_EQ(h.NrOfElem(), 10);
  EXPECT_EQ(h.GetVal(1), 1);
  EXPECT_EQ(h.GetVal(10), 1);
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxCnt, 1);

  // A bin count rounded down leaves values past the last bin: they count as overflow.
  SetColumn(m, {0.5, 2.5, 3.2, 3.5, 0.7});
  // (2.4 - 0) / 1 rounds down to 2, and the bins number one more, 3, ending at 3: 0.5 and 0.7
  // share bin 1, 2.5 is bin 3, 3.2 and 3.5 overflow.
  EXPECT_TRUE(m.Histogram(0, 0, 0, 0, 0, 2.4, 1, &h, under, over, maxCnt));
  ASSERT_EQ(h.NrOfElem(), 3);
  EXPECT_EQ(h.GetVal(1), 2);
  EXPECT_EQ(h.GetVal(3), 1);
  EXPECT_EQ(over, 2);
  EXPECT_EQ(maxCnt, 2);

  // Refusals change nothing.
  for (double width : {0.0, -1.0, 0.0199}) {
    under = over = maxCnt = -7;
    EXPECT_FALSE(m.Histogram(0, 0, 0, 0, 0, 10, width, &h, under, over, maxCnt)) << width;
    EXPECT_EQ(h.NrOfElem(), 3);
    EXPECT_EQ(under, -7);
  }
  EXPECT_FALSE(m.Histogram(0, 0, 0, 0, 0, std::numeric_limits<double>::infinity(), 1, &h, under, over, maxCnt));
  // A missing vector throws instead of returning false like the refusals above.
  EXPECT_THROW(m.Histogram(0, 0, 0, 0, 0, 9, 1, nullptr, under, over, maxCnt), EQELMatrixError);
}

TEST(MatrixStats, MeanVectorsCentringAndScaling) {
  TMatrix m;
  SetColumns(m, {{1, 2, 3}, {10, 20, 60}});
  TVector means, sds;
  // dimX gives one mean per column: (10 + 20 + 60) / 3 = 30 for column 2.
  m.MeanVec(Qel_qelbase::dimX, &means);
  ASSERT_EQ(means.NrOfElem(), 2);
  EXPECT_EQ(means.GetVal(2), 30);
  // dimY gives one per row: row 3 holds 3 and 60, mean 31.5.
  m.MeanVec(Qel_qelbase::dimY, &means);
  ASSERT_EQ(means.NrOfElem(), 3);
  EXPECT_EQ(means.GetVal(3), 31.5);

  TMatrix c;
  c.Assign(&m);
  int events = 0;
  c.OnChange = [&](plat::TObject*) { ++events; };
  // The vector, 3 long from the row means, comes back sized to the 2 columns; the whole centring
  // fires one change event.
  c.MeanCenterColumns(&means);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(means.NrOfElem(), 2);
  EXPECT_EQ(means.GetVal(1), 2);
  EXPECT_EQ(c.GetVal(1, 1), -1);
  EXPECT_EQ(c.GetVal(2, 3), 30);
  c.Assign(&m);
  // A null vector is accepted; row 1 holds 1 and 10, mean 5.5, so 1 becomes -4.5.
  c.MeanCenterRows(nullptr);
  EXPECT_EQ(c.GetVal(1, 1), -4.5);

  c.Assign(&m);
  means.Resize(2);
  sds.Resize(2);
  // Column 1 (1, 2, 3) has mean 2 and sample deviation 1, so 3 maps to 1.
  c.StandardizeColumns(&means, &sds);
  EXPECT_EQ(sds.GetVal(1), 1);
  EXPECT_EQ(c.GetVal(1, 3), 1);
  EXPECT_NEAR(c.Sum(2, 1, 2, 3), 0, 1e-12);
  c.Assign(&m);
  c.StandardizeRows(nullptr, nullptr);  // two cells a row: variance 1 by definition
  EXPECT_EQ(c.GetVal(1, 1), 1 - 5.5);

  c.Assign(&m);
  TVector med, diff;
  med.Resize(2);
  diff.Resize(2);
  // The expected cells fit (value - median) / diff, with diff the distance from the median to the
  // given percentile: column 2 is 10, 20, 60, percentile 0 is 10, so diff is 10 and 60 maps to (60
  // - 20) / 10 = 4.
  c.QNormalizeColumns(0, &med, &diff);
  EXPECT_EQ(med.GetVal(2), 20);
  EXPECT_EQ(diff.GetVal(2), 10);
  EXPECT_EQ(c.GetVal(2, 3), 4);
  c.Assign(&m);
  c.QNormalizeRows(100, nullptr, nullptr);  // two cells: the median is the smaller (rank round(0.5) = 0)
  // Row 3 holds 3 and 60: median 3, percentile 100 is 60, diff 57, so the cells become 0 and 1.
  EXPECT_EQ(c.GetVal(1, 3), 0);
  EXPECT_EQ(c.GetVal(2, 3), 1);
}

// The column (1, 2, 3, 5) moved far out: MeanVar's sum of squares overflowed from 1e160 on
// (a NaN deviation, the column left raw) and underflowed below 1e-150 (deviation 0, the
// column left raw). The deviation is right wherever it is a finite Double; the standardised
// cells are those at 1, bit for bit where the scale is a power of two.
TEST(MatrixStats, StandardizingHoldsAtEveryScale) {
  const std::vector<double> base = {1, 2, 3, 5};
  // Sample deviation of 1, 2, 3, 5: mean 2.75, squared deviations sum to 8.75, over 3 gives
  // 2.9167, root 1.7078.
  const double sd1 = 1.707825127659933;
  TMatrix at1;
  SetColumn(at1, base);
  TVector m1, s1;
  m1.Resize(1), s1.Resize(1);
  at1.StandardizeColumns(&m1, &s1);
  EXPECT_NEAR(s1.GetVal(1), sd1, 4e-16);
  for (double scale :
       {1e160, -1e160, 1e-170, 1e150, 1e-150, 1e300, 1e-300, 0x1p600, 0x1p-600, 0x1p1020, 0x1p-1020, 0x1p-1070}) {
    std::vector<double> col = base;
    for (double& v : col) v *= scale;
    TMatrix m, r;
    SetColumn(m, col);
    // The same values as one row of four columns, so StandardizeRows must agree with
    // StandardizeColumns.
    SetColumns(r, {{col[0]}, {col[1]}, {col[2]}, {col[3]}});
    TVector mean, sd, rowMean, rowSd;
    mean.Resize(1), sd.Resize(1), rowMean.Resize(1), rowSd.Resize(1);
    m.StandardizeColumns(&mean, &sd);
    r.StandardizeRows(&rowMean, &rowSd);
    int e = 0;
    // frexp gives a fraction of magnitude 0.5 only for a power of two, which scales every value
    // exactly, so results must match the unscaled ones bit for bit; the subnormal 0x1p-1070 counts
    // too.
    const bool power = std::fabs(std::frexp(scale, &e)) == 0.5;
    if (power) {
      EXPECT_EQ(sd.GetVal(1), s1.GetVal(1) * std::fabs(scale)) << scale;
      EXPECT_EQ(mean.GetVal(1), m1.GetVal(1) * scale) << scale;
    } else {
      EXPECT_NEAR(sd.GetVal(1) / std::fabs(scale), sd1, 1e-15) << scale;
      EXPECT_NEAR(mean.GetVal(1) / scale, 2.75, 1e-15) << scale;
    }
    EXPECT_EQ(rowSd.GetVal(1), sd.GetVal(1)) << scale;
    for (int i = 1; i <= 4; ++i) {
      // A negative scale puts each value on the other side of the mean while the deviation stays
      // positive, so the standardised cells change sign.
      const double want = at1.GetVal(1, i) * (scale < 0 ? -1 : 1);
      if (power)
        EXPECT_EQ(m.GetVal(1, i), want) << scale << " #" << i;
      else
        EXPECT_NEAR(m.GetVal(1, i), want, 1e-15) << scale << " #" << i;
      EXPECT_EQ(r.GetVal(i, 1), m.GetVal(1, i)) << scale << " #" << i;
    }
  }
}

TEST(MatrixStats, EdgeVectors) {
  TMatrix m;
  SetColumns(m, {{1, 2, 3}, {4, 5, 9}});
  TVector v;
  // orHoriz gives one value per column, orVert one per row.
  m.EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopMean, &v);
  ASSERT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.GetVal(1), 2);
  EXPECT_EQ(v.GetVal(2), 6);
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopSum, &v);
  ASSERT_EQ(v.NrOfElem(), 3);
  EXPECT_EQ(v.GetVal(3), 12);
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopMax, &v);
  EXPECT_EQ(v.GetVal(3), 9);

  // Extremes beyond the start values 1.7e308 still come out.
  SetColumns(m, {{1.75e308, -1.75e308}, {1.78e308, -1.76e308}});
  // Row 1 holds 1.75e308 and 1.78e308, both above the 1.7e308 start for a minimum, so the minimum
  // must come from the cells; the row 2 maximum and column 2 minimum test the other side.
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopMin, &v);
  EXPECT_EQ(v.GetVal(1), 1.75e308);
  m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopMax, &v);
  EXPECT_EQ(v.GetVal(2), -1.75e308);
  m.EdgeVector(Qel_qelbase::orHoriz, Qel_qelbase::eopMin, &v);
  EXPECT_EQ(v.GetVal(2), -1.76e308);
  EXPECT_THROW(m.EdgeVector(Qel_qelbase::orVert, Qel_qelbase::eopMin, nullptr), EQELMatrixError);
}

TEST(MatrixStats, FindNearestCell) {
  TMatrix m;
  SetColumns(m, {{5, 1}, {3, 7}});
  int c, r;
  m.Find(0, 0, 0, 0, 2, c, r);  // 1 and 3 are equally near: the first in column order wins
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 2);
  m.Find(2, 2, 0, 0, 6.9, c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 2);
  // With no cells the position comes back as 0, 0.
  m.Resize(0, 2);
  m.Find(0, 0, 0, 0, 2, c, r);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
}

TEST(MatrixStats, FindInSortedColumn) {
  TMatrix m;
  // Column 1 ascends 1, 3, 5, 7 and column 2 descends. The expected rows fit the nearest value
  // with a tie going to the later row: 4 lies 1 from both 3 and 5 and gives row 3; values past
  // either end give the end row, and a column that does not exist gives 0.
  SetColumns(m, {{1, 3, 5, 7}, {7, 5, 3, 1}});
  for (auto [col, asc, value, row] : std::vector<std::tuple<int, bool, double, int>>{{1, true, 4, 3},
                                                                                     {1, true, 5, 3},
                                                                                     {1, true, 3.5, 2},
                                                                                     {1, true, -10, 1},
                                                                                     {1, true, 99, 4},
                                                                                     {2, false, 4, 3},
                                                                                     {2, false, 6.5, 1},
                                                                                     {3, true, 4, 0},
                                                                                     {0, true, 4, 0}}) {
    EXPECT_EQ(m.FindInSortedColumn(col, asc, value), row) << col << " " << value;
  }
}

TEST(MatrixStats, SortRowsExchangesWholeRowsWithEvents) {
  TMatrix m;
  SetColumns(m, {{3, 1, 2}, {30, 10, 20}, {300, 100, 200}});
  std::vector<std::tuple<int, int, int, int, int>> exchanges;
  m.OnSortExchange = [&](plat::TObject*, uint8_t what, int i1, int i2, int first, int last) {
    exchanges.emplace_back(what, i1, i2, first, last);
  };
  int events = 0;
  m.OnChange = [&](plat::TObject*) { ++events; };
  // Key column 1, ascending, whole matrix: every column's cells move with their row, and the whole
  // sort fires one change event however many exchanges it makes.
  m.SortRows(1, true, 0, 0, 0, 0);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(m.GetVal(1, r), r);
    EXPECT_EQ(m.GetVal(3, r), 100 * r);
  }
  ASSERT_FALSE(exchanges.empty());
  for (auto& [what, i1, i2, first, last] : exchanges) {
    EXPECT_EQ(what, 2);
    EXPECT_LT(i1, i2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
  }
  EXPECT_EQ(events, 1);

  // Key column outside the window: it moves along, the columns outside do not.
  SetColumns(m, {{3, 1, 2}, {30, 10, 20}, {300, 100, 200}});
  // Rows order by key 3, 2, 1, so column 3 becomes 300, 200, 100 while column 2 stays 30, 10, 20.
  m.SortRows(1, false, 3, 0, 3, 0);
  EXPECT_EQ(m.GetVal(1, 1), 3);
  EXPECT_EQ(m.GetVal(1, 3), 1);
  EXPECT_EQ(m.GetVal(2, 3), 20);
  EXPECT_EQ(m.GetVal(3, 3), 100);
  events = 0;
  m.SortRows(1, true, 0, 2, 0, 2);  // one row: nothing fires
  m.SortRows(4, true, 0, 0, 0, 0);  // no such key column
  EXPECT_EQ(events, 0);
}

TEST(MatrixStats, SortColsByARow) {
  TMatrix m;
  SetColumns(m, {{3, 30}, {1, 10}, {2, 20}, {0, 0}});
  std::vector<std::tuple<int, int, int>> exchanges;
  m.OnSortExchange = [&](plat::TObject*, uint8_t what, int, int, int first, int last) {
    exchanges.emplace_back(what, first, last);
  };
  // Key row 1 holds 3, 1, 2 in columns 1 to 3, which reorder to keys 1, 2, 3; row 2 and the key
  // row move with them while column 4 keeps its 0, 0.
  m.SortCols(1, true, 1, 2, 3, 2);  // columns 1..3 by row 1, which lies outside rows 2..2
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(m.GetVal(c, 1), c);
    EXPECT_EQ(m.GetVal(c, 2), 10 * c);
  }
  EXPECT_EQ(m.GetVal(4, 1), 0);
  ASSERT_FALSE(exchanges.empty());
  // The first exchange reports kind 1, where SortRows reported 2, and first and last are both 2,
  // the window's rows.
  EXPECT_EQ(exchanges[0], std::make_tuple(1, 2, 2));
}

TEST(MatrixStats, MirrorExchangeTranspose) {
  TMatrix m;
  SetColumns(m, {{1, 2, 3}, {4, 5, 6}});
  m.MirrorColumns();
  EXPECT_EQ(m.GetVal(1, 1), 4);
  // Column 1 now reads 6, 5, 4 and column 2 reads 3, 2, 1.
  m.MirrorRows();
  EXPECT_EQ(m.GetVal(1, 1), 6);
  EXPECT_EQ(m.GetVal(2, 3), 1);
  // Column 2 becomes 1, 2, 3.
  m.ExchangeRows(1, 3);
  EXPECT_EQ(m.GetVal(2, 1), 1);
  m.ExchangeColumns(1, 3);  // no column 3: nothing
  EXPECT_EQ(m.GetVal(1, 1), 4);

  // Across several tiles of the blocked copy.
  TMatrix big;
  big.Resize(70, 45);
  for (int c = 1; c <= 70; ++c)
    for (int r = 1; r <= 45; ++r) big.SetVal(c, r, c * 1000 + r);
  int events = 0;
  big.OnChange = [&](plat::TObject*) { ++events; };
  EXPECT_TRUE(big.Transpose());
  EXPECT_EQ(events, 1);
  ASSERT_EQ(big.NrOfColumns(), 45);
  ASSERT_EQ(big.NrOfRows(), 70);
  for (int c = 1; c <= 45; ++c)
    for (int r = 1; r <= 70; ++r) ASSERT_EQ(big.GetVal(c, r), r * 1000 + c);
}
