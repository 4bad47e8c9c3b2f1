// TMat4D: size changes, element access, addresses, events, fills, reshaping, mirrors,
// statistics, percentiles, the checksum, the copies and the binary files and XML tags.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

using namespace Qel_matrix;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDouble3DArray;
using Qel_qelbase::TDoubleArray;

namespace {

// Cell (x, y, z, t) = 1000 x + 100 y + 10 z + t.
double Pattern(int x, int y, int z, int t) { return 1000 * x + 100 * y + 10 * z + t; }

// Resize keeps any old cells, so every cell is written afterwards; each cell then encodes its own
// address, e.g. cell (2, 3, 1, 2) holds 2312, which lets later checks tell where a copied value
// came from.
void FillPattern(TMat4D& m, int nx, int ny, int nz, int nt) {
  m.Resize(nx, ny, nz, nt);
  for (int x = 1; x <= nx; ++x)
    for (int y = 1; y <= ny; ++y)
      for (int z = 1; z <= nz; ++z)
        for (int t = 1; t <= nt; ++t) m.SetVal(x, y, z, t, Pattern(x, y, z, t));
}

// Replaces any earlier OnChange handler and zeroes the count; the lambda holds a reference to the
// caller's int, so both must live in the same test.
void CountChanges(TMat4D& m, int& changes) {
  changes = 0;
  m.OnChange = [&changes](plat::TObject*) { ++changes; };
}

// Passes only if f throws EQELMatrixError with exactly this text; a normal return is a failure,
// and any other exception type escapes and fails the test.
template <typename F>
void ExpectMatrixError(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const EQELMatrixError& e) {
    EXPECT_EQ(e.what(), message);
  }
}

// QEL_TEST_OUT_DIR comes from the build; the "mat4d_" prefix keeps these files apart from other
// tests' output.
std::string OutFile(const std::string& name) { return std::string(QEL_TEST_OUT_DIR) + "/mat4d_" + name; }

// A TMat4D file of nx x ny x nz x nt pattern cells.
void WriteFile(const std::string& path, int nx, int ny, int nz, int nt) {
  TMatFileHeader h;
  h.NumX = nx;
  h.NumY = ny;
  h.NumZ = nz;
  h.NumT = nt;
  h.DataID = "block";
  TMatFileWriter w(path, h);
  // The writer loops put the column innermost and the time slot outermost, so the file holds
  // elements column fastest, then row, layer and slot; ReadBinary and ReadLayer below rely on that
  // order.
  for (int t = 1; t <= nt; ++t)
    for (int z = 1; z <= nz; ++z)
      for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x) w.PutDouble(Pattern(x, y, z, t));
  w.Close();
}

// The using-declarations make FirstCell and ProcessXmlTag public, so the test can feed the XML
// parser one tag at a time.
class XmlMat4D : public TMat4D {
 public:
  using TMat4D::FirstCell;
  using TMat4D::ProcessXmlTag;
};

}  // namespace

TEST(Mat4DStorage, NewResizeAndCounts) {
  TMat4D m;
  // A new matrix has one cell in each of the four dimensions.
  EXPECT_EQ(m.NrOfColumns() * m.NrOfRows() * m.NrOfLayers() * m.NrOfTimeSlots(), 1);
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), 0);
  int changes;
  CountChanges(m, changes);
  m.SetNrOfLayers(0);
  EXPECT_EQ(m.NrOfLayers(), 1);
  EXPECT_EQ(changes, 0);  // no size changed
  // A zero dimension makes Resize change nothing, yet it still returns true; the column count
  // stays 1.
  EXPECT_TRUE(m.Resize(3, 0, 2, 2));
  EXPECT_EQ(m.NrOfColumns(), 1);
  FillPattern(m, 3, 2, 2, 2);
  // Only the resize inside FillPattern fires; SetVal writes no events.
  EXPECT_EQ(changes, 1);
  m.Resize(2, 3, 3, 1);  // cells in both shapes keep their values, new ones are 0
  EXPECT_EQ(m.GetVal(2, 2, 2, 1), Pattern(2, 2, 2, 1));
  EXPECT_EQ(m.GetVal(2, 3, 3, 1), 0);
  EXPECT_EQ(m.GetVal(3, 1, 1, 1), 0);  // outside
  m.SetVal(0, 1, 1, 1, 5);             // ignored
  changes = 0;
  m.ResizeAndClear(2, 3, 3, 1);  // same size: still clears and fires
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), 0);
  EXPECT_EQ(changes, 1);
  // The result is in MiB: 2 x 3 x 3 x 1 cells of 8 bytes are 144 bytes, 144 / 1048576.
  EXPECT_DOUBLE_EQ(m.MemoryConsumed(), 2.0 * 3 * 3 * 8 / 1048576);
}

