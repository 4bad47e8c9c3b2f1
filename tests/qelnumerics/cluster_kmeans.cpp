// Qel_math2: Fisher quotient, mean distance to the nearest neighbours, weighted centres
// and k-means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/qelnumerics/cluster_helpers.h"
#include "tests/shared/isa_helpers.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using namespace cluster_test;
using matrix_helpers::SameBits;
using Qel_matrix::TMatrix;
using Qel_vector::TIntVector;
using Qel_vector::TVector;

TEST(ClusterBasics, FisherQuotientRaisesTinyDivisor) {
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 0, 0), 4000000.0);
  EXPECT_DOUBLE_EQ(CalcFishQ(1, 3, 1, 1), 2.0);
}

TEST(ClusterBasics, EstimatedSteps) {
  EXPECT_EQ(kMeansEstimatedSteps(100, 2, 3), 20);
  const double big =
      0.18232 * std::sqrt(1e6 * 16) - 108 - 0.00092427 * 1e6 - 0.00017557 * 1e6 * 10 + 0.38775 * std::sqrt(1e7);
  EXPECT_EQ(kMeansEstimatedSteps(1000000, 16, 10), std::max(20, static_cast<int>(std::lround(big))));
}

TEST(MeanDistanceKNN, SelfIsNearestAndWindowIsClamped) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {3}, {7}});
  TVector res;
  res.Resize(4);
  MeanDistanceKNN(&m, 1, 0, 99, &res);
  EXPECT_EQ(Elems(res), (std::vector<double>{0, 0, 0, 0}));
  MeanDistanceKNN(&m, 2, 4, 1, &res);  // reversed bounds are ordered
  EXPECT_EQ(Elems(res), (std::vector<double>{0.5, 0.5, 1, 2}));
  // Window of rows 1..2 only, k = 3: the empty slot counts as the largest Double.
  MeanDistanceKNN(&m, 3, 1, 2, &res);
  EXPECT_DOUBLE_EQ(res.GetVal(1), (0 + 1 + static_cast<double>(Qel_univconst::uc_MaxDouble)) / 3);
}

// A distance above uc_MaxDouble (the mark of an empty slot) is a distance like any other.
TEST(MeanDistanceKNN, DistancesAboveTheEmptyMarkCount) {
  for (double far : {1.7000001e308, 1.75e308, 1.79e308}) {
    TMatrix m;
    SetRows(m, {{0}, {far}});
    TVector res;
    res.Resize(2);
    MeanDistanceKNN(&m, 2, 1, 2, &res);
    EXPECT_EQ(res.GetVal(1), far / 2) << far;
    EXPECT_EQ(res.GetVal(2), far / 2) << far;
  }
}

TEST(FindCenters, MergesClosestPairsWeightedAndRestoresData) {
  TMatrix m;
  SetRows(m, {{9, 9}, {0, 0}, {1, 0}, {10, 0}, {12, 0}, {5, 5}});
  TMatrix before;
  before.Assign(&m);
  int writes = 0;
  m.OnChange = [&](plat::TObject*) { ++writes; };
  TMatrix centres;
  centres.Resize(2, 2);
  double mmd = 0;
  // Window rows 2..5: (0,0),(1,0) merge to (0.5,0) w2; (10,0),(12,0) merge to (11,0) w2.
  FindCenters(&m, 2, 5, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 0.5);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 11.0);
  EXPECT_DOUBLE_EQ(centres.GetVal(2, 2), 0.0);
  EXPECT_DOUBLE_EQ(mmd, 10.5);
  EXPECT_GT(writes, 0);  // cells went through SetVal while working
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(m.GetVal(c, r), before.GetVal(c, r)) << c << "," << r;
}

TEST(FindCenters, WeightsFollowTheMergedObjects) {
  // 0,1 merge to 0.5 (w 2); then 0.5 and 3 (dist² 6.25) against 3 and 10 (49): centre
  // (0.5·2 + 3)/3 = 4/3.
  TMatrix m;
  SetRows(m, {{0}, {1}, {3}, {10}});
  TMatrix centres;
  centres.Resize(1, 2);
  double mmd = 0;
  FindCenters(&m, 1, 4, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 10.0);
  FindCenters(&m, 1, 4, 1, &centres, mmd);
  EXPECT_DOUBLE_EQ(mmd, 1e5);  // a lone centre
}

TEST(FindCenters, HugeDistancesStillMerge) {
  TMatrix m;
  SetRows(m, {{0}, {1e150}, {3e150}});
  TMatrix centres;
  centres.Resize(1, 2);
  double mmd = 0;
  FindCenters(&m, 1, 3, 2, &centres, mmd);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 1), 0.5e150);
  EXPECT_DOUBLE_EQ(centres.GetVal(1, 2), 3e150);
  EXPECT_DOUBLE_EQ(mmd, 2.5e150);
}

