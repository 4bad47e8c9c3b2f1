// TIntMatrix: both storage modes, element access, size, transposition, mode changes,
// copies, fills and the checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_matrix {
// The sparse bookkeeping, which has no public reader.
struct TIntMatrixInspector {
  static bool IsSparse(const TIntMatrix& m) { return m.FIsSparse; }
  static int32_t Room(const TIntMatrix& m) { return m.FNumAllocated; }
  static std::vector<TSpMatElemInt> Entries(const TIntMatrix& m) { return m.SpMat; }
  static std::vector<int32_t> Box(const TIntMatrix& m) {
    return {m.FSparseLowCol, m.FSparseHighCol, m.FSparseLowRow, m.FSparseHighRow};
  }
  static size_t StoredCells(const TIntMatrix& m) { return m.FMat.size(); }
};
}  // namespace Qel_matrix

using namespace Qel_matrix;
using Qel_qelbase::TInt2DArray;
using Qel_vector::TIntVector;
using Probe = TIntMatrixInspector;

namespace {

constexpr int32_t MaxInt = 2147483647;

std::unique_ptr<TIntMatrix> Sparse(int32_t AllocBy = 4) {
  return std::unique_ptr<TIntMatrix>(TIntMatrix::CreateSparse(nullptr, AllocBy));
}

// Cell (c, r) = 10 c + r over nc x nr.
void FillPattern(TIntMatrix& m, int nc, int nr) {
  m.Resize(nc, nr);
  for (int c = 1; c <= nc; ++c)
    for (int r = 1; r <= nr; ++r) m.SetVal(c, r, 10 * c + r);
}

std::vector<std::pair<int, int>> Positions(const TIntMatrix& m) {
  std::vector<std::pair<int, int>> p;
  for (const TSpMatElemInt& e : Probe::Entries(m)) p.emplace_back(e.colidx, e.rowidx);
  return p;
}

int* CountChanges(TIntMatrix& m) {
  auto counter = std::make_shared<int>(0);
  m.OnChange = [counter](plat::TObject*) { ++*counter; };
  return counter.get();  // kept alive by the handler
}

}  // namespace

TEST(IntMatrixStorage, NewMatrices) {
  TIntMatrix d;
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.NrOfRows(), 1);
  EXPECT_EQ(d.GetVal(1, 1), 0);
  EXPECT_EQ(d.DataID(), "");
  EXPECT_FALSE(d.FirstCell());
  EXPECT_FALSE(Probe::IsSparse(d));
  EXPECT_EQ(d.CRCofData(), "D202EF8DD202EF8DD202EF8DD202EF8D");

  for (auto [allocBy, room] : std::vector<std::pair<int, int>>{{5, 5}, {1, 1}, {0, 1}, {-7, 1}}) {
    auto s = Sparse(allocBy);
    EXPECT_TRUE(Probe::IsSparse(*s));
    EXPECT_EQ(s->NrOfColumns(), 0);
    EXPECT_EQ(s->NrOfRows(), 0);
    EXPECT_EQ(Probe::Room(*s), room);
    EXPECT_EQ(s->GetVal(1, 1), 0);
    EXPECT_EQ(s->GetVal(MaxInt, MaxInt), 0);
    EXPECT_EQ(Probe::Box(*s), (std::vector<int32_t>{MaxInt, 1, MaxInt, 1}));
    EXPECT_EQ(Probe::StoredCells(*s), 0u);
  }
  // Owned components go with their owner.
  plat::TComponent owner;
  TIntMatrix::CreateSparse(&owner, 3)->SetVal(2, 2, 1);
  new TIntMatrix(&owner);
  EXPECT_EQ(owner.ComponentCount(), 2);
}