TEST(Mat4DStorage, AssignCloneAndAddresses) {
  TMat4D a, b, c;
  FillPattern(a, 2, 3, 2, 2);
  a.SetDataID("id");
  int fired = 0;
  a.OnChange = [&fired](plat::TObject*) { ++fired; };
  fired = 0;
  // Assign copies cells, DataID and the OnChange handler and fires nothing; Clone below copies the
  // cells but leaves DataID empty.
  b.Assign(&a);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(b.DataID(), "id");
  EXPECT_EQ(b.GetVal(2, 3, 2, 2), Pattern(2, 3, 2, 2));
  EXPECT_TRUE(static_cast<bool>(b.OnChange));
  c.Clone(&a);
  EXPECT_EQ(c.DataID(), "");
  EXPECT_EQ(c.CRCofData(), a.CRCofData());
  TMatrix other;
  EXPECT_THROW(a.AssignTo(&other), std::exception);

  TMat4D d;
  d.Resize(4, 2, 5, 1);
  // The address is zero-based: here 7 = (3 - 1) + (2 - 1) x 5, the layer counting fastest and each
  // column step adding the 5 layers; column 5 lies outside the 4 columns and gives -1.
  EXPECT_EQ(d.Lin3DAddr(2, 1, 3), 7);
  EXPECT_EQ(d.Lin3DAddr(5, 1, 1), -1);
  int ix = -9, iy = -9, il = -9;
  EXPECT_TRUE(d.ConvertLinTo3DAddr(7, ix, iy, il));
  EXPECT_EQ(ix, 2);
  EXPECT_EQ(iy, 1);
  EXPECT_EQ(il, 3);
  ix = -9;
  // 40 is one past the last address of the 4 x 2 x 5 = 40 cells; a refused conversion leaves the
  // outputs as they were.
  EXPECT_FALSE(d.ConvertLinTo3DAddr(40, ix, iy, il));
  EXPECT_FALSE(d.ConvertLinTo3DAddr(-1, ix, iy, il));
  EXPECT_EQ(ix, -9);
}

TEST(Mat4DFills, StatusCodesAndEvents) {
  TMat4D m;
  m.Resize(2, 2, 3, 2);
  int changes;
  CountChanges(m, changes);
  // The last failing test gives the code.
  EXPECT_EQ(m.FillLayer(1, 1, 3, 0, 0), -3);
  EXPECT_EQ(m.FillLayer(0, 0, 3, 0, 0), -3);
  EXPECT_EQ(m.FillLayer(0, 0, 1, 0, 0), -2);
  EXPECT_EQ(m.FillLayer(0, 1, 1, 0, 0), -1);
  EXPECT_EQ(changes, 0);
  // A successful call writes value 4 into the 4 cells of one layer and fires once; the same layer
  // in slot 2 stays 0.
  EXPECT_EQ(m.FillLayer(2, 1, 0, 4, 0), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 4, 4), 4);
  EXPECT_EQ(m.GetVal(1, 1, 2, 2), 0);
  m.FillLayer(3, 7.0);  // every slot, no event
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.GetVal(2, 2, 3, 2), 7);
  m.FillDiag(9);
  EXPECT_EQ(m.GetVal(2, 2, 2, 2), 9);
  m.Fill(std::nan(""));  // a NaN fill stores NaN, not zeros
  EXPECT_TRUE(std::isnan(m.GetVal(1, 2, 3, 1)));

  TDouble2DArray src{{1, 2}, {3, 4}};
  m.Fill(1);
  EXPECT_EQ(m.AccumulateLayer(1, 1, TDouble2DArray{{1, 2, 3}, {4, 5, 6}}), -1);
  EXPECT_EQ(m.AccumulateLayer(1, 1, TDouble2DArray{{1, 2}, {3}}), -1);  // ragged
  EXPECT_EQ(m.AccumulateLayer(0, 1, src), -2);
  // The outer array index is the column: cell (2, 1) was 1 and gains src[1][0] = 3, giving 4; a 2
  // x 3 or ragged array is refused with -1 before anything is added.
  EXPECT_EQ(m.AccumulateLayer(1, 1, src), 0);
  EXPECT_EQ(m.GetVal(2, 1, 1, 1), 4);
  EXPECT_EQ(m.GetVal(2, 2, 1, 1), 5);
}

