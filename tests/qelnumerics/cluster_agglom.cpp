// Qel_math2: agglomerative hierarchical clustering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/qelnumerics/cluster_helpers.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_math2;
using namespace cluster_test;
using Qel_matrix::TIntMatrix;
using Qel_matrix::TMatrix;
using Qel_qelbase::TDistMode;
using Qel_vector::TVector;

// Checks AgglomClustering against hand-traced merges, a brute-force reference and Ward's criterion
// computed from cluster members, then covers the user distance event, cancellation, inputs with
// fewer than two objects and built-in distances that leave the floating-point range. Each call
// fills three outputs. The dendrogram holds one column per merge with child ids in rows 1–2 and
// the new node id n+s in row 3. The heights hold one value per merge, and the positions hold 2n−1
// values, one per leaf and one per merge node. In this trace the points 0, 1 and 3 merge first at
// height 1 (objects 1 and 2 become node 4), then node 4 joins object 3 at height min(3, 2) = 2.
// Leaves sit at positions 2, 1 and 3, node 4 at (2+1)/2 = 1.5 and node 5 at (1.5+3)/2 = 2.25.
TEST(AgglomClustering, ThreePointsOnALine) {
  TMatrix m;
  SetRows(m, {{0}, {1}, {3}});
  TIntMatrix dendro;
  TVector heights, pos;
  EXPECT_EQ(
      AgglomClustering(nullptr, &m, Qel_qelbase::dmEuclid, cmSingleLink, 0, &dendro, &heights, &pos, nullptr, nullptr),
      0);
  ASSERT_EQ(dendro.NrOfRows(), 2);
  EXPECT_EQ((std::vector<int>{dendro.GetVal(1, 1), dendro.GetVal(2, 1), dendro.GetVal(3, 1)}),
            (std::vector<int>{1, 2, 4}));
  EXPECT_EQ((std::vector<int>{dendro.GetVal(1, 2), dendro.GetVal(2, 2), dendro.GetVal(3, 2)}),
            (std::vector<int>{4, 3, 5}));
  EXPECT_EQ(Elems(heights), (std::vector<double>{1, 2}));
  EXPECT_EQ(Elems(pos), (std::vector<double>{2, 1, 3, 1.5, 2.25}));
  EXPECT_EQ(ClusterMethodID[cmWard], std::string("Ward's method"));
}

namespace {

// Direct O(n³) agglomeration: every step looks at all pairs of live clusters; the cluster
// distance comes either from its definition over the members (single, complete, UPGMA,
// Ward) or, for the recursively defined methods, from the update rule applied afresh.
struct TRef {
  std::vector<std::vector<int>> Dendro;
  std::vector<double> Heights;
};

// The merged cluster keeps slot bb and takes the new id n+s, while slot ba is marked dead.
// Average, flexible and Ward read the running matrix D, which is rewritten in row and column bb
// after each merge. The other methods recompute linkage over D0 from the member lists.
TRef Direct(const std::vector<std::vector<double>>& D0, TClusterMethod method, double alpha) {
  const int n = static_cast<int>(D0.size());
  std::vector<std::vector<int>> members(n);
  std::vector<int> id(n);
  for (int i = 0; i < n; ++i) members[i] = {i}, id[i] = i + 1;
  std::vector<std::vector<double>> D = D0;  // for the recursive methods
  std::vector<bool> live(n, true);
  auto linkage = [&](int a, int b) {
    double v = method == cmSingleLink ? INFINITY : (method == cmCompleteLink ? -INFINITY : 0.0);
    for (int x : members[a])
      for (int y : members[b]) {
        if (method == cmSingleLink) v = std::min(v, D0[x][y]);
        if (method == cmCompleteLink) v = std::max(v, D0[x][y]);
        if (method == cmUpgma) v += D0[x][y];
      }
    // UPGMA averages over all member pairs, for example 2 and 3 members give 6 pairs.
    if (method == cmUpgma) v /= double(members[a].size() * members[b].size());
    return v;
  };
  TRef ref;
  for (int s = 1; s < n; ++s) {
    int ba = -1, bb = -1;
    double best = INFINITY;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        if (!live[a] || !live[b]) continue;
        double d = (method == cmAvgLink || method == cmFlexLink || method == cmWard) ? D[a][b] : linkage(a, b);
        // The strict < keeps the first pair in (a, b) scan order on ties, which is the tie order
        // the routine must reproduce for the dendrogram comparison to pass.
        if (d < best) best = d, ba = a, bb = b;
      }
    ref.Dendro.push_back({id[ba], id[bb], n + s});
    ref.Heights.push_back(best);
    const double na = members[ba].size(), nb = members[bb].size();
    for (int i = 0; i < n; ++i) {
      if (!live[i] || i == ba || i == bb) continue;
      const double ni = members[i].size();
      double d = 0;
      if (method == cmAvgLink) d = (D[ba][i] + D[bb][i]) / 2;
      if (method == cmFlexLink) d = (D[ba][i] + D[bb][i]) * alpha + D[ba][bb] * (1 - 2 * alpha);
      // Ward uses the Lance–Williams update. It reads D[ba][bb] before any overwrite, because the
      // loop skips i == ba and i == bb and so never rewrites that entry.
      if (method == cmWard) d = (D[ba][i] * (na + ni) + D[bb][i] * (nb + ni) - D[ba][bb] * ni) / (na + nb + ni);
      D[i][bb] = D[bb][i] = d;
    }
    // Member lists must be joined after the distance update, because na and nb were taken from the
    // sizes before the merge.
    members[bb].insert(members[bb].end(), members[ba].begin(), members[ba].end());
    members[ba].clear();
    live[ba] = false;
    id[bb] = n + s;
  }
  return ref;
}

