// The two external forms that every matrix class of Qel_matrix shares: binary matrix files
// of 4096-byte records and the child tags of a matrix XML element. The classes plug in
// with their number of dimensions and their cell format; the header checks, positioning
// and tag steps live here once. Included by qelnumerics/Qel_matrix.h.
//
// Binary matrix file. Records of exactly 4096 bytes (a writer pads the last one); all
// integers are 32-bit signed little-endian. Record 0 is the header:
//   bytes 0-3 NumX (columns), 4-7 NumY (rows), 8-11 NumZ (layers; 0 for two dimensions),
//   12-15 NumT (time slots; 0 for two and three dimensions), 16-271 DataID as a short
//   string (byte 16 the length 0..255, then the characters byte for byte), 272-275 Format
//   (1 Doubles, 2 Integers), the rest unused.
// From record 1 on the cells, column fastest, then row, layer, time slot: cell (x, y, z, t)
// is element e = (x - 1) + NumX ((y - 1) + NumY ((z - 1) + NumZ (t - 1))), a layer or a
// slot of 0 counting as one. Format 1 stores 8-byte IEEE Doubles, 512 a record (element
// e in record 1 + e div 512 at byte 8 (e mod 512)); Format 2 stores 4-byte Integers, 1024 a
// record, in the same order.
//
// Header checks. Readers trust no count of a file: a header fits a class only when its
// counts are not negative, their product does not overflow, and the file really holds every
// data record that the header announces, so that nothing is allocated or sought on the
// word of a header alone.
//
// Matrix XML element. Child tags "numcols", "numrows", "numplanes" and "numtimeslots"
// announce the sizes (a decimal integer each); a "cell" tag carries one value, its indexes
// in the attributes ix, iy and iz (TMat3D) or il and it (TMat4D), written as ix="2".
// Counts are words of the element, not cells: a dense matrix takes them only as far as the
// element's cells bear them out (see HandleMatXmlTag), so that its memory follows the size
// of the element's text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/plat_files.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_matrix {

// ---- Matrix XML tags --------------------------------------------------------------------

// The tags of a matrix element, in the order of MatXmlTagNames.
enum TMatXmlTag {
  xmlMatNumCols,
  xmlMatNumRows,
  xmlMatNumLayers,
  xmlMatNumTimeSlots,
  xmlMatCell,
  xmlMatBegin,
  xmlMatEnd,
  xmlInvalid
};

// The tag texts by TMatXmlTag; usable as the tag list of Qel_streams::ReadNextTagInTextFile
// and ReadNextTagInStream, which give the last index, xmlInvalid, for any other tag.
inline const std::array<std::string, 8> MatXmlTagNames{"numcols", "numrows", "numplanes", "numtimeslots",
                                                       "cell",    "matrix",  "/matrix",   "invalidtag"};

// What a matrix class takes of an element: its count tags in the order of its dimensions
// and the opening of each cell index attribute.
struct TMatXmlShape {
  int Dims;
  std::array<TMatXmlTag, 4> CountTags;
  std::array<const char*, 4> IndexOpenings;
};

inline constexpr TMatXmlShape MatXml2D{2, {xmlMatNumCols, xmlMatNumRows}, {"ix=\"", "iy=\""}};
inline constexpr TMatXmlShape MatXml3D{3, {xmlMatNumCols, xmlMatNumRows, xmlMatNumLayers}, {"ix=\"", "iy=\"", "iz=\""}};
inline constexpr TMatXmlShape MatXml4D{
    4, {xmlMatNumCols, xmlMatNumRows, xmlMatNumLayers, xmlMatNumTimeSlots}, {"ix=\"", "iy=\"", "il=\"", "it=\""}};

// The decimal integer right after Opening (such as 'ix="') in a cell tag's attribute text;
// 0, which no matrix accepts as an index, when the attribute is missing.
int32_t ScanMatXmlIndex(const std::string& Attributes, const char* Opening);
// The content of a count tag (or of a cell of Integers): a decimal integer from the first
// character.
int32_t ScanMatXmlInteger(const std::string& Content);
// The content of a cell tag of Doubles: a number with "." as decimal separator and an
// optional exponent, from the first character.
double ScanMatXmlDouble(const std::string& Content);