TEST(Mat4DReshape, CutResampleTranspose) {
  TMat4D m;
  FillPattern(m, 4, 3, 2, 2);
  std::vector<int> percents;
  m.OnPercentDone = [&percents](plat::TObject*, int32_t p) { percents.push_back(p); };
  // Reversed bounds are put in order, keeping columns 2..3, rows 2..3, layer 2 and slot 1, so the
  // new cell (1, 1, 1, 1) is old (2, 2, 2, 1).
  m.Cut(2, 3, 3, 2, 2, 2, 1, 1);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.NrOfLayers(), 1);
  EXPECT_EQ(m.NrOfTimeSlots(), 1);
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), Pattern(2, 2, 2, 1));
  EXPECT_EQ(m.GetVal(2, 2, 1, 1), Pattern(3, 3, 2, 1));
  EXPECT_EQ(percents, (std::vector<int>{50, 100}));

  TMat4D r;
  r.Resize(5, 1, 1, 1);
  for (int x = 1; x <= 5; ++x) r.SetVal(x, 1, 1, 1, x);
  TMat4D avg;
  avg.Assign(&r);
  // Divisor 2 on 5 columns gives 3 blocks, {1, 2}, {3, 4} and {5}; without averaging each block
  // keeps its first cell, so the columns become 1, 3, 5.
  r.Resample(2, 0, 1, 0, 1, 0, 1, 0, false);
  ASSERT_EQ(r.NrOfColumns(), 3);
  EXPECT_EQ(r.GetVal(3, 1, 1, 1), 5);
  EXPECT_EQ(r.GetVal(2, 1, 1, 1), 3);
  avg.Resample(2, 0, 1, 0, 1, 0, 1, 0, true);
  EXPECT_EQ(avg.GetVal(1, 1, 1, 1), 1.5);
  EXPECT_EQ(avg.GetVal(3, 1, 1, 1), 2.5);        // (5 + 0) / 2
  avg.Resample(0, -3, 1, 0, 1, 0, 1, 0, false);  // divisor and offset outside their range
  EXPECT_EQ(avg.NrOfColumns(), 3);
  // An offset near the int limit leaves one block that lies past the data; the result is a single
  // zero column.
  avg.Resample(2147483647, 2147483646, 1, 0, 1, 0, 1, 0, true);  // a block past the end
  EXPECT_EQ(avg.NrOfColumns(), 1);
  EXPECT_EQ(avg.GetVal(1, 1, 1, 1), 0);

  TMat4D t;
  FillPattern(t, 3, 2, 2, 2);
  // Columns and rows swap in every layer and slot, so old (x, y) is read back at (y, x).
  EXPECT_TRUE(t.Transpose());
  ASSERT_EQ(t.NrOfColumns(), 2);
  ASSERT_EQ(t.NrOfRows(), 3);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) EXPECT_EQ(t.GetVal(y, x, 2, 1), Pattern(x, y, 2, 1));
}

TEST(Mat4DReshape, CancelledTransposeLeavesTheMatrix) {
  TMat4D m;
  FillPattern(m, 3, 2, 1, 2);
  const std::string before = m.CRCofData();
  int changes;
  CountChanges(m, changes);
  // The global flag is cleared right after the call so later tests are not aborted; a cancelled
  // transpose returns false, keeps size and cells, and fires no event.
  Qel_qelbase::AbortMathProc = true;
  EXPECT_FALSE(m.Transpose());
  Qel_qelbase::AbortMathProc = false;
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.CRCofData(), before);
  EXPECT_EQ(changes, 0);
}