TEST(IntMatrixStorage, SparseWritesKeepTheListOrdered) {
  auto s = Sparse();
  int* changes = CountChanges(*s);
  s->SetVal(3, 5, 35);
  s->SetVal(1, 2, 12);
  EXPECT_EQ(Positions(*s), (std::vector<std::pair<int, int>>{{1, 2}, {3, 5}}));
  EXPECT_EQ(Probe::Box(*s), (std::vector<int32_t>{1, 3, 2, 5}));
  EXPECT_EQ(s->NrOfColumns(), 3);
  EXPECT_EQ(s->NrOfRows(), 5);
  EXPECT_EQ(*changes, 2);

  s->SetVal(3, 5, -1);  // replaces
  EXPECT_EQ(Probe::Entries(*s).size(), 2u);
  EXPECT_EQ(s->GetVal(3, 5), -1);
  s->SetVal(2, 1, 0);  // a written 0 is an entry
  EXPECT_EQ(Probe::Entries(*s).size(), 3u);
  EXPECT_EQ(*changes, 4);

  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {-3, 4}}) s->SetVal(c, r, 9);
  EXPECT_EQ(*changes, 4);
  EXPECT_EQ(Probe::Entries(*s).size(), 3u);

  s->SetVal(40, 2, 7);  // beyond the size: grows it
  EXPECT_EQ(s->NrOfColumns(), 40);
  EXPECT_EQ(s->NrOfRows(), 5);
  EXPECT_EQ(s->GetVal(40, 2), 7);
  EXPECT_EQ(s->GetVal(40, 3), 0);
  EXPECT_EQ(s->GetVal(1, 2), 12);
}

TEST(IntMatrixStorage, SparseRoomGrowsByTheStep) {
  auto s = Sparse(2);
  std::vector<int> rooms;
  for (int i = 1; i <= 5; ++i) {
    s->SetVal(i, 1, i);
    rooms.push_back(Probe::Room(*s));
  }
  EXPECT_EQ(rooms, (std::vector<int>{2, 2, 4, 4, 6}));
  s->SetVal(3, 1, 30);  // an update takes no room
  EXPECT_EQ(Probe::Room(*s), 6);
}

TEST(IntMatrixStorage, SparseAgreesWithAMapUnderRandomWrites) {
  auto s = Sparse(7);
  std::map<std::pair<int, int>, int> ref;
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> pos(1, 60), val(-1000, 1000);
  for (int i = 0; i < 3000; ++i) {
    const int c = pos(gen), r = pos(gen), v = val(gen);
    s->SetVal(c, r, v);
    ref[{c, r}] = v;
  }
  const auto entries = Probe::Entries(*s);
  ASSERT_EQ(entries.size(), ref.size());
  size_t k = 0;
  for (const auto& [p, v] : ref) {
    EXPECT_EQ(entries[k].colidx, p.first);
    EXPECT_EQ(entries[k].rowidx, p.second);
    EXPECT_EQ(entries[k].value, v);
    ++k;
  }
  for (int c = 0; c <= 61; ++c)
    for (int r = 0; r <= 61; ++r) {
      const auto it = ref.find({c, r});
      ASSERT_EQ(s->GetVal(c, r), it == ref.end() ? 0 : it->second) << c << "," << r;
    }
}

TEST(IntMatrixStorage, DenseAccessOutsideIsIgnored) {
  TIntMatrix m;
  FillPattern(m, 3, 2);
  int* changes = CountChanges(m);
  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {1, 0}, {1, 3}}) {
    m.SetVal(c, r, 99);
    EXPECT_EQ(m.GetVal(c, r), 0);
  }
  EXPECT_EQ(*changes, 0);
  m.SetElem(3, 2, -5);
  EXPECT_EQ(m.Elem(3, 2), -5);
  EXPECT_EQ(*changes, 1);
}