TEST(FindCenters, RestoresDataWhenAHandlerRaises) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {5}});
  TMatrix centres;
  centres.Resize(1, 1);
  double mmd = 0;
  int calls = 0;
  m.OnChange = [&](plat::TObject*) {
    if (++calls == 1) throw std::runtime_error("stop");
  };
  EXPECT_THROW(FindCenters(&m, 1, 3, 1, &centres, mmd), std::runtime_error);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(m.GetVal(1, 2), 1);
  EXPECT_EQ(m.GetVal(1, 3), 5);
}

namespace {

// Row i's squared distance to a centre, in column order, each square added as the active
// set's kernels form a term.
double SquaredDistance(const TMatrix& m, int i, const std::vector<double>& centre) {
  double d = 0;
  for (int c = 0; c < static_cast<int>(centre.size()); ++c) {
    const double diff = m.GetVal(c + 1, i + 1) - centre[static_cast<size_t>(c)];
    d = isa_helpers::MulAdd(d, diff, diff);
  }
  return d;
}

// Plain Lloyd iteration from the first k rows; returns the assignment (0-based clusters),
// the centres and the sum of the rows' squared distances to their centres, in row order.
double Lloyd(const TMatrix& m, int k, std::vector<int>& assign, std::vector<std::vector<double>>& centres) {
  const int n = m.NrOfRows(), p = m.NrOfColumns();
  centres.assign(k, std::vector<double>(p));
  for (int j = 0; j < k; ++j)
    for (int c = 0; c < p; ++c) centres[j][c] = m.GetVal(c + 1, j + 1);
  assign.assign(n, -1);
  for (;;) {
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      int best = 0;
      double bd = INFINITY;
      for (int j = 0; j < k; ++j) {
        const double d = SquaredDistance(m, i, centres[j]);
        if (d < bd) bd = d, best = j;
      }
      if (best != assign[i]) assign[i] = best, changed = true;
    }
    if (!changed) break;
    for (int j = 0; j < k; ++j) {
      std::vector<double> s(p, 0);
      int cnt = 0;
      for (int i = 0; i < n; ++i)
        if (assign[i] == j) {
          ++cnt;
          for (int c = 0; c < p; ++c) s[c] += m.GetVal(c + 1, i + 1);
        }
      for (int c = 0; c < p; ++c) centres[j][c] = cnt ? s[c] / cnt : 0;
    }
  }
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += SquaredDistance(m, i, centres[static_cast<size_t>(assign[i])]);
  return sum;
}

}  // namespace

TEST(KMeans, AgreesWithPlainLloydUpToRenumbering) {
  TMatrix m;
  GroupedData(m, 60, 3, 7);
  // Make the first rows poor starting centres (all of one group) so several passes run.
  for (int c = 1; c <= 3; ++c) {
    m.SetVal(c, 1, 0.1 * c);
    m.SetVal(c, 2, 0.2 * c);
    m.SetVal(c, 3, 0.3 * c);
  }
  std::vector<int> ref;
  std::vector<std::vector<double>> refCentres;
  Lloyd(m, 3, ref, refCentres);

  TMatrix centres;
  TIntVector ix, sizes;
  const double ps = Qel_qelbase::ProcStat;
  const double sum = kMeansClustering(&m, 0, 0, 3, 0, &centres, &ix, &sizes);
  EXPECT_GT(Qel_qelbase::ProcStat - ps, 1.0);
  ASSERT_EQ(ix.NrOfElem(), 60);
  ASSERT_EQ(centres.NrOfRows(), 3);
  // Sizes descending, and each object's centre matches the reference centre of its group.
  EXPECT_GE(sizes.GetVal(1), sizes.GetVal(2));
  EXPECT_GE(sizes.GetVal(2), sizes.GetVal(3));
  double refSum = 0;
  std::vector<int> refSize(3, 0);
  for (int i = 0; i < 60; ++i) {
    const int mine = ix.GetVal(i + 1);
    ++refSize[ref[i]];
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(centres.GetVal(c + 1, mine), refCentres[ref[i]][c]);
      const double d = m.GetVal(c + 1, i + 1) - refCentres[ref[i]][c];
      refSum += d * d;
    }
  }
  EXPECT_NEAR(sum, refSum, 1e-9 * refSum);
  for (int j = 1; j <= 3; ++j) {
    int count = 0;
    for (int i = 1; i <= 60; ++i) count += ix.GetVal(i) == j;
    EXPECT_EQ(count, sizes.GetVal(j));
  }
}

