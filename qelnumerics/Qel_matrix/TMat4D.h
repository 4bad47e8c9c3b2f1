// TMat4D: a component holding a block of Doubles indexed (column, row, layer, time slot)
// from 1, and the four workers of its threaded reductions over layers and time slots.
// Included by qelnumerics/Qel_matrix.h.
//
// Storage. One contiguous block with the column innermost, then row, layer and time slot:
// cell (x, y, z, t) at ((t - 1) * layers + (z - 1)) * rows * columns + (y - 1) * columns +
// (x - 1), so a row of one layer and time slot is contiguous (the binary file's order).
// Every size is at least 1 and the block is sized exactly; cells in both the old and the
// new shape keep their values across a size change, new cells are 0.
//
// Windows. Every window is given as (LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer,
// LowTimeSlot, HighTimeSlot), each pair after MakeValidColRange, MakeValidRowRange,
// MakeValidLayerRange and MakeValidTSlotRange: both bounds 0 mean the whole dimension,
// otherwise each bound is clamped into 1..size and a reversed pair exchanged.
//
// Events. Element writes fire nothing. OnChange fires at the end of Resize (when the size
// changes), ResizeAndClear, Fill, FillDiag, the five-argument FillLayer, the random fills,
// Cut, Resample, Transpose, Clone, CopyFrom and the mirrors. OnPercentDone fires during
// Cut, Resample, Transpose, CRCofData, ReadBinary and ReadLayer.
//
// Progress. Percent events: with T items, step = max(1, T div 100); after every step-th
// item OnPercentDone(round(c * 100 / T)). Progress steps: with P items (column-row pairs
// unless said otherwise), step = trunc(P / 100) + 1; after every step-th item 1 more in
// ProcStat, reported to MathFeedBackProc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_threads.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"
#include "qelnumerics/Qel_matrix/matfiles.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_vector {
class TVector;
}

namespace Qel_matrix {

class TMatrix;
class TMat3D;
class TMat4D;

// The element event of TMat4D::ReadBinary: one cell of the file with its indexes (the time
// slot counted from the first slot read).
using TOnReadMat4DElementEvent =
    std::function<void(plat::TObject* Sender, int32_t ix, int32_t iy, int32_t il, int32_t it, double Value)>;

namespace internal {
struct TLayersPlan;
}

// ---- Workers of the reductions over layers and time slots ------------------------------------
// Each computes pixel values over the window's layers (outer) and time slots (inner) and
// writes them straight into DestMat's cells (column - LowCol + 1, row - LowRow + 1), firing
// nothing: a worker reduces its Column, piece by piece (bands of rows, walked in the
// block's storage order), and marks itself finished (Terminate) at the end, also when the
// work fails. Mat and DestMat must outlive the worker. (The reductions themselves run their
// pieces on worker threads kept for the process.)

class TOfLayersThread : public plat::TThread {
 public:
  TOfLayersThread() { SetStackSize(plat::ShortWorkerStackSize); }

  int32_t Column = 0;
  TMatrix* DestMat = nullptr;
  const TMat4D* Mat = nullptr;  // the block, read only
  int32_t LowCol = 1, HighCol = 1;
  int32_t LowRow = 1, HighRow = 1;
  int32_t LowLayer = 1, HighLayer = 1;
  int32_t LowTimeSlot = 1, HighTimeSlot = 1;

  // True when the worker could not compute its column (its pixels then stay 0).
  bool Failed() const { return FFailed; }

 protected:
  // 0 mean, 1 maximum, 2 minimum, 3 standard deviation.
  void RunReduction(int Kind);

 private:
  bool FFailed = false;
};

class TMeanOfLayersThread : public TOfLayersThread {
 public:
  int32_t NTotal = 1;  // values per pixel: layers x time slots of the window

 protected:
  void Execute() override { RunReduction(0); }
};

class TMaximumOfLayersThread : public TOfLayersThread {
 protected:
  void Execute() override { RunReduction(1); }
};

class TMinimumOfLayersThread : public TOfLayersThread {
 protected:
  void Execute() override { RunReduction(2); }
};

class TStdDevOfLayersThread : public TOfLayersThread {
 public:
  int32_t NTotal = 1;

