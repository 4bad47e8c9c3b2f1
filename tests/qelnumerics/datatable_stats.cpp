// The data table's statistics: cell filters by scale and state, moments and order
// statistics, transformations, covariance, contingency tables and summaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/qelnumerics/covar_helpers.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "qelnumerics/internal/moments.h"

using namespace Qel_datatable;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

// Fills column Col from row 1 with Values (the table grows as needed).
void SetColumn(TDataTable& t, int32_t Col, const std::vector<double>& Values) {
  if (t.NrOfColumns() < Col) t.SetNrOfColumns(Col);
  if (t.NrOfRows() < static_cast<int32_t>(Values.size())) t.SetNrOfRows(static_cast<int32_t>(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) t.SetElem(Col, static_cast<int32_t>(i) + 1, Values[i]);
}

// Four columns of four rows whose filters matter:
//   1 interval: 1, 2, 3, 100 with row 4 invalid (bit 0)
//   2 nominal:  1.4, 2, 2, 1       (never in the numeric statistics)
//   3 ratio:    4, 5, 6, 7  with row 1 marked A and row 2 marked B, row 3 empty
//   4 unknown:  50, 60, 70, 80
class DataTableStats : public ::testing::Test {
 protected:
  void SetUp() override {
    t.SetName("dt");
    SetColumn(t, 1, {1, 2, 3, 100});
    SetColumn(t, 2, {1.4, 2, 2, 1});
    SetColumn(t, 3, {4, 5, 6, 7});
    SetColumn(t, 4, {50, 60, 70, 80});
    t.SetCellState(1, 4, 0x01);
    t.SetMScaleType(2, stNominal);
    t.SetMScaleType(3, stRatio);
    t.SetMScaleType(4, stUnknown);
    t.SetCellState(3, 1, 0x40);
    t.SetCellState(3, 2, 0x80);
    t.SetCellState(3, 3, 0x02);
  }
  TDataTable t;
};

}  // namespace

TEST_F(DataTableStats, CountsFollowScaleAndStateFilters) {
  EXPECT_EQ(t.CountNumCells(0, 0, 0, 0), 6);     // 3 of column 1, 3 of column 3
  EXPECT_EQ(t.CountValidCells(0, 0, 0, 0), 14);  // every column, two cells out
  EXPECT_EQ(t.CountEmptyCells(0, 0, 0, 0), 1);
  EXPECT_EQ(t.CountNumCells(3, 2, 1, 1), 4);  // reversed column range
  t.SetIsImputed(4, 4, true);
  t.SetCellState(1, 1, 0x21);
  EXPECT_EQ(t.CountImputedCells(0, 0, 0, 0), 2);
  EXPECT_EQ(t.CountImputedCells(4, 0, 4, 0), 1);
}

TEST_F(DataTableStats, SumsAndMeansOfNumberCellsOfNumericColumns) {
  int32_t n = -1;
  EXPECT_EQ(t.SumOfNumCells(0, 0, 0, 0, n), 1 + 2 + 3 + 4 + 5 + 7);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(t.SumOfSquaredNumCells(1, 0, 1, 0, n), 14);
  EXPECT_EQ(n, 3);
  double mean, var;
  EXPECT_EQ(t.MeanVarOfNumCells(1, 0, 1, 0, mean, var), 3);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(var, 1);
  // Nothing usable: zeros and the neutral variance.
  EXPECT_EQ(t.MeanVarOfNumCells(2, 0, 2, 0, mean, var), 0);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(var, 1);
  EXPECT_EQ(t.SumOfNumCells(4, 1, 4, 4, n), 0);
  EXPECT_EQ(n, 0);
}

TEST(DataTableMeanVar, VarianceRuleForSmallCounts) {
  struct {
    std::vector<double> values;
    double mean, variance;
  } cases[] = {{{1, 3}, 2, 1}, {{1, 2, 3}, 2, 1}, {{1, 3, 5}, 3, 4}, {{7}, 7, 1}, {{5, 5, 5}, 5, 0}};
  for (const auto& c : cases) {
    TDataTable t;
    SetColumn(t, 1, c.values);
    double mean, var;
    EXPECT_EQ(t.MeanVarOfNumCells(0, 0, 0, 0, mean, var), static_cast<int32_t>(c.values.size()));
    EXPECT_DOUBLE_EQ(mean, c.mean);
    EXPECT_DOUBLE_EQ(var, c.variance);
  }
}

