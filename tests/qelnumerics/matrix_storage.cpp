// TMatrix: construction, size changes, element access, ranges, fills, copies, checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_matrix;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDouble3DArray;
using Qel_qelbase::TInt2DArray;
using Qel_vector::TVector;

namespace {

// A matrix of nc x nr cells with cell (c, r) = 10 c + r.
void FillPattern(TMatrix& m, int nc, int nr) {
  m.Resize(nc, nr);
  for (int c = 1; c <= nc; ++c)
    for (int r = 1; r <= nr; ++r) m.SetVal(c, r, 10 * c + r);
}

struct EventCount {
  int changes = 0;
  void Attach(TMatrix& m) {
    m.OnChange = [this](plat::TObject*) { ++changes; };
  }
};

}  // namespace

// A default matrix is a single zero cell with the precisions 15 and -1 in its two slots; its
// 64-character checksum is one 8-character group repeated eight times, which this test pins down
// literally.
TEST(MatrixStorage, NewMatrixIsOneCellOfZero) {
  TMatrix m;
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.Elem(1, 1), 0);
  EXPECT_EQ(m.DataID(), "");
  EXPECT_EQ(m.Precision(1), 15);
  EXPECT_EQ(m.Precision(2), -1);
  std::string group8;
  for (int i = 0; i < 8; ++i) group8 += "D202EF8D";
  EXPECT_EQ(m.CRCofData(), group8);
}

// Out-of-range coordinates on either side, negative ones included, read 0; writes to them change
// no cell and fire no OnChange, as the unchanged checksum and zero count show. A write inside the
// matrix fires exactly one event.
TEST(MatrixStorage, AccessOutsideReadsZeroAndWritesNothing) {
  TMatrix m;
  FillPattern(m, 3, 2);
  EventCount ev;
  ev.Attach(m);
  const std::string before = m.CRCofData();
  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {1, 0}, {1, 3}, {-1, -1}}) {
    EXPECT_EQ(m.GetVal(c, r), 0) << c << "," << r;
    m.SetVal(c, r, 99);
  }
  EXPECT_EQ(ev.changes, 0);
  EXPECT_EQ(m.CRCofData(), before);
  m.SetElem(2, 2, 7);
  EXPECT_EQ(m.Elem(2, 2), 7);
  EXPECT_EQ(ev.changes, 1);
}

// Resize returns true whether or not the size changes, but fires only when it does. Growing keeps
// each old cell at its (c, r) and zeroes new cells, and a negative size clamps to 0.
TEST(MatrixStorage, ResizeKeepsCellsAndFiresOnlyOnChange) {
  TMatrix m;
  EventCount ev;
  ev.Attach(m);
  EXPECT_TRUE(m.Resize(3, 4));
  EXPECT_TRUE(m.Resize(3, 4));
  EXPECT_EQ(ev.changes, 1);

  FillPattern(m, 2, 2);
  m.Resize(3, 3);
  EXPECT_EQ(m.GetVal(1, 1), 11);
  EXPECT_EQ(m.GetVal(2, 2), 22);
  EXPECT_EQ(m.GetVal(3, 3), 0);
  EXPECT_EQ(m.GetVal(1, 3), 0);

  m.Resize(-2, 5);
  EXPECT_EQ(m.NrOfColumns(), 0);
  EXPECT_EQ(m.NrOfRows(), 5);
  EXPECT_EQ(m.GetVal(1, 1), 0);

  m.SetNrOfRows(-3);
  EXPECT_EQ(m.NrOfRows(), 0);
  m.SetNrOfColumns(2);
  EXPECT_EQ(m.NrOfColumns(), 2);
}

// Shrinking to zero columns does not drop the data, so growing back to one column shows the old
// column 1 (11..15) again. ResizeAndClear zeroes even when the size is unchanged, and Sum over the
// window 0,0,0,0 covers the whole matrix.
TEST(MatrixStorage, SpareColumnShowsAgainButResizeAndClearZeroes) {
  TMatrix m;
  FillPattern(m, 3, 5);
  m.Resize(0, 5);
  m.Resize(1, 5);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(m.GetVal(1, r), 10 + r);

  FillPattern(m, 3, 5);
  m.ResizeAndClear(3, 5);  // same size: cleared all the same
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 0);
}

