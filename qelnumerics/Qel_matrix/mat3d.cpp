// TMat3D: storage, size changes, element access, ranges, fills, layer copies with TMatrix
// and the checksum.
#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>

#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/internal/crc.h"

namespace Qel_matrix {

using internal::MakeValidRange;

using Qel_qelbase::ComponentMessage;

namespace {

// A block of Nc x Nr x Nl zeros; false when it cannot be had (too large or out of memory).
bool AllocateBox(std::vector<double>& Block, int32_t Nc, int32_t Nr, int32_t Nl) {
  // The cell count is multiplied in size_t one factor at a time, and an overflow at either step
  // gives false before any allocation is tried. Sizes below 1 are not checked here: the
  // constructor passes 1, 1, 1, and Resize returns before calling this for any size below 1.
  size_t n = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(Nc), static_cast<size_t>(Nr), &n) ||
      __builtin_mul_overflow(n, static_cast<size_t>(Nl), &n))
    return false;
  // assign throws bad_alloc when memory runs out and length_error when n exceeds the vector's
  // max_size; both become false, so each caller raises its own EQELMatrixError with one message.
  try {
    Block.assign(n, 0.0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// The source window of TMatrix::CopyFrom: both bounds clamped, 0 meaning 1.
void MakeSourceRange(int32_t& Low, int32_t& High, int32_t Size) {
  // Both bounds are clamped into 1..Size first and then put in order. For example, Low 0, High 9,
  // Size 5 gives 1..5, and Low 7, High 2 gives 5 and 2, swapped to 2..5.
  Low = std::clamp(Low, 1, Size);
  High = std::clamp(High, 1, Size);
  if (High < Low) std::swap(Low, High);
}

// The sources Src of Low..High (used as given) whose target Src + Offset lies in 1..Size,
// as [First, Last]; empty when First > Last. In 64 bits, so no bound can overflow.
void TargetsInside(int32_t Low, int32_t High, int64_t Offset, int32_t Size, int64_t& First, int64_t& Last) {
  // First is the later of Low and the source that lands on target 1; Last is the earlier of High
  // and the source that lands on Size. For example, Low 1, High 10, Offset 3, Size 8 gives First
  // max(1, -2) = 1 and Last min(10, 5) = 5, so sources 1..5 fill targets 4..8. Low and High are
  // not swapped, so Low > High stays empty.
  First = std::max<int64_t>(Low, 1 - Offset);
  Last = std::min<int64_t>(High, Size - Offset);
}

}  // namespace

// ---- Construction and size ------------------------------------------------------------------

TMat3D::TMat3D(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  // The storage starts as a single zero cell. Error always throws, so a failed allocation ends
  // construction with an EQELMatrixError.
  if (!AllocateBox(FMat, 1, 1, 1)) Error("not enough memory on heap");
}

TMat3D::~TMat3D() = default;

// Error never returns, and callers rely on that: code after a failed check or allocation is not
// reached.
void TMat3D::Error(const std::string& Reason) const { throw EQELMatrixError(ComponentMessage(this, Reason)); }

void TMat3D::RequireLayer(int32_t Layer) const {
  // Layers are numbered from 1. A layer outside 1..FNumZ is rejected, not clamped, unlike the
  // column and row windows.
  if (Layer < 1 || Layer > FNumZ) Error("specified layer beyond data range");
}

bool TMat3D::Resize(int32_t Nc, int32_t Nr, int32_t Nl) {
  // Any size below 1 leaves the matrix unchanged and still reports true. Equal sizes also return
  // at once, without a Changed event.
  if (Nc <= 0 || Nr <= 0 || Nl <= 0) return true;
  if (Nc == FNumX && Nr == FNumY && Nl == FNumZ) return true;
  std::vector<double> cells;
  // Error throws before the swap below, so a failed allocation leaves the old block and sizes as
  // they were.
  if (!AllocateBox(cells, Nc, Nr, Nl)) Error("not enough memory on heap");
  // Only the overlap of the old and new sizes is kept. Cells sit with the layer index fastest, so
  // each (column, row) keeps one run of keepZ layers, copied to (x * Nr + y) * Nl in the new
  // block. For example, growing 2x2x3 to 3x2x4 copies cell (2,1)'s three layers to offset 8, and
  // its fourth layer stays 0.
  const int32_t keepX = std::min(Nc, FNumX), keepY = std::min(Nr, FNumY);
  const size_t keepZ = static_cast<size_t>(std::min(Nl, FNumZ));
  for (int32_t x = 0; x < keepX; ++x)
    for (int32_t y = 0; y < keepY; ++y)
      std::copy_n(FMat.data() + Index(x + 1, y + 1, 1), keepZ,
                  cells.data() + (static_cast<size_t>(x) * static_cast<size_t>(Nr) + static_cast<size_t>(y)) *
                                     static_cast<size_t>(Nl));
  // The sizes are updated only after the swap, so Index above still used the old sizes for the old
  // block.
  FMat.swap(cells);
  FNumX = Nc;
  FNumY = Nr;
  FNumZ = Nl;
  Changed();
  return true;
}

// Each setter raises its size to at least 1, so it never reaches Resize's early return for sizes
// below 1.
void TMat3D::SetNCols(int32_t Nc) { Resize(std::max(Nc, 1), FNumY, FNumZ); }
void TMat3D::SetNRows(int32_t Nr) { Resize(FNumX, std::max(Nr, 1), FNumZ); }
void TMat3D::SetNLayers(int32_t Nl) { Resize(FNumX, FNumY, std::max(Nl, 1)); }

bool TMat3D::ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl) {
  // Fill clears every cell whether or not the sizes changed. The only Changed event here is the
  // one Resize fires when the sizes differ, and it comes before the clearing.
  Resize(Nc, Nr, Nl);
  Fill(0);
  return true;
}

void TMat3D::Clone(const TMat3D* MatSource) {
  // A null source is ignored without an error or an event.
  if (MatSource == nullptr) return;
  // After this Resize, FMat has exactly the source's cell count and layout, so the flat copy below
  // fits. For a self-clone, Resize does nothing and the copy is skipped, but Changed still fires.
  Resize(MatSource->FNumX, MatSource->FNumY, MatSource->FNumZ);
  if (MatSource != this) std::copy(MatSource->FMat.begin(), MatSource->FMat.end(), FMat.begin());
  Changed();
}

// ---- Events and ranges ------------------------------------------------------------------------

void TMat3D::Changed() {
  if (OnChange) OnChange(this);
}

void TMat3D::PercDone(plat::TObject* /*Sender*/, int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TMat3D::MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const { MakeValidRange(LowCol, HighCol, FNumX); }
void TMat3D::MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const { MakeValidRange(LowRow, HighRow, FNumY); }
void TMat3D::MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const {
  MakeValidRange(LowLayer, HighLayer, FNumZ);
}

TMat3D::TBox TMat3D::Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                            int32_t HighLayer) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  return {LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer};
}