TEST(DataTableMeanVar, RunsOfCellsGiveTheBitsOfCellByCellSums) {
  // Cells left out (empty, invalid, unmarked) break the runs at every offset from the
  // eight-state scan; a large mean shows whether the shift is the first cell taken.
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> spread(-1, 1);
  std::uniform_int_distribution<int> pick(0, 15);
  const int32_t rows = 203;
  TDataTable t;
  t.SetNrOfColumns(3);
  t.SetNrOfRows(rows);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= rows; ++r) {
      t.SetElem(c, r, 1e7 + std::ldexp(spread(rng), c * 4 - 8));
      const int k = pick(rng);
      if (c > 1) t.SetCellState(c, r, k == 0 ? 0x01 : k == 1 ? 0x02 : k < 8 ? 0x40 : 0x00);
    }
  for (int32_t r = 9; r <= 17; ++r) t.SetCellState(3, r, 0x02);  // a gap longer than a word
  struct TWindow {
    int32_t lowCol, lowRow, highCol, highRow;
  } windows[] = {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {0, 0, 0, 0}, {2, 3, 3, 200}, {3, 10, 3, 10}};
  for (const auto& w : windows)
    for (int marked = 0; marked < 2; ++marked) {
      qelnumerics_internal::TShiftedSums want;
      for (int32_t c = std::max(w.lowCol, 1); c <= (w.highCol ? w.highCol : 3); ++c)
        for (int32_t r = std::max(w.lowRow, 1); r <= (w.highRow ? w.highRow : rows); ++r) {
          const uint8_t st = t.GetCellState(c, r);
          if ((st & 3) == 0 && (!marked || (st & 0x40))) want.Add(t.GetElem(c, r));
        }
      double mean = 0, var = 0;
      const int32_t n = marked ? t.MeanVarOfMarkedCells(w.lowCol, w.lowRow, w.highCol, w.highRow, 0x40, mean, var)
                               : t.MeanVarOfNumCells(w.lowCol, w.lowRow, w.highCol, w.highRow, mean, var);
      EXPECT_EQ(n, want.n) << w.lowCol << " " << w.lowRow << " " << marked;
      const double wm = want.Mean(), wv = want.Variance();
      EXPECT_EQ(std::memcmp(&mean, &wm, sizeof mean), 0) << w.lowCol << " " << w.lowRow << " " << marked;
      EXPECT_EQ(std::memcmp(&var, &wv, sizeof var), 0) << w.lowCol << " " << w.lowRow << " " << marked;
    }
}

TEST_F(DataTableStats, MarkedCellsShareBitsTwoToSeven) {
  struct {
    uint8_t mask;
    double sum;
    int32_t n;
  } cases[] = {{0x40, 4, 1}, {0xC0, 9, 2}, {0x80, 5, 1}, {0x03, 0, 0}, {0xFF, 9, 2}};
  for (const auto& c : cases) {
    int32_t n = -1;
    EXPECT_EQ(t.SumOfMarkedCells(0, 0, 0, 0, c.mask, n), c.sum) << int(c.mask);
    EXPECT_EQ(n, c.n) << int(c.mask);
  }
  int32_t n;
  EXPECT_EQ(t.SumOfSquaredMarkedCells(0, 0, 0, 0, 0xC0, n), 16 + 25);
  double mean, var;
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, 0xC0, mean, var), 2);
  EXPECT_EQ(mean, 4.5);
  // A marked cell of a nominal column counts for the extremes only.
  t.SetCellState(2, 1, 0x40);
  double lo, hi;
  EXPECT_EQ(t.MinMaxOfMarkedCells(0, 0, 0, 0, 0x40, lo, hi), 2);
  EXPECT_EQ(lo, 1.4);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(t.SumOfMarkedCells(0, 0, 0, 0, 0x40, n), 4);
}