TEST(Mat4DReshape, Mirrors) {
  TMat4D m;
  FillPattern(m, 5, 2, 3, 2);
  // With 5 columns the middle column 3 maps onto itself; after all four mirrors the far corner (5,
  // 2, 3, 2) sits at (1, 1, 1, 1).
  m.MirrorColumns();
  EXPECT_EQ(m.GetVal(1, 2, 3, 2), Pattern(5, 2, 3, 2));
  EXPECT_EQ(m.GetVal(2, 1, 1, 1), Pattern(4, 1, 1, 1));
  EXPECT_EQ(m.GetVal(3, 1, 2, 1), Pattern(3, 1, 2, 1));
  m.MirrorRows();
  EXPECT_EQ(m.GetVal(1, 1, 3, 2), Pattern(5, 2, 3, 2));
  m.MirrorLayers();
  EXPECT_EQ(m.GetVal(1, 1, 1, 2), Pattern(5, 2, 3, 2));
  m.MirrorTimeSlots();
  EXPECT_EQ(m.GetVal(1, 1, 1, 1), Pattern(5, 2, 3, 2));
}

TEST(Mat4DStats, FindExtremesSumsAndMoments) {
  TMat4D m;
  FillPattern(m, 3, 2, 2, 2);
  int c, r, l, t;
  // The nearest value to 2212.4 is 2212, at distance 0.4, which decodes to cell (2, 2, 1, 2).
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, 2212.4, c, r, l, t);
  EXPECT_EQ(std::vector<int>({c, r, l, t}), std::vector<int>({2, 2, 1, 2}));
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, HUGE_VAL, c, r, l, t);  // no distance below 1.7e308
  EXPECT_EQ(c, 0);
  double lo, hi;
  // Columns 2..3, all rows, layer 2 and all slots: the lowest cell is 2121 and the highest 3222.
  m.MinMax(2, 3, 0, 0, 2, 2, 0, 0, lo, hi);
  EXPECT_EQ(lo, 2121);
  EXPECT_EQ(hi, 3222);
  m.Fill(2e38);  // running extremes start from the first cell
  m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, 2e38);
  FillPattern(m, 3, 2, 2, 2);
  // A 0 pair for the slots means the whole range, so both slots are summed: 1111 + 1112.
  EXPECT_EQ(m.Sum(1, 1, 1, 1, 1, 1, 0, 0), 1111 + 1112);
  EXPECT_EQ(m.SquaredSum(1, 1, 1, 1, 1, 1, 1, 1), 1111.0 * 1111);
  double mean, var;
  // The two cells 1111 and 1112 have a sample variance of 0.5, but with fewer than three cells the
  // variance comes out as 1.
  m.MeanVar(1, 1, 1, 1, 1, 1, 0, 0, mean, var);  // two cells
  EXPECT_EQ(var, 1);

  // NumAcc4: ten million and a spread of 0.1.
  TMat4D big;
  // 7 x 11 x 13 = 1001 cells, exactly the count of values.
  big.Resize(7, 11, 13, 1);
  std::vector<double> v{10000000.2};
  for (int i = 0; i < 500; ++i) {
    v.push_back(10000000.1);
    v.push_back(10000000.3);
  }
  // Column fastest, then row, then layer: i = 1000 gives (7, 11, 13), the last cell.
  for (int i = 0; i < 1001; ++i) big.SetVal(i % 7 + 1, i / 7 % 11 + 1, i / 77 + 1, 1, v[i]);
  big.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_NEAR(mean, 10000000.2, 1e-7);
  EXPECT_NEAR(std::sqrt(var), 0.1, 1e-9);
}

TEST(Mat4DStats, PercentileGivesTheRequestedRank) {
  TMat4D m;
  m.Resize(10, 10, 1, 1);
  m.Fill(5);
  for (int x = 1; x <= 10; ++x) m.SetVal(x, 1, 1, 1, 1);  // 90 % fives, 10 % ones
  plat::RandSeed = 7;
  // The rank is round((n - 1) p / 100): with 100 cells, p = 5 gives round(4.95) = 5, the sixth
  // smallest, still one of the ten ones.
  EXPECT_EQ(m.Percentile(5, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 5);
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0, 0, 0), 5);
  m.Fill(0);
  for (int x = 1; x <= 10; ++x) m.SetVal(x, 1, 1, 1, x);  // 90 % zeros, the rest positive
  EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(m.Percentile(100, 0, 0, 0, 0, 0, 0, 0, 0), 10);
  EXPECT_EQ(m.Percentile(98.5, 0, 0, 0, 0, 0, 0, 0, 0), 9);             // rank round(99 * 0.985) = 98
  // Sampling uses the random generator, which is seeded above, so this draw repeats from run to
  // run.
  const double sampled = m.Percentile(50, 0, 0, 0, 0, 0, 0, 0, 0, 50);  // drawn from the cells
  EXPECT_TRUE(sampled >= 0 && sampled <= 10 && sampled == std::floor(sampled));
  EXPECT_TRUE(std::isnan(m.Percentile(std::nan(""), 0, 0, 0, 0, 0, 0, 0, 0)));
}

