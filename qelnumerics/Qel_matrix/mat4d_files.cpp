// TMat4D: the binary-file header reader, the element streamer, the layer reader and the XML
// tag handler; the formats themselves are in matfiles.h/.cpp.
#include <algorithm>

#include "qelnumerics/Qel_matrix.h"

namespace Qel_matrix {

// Hands the shared header reader four count slots in column, row, layer, slot order, along with
// the double format, and returns its result.
bool TMat4D::ReadBinaryHeader(const std::string& FName, int32_t& NrColumns, int32_t& NrRows, int32_t& NrLayers,
                              int32_t& NrTimeSlots, std::string& DataID, int32_t& Format) const {
  int32_t* const counts[] = {&NrColumns, &NrRows, &NrLayers, &NrTimeSlots};
  return ReadMatFileHeader(FName, 4, MatFileFormatDouble, counts, DataID, Format);
}

// If either bound is below 1, every slot in the file is read; otherwise the end is clipped to the
// file's slot count. For example, with NumT 5, (2, 9) reads slots 2..5 and (0, 3) reads 1..5.
int32_t TMat4D::ReadBinary(const std::string& FName, int32_t TSlotStart, int32_t TSlotEnd) {
  TMatFileReader reader(FName);
  const TMatFileHeader& h = reader.Header();
  if (h.NumT < TSlotStart) return -1;
  int32_t first = TSlotStart, last = std::min(h.NumT, TSlotEnd);
  if (TSlotStart < 1 || TSlotEnd < 1) {
    first = 1;
    last = h.NumT;
  }
  if (last < first) return 0;
  // The header's word alone moves nothing: the file must hold every value announced.
  const int64_t slotCells = MatFileCellCount(h) < 0 ? -1 : int64_t{h.NumX} * h.NumY * std::max(h.NumZ, 1);
  // With 12 cells per slot, first 2 and last 5, start is 12 and n is 48.
  const int64_t start = slotCells * (first - 1), n = slotCells * (last - first + 1);
  if (slotCells < 0 || h.NumX < 0 || h.NumY < 0 || !reader.HoldsElements(start, n))
    throw plat::EInOutError("Read beyond end of file", 100);
  if (n == 0) return 0;
  reader.Seek(start);
  const int64_t step = std::max<int64_t>(1, n / 100);
  int64_t k = 0;
  for (int32_t it = 1; it <= last - first + 1; ++it)
    for (int32_t il = 1; il <= std::max(h.NumZ, 1); ++il)
      for (int32_t iy = 1; iy <= h.NumY; ++iy)
        for (int32_t ix = 1; ix <= h.NumX; ++ix) {
          FirePercent(++k, n, step);
          // it counts from 1 for the first slot read, not from first.
          ReadElement(this, ix, iy, il, it, reader.NextDouble());
        }
  return 0;
}

// Status codes follow last-wins order: -3 (plane size differs from this matrix) overrides -2 and
// -1. The layer is read as one contiguous run of LayerSize() cells starting at Index(1, 1, Layer,
// TSlot).
int32_t TMat4D::ReadLayer(const std::string& FName, int32_t Layer, int32_t TSlot) {
  try {
    TMatFileReader reader(FName);
    const TMatFileHeader& h = reader.Header();
    int32_t status = 0;
    if (TSlot < 1 || TSlot > h.NumT || TSlot > FNumT) status = -1;
    if (Layer < 1 || Layer > h.NumZ || Layer > FNumZ) status = -2;
    if (h.NumX != FNumX || h.NumY != FNumY) status = -3;
    if (status != 0) return status;
    const int64_t first = reader.LayerStart(Layer, TSlot);
    if (first < 0) return -4;
    reader.Seek(first);
    const int64_t n = static_cast<int64_t>(LayerSize()), step = std::max<int64_t>(1, n / 100);
    int64_t k = 0;
    double* cell = FMat.data() + Index(1, 1, Layer, TSlot);
    for (int64_t i = 0; i < n; ++i) {
      FirePercent(++k, n, step);
      cell[i] = reader.NextDouble();  // rows outer, columns inner: the storage's order
    }
    return 0;
  } catch (const std::exception&) {
    return -4;
  }
}

// Passes the shared four-dimensional XML handler a resize callback and a per-element callback that
// writes each parsed double with SetVal at 1-based indices.
int32_t TMat4D::ProcessXmlTag(TMatXmlTag xmlTag, const std::string& attr, const std::string& cont) {
  return HandleMatXmlTag(
      MatXml4D, xmlTag, attr, cont, FirstCell, FXmlCounts, {FNumX, FNumY, FNumZ, FNumT}, true, this,
      [this](const std::array<int32_t, 4>& n) { Resize(n[0], n[1], n[2], n[3]); },
      [this](const std::array<int32_t, 4>& ix, const std::string& Content) {
        SetVal(ix[0], ix[1], ix[2], ix[3], ScanMatXmlDouble(Content));
      });
}

}  // namespace Qel_matrix