// Ward's criterion from the members: 2·na·nb/(na + nb)·|ca - cb|² for squared Euclidean input.
double WardFromMembers(const TMatrix& m, const std::vector<int>& A, const std::vector<int>& B) {
  const int p = m.NrOfColumns();
  double s = 0;
  for (int c = 1; c <= p; ++c) {
    double ma = 0, mb = 0;
    for (int x : A) ma += m.GetVal(c, x);
    for (int y : B) mb += m.GetVal(c, y);
    ma /= A.size(), mb /= B.size();
    s += (ma - mb) * (ma - mb);
  }
  // For two singletons this gives 2·1·1/2·|xa−xb|² = |xa−xb|², the squared Euclidean input. That
  // is why the recursion seeded with dmEuclidSqr distances should reproduce it at every step.
  return 2.0 * A.size() * B.size() / double(A.size() + B.size()) * s;
}

}  // namespace

TEST(AgglomClustering, EveryMethodMatchesDirectComputation) {
  TMatrix m;
  GroupedData(m, 23, 3, 11);
  for (TDistMode mode : {Qel_qelbase::dmEuclid, Qel_qelbase::dmEuclidSqr}) {
    std::vector<std::vector<double>> D(23, std::vector<double>(23));
    for (int i = 0; i < 23; ++i)
      for (int j = 0; j < 23; ++j) D[i][j] = i == j ? 0 : m.DistanceOfObjects(mode, i + 1, j + 1);
    // Every method from cmSingleLink to cmUpgma is tested with both distance modes. The flexible
    // method uses alpha 0.7.
    for (int meth = cmSingleLink; meth <= cmUpgma; ++meth) {
      const auto method = static_cast<TClusterMethod>(meth);
      const TRef ref = Direct(D, method, 0.7);
      TIntMatrix dendro;
      TVector heights, pos;
      ASSERT_EQ(AgglomClustering(nullptr, &m, mode, method, 0.7, &dendro, &heights, &pos, nullptr, nullptr), 0);
      for (int s = 1; s <= 22; ++s) {
        SCOPED_TRACE(std::string(ClusterMethodID[meth]) + " step " + std::to_string(s));
        EXPECT_EQ(dendro.GetVal(1, s), ref.Dendro[s - 1][0]);
        EXPECT_EQ(dendro.GetVal(2, s), ref.Dendro[s - 1][1]);
        EXPECT_EQ(dendro.GetVal(3, s), 23 + s);
        // The tolerance scales with the height, so large Ward heights are compared relatively and
        // small ones absolutely.
        EXPECT_NEAR(heights.GetVal(s), ref.Heights[s - 1], 1e-12 * (1 + ref.Heights[s - 1]));
      }
      // Node positions: the leaves a permutation of 1..n, each merge the mean of its children.
      std::set<double> leaves;
      for (int i = 1; i <= 23; ++i) leaves.insert(pos.GetVal(i));
      EXPECT_EQ(leaves.size(), 23u);
      EXPECT_EQ(*leaves.begin(), 1.0);
      EXPECT_EQ(*leaves.rbegin(), 23.0);
      for (int s = 1; s <= 22; ++s)
        EXPECT_DOUBLE_EQ(pos.GetVal(23 + s), (pos.GetVal(dendro.GetVal(1, s)) + pos.GetVal(dendro.GetVal(2, s))) / 2);
    }
  }
}