// The most cells that a matrix element may bring a dense matrix to whatever cells it gives
// (1 << 20 at start-up, 8 MiB of Doubles); beyond it an element brings the matrix to no
// more than MatXmlCellsPerGivenCell cells for each cell tag it gave. Applications may
// change it; values below 1 count as 1.
int64_t MatXmlCellLimit();
void SetMatXmlCellLimit(int64_t Value);

// The cells a matrix may take for each cell tag of its element: a written element gives
// at least one cell in so many, while a few bytes of counts with few cells must not take
// gigabytes (a cell tag of about 30 bytes then stands for 64 bytes of Doubles).
inline constexpr int64_t MatXmlCellsPerGivenCell = 8;

// True when Counts (columns first, Dims of them, a count below 1 taking one cell) fit
// MatXmlCellLimit or MatXmlCellsPerGivenCell for each of CellsGiven cell tags.
bool MatXmlCellsFit(int Dims, const std::array<int32_t, 4>& Counts, int64_t CellsGiven);
// Raises EQELMatrixError with the component message "matrix element too large" of
// Component when Counts do not fit (MatXmlCellsFit).
void CheckMatXmlCells(int Dims, const std::array<int32_t, 4>& Counts, int64_t CellsGiven,
                      const plat::TComponent* Component);

// What the count and cell tags of the element being read have brought so far: the counts
// announced and not yet taken, and the cells given. A dense matrix takes announced counts
// once its cells bear them out; until then the cells wait here, in the order they came.
struct TMatXmlCounts {
  bool Held = false;
  std::array<int32_t, 4> Counts{};
  int64_t CellsGiven = 0;
  struct TWaitingCell {
    std::array<int32_t, 4> Index;
    size_t At, Length;  // of its content in WaitingText
  };
  std::vector<TWaitingCell> Waiting;
  std::string WaitingText;
};

// The steps that every class's ProcessXmlTag shares: 1 for xmlMatEnd, -1 for xmlInvalid
// (and any value outside the enumeration), 0 otherwise. Sizes holds the class's counts in
// the order of its dimensions (the rest 0), and Resize(counts) sizes it as its Resize
// does. A count tag of the shape sets its dimension (a 2-D count below 0 gives 0, a 3-D or
// 4-D count below 1 is passed over, as the classes' Resize does): while FirstCell is set,
// or while earlier counts wait, it is held in Pending; otherwise the matrix is resized at
// once. A cell tag clears FirstCell (the first one starts the element's count of cells)
// and calls StoreCell(indexes, Content). Held counts are taken at a cell tag, or at the
// end tag, when the matrix is not dense (Dense false) or the counts fit the cells given so
// far (MatXmlCellsFit); until then the cells wait and are stored, in their order, when the
// counts are taken. Counts that still do not fit at the end tag, and counts after the
// first cell that do not fit, raise EQELMatrixError "matrix element too large" (the
// waiting cells are dropped, the matrix stays as it was). Other tags change nothing.
template <typename FResize, typename FStoreCell>
int32_t HandleMatXmlTag(const TMatXmlShape& Shape, TMatXmlTag Tag, const std::string& Attributes,
                        const std::string& Content, bool& FirstCell, TMatXmlCounts& Pending,
                        const std::array<int32_t, 4>& Sizes, bool Dense, const plat::TComponent* Component,
                        FResize&& Resize, FStoreCell&& StoreCell) {
  const auto fits = [&](const std::array<int32_t, 4>& Counts) {
    return !Dense || MatXmlCellsFit(Shape.Dims, Counts, Pending.CellsGiven);
  };
  const auto dropWaiting = [&] {
    Pending.Waiting = {};
    Pending.WaitingText = {};
  };
  const auto takeHeld = [&] {
    Pending.Held = false;
    if (Pending.Counts != Sizes) Resize(Pending.Counts);
    for (const auto& cell : Pending.Waiting) StoreCell(cell.Index, Pending.WaitingText.substr(cell.At, cell.Length));
    dropWaiting();
  };
  // Raises: the held counts do not fit.
  const auto refuse = [&] {
    Pending.Held = false;
    dropWaiting();
    CheckMatXmlCells(Shape.Dims, Pending.Counts, Pending.CellsGiven, Component);
  };
  switch (Tag) {
    case xmlMatEnd:
      if (Pending.Held) {
        if (!fits(Pending.Counts)) refuse();
        takeHeld();
      }
      return 1;
    case xmlMatCell: {
      if (FirstCell) {
        Pending.CellsGiven = 0;
        dropWaiting();
      }
      FirstCell = false;
      ++Pending.CellsGiven;
      std::array<int32_t, 4> ix{};
      for (int d = 0; d < Shape.Dims; ++d) ix[d] = ScanMatXmlIndex(Attributes, Shape.IndexOpenings[d]);
      if (Pending.Held && !fits(Pending.Counts)) {
        Pending.Waiting.push_back({ix, Pending.WaitingText.size(), Content.size()});
        Pending.WaitingText += Content;
        return 0;
      }
      if (Pending.Held) takeHeld();
      StoreCell(ix, Content);
      return 0;
    }
    case xmlMatNumCols:
    case xmlMatNumRows:
    case xmlMatNumLayers:
    case xmlMatNumTimeSlots:
      for (int d = 0; d < Shape.Dims; ++d) {
        if (Shape.CountTags[d] != Tag) continue;
        const int32_t count = ScanMatXmlInteger(Content);
        std::array<int32_t, 4> counts = Pending.Held ? Pending.Counts : Sizes;
        if (Shape.Dims == 2)
          counts[d] = std::max(count, 0);
        else if (count >= 1)
          counts[d] = count;
        Pending.Counts = counts;
        if (FirstCell || Pending.Held) {
          Pending.Held = true;
        } else if (counts != Sizes) {
          if (!fits(counts)) refuse();
          Resize(counts);
        }
      }
      return 0;
    case xmlMatBegin:
      return 0;
    default:
      return -1;
  }
}

