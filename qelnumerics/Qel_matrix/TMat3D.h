// TMat3D: a component holding a box of Doubles indexed (column, row, layer) from 1.
// Included by qelnumerics/Qel_matrix.h.
//
// Storage. One contiguous block in which the layers of a (column, row) pair lie side by
// side: cell (x, y, z) at ((x - 1) * rows + (y - 1)) * layers + (z - 1). That is the order
// in which the fills, the searches, the checksum and the percentiles visit the cells
// (columns outer, then rows, layers inner), so they all run straight through memory. Every
// size is at least 1 and the block is sized exactly; cells in both the old and the new
// shape keep their values across a size change, new cells are 0.
//
// Windows. Every window is given as (LowCol, HighCol, LowRow, HighRow, LowLayer,
// HighLayer), each pair after MakeValidColRange, MakeValidRowRange and MakeValidLayerRange:
// both bounds 0 mean the whole dimension, otherwise each bound is clamped into 1..size and
// a reversed pair exchanged. So a window always holds at least one cell.
//
// Events. Element writes fire nothing. OnChange fires after Resize (when the size
// changes), FillDiag, the random fills and Clone only. No operation fires OnPercentDone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"
#include "qelnumerics/Qel_matrix/matfiles.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {

class TMatrix;

class TMat3D : public plat::TComponent {
 public:
  // ---- Construction and size ----

  // A 1 x 1 x 1 box holding 0, DataID empty. Raises EQELMatrixError "not enough memory on
  // heap" when the storage cannot be had.
  explicit TMat3D(plat::TComponent* AOwner = nullptr);
  ~TMat3D() override;

  plat::String ClassName() const override { return "TMat3D"; }

  int32_t NrOfColumns() const { return FNumX; }
  int32_t NrOfRows() const { return FNumY; }
  int32_t NrOfLayers() const { return FNumZ; }
  // Writers of the three counts: a count of 0 or less becomes 1, then Resize with the
  // other two kept.
  void SetNCols(int32_t Nc);
  void SetNRows(int32_t Nr);
  void SetNLayers(int32_t Nl);
  void SetNrOfColumns(int32_t Nc) { SetNCols(Nc); }
  void SetNrOfRows(int32_t Nr) { SetNRows(Nr); }
  void SetNrOfLayers(int32_t Nl) { SetNLayers(Nl); }
  // When a count differs and all three are above 0: the new shape, then OnChange;
  // otherwise nothing. Always true. Raises EQELMatrixError "not enough memory on heap",
  // with the box unchanged, when the storage cannot be had.
  bool Resize(int32_t Nc, int32_t Nr, int32_t Nl);
  // Resize, then every cell := 0 (no further event). True.
  bool ResizeAndClear(int32_t Nc, int32_t Nr, int32_t Nl);
  // Resize to MatSource's shape, copy every cell, then OnChange. Nothing for a null source.
  // DataID and handlers stay.
  void Clone(const TMat3D* MatSource);

  // ---- Elements ----

  // The cell; 0 when an index lies outside 1..size.
  double GetVal(int32_t Nx, int32_t Ny, int32_t Nz) const { return Inside(Nx, Ny, Nz) ? FMat[Index(Nx, Ny, Nz)] : 0.0; }
  // Stores Value inside the box, ignored outside; no event.
  void SetVal(int32_t Nx, int32_t Ny, int32_t Nz, double Value) {
    if (Inside(Nx, Ny, Nz)) FMat[Index(Nx, Ny, Nz)] = Value;
  }
  double Elem(int32_t Nx, int32_t Ny, int32_t Nz) const { return GetVal(Nx, Ny, Nz); }
  void SetElem(int32_t Nx, int32_t Ny, int32_t Nz, double Value) { SetVal(Nx, Ny, Nz, Value); }

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  // ---- Events ----

  // Calls OnChange(this) when assigned.
  void Changed();
  // Calls OnPercentDone(this, Percent) when assigned; nothing in the library calls it.
  void PercDone(plat::TObject* Sender, int32_t Percent);

  // ---- Ranges ----

  void MakeValidColRange(int32_t& LowCol, int32_t& HighCol) const;
  void MakeValidRowRange(int32_t& LowRow, int32_t& HighRow) const;
  void MakeValidLayerRange(int32_t& LowLayer, int32_t& HighLayer) const;

  // ---- Fills ----

  // Every cell := value; no event.
  void Fill(double value);
  // Cells (i, i, i) for i = 1..min of the three counts; fires.
  void FillDiag(double value);
  // RangeLow + u * (RangeHigh - RangeLow), u from the platform's Random, drawn columns
  // outer, rows, layers inner (the generator is not reseeded); fires.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  // Mean + StdDev * Qel_math1::GRandom(), in the same order; fires.
  void FillRandomGauss(double Mean, double StdDev);

  // ---- Layer copies with TMatrix ----

  // DestMat becomes the window (LowCol..HighCol, LowRow..HighRow, range convention) of
  // layer Layer: cell (c - LowCol + 1, r - LowRow + 1) := cell (c, r, Layer) through its
  // SetVal. Raises EQELMatrixError "specified layer beyond data range" for a layer outside
  // 1..NrOfLayers and "missing argument in CopyLayerToMatrix" for a null DestMat.
  void CopyLayerToMatrix(TMatrix* DestMat, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow,
                         int32_t Layer) const;
  // Each cell (c, r) of SrcMat's window (used as given: no clamping, empty when a high
  // bound lies below its low bound; cells outside SrcMat read 0) goes to
  // (c + LayLowCol - SrcLowCol, r + LayLowRow - SrcLowRow, Layer) when that lies inside the
  // box. No event. Raises as CopyLayerToMatrix (missing argument in CopyMatrixToLayer).
  void CopyMatrixToLayer(const TMatrix* SrcMat, int32_t SrcLowCol, int32_t SrcHighCol, int32_t SrcLowRow,
                         int32_t SrcHighRow, int32_t Layer, int32_t LayLowCol, int32_t LayLowRow);