 protected:
  void Execute() override { RunReduction(3); }
};

// ---- TMat4D ----------------------------------------------------------------------------------

class TMat4D : public plat::TComponent {
 public:
  // ---- Construction and size ----

  // A 1 x 1 x 1 x 1 block holding 0, DataID empty. Raises EQELMatrixError "not enough
  // memory on heap" when the storage cannot be had.
  explicit TMat4D(plat::TComponent* AOwner = nullptr);
  ~TMat4D() override;

  plat::String ClassName() const override { return "TMat4D"; }

  // From a TMat4D: sizes, DataID, cells and the three handlers; fires nothing. Other
  // sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;
  // Dest.Assign(this) when Dest is a TMat4D, else the platform's conversion error.
  void AssignTo(plat::TPersistent* Dest) override;

  int32_t NrOfColumns() const { return FNumX; }
  int32_t NrOfRows() const { return FNumY; }
  int32_t NrOfLayers() const { return FNumZ; }
  int32_t NrOfTimeSlots() const { return FNumT; }
  // Writers of the four counts: 0 or less becomes 1, then Resize with the others kept.
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNLayers(int32_t Nl);
  void SetNTSlots(int32_t Nt);
  void SetNrOfColumns(int32_t Nc) { SetNCols(Nc); }
  void SetNrOfRows(int32_t Nr) { SetNRows(Nr); }
  void SetNrOfLayers(int32_t Nl) { SetNLayers(Nl); }
  void SetNrOfTimeSlots(int32_t Nt) { SetNTSlots(Nt); }
  // When a size differs and all four are above 0: the new shape, then OnChange; otherwise
  // nothing. Always true. Raises EQELMatrixError "not enough memory on heap", with the
  // block unchanged, when the storage cannot be had.
  bool Resize(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt);
  // Resize, then Fill(0) (which fires). True.
  bool ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt);
  // The storage in megabytes of 1048576 bytes.
  double MemoryConsumed() const;
  // Resize to MatSource's sizes, copy every cell, then OnChange; progress steps over the
  // column-row pairs. Nothing for a null source; DataID and handlers stay.
  void Clone(const TMat4D* MatSource);

  // ---- Elements and addresses ----