TEST(AgglomClustering, WardOnSquaredDistancesIsTheMembersCriterion) {
  TMatrix m;
  GroupedData(m, 15, 2, 5);
  TIntMatrix dendro;
  TVector heights, pos;
  ASSERT_EQ(
      AgglomClustering(nullptr, &m, Qel_qelbase::dmEuclidSqr, cmWard, 0, &dendro, &heights, &pos, nullptr, nullptr), 0);
  // The list is indexed by node id. Index 0 is unused, 1–15 are leaves and 16–29 are merges.
  std::vector<std::vector<int>> members(15 + 15);
  for (int i = 1; i <= 15; ++i) members[i] = {i};
  for (int s = 1; s <= 14; ++s) {
    const auto& A = members[dendro.GetVal(1, s)];
    const auto& B = members[dendro.GetVal(2, s)];
    EXPECT_NEAR(heights.GetVal(s), WardFromMembers(m, A, B), 1e-9);
    members[15 + s] = A;
    members[15 + s].insert(members[15 + s].end(), B.begin(), B.end());
  }
}

TEST(AgglomClustering, UserDistanceEventIsUsedAndRestored) {
  TMatrix m;
  // All rows are equal, so any height other than 0 can only come from the event passed in.
  SetRows(m, {{0}, {0}, {0}, {0}});
  bool oldCalled = false;
  m.OnCalcDistance = [&](plat::TObject*, int, int, double& d) {
    oldCalled = true;
    d = 0;
  };
  // Distance |r1 - r2|·10: merges follow the row numbers.
  auto event = [](plat::TObject*, int r1, int r2, double& d) { d = 10.0 * std::abs(r1 - r2); };
  TIntMatrix dendro;
  TVector heights, pos;
  std::vector<double> percents;
  auto feedback = [&](plat::TObject*, double, double pct) { percents.push_back(pct); };
  // A cluster's complete-link height is its largest pairwise event distance. Pairs (1,2) and (3,4)
  // merge at 10 each, then the last merge takes max |1−4|·10 = 30.
  ASSERT_EQ(AgglomClustering(nullptr, &m, Qel_qelbase::dmUserDef, cmCompleteLink, 0, &dendro, &heights, &pos, feedback,
                             event),
            0);
  EXPECT_FALSE(oldCalled);
  EXPECT_EQ(Elems(heights), (std::vector<double>{10, 10, 30}));  // (1,2), then (3,4), then all
  // Four progress reports arrive for four objects, at 0, 25, 50 and 75 percent.
  EXPECT_EQ(percents, (std::vector<double>{0, 25, 50, 75}));
  double d = -1;
  // After the call the matrix's own handler is in place again, so calling it sets oldCalled.
  m.OnCalcDistance(nullptr, 1, 2, d);
  EXPECT_TRUE(oldCalled);
}

TEST(AgglomClustering, AllDistancesHugeStillMergesEveryObject) {
  TMatrix m;
  SetRows(m, {{0}, {0}, {0}});
  auto event = [](plat::TObject*, int, int, double& d) { d = INFINITY; };
  TIntMatrix dendro;
  TVector heights, pos;
  ASSERT_EQ(
      AgglomClustering(nullptr, &m, Qel_qelbase::dmUserDef, cmSingleLink, 0, &dendro, &heights, &pos, nullptr, event),
      0);
  std::set<int> merged;
  // With every distance infinite no pair is strictly closer, yet both merges happen. Together they
  // name objects 1 to 3 and node 4, so nothing is left unmerged.
  for (int s = 1; s <= 2; ++s) merged.insert({dendro.GetVal(1, s), dendro.GetVal(2, s)});
  EXPECT_EQ(merged, (std::set<int>{1, 2, 3, 4}));  // objects 1..3 and the first merge
}