TEST(IntMatrixStorage, Resize) {
  TIntMatrix m;
  FillPattern(m, 3, 2);
  int* changes = CountChanges(m);
  EXPECT_FALSE(m.Resize(3, 2));
  EXPECT_EQ(*changes, 0);
  EXPECT_TRUE(m.Resize(4, 3));  // kept cells, new ones 0
  EXPECT_EQ(m.GetVal(3, 2), 32);
  EXPECT_EQ(m.GetVal(4, 3), 0);
  EXPECT_EQ(m.GetVal(1, 3), 0);
  EXPECT_EQ(*changes, 1);
  EXPECT_TRUE(m.Resize(-3, 2));
  EXPECT_EQ(m.NrOfColumns(), 0);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(Probe::StoredCells(m), 2u);  // one spare column of 2 rows
  EXPECT_EQ(m.GetVal(1, 1), 0);
  m.SetNCols(2);
  m.SetNRows(-1);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 0);

  auto s = Sparse();
  for (auto [c, r] : std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 2}, {3, 1}}) s->SetVal(c, r, c + r);
  int* sparseChanges = CountChanges(*s);
  EXPECT_FALSE(s->Resize(2, 2));
  EXPECT_EQ(*sparseChanges, 0);
  EXPECT_EQ(Positions(*s), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
  EXPECT_EQ(s->NrOfColumns(), 2);
  EXPECT_EQ(s->NrOfRows(), 2);
  EXPECT_EQ(Probe::Room(*s), 4);  // room unchanged
  EXPECT_FALSE(s->Resize(9, 9));
  EXPECT_EQ(s->NrOfColumns(), 9);
  EXPECT_EQ(s->GetVal(2, 2), 4);
}

TEST(IntMatrixStorage, ResizeAndClear) {
  TIntMatrix m;
  FillPattern(m, 2, 2);
  EXPECT_FALSE(m.ResizeAndClear(2, 2));  // same size keeps the cells
  EXPECT_EQ(m.GetVal(2, 2), 22);
  int* changes = CountChanges(m);
  EXPECT_TRUE(m.ResizeAndClear(3, 2));
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 0);
  EXPECT_EQ(*changes, 2);

  auto s = Sparse();
  s->SetVal(1, 1, 5);
  EXPECT_FALSE(s->ResizeAndClear(3, 3));
  EXPECT_EQ(s->GetVal(1, 1), 5);
}

TEST(IntMatrixStorage, RemoveColumnAndRow) {
  TIntMatrix m;
  FillPattern(m, 1, 3);
  EXPECT_FALSE(m.RemoveColumn(1));
  FillPattern(m, 3, 3);
  int* changes = CountChanges(m);
  for (int bad : {0, 4}) {
    EXPECT_FALSE(m.RemoveColumn(bad));
    EXPECT_FALSE(m.RemoveRow(bad));
  }
  EXPECT_EQ(*changes, 0);
  EXPECT_TRUE(m.RemoveColumn(1));
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.GetVal(1, 1), 21);
  EXPECT_EQ(m.GetVal(2, 3), 33);
  EXPECT_TRUE(m.RemoveRow(2));
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.GetVal(1, 2), 23);
  EXPECT_EQ(m.GetVal(2, 1), 31);
  EXPECT_EQ(*changes, 2);

  auto s = Sparse();
  FillPattern(*s, 3, 3);
  EXPECT_FALSE(s->RemoveColumn(1));
  EXPECT_FALSE(s->RemoveRow(1));
}

TEST(IntMatrixStorage, Transpose) {
  TIntMatrix m;
  FillPattern(m, 2, 3);
  int* changes = CountChanges(m);
  EXPECT_TRUE(m.Transpose());
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 2);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(m.GetVal(c, r), 10 * r + c);
  EXPECT_EQ(*changes, 1);
  // Larger than one tile of the blocked copy.
  TIntMatrix big;
  FillPattern(big, 70, 130);
  big.Transpose();
  EXPECT_EQ(big.GetVal(130, 70), 70 * 10 + 130);
  EXPECT_EQ(big.GetVal(65, 1), 10 + 65);

  auto s = Sparse();
  s->SetVal(1, 3, 13);
  s->SetVal(2, 1, 21);
  int* sparseChanges = CountChanges(*s);
  EXPECT_TRUE(s->Transpose());
  EXPECT_EQ(Positions(*s), (std::vector<std::pair<int, int>>{{1, 2}, {3, 1}}));
  EXPECT_EQ(Probe::Box(*s), (std::vector<int32_t>{1, 3, 1, 2}));
  EXPECT_EQ(s->NrOfColumns(), 3);
  EXPECT_EQ(s->NrOfRows(), 2);
  EXPECT_EQ(s->GetVal(3, 1), 13);
  EXPECT_EQ(*sparseChanges, 1);
}

