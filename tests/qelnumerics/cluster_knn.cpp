// Qel_math2: nearest neighbours of a query and the estimate from them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "tests/qelnumerics/cluster_helpers.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using namespace cluster_test;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {
const double MaxDouble = static_cast<double>(Qel_univconst::uc_MaxDouble);

void SetElems(TVector& v, const std::vector<double>& x) {
  v.Resize(static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) v.SetVal(static_cast<int>(i + 1), x[i]);
}
}  // namespace

TEST(FindNearestNeighbors, OrderTiesAndEmptySlots) {
  TMatrix m;
  SetRows(m, {{0, 9}, {3, 9}, {1, 9}, {-1, 9}, {5, 9}});
  TVector q;
  SetElems(q, {0});  // only the first column counts
  TMatrix res;
  res.Resize(2, 4);
  FindNearestNeighbors(4, &m, 1, 5, &q, &res, nullptr);
  // Rows 3 and 4 tie at 1: the later row comes first.
  EXPECT_EQ((std::vector<double>{res.GetVal(1, 1), res.GetVal(1, 2), res.GetVal(1, 3), res.GetVal(1, 4)}),
            (std::vector<double>{1, 4, 3, 2}));
  EXPECT_EQ((std::vector<double>{res.GetVal(2, 1), res.GetVal(2, 2), res.GetVal(2, 3), res.GetVal(2, 4)}),
            (std::vector<double>{0, 1, 1, 3}));

  // Window of two rows, k = 4: the rest stay empty (row 0, the largest Double).
  FindNearestNeighbors(4, &m, 4, 5, &q, &res, nullptr);
  EXPECT_EQ(res.GetVal(1, 1), 4);
  EXPECT_EQ(res.GetVal(1, 2), 5);
  EXPECT_EQ(res.GetVal(1, 3), 0);
  EXPECT_EQ(res.GetVal(2, 4), MaxDouble);
}

// Distances between uc_MaxDouble (the mark of an empty slot) and the largest Double are
// distances like any other: such a neighbour fills a free slot, with or without a distance
// function.
TEST(FindNearestNeighbors, DistancesAboveTheEmptyMarkAreKept) {
  for (double far : {1.7000001e308, 1.75e308, 1.79e308, std::numeric_limits<double>::max()}) {
    TMatrix m;
    SetRows(m, {{0, 0}, {far, 0}});
    TVector q;
    SetElems(q, {far, 0});
    TMatrix res;
    res.Resize(2, 2);
    FindNearestNeighbors(2, &m, 1, 2, &q, &res, nullptr);
    EXPECT_EQ(res.GetVal(1, 1), 2) << far;
    EXPECT_EQ(res.GetVal(2, 1), 0) << far;
    EXPECT_EQ(res.GetVal(1, 2), 1) << far;
    EXPECT_EQ(res.GetVal(2, 2), far) << far;
    FindNearestNeighbors(1, &m, 1, 1, &q, &res, [far](int) { return far; });
    EXPECT_EQ(res.GetVal(1, 1), 1) << far;
    EXPECT_EQ(res.GetVal(2, 1), far) << far;
  }
}

TEST(FindNearestNeighbors, RowRangeIsClampedToTheMatrix) {
  TMatrix m;
  SetRows(m, {{2}, {1}});
  TVector q;
  SetElems(q, {0});
  TMatrix res;
  res.Resize(2, 2);
  std::vector<int> asked;
  FindNearestNeighbors(2, &m, -5, 40, &q, &res, [&](int r) {
    asked.push_back(r);
    return m.GetVal(1, r);
  });
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(res.GetVal(1, 1), 2);
  EXPECT_EQ(res.GetVal(1, 2), 1);
  FindNearestNeighbors(2, &m, 0, 99, &q, &res, nullptr);
  EXPECT_EQ(res.GetVal(2, 1), 1);
  EXPECT_EQ(res.GetVal(2, 2), 2);
}

TEST(FindNearestNeighbors, HugeDistancesAreKept) {
  TMatrix m;
  SetRows(m, {{1e300}, {-1e300}});
  TVector q;
  SetElems(q, {0});
  TMatrix res;
  res.Resize(2, 2);
  FindNearestNeighbors(2, &m, 1, 2, &q, &res, [](int r) { return r * 1e300; });
  EXPECT_EQ(res.GetVal(1, 1), 1);
  EXPECT_EQ(res.GetVal(1, 2), 2);
}