TEST(AgglomClustering, CancelledZeroesOutputs) {
  TMatrix m;
  GroupedData(m, 6, 2, 1);
  TIntMatrix dendro;
  TVector heights, pos;
  // The routine clears the flag on entry; a feedback call sets it during step 2.
  auto feedback = [](plat::TObject*, double, double pct) {
    // The flag is global. The test clears it after the call so that later tests are not cancelled.
    if (pct > 20) Qel_qelbase::AbortMathProc = true;
  };
  EXPECT_EQ(
      AgglomClustering(nullptr, &m, Qel_qelbase::dmEuclid, cmAvgLink, 0, &dendro, &heights, &pos, feedback, nullptr),
      -1);
  Qel_qelbase::AbortMathProc = false;
  // Cancelling keeps the full output sizes: 5 merges for 6 objects and 2·6−1 = 11 positions, all
  // zero.
  ASSERT_EQ(dendro.NrOfRows(), 5);
  for (int s = 1; s <= 5; ++s)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(dendro.GetVal(c, s), 0);
  EXPECT_EQ(Elems(heights), std::vector<double>(5, 0.0));
  EXPECT_EQ(Elems(pos), std::vector<double>(11, 0.0));
}

TEST(AgglomClustering, FewerThanTwoObjects) {
  TMatrix m;
  SetRows(m, {{4, 2}});
  TIntMatrix dendro;
  // Pre-sized outputs show that a single object resizes them rather than leaving old contents: the
  // dendrogram gets no columns, the heights one 0 and the positions one 1.
  dendro.Resize(3, 5);
  TVector heights, pos;
  heights.Resize(4);
  EXPECT_EQ(AgglomClustering(nullptr, &m, Qel_qelbase::dmEuclid, cmWard, 0, &dendro, &heights, &pos, nullptr, nullptr),
            0);
  EXPECT_EQ(dendro.NrOfRows(), 0);
  EXPECT_EQ(Elems(heights), std::vector<double>{0});
  EXPECT_EQ(Elems(pos), std::vector<double>{1});
}

// Built-in measures that left the range give no tree: an overflow to infinity, a squared
// distance below the normal range, or 0 for rows that differ. Equal rows at 0 are no such
// case, and neither are a user's infinite distances (they merge last).
TEST(AgglomClustering, DistancesOutOfRangeAreRefused) {
  struct Case {
    std::vector<std::vector<double>> rows;
    TDistMode mode;
    bool refused;
  };
  const Case cases[] = {
      {{{-1e308}, {1e308}, {0}}, Qel_qelbase::dmManhattan, true},
      {{{-1e308, 0}, {1e308, 0}, {0, 0}}, Qel_qelbase::dmEuclid, true},
      {{{0}, {1e200}, {3e200}}, Qel_qelbase::dmEuclidSqr, true},
      {{{0}, {1e-160}, {3e-160}}, Qel_qelbase::dmEuclidSqr, true},  // subnormal squares
      {{{0}, {1e-170}, {3e-170}}, Qel_qelbase::dmEuclidSqr, true},  // squares of 0
      {{{0}, {1e200}, {3e200}}, Qel_qelbase::dmEuclid, false},
      {{{0}, {1e-170}, {3e-170}}, Qel_qelbase::dmEuclid, false},
      {{{1, 2}, {1, 2}, {3, 4}}, Qel_qelbase::dmEuclidSqr, false},
  };
  for (const Case& c : cases) {
    TMatrix m;
    SetRows(m, c.rows);
    TIntMatrix dendro;
    TVector heights, pos;
    heights.Resize(2);
    // The sentinel 42 shows that a refused call throws before it writes any output.
    heights.SetVal(1, 42);
    if (c.refused) {
      try {
        AgglomClustering(nullptr, &m, c.mode, cmSingleLink, 0, &dendro, &heights, &pos, nullptr, nullptr);
        ADD_FAILURE() << c.rows[1][0] << " mode " << c.mode << " not refused";
      } catch (const EQELMath2Error& e) {
        EXPECT_STREQ(e.what(), "AgglomClustering: distances out of the floating-point range");
      }
      EXPECT_EQ(heights.GetVal(1), 42);
    } else {
      EXPECT_EQ(AgglomClustering(nullptr, &m, c.mode, cmSingleLink, 0, &dendro, &heights, &pos, nullptr, nullptr), 0)
          << c.rows[1][0] << " mode " << c.mode;
    }
  }
}
