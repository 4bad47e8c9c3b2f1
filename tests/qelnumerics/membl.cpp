// TMemBasedLearner: settings and roles, distances, estimates against a direct
// nearest-neighbour computation, neighbour lists and the contingency table of neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "qelnumerics/Qel_membl.h"

using namespace Qel_membl;
using Qel_datatable::TDataTable;
using Qel_qelbase::TDoubleArray;
using Qel_qelbase::TInt2DArray;
using Qel_qelbase::TIntArray;

namespace {

// Fills the model with Rows x Cols values (row-major), roles from Roles.
void Fill(TMemBasedLearner& L, int32_t Cols, int32_t Rows, const std::vector<double>& Values,
          const std::vector<TMBLVarType>& Roles) {
  // Values are read row-major and written with 1-based indices, so the value for row r and column
  // c sits at (r - 1) * Cols + c - 1; with Cols 3, row 2 and column 1 read index 3.
  L.ModelData->Resize(Cols, Rows);
  for (int32_t r = 1; r <= Rows; ++r)
    for (int32_t c = 1; c <= Cols; ++c) L.ModelData->SetElem(c, r, Values[static_cast<size_t>((r - 1) * Cols + c - 1)]);
  // Roles are set after the values, through SetVarType, which stores each role in its column's
  // attribute.
  for (int32_t c = 1; c <= Cols; ++c) L.SetVarType(c, Roles[static_cast<size_t>(c - 1)]);
}

// A fixed seed gives the same values on every run, uniform in [-5, 5), so the expected neighbours
// and estimates are reproducible.
std::vector<double> RandomValues(size_t n, unsigned Seed) {
  std::mt19937 gen(Seed);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

// The reference: every distance computed here, the rows ordered by distance with the
// later row first among equal distances, as the learner's list keeps them.
struct TReference {
  // Order holds the compared rows only; Dist holds a distance for every row, including the
  // excluded one.
  std::vector<int32_t> Order;  // row numbers, nearest first
  std::vector<double> Dist;    // by row number - 1
  double Sigma = 0;
};

// Distances run over the columns whose attribute equals mblVarIndep only: absolute differences are
// summed for Manhattan, and squared differences are summed and rooted otherwise. Sigma is the
// sample deviation of the compared rows' distances.
TReference Reference(const TMemBasedLearner& L, const TDoubleArray& Sensor, int32_t Exclude) {
  const TDataTable* t = L.ModelData;
  TReference ref;
  ref.Dist.assign(static_cast<size_t>(t->NrOfRows()), 0);
  double s = 0, s2 = 0;
  int32_t n = 0;
  for (int32_t r = 1; r <= t->NrOfRows(); ++r) {
    double sum = 0;
    for (int32_t c = 1; c <= t->NrOfColumns(); ++c) {
      if (t->GetColAttrib(c) != mblVarIndep) continue;
      const double d = Sensor[static_cast<size_t>(c - 1)] - t->GetElem(c, r);
      sum += L.DistMode() == mblDistManhattan ? std::abs(d) : d * d;
    }
    const double d = L.DistMode() == mblDistManhattan ? sum : std::sqrt(sum);
    ref.Dist[static_cast<size_t>(r - 1)] = d;
    // The excluded row keeps its distance but stays out of the order and out of the sums for
    // Sigma; Exclude 0 excludes nothing, as rows start at 1.
    if (r == Exclude) continue;
    ref.Order.push_back(r);
    s += d;
    s2 += d * d;
    ++n;
  }
  // Equal distances put the larger row number first, and the sort is stable, so the order is fully
  // determined.
  std::stable_sort(ref.Order.begin(), ref.Order.end(), [&](int32_t a, int32_t b) {
    const double da = ref.Dist[static_cast<size_t>(a - 1)], db = ref.Dist[static_cast<size_t>(b - 1)];
    return da < db || (da == db && a > b);
  });
  // Sigma is zero below three compared rows; otherwise sqrt(|s2 - s*s/n| / (n - 1)). With
  // distances 1, 2 and 3: s 6, s2 14, 14 - 12 = 2, 2 / 2 = 1, so Sigma is 1.
  ref.Sigma = n < 3 ? 0 : std::sqrt(std::abs(s2 - s * s / n) / (n - 1));
  return ref;
}

// Solves the normal equations of y ~ b0 + b1 x1 + ... by Gaussian elimination.
std::vector<double> FitPlane(const std::vector<std::vector<double>>& X, const std::vector<double>& y) {
  // p coefficients: the intercept plus one per column of X, and X must hold at least one row.
  const size_t p = X[0].size() + 1;
  std::vector<std::vector<double>> a(p, std::vector<double>(p + 1, 0));
  // Builds the augmented normal equations: a[j][k] sums row_j * row_k over the samples, and
  // a[j][p] sums row_j * y, where each row has a leading 1 for the intercept.
  for (size_t i = 0; i < X.size(); ++i) {
    std::vector<double> row{1.0};
    row.insert(row.end(), X[i].begin(), X[i].end());
    for (size_t j = 0; j < p; ++j) {
      for (size_t k = 0; k < p; ++k) a[j][k] += row[j] * row[k];
      a[j][p] += row[j] * y[i];
    }
  }
  // Forward elimination exchanges no rows, so every pivot a[j][j] must be non-zero when it is
  // reached.
  for (size_t j = 0; j < p; ++j) {
    for (size_t i = j + 1; i < p; ++i) {
      const double f = a[i][j] / a[j][j];
      for (size_t k = j; k <= p; ++k) a[i][k] -= f * a[j][k];
    }
  }
  std::vector<double> b(p);
  // Back substitution from the last coefficient down; the unsigned test j-- > 0 runs j from p - 1
  // to 0.
  for (size_t j = p; j-- > 0;) {
    double s = a[j][p];
    for (size_t k = j + 1; k < p; ++k) s -= a[j][k] * b[k];
    b[j] = s / a[j][j];
  }
  return b;
}

}  // namespace

TEST(MemBasedLearner, DefaultsAndNeighbourCountLimits) {
  TMemBasedLearner L;
  EXPECT_EQ(L.ModelName(), "undefined");
  EXPECT_EQ(L.NumNearestNb(), 3);
  EXPECT_EQ(L.LocalModel(), mblLMAverage);
  EXPECT_EQ(L.DistMode(), mblDistEuclid);
  EXPECT_EQ(L.ScalingMode(), mblUnscaled);
  EXPECT_EQ(L.ModelData->NrOfColumns(), 1);
  EXPECT_EQ(L.ModelData->NrOfRows(), 1);

  struct {
    int32_t Rows, Asked, Expected;
  } cases[] = {{40, 500, 40}, {400, 500, 100}, {40, 0, 1}, {40, -7, 1}, {40, 12, 12}};
  for (const auto& c : cases) {
    // The rows are set first because the limit is taken from the table's current row count.
    L.ModelData->SetNrOfRows(c.Rows);
    L.SetNumNearestNb(c.Asked);
    EXPECT_EQ(L.NumNearestNb(), c.Expected) << c.Rows << " rows, " << c.Asked << " asked";
  }
}

TEST(MemBasedLearner, RolesLiveInColumnAttributes) {
  TMemBasedLearner L;
  L.ModelData->Resize(4, 2);
  // The target role is kept in the column attribute as 2.
  L.SetVarType(3, mblVarTarget);
  EXPECT_EQ(L.ModelData->GetColAttrib(3), 2);
  // Columns 0 and 5 lie outside the four columns and read as ignored.
  EXPECT_EQ(L.GetVarType(0), mblVarIgnore);
  EXPECT_EQ(L.GetVarType(5), mblVarIgnore);
  L.SetVarType(5, mblVarTarget);  // outside: ignored
  // A value outside the roles is stored as 1, which is then counted as the one independent column.
  L.SetVarType(1, static_cast<TMBLVarType>(0x81));
  EXPECT_EQ(L.ModelData->GetColAttrib(1), 1);
  EXPECT_EQ(L.CountIndependentVars(), 1);
  EXPECT_EQ(L.CountTargetVars(), 1);
  L.SetAllVars(mblVarIndep);
  EXPECT_EQ(L.CountIndependentVars(), 4);
  EXPECT_EQ(L.CountTargetVars(), 0);
}

TEST(MemBasedLearner, DistancesByMode) {
  TMemBasedLearner L;
  // Rows (0, 0, 9) and (3, 4, -9) with column 3 ignored, so the sensor's 100 never counts. To row
  // 2 the Euclidean distance is sqrt(9 + 16) = 5 and the Manhattan distance is 3 + 4 = 7, and
  // Mahalanobis gives 5 here as well.
  Fill(L, 3, 2, {0, 0, 9, 3, 4, -9}, {mblVarIndep, mblVarIndep, mblVarIgnore});
  const TDoubleArray sensor{0, 0, 100};
  struct {
    TMBLDistMode Mode;
    double Expected;
  } cases[] = {{mblDistEuclid, 5}, {mblDistManhattan, 7}, {mblDistMahalanobis, 5}};
  for (const auto& c : cases) {
    L.SetDistMode(c.Mode);
    EXPECT_DOUBLE_EQ(L.CalcDist(sensor, 2), c.Expected);
    // Row 1 equals the sensor in both independent columns.
    EXPECT_DOUBLE_EQ(L.CalcDist(sensor, 1), 0);
  }
  // A sensor shorter than the model's columns is refused without being read.
  const TDoubleArray shortSensor{0, 0};
  // The sensor needs one value per column: two values, or an empty span, give -1.
  EXPECT_EQ(L.CalcDist(shortSensor, 2), -1);
  EXPECT_EQ(L.CalcDist(std::span<const double>(), 2), -1);
}

TEST(MemBasedLearner, StandardizedDistanceFollowsTheModel) {
  TMemBasedLearner L;
  // The scaling is set before the data, so the distance must come from the table's current values
  // rather than from values taken at the setter.
  L.SetScalingMode(mblStandardized);
  // Column 1 varies; column 2 is constant, so only centred.
  Fill(L, 2, 4, {1, 7, 2, 7, 3, 7, 6, 7}, {mblVarIndep, mblVarIndep});
  // Standardises column 1 by its mean and its sample deviation (divisor 3); constant column 2 has
  // deviation 0 and is only centred, which cancels in the difference. For 1, 2, 3, 6: mean 3,
  // squares 14, deviation sqrt(14/3).
  auto expected = [&](double x1, double x2, int32_t row) {
    std::vector<double> col{L.ModelData->GetElem(1, 1), L.ModelData->GetElem(1, 2), L.ModelData->GetElem(1, 3),
                            L.ModelData->GetElem(1, 4)};
    const double m = std::accumulate(col.begin(), col.end(), 0.0) / 4;
    double q = 0;
    for (double v : col) q += (v - m) * (v - m);
    const double s = std::sqrt(q / 3);
    const double d1 = (x1 - m) / s - (L.ModelData->GetElem(1, row) - m) / s;
    const double d2 = x2 - L.ModelData->GetElem(2, row);
    return std::sqrt(d1 * d1 + d2 * d2);
  };
  const TDoubleArray sensor{2.5, 9};
  EXPECT_NEAR(L.CalcDist(sensor, 4), expected(2.5, 9, 4), 1e-12);
  // A change of the model is seen by the next distance.
  L.ModelData->SetElem(1, 4, 20);
  // The lambda reads the live table, so the expected value moves with the change as well.
  EXPECT_NEAR(L.CalcDist(sensor, 4), expected(2.5, 9, 4), 1e-12);
  // So is a change made through the matrix, and a resize (which fires no OnChange).
  L.ModelData->NumericData->SetVal(1, 1, -4);
  EXPECT_NEAR(L.CalcDist(sensor, 4), expected(2.5, 9, 4), 1e-12);
  // Fill(1) sets every cell of both columns to 1, then row 5 of column 1 becomes 3. Column 1 is 1,
  // 1, 1, 1, 3: mean 1.4 and variance (4 * 0.16 + 2.56) / 4 = 0.8. Constant column 2 adds 0, so
  // the distance is 1.6 / sqrt(0.8).
  L.ModelData->SetNrOfRows(5);
  L.ModelData->NumericData->Fill(1);
  L.ModelData->SetElem(1, 5, 3);
  const double m = 7.0 / 5, v = (4 * (1 - m) * (1 - m) + (3 - m) * (3 - m)) / 4;
  EXPECT_NEAR(L.CalcDist(TDoubleArray{m, 1}, 5), std::abs(3 - m) / std::sqrt(v), 1e-12);
}

TEST(MemBasedLearner, EstimatesMatchDirectNearestNeighbours) {
  const int32_t rows = 60, cols = 5;
  // Columns 1 and 3 are independent, 2 and 5 are targets, and 4 is ignored.
  const std::vector<TMBLVarType> roles{mblVarIndep, mblVarTarget, mblVarIndep, mblVarIgnore, mblVarTarget};
  const std::vector<double> values = RandomValues(static_cast<size_t>(rows * cols), 7);
  for (TMBLDistMode mode : {mblDistEuclid, mblDistManhattan}) {
    for (TMBLLocalModel model : {mblLMAverage, mblLMWgtGauss, mblLMMajority, mblLMRegress}) {
      // A fresh learner for each distance mode and local model.
      TMemBasedLearner L;
      Fill(L, cols, rows, values, roles);
      L.SetDistMode(mode);
      L.SetLocalModel(model);
      // Seven of 60 rows, within the limit, so the count is kept.
      L.SetNumNearestNb(7);
      for (int32_t trial = 0; trial < 5; ++trial) {
        // ApplyModel writes its estimates into the sensor, so an untouched copy is kept for the
        // reference and for later checks.
        TDoubleArray sensor = RandomValues(cols, 100 + static_cast<unsigned>(trial));
        const TDoubleArray input = sensor;
        // Trial 0 excludes nothing; the later trials exclude rows 3, 6, 9 and 12.
        const int32_t exclude = trial == 0 ? 0 : 3 * trial;
        const TReference ref = Reference(L, input, exclude);
        TIntArray seen;
        // The handler keeps the neighbour list that ApplyModel reports.
        L.OnModelApplied = [&](plat::TObject*, int32_t, const TIntArray& nix, const TDoubleArray&, int32_t) {
          seen = nix;
        };
        ASSERT_EQ(L.ApplyModel(sensor, exclude, trial), 0);
        // The list always has 100 slots; only its first seven are compared with the reference
        // order.
        ASSERT_EQ(seen.size(), 100u);
        for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(seen[static_cast<size_t>(k)], ref.Order[static_cast<size_t>(k)]);
        // With nothing excluded, 40 of the 100 slots hold 0, as only 60 rows exist; an excluded
        // row never appears in the list.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), exclude), exclude == 0 ? 100 - (rows) : 0);
        // Each target column is estimated on its own from the same seven neighbours.
        for (int32_t t : {2, 5}) {
          std::vector<double> y;
          std::vector<std::vector<double>> X;
          for (int32_t k = 0; k < 7; ++k) {
            const int32_t r = ref.Order[static_cast<size_t>(k)];
            y.push_back(L.ModelData->GetElem(t, r));
            // Regression uses the independent columns 1 and 3 as inputs.
            X.push_back({L.ModelData->GetElem(1, r), L.ModelData->GetElem(3, r)});
          }
          double want = 0;
          switch (model) {
            case mblLMAverage:
              want = std::accumulate(y.begin(), y.end(), 0.0) / 7;
              break;
            case mblLMWgtGauss: {
              double sw = 0, swy = 0;
              for (int32_t k = 0; k < 7; ++k) {
                // Weight exp(-(d/Sigma)^2), where Sigma is taken over the distances of all
                // compared rows, not only over the seven neighbours.
                const double e = ref.Dist[static_cast<size_t>(ref.Order[static_cast<size_t>(k)] - 1)] / ref.Sigma;
                sw += std::exp(-e * e);
                swy += std::exp(-e * e) * y[static_cast<size_t>(k)];
              }
              want = swy / sw;
              break;
            }
            case mblLMMajority: {
              // s is the sample deviation of the whole target column. Each neighbour gets one vote
              // from every neighbour within s of its value, itself included; only a strictly
              // larger count replaces the leader, so ties go to the nearer neighbour.
              double m = 0, q = 0;
              for (int32_t r = 1; r <= rows; ++r) m += L.ModelData->GetElem(t, r) / rows;
              for (int32_t r = 1; r <= rows; ++r) q += std::pow(L.ModelData->GetElem(t, r) - m, 2);
              const double s = std::sqrt(q / (rows - 1));
              int32_t best = -1;
              size_t bestK = 0;
              for (size_t k = 0; k < 7; ++k) {
                const int32_t count = static_cast<int32_t>(
                    std::count_if(y.begin(), y.end(), [&](double v) { return std::abs(y[k] - v) < s; }));
                if (count > best) {
                  best = count;
                  bestK = k;
                }
              }
              want = y[bestK];
              break;
            }
            case mblLMRegress: {
              const std::vector<double> b = FitPlane(X, y);
              // The plane is evaluated at the caller's values of columns 1 and 3, which are
              // indices 0 and 2.
              want = b[0] + b[1] * input[0] + b[2] * input[2];
              break;
            }
          }
          EXPECT_NEAR(sensor[static_cast<size_t>(t - 1)], want, 1e-9) << "mode " << mode << " model " << model;
        }
        // Independent and ignored positions keep the caller's values.
        for (int32_t c : {1, 3, 4}) EXPECT_EQ(sensor[static_cast<size_t>(c - 1)], input[static_cast<size_t>(c - 1)]);
      }
    }
  }
}

TEST(MemBasedLearner, ApplyModelRefusals) {
  TMemBasedLearner L;
  Fill(L, 2, 3, {0, 1, 1, 2, 2, 3}, {mblVarIndep, mblVarTarget});
  int32_t events = 0, errnum = 99;
  TDoubleArray lastDist;
  L.OnModelApplied = [&](plat::TObject* Sender, int32_t Tag, const TIntArray& nix, const TDoubleArray& nd, int32_t e) {
    EXPECT_EQ(Sender, &L);
    EXPECT_EQ(Tag, 17);
    EXPECT_EQ(nix.size(), 100u);
    lastDist = nd;
    ++events;
    errnum = e;
  };
  TDoubleArray shortSensor{5};
  // The sensor length must equal the column count: one value against two columns gives -3 and
  // zeroes the sensor, and no event fires.
  EXPECT_EQ(L.ApplyModel(shortSensor, 0, 17), -3);
  EXPECT_EQ(shortSensor, TDoubleArray{0});
  TDoubleArray longSensor{5, 6, 7};
  EXPECT_EQ(L.ApplyModel(longSensor, 0, 17), -3);
  EXPECT_EQ(longSensor, (TDoubleArray{0, 0, 0}));
  EXPECT_EQ(events, 0);

  L.SetNumNearestNb(3);
  TDoubleArray sensor{1.2, 9};
  // Three neighbours asked of three rows return -2 and zero the sensor. The event still fires with
  // that status, and the last slot of its distance list holds the largest Double.
  EXPECT_EQ(L.ApplyModel(sensor, 0, 17), -2);
  EXPECT_EQ(sensor, (TDoubleArray{0, 0}));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(errnum, -2);
  EXPECT_EQ(lastDist.back(), std::numeric_limits<double>::max());
}

TEST(MemBasedLearner, LocalModelEdgeCases) {
  TMemBasedLearner L;
  // Average over the three nearest with targets 1, 2, 6.
  Fill(L, 2, 4, {0, 1, 1, 2, 2, 6, 10, 100}, {mblVarIndep, mblVarTarget});
  L.SetNumNearestNb(3);
  TDoubleArray s{0, 0};
  EXPECT_EQ(L.ApplyModel(s, 0, 0), 0);
  EXPECT_DOUBLE_EQ(s[1], 3);

  // Majority: neighbours in list order with targets 1, 1.1, 5; the column's deviation
  // lies between 0.1 and 3.9, so 1 and 1.1 have two votes each and the first wins.
  Fill(L, 2, 4, {0, 1, 1, 1.1, 2, 5, 10, 3}, {mblVarIndep, mblVarTarget});
  L.SetLocalModel(mblLMMajority);
  s = {0, 0};
  EXPECT_EQ(L.ApplyModel(s, 0, 0), 0);
  EXPECT_DOUBLE_EQ(s[1], 1);
  // A constant target column gives row 1's value.
  for (int32_t r = 1; r <= 4; ++r) L.ModelData->SetElem(2, r, 8);
  s = {0, 0};
  L.ApplyModel(s, 0, 0);
  EXPECT_DOUBLE_EQ(s[1], 8);

  // Gaussian weights with sigma 0 (fewer than three rows compared): the plain average.
  Fill(L, 2, 3, {0, 1, 1, 2, 2, 9}, {mblVarIndep, mblVarTarget});
  L.SetLocalModel(mblLMWgtGauss);
  L.SetNumNearestNb(2);
  s = {0, 0};
  EXPECT_EQ(L.ApplyModel(s, 1, 0), 0);
  EXPECT_DOUBLE_EQ(s[1], 5.5);
  // Far from every row: weights that would all underflow still give a weighted mean.
  Fill(L, 2, 5, {0, 1, 0.001, 2, 0.002, 3, 0.003, 4, 0.004, 5}, {mblVarIndep, mblVarTarget});
  L.SetNumNearestNb(3);
  s = {1e6, 0};
  EXPECT_EQ(L.ApplyModel(s, 0, 0), 0);
  EXPECT_TRUE(std::isfinite(s[1]));
  EXPECT_GT(s[1], 4);
  EXPECT_LE(s[1], 5);
}

TEST(MemBasedLearner, RegressionIsExactOnAPlaneAndFlagsSingularNeighbours) {
  TMemBasedLearner L;
  std::vector<double> v;
  const std::vector<double> x = RandomValues(40, 3);
  // Every row lies on the plane y = 2a - 3b + 5, so any six neighbours in general position fit it
  // exactly.
  for (int32_t r = 0; r < 20; ++r) {
    const double a = x[static_cast<size_t>(2 * r)], b = x[static_cast<size_t>(2 * r + 1)];
    v.insert(v.end(), {a, b, 2 * a - 3 * b + 5});
  }
  Fill(L, 3, 20, v, {mblVarIndep, mblVarIndep, mblVarTarget});
  L.SetLocalModel(mblLMRegress);
  L.SetNumNearestNb(6);
  TDoubleArray s{1.5, -0.5, 0};
  EXPECT_EQ(L.ApplyModel(s, 0, 0), 0);
  // 2 * 1.5 - 3 * (-0.5) + 5 = 9.5.
  EXPECT_NEAR(s[2], 2 * 1.5 + 3 * 0.5 + 5, 1e-9);

  // Every neighbour at the same point: the plane is not determined.
  Fill(L, 3, 5, {1, 1, 4, 1, 1, 6, 1, 1, 8, 1, 1, 10, 9, 9, 0}, {mblVarIndep, mblVarIndep, mblVarTarget});
  L.SetNumNearestNb(3);
  s = {1, 1, 0};
  EXPECT_EQ(L.ApplyModel(s, 0, 0), -1);
  EXPECT_TRUE(std::isfinite(s[2]));
}

TEST(MemBasedLearner, NeighbourListsOfTheModel) {
  TMemBasedLearner L;
  const std::vector<double> values = RandomValues(30, 11);
  Fill(L, 3, 10, values, {mblVarIndep, mblVarIndep, mblVarTarget});
  // Before CalcNNOfModelData the checked getter returns -1.
  EXPECT_EQ(L.GetkNNofModelData(1, 1), -1);  // not computed yet
  L.CalcNNOfModelData();
  for (int32_t i = 1; i <= 10; ++i) {
    // Each row's first neighbour is itself, at distance 0.
    EXPECT_EQ(L.kNNOfModelData(1, i), i);
    EXPECT_EQ(L.kNNDistOfModelData(1, i), 0);
    TDoubleArray sensor;
    L.ModelData->CopyDataRowToArray(i, sensor);
    // The reference is built with the row's own values as sensor and nothing excluded, as the
    // model's lists hold.
    const TReference ref = Reference(L, sensor, 0);
    for (int32_t k = 1; k <= 10; ++k) {
      EXPECT_EQ(L.kNNOfModelData(k, i), ref.Order[static_cast<size_t>(k - 1)]);
      EXPECT_DOUBLE_EQ(L.kNNDistOfModelData(k, i),
                       ref.Dist[static_cast<size_t>(ref.Order[static_cast<size_t>(k - 1)] - 1)]);
    }
    // Beyond the ten rows a list slot holds 0.
    EXPECT_EQ(L.kNNOfModelData(11, i), 0);
  }
  // k must lie in 1..100 and the object in 1..10; outside, both checked getters return -1.
  for (auto [k, obj] : {std::pair{0, 1}, {101, 1}, {1, 0}, {1, 11}}) {
    EXPECT_EQ(L.GetkNNofModelData(k, obj), -1);
    EXPECT_EQ(L.GetkNNDistofModelData(k, obj), -1);
  }
}

TEST(MemBasedLearner, ContingencyTableOfNeighbours) {
  TMemBasedLearner L;
  // Column 1 independent positions, column 2 the categories.
  const std::vector<double> pos{0, 1, 2, 10, 11, 12, 20, 21, 22};
  std::vector<double> v;
  for (size_t i = 0; i < pos.size(); ++i) v.insert(v.end(), {pos[i], static_cast<double>(1 + i / 3)});
  // Column 2 is ignored, so the distance comes from the positions alone.
  Fill(L, 2, 9, v, {mblVarIndep, mblVarIgnore});
  TInt2DArray tab{{42}};
  // Column 2 still has the default interval scale, and column 3 does not exist: both give -2.
  EXPECT_EQ(L.CalcContingencyTable(2, 2, tab), -2);  // interval column
  EXPECT_EQ(L.CalcContingencyTable(3, 2, tab), -2);
  L.ModelData->SetMScaleType(2, Qel_datatable::stNominal);
  // A neighbour count of 100 gives -5 and leaves the table as it was.
  EXPECT_EQ(L.CalcContingencyTable(2, 100, tab), -5);
  EXPECT_EQ(tab, (TInt2DArray{{42}}));

  // With two neighbours each of the 9 rows adds its two nearest other rows, which share its
  // category: 3 rows * 2 = 6 per category, 18 in all, with the margins in the last row and column.
  ASSERT_EQ(L.CalcContingencyTable(2, 2, tab), 0);
  // Each row's two nearest other rows share its category.
  const TInt2DArray expected{{6, 0, 0, 6}, {0, 6, 0, 6}, {0, 0, 6, 6}, {6, 6, 6, 18}};
  EXPECT_EQ(tab, expected);

  // Categories counted from the smallest one: 5..7 keep every pair.
  for (int32_t r = 1; r <= 9; ++r) L.ModelData->SetElem(2, r, L.ModelData->GetElem(2, r) + 4);
  ASSERT_EQ(L.CalcContingencyTable(2, 3, tab), 0);
  ASSERT_EQ(tab.size(), 4u);
  // Nine rows with three neighbours each give 27 pairs in all.
  EXPECT_EQ(tab[3][3], 27);
  // Against the neighbour lists themselves.
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      int32_t n = 0;
      for (int32_t j = 1; j <= 9; ++j)
        for (int32_t nb = 2; nb <= 4; ++nb)
          n += L.ModelData->GetElem(2, j) == 5 + i && L.ModelData->GetElem(2, L.kNNOfModelData(nb, j)) == 5 + k;
      EXPECT_EQ(tab[static_cast<size_t>(i)][static_cast<size_t>(k)], n);
    }