// Finite data whose squared distance overflows are not refused; a value that is not finite
// is found wherever it lies in the window, and the result is left untouched.
TEST(FindNearestNeighbors, OverflowIsNoErrorAndEveryRowIsChecked) {
  TMatrix m;
  std::vector<std::vector<double>> rows(1500, std::vector<double>{1.0, 2.0});
  rows[3] = {-1e200, 2.0};  // (-1e200 - 0)² overflows
  SetRows(m, rows);
  TVector q;
  SetElems(q, {0.0, 2.0});
  TMatrix res;
  res.Resize(2, 2);
  EXPECT_NO_THROW(FindNearestNeighbors(2, &m, 1, 1500, &q, &res, nullptr));
  EXPECT_EQ(res.GetVal(2, 1), 1.0);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    for (int row : {1, 700, 1500}) {
      TMatrix d;
      SetRows(d, rows);
      d.SetVal(2, row, bad);
      TMatrix r2;
      r2.Resize(2, 2);
      r2.SetVal(1, 1, 42);
      EXPECT_THROW(FindNearestNeighbors(2, &d, 1, 1500, &q, &r2, nullptr), EQELMath2Error) << row;
      EXPECT_EQ(r2.GetVal(1, 1), 42);
      EXPECT_NO_THROW(FindNearestNeighbors(2, &d, row + 1, 1500, &q, &r2, nullptr));  // outside the window
    }
  }
}

// Data at the ends of the range, where the squares of the differences overflow or
// underflow though the distances fit: the same neighbours as at scale 1, at distances within
// an ulp or two of the true ones. Scaled by powers of two the distances are those at scale 1
// scaled, bit for bit, whether the squares fit or not.
TEST(FindNearestNeighbors, ExtremeScalesKeepTheirNeighbours) {
  const std::vector<std::vector<double>> rows = {{0, 0}, {3, 4}, {1, 1}, {10, 0}};
  const std::vector<double> query = {0.9, 0.9};
  auto nearest = [&](double scale) {
    TMatrix m;
    std::vector<std::vector<double>> scaled = rows;
    for (auto& row : scaled)
      for (double& v : row) v *= scale;
    SetRows(m, scaled);
    TVector q;
    SetElems(q, {query[0] * scale, query[1] * scale});
    TMatrix res;
    res.Resize(2, 2);
    FindNearestNeighbors(2, &m, 1, 4, &q, &res, nullptr);
    // The true distances of the scaled values, in extended precision (whose range holds
    // the squares).
    std::vector<double> truth;
    for (int32_t i = 1; i <= 2 && res.GetVal(1, i) > 0; ++i) {
      const auto& row = scaled[static_cast<size_t>(res.GetVal(1, i)) - 1];
      long double sum = 0;
      for (size_t c = 0; c < 2; ++c) {
        const long double d = static_cast<long double>(query[c] * scale) - row[c];
        sum += d * d;
      }
      truth.push_back(static_cast<double>(std::sqrt(sum)));
    }
    return std::tuple{std::vector<double>{res.GetVal(1, 1), res.GetVal(1, 2)},
                      std::vector<double>{res.GetVal(2, 1), res.GetVal(2, 2)}, truth};
  };
  const auto [plainRows, plainDist, plainTruth] = nearest(1);
  ASSERT_EQ(plainRows, (std::vector<double>{3, 1}));
  const struct {
    double scale;
    bool powerOfTwo;
  } cases[] = {{1e160, false},  {1e-170, false},  {1e300, false},  {1e-300, false},   {0x1p-400, true},
               {0x1p400, true}, {0x1p-600, true}, {0x1p600, true}, {0x1p-1000, true}, {0x1p1000, true}};
  for (const auto& c : cases) {
    const auto [rowsAt, dist, truth] = nearest(c.scale);
    ASSERT_EQ(rowsAt, plainRows) << c.scale;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(dist[i], truth[i], 2 * (std::nextafter(truth[i], INFINITY) - truth[i])) << c.scale;
      if (c.powerOfTwo) {
        EXPECT_EQ(dist[i], plainDist[i] * c.scale) << c.scale;
      }
    }
  }
}