TEST(Mat4DChecksum, SampledLayers) {
  TMat4D m;
  std::string zeros;
  for (int i = 0; i < 8; ++i) zeros += "D202EF8D";
  // A matrix of one zero cell gives eight repeats of the same group, as TMat3D's does.
  EXPECT_EQ(m.CRCofData(), zeros);
  FillPattern(m, 2, 2, 4, 2);
  TMat4D evenLayers;
  evenLayers.Resize(2, 2, 4, 2);
  evenLayers.Assign(&m);
  evenLayers.FillLayer(1, -1.0);
  evenLayers.FillLayer(3, -1.0);
  // Layers 1 and 3 differ after the fills, so equal checksums with argument 2 show that only
  // layers 2 and 4 are read.
  EXPECT_EQ(m.CRCofData(2), evenLayers.CRCofData(2));  // layers 2 and 4 only
  EXPECT_NE(m.CRCofData(1), evenLayers.CRCofData(1));
  EXPECT_EQ(m.CRCofData(9), m.CRCofData(2));  // lowered to layers div 2
}

TEST(Mat4DCopies, LayersArraysAndContainers) {
  TMat4D m;
  FillPattern(m, 3, 2, 4, 2);
  TDouble2DArray layer;
  EXPECT_EQ(m.CopyLayerToArray(layer, 0, 0, 0, 0, 9, 9), -2);  // the later test wins
  // Columns 2..3, all rows, layer 2, slot 1; indices start at 0 from the window, so layer[1][1] is
  // column 3, row 2.
  EXPECT_EQ(m.CopyLayerToArray(layer, 2, 3, 0, 0, 2, 1), 0);
  ASSERT_EQ(layer.size(), 2u);
  EXPECT_EQ(layer[1][1], Pattern(3, 2, 2, 1));

  TDouble3DArray slot;
  // Slot 3 lies beyond the 2 slots and gives -1; with slot 2 the element [2][0][1] is column 3,
  // row 2, layer 4.
  EXPECT_EQ(m.CopyTimeSlotToArray(slot, 0, 0, 2, 2, 3, 4, 3), -1);
  EXPECT_EQ(m.CopyTimeSlotToArray(slot, 0, 0, 2, 2, 3, 4, 2), 0);
  EXPECT_EQ(slot[2][0][1], Pattern(3, 2, 4, 2));

  TMat3D box;
  // Layers 2..3 of slot 2 become a box of 2 layers, so box layer 2 holds layer 3.
  m.CopyTimeSlotToMat3D(&box, 0, 0, 0, 0, 2, 3, 2);
  EXPECT_EQ(box.NrOfLayers(), 2);
  EXPECT_EQ(box.GetVal(3, 2, 2), Pattern(3, 2, 3, 2));
  ExpectMatrixError([&] { m.CopyTimeSlotToMat3D(&box, 0, 0, 0, 0, 0, 0, 3); },
                    "Component of class TMat4D: specified time slot beyond data range");

  TMatrix mat;
  int matChanges = 0;
  mat.OnChange = [&matChanges](plat::TObject*) { ++matChanges; };
  m.CopyLayerToMatrix(&mat, 0, 0, 0, 0, 4, 2);
  EXPECT_EQ(mat.GetVal(3, 2), Pattern(3, 2, 4, 2));
  // The target matrix fires at least once per copied cell (3 x 2).
  EXPECT_GE(matChanges, 6);
  m.SetName("Block");
  // With both layer and slot out of range the layer error is the one reported.
  ExpectMatrixError([&] { m.CopyLayerToMatrix(&mat, 0, 0, 0, 0, 5, 5); },
                    "Component \"Block\": specified layer beyond data range");
  ExpectMatrixError([&] { m.CopyLayerToMatrix(&mat, 0, 0, 0, 0, 1, 5); },
                    "Component \"Block\": specified time slot beyond data range");
  ExpectMatrixError([&] { m.CopyLayerToMatrix(nullptr, 0, 0, 0, 0, 1, 1); },
                    "Component \"Block\": missing argument in CopyLayerToMatrix");

  // Back in: a TMatrix window at an offset, outside cells skipped.
  TMat4D d;
  d.Resize(3, 2, 2, 2);
  int changes;
  CountChanges(d, changes);
  // Here each source cell lands on its own column and row of layer 2, slot 1; column 1 is not in
  // the window and stays 0.
  d.CopyMatrixToLayer(&mat, 2, 3, 1, 2, 2, 1, 2, 1);
  EXPECT_EQ(d.GetVal(2, 1, 2, 1), Pattern(2, 1, 4, 2));
  EXPECT_EQ(d.GetVal(3, 2, 2, 1), Pattern(3, 2, 4, 2));
  EXPECT_EQ(d.GetVal(1, 1, 2, 1), 0);
  // Box cell (1, 1, 2) arrives at (2, 1, 2, 2) of slot 2.
  d.CopyMat3DToTimeSlot(&box, 0, 0, 0, 0, 2, 2, 2, 2, 1, 2);
  EXPECT_EQ(d.GetVal(2, 1, 2, 2), Pattern(1, 1, 3, 2));
  // The outer index is the column: array[0][1] = 8 lands at column 3, row 2; array[1] would fall
  // on column 4 and is skipped, yet the status is 0.
  EXPECT_EQ(d.CopyArrayToLayer(TDouble2DArray{{7, 8}, {9, 10}}, 3, 1, 1, 2), 0);
  EXPECT_EQ(d.GetVal(3, 2, 1, 2), 8);
  EXPECT_EQ(d.CopyArrayToLayer(TDouble2DArray{}, 1, 1, 1, 1), -3);  // empty: refused
  EXPECT_EQ(d.CopyArrayToLayer(TDouble2DArray{{1}}, 1, 1, 3, 3), -2);
  EXPECT_EQ(changes, 0);  // copies into the matrix fire nothing
}

