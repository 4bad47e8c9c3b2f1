// TMat4D: storage, size changes, element access and addresses, ranges, fills, reshaping,
// mirrors and the checksum.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_matrix/internal/ranges.h"
#include "qelnumerics/internal/crc.h"

namespace Qel_matrix {

using internal::MakeValidRange;

using Qel_qelbase::ComponentMessage;
using Qel_qelbase::TDouble2DArray;

namespace {

// A block of Nc x Nr x Nl x Nt zeros; false when it cannot be had (too large or out of
// memory).
bool AllocateBlock(std::vector<double>& Block, int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  // Sizes below 1 and a cell count that overflows size_t are both refused before any allocation.
  size_t n = 0;
  if (Nc < 1 || Nr < 1 || Nl < 1 || Nt < 1 ||
      __builtin_mul_overflow(static_cast<size_t>(Nc), static_cast<size_t>(Nr), &n) ||
      __builtin_mul_overflow(n, static_cast<size_t>(Nl), &n) || __builtin_mul_overflow(n, static_cast<size_t>(Nt), &n))
    return false;
  try {
    Block.assign(n, 0.0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Progress steps over Items counted items: 1 more in ProcStat after every step-th one.
class TProgressSteps {
 public:
  // The step must be at least 1. Every caller here adds 1 to a quotient, which keeps it so.
  explicit TProgressSteps(int64_t Step) : FStep(Step) {}
  void ItemDone() {
    // Every Step-th item adds one to ProcStat. For example, Step 3 reports after items 3, 6, 9 and
    // so on.
    if (++FDone % FStep == 0) Qel_qelbase::AddProcStat(1);
  }

 private:
  int64_t FStep;
  int64_t FDone = 0;
};

// Indices are numbered from 1, so 0 and anything above Count are outside.
bool Outside(int32_t Index, int32_t Count) { return Index < 1 || Index > Count; }

}  // namespace

// ---- Construction and size ------------------------------------------------------------------

TMat4D::TMat4D(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  // The storage starts as a single zero cell. Error throws, so a failed allocation ends
  // construction.
  if (!AllocateBlock(FMat, 1, 1, 1, 1)) Error("not enough memory on heap");
}

TMat4D::~TMat4D() = default;

void TMat4D::Error(const std::string& Reason) const { throw EQELMatrixError(ComponentMessage(this, Reason)); }

void TMat4D::RequireLayer(int32_t Layer) const {
  if (Outside(Layer, FNumZ)) Error("specified layer beyond data range");
}

void TMat4D::RequireTimeSlot(int32_t TimeSlot) const {
  if (Outside(TimeSlot, FNumT)) Error("specified time slot beyond data range");
}

void TMat4D::Assign(plat::TPersistent* Source) {
  // Only TMat4D sources are copied here; anything else is handed to TComponent::Assign.
  auto* src = dynamic_cast<TMat4D*>(Source);
  if (src == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  std::vector<double> cells;
  // The cells are copied before any member changes, so a failed copy leaves this matrix intact.
  try {
    cells = src->FMat;
  } catch (const std::bad_alloc&) {
    Error("not enough memory on heap");
  }
  Adopt(std::move(cells), src->FNumX, src->FNumY, src->FNumZ, src->FNumT);
  // Assign also takes over the source's data ID and all three event handlers, and fires no Changed
  // event.
  FDataID = src->FDataID;
  OnChange = src->OnChange;
  OnPercentDone = src->OnPercentDone;
  OnReadElement = src->OnReadElement;
}

void TMat4D::AssignTo(plat::TPersistent* Dest) {
  // A TMat4D target copies through its own Assign, so both directions share one implementation.
  if (auto* dst = dynamic_cast<TMat4D*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// Adopt takes over the block as given, without checking its length against Nc * Nr * Nl * Nt, and
// fires no event; callers pass blocks built for exactly these sizes.
void TMat4D::Adopt(std::vector<double>&& Cells, int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  FMat = std::move(Cells);
  FNumX = Nc;
  FNumY = Nr;
  FNumZ = Nl;
  FNumT = Nt;
}

bool TMat4D::Resize(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  // Any size below 1, or sizes equal to the current ones, return true with no change and no event.
  if (Nc <= 0 || Nr <= 0 || Nl <= 0 || Nt <= 0) return true;
  if (Nc == FNumX && Nr == FNumY && Nl == FNumZ && Nt == FNumT) return true;
  std::vector<double> cells;
  if (!AllocateBlock(cells, Nc, Nr, Nl, Nt)) Error("not enough memory on heap");
  // Cells sit with the column index fastest, so each (row, layer, time slot) keeps one run of
  // keepX cells, placed at ((t * Nl + z) * Nr + y) * Nc. For example, shrinking 3x2x1x1 to 2x2x1x1
  // copies 2 cells per row, to offsets 0 and 2.
  const size_t keepX = static_cast<size_t>(std::min(Nc, FNumX));
  const int32_t keepY = std::min(Nr, FNumY), keepZ = std::min(Nl, FNumZ), keepT = std::min(Nt, FNumT);
  for (int32_t t = 0; t < keepT; ++t)
    for (int32_t z = 0; z < keepZ; ++z)
      for (int32_t y = 0; y < keepY; ++y)
        std::copy_n(FMat.data() + Index(1, y + 1, z + 1, t + 1), keepX,
                    cells.data() + ((static_cast<size_t>(t) * static_cast<size_t>(Nl) + static_cast<size_t>(z)) *
                                        static_cast<size_t>(Nr) +
                                    static_cast<size_t>(y)) *
                                       static_cast<size_t>(Nc));
  Adopt(std::move(cells), Nc, Nr, Nl, Nt);
  Changed();
  return true;
}

void TMat4D::SetNCols(int32_t Nc) { Resize(std::max(Nc, 1), FNumY, FNumZ, FNumT); }
void TMat4D::SetNRows(int32_t Nr) { Resize(FNumX, std::max(Nr, 1), FNumZ, FNumT); }
void TMat4D::SetNLayers(int32_t Nl) { Resize(FNumX, FNumY, std::max(Nl, 1), FNumT); }
void TMat4D::SetNTSlots(int32_t Nt) { Resize(FNumX, FNumY, FNumZ, std::max(Nt, 1)); }

bool TMat4D::ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt) {
  Resize(Nc, Nr, Nl, Nt);
  Fill(0);
  return true;
}

// This is the size in megabytes at 8 bytes per cell. Dividing first keeps the arithmetic in
// double, so no int32_t product can overflow; 1024x1024x1x1 gives 8.0.
double TMat4D::MemoryConsumed() const { return static_cast<double>(FNumX) / 1048576 * FNumY * FNumZ * FNumT * 8; }

void TMat4D::Clone(const TMat4D* MatSource) {
  if (MatSource == nullptr) return;
  Resize(MatSource->FNumX, MatSource->FNumY, MatSource->FNumZ, MatSource->FNumT);
  // Same sizes, same layout: one copy of the block; the progress steps still count the
  // column-row pairs, so a feedback procedure sees the usual number of reports.
  if (MatSource != this) std::copy(MatSource->FMat.begin(), MatSource->FMat.end(), FMat.begin());
  // For example, with 250 column-row pairs the step is 3, so ProcStat grows by 83.
  TProgressSteps progress(static_cast<int64_t>(LayerSize()) / 100 + 1);
  for (size_t i = 0; i < LayerSize(); ++i) progress.ItemDone();
  Changed();
}

// ---- Addresses ----------------------------------------------------------------------------------

int32_t TMat4D::Lin3DAddr(int32_t ix, int32_t iy, int32_t il) const {
  // The 3D count is checked in double so the test itself cannot overflow; -2 means the count
  // exceeds the int32_t range and -1 means an index is out of range. This address puts the layer
  // fastest, then the column, then the row, unlike the storage. For example, in 2x3x4, (2,1,3)
  // gives (0 * 2 + 1) * 4 + 2 = 6.
  if (static_cast<double>(FNumX) * FNumY * FNumZ > 2147483647.0) return -2;
  if (Outside(ix, FNumX) || Outside(iy, FNumY) || Outside(il, FNumZ)) return -1;
  return ((iy - 1) * FNumX + (ix - 1)) * FNumZ + (il - 1);
}

bool TMat4D::ConvertLinTo3DAddr(int32_t LinAddr, int32_t& ix, int32_t& iy, int32_t& il) const {
  // This is the inverse of Lin3DAddr, and the bound is compared in 64 bits. Address 6 in 2x3x4
  // gives il 6 % 4 + 1 = 3, ix (6 / 4) % 2 + 1 = 2 and iy 6 / 4 / 2 + 1 = 1.
  if (LinAddr < 0 || LinAddr >= int64_t{FNumX} * FNumY * FNumZ) return false;
  il = LinAddr % FNumZ + 1;
  ix = (LinAddr / FNumZ) % FNumX + 1;
  iy = LinAddr / FNumZ / FNumX + 1;
  return true;
}

// ---- Events and ranges ------------------------------------------------------------------------

void TMat4D::Changed() {
  if (OnChange) OnChange(this);
}

void TMat4D::PercDone(plat::TObject* /*Sender*/, int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TMat4D::ReadElement(plat::TObject* /*Sender*/, int32_t ix, int32_t iy, int32_t il, int32_t it, double Value) {
  if (OnReadElement) OnReadElement(this, ix, iy, il, it, Value);
}

void TMat4D::FirePercent(int64_t Done, int64_t Total, int64_t Step) {
  // The percent event fires only when Done is a multiple of Step. For example, Total 250, Step 2
  // and Done 124 report 49.6, rounded by plat::Round.
  if (Done % Step == 0)
    PercDone(this, static_cast<int32_t>(plat::Round(static_cast<double>(Done) * 100 / static_cast<double>(Total))));
}

void TMat4D::MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const { MakeValidRange(LowCol, HighCol, FNumX); }
void TMat4D::MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const { MakeValidRange(LowRow, HighRow, FNumY); }
void TMat4D::MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const {
  MakeValidRange(LowLayer, HighLayer, FNumZ);
}
void TMat4D::MakeValidTSlotRange(int32_t& LowTSlot, int32_t& HighTSlot) const {
  MakeValidRange(LowTSlot, HighTSlot, FNumT);
}

TMat4D::TBox TMat4D::Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                            int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLayer, HighLayer);
  MakeValidTSlotRange(LowTimeSlot, HighTimeSlot);
  return {LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot};
}

// ---- Fills --------------------------------------------------------------------------------------

void TMat4D::Fill(double value) {
  std::fill(FMat.begin(), FMat.end(), value);
  Changed();
}

void TMat4D::FillDiag(double value) {
  // The diagonal runs to the smallest of the four sizes, and other cells are left untouched.
  const int32_t n = std::min({FNumX, FNumY, FNumZ, FNumT});
  for (int32_t i = 1; i <= n; ++i) FMat[Index(i, i, i, i)] = value;
  Changed();
}

void TMat4D::FillLayer(int32_t Layer, double value) {
  // An out-of-range layer is ignored without status or event, and this overload fires no Changed
  // event either.
  if (Outside(Layer, FNumZ)) return;
  for (int32_t t = 1; t <= FNumT; ++t) {
    // In each time slot, one layer's column-row cells form a single run of LayerSize cells
    // starting at (1, 1, Layer, t).
    double* first = FMat.data() + Index(1, 1, Layer, t);
    std::fill(first, first + LayerSize(), value);
  }
}

int32_t TMat4D::FillLayer(int32_t Layer, int32_t TimeSlot, int32_t Mode, double par1, double par2) {
  int32_t status = 0;
  // Each later check overwrites the status, so with several faults the last one wins. For example,
  // Mode 5 with a bad layer returns -3.
  if (Outside(Layer, FNumZ)) status = -1;
  if (Outside(TimeSlot, FNumT)) status = -2;
  if (Mode < 0 || Mode > 2) status = -3;
  if (status != 0) return status;
  for (int32_t x = 1; x <= FNumX; ++x)
    for (int32_t y = 1; y <= FNumY; ++y) {
      double& cell = FMat[Index(x, y, Layer, TimeSlot)];
      // Mode 0 sets the constant par1, mode 1 draws uniformly between par1 and par2 from
      // plat::Random, and mode 2 sets par1 plus par2 times a GRandom draw.
      switch (Mode) {
        case 0:
          cell = par1;
          break;
        case 1:
          cell = par1 + plat::Random() * (par2 - par1);
          break;
        default:
          cell = par1 + par2 * Qel_math1::GRandom();
      }
    }
  Changed();
  return 0;
}

void TMat4D::FillRandomUniform(double RangeLow, double RangeHigh) {
  for (int32_t x = 1; x <= FNumX; ++x)
    for (int32_t y = 1; y <= FNumY; ++y)
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t t = 1; t <= FNumT; ++t)
          FMat[Index(x, y, z, t)] = RangeLow + plat::Random() * (RangeHigh - RangeLow);
  Changed();
}

void TMat4D::FillRandomGauss(double Mean, double StdDev) {
  for (int32_t x = 1; x <= FNumX; ++x)
    for (int32_t y = 1; y <= FNumY; ++y)
      for (int32_t z = 1; z <= FNumZ; ++z)
        for (int32_t t = 1; t <= FNumT; ++t) FMat[Index(x, y, z, t)] = Qel_math1::GRandom() * StdDev + Mean;
  Changed();
}

int32_t TMat4D::AccumulateLayer(int32_t Layer, int32_t TimeSlot, const TDouble2DArray& Src) {
  int32_t status = 0;
  // Every sub-array, not only the first: the sum below reads each of them.
  const bool fits =
      static_cast<int64_t>(Src.size()) == FNumX &&
      std::all_of(Src.begin(), Src.end(), [&](const auto& col) { return static_cast<int64_t>(col.size()) == FNumY; });
  // As in FillLayer, the last failing check sets the status. On success, Src is added cell by cell
  // and no Changed event fires.
  if (!fits) status = -1;
  if (Outside(Layer, FNumZ)) status = -2;
  if (Outside(TimeSlot, FNumT)) status = -3;
  if (status != 0) return status;
  for (int32_t x = 1; x <= FNumX; ++x)
    for (int32_t y = 1; y <= FNumY; ++y) FMat[Index(x, y, Layer, TimeSlot)] += Src[x - 1][y - 1];
  return 0;
}

// ---- Reshaping ----------------------------------------------------------------------------------

void TMat4D::Cut(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
                 int32_t LowTimeslot, int32_t HighTimeslot) {
  const TBox b = Window(LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeslot, HighTimeslot);
  const int32_t nx = b.X1 - b.X0 + 1, ny = b.Y1 - b.Y0 + 1, nz = b.Z1 - b.Z0 + 1, nt = b.T1 - b.T0 + 1;
  // The progress total counts each (time slot, layer) pair twice, once per pass, so the percent
  // reaches 100 only after the second pass.
  const int64_t total = 2 * int64_t{nt} * nz, step = std::max<int64_t>(1, total / 100);
  int64_t done = 0;
  std::vector<double> kept;
  if (!AllocateBlock(kept, nx, ny, nz, nt)) Error("not enough memory on heap");
  // Pass 1: the window into a block of its own, one (time slot, layer) pair at a time.
  double* out = kept.data();
  for (int32_t t = b.T0; t <= b.T1; ++t)
    for (int32_t z = b.Z0; z <= b.Z1; ++z) {
      // Each window row is nx consecutive cells in storage, so it is copied as one run, and out
      // advances by nx to build the block densely in the new layout.
      for (int32_t y = b.Y0; y <= b.Y1; ++y, out += nx) std::copy_n(FMat.data() + Index(b.X0, y, z, t), nx, out);
      FirePercent(++done, total, step);
    }
  // Pass 2: the block becomes the storage; the events keep their share of the whole.
  Adopt(std::move(kept), nx, ny, nz, nt);
  // This pass only fires events, keeping the reports consistent with the total computed above.
  for (int64_t i = 0; i < int64_t{nt} * nz; ++i) FirePercent(++done, total, step);
  Changed();
}

void TMat4D::Resample(int32_t XDiv, int32_t XOffset, int32_t YDiv, int32_t YOffset, int32_t ZDiv, int32_t ZOffset,
                      int32_t TDiv, int32_t TOffset, bool Average) {
  // A divisor below 1 or a negative offset would address cells before the block.
  XDiv = std::max(XDiv, 1);
  YDiv = std::max(YDiv, 1);
  ZDiv = std::max(ZDiv, 1);
  TDiv = std::max(TDiv, 1);
  // Offsets are reduced modulo their divisor. The first block then starts at Offset + 1, and the
  // later blocks start Div apart.
  XOffset = std::max(XOffset, 0) % XDiv;
  YOffset = std::max(YOffset, 0) % YDiv;
  ZOffset = std::max(ZOffset, 0) % ZDiv;
  TOffset = std::max(TOffset, 0) % TDiv;
  // Each count is the number of block starts x0 = (x - 1) * XDiv + XOffset + 1 that fit in the old
  // size. For example, FNumX 10, XDiv 3 and XOffset 1 give nx 3, with starts 2, 5 and 8.
  const int32_t nx = (FNumX - XOffset - 1) / XDiv + 1, ny = (FNumY - YOffset - 1) / YDiv + 1;
  const int32_t nz = (FNumZ - ZOffset - 1) / ZDiv + 1, nt = (FNumT - TOffset - 1) / TDiv + 1;
  std::vector<double> cells;
  if (!AllocateBlock(cells, nx, ny, nz, nt)) Error("not enough memory on heap");
  const int64_t total = int64_t{nt} * nz, step = std::max<int64_t>(1, total / 100);
  // The divisor is always the full block size, even for blocks cut off at an edge. For example,
  // FNumX 10 with XDiv 4 starts the last block at 9; it sums cells 9 and 10 and still divides by
  // 4.
  const double blockSize = static_cast<double>(XDiv) * YDiv * ZDiv * TDiv;
  int64_t done = 0;
  double* out = cells.data();
  for (int32_t t = 1; t <= nt; ++t)
    for (int32_t z = 1; z <= nz; ++z) {
      const int32_t t0 = (t - 1) * TDiv + TOffset + 1, z0 = (z - 1) * ZDiv + ZOffset + 1;
      for (int32_t y = 1; y <= ny; ++y) {
        const int32_t y0 = (y - 1) * YDiv + YOffset + 1;
        for (int32_t x = 1; x <= nx; ++x, ++out) {
          const int32_t x0 = (x - 1) * XDiv + XOffset + 1;
          // Without averaging, each block is represented by its first cell.
          if (!Average) {
            *out = GetVal(x0, y0, z0, t0);
            continue;
          }
          // Only the block's cells inside the old sizes; those cut off count as 0.
          auto end = [](int32_t First, int32_t Div, int32_t Size) {
            return static_cast<int32_t>(std::min<int64_t>(int64_t{First} + Div, int64_t{Size} + 1));
          };
          double sum = 0;
          for (int32_t tt = t0; tt < end(t0, TDiv, FNumT); ++tt)
            for (int32_t zz = z0; zz < end(z0, ZDiv, FNumZ); ++zz)
              for (int32_t yy = y0; yy < end(y0, YDiv, FNumY); ++yy)
                for (int32_t xx = x0; xx < end(x0, XDiv, FNumX); ++xx) sum += FMat[Index(xx, yy, zz, tt)];
          *out = sum / blockSize;
        }
      }
      // One event fires per (time slot, layer) pair of the new block.
      FirePercent(++done, total, step);
    }
  Adopt(std::move(cells), nx, ny, nz, nt);
  Changed();
}

bool TMat4D::Transpose() {
  const int32_t nx = FNumX, ny = FNumY;
  // The total counts every column-row pair twice, once per pass.
  const int64_t total = 2 * int64_t{nx} * ny, step = std::max<int64_t>(1, total / 100);
  int64_t done = 0;
  std::vector<double> copy, result;
  try {
    // Pass 1: a copy of the block, column by column; pass 2: old (x, y) to new (y, x). The
    // storage is replaced only after both, so a cancelled call leaves the matrix as it was.
    if (!AllocateBlock(copy, nx, ny, FNumZ, FNumT)) Error("not enough memory on heap");
    // cells is the distance between the same (x, y) in consecutive (layer, time slot) slabs, so at
    // + l * cells visits every slab of one column-row pair.
    const size_t layers = static_cast<size_t>(FNumZ) * static_cast<size_t>(FNumT), cells = LayerSize();
    for (int32_t x = 1; x <= nx; ++x) {
      // The abort flag is checked once per column. Returning false here leaves FMat untouched,
      // because only the local blocks were written.
      if (Qel_qelbase::AbortMathProc) return false;
      for (int32_t y = 1; y <= ny; ++y) {
        const size_t at = Index(x, y, 1, 1);
        for (size_t l = 0; l < layers; ++l) copy[at + l * cells] = FMat[at + l * cells];
        FirePercent(++done, total, step);
      }
    }
    if (!AllocateBlock(result, ny, nx, FNumZ, FNumT)) Error("not enough memory on heap");
    for (int32_t x = 1; x <= nx; ++x) {
      if (Qel_qelbase::AbortMathProc) return false;
      for (int32_t y = 1; y <= ny; ++y) {
        const size_t from = Index(x, y, 1, 1);
        // In the new layout there are ny columns, and new cell (y, x) sits at (x - 1) * ny + (y -
        // 1) within each slab.
        const size_t to = static_cast<size_t>(x - 1) * static_cast<size_t>(ny) + static_cast<size_t>(y - 1);
        for (size_t l = 0; l < layers; ++l) result[to + l * cells] = copy[from + l * cells];
        FirePercent(++done, total, step);
      }
    }
  } catch (const std::exception&) {
    Error("not enough memory on heap");
  }
  // The column and row counts swap, while the layers and time slots keep their sizes.
  Adopt(std::move(result), ny, nx, FNumZ, FNumT);
  Changed();
  return true;
}

void TMat4D::MirrorColumns() {
  // The step is about a two-hundredth of the column-row-layer count, plus 1, while items are
  // counted only for the mirrored pairs. For example, 10x10x2 gives a step of 2.
  TProgressSteps progress(static_cast<int64_t>(FNumX * 0.005 * FNumY * FNumZ) + 1);
  for (int32_t z = 1; z <= FNumZ; ++z)
    for (int32_t y = 1; y <= FNumY; ++y)
      for (int32_t j = 1; j < FNumX + 1 - j; ++j) {
        for (int32_t t = 1; t <= FNumT; ++t) std::swap(FMat[Index(j, y, z, t)], FMat[Index(FNumX + 1 - j, y, z, t)]);
        progress.ItemDone();
      }
  Changed();
}

void TMat4D::MirrorRows() {
  TProgressSteps progress(static_cast<int64_t>(FNumX * 0.005 * FNumY * FNumZ) + 1);
  for (int32_t z = 1; z <= FNumZ; ++z)
    for (int32_t j = 1; j < FNumY + 1 - j; ++j)
      for (int32_t x = 1; x <= FNumX; ++x) {
        for (int32_t t = 1; t <= FNumT; ++t) std::swap(FMat[Index(x, j, z, t)], FMat[Index(x, FNumY + 1 - j, z, t)]);
        progress.ItemDone();
      }
  Changed();
}

void TMat4D::MirrorLayers() {
  TProgressSteps progress(static_cast<int64_t>(FNumX * 0.005 * FNumY * FNumZ) + 1);
  for (int32_t j = 1; j < FNumZ + 1 - j; ++j)
    for (int32_t y = 1; y <= FNumY; ++y)
      for (int32_t x = 1; x <= FNumX; ++x) {
        for (int32_t t = 1; t <= FNumT; ++t) std::swap(FMat[Index(x, y, j, t)], FMat[Index(x, y, FNumZ + 1 - j, t)]);
        progress.ItemDone();
      }
  Changed();
}

void TMat4D::MirrorTimeSlots() {
  // Here the step is derived from the time-slot count instead of the layer count.
  TProgressSteps progress(static_cast<int64_t>(FNumX * 0.005 * FNumY * FNumT) + 1);
  for (int32_t j = 1; j < FNumT + 1 - j; ++j)
    for (int32_t y = 1; y <= FNumY; ++y)
      for (int32_t x = 1; x <= FNumX; ++x) {
        for (int32_t z = 1; z <= FNumZ; ++z) std::swap(FMat[Index(x, y, z, j)], FMat[Index(x, y, z, FNumT + 1 - j)]);
        progress.ItemDone();
      }
  Changed();
}

// ---- Checksum -----------------------------------------------------------------------------------

std::string TMat4D::CRCofData() { return CRCofData(1); }

std::string TMat4D::CRCofData(int32_t Sample) {
  // Sample is kept within 1..FNumZ / 2, with 1 as the floor. Every Sample-th layer from layer
  // Sample is read; FNumZ 10 with Sample 3 reads layers 3, 6 and 9, and Sample 8 becomes 5 and
  // reads layers 5 and 10.
  Sample = std::max(std::min(Sample, FNumZ / 2), 1);
  const int64_t total = static_cast<int64_t>(LayerSize()), step = std::max<int64_t>(1, total / 100);
  int64_t done = 0;
  // Values enter the checksum in column, row, layer, time-slot order, with the column outermost,
  // and one percent step is counted per column-row pair.
  qelnumerics_internal::TDataCRC<double> crc;
  for (int32_t x = 1; x <= FNumX; ++x)
    for (int32_t y = 1; y <= FNumY; ++y) {
      for (int32_t z = Sample; z <= FNumZ; z += Sample)
        for (int32_t t = 1; t <= FNumT; ++t) crc.Add(FMat[Index(x, y, z, t)]);
      FirePercent(++done, total, step);
    }
  return crc.Text();
}

}  // namespace Qel_matrix
