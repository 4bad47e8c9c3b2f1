// TStringArray: a rectangular table of short strings (at most 255 characters each) packed
// into pools of 32768 bytes, with one attribute byte per row and per column and a sort
// index through which every row access goes, so that a table can be shown sorted without
// moving its contents.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// May change the one key text that the string table is about to compare: OutString
// arrives holding InString.
using TBeforeSortExchgEvent =
    std::function<void(plat::TObject* Sender, const std::string& InString, std::string& OutString)>;

// The bytes of one string pool.
using TStringPool = std::array<uint8_t, 32768>;

// Columns run from 0 to NrOfColumns (column 0 is an ordinary column that bulk operations
// include unless said otherwise; column attributes exist for 1..NrOfColumns only). Row
// indexes given to the public operations are display rows 1..NrOfRows, which the sort
// index maps to stored rows. Both counts are always at least 1. Indexes outside their
// bounds are ignored by writers and read as the empty text, 0 or -1; nothing raises for
// them.
//
// Space of a replaced string is only reclaimed by GarbageCollection and Clear. The table
// stores any number of strings: the pool count is limited by memory alone.
class TStringArray : public plat::TComponent {
 public:
  // One column (columns 0 and 1), one row, AllocRowsBy 10, one empty pool. Raises
  // EQELDStructError "Class TStringArray: failed to initialize (out of memory)" when the
  // storage cannot be had.
  explicit TStringArray(plat::TComponent* AOwner = nullptr);
  ~TStringArray() override;

  plat::String ClassName() const override { return "TStringArray"; }

  // From another TStringArray: counts, step, pools, cells, sort index, attributes and the
  // three handlers; fires nothing. Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // ---- Counts and allocation ----

  // Rows are allocated in steps of this many; a step below 1 counts as 1. Takes effect at
  // the next reallocation.
  int32_t AllocRowsBy() const { return FAllocRowsBy; }
  void SetAllocRowsBy(int32_t v);

  int32_t NrOfColumns() const { return FNCol; }
  void SetNrOfColumns(int32_t Nc) { SetNrCols(Nc); }
  // Resize(Nc, NrOfRows).
  void SetNrCols(int32_t Nc);

  int32_t NrOfRows() const { return FNRow; }
  void SetNrOfRows(int32_t Nr) { SetNrRows(Nr); }
  // Resize(NrOfColumns, Nr).
  void SetNrRows(int32_t Nr);

  // The number of string pools.
  int32_t NumBuffers() const { return static_cast<int32_t>(FStgPool.size()); }

  // New counts, keeping the cells that remain; rows and columns that come into use are
  // empty with attribute 0, and a pending sort is dropped. True and no event when both
  // counts are the current ones; False, nothing changed and no event, for a count of 0 or
  // less; False with the counts unchanged when the storage cannot be had. Fires OnChange
  // otherwise.
  bool Resize(int32_t Nc, int32_t Nr);

  // ---- Cells ----

  // Text of column c (0..NrOfColumns) in display row r; empty outside.
  std::string Elem(int32_t c, int32_t r) const { return GetString(c, r); }
  void SetElem(int32_t c, int32_t r, const std::string& s) { SetString(c, r, s); }
  std::string GetString(int32_t c, int32_t r) const;
  // Stores s (cut to 255 characters) in the cell, in place when the old text is at least
  // as long, else at the first pool with room (a new pool when none has). Fires OnChange.
  // A new pool that cannot be had raises plat::EOutOfMemory with the table unchanged.
  void SetString(int32_t c, int32_t r, const std::string& s);

  // The cell's text without surrounding blanks, "," read as ".", as a decimal number with
  // an optional exponent; 0 for the empty text (and outside the table). Any other text
  // raises EQELDStructError "Class TStringArray: invalid numeric string: [c,r]: text".
  double AsNumber(int32_t c, int32_t r) const { return GetAsNumber(c, r); }
  double GetAsNumber(int32_t c, int32_t r) const;
  // GetAsNumber clamped into -2147483647..2147483647 and rounded half to even.
  int32_t AsInteger(int32_t c, int32_t r) const { return GetAsInteger(c, r); }
  int32_t GetAsInteger(int32_t c, int32_t r) const;

  // Attribute of the stored row shown at display row r (1..NrOfRows); 0 outside. The
  // writer fires OnChange.
  uint8_t RowAttrib(int32_t r) const { return GetRowAttrib(r); }
  uint8_t GetRowAttrib(int32_t r) const;
  void SetRowAttrib(int32_t r, uint8_t b);

  // Attribute of column c (1..NrOfColumns; column 0 has none and reads 0). The writer
  // fires OnChange.
  uint8_t ColAttrib(int32_t c) const { return GetColAttrib(c); }
  uint8_t GetColAttrib(int32_t c) const;
  void SetColAttrib(int32_t c, uint8_t b);

  // The stored row shown at display row ix (1..NrOfRows); -1 outside.
  int32_t SortOrder(int32_t ix) const { return GetSortOrder(ix); }
  int32_t GetSortOrder(int32_t ix) const;
  // Shows stored row `position` at display row ix (both 1..NrOfRows). No event; keeping
  // the index a permutation is the caller's duty.
  void SetSortOrder(int32_t ix, int32_t position);

  // ---- Sorting ----

