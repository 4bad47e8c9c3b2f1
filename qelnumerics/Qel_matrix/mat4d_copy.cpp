// TMat4D: copies to and from other TMat4D, TMat3D, TMatrix, TVector and arrays.
#include <algorithm>
#include <cstdint>

#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_matrix {

using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDouble3DArray;
using Qel_qelbase::TDoubleArray;

namespace {

// Indices are 1-based, so an index is outside when it is below 1 or above Count; for example
// Outside(0, 5) and Outside(6, 5) are true, Outside(5, 5) is false. It takes int64 so that callers
// can pass index-plus-offset sums without int32 wrap.
bool Outside(int64_t Index, int64_t Count) { return Index < 1 || Index > Count; }

}  // namespace

// Copies the source box returned by MatSource->Window into this matrix, shifted so the box's first
// corner lands on (DestCol, DestRow, DestLayer, DestTSlot). Destination cells outside this matrix
// are skipped, not wrapped. For example, with source columns 2..4, DestCol 5 and FNumX 6, dc is 3,
// so the columns map to 5, 6 and 7, and column 7 is dropped.
void TMat4D::CopyFrom(const TMat4D* MatSource, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                      int32_t SrcHighRow, int32_t SrcLowLayer, int32_t SrcHighLayer, int32_t SrcLowTSlot,
                      int32_t SrcHighTSlot, int32_t DestCol, int32_t DestRow, int32_t DestLayer, int32_t DestTSlot) {
  // A null source returns without writing anything and without a Changed() notice.
  if (MatSource == nullptr) return;
  // A copy within the matrix reads from a snapshot, so that overlapping windows do not read
  // cells already overwritten.
  TMat4D snapshot;
  // Self-copy is detected by pointer alone; after this, MatSource points at the snapshot, so reads
  // never see cells written earlier in this call.
  if (MatSource == this) {
    snapshot.Assign(this);
    // Clearing OnChange keeps the temporary from invoking any change handler it carries.
    snapshot.OnChange = nullptr;
    MatSource = &snapshot;
  }
  const TBox b = MatSource->Window(SrcLowCol, SrcHighCol, SrcLowRow, SrcHighRow, SrcLowLayer, SrcHighLayer, SrcLowTSlot,
                                   SrcHighTSlot);
  // The offsets and the c + dc sums are int64, so a far-off destination cannot wrap around int32
  // and land back inside the matrix.
  const int64_t dc = int64_t{DestCol} - b.X0, dr = int64_t{DestRow} - b.Y0;
  const int64_t dl = int64_t{DestLayer} - b.Z0, dt = int64_t{DestTSlot} - b.T0;
  // A progress tick is added every step-th (column, row) pair, which is about 1% of b.Pairs(). The
  // +1 keeps step at least 1, so the modulo never divides by zero: with 250 pairs step is 3, and
  // with 50 pairs it is 1.
  const int64_t step = b.Pairs() / 100 + 1;
  int64_t done = 0;
  for (int32_t c = b.X0; c <= b.X1; ++c)
    for (int32_t r = b.Y0; r <= b.Y1; ++r) {
      // The column and row test sits outside the layer and slot loops, so a pair whose destination
      // is outside skips all its layers at once. That pair still counts towards progress.
      if (!Outside(c + dc, FNumX) && !Outside(r + dr, FNumY))
        for (int32_t l = b.Z0; l <= b.Z1; ++l)
          for (int32_t t = b.T0; t <= b.T1; ++t)
            if (!Outside(l + dl, FNumZ) && !Outside(t + dt, FNumT))
              FMat[Index(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), static_cast<int32_t>(l + dl),
                         static_cast<int32_t>(t + dt))] = MatSource->FMat[MatSource->Index(c, r, l, t)];
      if (++done % step == 0) Qel_qelbase::AddProcStat(1);
    }
  // One notice after the whole copy, even when every cell was skipped.
  Changed();
}

// Returns -1 on a bad time slot and leaves DestMat untouched. Otherwise it fills a 0-based
// [column][row][layer] array sized to the window, so window cell (X0, Y0, Z0) goes to [0][0][0],
// and moves it into DestMat, replacing any old contents only once it is complete.
int32_t TMat4D::CopyTimeSlotToArray(TDouble3DArray& DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                    int32_t HighRow, int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const {
  if (Outside(TimeSlot, FNumT)) return -1;
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLay, HighLay, TimeSlot, TimeSlot);
  TDouble3DArray result(
      static_cast<size_t>(b.X1 - b.X0 + 1),
      TDouble2DArray(static_cast<size_t>(b.Y1 - b.Y0 + 1), TDoubleArray(static_cast<size_t>(b.Z1 - b.Z0 + 1))));
  for (int32_t c = b.X0; c <= b.X1; ++c)
    for (int32_t r = b.Y0; r <= b.Y1; ++r)
      for (int32_t l = b.Z0; l <= b.Z1; ++l) result[c - b.X0][r - b.Y0][l - b.Z0] = FMat[Index(c, r, l, TimeSlot)];
  DestMat = std::move(result);
  return 0;
}