TEST_F(DataTableStats, Extremes) {
  double lo, hi;
  EXPECT_EQ(t.MinMaxOfNumCells(0, 0, 0, 0, lo, hi), 6);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 7);
  // Every column, nominal values rounded (1.4 reads 1).
  EXPECT_EQ(t.MinMaxOfValidCells(2, 0, 4, 0, lo, hi), 11);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 80);
  // No usable cell: the start values.
  EXPECT_EQ(t.MinMaxOfNumCells(2, 0, 2, 0, lo, hi), 0);
  EXPECT_EQ(lo, 1.7e38);
  EXPECT_EQ(hi, -1.7e38);
  // Values beyond the start values are found all the same.
  t.SetElem(1, 1, 1e300);
  t.SetElem(1, 2, 2e300);
  t.SetElem(1, 3, 3e300);
  EXPECT_EQ(t.MinMaxOfNumCells(1, 0, 1, 0, lo, hi), 3);
  EXPECT_EQ(lo, 1e300);
  EXPECT_EQ(hi, 3e300);
  // A NaN in a number cell is counted but bends neither extreme, wherever it stands.
  t.SetElem(1, 1, std::nan(""));
  EXPECT_EQ(t.MinMaxOfNumCells(1, 0, 1, 0, lo, hi), 3);
  EXPECT_EQ(lo, 2e300);
  EXPECT_EQ(hi, 3e300);
}

TEST(DataTableMeans, GeometricAndHarmonic) {
  TDataTable t;
  t.SetName("g");
  int32_t n;
  SetColumn(t, 1, {1, 4, 16});
  EXPECT_NEAR(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 4, 1e-12);
  EXPECT_EQ(n, 3);
  EXPECT_NEAR(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 3 / (1 + 0.25 + 0.0625), 1e-12);

  SetColumn(t, 1, {1, 0, 4});
  EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0);
  EXPECT_EQ(n, 2);
  try {
    t.HarmonicMeanOfNumCells(0, 0, 0, 0, n);
    FAIL() << "no exception";
  } catch (const Qel_matrix::EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"g\": negative or zero argument passed to HarmonicMean");
  }
  SetColumn(t, 1, {1, -1, 4});
  try {
    t.GeometricMeanOfNumCells(0, 0, 0, 0, n);
    FAIL() << "no exception";
  } catch (const Qel_matrix::EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"g\": negative argument passed to GeometricMean");
  }
  // The offending cell made invalid: no longer read.
  t.SetCellState(1, 2, 0x01);
  EXPECT_NEAR(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 2, 1e-12);
  // Nothing usable gives 0 rather than a division by zero.
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0);
  EXPECT_EQ(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 0);
  EXPECT_EQ(n, 0);
}

TEST(DataTableOrderStatistics, Quartiles) {
  struct {
    std::vector<double> values;
    double q1, q2, q3;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7}, 2, 4, 6},
      {{3, 1, 2}, 1, 2, 3},  // Q3 reaches x[n], never below Q2
      {{4, 1}, 1, 2.5, 4},
      {{1, 2, 3, 4}, 1.25, 2.5, 3.75},
      {{9}, 9, 9, 9},
  };
  for (const auto& c : cases) {
    TDataTable t;
    SetColumn(t, 1, c.values);
    double q1, q2, q3;
    int32_t n = -1;
    EXPECT_TRUE(t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));
    EXPECT_EQ(n, static_cast<int32_t>(c.values.size()));
    EXPECT_DOUBLE_EQ(q1, c.q1);
    EXPECT_DOUBLE_EQ(q2, c.q2);
    EXPECT_DOUBLE_EQ(q3, c.q3);
  }
}

TEST_F(DataTableStats, OrderStatisticsUseOnlySelectedCells) {
  double q1, q2, q3;
  int32_t n;
  EXPECT_TRUE(t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));  // 1 2 3 4 5 7
  EXPECT_EQ(n, 6);
  EXPECT_DOUBLE_EQ(q2, 3.5);
  EXPECT_TRUE(t.QuartilesOfMarkedCells(0, 0, 0, 0, q1, q2, q3, 0xC0, n));  // 4 5
  EXPECT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(q2, 4.5);
  EXPECT_TRUE(t.QuartilesOfNumCells(2, 0, 2, 0, q1, q2, q3, n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(q1, 0);
  EXPECT_EQ(q3, 0);
  EXPECT_DOUBLE_EQ(t.PercentileOfMarkedCells(50, 0, 0, 0, 0, 0x80, n), 5);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.PercentileOfMarkedCells(50, 0, 0, 0, 0, 0x08, n), 0);
  EXPECT_EQ(n, 0);
}