  // ---- Search and statistics (no event) ----

  // The cell of the window nearest to Value (columns outer, layers inner; the first on
  // ties); 0, 0, 0 when no distance is below 1.7e308.
  void Find(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
            double Value, int32_t& ColIx, int32_t& RowIx, int32_t& LayerIx) const;
  // Smallest and largest cell of the window, starting from its first cell. Adds 1 to
  // ProcStat (calling MathFeedBackProc) after every step-th (column, row) pair, step =
  // trunc(pairs / 100) + 1.
  void MinMax(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
              double& Minimum, double& Maximum) const;
  // Mean and the variance (sum of squares - sum^2 / n) / (n - 1) of sums taken about a
  // shift (qelnumerics/internal/moments.h): 1 for fewer than 3 cells, 0 where rounding
  // makes it negative. Progress as MinMax.
  void MeanVar(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer, int32_t HighLayer,
               double& Mean, double& Variance) const;
  // The value of 0-based rank round((n - 1) * prob / 100) (halves to even) among the n
  // cells of the window, prob clamped into 0..100: 0 gives the smallest, 100 the largest,
  // no interpolation; NaN for a NaN prob. Raises EQELMatrixError "not enough memory on
  // heap" when the work copy cannot be had.
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer) const;
  // The same from SampleSize cells drawn with replacement (column, then row, then layer of
  // the window) after reseeding the platform's generator from the clock. SampleSize 0, or
  // at least the window's size, gives the plain Percentile; a negative one raises the
  // memory error.
  double Percentile(double prob, int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                    int32_t HighLayer, int32_t SampleSize) const;

  // The checksum text of the cells, columns outer, rows, layers inner: 64 hexadecimal
  // digits.
  std::string CRCofData() const;

  // ---- Binary matrix files (qelnumerics/Qel_matrix/matfiles.h) ----

  // Reads the header record of FName into the outputs, whatever it holds, and tells whether
  // it is the header of a TMat3D file (layers above 0, no time slots, Doubles) whose data
  // the file holds. The box does not change. A file that cannot be opened or read raises
  // plat::EInOutError.
  bool ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                        int32_t& NrTimeSlots, std::string& DataID, int32_t& Format) const;

  // ---- Event handlers ----

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;

 protected:
  // One child tag of a matrix XML element, as TMatrix::ProcessXmlTag, with the count tags
  // "numcols", "numrows" and "numplanes" (taken as Resize takes them: a count below 1
  // changes nothing) and the cell indexes ix, iy and iz.
  int32_t ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont);
  bool FirstCell = false;    // state of the XML tag handler
  TMatXmlCounts FXmlCounts;  // counts announced before the first cell

 private:
  // A window after the range convention.
  struct TBox {
    int32_t X0, X1, Y0, Y1, Z0, Z1;
    int64_t Pairs() const { return int64_t{X1 - X0 + 1} * (Y1 - Y0 + 1); }
    int64_t Count() const { return Pairs() * (Z1 - Z0 + 1); }
  };

  bool Inside(int32_t Nx, int32_t Ny, int32_t Nz) const {
    return Nx >= 1 && Nx <= FNumX && Ny >= 1 && Ny <= FNumY && Nz >= 1 && Nz <= FNumZ;
  }
  size_t Index(int32_t Nx, int32_t Ny, int32_t Nz) const {
    return (static_cast<size_t>(Nx - 1) * static_cast<size_t>(FNumY) + static_cast<size_t>(Ny - 1)) *
               static_cast<size_t>(FNumZ) +
           static_cast<size_t>(Nz - 1);
  }
  QEL_HIDDEN TBox Window(int32_t LowCol, int32_t HighCol, int32_t LowRow, int32_t HighRow, int32_t LowLayer,
                         int32_t HighLayer) const;
  // Calls Run(x, y, cells, count) for each (column, row) pair of the window, columns outer,
  // with the pair's contiguous run of the window's layers.
  template <typename F>
  void ForEachRun(const TBox& B, F&& Run) const;
  // The window's cells, columns outer, layers inner; raises the memory error when they
  // cannot be had.
  QEL_HIDDEN std::vector<double> WindowCopy(const TBox& B) const;

  // Raises EQELMatrixError with the component message of Reason.
  [[noreturn]] QEL_HIDDEN void Error(const std::string& Reason) const;
  QEL_HIDDEN void RequireLayer(int32_t Layer) const;

  int32_t FNumX = 1;
  int32_t FNumY = 1;
  int32_t FNumZ = 1;
  std::string FDataID;
  std::vector<double> FMat;
};

template <typename F>
void TMat3D::ForEachRun(const TBox& B, F&& Run) const {
  const size_t layers = static_cast<size_t>(B.Z1 - B.Z0 + 1);
  for (int32_t x = B.X0; x <= B.X1; ++x)
    for (int32_t y = B.Y0; y <= B.Y1; ++y) Run(x, y, FMat.data() + Index(x, y, B.Z0), layers);
}

}  // namespace Qel_matrix

QEL_API_END