  // Comb sort of the sort index by the texts of column Col (lower-cased A-Z, ordinal byte
  // order) and, for equal keys and ColSec > 0, of column ColSec. Each key passes through
  // BeforeSortExchange first. Reports 0, the estimated progress after each pass and 100 to
  // OnPercentDone; fires OnChange once when there is more than one row. Starts from the
  // order shown.
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  // Sort index back to identity; fires OnChange.
  void UnSort();
  // Makes the shown order the stored order: stored row i takes the cells and attribute of
  // the stored row shown at i. No event.
  void CommitSorting();
  // OutString := InString, then OnBeforeSortExchange when assigned.
  void BeforeSortExchange(const std::string& InString, std::string& OutString);

  // ---- Bulk operations ----

  // Empties every cell, resets the sort index and all attributes, keeps only the first
  // pool (emptied). The counts stay. No event.
  void Clear();
  // An empty s clears; otherwise SetString of s into every cell.
  void Fill(const std::string& s);
  // Compacts every pool. No event.
  void GarbageCollection();

  // True when column ACol holds only empty or all-blank texts (and outside the table).
  bool ColumnEmpty(int32_t ACol) const;
  // True when columns 1..NrOfColumns of display row ARow hold only empty or all-blank
  // texts (and outside the table); column 0 is not looked at.
  bool RowEmpty(int32_t ARow) const;

  // ---- Searching ----

  // The first cell, row by row then column by column, whose text contains FindStr
  // (case-blind A-Z unless MatchCase; an empty FindStr is contained in nothing). ColLow or
  // ColHigh of -1 select all columns, RowLow and RowHigh both -1 all rows; bounds are
  // clamped and swapped when reversed. True with Col and row set on a hit; False leaves
  // them.
  bool FindCell(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                int32_t RowHigh, int32_t& Col, int32_t& row) const;
  // As FindCell, for a cell equal to FindStr (an empty FindStr finds an empty cell).
  bool FindCellExact(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                     int32_t RowHigh, int32_t& Col, int32_t& row) const;
  // The worker of both: Exact selects equality.
  bool FindCellIntern(const std::string& FindStr, bool MatchCase, int32_t ColLow, int32_t ColHigh, int32_t RowLow,
                      int32_t RowHigh, int32_t& Col, int32_t& row, bool Exact) const;
  // Binary search for FindStr in column ColIx, sorted in the shown order (ascending or
  // not); on a hit, row is the first of the run of equal texts (which may begin above
  // RowLow). Without a hit row holds the last row compared.
  bool FindCellInSortedColumn(const std::string& FindStr, bool MatchCase, int32_t ColIx, int32_t RowLow,
                              int32_t RowHigh, bool ColIsAscending, int32_t& row) const;

  // ---- Rows and columns ----

  // Appends a row; returns the new NrOfRows.
  int32_t AddRow();
  // Inserts an empty row at the stored row shown at r, moving the stored rows from there
  // down. The rows then appear in stored order except the new one, which appears at r.
  void InsertRow(int32_t r);
  // Removes the stored row shown at r; the remaining rows appear in stored order. A
  // one-row table keeps its row, emptied.
  void RemoveRow(int32_t r);
  // Texts and attribute of display row Source written to display row Target.
  void CopyRow(int32_t Source, int32_t Target);
  // Inserts an empty column c (1..NrOfColumns), moving columns c.. one to the right.
  void InsertColumn(int32_t c);
  // Removes column c (1..NrOfColumns); a one-column table keeps column 1, emptied.
  void RemoveColumn(int32_t c);

  // Calls OnChange(this) when assigned.
  void Changed();

  plat::TNotifyEvent OnChange;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  TBeforeSortExchgEvent OnBeforeSortExchange;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  // A cell word: 0 for a cell that holds nothing, else the 1-based pool number in the high
  // 32 bits and the 1-based position of the string's length byte in the low 32 bits.
  using TCellWord = uint64_t;

  TCellWord& Word(int32_t c, int32_t storedRow) {
    return FPoiArray[static_cast<size_t>(c) * static_cast<size_t>(FRAllocated) + static_cast<size_t>(storedRow - 1)];
  }
  TCellWord Word(int32_t c, int32_t storedRow) const {
    return FPoiArray[static_cast<size_t>(c) * static_cast<size_t>(FRAllocated) + static_cast<size_t>(storedRow - 1)];
  }
  QEL_HIDDEN std::string_view CellText(TCellWord w) const;
  QEL_HIDDEN std::string_view StoredText(int32_t c, int32_t storedRow) const;
  bool ValidCell(int32_t c, int32_t r) const { return c >= 0 && c <= FNCol && r >= 1 && r <= FNRow; }
  // A fresh place for the text (first fit, a new pool when none has room).
  QEL_HIDDEN TCellWord Place(std::string_view s);
  QEL_HIDDEN void ResetSortIndex();
  QEL_HIDDEN void ResetFitHints();
  [[noreturn]] QEL_HIDDEN void NumericError(int32_t c, int32_t r, std::string_view text) const;

  int32_t FNCol = 1;
  int32_t FNRow = 1;
  int32_t FAllocRowsBy = 10;
  int32_t FRAllocated = 0;
  std::vector<int32_t> FFirstFree;                     // per pool
  std::vector<TCellWord> FPoiArray;                    // FNCol + 1 columns of FRAllocated words
  std::vector<int32_t> FSortIx;                        // FRAllocated entries
  std::vector<std::unique_ptr<TStringPool>> FStgPool;  // pools never move in memory
  std::vector<uint8_t> FRowAttrib;                     // FRAllocated entries, by stored row
  std::vector<uint8_t> FColAttrib;                     // FNCol entries
  // Per text length: no pool below this index has room for such a text. Free space only
  // shrinks between GarbageCollection and Clear, so first fit never rescans full pools.
  std::array<int32_t, 256> FFitHint{};
};

}  // namespace Qel_dstruct

QEL_API_END