// Unlike the array variant, a missing destination or a bad slot goes to Error/RequireTimeSlot
// instead of a status code. The destination is resized to the window and filled 1-based, so window
// cell (X0, Y0, Z0) becomes (1, 1, 1).
void TMat4D::CopyTimeSlotToMat3D(TMat3D* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                                 int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const {
  if (DestMat == nullptr) Error("missing argument in CopyTimeSlotToMat3D");
  RequireTimeSlot(TimeSlot);
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLay, HighLay, TimeSlot, TimeSlot);
  DestMat->Resize(b.X1 - b.X0 + 1, b.Y1 - b.Y0 + 1, b.Z1 - b.Z0 + 1);
  for (int32_t c = b.X0; c <= b.X1; ++c)
    for (int32_t r = b.Y0; r <= b.Y1; ++r)
      for (int32_t l = b.Z0; l <= b.Z1; ++l)
        DestMat->SetVal(c - b.X0 + 1, r - b.Y0 + 1, l - b.Z0 + 1, FMat[Index(c, r, l, TimeSlot)]);
}

// The destination takes the column and row ranges as left after
// MakeValidColRange/MakeValidRowRange. For example, columns 3..5 give three destination columns,
// with column 3 stored at 1.
void TMat4D::CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Layer, int32_t TimeSlot) const {
  if (DestMat == nullptr) Error("missing argument in CopyLayerToMatrix");
  RequireLayer(Layer);
  RequireTimeSlot(TimeSlot);
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r)
      DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, FMat[Index(c, r, Layer, TimeSlot)]);
}

// Status -1 is a bad layer and -2 a bad slot; when both are bad, -2 is returned because the later
// test overwrites the first. The result is 0-based [column][row].
int32_t TMat4D::CopyLayerToArray(TDouble2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                 int32_t HighRow, int32_t Layer, int32_t TimeSlot) const {
  int32_t status = 0;
  if (Outside(Layer, FNumZ)) status = -1;
  if (Outside(TimeSlot, FNumT)) status = -2;
  if (status != 0) return status;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  TDouble2DArray result(static_cast<size_t>(HighCol - LowCol + 1),
                        TDoubleArray(static_cast<size_t>(HighRow - LowRow + 1)));
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) result[c - LowCol][r - LowRow] = FMat[Index(c, r, Layer, TimeSlot)];
  DestArray = std::move(result);
  return 0;
}

// The first index is the column and the second the row; SrcArray[0][0] goes to (Col, Row) and
// cells beyond the matrix are dropped. Col may be below 1: with Col 0, SrcArray[0] is skipped and
// SrcArray[1] lands in column 1. An empty or ragged array gives -3, which overrides -1 and -2.
int32_t TMat4D::CopyArrayToLayer(const TDouble2DArray& SrcArray, int32_t Col, int32_t Row, int32_t Layer,
                                 int32_t TimeSlot) {
  int32_t status = 0;
  if (Outside(Layer, FNumZ)) status = -1;
  if (Outside(TimeSlot, FNumT)) status = -2;
  // The rows of every column are read: an empty or ragged array is refused.
  const bool sound = !SrcArray.empty() && !SrcArray[0].empty() &&
                     std::all_of(SrcArray.begin(), SrcArray.end(),
                                 [&](const TDoubleArray& col) { return col.size() == SrcArray[0].size(); });
  if (!sound) status = -3;
  if (status != 0) return status;
  for (size_t i = 0; i < SrcArray.size(); ++i)
    for (size_t j = 0; j < SrcArray[i].size(); ++j) {
      // The sums are int64 so that Col plus a large i cannot wrap.
      const int64_t c = Col + static_cast<int64_t>(i), r = Row + static_cast<int64_t>(j);
      if (!Outside(c, FNumX) && !Outside(r, FNumY))
        FMat[Index(static_cast<int32_t>(c), static_cast<int32_t>(r), Layer, TimeSlot)] = SrcArray[i][j];
    }
  return 0;
}

