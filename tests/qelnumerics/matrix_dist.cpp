// TMatrix: distances between rows and the distance matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_matrix.h"
#include "tests/qelnumerics/matrix_helpers.h"

using namespace Qel_matrix;
using namespace Qel_qelbase;

namespace {

using matrix_helpers::SetRows;

}  // namespace

// Rows 1 and 2 are (1, 2) and (4, 6), with dot product 16 and squared lengths 5 and 52. Jaccard is
// expected as 16 / (5 + 52 − 16) = 16/41 and Dice as 2·16 / (5 + 52) = 32/57. Both give 1 for
// equal rows.
TEST(MatrixDist, MeasuresOfTwoRows) {
  TMatrix m;
  SetRows(m, {{1, 2}, {4, 6}, {1, 2}, {0, 0}, {0, 0}});
  struct Case {
    TDistMode mode;
    int a, b;
    double expected;
  };
  for (const Case& k : std::vector<Case>{
           {dmManhattan, 1, 2, 7},
           {dmEuclid, 1, 2, 5},
           {dmEuclidSqr, 1, 2, 25},
           {dmJaccard, 1, 2, 16.0 / 41},
           {dmDice, 1, 2, 32.0 / 57},
           {dmJaccard, 1, 3, 1},
           {dmDice, 1, 3, 1},
           {dmEuclid, 1, 3, 0},  // equal rows
           {dmJaccard, 4, 5, 0},
           {dmDice, 4, 5, 0},  // two rows of zeros: defined as 0
           {dmJaccard, 1, 4, 0},
           {dmManhattan, 1, 9, 3},  // row 9 lies outside: zeros
           {dmUserDef, 1, 2, 0},    // no handler
       }) {
    EXPECT_DOUBLE_EQ(m.DistanceOfObjects(k.mode, k.a, k.b), k.expected)
        << DistModeId[k.mode] << " " << k.a << "," << k.b;
  }
}

// The handler must be called once for each pair r1 < r2, with the sender being the matrix and d
// starting at 0. Its value is written to both (r1, r2) and (r2, r1).
TEST(MatrixDist, UserDefinedMeasureSeesEveryPairOnce) {
  TMatrix m;
  m.Resize(2, 4);
  std::vector<std::pair<int, int>> pairs;
  m.OnCalcDistance = [&](plat::TObject* sender, int r1, int r2, double& d) {
    EXPECT_EQ(sender, &m);
    EXPECT_EQ(d, 0);
    pairs.emplace_back(r1, r2);
    d = 10 * r1 + r2;
  };
  TMatrix dm;
  dm.Resize(4, 4);
  EXPECT_EQ(m.CalcDistMat(dmUserDef, &dm), 0);
  const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(dm.GetVal(2, 4), 24);
  EXPECT_EQ(dm.GetVal(4, 2), 24);
}

// Writes are counted through OnChange: a 3x3 target gives 9 writes, one per cell, diagonal
// included.
TEST(MatrixDist, DistanceMatrix) {
  TMatrix m, dm;
  SetRows(m, {{0, 0}, {3, 4}, {6, 8}});
  dm.Resize(3, 3);
  dm.Fill(-1);
  int writes = 0;
  dm.OnChange = [&](plat::TObject*) { ++writes; };
  EXPECT_EQ(m.CalcDistMat(dmEuclid, &dm), 0);
  EXPECT_EQ(writes, 9);  // through SetVal
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(dm.GetVal(i, i), 0);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(dm.GetVal(i, j), dm.GetVal(j, i));
  }
  // Row 1 to row 3 is (0, 0) to (6, 8), so 10; row 2 to row 3 is (3, 4) to (6, 8), so 5.
  EXPECT_EQ(dm.GetVal(1, 3), 10);
  EXPECT_EQ(dm.GetVal(2, 3), 5);

  // Sizes that do not fit: nothing written.
  dm.Resize(3, 2);
  dm.Fill(-1);
  // Size mismatches give negative codes and leave the target untouched, so it still holds the Fill
  // value −1.
  EXPECT_EQ(m.CalcDistMat(dmEuclid, &dm), -1);
  dm.Resize(2, 2);
  EXPECT_EQ(m.CalcDistMat(dmEuclid, &dm), -2);
  EXPECT_EQ(dm.GetVal(1, 1), -1);
  EXPECT_THROW(m.CalcDistMat(dmEuclid, nullptr), EQELMatrixError);

  // Its own distance matrix: every distance measured on the original rows.
  TMatrix sq;
  // The equal third column adds nothing, so 1 to 2 is 3² + 4² = 25.
  SetRows(sq, {{0, 0, 9}, {3, 4, 9}, {6, 8, 9}});
  EXPECT_EQ(sq.CalcDistMat(dmEuclidSqr, &sq), 0);
  EXPECT_EQ(sq.GetVal(1, 2), 25);
  EXPECT_EQ(sq.GetVal(1, 3), 100);
  EXPECT_EQ(sq.GetVal(2, 3), 25);
  EXPECT_EQ(sq.GetVal(3, 3), 0);
}

TEST(MatrixDist, DistanceMatrixAgreesWithThePairMeasure) {
  TMatrix m, dm;
  m.Resize(3, 11);
  plat::RandSeed = 17;
  m.FillRandomUniform(-2, 2);
  dm.Resize(11, 11);
  for (TDistMode mode : {dmJaccard, dmManhattan, dmEuclid, dmEuclidSqr, dmDice}) {
    ASSERT_EQ(m.CalcDistMat(mode, &dm), 0);
    for (int i = 1; i <= 11; ++i)
      for (int j = 1; j <= 11; ++j)
        ASSERT_EQ(dm.GetVal(j, i), i == j ? 0 : m.DistanceOfObjects(mode, i, j))
            << DistModeId[mode] << " " << i << "," << j;
  }
  // With no rows there are no pairs, and a 0x0 target counts as fitting.
  TMatrix none, empty;
  none.Resize(3, 0);
  empty.Resize(0, 0);
  EXPECT_EQ(none.CalcDistMat(dmEuclid, &empty), 0);
}
