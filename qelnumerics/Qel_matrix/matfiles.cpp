// Binary matrix files and matrix XML tags: header record, checks, positioning, writer,
// the four-dimensional layer readers and the tag scanners.
#include "qelnumerics/Qel_matrix/matfiles.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_matrix/Qel_matrix_base.h"

namespace Qel_matrix {

using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TDoubleArray;

namespace {

// 4096 / 8 gives 512 Doubles a record, and 4096 / 4 gives 1024 Integers.
constexpr int32_t DoublesPerRecord = MatFileRecordSize / 8;
constexpr int32_t IntegersPerRecord = MatFileRecordSize / 4;
// The DataID length byte is at 16 and its characters run from 17 to at most 271, ending just
// before Format at 272.
constexpr size_t DataIDOffset = 16;
constexpr size_t FormatOffset = 272;
constexpr size_t MaxDataIDLength = 255;
// Largest cell count whose records still have byte offsets within 64 bits.
constexpr int64_t MaxCells = (std::numeric_limits<int64_t>::max() / MatFileRecordSize - 2) * DoublesPerRecord;

// Assembles Count bytes little-endian from the last byte down, independent of host byte order.
// Example: 0x34, 0x12 with Count 2 give 0x1234.
uint64_t GetLE(const uint8_t* p, int Count) {
  uint64_t v = 0;
  for (int k = Count - 1; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}

// Writes the low Count bytes, lowest first; any higher bits of v are dropped.
void PutLE(uint8_t* p, uint64_t v, int Count) {
  for (int k = 0; k < Count; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

int32_t GetInt32(const TMatFileRecord& R, size_t Offset) {
  // Going through uint32_t makes the bytes FF FF FF FF read as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(GetLE(R.Bytes.data() + Offset, 4)));
}

void PutInt32(TMatFileRecord& R, size_t Offset, int32_t Value) {
  PutLE(R.Bytes.data() + Offset, static_cast<uint32_t>(Value), 4);
}

TMatFileHeader DecodeHeader(const TMatFileRecord& R) {
  TMatFileHeader h;
  h.NumX = GetInt32(R, 0);
  h.NumY = GetInt32(R, 4);
  h.NumZ = GetInt32(R, 8);
  h.NumT = GetInt32(R, 12);
  // A length byte of at most 255 keeps the read within bytes 17..271.
  const size_t len = R.Bytes[DataIDOffset];
  h.DataID.assign(reinterpret_cast<const char*>(R.Bytes.data() + DataIDOffset + 1), len);
  h.Format = GetInt32(R, FormatOffset);
  return h;
}

TMatFileRecord EncodeHeader(const TMatFileHeader& H) {
  // Zero-initialising the record leaves the unused bytes and the DataID tail at 0.
  TMatFileRecord r{};
  PutInt32(r, 0, H.NumX);
  PutInt32(r, 4, H.NumY);
  PutInt32(r, 8, H.NumZ);
  PutInt32(r, 12, H.NumT);
  const size_t len = std::min(H.DataID.size(), MaxDataIDLength);
  r.Bytes[DataIDOffset] = static_cast<uint8_t>(len);
  std::memcpy(r.Bytes.data() + DataIDOffset + 1, H.DataID.data(), len);
  PutInt32(r, FormatOffset, H.Format);
  return r;
}

// Opens F read-only whatever the platform's FileMode says, leaving FileMode as it was.
template <typename T>
void ResetReadOnly(plat::TypedFile<T>& F, const std::string& FName) {
  plat::AssignFile(F, FName);
  const plat::Byte saved = plat::FileMode;
  // The mode is restored on both paths; the failure is rethrown only after the old mode is back.
  plat::FileMode = 0;
  try {
    plat::Reset(F);
  } catch (...) {
    plat::FileMode = saved;
    throw;
  }
  plat::FileMode = saved;
}

// Records needed for Cells values of PerRecord each, the header included.
int64_t RecordsFor(int64_t Cells, int64_t PerRecord) { return 1 + (Cells + PerRecord - 1) / PerRecord; }

}  // namespace

// ---- XML tags ----------------------------------------------------------------------------

namespace {

// Relaxed ordering is enough, because the limit is a lone value and no other data is published
// with it.
std::atomic<int64_t> XmlCellLimit{int64_t{1} << 20};

}  // namespace

int64_t MatXmlCellLimit() { return XmlCellLimit.load(std::memory_order_relaxed); }

// Example: SetMatXmlCellLimit(0) stores 1.
void SetMatXmlCellLimit(int64_t Value) { XmlCellLimit.store(std::max<int64_t>(Value, 1), std::memory_order_relaxed); }

bool MatXmlCellsFit(int Dims, const std::array<int32_t, 4>& Counts, int64_t CellsGiven) {
  // The bound is the larger of the limit and CellsGiven * 8. Example: CellsGiven 200000 gives
  // 1.6M, so 2000 x 1000 = 2M cells fails. When that product overflows, only the limit applies.
  int64_t bound = MatXmlCellLimit();
  if (int64_t borne = 0; !__builtin_mul_overflow(std::max<int64_t>(CellsGiven, 0), MatXmlCellsPerGivenCell, &borne))
    bound = std::max(bound, borne);
  int64_t cells = 1;
  for (int d = 0; d < Dims; ++d) {
    const int64_t n = std::max<int64_t>(Counts[static_cast<size_t>(d)], 1);
    // Checking overflow before the bound stops a wrapped product from passing. The loop returns as
    // soon as a partial product is too large.
    if (__builtin_mul_overflow(cells, n, &cells) || cells > bound) return false;
  }
  return true;
}

void CheckMatXmlCells(int Dims, const std::array<int32_t, 4>& Counts, int64_t CellsGiven,
                      const plat::TComponent* Component) {
  if (!MatXmlCellsFit(Dims, Counts, CellsGiven))
    throw EQELMatrixError(Qel_qelbase::ComponentMessage(Component, "matrix element too large"));
}

int32_t ScanMatXmlIndex(const std::string& Attributes, const char* Opening) {
  const size_t at = Attributes.find(Opening);
  if (at == std::string::npos) return 0;
  // ScanDecimal positions are 1-based, as ScanMatXmlInteger's start of 1 shows. For 'ix="2"
  // iy="7"' with Opening 'iy="', at is 7 and pos is 12, the 1-based place of '7'.
  int32_t pos = static_cast<int32_t>(at + std::strlen(Opening)) + 1;
  return Qel_math1::ScanDecimal(Attributes, pos);
}

int32_t ScanMatXmlInteger(const std::string& Content) {
  int32_t pos = 1;
  return Qel_math1::ScanDecimal(Content, pos);
}

double ScanMatXmlDouble(const std::string& Content) {
  int32_t pos = 1;
  return Qel_math1::ScanFPNum(Content, true, 1, pos);
}

// ---- Header -------------------------------------------------------------------------------

int64_t MatFileCellCount(const TMatFileHeader& Header) {
  // A negative count gives -1 before any multiplication.
  if (Header.NumX < 0 || Header.NumY < 0 || Header.NumZ < 0 || Header.NumT < 0) return -1;
  int64_t cells = 1;
  // NumZ and NumT of 0 count as one, while a NumX or NumY of 0 gives 0 cells. MaxCells keeps every
  // record's byte offset within 64 bits.
  for (int32_t n : {Header.NumX, Header.NumY, std::max(Header.NumZ, 1), std::max(Header.NumT, 1)})
    if (__builtin_mul_overflow(cells, static_cast<int64_t>(n), &cells) || cells > MaxCells) return -1;
  return cells;
}

bool MatFileHeaderFits(const TMatFileHeader& Header, int Dims, int32_t Format, int64_t FileRecords) {
  // The header's Format must equal the one requested and be one of the two known formats.
  if (Header.Format != Format || (Format != MatFileFormatDouble && Format != MatFileFormatInteger)) return false;
  switch (Dims) {
    case 2:
      if (Header.NumZ != 0 || Header.NumT != 0) return false;
      break;
    case 3:
      if (Header.NumZ <= 0 || Header.NumT != 0) return false;
      break;
    case 4:
      if (Header.NumZ <= 0 || Header.NumT <= 0) return false;
      break;
    default:
      return false;
  }
  const int64_t cells = MatFileCellCount(Header);
  if (cells < 0) return false;
  // Example: 10 x 10 x 3 x 2 Doubles make 600 cells, which need 1 + 2 = 3 records, so a file of 2
  // records fails.
  return FileRecords >= RecordsFor(cells, Format == MatFileFormatDouble ? DoublesPerRecord : IntegersPerRecord);
}

bool ReadMatFileHeader(const std::string& FName, int Dims, int32_t Format, TMatFileHeader& Header) {
  TMatFileReader reader(FName);
  Header = reader.Header();
  return MatFileHeaderFits(Header, Dims, Format, reader.RecordCount());
}

bool ReadMatFileHeader(const std::string& FName, int Dims, int32_t Format, std::span<int32_t* const> Counts,
                       std::string& DataID, int32_t& FormatOut) {
  TMatFileHeader h;
  // Counts, DataID and format are copied out even when the header does not fit, so the caller sees
  // what the file claims.
  const bool fits = ReadMatFileHeader(FName, Dims, Format, h);
  const int32_t counts[4] = {h.NumX, h.NumY, h.NumZ, h.NumT};
  // Only as many pointers as are given are filled, and at most four.
  for (size_t d = 0; d < Counts.size() && d < 4; ++d) *Counts[d] = counts[d];
  DataID = h.DataID;
  FormatOut = h.Format;
  return fits;
}

// ---- Reader -----------------------------------------------------------------------------------

TMatFileReader::TMatFileReader(const std::string& FName) {
  ResetReadOnly(FFile, FName);
  // FileSize counts whole records, the header included.
  FRecords = plat::FileSize(FFile);
  plat::Read(FFile, FRecord);
  FHeader = DecodeHeader(FRecord);
  // Marking the buffer as used up makes the first NextDouble read record 1, the first data record,
  // without a Seek.
  FPos = DoublesPerRecord;
}

bool TMatFileReader::HoldsElements(int64_t First, int64_t Count) const {
  const int64_t cells = MatFileCellCount(FHeader);
  // Comparing Count with cells - First, rather than adding First + Count, avoids overflow.
  if (cells < 0 || First < 0 || Count < 0 || First > cells || Count > cells - First) return false;
  if (Count == 0) return true;
  // Example: First 1000 and Count 100 need 1 + ceil(1100/512) = 4 records.
  return FRecords >= RecordsFor(First + Count, DoublesPerRecord);
}

int64_t TMatFileReader::LayerStart(int32_t Layer, int32_t TSlot) const {
  if (MatFileCellCount(FHeader) < 0 || FHeader.NumX < 1 || FHeader.NumY < 1) return -1;
  const int32_t layers = std::max(FHeader.NumZ, 1);
  if (Layer < 1 || Layer > layers || TSlot < 1 || TSlot > std::max(FHeader.NumT, 1)) return -1;
  // Within the sound cell count, so no product below overflows.
  const int64_t layerCells = static_cast<int64_t>(FHeader.NumX) * FHeader.NumY;
  // Example: NumX 3, NumY 2, NumZ 4, Layer 2, TSlot 3 give 6 * (2*4 + 1) = 54, which matches the
  // file's element formula.
  const int64_t first = layerCells * ((static_cast<int64_t>(TSlot) - 1) * layers + (Layer - 1));
  return HoldsElements(first, layerCells) ? first : -1;
}

void TMatFileReader::Seek(int64_t Element) {
  // Otherwise truncating division would send small negative elements to record 1.
  if (Element < 0) throw plat::EInOutError("Negative seek", 131);
  // Record 0 is the header, so element 1000 lies in record 2 at position 488.
  plat::Seek(FFile, 1 + Element / DoublesPerRecord);
  plat::Read(FFile, FRecord);
  FPos = static_cast<int32_t>(Element % DoublesPerRecord);
}

double TMatFileReader::NextDouble() {
  if (FPos >= DoublesPerRecord) {
    plat::Read(FFile, FRecord);
    FPos = 0;
  }
  // Eight little-endian bytes are reinterpreted bit for bit as a Double.
  const uint64_t bits = GetLE(FRecord.Bytes.data() + 8 * static_cast<size_t>(FPos), 8);
  ++FPos;
  return std::bit_cast<double>(bits);
}

// ---- Writer -----------------------------------------------------------------------------------

TMatFileWriter::TMatFileWriter(const std::string& FName, const TMatFileHeader& Header)
    : FName(FName), FAnnounced(MatFileCellCount(Header)) {
  // The cell count is computed in the initialiser list, so invalid counts raise before any file is
  // touched.
  if (FAnnounced < 0)
    throw EQELMatrixError("Matrix file \"" + FName + "\": the header's counts " + std::to_string(Header.NumX) + ", " +
                          std::to_string(Header.NumY) + ", " + std::to_string(Header.NumZ) + ", " +
                          std::to_string(Header.NumT) + " give no number of cells; nothing was saved");
  plat::AssignFile(FFile, FName);
  plat::Rewrite(FFile);
  // FOpen is set only after Rewrite succeeds, so the destructor never closes a file that was not
  // made.
  FOpen = true;
  plat::Write(FFile, EncodeHeader(Header));
}

TMatFileWriter::~TMatFileWriter() {
  if (!FOpen) return;
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor must not raise; Close reports the failure to callers who ask.
  }
}

void TMatFileWriter::PutBytes(uint64_t Bits, int Count) {
  // FWritten counts values, not bytes. A full record is flushed only when the next value does not
  // fit, so the 513th Double triggers the write of the first record.
  ++FWritten;
  if (FUsed + Count > MatFileRecordSize) {
    plat::Write(FFile, FRecord);
    // A fresh record keeps the unused tail of the last record at 0.
    FRecord = TMatFileRecord{};
    FUsed = 0;
  }
  PutLE(FRecord.Bytes.data() + FUsed, Bits, Count);
  FUsed += Count;
}

void TMatFileWriter::PutDouble(double Value) { PutBytes(std::bit_cast<uint64_t>(Value), 8); }

void TMatFileWriter::PutInteger(int32_t Value) { PutBytes(static_cast<uint32_t>(Value), 4); }

void TMatFileWriter::Close() {
  if (!FOpen) return;
  // Clearing FOpen first stops the destructor from retrying after Close has raised.
  FOpen = false;
  if (FWritten != FAnnounced) {
    // A file short of its cells fails its own header check; one beyond them holds cells no
    // reader looks for. Neither replaces the old file.
    FFile.F.Replacement.SetFailed();
    try {
      plat::CloseFile(FFile);
    } catch (const plat::EInOutError&) {
      // The dropped file's own report; the one below says why.
    }
    throw EQELMatrixError("Matrix file \"" + FName + "\": the header announces " + std::to_string(FAnnounced) +
                          " cells but " + std::to_string(FWritten) + " were written; nothing was saved");
  }
  // FUsed is 0 only when nothing was put, so a matrix of 0 cells gets just the header record.
  if (FUsed > 0) plat::Write(FFile, FRecord);
  plat::CloseFile(FFile);
}

// ---- Layer readers ------------------------------------------------------------------------------

namespace {

// Reads the layer starting at element First (rows outer, columns inner) into a new array.
TDouble2DArray ReadLayerCells(TMatFileReader& Reader, int64_t First) {
  const TMatFileHeader& h = Reader.Header();
  // The outer index is the column, so the array is NumX arrays of NumY.
  TDouble2DArray layer(static_cast<size_t>(h.NumX), TDoubleArray(static_cast<size_t>(h.NumY)));
  Reader.Seek(First);
  for (int32_t y = 0; y < h.NumY; ++y)
    for (int32_t x = 0; x < h.NumX; ++x) layer[x][y] = Reader.NextDouble();
  return layer;
}

// A count of 0 makes every index outside, so a header with NumZ or NumT of 0 is rejected here.
bool Outside(int32_t Index, int32_t Count) { return Index < 1 || Index > Count; }

}  // namespace

int32_t Read4DLayer(const std::string& FName, int32_t Layer, int32_t TSlot, TDouble2DArray& Data) {
  try {
    TMatFileReader reader(FName);
    const TMatFileHeader& h = reader.Header();
    int32_t status = 0;
    if (Outside(TSlot, h.NumT)) status = -1;
    // When both are outside, the layer's -2 replaces the slot's -1.
    if (Outside(Layer, h.NumZ)) status = -2;
    if (status != 0) return status;
    const int64_t first = reader.LayerStart(Layer, TSlot);
    if (first < 0) return -3;
    // Data is replaced only after the whole layer has been read, so a failure leaves it as it was.
    Data = ReadLayerCells(reader, first);
    return 0;
  } catch (const std::exception&) {
    // Any failure to open, seek or read ends here as -3.
    return -3;
  }
}

int32_t Read4DLayerAndAccumulate(const std::string& FName, int32_t Layer, int32_t TSlot, TDouble2DArray& Data) {
  try {
    TMatFileReader reader(FName);
    const TMatFileHeader& h = reader.Header();
    int32_t status = 0;
    if (Outside(Layer, h.NumZ)) status = -1;
    if (Outside(TSlot, h.NumT)) status = -2;
    // Every sub-array, not only the first: the sum below writes each of them.
    const bool shapeFits = static_cast<int64_t>(Data.size()) == h.NumX &&
                           std::all_of(Data.begin(), Data.end(), [&](const TDoubleArray& column) {
                             return static_cast<int64_t>(column.size()) == h.NumY;
                           });
    // A shape mismatch replaces any earlier status.
    if (!shapeFits) status = -3;
    if (status != 0) return status;
    const int64_t first = reader.LayerStart(Layer, TSlot);
    if (first < 0) return -4;
    // The layer is read in full before any addition, so a read failure leaves Data untouched.
    const TDouble2DArray layer = ReadLayerCells(reader, first);
    for (size_t x = 0; x < layer.size(); ++x)
      for (size_t y = 0; y < layer[x].size(); ++y) Data[x][y] += layer[x][y];
    return 0;
  } catch (const std::exception&) {
    return -4;
  }
}

}  // namespace Qel_matrix