// An allocation of 2147483647 x 2147483647 cells raises EQELMatrixError with the component's name
// in the message. Size and cells must survive, so the failing Resize has to leave the old storage
// in place.
TEST(MatrixStorage, ImpossibleSizeRaisesAndKeepsTheMatrix) {
  TMatrix m;
  m.SetName("Big");
  FillPattern(m, 2, 2);
  try {
    m.Resize(2147483647, 2147483647);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Big\": not enough memory on heap");
  }
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.GetVal(2, 2), 22);
}

// Any index of 1 or below addresses slot 1 and any of 2 or above slot 2. Values are clamped to
// -1..25, so 40 becomes 25 and -9 becomes -1.
TEST(MatrixStorage, PrecisionIsClampedAndIndexedByTwoSlots) {
  TMatrix m;
  m.SetPrecision(0, 40);
  EXPECT_EQ(m.Precision(1), 25);
  m.SetPrecision(7, -9);
  EXPECT_EQ(m.Precision(2), -1);
  m.SetFPrecis(2, 6);
  EXPECT_EQ(m.GetFPrecis(99), 6);
  EXPECT_EQ(m.GetFPrecis(-5), 25);
}

// Removing the only column, or an index outside 1..3, is refused. Removing column 1 of 3 x 2
// shifts the others left, so (1,2) holds the old 22 and (2,1) the old 31, with a single event.
TEST(MatrixStorage, RemoveColumnAndRow) {
  TMatrix m;
  EventCount ev;
  ev.Attach(m);
  EXPECT_FALSE(m.RemoveColumn(1));  // 1 x 1
  FillPattern(m, 3, 2);
  ev.changes = 0;
  EXPECT_FALSE(m.RemoveColumn(0));
  EXPECT_FALSE(m.RemoveColumn(4));
  EXPECT_TRUE(m.RemoveColumn(1));
  EXPECT_EQ(ev.changes, 1);
  ASSERT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.GetVal(1, 2), 22);
  EXPECT_EQ(m.GetVal(2, 1), 31);

  EXPECT_TRUE(m.RemoveRow(1));
  ASSERT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetVal(1, 1), 22);
  EXPECT_EQ(m.GetVal(2, 1), 32);
  EXPECT_FALSE(m.RemoveRow(1));
}

// Under the range convention 0,0 means the whole dimension, reversed bounds are exchanged, and
// each bound is clamped to 1..size. So 20,30 on ten columns gives 10,10.
TEST(MatrixStorage, RangeConvention) {
  TMatrix m;
  m.Resize(10, 4);
  struct Case {
    int lo, hi, expLo, expHi;
  };
  for (const Case& k :
       {Case{0, 0, 1, 10}, Case{7, 3, 3, 7}, Case{-5, 100, 1, 10}, Case{0, 5, 1, 5}, Case{20, 30, 10, 10}}) {
    int lo = k.lo, hi = k.hi;
    m.MakeValidColRange(lo, hi);
    EXPECT_EQ(lo, k.expLo) << k.lo << "," << k.hi;
    EXPECT_EQ(hi, k.expHi) << k.lo << "," << k.hi;
  }
  m.Resize(0, 4);
  int lo = 3, hi = 5;
  m.MakeValidColRange(lo, hi);
  EXPECT_LT(hi, lo);  // empty on a dimension of size 0
}

// Fill takes columns first and then rows, with 0,0 for all rows. Here 2 x 3 = 6 cells get 5, so
// the sum is 30, and the whole fill fires one event. FillDiag on 3 x 2 sets only min(3,2) = 2
// cells.
TEST(MatrixStorage, FillsWriteTheirWindowAndFireOnce) {
  TMatrix m;
  m.Resize(4, 3);
  EventCount ev;
  ev.Attach(m);
  m.Fill(2, 3, 0, 0, 5);  // columns 2..3, all rows
  EXPECT_EQ(ev.changes, 1);
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 5 * 6);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(m.GetVal(3, 3), 5);

  TMatrix d;
  d.Resize(3, 2);
  d.FillDiag(1);
  EXPECT_EQ(d.GetVal(1, 1), 1);
  EXPECT_EQ(d.GetVal(2, 2), 1);
  EXPECT_EQ(d.Sum(0, 0, 0, 0), 2);
}

