// Distances, clustering, nearest neighbours and orientation of data moved by powers of two
// towards the ends of the range, where the squares of the differences overflow or underflow
// though the answers fit. Each answer is the one of the unmoved data moved by the same power,
// bit for bit; where that cannot be held, the routine refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_openarrays.h"
#include "qelnumerics/Qel_vector.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_math2;
using matrix_helpers::SameBits;
using matrix_helpers::SetRows;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDistMode;
using Qel_qelbase::TPointDouble;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

namespace {

// The powers of two the data are moved by.
const int Scales[] = {498,  -498, 511,  -511, 512,  -512, 537,   -537, 600,
                      -600, 777,  -777, 900,  -900, 1000, -1000, 1015, -1015};

// Eight objects of three variables in three loose groups: multiples of 1/16 between 1 and
// 100, so that moved by any of the powers no value, difference or mean leaves the normal
// range, while the squares of the differences do from 2^±512 on.
const std::vector<std::vector<double>> Rows = {
    {1.5, 2.25, 3},    {2, 1.75, 3.5},    {1.25, 2.5, 2.75}, {20.5, 21, 19.75},
    {22, 20.25, 21.5}, {60, 75.5, 80.25}, {58.75, 77, 79},   {61.5, 74.25, 82},
};

std::vector<std::vector<double>> Moved(int e) {
  std::vector<std::vector<double>> r = Rows;
  for (auto& row : r)
    for (double& v : row) v = std::ldexp(v, e);
  return r;
}

void MovedMatrix(TMatrix& m, int e) { SetRows(m, Moved(e)); }

// The data as an array of columns, for the open array routine.
Qel_qelbase::TDouble2DArray Columns(int e) {
  const auto rows = Moved(e);
  Qel_qelbase::TDouble2DArray a(3, Qel_qelbase::TDoubleArray(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 3; ++c) a[c][r] = rows[r][c];
  return a;
}

std::string At(int e) { return "at 2^" + std::to_string(e); }

// Every distance between two objects, by the four routines that measure one: the distance
// matrix, the matrix's and the open arrays' pair measure, and the plane distance of the
// first two variables.
std::vector<double> AllMeasures(TDistMode Mode, int e) {
  TMatrix m, d;
  MovedMatrix(m, e);
  const int n = m.NrOfRows();
  d.Resize(n, n);
  EXPECT_EQ(m.CalcDistMat(Mode, &d), 0);
  const auto cols = Columns(e);
  std::vector<double> r;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      r.push_back(d.GetVal(i, j));
      r.push_back(m.DistanceOfObjects(Mode, i, j));
      double v = -1;
      EXPECT_EQ(Qel_openarrays::DistanceOfObjects(cols, Mode, i - 1, j - 1, 0, 2, v), 0);
      r.push_back(v);
      if (Mode == Qel_qelbase::dmEuclid)
        r.push_back(Qel_math1::EuclideanDistance(TPointDouble{m.GetVal(1, i), m.GetVal(2, i)},
                                                 TPointDouble{m.GetVal(1, j), m.GetVal(2, j)}));
    }
  return r;
}

}  // namespace

TEST(ExtremeScales, EuclideanDistancesMoveWithTheData) {
  const std::vector<double> plain = AllMeasures(Qel_qelbase::dmEuclid, 0);
  for (int e : Scales) {
    const std::vector<double> moved = AllMeasures(Qel_qelbase::dmEuclid, e);
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_TRUE(SameBits(moved[i], std::ldexp(plain[i], e))) << At(e) << " #" << i << ": " << moved[i];
  }
  // Scales that are not powers of two: within a unit or two in the last place.
  for (double scale : {1e154, 1e160, 1e-170, 1e300, 1e-300}) {
    const double a = 3 * scale, b = 4 * scale;
    EXPECT_NEAR(Qel_math1::EuclideanDistance(0, 0, a, b) / std::hypot(a, b), 1, 4e-16) << scale;
  }
}

TEST(ExtremeScales, JaccardAndDiceStayAsTheyAre) {
  for (TDistMode mode : {Qel_qelbase::dmJaccard, Qel_qelbase::dmDice}) {
    const std::vector<double> plain = AllMeasures(mode, 0);
    for (int e : Scales) {
      const std::vector<double> moved = AllMeasures(mode, e);
      for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_TRUE(SameBits(moved[i], plain[i])) << mode << " " << At(e) << " #" << i << ": " << moved[i];
    }
  }
}