TEST(Mat4DCopies, ArrayToTimeSlotStatusesAndEmptyArrays) {
  TMat4D d;
  d.Resize(3, 3, 3, 2);
  TDouble3DArray src(2, TDouble2DArray(2, TDoubleArray(2, 0)));
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 2; ++r)
      for (int l = 0; l < 2; ++l) src[c][r][l] = 100 * c + 10 * r + l;
  struct Case {
    int lc, hc, lr, hr, ll, hl, t, dc, dr, dl, status;
  };
  // Each case breaks one rule and returns its own code; the last breaks several (columns, slot,
  // destination row and layer) and returns -7, the latest check.
  for (const Case& k : std::vector<Case>{{0, 2, 0, 0, 0, 0, 1, 1, 1, 1, -1},
                                         {0, 0, -1, 1, 0, 0, 1, 1, 1, 1, -2},
                                         {0, 0, 0, 0, 0, 5, 1, 1, 1, 1, -3},
                                         {0, 0, 0, 0, 0, 0, 3, 1, 1, 1, -4},
                                         {0, 0, 0, 0, 0, 0, 1, 4, 1, 1, -5},
                                         {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, -6},
                                         {0, 2, 0, 0, 0, 0, 3, 1, 0, 4, -7}})
    EXPECT_EQ(d.CopyArrayToTimeSlot(src, k.lc, k.hc, k.lr, k.hr, k.ll, k.hl, k.t, k.dc, k.dr, k.dl), k.status)
        << k.status;
  // 3 x 3 x 3 x 2 = 54 cells, all still 0.
  EXPECT_EQ(d.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 54);  // nothing written so far
  // A 0 pair means the whole range: array rows 0..1 go to rows 2..3, so src[1][0][1] = 101 lands
  // at (3, 2, 3, 2) and src[1][1][1] = 111 at (3, 3, 3, 2).
  EXPECT_EQ(d.CopyArrayToTimeSlot(src, 1, 1, 0, 0, 1, 1, 2, 3, 2, 3), 0);
  EXPECT_EQ(d.GetVal(3, 2, 3, 2), 101);
  EXPECT_EQ(d.GetVal(3, 3, 3, 2), 111);
  EXPECT_EQ(d.CopyArrayToTimeSlot(src, 1, 1, 0, 0, 1, 1, 1, 3, 3, 3), 0);  // row 4 skipped
  EXPECT_EQ(d.GetVal(3, 3, 3, 1), 101);
  EXPECT_EQ(d.CopyArrayToTimeSlot(src, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1), 0);  // reversed: nothing
  // Three cells hold nonzero values now, 101, 111 and 101, so 54 - 3 = 51 zeros remain.
  EXPECT_EQ(d.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 51);
  // Empty and ragged arrays are refused, never read (an empty array fails all three levels).
  EXPECT_EQ(d.CopyArrayToTimeSlot(TDouble3DArray{}, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1), -3);
  EXPECT_EQ(d.CopyArrayToTimeSlot(TDouble3DArray(2, TDouble2DArray(1)), 0, 0, 0, 0, 0, 0, 1, 1, 1, 1), -3);
  // The first column is full but the second is empty, so the row check fails with -2.
  EXPECT_EQ(d.CopyArrayToTimeSlot(TDouble3DArray{{{1.0}}, {}}, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1), -2);
  EXPECT_EQ(d.CopyArrayToTimeSlot(TDouble3DArray(2), 0, 0, 0, 0, 0, 0, 1, 1, 1, 1), -3);
  TDouble3DArray ragged = src;
  ragged[1][1].pop_back();
  EXPECT_EQ(d.CopyArrayToTimeSlot(ragged, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1), -3);
}