// The uniform fill draws one plat::Random per cell, columns outer and rows inner, giving low +
// Random() * (high - low); resetting RandSeed replays the same draws. With StdDev 0, the Gauss
// fill sets its window (columns 2..3 after clamping, all rows) to the mean 100 and leaves column 1
// at its uniform value.
TEST(MatrixStorage, RandomFillsDrawColumnsOuterFromTheSeed) {
  TMatrix m;
  m.Resize(3, 2);
  plat::RandSeed = 12345;
  m.FillRandomUniform(10, 20);
  plat::RandSeed = 12345;
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(m.GetVal(c, r), 10 + plat::Random() * 10) << c << "," << r;

  plat::RandSeed = 7;
  m.FillRandomGauss(2, 4, 0, 0, 100, 0);  // StdDev 0: the window only, drawing as usual
  EXPECT_EQ(m.GetVal(2, 1), 100);
  EXPECT_EQ(m.GetVal(3, 2), 100);
  EXPECT_NE(m.GetVal(1, 1), 100);
}

// Vector slots beyond the copied part are zeroed rather than kept, so element 3 reads 0, not -1. A
// matrix with no rows therefore clears the whole vector.
TEST(MatrixStorage, CopiesToVectorsCutClampAndClear) {
  TMatrix m;
  FillPattern(m, 5, 3);
  TVector v;
  v.Resize(3);
  v.Fill(-1);
  m.CopyRowToVec(&v, 9, 2, 0);  // row clamped to 3; columns 1..2 after the range convention
  EXPECT_EQ(v.GetVal(1), 13);
  EXPECT_EQ(v.GetVal(2), 23);
  EXPECT_EQ(v.GetVal(3), 0);
  m.CopyRowToVec(&v, 1, 0, 0);  // five columns cut to the vector's three
  EXPECT_EQ(v.GetVal(3), 31);
  m.CopyColToVec(&v, 4, 3, 1);
  EXPECT_EQ(v.GetVal(1), 41);
  EXPECT_EQ(v.GetVal(3), 43);

  TMatrix empty;
  empty.Resize(3, 0);
  v.Fill(-1);
  empty.CopyRowToVec(&v, 1, 0, 0);
  EXPECT_EQ(v.GetVal(1), 0);
  EXPECT_EQ(v.GetVal(3), 0);
}

// A source window of all zeros copies only source cell (1,1) here, landing at (2,2), hence a sum
// of 11. The second window's 2 x 3 cells land at columns 2..3, rows 2..4, and row 4 is outside the
// target.
TEST(MatrixStorage, CopyFromPlacesTheSourceWindow) {
  TMatrix src, m;
  FillPattern(src, 3, 3);
  m.Resize(3, 3);
  m.CopyFrom(&src, 0, 0, 0, 0, 2, 2);
  EXPECT_EQ(m.GetVal(2, 2), 11);
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 11);

  m.Fill(0);
  EventCount ev;
  ev.Attach(m);
  m.CopyFrom(&src, 3, 3, 2, 1, 2, 2);  // window (2..3, 1..3), partly outside the target
  EXPECT_EQ(m.GetVal(2, 2), 21);
  EXPECT_EQ(m.GetVal(3, 3), 32);
  EXPECT_EQ(m.GetVal(3, 2), 31);
  EXPECT_EQ(ev.changes, 4 + 1);  // four cells inside, then the final event

  // From itself, onto an overlapping window: the source is read before anything is written.
  FillPattern(src, 3, 3);
  src.CopyFrom(&src, 1, 1, 2, 2, 2, 2);
  EXPECT_EQ(src.GetVal(2, 2), 11);
  EXPECT_EQ(src.GetVal(3, 3), 22);
  EXPECT_EQ(src.GetVal(3, 2), 21);
}