// ---- Binary matrix files ------------------------------------------------------------------

inline constexpr int32_t MatFileRecordSize = 4096;
inline constexpr int32_t MatFileFormatDouble = 1;   // Format 1: Doubles, 512 a record
inline constexpr int32_t MatFileFormatInteger = 2;  // Format 2: Integers, 1024 a record

// The fields of the header record.
struct TMatFileHeader {
  int32_t NumX = 0;
  int32_t NumY = 0;
  int32_t NumZ = 0;
  int32_t NumT = 0;
  std::string DataID;
  int32_t Format = MatFileFormatDouble;
};

// The number of cells the header announces (a layer or slot count of 0 counting as one);
// -1 when a count is negative or the product does not fit 64 bits with its byte offsets.
int64_t MatFileCellCount(const TMatFileHeader& Header);

// True when Header belongs to a file of a class with Dims dimensions (2: NumZ and NumT
// are 0; 3: NumZ > 0, NumT 0; 4: NumZ > 0, NumT > 0) and cells of the given Format, and a
// file of FileRecords whole records holds every cell it announces.
bool MatFileHeaderFits(const TMatFileHeader& Header, int Dims, int32_t Format, int64_t FileRecords);

// Reads the header record of FName into Header, whatever it holds, and returns
// MatFileHeaderFits for Dims and Format. The file is closed again; a file that cannot be
// opened or holds less than one record raises plat::EInOutError.
bool ReadMatFileHeader(const std::string& FName, int Dims, int32_t Format, TMatFileHeader& Header);

// The same for a class's ReadBinaryHeader: the counts of its Dims dimensions go to Counts
// (columns first), the identifier and the format to DataID and FormatOut.
bool ReadMatFileHeader(const std::string& FName, int Dims, int32_t Format, std::span<int32_t* const> Counts,
                       std::string& DataID, int32_t& FormatOut);

// One record as it lies in the file.
struct TMatFileRecord {
  std::array<uint8_t, MatFileRecordSize> Bytes;
};

// Reads the Doubles of a Format 1 file (the file's Format is not checked: the layout of the
// positions is). The file stays open, read-only, until the reader goes.
class TMatFileReader {
 public:
  // Opens FName and reads the header record; raises plat::EInOutError when the file cannot
  // be opened or holds less than one record.
  explicit TMatFileReader(const std::string& FName);