TEST(IntMatrixStorage, ModeChanges) {
  TIntMatrix m;
  m.Resize(3, 4);
  int* changes = CountChanges(m);
  m.ArrayToSparse(0);
  EXPECT_TRUE(Probe::IsSparse(m));
  EXPECT_TRUE(Probe::Entries(m).empty());
  EXPECT_EQ(Probe::Box(m), (std::vector<int32_t>{MaxInt, 1, MaxInt, 1}));
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 4);
  EXPECT_EQ(Probe::StoredCells(m), 0u);
  m.ArrayToSparse(5);            // already sparse
  EXPECT_EQ(Probe::Room(m), 1);  // a list that never filled up never grew
  m.SparseToArray();
  EXPECT_FALSE(Probe::IsSparse(m));
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(Probe::Room(m), 0);
  EXPECT_EQ(*changes, 0);

  FillPattern(m, 3, 4);
  m.SetVal(2, 3, 0);
  m.SetVal(3, 4, 0);
  m.ArrayToSparse(3);
  EXPECT_EQ(Probe::Entries(m).size(), 10u);
  EXPECT_EQ(Probe::Room(m), 12);
  EXPECT_EQ(Probe::Box(m), (std::vector<int32_t>{1, 3, 1, 4}));
  EXPECT_EQ(m.GetVal(2, 4), 24);
  EXPECT_EQ(m.GetVal(2, 3), 0);
  m.SparseToArray();
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 4);
  EXPECT_EQ(m.GetVal(3, 3), 33);
  EXPECT_EQ(m.GetVal(3, 4), 0);

  auto s = Sparse();
  s->SetVal(5, 2, 1);
  s->SetVal(2, 7, 2);
  s->SparseToArray();  // the bounding box's size
  EXPECT_EQ(s->NrOfColumns(), 5);
  EXPECT_EQ(s->NrOfRows(), 7);
  EXPECT_EQ(s->GetVal(2, 7), 2);
  s->SetVal(6, 1, 3);  // dense now: beyond the size is ignored
  EXPECT_EQ(s->NrOfColumns(), 5);
}

TEST(IntMatrixStorage, Clone) {
  TIntMatrix d, target;
  FillPattern(d, 2, 3);
  int* changes = CountChanges(target);
  auto s = Sparse();
  s->Clone(&d);  // modes differ
  EXPECT_EQ(s->NrOfColumns(), 0);
  target.Clone(s.get());
  target.Clone(nullptr);
  EXPECT_EQ(*changes, 0);
  target.SetDataID("mine");
  target.Clone(&d);
  EXPECT_EQ(target.CRCofData(), d.CRCofData());
  EXPECT_EQ(target.DataID(), "mine");
  EXPECT_EQ(*changes, 1 + 6 + 1);  // Resize, each cell, once more

  auto src = Sparse(3);
  for (int i = 1; i <= 4; ++i) src->SetVal(i, 5 - i, i);
  int* sparseChanges = CountChanges(*s);
  s->Clone(src.get());
  EXPECT_EQ(Probe::Entries(*s).size(), 4u);
  EXPECT_EQ(Probe::Room(*s), 6);
  EXPECT_EQ(Probe::Box(*s), Probe::Box(*src));
  EXPECT_EQ(s->NrOfColumns(), 4);
  EXPECT_EQ(s->GetVal(3, 2), 3);
  EXPECT_EQ(*sparseChanges, 1);
  s->SetVal(8, 8, 1);  // the clone grows by the source's step
  EXPECT_EQ(Probe::Room(*s), 6);
}