// With dimL nothing is written, but the call still fires one event.
TEST(MatrixStorage, CopyFromVecAndFromArrays) {
  TMatrix m;
  m.Resize(4, 4);
  TVector v;
  v.Resize(3);
  for (int i = 1; i <= 3; ++i) v.SetVal(i, i);
  EventCount ev;
  ev.Attach(m);
  m.CopyFromVec(Qel_qelbase::dimL, &v, 0, 0, 1, 1);
  EXPECT_EQ(ev.changes, 1);
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 0);
  m.CopyFromVec(Qel_qelbase::dimX, &v, 2, 3, 3, 4);  // elements 2, 3 along row 4 from column 3
  EXPECT_EQ(m.GetVal(3, 4), 2);
  EXPECT_EQ(m.GetVal(4, 4), 3);
  m.CopyFromVec(&v, 0, 0, 1, 3);  // down column 1 from row 3: element 3 falls outside
  EXPECT_EQ(m.GetVal(1, 3), 1);
  EXPECT_EQ(m.GetVal(1, 4), 2);

  // The inner length comes from the first sub-array; a shorter one gives only its values.
  ev.changes = 0;
  m.Fill(0);
  ev.changes = 0;
  TDouble2DArray ragged = {{1, 2, 3}, {4}};
  m.CopyFromArray(ragged, 2, 1);
  EXPECT_EQ(ev.changes, 4);  // per cell, no final event
  EXPECT_EQ(m.GetVal(2, 3), 3);
  EXPECT_EQ(m.GetVal(3, 1), 4);
  EXPECT_EQ(m.GetVal(3, 2), 0);
  TInt2DArray ints = {{7, 8}};
  m.CopyFromArray(ints, 4, 4);  // the second value falls outside
  EXPECT_EQ(m.GetVal(4, 4), 7);
}

// CopyToArray's outer index runs over columns and its inner index over rows, so a[2][1] is cell
// (3,2). The window 3,2,2,2 normalises to columns 2..3 and row 2.
TEST(MatrixStorage, CopyToArrayShapesAndRounding) {
  TMatrix m;
  FillPattern(m, 3, 2);
  TDouble2DArray a;
  m.CopyToArray(a, 0, 0, 0, 0);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(a[0].size(), 2u);
  EXPECT_EQ(a[2][1], 32);
  m.CopyToArray(a, 3, 2, 2, 2);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0].size(), 1u);
  EXPECT_EQ(a[1][0], 32);

  // Conversion to int rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Out-of-range
  // values and NaN become 2147483647.
  m.Resize(5, 1);
  const double inputs[] = {2.5, 3.5, -2.5, 1e12, std::numeric_limits<double>::quiet_NaN()};
  for (int c = 1; c <= 5; ++c) m.SetVal(c, 1, inputs[c - 1]);
  TInt2DArray ia;
  m.CopyToArray(ia, 0, 0, 0, 0);
  EXPECT_EQ(ia[0][0], 2);
  EXPECT_EQ(ia[1][0], 4);
  EXPECT_EQ(ia[2][0], -2);
  EXPECT_EQ(ia[3][0], 2147483647);
  EXPECT_EQ(ia[4][0], 2147483647);
}

// Assign copies the cells, DataID, precision and the OnChange handler, so a change to b counts in
// a's counter. Clone copies cells only, and fires one event per cell (2 x 3 = 6) plus a final one.
// Assigning from a vector raises EConvertError.
TEST(MatrixStorage, AssignCopiesHandlersCloneDoesNot) {
  TMatrix a, b, c;
  FillPattern(a, 2, 3);
  a.SetDataID("data");
  a.SetPrecision(1, 4);
  int calls = 0;
  a.OnChange = [&](plat::TObject*) { ++calls; };
  b.Assign(&a);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(b.NrOfRows(), 3);
  EXPECT_EQ(b.GetVal(2, 3), 23);
  EXPECT_EQ(b.DataID(), "data");
  EXPECT_EQ(b.Precision(1), 4);
  b.SetVal(1, 1, 0);
  EXPECT_EQ(calls, 1);

  c.Clone(&a);
  EXPECT_EQ(c.DataID(), "");
  EXPECT_EQ(c.GetVal(2, 3), 23);
  c.SetVal(1, 1, 0);
  EXPECT_EQ(calls, 1);
  int cloneEvents = 0;
  c.OnChange = [&](plat::TObject*) { ++cloneEvents; };
  c.Clone(&a);
  EXPECT_EQ(cloneEvents, 6 + 1);

  TVector v;
  EXPECT_THROW(b.Assign(&v), plat::EConvertError);
}