  // A column with a single category gives -3, a smallest category of 0 gives -4, a spread from 3
  // to 500 gives -3, and so does a column without any number cell.
  for (int32_t r = 1; r <= 9; ++r) L.ModelData->SetElem(2, r, 3);
  EXPECT_EQ(L.CalcContingencyTable(2, 2, tab), -3);  // one category
  L.ModelData->SetElem(2, 1, 0);
  EXPECT_EQ(L.CalcContingencyTable(2, 2, tab), -4);  // smallest category 0
  L.ModelData->SetElem(2, 1, 500);
  EXPECT_EQ(L.CalcContingencyTable(2, 2, tab), -3);  // too many levels
  for (int32_t r = 1; r <= 9; ++r) L.ModelData->SetIsEmpty(2, r, true);
  EXPECT_EQ(L.CalcContingencyTable(2, 2, tab), -3);  // no number cells
}

TEST(MemBasedLearner, ForwardsTheTablesProgress) {
  TMemBasedLearner L;
  plat::TObject* sender = nullptr;
  int32_t percent = 0;
  L.OnPercentDone = [&](plat::TObject* s, int32_t p) {
    sender = s;
    percent = p;
  };
  // The table's progress is passed on with the learner as sender and the percentage unchanged.
  L.ModelData->PercDone(nullptr, 42);
  EXPECT_EQ(sender, &L);
  EXPECT_EQ(percent, 42);
}