TEST(DataTableOrderStatistics, Percentiles) {
  TDataTable t;
  SetColumn(t, 1, {4, 2, 3, 1});
  struct {
    double prob, expected;
  } cases[] = {{50, 2.5}, {150, 4}, {100, 4}, {-5, 1}, {0, 1}, {25, 1.75}};
  for (const auto& c : cases) {
    int32_t n = -1;
    EXPECT_DOUBLE_EQ(t.PercentileOfNumCells(c.prob, 0, 0, 0, 0, n), c.expected) << c.prob;
    EXPECT_EQ(n, 4);
  }
  int32_t n;
  EXPECT_TRUE(std::isnan(t.PercentileOfNumCells(std::nan(""), 0, 0, 0, 0, n)));
}

TEST_F(DataTableStats, CopyCellsToVector) {
  TVector v;
  // Marks only: the two marked cells of column 3.
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 0xC0, &v), 2);
  ASSERT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.GetVal(1), 4);
  EXPECT_EQ(v.GetVal(2), 5);
  // 255: every number cell of every column, column by column.
  EXPECT_EQ(t.CopyCellsToVector(1, 1, 2, 4, 255, &v), 7);
  ASSERT_EQ(v.NrOfElem(), 7);
  const double expected[] = {1, 2, 3, 1.4, 2, 2, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(v.GetVal(i + 1), expected[i]) << i;
  // None qualifies: the vector takes the size of the range.
  EXPECT_EQ(t.CopyCellsToVector(1, 1, 2, 3, 0x10, &v), 0);
  EXPECT_EQ(v.NrOfElem(), 6);
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 255, nullptr), 0);
}

TEST_F(DataTableStats, FillMarkedCellsWritesThroughTheMatrix) {
  int changes = 0;
  t.OnChange = [&](plat::TObject*) { ++changes; };
  // Every bit counts here, the invalid and empty ones included.
  EXPECT_EQ(t.FillMarkedCells(-1, 0x83), 3);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(t.Elem(1, 4), -1);
  EXPECT_EQ(t.Elem(3, 2), -1);
  EXPECT_EQ(t.Elem(3, 3), -1);
  EXPECT_EQ(t.Elem(3, 1), 4);
  EXPECT_EQ(t.FillMarkedCells(0, 0x04), 0);
  EXPECT_EQ(changes, 4);
}

TEST_F(DataTableStats, StandardizeAndCenterColumns) {
  TVector means, sds;
  means.Resize(4);
  sds.Resize(4);
  int changes = 0;
  t.OnChange = [&](plat::TObject*) { ++changes; };
  t.StandardizeNumCellColumns(&means, &sds);
  // Column 1 over 1, 2, 3 (row 4 invalid, kept): mean 2, sd 1.
  EXPECT_EQ(t.Elem(1, 1), -1);
  EXPECT_EQ(t.Elem(1, 3), 1);
  EXPECT_EQ(t.Elem(1, 4), 100);
  EXPECT_EQ(means.GetVal(1), 2);
  EXPECT_EQ(sds.GetVal(1), 1);
  // Column 3 over 4, 5, 7 (row 3 empty, kept).
  const double m3 = 16.0 / 3, sd3 = std::sqrt((90 - 256.0 / 3) / 2);
  EXPECT_DOUBLE_EQ(t.Elem(3, 1), (4 - m3) / sd3);
  EXPECT_EQ(t.Elem(3, 3), 6);
  EXPECT_DOUBLE_EQ(means.GetVal(3), m3);
  // Nominal and unknown columns are left alone, and so are their vector elements.
  EXPECT_EQ(t.Elem(4, 2), 60);
  EXPECT_EQ(t.NumericData->GetVal(2, 1), 1.4);
  EXPECT_EQ(means.GetVal(2), 0);
  EXPECT_EQ(changes, 6 + 1);  // one per cell written through the matrix, one at the end

  TVector centred;  // one element: the rest is not written
  t.MeanCenterNumCellColumns(&centred);
  EXPECT_NEAR(t.Elem(1, 1), -1, 1e-15);
  EXPECT_NEAR(centred.GetVal(1), 0, 1e-15);
  EXPECT_EQ(centred.NrOfElem(), 1);
  t.MeanCenterNumCellColumns(nullptr);
}