TEST(IntMatrixStorage, CopyFrom) {
  TIntMatrix src, dst;
  FillPattern(src, 3, 3);
  dst.Resize(4, 4);
  int* changes = CountChanges(dst);
  dst.CopyFrom(&src, 2, 3, 3, 2, 3, 1);  // rows 2..3 of columns 2..3 to (3, 1)
  EXPECT_EQ(dst.GetVal(3, 1), 22);
  EXPECT_EQ(dst.GetVal(3, 2), 23);
  EXPECT_EQ(dst.GetVal(4, 1), 32);
  EXPECT_EQ(dst.Sum(0, 0, 0, 0), 22 + 23 + 32 + 33);
  EXPECT_EQ(*changes, 4 + 1);
  dst.CopyFrom(nullptr, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(*changes, 5);
  dst.CopyFrom(&src, 0, 0, 0, 0, 1, 1);  // 0 is cell 1, not the whole range
  EXPECT_EQ(dst.GetVal(1, 1), 11);
  EXPECT_EQ(dst.GetVal(1, 2), 0);

  // Overlapping copy within one matrix reads before it writes.
  FillPattern(src, 3, 1);
  src.CopyFrom(&src, 1, 1, 2, 1, 2, 1);
  EXPECT_EQ(src.GetVal(2, 1), 11);
  EXPECT_EQ(src.GetVal(3, 1), 21);

  // Into a sparse matrix: every source cell becomes an entry, zeros too.
  TIntMatrix zeros;
  zeros.Resize(2, 2);
  zeros.SetVal(1, 1, 4);
  auto s = Sparse();
  s->CopyFrom(&zeros, 1, 1, 2, 2, 5, 5);
  EXPECT_EQ(Positions(*s), (std::vector<std::pair<int, int>>{{5, 5}, {5, 6}, {6, 5}, {6, 6}}));
  EXPECT_EQ(s->GetVal(5, 5), 4);

  // TMatrix from either mode.
  Qel_matrix::TMatrix t;
  t.Resize(3, 3);
  t.CopyFrom(s.get(), 5, 5, 6, 6, 2, 2);
  EXPECT_EQ(t.GetVal(2, 2), 4.0);
  EXPECT_EQ(t.GetVal(3, 3), 0.0);
  FillPattern(src, 2, 2);
  t.CopyFrom(&src, 1, 1, 2, 2, 1, 1);
  EXPECT_EQ(t.GetVal(2, 1), 21.0);
  EXPECT_THROW(t.CopyFrom(static_cast<const TIntMatrix*>(nullptr), 1, 1, 1, 1, 1, 1), EQELMatrixError);
}

TEST(IntMatrixStorage, CopiesToVectors) {
  TIntMatrix m;
  FillPattern(m, 5, 2);
  TIntVector v;
  v.Resize(3);
  v.Fill(7);
  m.CopyRowToVec(&v, 9, 0, 0);  // row clamped to 2, range cut to 3 columns
  EXPECT_EQ(v.GetVal(1), 12);
  EXPECT_EQ(v.GetVal(3), 32);
  v.Resize(4);
  m.CopyColToVec(&v, 4, 2, 1);  // reversed range, the rest of the vector 0
  EXPECT_EQ(v.GetVal(1), 41);
  EXPECT_EQ(v.GetVal(2), 42);
  EXPECT_EQ(v.GetVal(3), 0);
  EXPECT_EQ(v.NrOfElem(), 4);
  m.CopyRowToVec(nullptr, 1, 1, 1);

  auto s = Sparse();
  s->SetVal(2, 3, 23);
  s->CopyColToVec(&v, 2, 0, 0);
  EXPECT_EQ(v.GetVal(3), 23);
  EXPECT_EQ(v.GetVal(1), 0);
}

TEST(IntMatrixStorage, CopiesToAndFromArrays) {
  TIntMatrix m;
  FillPattern(m, 3, 3);
  TInt2DArray a;
  m.CopyToArray(a, 3, 2, 1, 2);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0].size(), 2u);
  EXPECT_EQ(a[0][0], 21);
  EXPECT_EQ(a[1][1], 32);

  auto s = Sparse();
  s->SetVal(2, 2, 5);
  s->SetVal(9, 1, 6);
  s->CopyToArray(a, 0, 0, 1, 2);
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a[1][1], 5);
  EXPECT_EQ(a[8][0], 6);
  EXPECT_EQ(a[0][0], 0);

  int* changes = CountChanges(m);
  m.CopyFromArray({{1, 2}, {3}, {5, 6}}, 2, 2);  // a short sub-array gives what it has
  EXPECT_EQ(m.GetVal(2, 2), 1);
  EXPECT_EQ(m.GetVal(2, 3), 2);
  EXPECT_EQ(m.GetVal(3, 2), 3);
  EXPECT_EQ(m.GetVal(3, 3), 33);
  EXPECT_EQ(*changes, 3);  // (4, *) falls outside
  m.CopyFromArray({}, 1, 1);
  EXPECT_EQ(*changes, 3);
}