// Shifts the source window so that (SrcLowCol, SrcLowRow) lands on (LayLowCol, LayLowRow) in the
// chosen layer and slot. Destination cells outside the matrix are skipped.
void TMat4D::CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                               int32_t SrcHighRow, int32_t Layer, int32_t TimeSlot, int32_t LayLowCol,
                               int32_t LayLowRow) {
  if (SrcMat == nullptr) Error("missing argument in CopyMatrixToLayer");
  RequireLayer(Layer);
  RequireTimeSlot(TimeSlot);
  SrcMat->MakeValidColRange(SrcLowCol, SrcHighCol);
  SrcMat->MakeValidRowRange(SrcLowRow, SrcHighRow);
  const int64_t dc = int64_t{LayLowCol} - SrcLowCol, dr = int64_t{LayLowRow} - SrcLowRow;
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r)
      if (!Outside(c + dc, FNumX) && !Outside(r + dr, FNumY))
        FMat[Index(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), Layer, TimeSlot)] = SrcMat->GetVal(c, r);
}

// Same scheme in three dimensions: source cell (SrcLowCol, SrcLowRow, SrcLowLay) goes to (DestCol,
// DestRow, DestLayer) of TimeSlot, and each cell whose destination falls outside is skipped.
void TMat4D::CopyMat3DToTimeSlot(const TMat3D* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                                 int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay, int32_t TimeSlot,
                                 int32_t DestCol, int32_t DestRow, int32_t DestLayer) {
  if (SrcMat == nullptr) Error("missing argument in CopyMat3DToTimeSlot");
  RequireTimeSlot(TimeSlot);
  SrcMat->MakeValidColRange(SrcLowCol, SrcHighCol);
  SrcMat->MakeValidRowRange(SrcLowRow, SrcHighRow);
  SrcMat->MakeValidLayerRange(SrcLowLay, SrcHighLay);
  const int64_t dc = int64_t{DestCol} - SrcLowCol, dr = int64_t{DestRow} - SrcLowRow,
                dl = int64_t{DestLayer} - SrcLowLay;
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r)
      for (int32_t l = SrcLowLay; l <= SrcHighLay; ++l)
        if (!Outside(c + dc, FNumX) && !Outside(r + dr, FNumY) && !Outside(l + dl, FNumZ))
          FMat[Index(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), static_cast<int32_t>(l + dl),
                     TimeSlot)] = SrcMat->GetVal(c, r, l);
}

int32_t TMat4D::CopyArrayToTimeSlot(const TDouble3DArray& SrcMat, int32_t SrcLowCol, int32_t SrcHighCol,
                                    int32_t SrcLowRow, int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay,
                                    int32_t TimeSlot, int32_t DestCol, int32_t DestRow, int32_t DestLayer) {
  // Lengths from the first sub-arrays; a level that is empty, or ragged in any sub-array,
  // has no valid bound, so the array is refused before any element is read.
  const int64_t nc = static_cast<int64_t>(SrcMat.size());
  const int64_t nr = nc > 0 ? static_cast<int64_t>(SrcMat[0].size()) : 0;
  const int64_t nl = nr > 0 ? static_cast<int64_t>(SrcMat[0][0].size()) : 0;
  bool rowsSound = nr > 0, layersSound = nl > 0;
  for (const TDouble2DArray& col : SrcMat) {
    rowsSound = rowsSound && static_cast<int64_t>(col.size()) == nr;
    for (const TDoubleArray& row : col) layersSound = layersSound && static_cast<int64_t>(row.size()) == nl;
  }
  // Low == High == 0 means the whole extent. For example, with nc = 4, (0, 0) becomes (0, 3), so a
  // single-element range at index 0 can only be asked for when the length is 1.
  auto whole = [](int32_t& Low, int32_t& High, int64_t Length) {
    if (Low == 0 && High == 0) High = static_cast<int32_t>(std::max<int64_t>(Length - 1, 0));
  };
  whole(SrcLowCol, SrcHighCol, nc);
  whole(SrcLowRow, SrcHighRow, nr);
  whole(SrcLowLay, SrcHighLay, nl);
  // Source bounds are 0-based array indices, unlike the 1-based matrix indices; both ends must lie
  // in [0, Length). A Low above High passes, and the loops then copy nothing.
  auto boundsOut = [](int32_t Low, int32_t High, int64_t Length) {
    return Low < 0 || Low >= Length || High < 0 || High >= Length;
  };
  // The tests run in order and the last failing one wins: a bad TimeSlot together with a bad
  // DestLayer returns -7. Here the destination start must itself be inside the matrix; only cells
  // running past the far edge are skipped.
  int32_t status = 0;
  if (nc == 0 || boundsOut(SrcLowCol, SrcHighCol, nc)) status = -1;
  if (!rowsSound || boundsOut(SrcLowRow, SrcHighRow, nr)) status = -2;
  if (!layersSound || boundsOut(SrcLowLay, SrcHighLay, nl)) status = -3;
  if (Outside(TimeSlot, FNumT)) status = -4;
  if (Outside(DestCol, FNumX)) status = -5;
  if (Outside(DestRow, FNumY)) status = -6;
  if (Outside(DestLayer, FNumZ)) status = -7;
  if (status != 0) return status;
  const int64_t dc = int64_t{DestCol} - SrcLowCol, dr = int64_t{DestRow} - SrcLowRow,
                dl = int64_t{DestLayer} - SrcLowLay;
  for (int32_t c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int32_t r = SrcLowRow; r <= SrcHighRow; ++r)
      for (int32_t l = SrcLowLay; l <= SrcHighLay; ++l)
        if (!Outside(c + dc, FNumX) && !Outside(r + dr, FNumY) && !Outside(l + dl, FNumZ))
          FMat[Index(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), static_cast<int32_t>(l + dl),
                     TimeSlot)] = SrcMat[c][r][l];
  return 0;
}