TEST(DataTableTransforms, RowsAreStandardizedAndCentredOverNumericCells) {
  TDataTable t;
  SetColumn(t, 1, {1, 10});
  SetColumn(t, 2, {2, 20});
  SetColumn(t, 3, {3, 30});
  SetColumn(t, 4, {9, 40});
  t.SetMScaleType(4, stUnknown);  // not used for the figures, transformed all the same
  t.SetCellState(3, 2, 0x02);
  TVector means, sds;
  means.Resize(2);
  sds.Resize(2);
  t.StandardizeNumCellRows(&means, &sds);
  EXPECT_EQ(means.GetVal(1), 2);
  EXPECT_EQ(sds.GetVal(1), 1);
  EXPECT_EQ(t.Elem(1, 1), -1);
  EXPECT_EQ(t.Elem(4, 1), 7);
  // Row 2 has two usable cells: variance 1 by rule.
  EXPECT_EQ(means.GetVal(2), 15);
  EXPECT_EQ(t.Elem(2, 2), 5);
  EXPECT_EQ(t.Elem(3, 2), 30);

  t.MeanCenterNumCellRows(&means);
  EXPECT_DOUBLE_EQ(means.GetVal(1), 0);
  EXPECT_EQ(t.Elem(4, 2), 25);
}

TEST_F(DataTableStats, RowTransformsRefuseCategoricalColumns) {
  struct {
    void (*run)(TDataTable&);
    const char* message;
  } cases[] = {
      {[](TDataTable& x) { x.StandardizeNumCellRows(nullptr, nullptr); },
       "standardization of rows is not possible with nominal or ordinal variables"},
      {[](TDataTable& x) { x.MeanCenterNumCellRows(nullptr); },
       "mean centering of rows is not possible with nominal or ordinal variables"},
  };
  for (const auto& c : cases) {
    try {
      c.run(t);
      FAIL() << "no exception";
    } catch (const EQELDataTableError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(t.Elem(1, 1), 1);
  }
}

// ---- Covariance ------------------------------------------------------------------------

namespace {
// Columns x = 1..5 and y = 2, 4, 5, 4, 5.
void CovarTable(TDataTable& t) {
  SetColumn(t, 1, {1, 2, 3, 4, 5});
  SetColumn(t, 2, {2, 4, 5, 4, 5});
}
}  // namespace

TEST(DataTableCovar, ModesOnTwoColumns) {
  TDataTable t;
  CovarTable(t);
  TMatrix m;
  m.Resize(2, 2);
  // Sums: Sxy = 66, x: 15 / 55, y: 20 / 86, (x - y)^2: 1 + 4 + 4 + 0 + 0.
  const double sxy = 66 - 15.0 * 20 / 5, sxx = 55 - 45.0, syy = 86 - 80.0;
  const double r = sxy / std::sqrt(sxx * syy);
  struct {
    int32_t mode;
    double off, d1, d2;
  } cases[] = {
      {0, 66 / 4.0, 55 / 4.0, 86 / 4.0},
      {1, sxy / 4, sxx / 4, syy / 4},
      {2, r, 1, 1},
      {3, r * r, 1, 1},
      {4, 9 / 4.0, 0, 0},
      {7, 0, 0, 0},
  };
  for (const auto& c : cases) {
    m.Fill(-99);
    EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 1, 5, c.mode)) << c.mode;
    EXPECT_DOUBLE_EQ(m.GetVal(1, 2), c.off) << c.mode;
    EXPECT_DOUBLE_EQ(m.GetVal(2, 1), c.off) << c.mode;
    EXPECT_DOUBLE_EQ(m.GetVal(1, 1), c.d1) << c.mode;
    EXPECT_DOUBLE_EQ(m.GetVal(2, 2), c.d2) << c.mode;
  }
}