TEST(Mat4DCopies, PixelsAndCopyFrom) {
  TMat4D m;
  m.Resize(2, 2, 4, 2);
  // The pixel has 4 layers: values 1 and 2 go to layers 3 and 4, the rest are dropped, and the
  // status is still 0.
  EXPECT_EQ(m.Copy1DArrayToPixel(TDoubleArray{1, 2, 3, 4, 5}, 2, 1, 3, 2), 0);
  EXPECT_EQ(m.GetVal(2, 1, 3, 2), 1);
  EXPECT_EQ(m.GetVal(2, 1, 4, 2), 2);
  EXPECT_EQ(m.GetVal(2, 1, 2, 2), 0);
  EXPECT_EQ(m.Copy1DArrayToPixel(TDoubleArray{}, 1, 1, 1, 1), -5);
  EXPECT_EQ(m.Copy1DArrayToPixel(TDoubleArray{1}, 0, 0, 0, 0), -4);
  Qel_vector::TVector v;
  // The vector takes all 4 layers of pixel (2, 1) in slot 2, so its fourth element is 2.
  EXPECT_EQ(m.CopyPixelToVector(&v, 2, 1, 2), 0);
  ASSERT_EQ(v.NrOfElem(), 4);
  EXPECT_EQ(v.GetVal(4), 2);
  EXPECT_EQ(m.CopyPixelToVector(nullptr, 2, 1, 2), -4);
  EXPECT_EQ(m.CopyPixelToVector(&v, 3, 3, 1), -2);
  EXPECT_EQ(m.CopyVectorToPixel(&v, 1, 1, 1, 1), 0);
  EXPECT_EQ(m.GetVal(1, 1, 3, 1), 1);
  TDoubleArray a;
  EXPECT_EQ(m.CopyPixelTo1DArray(a, 1, 1, 1), 0);
  EXPECT_EQ(a, (TDoubleArray{0, 0, 1, 2}));

  TMat4D src;
  FillPattern(src, 3, 3, 2, 2);
  int changes;
  CountChanges(m, changes);
  // Source columns 2..3, rows 2..3, slot 2 go to a destination shifted one row up and into slot 1;
  // source column 3 falls outside m's 2 columns and is skipped; the copy fires once.
  m.CopyFrom(&src, 2, 3, 2, 3, 0, 0, 2, 2, 2, 1, 1, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.GetVal(2, 1, 2, 1), Pattern(2, 2, 2, 2));
  EXPECT_EQ(m.GetVal(2, 2, 1, 1), Pattern(2, 3, 1, 2));
  // Within the matrix, overlapping: read from the state before the copy.
  FillPattern(src, 3, 1, 1, 1);
  // Shifting one column right, column 3 receives the old column 2 (2111), not the value just
  // written there.
  src.CopyFrom(&src, 1, 2, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1);
  EXPECT_EQ(src.GetVal(2, 1, 1, 1), Pattern(1, 1, 1, 1));
  EXPECT_EQ(src.GetVal(3, 1, 1, 1), Pattern(2, 1, 1, 1));
}