// ---- Fills --------------------------------------------------------------------------------------

void TMat3D::Fill(double value) { std::fill(FMat.begin(), FMat.end(), value); }

void TMat3D::FillDiag(double value) {
  // The diagonal runs to the smallest of the three sizes, and off-diagonal cells keep their
  // values. For example, 4x3x5 sets (1,1,1), (2,2,2) and (3,3,3).
  const int32_t n = std::min({FNumX, FNumY, FNumZ});
  for (int32_t i = 1; i <= n; ++i) FMat[Index(i, i, i)] = value;
  Changed();
}

void TMat3D::FillRandomUniform(double RangeLow, double RangeHigh) {
  // Storage order is the drawing order: columns outer, layers inner.
  for (double& cell : FMat) cell = RangeLow + plat::Random() * (RangeHigh - RangeLow);
  Changed();
}

void TMat3D::FillRandomGauss(double Mean, double StdDev) {
  // Each cell gets one GRandom draw, scaled by StdDev and shifted by Mean, in storage order.
  for (double& cell : FMat) cell = Mean + StdDev * Qel_math1::GRandom();
  Changed();
}

// ---- Layer copies ---------------------------------------------------------------------------------

void TMat3D::CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t Layer) const {
  // Checks run before any change: a null target or a bad layer throws and leaves DestMat
  // untouched.
  if (DestMat == nullptr) Error("missing argument in CopyLayerToMatrix");
  RequireLayer(Layer);
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // DestMat takes the size of the window made valid above. For example, columns 3..5 and rows 2..4
  // give a 3x3 matrix, with source cell (3,2) at (1,1).
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int32_t c = LowCol; c <= HighCol; ++c)
    for (int32_t r = LowRow; r <= HighRow; ++r) DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, GetVal(c, r, Layer));
}