  const TMatFileHeader& Header() const { return FHeader; }
  // Whole records in the file, the header included.
  int64_t RecordCount() const { return FRecords; }
  // True when the cell count is sound and elements First .. First + Count - 1 lie in data
  // records that the file holds.
  bool HoldsElements(int64_t First, int64_t Count) const;
  // The element of cell (1, 1) of layer Layer in time slot TSlot (both 1-based, a count of
  // 0 in the header allowing 1); -1 when the layer lies outside the header's box, a column
  // or row count is below 1, or the file does not hold every cell of the layer.
  int64_t LayerStart(int32_t Layer, int32_t TSlot) const;

  // Makes Element the next one read: reads record 1 + Element div 512 and starts at
  // position Element mod 512 of it. Raises plat::EInOutError beyond the file.
  void Seek(int64_t Element);
  // The next Double, reading the next record when the current one is used up. Raises
  // plat::EInOutError at the end of the file.
  double NextDouble();

 private:
  plat::TypedFile<TMatFileRecord> FFile;
  TMatFileHeader FHeader;
  int64_t FRecords = 0;
  TMatFileRecord FRecord{};
  int32_t FPos = 0;  // next Double in FRecord; 512 when it is used up
};

// Writes a matrix file: the header record, then the cells in file order with PutDouble
// (Format 1) or PutInteger (Format 2), then Close. The new file replaces the old one at
// Close, and only when exactly the cells the header announces were written; until then,
// and after a failure, the old file stays as it was.
class TMatFileWriter {
 public:
  // Starts FName anew and writes the header record; a DataID beyond 255 characters is cut.
  // Raises EQELMatrixError, before anything is written, for counts that give no cell count
  // (MatFileCellCount -1), and plat::EInOutError when the file cannot be made or written.
  TMatFileWriter(const std::string& FName, const TMatFileHeader& Header);
  // Finishes the file as Close does, without raising, when Close was not called.
  ~TMatFileWriter();
  TMatFileWriter(const TMatFileWriter&) = delete;
  TMatFileWriter& operator=(const TMatFileWriter&) = delete;

  void PutDouble(double Value);
  void PutInteger(int32_t Value);
  // Writes the last record, its unused bytes 0, and closes the file, which then replaces
  // the old one. Raises EQELMatrixError, naming both counts, when the cells written are not
  // those the header announces, and plat::EInOutError when the file cannot be written; in
  // both cases the new file is dropped and the old one stays as it was.
  void Close();

 private:
  QEL_HIDDEN void PutBytes(uint64_t Bits, int Count);

  plat::TypedFile<TMatFileRecord> FFile;
  TMatFileRecord FRecord{};
  int32_t FUsed = 0;  // bytes of FRecord filled
  bool FOpen = false;
  std::string FName;
  int64_t FAnnounced = 0;  // cells of the header
  int64_t FWritten = 0;
};

// ---- Layer readers of four-dimensional files ------------------------------------------------
// A layer is read rows outer, columns inner (the file's order). Counts and offsets of the
// header are checked before anything is allocated or sought (see Header checks).

// Data := layer Layer of time slot TSlot, NumX x NumY, Data[x - 1][y - 1] = cell (x, y).
// -1 TSlot outside 1..NumT, -2 Layer outside 1..NumZ (replacing -1), -3 a file that cannot
// be opened or read or whose header does not hold the layer (Data unchanged on failure).
int32_t Read4DLayer(const std::string& FName, int32_t Layer, int32_t TSlot, Qel_qelbase::TDouble2DArray& Data);
// Adds the same layer cell by cell to Data. -1 Layer outside 1..NumZ, -2 TSlot outside
// 1..NumT (replacing -1), -3 Data not NumX x NumY in every sub-array (replacing the
// others), -4 a file that cannot be opened or read or whose header does not hold the
// layer. Data changes only on success.
int32_t Read4DLayerAndAccumulate(const std::string& FName, int32_t Layer, int32_t TSlot,
                                 Qel_qelbase::TDouble2DArray& Data);

}  // namespace Qel_matrix

QEL_API_END