TEST(Mat4DFiles, HeaderStreamLayerAndXml) {
  const std::string f = OutFile("block.mat");
  WriteFile(f, 2, 2, 1, 3);
  TMat4D m;
  int32_t nc, nr, nl, nt, fmt;
  std::string id;
  EXPECT_TRUE(m.ReadBinaryHeader(f, nc, nr, nl, nt, id, fmt));
  EXPECT_EQ(nt, 3);
  EXPECT_EQ(id, "block");

  struct Elem {
    int ix, iy, il, it;
    double v;
  };
  std::vector<Elem> got;
  m.OnReadElement = [&got](plat::TObject*, int32_t ix, int32_t iy, int32_t il, int32_t it, double v) {
    got.push_back({ix, iy, il, it, v});
  };
  // ReadBinary passes each of the 2 x 2 x 1 x 3 = 12 elements to OnReadElement in file order, so
  // the last is (2, 2, 1, 3).
  EXPECT_EQ(m.ReadBinary(f, 0, 0), 0);
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got.back().ix * 1000 + got.back().iy * 100 + got.back().il * 10 + got.back().it, 2213);
  EXPECT_EQ(got.back().v, Pattern(2, 2, 1, 3));
  got.clear();
  // Slots 2..9 are clamped to 2..3: 8 elements, starting with slot 2; slots 4..4 lie beyond the
  // file and give -1.
  EXPECT_EQ(m.ReadBinary(f, 2, 9), 0);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0].it, 1);
  EXPECT_EQ(got[0].v, Pattern(1, 1, 1, 2));
  EXPECT_EQ(m.ReadBinary(f, 4, 4), -1);
  // A missing file throws here, while ReadLayer reports it with the status -4.
  EXPECT_THROW(m.ReadBinary(OutFile("missing.mat"), 0, 0), plat::EInOutError);

  // A layer starting at element 600: record 2, position 88.
  const std::string g = OutFile("layers.mat");
  WriteFile(g, 10, 10, 7, 2);
  TMat4D l;
  l.Resize(10, 10, 7, 2);
  // Only layer 7 of slot 1 is loaded; layer 6 stays 0.
  EXPECT_EQ(l.ReadLayer(g, 7, 1), 0);
  EXPECT_EQ(l.GetVal(10, 3, 7, 1), Pattern(10, 3, 7, 1));
  EXPECT_EQ(l.GetVal(10, 3, 6, 1), 0);
  EXPECT_EQ(l.ReadLayer(g, 1, 3), -1);
  // Layer 8 and slot 3 are both beyond the file; the layer code -2 is the one returned.
  EXPECT_EQ(l.ReadLayer(g, 8, 3), -2);
  l.Resize(9, 10, 7, 2);
  EXPECT_EQ(l.ReadLayer(g, 9, 3), -3);  // the size test wins
  EXPECT_EQ(l.ReadLayer(OutFile("missing.mat"), 1, 1), -4);

  XmlMat4D x;
  // With FirstCell set, the counts given by the earlier tags are applied when the first cell
  // arrives.
  x.FirstCell = true;
  EXPECT_EQ(x.ProcessXmlTag(xmlMatBegin, "", ""), 0);
  EXPECT_EQ(x.ProcessXmlTag(xmlMatNumCols, "", "12"), 0);
  EXPECT_EQ(x.ProcessXmlTag(xmlMatNumTimeSlots, "", "3"), 0);
  EXPECT_EQ(x.ProcessXmlTag(xmlMatCell, "ix=\"2\" iy=\"1\" il=\"1\" it=\"3\"", "1.5E2"), 0);
  EXPECT_EQ(x.NrOfColumns(), 12);  // the counts are taken at the first cell
  EXPECT_EQ(x.GetVal(2, 1, 1, 3), 150);
  EXPECT_EQ(x.ProcessXmlTag(xmlMatCell, "ix=\"99\" iy=\"1\" il=\"1\" it=\"3\"", "1"), 0);  // ignored
  // The end tag gives 1, an unknown tag -1, and the tags before give 0.
  EXPECT_EQ(x.ProcessXmlTag(xmlMatEnd, "", ""), 1);
  EXPECT_EQ(x.ProcessXmlTag(xmlInvalid, "", ""), -1);
}