TEST(MemBasedLearner, EstimatesAtScalesWhereSquaresLeaveTheRange) {
  // x = 1..6 times s, y = 10..60, two neighbours of 2.2 s: rows 2 and 3, 25 on average. The
  // squared distances overflowed (all neighbours alike: 0) or underflowed (ties: 55), and the
  // spread of the distances for the Gaussian weights became NaN. Near the largest Double the
  // columns' sums overflowed, and with them the means that standardising takes off.
  struct TCase {
    TMBLLocalModel Model;
    TMBLDistMode Dist;
    TMBLScalingMode Scaling;
  };
  // Each case combines a local model, distance mode and scaling under which a scale once broke the
  // estimate.
  const TCase cases[] = {{mblLMAverage, mblDistEuclid, mblUnscaled},
                         {mblLMWgtGauss, mblDistManhattan, mblUnscaled},
                         {mblLMWgtGauss, mblDistEuclid, mblUnscaled},
                         {mblLMAverage, mblDistEuclid, mblStandardized},
                         {mblLMMajority, mblDistEuclid, mblStandardized}};
  // The scales put squares of the cells above the largest Double (1e155 and up), below the
  // smallest (1e-170 and down) or near the largest itself (2e307).
  for (const double s : {1.0, 1e154, 1e155, 1e160, 1e300, 2e307, 1e-160, 1e-170, 1e-300}) {
    for (const TCase& c : cases) {
      TMemBasedLearner L;
      Fill(L, 2, 6, {1 * s, 10, 2 * s, 20, 3 * s, 30, 4 * s, 40, 5 * s, 50, 6 * s, 60}, {mblVarIndep, mblVarTarget});
      L.SetNumNearestNb(2);
      L.SetLocalModel(c.Model);
      L.SetDistMode(c.Dist);
      L.SetScalingMode(c.Scaling);
      TDoubleArray sensor{2.2 * s, 0};
      TDoubleArray reference{2.2, 0};
      {
        // The same settings at scale 1 give the reference estimate, which every scale must
        // reproduce.
        TMemBasedLearner R;
        Fill(R, 2, 6, {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}, {mblVarIndep, mblVarTarget});
        R.SetNumNearestNb(2);
        R.SetLocalModel(c.Model);
        R.SetDistMode(c.Dist);
        R.SetScalingMode(c.Scaling);
        ASSERT_EQ(R.ApplyModel(reference, 0, 0), 0);
      }
      const std::string at = "scale " + std::to_string(s) + ", model " + std::to_string(c.Model) + ", mode " +
                             std::to_string(c.Dist) + ", scaling " + std::to_string(c.Scaling);
      ASSERT_EQ(L.ApplyModel(sensor, 0, 0), 0) << at;
      // The tolerance is relative to the reference, as the estimate does not depend on the scale.
      EXPECT_NEAR(sensor[1], reference[1], 1e-12 * std::fabs(reference[1])) << at;
    }
  }
}