// The checksum depends only on the values in column-major order, so a vector holding the same
// sequence gives the same 64 characters. Swapping two columns reorders that sequence and changes
// it.
TEST(MatrixStorage, ChecksumFollowsTheValuesInColumnOrder) {
  TMatrix m;
  FillPattern(m, 3, 2);
  TVector v;
  v.Resize(6);
  int i = 1;
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) v.SetVal(i++, m.GetVal(c, r));
  EXPECT_EQ(m.CRCofData(), v.CRCofData());
  EXPECT_EQ(m.CRCofData().size(), 64u);
  const std::string before = m.CRCofData();
  m.ExchangeColumns(1, 2);
  EXPECT_NE(m.CRCofData(), before);
}

// CopyMatrixToArray takes its bounds without the range convention. Columns 2..3 and rows 0..1 make
// a 2 x 2 array, and cells outside the matrix, such as (2,0) and (3,1), read 0.
TEST(MatrixStorage, FreeCopyRoutines) {
  TMatrix m;
  FillPattern(m, 2, 2);
  TDouble2DArray a;
  CopyMatrixToArray(&m, a, 2, 3, 0, 1);  // as given: column 3 and row 0 lie outside and read 0
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0].size(), 2u);
  EXPECT_EQ(a[0][0], 0);
  EXPECT_EQ(a[0][1], 21);
  EXPECT_EQ(a[1][1], 0);

  TDouble3DArray box(3, TDouble2DArray(2, Qel_qelbase::TDoubleArray(2)));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) box[i][j][1] = 100 * i + j;
  // This call takes the first index 1..2 and the second 0..1 at layer 1 and resizes m to 2 x 2. So
  // (1,1) = box[1][0][1] = 100 and (2,2) = box[2][1][1] = 201.
  CopyArr3DLayerToMatrix(box, &m, 1, 2, 0, 1, 1);
  ASSERT_EQ(m.NrOfColumns(), 2);
  ASSERT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.GetVal(1, 1), 100);
  EXPECT_EQ(m.GetVal(2, 2), 201);
  TDouble2DArray d;
  CopyArr3DLayerToArr2D(box, d, 0, 2, 1, 1, 1);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[2][0], 201);

  // Indexes outside the array are refused instead of read.
  EXPECT_THROW(CopyArr3DLayerToMatrix(box, &m, 0, 3, 0, 1, 1), EQELMatrixError);
  EXPECT_THROW(CopyArr3DLayerToArr2D(box, d, 0, 1, 0, 1, 2), EQELMatrixError);
  EXPECT_THROW(CopyArr3DLayerToArr2D(box, d, 1, 0, 0, 1, 0), EQELMatrixError);
  EXPECT_EQ(m.GetVal(2, 2), 201);
}

// Each null source or target raises EQELMatrixError; Clone's message names the component and the
// method.
TEST(MatrixStorage, MissingArgumentsRaise) {
  TMatrix m;
  m.SetName("M");
  TDouble2DArray a;
  try {
    m.Clone(nullptr);
    FAIL() << "no exception";
  } catch (const EQELMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"M\": missing argument in Clone");
  }
  EXPECT_THROW(m.CopyFrom(static_cast<const TMatrix*>(nullptr), 0, 0, 0, 0, 1, 1), EQELMatrixError);
  EXPECT_THROW(m.CopyFromVec(nullptr, 0, 0, 1, 1), EQELMatrixError);
  EXPECT_THROW(m.CopyRowToVec(nullptr, 1, 0, 0), EQELMatrixError);
  EXPECT_THROW(m.CopyColToVec(nullptr, 1, 0, 0), EQELMatrixError);
  EXPECT_THROW(CopyMatrixToArray(nullptr, a, 1, 1, 1, 1), EQELMatrixError);
}