TEST(DataTableCovar, CorrelationOfEqualColumnsAndPairwiseGaps) {
  TDataTable t;
  SetColumn(t, 1, {1, 5, 2, 8});
  SetColumn(t, 2, {1, 5, 2, 8});
  SetColumn(t, 3, {1, 2, 3, 4});
  TMatrix m;
  m.Resize(3, 3);
  ASSERT_TRUE(t.CalcCovar(&m, 1, 2, 1, 4, 2));
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_DOUBLE_EQ(m.GetVal(i, j), 1);

  // An empty cell drops that row from the pairs of its column only.
  t.SetElem(2, 4, 1000);
  t.SetIsEmpty(2, 4, true);
  ASSERT_TRUE(t.CalcCovar(&m, 1, 3, 1, 4, 0));
  EXPECT_DOUBLE_EQ(m.GetVal(1, 2), (1 + 25 + 4) / 2.0);
  EXPECT_DOUBLE_EQ(m.GetVal(1, 3), (1 + 10 + 6 + 32) / 3.0);
  EXPECT_DOUBLE_EQ(m.GetVal(3, 1), m.GetVal(1, 3));
}

TEST(DataTableCovar, LargeMeansKeepTheCovariancesOfTheStoredValues) {
  // Column 3 has an empty cell, which sends the window 1..3 through the cell-by-cell loop;
  // the window 1..2 is all numbers.
  for (const covar_test::TLargeMeanPair& p : covar_test::LargeMeanPairs()) {
    const int32_t n = static_cast<int32_t>(p.x.size());
    TDataTable t;
    SetColumn(t, 1, p.x);
    SetColumn(t, 2, p.y);
    SetColumn(t, 3, std::vector<double>(p.x.size(), 1));
    t.SetIsEmpty(3, 2, true);
    const std::vector<double>* cols[] = {&p.x, &p.y};
    for (int32_t hiC : {2, 3}) {
      TMatrix m;
      m.Resize(3, 3);
      ASSERT_TRUE(t.CalcCovar(&m, 1, hiC, 1, n, 1));
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
          const double want = covar_test::StoredCovariance(*cols[i - 1], *cols[j - 1]);
          EXPECT_NEAR(m.GetVal(i, j), want, 1e-12 * std::fabs(want)) << p.Name << " " << hiC << " " << i << " " << j;
        }
      for (int32_t mode : {2, 3}) {
        ASSERT_TRUE(t.CalcCovar(&m, 1, hiC, 1, n, mode));
        EXPECT_EQ(m.GetVal(1, 2), mode == 2 ? p.Correlation : 1.0) << p.Name << " " << hiC << " mode " << mode;
      }
    }
  }
}

TEST(DataTableCovar, CorrelationsOfNearlyEqualColumnsStayWithinOne) {
  std::mt19937_64 rng(76);
  TMatrix m;
  m.Resize(4, 4);
  for (int trial = 0; trial < 200; ++trial) {
    const auto cols = covar_test::NearlyEqualColumns(trial, rng);
    TDataTable t;
    for (int c = 1; c <= 4; ++c) SetColumn(t, c, cols[c - 1]);
    for (int32_t mode : {2, 3}) {
      ASSERT_TRUE(t.CalcCovar(&m, 1, 4, 1, 50, mode));
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_LE(std::fabs(m.GetVal(i, j)), 1.0) << trial << " " << i << " " << j;
    }
  }
}

TEST(DataTableCovar, LargeMeanCovarianceOverPairsWithGaps) {
  // Each column centred by the mean of all its number cells, the sum over the rows where
  // both are numbers.
  const std::vector<double> x = {1e15 + 2, 1e15 + 1, 1e15 + 4, 1e15 + 1, 1e15 + 5, 1e15 + 9, 1e15 + 2};
  const std::vector<double> y = {1e15 + 6, 1e15 + 5, 1e15 + 3, 1e15 + 5, 1e15 + 8, 1e15 + 9, 1e15 + 7};
  TDataTable t;
  SetColumn(t, 1, x);
  SetColumn(t, 2, y);
  t.SetIsEmpty(1, 2, true);
  t.SetIsEmpty(2, 6, true);
  // The means of the stored cells, 1e15 + 23/6 and 1e15 + 34/6, are no Doubles.
  const double mx = 23.0 / 6, my = 34.0 / 6;
  double sxy = 0, sxx = 0;
  for (int r : {0, 2, 3, 4, 6}) sxy += (x[r] - 1e15 - mx) * (y[r] - 1e15 - my);
  for (int r : {0, 2, 3, 4, 5, 6}) sxx += (x[r] - 1e15 - mx) * (x[r] - 1e15 - mx);
  TMatrix m;
  m.Resize(2, 2);
  ASSERT_TRUE(t.CalcCovar(&m, 1, 2, 1, 7, 1));
  EXPECT_NEAR(m.GetVal(1, 2), sxy / 4, 1e-14);
  EXPECT_NEAR(m.GetVal(1, 1), sxx / 5, 1e-14);
}