// Writes Src along the pixel's layer axis from FirstLayer, stopping at FNumZ. For example, with
// FNumZ 10, FirstLayer 8 and five values, last = min(10, 12) = 10, so only Src[0..2] are written.
// An empty Src gives -5 only when every index is valid.
int32_t TMat4D::Copy1DArrayToPixel(const TDoubleArray& Src, int32_t Col, int32_t Row, int32_t FirstLayer,
                                   int32_t TimeSlot) {
  int32_t status = 0;
  if (Outside(Col, FNumX)) status = -1;
  if (Outside(Row, FNumY)) status = -2;
  if (Outside(FirstLayer, FNumZ)) status = -3;
  if (Outside(TimeSlot, FNumT)) status = -4;
  if (status == 0 && Src.empty()) status = -5;
  if (status != 0) return status;
  const int64_t last = std::min<int64_t>(FNumZ, FirstLayer + static_cast<int64_t>(Src.size()) - 1);
  for (int32_t z = FirstLayer; z <= last; ++z) FMat[Index(Col, Row, z, TimeSlot)] = Src[z - FirstLayer];
  return 0;
}

// Same as the array version, but the vector is read 1-based. A vector with no elements makes last
// = FirstLayer - 1, so nothing is written.
int32_t TMat4D::CopyVectorToPixel(const Qel_vector::TVector* Src, int32_t Col, int32_t Row, int32_t FirstLayer,
                                  int32_t TimeSlot) {
  int32_t status = 0;
  if (Outside(Col, FNumX)) status = -1;
  if (Outside(Row, FNumY)) status = -2;
  if (Outside(FirstLayer, FNumZ)) status = -3;
  if (Outside(TimeSlot, FNumT)) status = -4;
  if (status == 0 && Src == nullptr) status = -5;
  if (status != 0) return status;
  const int64_t last = std::min<int64_t>(FNumZ, FirstLayer + int64_t{Src->NrOfElem()} - 1);
  for (int32_t z = FirstLayer; z <= last; ++z) FMat[Index(Col, Row, z, TimeSlot)] = Src->GetVal(z - FirstLayer + 1);
  return 0;
}

// Dest is resized to FNumZ and gets every layer of the pixel, with layer z stored at z - 1.
int32_t TMat4D::CopyPixelTo1DArray(TDoubleArray& Dest, int32_t Col, int32_t Row, int32_t TimeSlot) const {
  int32_t status = 0;
  if (Outside(Col, FNumX)) status = -1;
  if (Outside(Row, FNumY)) status = -2;
  if (Outside(TimeSlot, FNumT)) status = -3;
  if (status != 0) return status;
  Dest.resize(static_cast<size_t>(FNumZ));
  for (int32_t z = 1; z <= FNumZ; ++z) Dest[z - 1] = FMat[Index(Col, Row, z, TimeSlot)];
  return 0;
}

// The vector is resized to FNumZ and filled 1-based with every layer of the pixel; a null Dest
// gives -4 only when every index is valid.
int32_t TMat4D::CopyPixelToVector(Qel_vector::TVector* Dest, int32_t Col, int32_t Row, int32_t TimeSlot) const {
  int32_t status = 0;
  if (Outside(Col, FNumX)) status = -1;
  if (Outside(Row, FNumY)) status = -2;
  if (Outside(TimeSlot, FNumT)) status = -3;
  if (status == 0 && Dest == nullptr) status = -4;
  if (status != 0) return status;
  Dest->Resize(FNumZ);
  for (int32_t z = 1; z <= FNumZ; ++z) Dest->SetVal(z, FMat[Index(Col, Row, z, TimeSlot)]);
  return 0;
}

}  // namespace Qel_matrix