void TMat3D::CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                               int32_t SrcHighRow, int32_t Layer, int32_t LayLowCol, int32_t LayLowRow) {
  if (SrcMat == nullptr) Error("missing argument in CopyMatrixToLayer");
  RequireLayer(Layer);
  // Only sources whose targets lie in the box: the same cells as a walk over the whole
  // window, without the walk.
  const int64_t dc = int64_t{LayLowCol} - SrcLowCol, dr = int64_t{LayLowRow} - SrcLowRow;
  int64_t c0, c1, r0, r1;
  TargetsInside(SrcLowCol, SrcHighCol, dc, FNumX, c0, c1);
  TargetsInside(SrcLowRow, SrcHighRow, dr, FNumY, r0, r1);
  // c + dc and r + dr lie in 1..FNumX and 1..FNumY, and c and r lie inside the given source
  // bounds, so the casts back to int32_t keep their values.
  for (int64_t c = c0; c <= c1; ++c)
    for (int64_t r = r0; r <= r1; ++r)
      FMat[Index(static_cast<int32_t>(c + dc), static_cast<int32_t>(r + dr), Layer)] =
          SrcMat->GetVal(static_cast<int32_t>(c), static_cast<int32_t>(r));
}

void TMatrix::CopyFrom(const TMat3D* MatSource, int32_t SourceColLo, int32_t SourceRowLo, int32_t SourceColHi,
                       int32_t SourceRowHi, int32_t SourceLayer, int32_t DestCol, int32_t DestRow) {
  RequireArg(MatSource, "CopyFrom");
  // The source window is clamped into the TMat3D's sizes, and the source layer is clamped into
  // 1..NrOfLayers rather than rejected.
  MakeSourceRange(SourceColLo, SourceColHi, MatSource->NrOfColumns());
  MakeSourceRange(SourceRowLo, SourceRowHi, MatSource->NrOfRows());
  SourceLayer = std::clamp(SourceLayer, 1, MatSource->NrOfLayers());
  const int64_t dc = int64_t{DestCol} - SourceColLo, dr = int64_t{DestRow} - SourceRowLo;
  for (int32_t c = SourceColLo; c <= SourceColHi; ++c)
    for (int32_t r = SourceRowLo; r <= SourceRowHi; ++r) {
      const int64_t tc = c + dc, tr = r + dr;
      // Targets outside this matrix are skipped cell by cell, so a window placed near the edge
      // copies only the part that fits. For example, in a 4x4 matrix with DestCol 3 and source
      // columns 1..5, targets 3..7 are reached but only 3 and 4 are written.
      if (tc >= 1 && tc <= FNCol && tr >= 1 && tr <= FNRow)
        SetVal(static_cast<int32_t>(tc), static_cast<int32_t>(tr), MatSource->GetVal(c, r, SourceLayer));
    }
  // The Changed event fires once, after all cells are written.
  Changed();
}

// ---- Checksum -----------------------------------------------------------------------------------

std::string TMat3D::CRCofData() const {
  // Storage order is the checksum's order.
  return qelnumerics_internal::CRCofValues<double>(std::span<const double>(FMat));
}

}  // namespace Qel_matrix