TEST(DataTableCovar, RefusesBadTargetsAndWindowsAndCanBeCancelled) {
  TDataTable t;
  CovarTable(t);
  TMatrix small;
  small.Resize(2, 1);
  small.Fill(-5);
  EXPECT_FALSE(t.CalcCovar(&small, 1, 2, 1, 5, 1));
  EXPECT_EQ(small.GetVal(1, 1), -5);
  EXPECT_FALSE(t.CalcCovar(nullptr, 1, 2, 1, 5, 1));

  TMatrix m;
  m.Resize(3, 3);
  m.Fill(-5);
  // Windows reaching outside the table.
  EXPECT_FALSE(t.CalcCovar(&m, 1, 3, 1, 5, 0));
  EXPECT_FALSE(t.CalcCovar(&m, 0, 2, 1, 5, 0));
  EXPECT_FALSE(t.CalcCovar(&m, 1, 2, 1, 6, 0));
  EXPECT_FALSE(t.CalcCovar(&m, 1, 2, 0, 5, 0));
  EXPECT_EQ(m.GetVal(1, 1), -5);
  // Reversed windows are taken as given: reversed columns write nothing, reversed rows
  // leave every pair without a usable row.
  EXPECT_TRUE(t.CalcCovar(&m, 2, 1, 1, 5, 0));
  EXPECT_EQ(m.GetVal(1, 1), -5);
  for (int32_t mode = 0; mode <= 4; ++mode) {  // more than one column back, and the extremes
    EXPECT_TRUE(t.CalcCovar(&m, 3, 1, 1, 5, mode));
    EXPECT_TRUE(t.CalcCovar(&m, INT32_MAX, INT32_MIN, 1, 5, mode));
  }
  EXPECT_EQ(m.GetVal(1, 1), -5);
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 4, 2, 2));
  EXPECT_EQ(m.GetVal(1, 1), 1);
  EXPECT_EQ(m.GetVal(1, 2), 0);
  EXPECT_EQ(m.GetVal(3, 3), -5);

  // One progress step per column for the means and per outer column; a stop request
  // from the feedback ends the run with false. A fresh run clears the request.
  const double before = Qel_qelbase::ProcStat;
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 1, 5, 1));
  EXPECT_EQ(Qel_qelbase::ProcStat - before, 4);
  Qel_qelbase::MathFeedBackProc = [](double) { Qel_qelbase::AbortMathProc = true; };
  m.Fill(-5);
  EXPECT_FALSE(t.CalcCovar(&m, 1, 2, 1, 5, 0));
  EXPECT_EQ(m.GetVal(2, 2), -5);  // stopped after the first column
  Qel_qelbase::MathFeedBackProc = nullptr;
  EXPECT_TRUE(t.CalcCovar(&m, 1, 2, 1, 5, 0));
  EXPECT_FALSE(Qel_qelbase::AbortMathProc);

  // A single usable row gives 0 rather than a division by zero.
  TDataTable one;
  SetColumn(one, 1, {3});
  TMatrix m1;
  ASSERT_TRUE(one.CalcCovar(&m1, 1, 1, 1, 1, 0));
  EXPECT_EQ(m1.GetVal(1, 1), 0);
}

// ---- Categories ------------------------------------------------------------------------