TEST(IntMatrixStorage, Checksum) {
  TIntMatrix d;
  FillPattern(d, 4, 3);
  d.SetVal(2, 2, 0);
  d.SetVal(4, 3, -9);
  const std::string dense = d.CRCofData();
  EXPECT_EQ(dense.size(), 32u);
  // The same as a vector holding the cells column by column.
  TIntVector v;
  v.Resize(12);
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 3; ++r) v.SetVal((c - 1) * 3 + r, d.GetVal(c, r));
  EXPECT_EQ(v.CRCofData(), dense);
  d.ExchangeRows(1, 2);
  EXPECT_NE(d.CRCofData(), dense);

  // Sparse: the entries, each as column, row and value; a huge span costs nothing.
  auto s = Sparse();
  s->SetVal(2, 1, 5);
  s->SetVal(2147483647, 2147483647, -1);
  v.Resize(6);
  const int32_t fed[] = {2, 1, 5, 2147483647, 2147483647, -1};
  for (int i = 1; i <= 6; ++i) v.SetVal(i, fed[i - 1]);
  EXPECT_EQ(s->CRCofData(), v.CRCofData());
}

TEST(IntMatrixStorage, Fills) {
  TIntMatrix m;
  m.Resize(3, 3);
  int* changes = CountChanges(m);
  m.Fill(4);
  m.Fill(2, 3, 3, 3, 9);
  m.FillDiag(1);
  EXPECT_EQ(*changes, 3);
  const int expected[3][3] = {{1, 4, 4}, {4, 1, 9}, {4, 4, 1}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(m.GetVal(c, r), expected[c - 1][r - 1]) << c << "," << r;

  auto s = Sparse(2);
  for (int i = 1; i <= 5; ++i) s->SetVal(i, i, i);
  int* sparseChanges = CountChanges(*s);
  s->Fill(1, 3, 1, 3, 8);  // dense only: nothing, no event
  s->FillDiag(8);
  EXPECT_EQ(*sparseChanges, 0);
  s->Fill(-3);  // replaces every stored value, adds nothing
  EXPECT_EQ(Probe::Entries(*s).size(), 5u);
  EXPECT_EQ(s->GetVal(4, 4), -3);
  EXPECT_EQ(s->GetVal(4, 3), 0);
  s->Fill(0);  // empties the list
  EXPECT_TRUE(Probe::Entries(*s).empty());
  EXPECT_EQ(Probe::Room(*s), 2);
  EXPECT_EQ(Probe::Box(*s), (std::vector<int32_t>{MaxInt, 1, MaxInt, 1}));
  EXPECT_EQ(s->NrOfColumns(), 5);
  EXPECT_EQ(*sparseChanges, 2);
}

// Lists beyond the caches take another path through the bisection.
TEST(IntMatrixStorage, LargeSparseListsFindEveryEntry) {
  auto s = Sparse(4096);
  for (int c = 1; c <= 400; ++c)
    for (int r = 2; r <= 400; r += 2) s->SetVal(c, r, c * 1000 + r);  // 80000 entries
  ASSERT_EQ(Probe::Entries(*s).size(), 80000u);
  for (int c = 1; c <= 400; c += 3)
    for (int r = 1; r <= 401; ++r) ASSERT_EQ(s->GetVal(c, r), r % 2 == 0 && r <= 400 ? c * 1000 + r : 0);
  s->SetVal(200, 1, -1);  // an insertion in the middle
  EXPECT_EQ(s->GetVal(200, 1), -1);
  EXPECT_EQ(s->GetVal(200, 2), 200002);
  EXPECT_EQ(s->GetVal(199, 400), 199400);
  EXPECT_EQ(Probe::Entries(*s)[static_cast<size_t>(199 * 200)].rowidx, 1);
}

// Reads and window sums agree with a map after every kind of change to the list: writes in
// order, out of order and over stored cells, a column far beyond the entries, a smaller
// size, a transposition, a clone, a round trip through the dense mode and a fill with 0.
TEST(IntMatrixStorage, SparseReadsFollowEveryChangeOfTheList) {
  auto s = Sparse(3);
  std::map<std::pair<int, int>, int> ref;
  auto set = [&](int c, int r, int v) {
    s->SetVal(c, r, v);
    ref[{c, r}] = v;
  };
  auto check = [&](const TIntMatrix& m, const std::map<std::pair<int, int>, int>& want, const char* step) {
    int64_t total = 0;
    for (const auto& [p, v] : want) {
      ASSERT_EQ(m.GetVal(p.first, p.second), v) << step << " " << p.first << "," << p.second;
      total += v;
    }
    for (int c = 0; c <= 40; ++c)
      for (int r = 0; r <= 40; ++r) {
        const auto it = want.find({c, r});
        ASSERT_EQ(m.GetVal(c, r), it == want.end() ? 0 : it->second) << step << " " << c << "," << r;
      }
    EXPECT_EQ(m.Sum(0, 0, 0, 0), static_cast<int32_t>(total)) << step;
  };
  check(*s, ref, "empty");
  for (int c = 3; c <= 30; c += 3)
    for (int r = 2; r <= 30; r += 4) set(c, r, c * 100 + r);
  check(*s, ref, "in order");
  set(1, 1, 7);     // before every entry
  set(12, 3, 8);    // inside a column
  set(13, 5, 9);    // a column of its own in the middle
  set(12, 6, -12);  // over a stored cell
  set(40, 40, 0);   // a written 0 is stored
  check(*s, ref, "out of order");
  set(30000000, 2, 5);  // far beyond the entries
  check(*s, ref, "far column");
  EXPECT_EQ(s->GetVal(30000000, 2), 5);
  set(30000000, 1, 6);
  set(29999999, 7, 4);
  EXPECT_EQ(s->GetVal(30000000, 1), 6);
  EXPECT_EQ(s->GetVal(29999999, 7), 4);
  EXPECT_EQ(s->GetVal(29999999, 6), 0);
  s->Resize(35, 35);
  std::erase_if(ref, [](const auto& e) { return e.first.first > 35 || e.first.second > 35; });
  check(*s, ref, "smaller");
  set(36, 1, 11);  // in order again after the far columns went
  check(*s, ref, "after resize");

  auto copy = Sparse(3);
  copy->Clone(s.get());
  check(*copy, ref, "clone");
  copy->SetVal(2, 2, 3);
  EXPECT_EQ(s->GetVal(2, 2), 0);

  s->Transpose();
  std::map<std::pair<int, int>, int> turned;
  for (const auto& [p, v] : ref) turned[{p.second, p.first}] = v;
  check(*s, turned, "transposed");
  s->SparseToArray();
  s->ArrayToSparse(5);
  std::erase_if(turned, [](const auto& e) { return e.second == 0; });  // the dense mode keeps no 0
  check(*s, turned, "dense and back");
  s->SetVal(3, 1, 77);
  turned[{3, 1}] = 77;
  check(*s, turned, "written after");
  s->Fill(0);
  check(*s, {}, "filled with 0");
  s->SetVal(2, 5, 1);
  EXPECT_EQ(s->GetVal(2, 5), 1);
}

// A fill in (column, row) order with columns of 0 to 9 entries, read back after every
// write: the short columns and the last one (whose run ends the list) as well as the long
// ones, gaps of several columns, the room at each step, the bounding box, the counts and
// one event per write; then writes that do not follow the last entry.
TEST(IntMatrixStorage, SparseFillInColumnOrderKeepsItsBookkeeping) {
  for (int32_t step : {1, 3, 4096}) {
    auto s = Sparse(step);
    int* changes = CountChanges(*s);
    std::map<std::pair<int, int>, int> ref;
    std::mt19937 gen(static_cast<unsigned>(step));
    std::vector<int32_t> box = {MaxInt, 1, MaxInt, 1};
    int writes = 0;
    auto set = [&](int c, int r, int v) {
      s->SetVal(c, r, v);
      ref[{c, r}] = v;
      ++writes;
      box = {std::min(box[0], c), std::max(box[1], c), std::min(box[2], r), std::max(box[3], r)};
      const size_t n = ref.size();
      ASSERT_EQ(Probe::Entries(*s).size(), n);
      ASSERT_EQ(Probe::Room(*s), static_cast<int32_t>(std::max<size_t>(1, (n + static_cast<size_t>(step) - 1) /
                                                                              static_cast<size_t>(step)) *
                                                      static_cast<size_t>(step)));
      ASSERT_EQ(Probe::Box(*s), box);
      ASSERT_EQ(s->NrOfColumns(), box[1]);
      ASSERT_EQ(s->NrOfRows(), box[3]);
      ASSERT_EQ(*changes, writes);
      // The column written and its neighbours, every row up to one past the highest.
      for (int cc = std::max(1, c - 1); cc <= c + 1; ++cc)
        for (int rr = 0; rr <= box[3] + 1; ++rr) {
          const auto it = ref.find({cc, rr});
          ASSERT_EQ(s->GetVal(cc, rr), it == ref.end() ? 0 : it->second) << step << " " << cc << "," << rr;
        }
    };
    int c = 2;
    for (int k = 0; k < 60; ++k) {
      const int entries = static_cast<int>(gen() % 10);
      int r = static_cast<int>(gen() % 3);
      for (int e = 0; e < entries; ++e) {
        r += 1 + static_cast<int>(gen() % 4);
        set(c, r, c * 1000 + r);
      }
      c += 1 + static_cast<int>(gen() % 3 == 0 ? gen() % 5 : 0);
    }
    const auto inOrder = ref;
    const auto last = Probe::Entries(*s).back();
    set(last.colidx, last.rowidx, -4);  // over the last entry: no new one
    set(last.colidx, 1, -1);            // in the last column, from its first row
    set(1, 1, -2);                      // before every entry
    set(2, 500, -3);                    // in a column of the middle
    std::vector<std::pair<int, int>> want;
    for (const auto& [p, v] : ref) want.emplace_back(p);
    EXPECT_EQ(Positions(*s), want);
    EXPECT_EQ(*changes, writes);
    for (const auto& [p, v] : ref) EXPECT_EQ(s->GetVal(p.first, p.second), v);
    EXPECT_GT(inOrder.size(), 100u);
  }
}
