// TDataTable: the long form (one row per cell) and the fingerprints of headers and states.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/Qel_datatable/internal/detail.h"
#include "qelnumerics/Qel_math1.h"

using namespace plat;
using namespace Qel_datatable::internal;

namespace Qel_datatable {

// ---- Long form -------------------------------------------------------------------------

void TDataTable::Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers) {
  const int32_t nCols = FNrOfCols;
  const int32_t nRows = FNrOfRows;
  const int64_t nCells = int64_t{nCols} * nRows;
  // No table of that many rows can be held: refuse before anything changes.
  if (nCells > std::numeric_limits<int32_t>::max()) RaiseOutOfMemory();
  RunThenClose(
      [&] {
        const TSilencedTableEvents quiet(*this);
        const TMScaleType level = FindHighestMLevel(0, 0);
        const auto copy = std::make_unique<TDataTable>();
        copy->CopyContentsFrom(this);

        const int32_t q = 1 + (ColHeadsAsVar ? 1 : 0) + (IncludeColRowNumbers ? 2 : 0);
        Resize(q, static_cast<int32_t>(nCells));
        if (ColHeadsAsVar) {
          ClearNominalIDs(1);
          for (int32_t c = 1; c <= nCols; ++c) AddNominalID(1, std::to_string(c) + ":" + copy->ColName(c));
          SetColName(1, "(column)");
        }
        if (IncludeColRowNumbers) {
          // Plain numbers: whatever scale and identifiers the resize left there would
          // label the indexes.
          for (int32_t k = q - 2; k <= q - 1; ++k) {
            SetMScaleType(k, stInterval);
            ClearNominalIDs(k);
          }
          SetColName(q - 2, "(col. index)");
          SetColName(q - 1, "(row index)");
        }
        SetColName(q, "(data)");
        SetMScaleType(q, level);

        int32_t n = 0;
        for (int32_t c = 1; c <= nCols; ++c)
          for (int32_t r = 1; r <= nRows; ++r) {
            ++n;
            if (ColHeadsAsVar) SetElem(1, n, c);
            if (IncludeColRowNumbers) {
              SetElem(q - 2, n, c);
              SetElem(q - 1, n, r);
            }
            SetElem(q, n, copy->Elem(c, r));
            SetRowName(n, copy->RowName(r));
            SetRowAttrib(n, copy->RowAttrib(r));
            // The index cells are plain numbers; the cell's own state goes with its value.
            for (int32_t k = 1; k < q; ++k) SetCellState(k, n, 0);
            SetCellState(q, n, copy->CellState(c, r));
          }
      },
      [&] {
        ChangedData();
        ChangedCellStates();
        ChangedSetup();
        ChangedNames();
        ChangedAttrib();
      });
}

// ---- Fingerprints ----------------------------------------------------------------------

namespace {

// Eight CRC-32 registers; an item at position p (1-based) advances lane p mod 8.
class TLaneCRC {
 public:
  TLaneCRC() { FLanes.fill(-1); }

  void Add(int64_t Position, uint8_t Byte) {
    int32_t& lane = FLanes[static_cast<size_t>(Position % 8)];
    lane = Qel_dstruct::CalcNextCRC32(Byte, lane);
  }
  // Byte i of the text at position i.
  void AddText(const std::string& Text) {
    for (size_t i = 0; i < Text.size(); ++i) Add(static_cast<int64_t>(i) + 1, static_cast<uint8_t>(Text[i]));
  }

  std::string Text() const {
    std::string result;
    result.reserve(64);
    for (int32_t lane : FLanes) result += Qel_math1::Hex(~lane, 8);
    return result;
  }

 private:
  std::array<int32_t, 8> FLanes;
};

uint8_t LowByte(int32_t Value) { return static_cast<uint8_t>(static_cast<uint32_t>(Value) & 0xFF); }

}  // namespace

std::string TDataTable::CRCofNamesAndAttributes() const {
  TLaneCRC crc;
  crc.AddText(FComment);
  for (const auto& name : FColName) crc.AddText(name);
  for (int32_t c = 1; c <= FNrOfCols; ++c) crc.Add(c, LowByte(FColAtt[static_cast<size_t>(c - 1)]));
  for (const auto& name : FRowName) crc.AddText(name);
  for (int32_t r = 1; r <= FNrOfRows; ++r) crc.Add(r, LowByte(FRowAtt[static_cast<size_t>(r - 1)]));
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    crc.Add(c, static_cast<uint8_t>(FVType[static_cast<size_t>(c - 1)].MScaleType));
  for (const auto& vtype : FVType)
    for (const auto& id : vtype.IDs) crc.AddText(id);
  return crc.Text();
}

std::string TDataTable::CRCofCellStates() const {
  TLaneCRC crc;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    for (int32_t r = 1; r <= FNrOfRows; ++r) crc.Add(r, FCState[CellIndex(c, r)]);
  return crc.Text();
}

}  // namespace Qel_datatable