TEST(DataTableCategories, ContingencyTableWithSums) {
  TDataTable t;
  SetColumn(t, 1, {1, 2, 1, 2, 1, 2});
  SetColumn(t, 2, {1, 3, 2, 3, 1, 1});
  SetColumn(t, 3, {0, 0, 0, 0, 0, 0});
  t.SetMScaleType(1, stNominal);
  t.SetMScaleType(2, stOrdinal);
  Qel_qelbase::TInt2DArray ct;
  ASSERT_EQ(t.CreateContingencyTable(1, 2, 0, 0, ct), 0);
  const Qel_qelbase::TInt2DArray expected = {{2, 1, 0, 3}, {1, 0, 2, 3}, {3, 1, 2, 6}};
  EXPECT_EQ(ct, expected);

  EXPECT_EQ(t.CreateContingencyTable(1, 3, 0, 0, ct), -2);
  EXPECT_EQ(ct, expected);
  EXPECT_EQ(t.CreateContingencyTable(1, 4, 0, 0, ct), -1);

  // A row whose category lies outside 1..150 is reported but not counted; a row with
  // an invalid cell is skipped silently.
  t.SetElem(2, 6, 151);
  t.SetCellState(1, 5, 0x01);
  EXPECT_EQ(t.CreateContingencyTable(1, 2, 0, 0, ct), -3);
  EXPECT_EQ(ct.back().back(), 4);
}

TEST(DataTableCategories, ScanForCatValues) {
  TDataTable t;
  SetColumn(t, 1, {1, 2.4, 2, 0, 150, 151});
  Qel_qelbase::TIntArray list;
  EXPECT_EQ(t.ScanForCatValues(1, 0, 0, list), 0);  // interval column: nothing
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(t.ScanForCatValues(2, 0, 0, list), -1);
  t.SetMScaleType(1, stOrdinal);
  t.SetCellState(1, 1, 0x03);  // states are not looked at
  EXPECT_EQ(t.ScanForCatValues(1, 0, 0, list), 2);
  ASSERT_EQ(list.size(), 150u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[149], 1);
  EXPECT_EQ(t.ScanForCatValues(1, 2, 3, list), 0);
  EXPECT_EQ(list[0], 0);
}

TEST(DataTableCategories, DichotomousColumns) {
  struct {
    std::vector<double> values;
    bool result;
    double v1, v2;
  } cases[] = {{{5, 2, 5, 2}, true, 2, 5}, {{1, 1, 3}, true, 1, 3}, {{4, 4}, false, 4, 0}, {{1, 2, 3}, false, 1, 2}};
  for (const auto& c : cases) {
    TDataTable t;
    SetColumn(t, 1, c.values);
    double v1 = -1, v2 = -1;
    EXPECT_EQ(t.CheckDichotomousColumn(1, v1, v2), c.result);
    if (c.result) {
      EXPECT_EQ(v1, c.v1);
      EXPECT_EQ(v2, c.v2);
    }
  }
  TDataTable one;
  double v1, v2;
  EXPECT_FALSE(one.CheckDichotomousColumn(1, v1, v2));
  EXPECT_FALSE(one.CheckDichotomousColumn(2, v1, v2));
}

TEST(DataTableSummaries, AttributesAndScaleLevels) {
  TDataTable t;
  t.Resize(3, 6);
  const int32_t atts[] = {0, 0, 3, 7, 300, -1};
  for (int r = 1; r <= 6; ++r) t.SetRowAttrib(r, atts[r - 1]);
  EXPECT_EQ(t.RowAttribLevels(), 3);
  EXPECT_EQ(t.ColAttribLevels(), 1);
  int32_t at = 0;
  EXPECT_EQ(t.MaxRowAttrib(0, 0, at), 300);
  EXPECT_EQ(at, 5);
  EXPECT_EQ(t.MinRowAttrib(0, 0, at), -1);
  EXPECT_EQ(at, 6);
  EXPECT_EQ(t.MinRowAttrib(4, 1, at), 0);  // reversed range, first of two equal
  EXPECT_EQ(at, 1);
  t.SetColAttrib(2, 9);
  t.SetColAttrib(3, 9);
  EXPECT_EQ(t.MaxColAttrib(0, 0, at), 9);
  EXPECT_EQ(at, 2);

  for (int c = 1; c <= 3; ++c) t.SetMScaleType(c, stUnknown);
  EXPECT_EQ(t.FindHighestMLevel(0, 0), stNominal);
  EXPECT_EQ(t.FindLowestMLevel(0, 0), stUnknown);
  t.SetMScaleType(2, stRatio);
  t.SetMScaleType(3, stOrdinal);
  EXPECT_EQ(t.FindHighestMLevel(0, 0), stRatio);
  EXPECT_EQ(t.FindHighestMLevel(3, 3), stOrdinal);
  EXPECT_EQ(t.FindLowestMLevel(2, 3), stOrdinal);
}