TEST(MemBasedLearner, EstimatesWithCellsOfBothSignsNearTheLargestDouble) {
  // x from -1.7e308 to 1.7e308, sensor 1.62e308, two neighbours: the distances to the far
  // rows overflowed to infinity, the spread of the distances with them, and the Gaussian
  // estimate was NaN with status 0. Targets as large overflowed the neighbours' sums. Every
  // estimate is the one at 1, moved where the targets are.
  const double xs[] = {-1.7, -1.02, -0.34, 0.34, 1.02, 1.7};
  for (const bool largeTargets : {false, true})
    for (const TMBLLocalModel model : {mblLMAverage, mblLMWgtGauss, mblLMMajority, mblLMRegress})
      for (const TMBLScalingMode scaling : {mblUnscaled, mblStandardized})
        for (const TMBLDistMode mode : {mblDistEuclid, mblDistManhattan}) {
          // Targets are 10, 23, 30, 43, 50, 63, times s / 64 for large targets, and the estimate
          // is divided back by that factor, so every scale should give the estimate at scale 1.
          const auto estimate = [&](double s, int32_t& status) {
            TMemBasedLearner L;
            std::vector<double> v;
            for (int i = 0; i < 6; ++i) {
              v.push_back(xs[i] * s);
              v.push_back((10 + 10 * i + (i % 2) * 3) * (largeTargets ? s / 64 : 1));
            }
            Fill(L, 2, 6, v, {mblVarIndep, mblVarTarget});
            L.SetNumNearestNb(2);
            L.SetLocalModel(model);
            L.SetScalingMode(scaling);
            L.SetDistMode(mode);
            TDoubleArray sensor{1.62 * s, 0};
            status = L.ApplyModel(sensor, 0, 0);
            return sensor[1] / (largeTargets ? s / 64 : 1);
          };
          int32_t status1 = -9;
          const double at1 = estimate(1, status1);
          const std::string what = "model " + std::to_string(model) + ", scaling " + std::to_string(scaling) +
                                   ", mode " + std::to_string(mode) + (largeTargets ? ", large targets" : "");
          ASSERT_EQ(status1, 0) << what;
          // 1e308 puts the cells near the largest Double, while 1e-300 and 2^-1000 make their
          // squares underflow.
          for (const double s : {1e308, 1e-300, 0x1p-1000}) {
            int32_t status = -9;
            const double e = estimate(s, status);
            EXPECT_EQ(status, 0) << what << " at " << s;
            EXPECT_NEAR(e, at1, 1e-12 * std::fabs(at1)) << what << " at " << s;
          }
        }
}