namespace {

// n rows of p values of full precision in [-3, 3), in m and returned row by row.
std::vector<std::vector<double>> FineRows(TMatrix& m, int n, int p, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> cell(-3, 3);
  m.Resize(p, n);
  std::vector<std::vector<double>> rows(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(p)));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < p; ++c) m.SetVal(c + 1, r + 1, rows[r][c] = cell(rng));
  return rows;
}

}  // namespace

// The distances to the centres go through vectors of centres on every instruction set; the
// partition, the centres' bits, the order of ties and the bits of the sum of squares must
// stay those of the plain loop of the set's kind. 13 centres use every part of the vector
// kernel (whole vectors, shorter ones and single centres). On a grid of 400 rows, rows
// exactly midway between two neighbouring starting centres tie in the first pass, where the
// lower number must win. Cells of full precision make sums that round differently fused:
// one row more than the centres, so that the total has two terms and their last bits show
// (from a seed whose total is not the same both ways).
class KMeansIsa : public isa_helpers::TIsaTest {};

TEST_P(KMeansIsa, SamePartitionCentresAndSumAsPlainLloyd) {
  constexpr int k = 13, p = 5;
  for (bool grid : {true, false}) {
    const int n = grid ? 400 : k + 1;
    TMatrix m;
    if (grid) {
      m.Resize(p, n);
      for (int j = 0; j < k; ++j) m.SetVal(1, j + 1, 8.0 * j);
      for (int j = 0; j + 1 < k; ++j) m.SetVal(1, k + 1 + j, 8.0 * j + 4.0);
      unsigned s = 2024;
      auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
      };
      for (int r = 2 * k; r <= n; ++r)
        for (int c = 1; c <= p; ++c) m.SetVal(c, r, c == 1 ? 100.0 * next() : 4.0 * next());
    } else {
      FineRows(m, n, p, 4);
    }
    std::vector<int> ref;
    std::vector<std::vector<double>> refCentres;
    const double refSum = Lloyd(m, k, ref, refCentres);

    TMatrix centres;
    TIntVector ix, sizes;
    const double sum = kMeansClustering(&m, 0, 0, k, 0, &centres, &ix, &sizes);
    EXPECT_TRUE(SameBits(sum, refSum)) << (grid ? "grid: " : "fine: ") << sum << ", want " << refSum;
    std::vector<int> label(k, 0), owner(k + 1, -1);
    for (int i = 0; i < n; ++i) {
      int& l = label[static_cast<size_t>(ref[i])];
      if (l == 0) {
        l = ix.GetVal(i + 1);
        ASSERT_EQ(owner[static_cast<size_t>(l)], -1) << "two clusters of the plain loop share number " << l;
        owner[static_cast<size_t>(l)] = ref[i];
      }
      ASSERT_EQ(ix.GetVal(i + 1), l) << (grid ? "grid" : "fine") << ", row " << i + 1;
      for (int c = 0; c < p; ++c) EXPECT_EQ(centres.GetVal(c + 1, l), refCentres[static_cast<size_t>(ref[i])][c]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, KMeansIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);

// The mean distance to the k nearest rows (the row itself among them): each distance the
// root of the row pair's sum of the set's kind, the k smallest added in ascending order.
class NearestMeanIsa : public isa_helpers::TIsaTest {};

TEST_P(NearestMeanIsa, EachDistanceIsThePlainLoops) {
  constexpr int n = 30, p = 3, k = 4;
  TMatrix m;
  const std::vector<std::vector<double>> rows = FineRows(m, n, p, 5);
  TVector res;
  res.Resize(n);
  MeanDistanceKNN(&m, k, 1, n, &res);
  for (int i = 0; i < n; ++i) {
    std::vector<double> d;
    for (int j = 0; j < n; ++j) d.push_back(std::sqrt(SquaredDistance(m, i, rows[j])));
    std::sort(d.begin(), d.end());
    double sum = 0;
    for (int t = 0; t < k; ++t) sum += d[static_cast<size_t>(t)];
    ASSERT_TRUE(SameBits(res.GetVal(i + 1), sum / k)) << "row " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, NearestMeanIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);

// FindCenters merges the closest pair (the first of equals in row order) into their
// weighted mean and moves the last row into the second's place, until NumCenters rows
// are left; each centre's distance to its nearest other centre is averaged. The merges
// change rows that later sums read, so every step must see them.
class CentresIsa : public isa_helpers::TIsaTest {};

TEST_P(CentresIsa, MergesAsThePlainLoop) {
  constexpr int n = 40, p = 3, centresWanted = 6;
  TMatrix m;
  std::vector<std::vector<double>> rows = FineRows(m, n, p, 8);
  TMatrix data;
  data.Assign(&m);
  std::vector<double> weight(n, 1.0);
  for (int cur = n - 1; cur + 1 > centresWanted; --cur) {
    int bi = -1, bj = -1;
    double best = 0;
    for (int i = 0; i < cur; ++i)
      for (int j = i + 1; j <= cur; ++j) {
        const double d = SquaredDistance(m, i, rows[j]);
        if (bi < 0 || d < best) best = d, bi = i, bj = j;
      }
    // Row bi of m follows the merges, so that SquaredDistance reads it as merged.
    for (int c = 0; c < p; ++c) {
      double& x = rows[bi][c];
      x = (x * weight[bi] + rows[bj][c] * weight[bj]) / (weight[bi] + weight[bj]);
      m.SetVal(c + 1, bi + 1, x);
    }
    weight[bi] += weight[bj];
    rows[bj] = rows[cur];
    weight[bj] = weight[cur];
    for (int c = 0; c < p; ++c) m.SetVal(c + 1, bj + 1, rows[bj][c]);
  }
  double meanMin = 0;
  for (int i = 0; i < centresWanted; ++i) {
    double nearest = INFINITY;
    for (int j = 0; j < centresWanted; ++j)
      if (j != i) nearest = std::min(nearest, SquaredDistance(m, i, rows[j]));
    meanMin += std::sqrt(nearest);
  }
  meanMin /= centresWanted;

  TMatrix centres;
  centres.Resize(p, centresWanted);
  double mmd = 0;
  FindCenters(&data, 1, n, centresWanted, &centres, mmd);
  for (int i = 0; i < centresWanted; ++i)
    for (int c = 0; c < p; ++c)
      ASSERT_TRUE(SameBits(centres.GetVal(c + 1, i + 1), rows[i][c])) << "centre " << i + 1 << " column " << c + 1;
  EXPECT_TRUE(SameBits(mmd, meanMin)) << mmd << ", want " << meanMin;
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, CentresIsa, isa_helpers::EveryIsa(), isa_helpers::IsaName);

TEST(KMeans, OneClusterPerDistinctRowGivesZero) {
  TMatrix m;
  SetRows(m, {{1, 2}, {3, 4}, {5, 6}, {7, 9}});
  TMatrix centres;
  TIntVector ix;
  EXPECT_DOUBLE_EQ(kMeansClustering(&m, 0, 0, 4, &centres, &ix), 0.0);
  std::vector<int> seen;
  for (int i = 1; i <= 4; ++i) seen.push_back(ix.GetVal(i));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(centres.GetVal(1, ix.GetVal(i)), m.GetVal(1, i));
}

TEST(KMeans, TooManyClustersRaisesBeforeTouchingOutputs) {
  TMatrix m;
  SetRows(m, {{1}, {2}, {3}});
  TMatrix centres;
  centres.Resize(5, 5);
  TIntVector ix, sizes;
  ix.Resize(7);
  try {
    kMeansClustering(&m, 0, 0, 4, 0, &centres, &ix, &sizes);
    FAIL();
  } catch (const EQELMath2Error& e) {
    EXPECT_STREQ(e.what(), "kMeansClustering: number of clusters is greater than number of objects");
  }
  EXPECT_EQ(centres.NrOfColumns(), 5);
  EXPECT_EQ(ix.NrOfElem(), 7);
}

TEST(KMeans, SeededStartIsReproducibleAndRenumbersBySize) {
  TMatrix m;
  SetRows(m, {{0}, {0.1}, {0.2}, {10}, {10.1}});
  TMatrix c1, c2;
  TIntVector ix1, ix2, s1, s2;
  const double a = kMeansClustering(&m, 0, 0, 2, 12345, &c1, &ix1, &s1);
  const double b = kMeansClustering(&m, 0, 0, 2, 12345, &c2, &ix2, &s2);
  EXPECT_EQ(a, b);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ix1.GetVal(i), ix2.GetVal(i));
  // Whatever the start, the larger cluster ends as number 1.
  if (s1.GetVal(1) == 3) {
    EXPECT_EQ(ix1.GetVal(1), 1);
    EXPECT_NEAR(c1.GetVal(1, 1), 0.1, 1e-12);
  }
  EXPECT_GE(s1.GetVal(1), s1.GetVal(2));
}

TEST(KMeans, CancelledLeavesLastState) {
  TMatrix m;
  GroupedData(m, 30, 2, 3);
  TMatrix centres;
  TIntVector ix, sizes;
  Qel_qelbase::AbortMathProc = true;
  const double r = kMeansClustering(&m, 0, 0, 3, 0, &centres, &ix, &sizes);
  Qel_qelbase::AbortMathProc = false;
  EXPECT_EQ(r, -1.0);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_GE(ix.GetVal(i), 1);
    EXPECT_LE(ix.GetVal(i), 3);
  }
}