TEST(EstimateByKNN, Weightings) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {2}, {10}});
  TVector y;
  SetElems(y, {10, 20, 40, 1000});
  TVector q;
  SetElems(q, {0.9});  // neighbours 2 (0.1), 1 (0.9), 3 (1.1)
  double est = -1, md = -1;
  EstimateByKNN(&m, &y, 3, kwmAverage, 0, &q, est, md);
  EXPECT_DOUBLE_EQ(est, 70.0 / 3);
  EXPECT_DOUBLE_EQ(md, 2.1 / 3);
  EstimateByKNN(&m, &y, 3, kwmMedian, 0, &q, est, md);
  EXPECT_DOUBLE_EQ(est, 20);
  EstimateByKNN(&m, &y, 3, kwmGauss, 1, &q, est, md);
  double sw = 0, swy = 0;
  const double dd[3] = {0.1, 0.9, 1.1}, yy[3] = {20, 10, 40};
  for (int i = 0; i < 3; ++i) {
    const double w = std::exp(-std::pow(dd[i] / md, 2));
    sw += w, swy += w * yy[i];
  }
  EXPECT_NEAR(est, swy / sw, 1e-12);
  // Linear: weights 1 - d/md/parameter, only positive ones count.
  EstimateByKNN(&m, &y, 3, kwmLinear, 1, &q, est, md);
  EXPECT_DOUBLE_EQ(est, 20);  // rows 1 and 3 lie beyond md
  EstimateByKNN(&m, &y, 3, kwmLinear, 2, &q, est, md);
  double lw = 0, lwy = 0;
  for (int i = 0; i < 3; ++i) {
    const double w = 1 - dd[i] / md / 2;
    lw += w, lwy += w * yy[i];
  }
  EXPECT_NEAR(est, lwy / lw, 1e-12);
  EstimateByKNN(&m, &y, 3, kwmLinear, 1e-9, &q, est, md);  // no weight above 0
  EXPECT_EQ(est, 0);
}

TEST(EstimateByKNN, AllNeighboursAtZeroDistance) {
  TMatrix m;
  SetRows(m, {{1}, {1}, {1}});
  TVector y;
  SetElems(y, {1, 2, 6});
  TVector q;
  SetElems(q, {1});
  double est = -1, md = -1;
  EstimateByKNN(&m, &y, 3, kwmGauss, 1, &q, est, md);
  EXPECT_EQ(md, 0);
  EXPECT_DOUBLE_EQ(est, 3);  // equal weights
}

TEST(EstimateByKNN, BiQuadReproducesAQuadraticSurface) {
  // y = 1 + 2a - b + 0.5a² + 0.25b² + 0.75ab on a grid; the local fit is exact.
  TMatrix m;
  m.Resize(2, 25);
  TVector y;
  y.Resize(25);
  auto f = [](double a, double b) { return 1 + 2 * a - b + 0.5 * a * a + 0.25 * b * b + 0.75 * a * b; };
  int r = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      ++r;
      m.SetVal(1, r, i);
      m.SetVal(2, r, j);
      y.SetVal(r, f(i, j));
    }
  TVector q;
  SetElems(q, {1.3, 2.6});
  double est = 0, md = 0;
  EstimateByKNN(&m, &y, 12, kwmBiQuad, 0, &q, est, md);
  EXPECT_NEAR(est, f(1.3, 2.6), 1e-9);
}

TEST(EstimateByKNN, KAboveTheListIsClamped) {
  TMatrix m;
  m.Resize(1, 150);
  TVector y;
  y.Resize(150);
  for (int r = 1; r <= 150; ++r) m.SetVal(1, r, r), y.SetVal(r, 1);
  TVector q;
  SetElems(q, {0});
  double est = 0, md = 0;
  EstimateByKNN(&m, &y, 150, kwmAverage, 0, &q, est, md);
  EXPECT_DOUBLE_EQ(est, 1.0);  // no empty slot counted as a neighbour with target 0
  EXPECT_DOUBLE_EQ(md, 50.5);  // mean of 1..100
}