  // The cell; 0 when an index lies outside 1..size.
  double GetVal(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const {
    return Inside(Nx, Ny, Nz, Nt) ? FMat[Index(Nx, Ny, Nz, Nt)] : 0.0;
  }
  // Stores Value inside the block, ignored outside; no event.
  void SetVal(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt, double Value) {
    if (Inside(Nx, Ny, Nz, Nt)) FMat[Index(Nx, Ny, Nz, Nt)] = Value;
  }
  double Elem(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const { return GetVal(Nx, Ny, Nz, Nt); }
  void SetElem(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt, double Value) { SetVal(Nx, Ny, Nz, Nt, Value); }

  // ((iy - 1) * columns + (ix - 1)) * layers + (il - 1): the layer varies fastest. -2 when
  // columns * rows * layers exceeds 2147483647, -1 for an index outside its size.
  int32_t Lin3DAddr(int32_t ix, int32_t iy, int32_t il) const;
  // The inverse of Lin3DAddr; false, the outputs untouched, outside 0..cells - 1.
  bool ConvertLinTo3DAddr(int32_t LinAddr, int32_t& ix, int32_t& iy, int32_t& il) const;

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  // ---- Events ----

  void Changed();
  void PercDone(plat::TObject* Sender, int32_t Percent);
  void ReadElement(plat::TObject* Sender, int32_t ix, int32_t iy, int32_t il, int32_t it, double Value);

  // ---- Ranges ----

  void MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const;
  void MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const;
  void MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const;
  void MakeValidTSlotRange(int32_t& LowTSlot, int32_t& HighTSlot) const;

  // ---- Reshaping ----

  // Keeps only the window; percent events over 2 x (time slot, layer) pairs; fires.
  void Cut(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
           int32_t LowTimeslot, int32_t HighTimeslot);
  // Every dimension reduced by its divisor after its offset (Offset mod Div; a divisor
  // below 1 counts as 1, a negative offset as 0): decimation (Average false) or the block
  // sum divided by the full block size (Average true). Percent events over the new
  // (time slot, layer) pairs; fires.
  void Resample(int32_t XDiv, int32_t XOffset, int32_t YDiv, int32_t YOffset, int32_t ZDiv, int32_t ZOffset,
                int32_t TDiv, int32_t TOffset, bool Average);
  // Exchanges columns and rows in every layer and time slot; percent events; fires; true.
  // AbortMathProc is tested before each column of its two passes: when set, false and the
  // matrix unchanged. Raises "not enough memory on heap" when the copy cannot be had.
  bool Transpose();
  // Reverse one dimension in place; progress steps; fire.
  void MirrorColumns();
  void MirrorRows();
  void MirrorLayers();
  void MirrorTimeSlots();

  // ---- Fills ----

  // Every cell := value; fires.
  void Fill(double value);
  // Cells (i, i, i, i) for i = 1..min of the four sizes; fires.
  void FillDiag(double value);
  // Every cell of Layer in every time slot := value; nothing outside 1..layers; no event.
  void FillLayer(int32_t Layer, double value);
  // The cells of (Layer, TimeSlot) := par1 (Mode 0), par1 + u (par2 - par1) (Mode 1, u from
  // Random), par1 + par2 GRandom (Mode 2), columns outer; fires. -1 Layer, -2 TimeSlot,
  // -3 Mode outside 0..2 (the last failing test gives the code), 0 done.
  int32_t FillLayer(int32_t Layer, int32_t TimeSlot, int32_t Mode, double par1, double par2);
  // Drawn columns outer, then rows, layers, time slots inner; no reseeding; fire.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);
  // Cell (c, r, Layer, TimeSlot) += Src[c - 1][r - 1]. -1 Src not columns x rows (every
  // sub-array checked), -2 Layer, -3 TimeSlot (the last failing test gives the code); no
  // event.
  int32_t AccumulateLayer(int32_t Layer, int32_t TimeSlot, const Qel_qelbase::TDouble2DArray& Src);

  // ---- Search, counts, statistics (over a window; no event) ----

  // The cell nearest to Value (columns outer, time slots inner, the first on ties); all
  // four 0 when no distance is below 1.7e308.
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
            int32_t LowTimeSlot, int32_t HighTimeSlot, double Value, int32_t& ColIx, int32_t& RowIx, int32_t& LayerIx,
            int32_t& TimeSlotIx) const;
  // Cells with RangeLow <= x <= RangeHigh.
  int32_t CountValues(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                      int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, double RangeLow,
                      double RangeHigh) const;
  // Smallest and largest cell, starting from the window's first cell; progress steps.
  void MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
              int32_t LowTimeSlot, int32_t HighTimeSlot, double& Minimum, double& Maximum) const;
  // Mean and (Q - S^2 / n) / (n - 1) of sums about a shift (internal/moments.h): 1 for
  // fewer than 3 cells, 0 where rounding makes it negative; progress steps.
  void MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
               int32_t LowTimeSlot, int32_t HighTimeSlot, double& Mean, double& Variance) const;
  // Sum of the cells and of their squares; progress steps.
  double Sum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
             int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  double SquaredSum(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  // The value of 0-based rank round((n - 1) prob / 100) (halves to even) among the n cells,
  // prob clamped into 0..100; NaN for a NaN prob. Fifteen random probes find a dominant
  // value: when the rank falls within its run in sorted order, it is the result without a
  // selection. Raises "not enough memory on heap" when the work copy cannot be had.
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  // The same from SampleSize cells drawn with replacement after reseeding from the clock,
  // when 0 < SampleSize < n (a negative one raises the memory error); else the above.
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot, int32_t SampleSize) const;

  // The checksum text (64 hexadecimal digits) of the cells, columns outer, rows, every
  // Sample-th layer (Sample lowered to layers div 2, at least 1), time slots inner; percent
  // events over the column-row pairs.
  std::string CRCofData();
  std::string CRCofData(int32_t Sample);

  // ---- Reductions over layers and time slots into a TMatrix ----
  // DestMat becomes the window's columns x rows, cleared (its Resize and Fill fire), and
  // receives one value per pixel over the window's layers and time slots: the mean, the
  // largest, the smallest (both from the pixel's first value) or the population standard
  // deviation. NThreads is clamped into 1..CPUCount; with 1 the calling thread computes,
  // writing with DestMat's SetVal and making progress steps; otherwise one worker per
  // column writes DestMat's cells directly, each adds 100 / columns to ProcStat, and
  // DestMat's OnChange fires once on the calling thread when all have finished. Not
  // cancellable. Nothing for a null DestMat.
  void MeanOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                            int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                            int32_t NThreads) const;
  void MeanOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                            int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  void MaximumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                               int32_t NThreads) const;
  void MaximumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  void MinimumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                               int32_t NThreads) const;
  void MinimumOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                               int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  void StdDevOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                              int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot,
                              int32_t NThreads) const;
  void StdDevOfLayersToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                              int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;

  // ---- Copies ----

  // Each cell of MatSource's window (range convention against its sizes) goes through
  // SetVal to its place relative to (DestCol, DestRow, DestLayer, DestTSlot); progress
  // steps over the source's column-row pairs; fires. Nothing for a null source.
  void CopyFrom(const TMat4D* MatSource, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow, int32_t SrcHighRow,
                int32_t SrcLowLayer, int32_t SrcHighLayer, int32_t SrcLowTSlot, int32_t SrcHighTSlot, int32_t DestCol,
                int32_t DestRow, int32_t DestLayer, int32_t DestTSlot);
  // DestMat := columns x rows x layers of the window in TimeSlot. -1 TimeSlot outside.
  int32_t CopyTimeSlotToArray(Qel_qelbase::TDouble3DArray& DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                              int32_t HighRow, int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const;
  // DestMat resized to the window and filled through its SetVal. Raises "specified time
  // slot beyond data range", or "missing argument in CopyTimeSlotToMat3D" for a null one.
  void CopyTimeSlotToMat3D(TMat3D* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                           int32_t LowLay, int32_t HighLay, int32_t TimeSlot) const;
  // DestMat resized to the window's columns x rows and filled through its SetVal. Raises
  // "specified layer beyond data range", then the time-slot message, or "missing argument
  // in CopyLayerToMatrix" for a null DestMat.
  void CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                         int32_t Layer, int32_t TimeSlot) const;
  // DestArray := columns x rows of the window. -1 Layer, -2 TimeSlot (the later wins).
  int32_t CopyLayerToArray(Qel_qelbase::TDouble2DArray& DestArray, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                           int32_t HighRow, int32_t Layer, int32_t TimeSlot) const;
  // SrcArray[i][j] to (Col + i, Row + j, Layer, TimeSlot), outside skipped. -1 Layer, -2
  // TimeSlot (the later wins), -3 an empty or ragged SrcArray.
  int32_t CopyArrayToLayer(const Qel_qelbase::TDouble2DArray& SrcArray, int32_t Col, int32_t Row, int32_t Layer,
                           int32_t TimeSlot);
  // SrcMat's window (its range convention) into (Layer, TimeSlot) from (LayLowCol,
  // LayLowRow), outside skipped; no event. Raises the layer, then the time-slot message,
  // or "missing argument in CopyMatrixToLayer" for a null SrcMat.
  void CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                         int32_t SrcHighRow, int32_t Layer, int32_t TimeSlot, int32_t LayLowCol, int32_t LayLowRow);
  // SrcMat's window (its range convention) into TimeSlot from (DestCol, DestRow,
  // DestLayer), outside skipped; no event. Raises the time-slot message, or "missing
  // argument in CopyMat3DToTimeSlot" for a null SrcMat.
  void CopyMat3DToTimeSlot(const TMat3D* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                           int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay, int32_t TimeSlot, int32_t DestCol,
                           int32_t DestRow, int32_t DestLayer);
  // The source bounds are 0-based indexes, (0, 0) the whole dimension. -1 column, -2 row,
  // -3 layer bound outside the array, -4 TimeSlot, -5 DestCol, -6 DestRow, -7 DestLayer
  // outside Self (the last failing test gives the code). A level of SrcMat that is empty,
  // or ragged in any sub-array, counts as a bound outside it: nothing of it is read.
  int32_t CopyArrayToTimeSlot(const Qel_qelbase::TDouble3DArray& SrcMat, int32_t SrcLowCol, int32_t SrcHighCol,
                              int32_t SrcLowRow, int32_t SrcHighRow, int32_t SrcLowLay, int32_t SrcHighLay,
                              int32_t TimeSlot, int32_t DestCol, int32_t DestRow, int32_t DestLayer);
  // Src along the layer axis of pixel (Col, Row) from FirstLayer, cut at the last layer.
  // -1 Col, -2 Row, -3 FirstLayer, -4 TimeSlot (the last failing test gives the code); -5
  // an empty Src or a null vector.
  int32_t Copy1DArrayToPixel(const Qel_qelbase::TDoubleArray& Src, int32_t Col, int32_t Row, int32_t FirstLayer,
                             int32_t TimeSlot);
  int32_t CopyVectorToPixel(const Qel_vector::TVector* Src, int32_t Col, int32_t Row, int32_t FirstLayer,
                            int32_t TimeSlot);
  // Dest := the pixel's NrOfLayers values in TimeSlot. -1 Col, -2 Row, -3 TimeSlot (the
  // last failing test gives the code); -4 a null vector.
  int32_t CopyPixelTo1DArray(Qel_qelbase::TDoubleArray& Dest, int32_t Col, int32_t Row, int32_t TimeSlot) const;
  int32_t CopyPixelToVector(Qel_vector::TVector* Dest, int32_t Col, int32_t Row, int32_t TimeSlot) const;

  // ---- Binary matrix files (qelnumerics/Qel_matrix/matfiles.h) ----

  // The header record's fields, whatever they hold; true when they fit a TMat4D file
  // (layers and time slots above 0, Doubles) whose data the file holds. Raises
  // plat::EInOutError when the file cannot be opened or read.
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                        int32_t& NrTimeSlots, std::string& DataID, int32_t& Format) const;
  // Streams the cells of time slots TSlotStart..min(NumT, TSlotEnd) (all slots when either
  // bound is below 1) to OnReadElement, it counted from 1 at the first slot read; percent
  // events over the values. -1 when the file holds fewer slots than TSlotStart. The matrix
  // does not change. Raises plat::EInOutError when the file cannot be read, also when its
  // header announces more cells than it holds (then before any value is streamed).
  int32_t ReadBinary(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd);
  // Layer (Layer, TSlot) of the file into the same layer and slot of the matrix; percent
  // events. -1 TSlot, -2 Layer, -3 columns or rows differ (the last failing test gives the
  // code), -4 a failure while reading (the cells read so far stay).
  int32_t ReadLayer(const std::string& FName, int32_t Layer, int32_t TSlot);

  // ---- Event handlers ----

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  TOnReadMat4DElementEvent OnReadElement;

 protected:
  // One child tag of a matrix XML element, as TMatrix::ProcessXmlTag, with the count tags
  // "numcols", "numrows", "numplanes" and "numtimeslots" (taken as Resize takes them) and
  // the cell indexes ix, iy, il and it.
  int32_t ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont);
  bool FirstCell = false;    // state of the XML tag handler
  TMatXmlCounts FXmlCounts;  // counts announced before the first cell

 private:
  friend class TOfLayersThread;

  // A window after the range convention.
  struct TBox {
    int32_t X0, X1, Y0, Y1, Z0, Z1, T0, T1;
    int64_t Pairs() const { return int64_t{X1 - X0 + 1} * (Y1 - Y0 + 1); }
    int64_t Count() const { return Pairs() * (Z1 - Z0 + 1) * (T1 - T0 + 1); }
  };

  bool Inside(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const {
    return Nx >= 1 && Nx <= FNumX && Ny >= 1 && Ny <= FNumY && Nz >= 1 && Nz <= FNumZ && Nt >= 1 && Nt <= FNumT;
  }
  size_t LayerSize() const { return static_cast<size_t>(FNumX) * static_cast<size_t>(FNumY); }
  size_t Index(int32_t Nx, int32_t Ny, int32_t Nz, int32_t Nt) const {
    return (static_cast<size_t>(Nt - 1) * static_cast<size_t>(FNumZ) + static_cast<size_t>(Nz - 1)) * LayerSize() +
           static_cast<size_t>(Ny - 1) * static_cast<size_t>(FNumX) + static_cast<size_t>(Nx - 1);
  }
  QEL_HIDDEN TBox Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                         int32_t HighLayer, int32_t LowTimeSlot, int32_t HighTimeSlot) const;
  // Calls Cell(value) for each cell of the window, columns outer, then rows, layers, time
  // slots inner, and PairDone() after each column-row pair.
  template <typename FCell, typename FPair>
  QEL_HIDDEN void ForEachCell(const TBox& B, FCell&& Cell, FPair&& PairDone) const;
  // The pixel values of one reduction (Kind as TOfLayersThread::RunReduction) for one
  // piece of the window (internal::TLayersPlan), row by row at Values.
  QEL_HIDDEN void PieceValues(const internal::TLayersPlan& Plan, int64_t Piece, std::vector<double>& Work,
                              std::vector<const double*>& Planes, double*& Values) const;
  // The reduction of one Kind, serial or threaded.
  QEL_HIDDEN void LayersToMatrix(int Kind, TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow,
                                 int32_t HighRow, int32_t LowLayer, int32_t HighLayer, int32_t LowTimeSlot,
                                 int32_t HighTimeSlot, int32_t NThreads) const;
  QEL_HIDDEN void LayersThreaded(int Kind, TMatrix* DestMat, const TBox& B, const internal::TLayersPlan& Plan,
                                 int32_t NThreads) const;
  // Plan of one reduction over the box B (DestMat's column DestCol0 for B.X0), with its
  // pieces sized for Threads workers.
  QEL_HIDDEN void PlanLayers(internal::TLayersPlan& Plan, int Kind, const TBox& B, int32_t DestCol0,
                             int32_t Threads) const;
  // Writes one piece's pixel values straight into DestMat's cells (no events).
  QEL_HIDDEN static void StorePiece(const internal::TLayersPlan& Plan, int64_t Piece, TMatrix* DestMat,
                                    const double* Values);
  // Replaces the storage by Cells and the sizes; fires nothing.
  QEL_HIDDEN void Adopt(std::vector<double>&& Cells, int32_t Nc, int32_t Nr, int32_t Nl, int32_t Nt);
  QEL_HIDDEN void FirePercent(int64_t Done, int64_t Total, int64_t Step);

  [[noreturn]] QEL_HIDDEN void Error(const std::string& Reason) const;
  QEL_HIDDEN void RequireLayer(int32_t Layer) const;
  QEL_HIDDEN void RequireTimeSlot(int32_t TimeSlot) const;

  int32_t FNumX = 1;
  int32_t FNumY = 1;
  int32_t FNumZ = 1;
  int32_t FNumT = 1;
  std::string FDataID;
  std::vector<double> FMat;
};

template <typename FCell, typename FPair>
void TMat4D::ForEachCell(const TBox& B, FCell&& Cell, FPair&& PairDone) const {
  const size_t layerStride = LayerSize(), slotStride = layerStride * static_cast<size_t>(FNumZ);
  for (int32_t x = B.X0; x <= B.X1; ++x)
    for (int32_t y = B.Y0; y <= B.Y1; ++y) {
      const double* pixel = FMat.data() + Index(x, y, B.Z0, B.T0);
      for (int32_t z = B.Z0; z <= B.Z1; ++z, pixel += layerStride) {
        const double* p = pixel;
        for (int32_t t = B.T0; t <= B.T1; ++t, p += slotStride) Cell(*p);
      }
      PairDone();
    }
}

}  // namespace Qel_matrix

QEL_API_END