TEST(ExtremeScales, MeanDistanceToTheNearestMoves) {
  auto means = [](int e) {
    TMatrix m;
    MovedMatrix(m, e);
    TVector r;
    r.Resize(m.NrOfRows());
    MeanDistanceKNN(&m, 3, 1, m.NrOfRows(), &r);
    std::vector<double> v;
    for (int i = 1; i <= r.NrOfElem(); ++i) v.push_back(r.GetVal(i));
    return v;
  };
  const std::vector<double> plain = means(0);
  for (int e : Scales) {
    const std::vector<double> moved = means(e);
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_TRUE(SameBits(moved[i], std::ldexp(plain[i], e))) << At(e) << " object " << i + 1;
  }
  // Two objects 1e160 apart on the diagonal: each one's mean over itself and the other.
  TMatrix m;
  SetRows(m, {{0, 0}, {1e160, 1e160}});
  TVector r;
  r.Resize(2);
  MeanDistanceKNN(&m, 2, 1, 2, &r);
  EXPECT_DOUBLE_EQ(r.GetVal(1), 1e160 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(r.GetVal(2), 1e160 / std::sqrt(2.0));
}

TEST(ExtremeScales, KMeansFindsTheSameClusters) {
  struct TResult {
    double Sum = 0;
    TMatrix Centres;
    TIntVector Ix, Sizes;
  };
  auto cluster = [](int e, int seed, TResult& r) {
    TMatrix m;
    MovedMatrix(m, e);
    r.Sum = kMeansClustering(&m, 0, 0, 3, seed, &r.Centres, &r.Ix, &r.Sizes);
  };
  for (int seed : {0, 7}) {
    TResult plain;
    cluster(0, seed, plain);
    ASSERT_EQ(plain.Sizes.GetVal(3), 2) << seed;  // three groups found
    for (int e : Scales) {
      TResult moved;
      cluster(e, seed, moved);
      for (int i = 1; i <= plain.Ix.NrOfElem(); ++i) ASSERT_EQ(moved.Ix.GetVal(i), plain.Ix.GetVal(i)) << At(e);
      for (int j = 1; j <= 3; ++j)
        for (int c = 1; c <= 3; ++c)
          ASSERT_TRUE(SameBits(moved.Centres.GetVal(c, j), std::ldexp(plain.Centres.GetVal(c, j), e))) << At(e);
      // A sum of squares: moved by the power twice (infinite where it overflows, rounded
      // where it falls below the normal range).
      EXPECT_TRUE(SameBits(moved.Sum, std::ldexp(plain.Sum, 2 * e))) << At(e) << ": " << moved.Sum;
    }
  }
}

TEST(ExtremeScales, FindCentersMergesTheSamePairs) {
  auto centres = [](int e, TMatrix& c, double& mmd) {
    TMatrix m;
    MovedMatrix(m, e);
    c.Resize(3, 3);
    FindCenters(&m, 1, m.NrOfRows(), 3, &c, mmd);
    EXPECT_TRUE(SameBits(m.GetVal(1, 1), std::ldexp(Rows[0][0], e)));  // restored
  };
  double plainMmd = 0;
  TMatrix plain;
  centres(0, plain, plainMmd);
  for (int e : Scales) {
    double mmd = 0;
    TMatrix moved;
    centres(e, moved, mmd);
    for (int j = 1; j <= 3; ++j)
      for (int c = 1; c <= 3; ++c)
        ASSERT_TRUE(SameBits(moved.GetVal(c, j), std::ldexp(plain.GetVal(c, j), e))) << At(e) << " centre " << j;
    EXPECT_TRUE(SameBits(mmd, std::ldexp(plainMmd, e))) << At(e) << ": " << mmd;
  }
}

// Euclidean distances are held at every scale; squared ones only where they and the
// merges stay in the normal range, else the routine refuses.
TEST(ExtremeScales, AgglomerationMergesTheSamePairs) {
  struct TResult {
    TIntMatrix Dendro;
    TVector Heights, Pos;
  };
  auto agglomerate = [](int e, TDistMode mode, TClusterMethod method, TResult& r) {
    TMatrix m;
    MovedMatrix(m, e);
    return AgglomClustering(nullptr, &m, mode, method, 0.7, &r.Dendro, &r.Heights, &r.Pos, nullptr, nullptr);
  };
  for (TDistMode mode : {Qel_qelbase::dmEuclid, Qel_qelbase::dmEuclidSqr}) {
    const int power = mode == Qel_qelbase::dmEuclid ? 1 : 2;
    for (int meth = cmSingleLink; meth <= cmUpgma; ++meth) {
      const auto method = static_cast<TClusterMethod>(meth);
      SCOPED_TRACE(std::string(ClusterMethodID[meth]) + (power == 1 ? ", distances" : ", squared distances"));
      TResult plain;
      ASSERT_EQ(agglomerate(0, mode, method, plain), 0);
      // The smallest and largest distance between two objects, moved.
      TMatrix m, d;
      MovedMatrix(m, 0);
      d.Resize(m.NrOfRows(), m.NrOfRows());
      m.CalcDistMat(mode, &d);
      double lo = INFINITY, hi = 0;
      for (int i = 1; i <= d.NrOfRows(); ++i)
        for (int j = i + 1; j <= d.NrOfRows(); ++j)
          lo = std::min(lo, d.GetVal(i, j)), hi = std::max(hi, d.GetVal(i, j));
      for (int e : Scales) {
        TResult moved;
        if (!std::isfinite(std::ldexp(hi, power * e)) || std::ldexp(lo, power * e) < DBL_MIN) {
          EXPECT_THROW(agglomerate(e, mode, method, moved), EQELMath2Error) << At(e);
          continue;
        }
        ASSERT_EQ(agglomerate(e, mode, method, moved), 0) << At(e);
        for (int s = 1; s < m.NrOfRows(); ++s) {
          ASSERT_EQ(moved.Dendro.GetVal(1, s), plain.Dendro.GetVal(1, s)) << At(e) << " merge " << s;
          ASSERT_EQ(moved.Dendro.GetVal(2, s), plain.Dendro.GetVal(2, s)) << At(e) << " merge " << s;
          ASSERT_TRUE(SameBits(moved.Heights.GetVal(s), std::ldexp(plain.Heights.GetVal(s), power * e)))
              << At(e) << " merge " << s << ": " << moved.Heights.GetVal(s);
        }
        for (int i = 1; i <= plain.Pos.NrOfElem(); ++i) ASSERT_EQ(moved.Pos.GetVal(i), plain.Pos.GetVal(i)) << At(e);
      }
    }
  }
}

// The local quadratic regression of the nearest neighbours: the same estimate with the
// variables moved, the estimate moved with the targets.
TEST(ExtremeScales, QuadraticEstimateFromTheNearest) {
  auto estimate = [](int ex, int ey, double& md) {
    TMatrix m;
    MovedMatrix(m, ex);
    TVector y, q;
    y.Resize(m.NrOfRows());
    for (int r = 1; r <= m.NrOfRows(); ++r) {
      const double a = Rows[r - 1][0], b = Rows[r - 1][1];
      y.SetVal(r, std::ldexp(3 + 0.5 * a - 0.25 * b + 0.125 * a * a + 0.0625 * a * b, ey - 10));  // below 1
    }
    q.Resize(2);
    q.SetVal(1, std::ldexp(21.25, ex));
    q.SetVal(2, std::ldexp(20.5, ex));
    TMatrix two;
    two.Resize(2, m.NrOfRows());
    for (int r = 1; r <= m.NrOfRows(); ++r) two.SetVal(1, r, m.GetVal(1, r)), two.SetVal(2, r, m.GetVal(2, r));
    double est = 0;
    EstimateByKNN(&two, &y, 8, kwmBiQuad, 1, &q, est, md);
    return est;
  };
  double plainMd = 0;
  const double plain = estimate(0, 0, plainMd);
  const double a = 21.25, b = 20.5;
  EXPECT_NEAR(std::ldexp(plain, 10), 3 + 0.5 * a - 0.25 * b + 0.125 * a * a + 0.0625 * a * b, 1e-9);
  for (int e : Scales) {
    double md = 0;
    EXPECT_TRUE(SameBits(estimate(e, 0, md), plain)) << At(e);
    EXPECT_TRUE(SameBits(md, std::ldexp(plainMd, e))) << At(e) << ": " << md;
    EXPECT_TRUE(SameBits(estimate(e, e, md), std::ldexp(plain, e))) << At(e);
  }
}

TEST(ExtremeScales, OrientationAndCrossingsDoNotMove) {
  // Turns and crossings decided by a few units in the last place at scale 1.
  const TPointDouble p[] = {{1, 1}, {2, 2 + 0x1p-51}, {3, 3}, {0.5, 3}, {4, 0.5}, {3.5, 3.5}};
  auto moved = [&](size_t i, int e) { return TPointDouble{std::ldexp(p[i].X, e), std::ldexp(p[i].Y, e)}; };
  for (int e : Scales) {
    for (size_t i = 0; i < 6; ++i)
      for (size_t j = 0; j < 6; ++j)
        for (size_t k = 0; k < 6; ++k) {
          ASSERT_EQ(Qel_math1::CcwTriangle(moved(i, e), moved(j, e), moved(k, e)),
                    Qel_math1::CcwTriangle(p[i], p[j], p[k]))
              << At(e) << " " << i << j << k;
          for (size_t l = 0; l < 6; ++l)
            ASSERT_EQ(Qel_math1::SegmentsIntersect(moved(i, e), moved(j, e), moved(k, e), moved(l, e)),
                      Qel_math1::SegmentsIntersect(p[i], p[j], p[k], p[l]))
                << At(e) << " " << i << j << k << l;
        }
  }
  EXPECT_EQ(Qel_math1::CcwTriangle(p[0], p[1], p[2]), -1);
  // At 1e-170 the products of the differences underflow: a clockwise turn, and a segment
  // that passes below another within its extent.
  const double u = 1e-170;
  EXPECT_EQ(Qel_math1::CcwTriangle({0, 0}, {u, u}, {2 * u, u}), -1);
  EXPECT_FALSE(Qel_math1::SegmentsIntersect({0, 0}, {u, u}, {0.5 * u, 0}, {1.5 * u, 0.2 * u}));
  EXPECT_TRUE(Qel_math1::SegmentsIntersect({0, 0}, {u, u}, {0.5 * u, 0}, {0.5 * u, 0.6 * u}));
}
