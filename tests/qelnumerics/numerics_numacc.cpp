// Means and standard deviations of every container on the univariate accuracy data sets
// NumAcc1 to NumAcc4, whose large means cancel a naive sum of squares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_vector.h"

namespace {

struct TNumAcc {
  std::string Name;
  std::vector<double> Values;
  double Mean;
  double StdDev;
};

// NumAcc1 is three values; NumAcc2-4 are a centre value followed by 500 pairs around it.
std::vector<TNumAcc> DataSets() {
  auto pairs = [](double centre, double below, double above) {
    std::vector<double> v{centre};
    for (int i = 0; i < 500; ++i) {
      v.push_back(below);
      v.push_back(above);
    }
    return v;
  };
  return {{"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1},
          {"NumAcc2", pairs(1.2, 1.1, 1.3), 1.2, 0.1},
          {"NumAcc3", pairs(1000000.2, 1000000.1, 1000000.3), 1000000.2, 0.1},
          {"NumAcc4", pairs(10000000.2, 10000000.1, 10000000.3), 10000000.2, 0.1}};
}

// The standard deviation of the values as stored: 10000000.1 is no Double, and the
// stored neighbours are 0.1 apart only to 8 digits. A two-pass sum in extended precision.
double StoredStdDev(const std::vector<double>& Values) {
  long double s = 0;
  for (double x : Values) s += x;
  const long double mean = s / Values.size();
  long double q = 0;
  for (double x : Values) q += (x - mean) * (x - mean);
  return static_cast<double>(std::sqrt(q / (Values.size() - 1)));
}

// Mean to 14 significant digits; standard deviation to 9 digits of the stored data's own,
// which is the certified one as far as Doubles can hold the data.
void ExpectCertified(const TNumAcc& d, double Mean, double Variance) {
  SCOPED_TRACE(d.Name);
  EXPECT_NEAR(Mean, d.Mean, std::fabs(d.Mean) * 1e-14);
  const double sd = std::sqrt(Variance);
  EXPECT_NEAR(sd, StoredStdDev(d.Values), d.StdDev * 1e-9);
  EXPECT_NEAR(sd, d.StdDev, d.StdDev * 1e-8);
}

TEST(NumAcc, Vector) {
  for (const TNumAcc& d : DataSets()) {
    Qel_vector::TVector v;
    v.Resize(static_cast<int32_t>(d.Values.size()));
    for (size_t i = 0; i < d.Values.size(); ++i) v.SetVal(static_cast<int32_t>(i) + 1, d.Values[i]);
    double mean, variance;
    v.MeanVar(0, 0, mean, variance);
    ExpectCertified(d, mean, variance);
  }
}

TEST(NumAcc, IntVectorOnIntegerData) {
  const TNumAcc d = DataSets()[0];
  Qel_vector::TIntVector v;
  v.Resize(3);
  for (int32_t i = 0; i < 3; ++i) v.SetVal(i + 1, static_cast<int32_t>(d.Values[static_cast<size_t>(i)]));
  double mean, variance;
  v.MeanVar(0, 0, mean, variance);
  ExpectCertified(d, mean, variance);
}

TEST(NumAcc, MatrixAsColumnAndAsRow) {
  for (const TNumAcc& d : DataSets()) {
    const int32_t n = static_cast<int32_t>(d.Values.size());
    Qel_matrix::TMatrix column, row;
    column.Resize(1, n);
    row.Resize(n, 1);
    for (int32_t i = 1; i <= n; ++i) {
      column.SetVal(1, i, d.Values[static_cast<size_t>(i - 1)]);
      row.SetVal(i, 1, d.Values[static_cast<size_t>(i - 1)]);
    }
    double mean, variance;
    column.MeanVar(0, 0, 0, 0, mean, variance);
    ExpectCertified(d, mean, variance);
    row.MeanVar(0, 0, 0, 0, mean, variance);
    ExpectCertified(d, mean, variance);
  }
}

TEST(NumAcc, DataTableNumericAndMarkedCells) {
  for (const TNumAcc& d : DataSets()) {
    const int32_t n = static_cast<int32_t>(d.Values.size());
    Qel_datatable::TDataTable t;
    t.Resize(1, n);
    for (int32_t i = 1; i <= n; ++i) {
      t.SetElem(1, i, d.Values[static_cast<size_t>(i - 1)]);
      t.SetCellState(1, i, 0x40);  // mark A
    }
    double mean, variance;
    EXPECT_EQ(t.MeanVarOfNumCells(1, 1, 1, n, mean, variance), n);
    ExpectCertified(d, mean, variance);
    EXPECT_EQ(t.MeanVarOfMarkedCells(1, 1, 1, n, 0x40, mean, variance), n);
    ExpectCertified(d, mean, variance);
  }
}

TEST(NumAcc, StdDevArray) {
  for (const TNumAcc& d : DataSets()) {
    double sd;
    ASSERT_EQ(Qel_openarrays::StdDevArray(d.Values, 0, static_cast<int32_t>(d.Values.size()) - 1, sd), 0);
    ExpectCertified(d, d.Mean, sd * sd);
  }
}

// A correlation of data far from the origin keeps its precision too.
TEST(NumAcc, CorrelationAboutALargeMean) {
  Qel_vector::TVector x, y;
  x.Resize(4);
  y.Resize(4);
  const double xs[] = {1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4}, ys[] = {5e7 + 2, 5e7 + 4, 5e7 + 6, 5e7 + 8};
  for (int32_t i = 1; i <= 4; ++i) {
    x.SetVal(i, xs[i - 1]);
    y.SetVal(i, ys[i - 1]);
  }
  EXPECT_NEAR(x.PearsonCorrCoeff(&y), 1.0, 1e-12);
}

}  // namespace
