// TRLData: the data store of a report list. The cells live in a TStringArray that the
// store owns (the public field Strings); the store adds check marks kept in the first
// character of a cell, per-column names, formats and check modes, default values derived
// from the column formats, and the last sort settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcontrols/Qel_replist/Qel_replist_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_replist {

class TReportListView;

// Rows are 1..NrOfRows in the order shown (every row access goes through the cell table's
// sort index), columns 1..NrOfColumns; the cell routines also accept column 0, a plain
// column that is never named, formatted or checked. The cell table always has at least
// one row and one column. Indexes outside the table are ignored by writers and read as
// the empty text, false, 0 or cmNone.
//
// Row attribute bits: $80 selected, $40 disabled. Column attribute bit: $80 selected.
//
// In a column whose check mode is cmBox or cmRadio the first character of a non-empty cell
// is its check mark ("X" written for checked, a blank for unchecked; any other non-blank
// counts as checked) and the visible text starts at the second character.
//
// Column format: "[" ["#"] kind [":" count] "]" ["[" width "]"] default, kind one of
// c (choice, free text), l (choice from a list), d (date, the date format follows the
// letter), e f h i (numbers), s (text); "#" makes the column read-only in the row editor.
// The default is the choice list "a|b|c", "rix" n (the row number with n decimals or
// digits), "$pwd$" n (a made-up password of n characters) or literal text. A format
// without "]" is kind s with the whole text as its default.
class TRLData : public plat::TComponent {
 public:
  static constexpr uint8_t RowSelected = 0x80;
  static constexpr uint8_t RowDisabled = 0x40;
  static constexpr uint8_t ColSelected = 0x80;

  // One column named "C-1", no rows, unsorted, common header "QEL Report Listview".
  explicit TRLData(plat::TComponent* AOwner = nullptr);
  ~TRLData() override;

  plat::String ClassName() const override { return "TRLData"; }

  // From another TRLData: the whole content, the shown order and the attributes included,
  // and its OnBeforeSortExchange. The copy is complete before anything is replaced, so a
  // failure leaves this store as it was; assigning a store to itself changes nothing.
  // Other sources go to the platform's Assign.
  void Assign(plat::TPersistent* Source) override;

  // ---- Texts and settings ----
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { FComment = Value; }
  const std::string& CommonHeader() const { return FCommonHeader; }
  void SetCommonHeader(const std::string& Value) { FCommonHeader = Value; }
  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }
  // The last primary sort column (-1 when unsorted) and direction (true = ascending).
  int32_t LastSortColumn() const { return FSortColumn; }
  bool LastSortOrder() const { return FSortOrder; }

  // ---- Size ----
  int32_t NrOfColumns() const { return FNrOfCols; }
  // Values below 1 count as 1. New columns c get the name "C-c", an empty format and
  // cmNone. Raises EQELRLDataError "... not enough memory on heap" when the column arrays
  // cannot grow, plat::EOutOfMemory when the cell table cannot (the count then stays).
  void SetNrOfColumns(int32_t Value);
  int32_t NrOfRows() const { return FNrOfRows; }
  // Negative values count as 0. With 0 rows the cell table keeps one row, fully cleared
  // (every column, its attribute byte and its marks), so that rows added later are empty.
  void SetNrOfRows(int32_t Value);

  // ---- Cells ----
  // The visible text (without the check mark in a check column).
  std::string Elem(int32_t ACol, int32_t ARow) const { return GetElem(ACol, ARow); }
  std::string GetElem(int32_t ACol, int32_t ARow) const;
  // Replaces the visible text; a check column keeps the cell's mark (a blank for an empty
  // cell). Cells hold at most 255 characters, the mark included.
  void SetElem(int32_t ACol, int32_t ARow, const std::string& Value);

  bool ElemChecked(int32_t ACol, int32_t ARow) const { return GetElemChecked(ACol, ARow); }
  bool GetElemChecked(int32_t ACol, int32_t ARow) const;
  // Only in a check column; in a cmRadio column every other mark is cleared first.
  void SetElemChecked(int32_t ACol, int32_t ARow, bool Value);

  // The visible text without surrounding blanks, "," read as ".", as a number; 0 when
  // empty. Raises Qel_dstruct::EQELDStructError "Class TRLData: invalid numeric string:
  // [c,r]: <raw cell>" for any other text.
  double AsNumber(int32_t ACol, int32_t ARow) const { return GetAsNumber(ACol, ARow); }
  double GetAsNumber(int32_t ACol, int32_t ARow) const;

  // The default value that the column's format gives for row ARow ("$pwd$" defaults are
  // made up anew at each call).
  std::string DefaultValue(int32_t ACol, int32_t ARow) const { return GetCellDefaultValue(ACol, ARow); }
  std::string GetCellDefaultValue(int32_t ACol, int32_t ARow) const;

  // Writes s into every cell of rows 1..NrOfRows, columns 1..NrOfColumns; check columns
  // keep their marks as "X" or a blank.
  void Fill(const std::string& s);
  // Empties every cell (sort index and attribute bytes reset) and gives every column its
  // default name, an empty format and cmNone; counts and sort settings stay.
  void Clear();
  // Cells of columns 0..NrOfColumns and the row attribute of row Source written to Target.
  void CopyRow(int32_t Source, int32_t Target);

  // ---- Columns ----
  std::string Header(int32_t ColNr) const { return GetColName(ColNr); }
  void SetHeader(int32_t ColNr, const std::string& Value) { SetColName(ColNr, Value); }
  std::string GetColName(int32_t ColNr) const;
  void SetColName(int32_t ColNr, const std::string& Value);

  std::string ColumnFormat(int32_t ColNr) const { return GetColumnFormat(ColNr); }
  std::string GetColumnFormat(int32_t ColNr) const;
  void SetColumnFormat(int32_t ColNr, const std::string& Value);

  TCheckMode ColumnCheckMode(int32_t ColNr) const { return GetColCheckMode(ColNr); }
  void SetColumnCheckMode(int32_t ColNr, TCheckMode Value) { SetColCheckMode(ColNr, Value); }
  TCheckMode GetColCheckMode(int32_t ColNr) const;
  // Rewrites the column's cells for the new mode (a blank mark put in front, or the mark
  // taken off; cmBox to cmRadio clears all marks) without firing the table's OnChange.
  void SetColCheckMode(int32_t ColNr, TCheckMode Value);

  bool IsCheckedColumn(int32_t ColNr) const { return GetCheckedCol(ColNr); }
  void SetIsCheckedColumn(int32_t ColNr, bool Value) { SetCheckedCol(ColNr, Value); }
  bool GetCheckedCol(int32_t ColNr) const;
  void SetCheckedCol(int32_t ColNr, bool Value);

  // The highest-numbered column whose name equals Head (or contains it, PartialMatch)
  // without regard to case; -1 when none.
  int32_t ColumnIndex(const std::string& Head, bool PartialMatch) const;
  // Inserts an empty, unnamed column before column c (1..NrOfColumns).
  void InsertColumn(int32_t c);
  // Removes column c (1..NrOfColumns) after making the sort order permanent; the last
  // column is emptied instead and NrOfColumns becomes 0.
  void RemoveColumn(int32_t c);

  // ---- Rows ----
  // Both make the sort order permanent first.
  void InsertRow(int32_t r);
  void RemoveRow(int32_t r);
  // Removes every row whose visible texts are all empty (columns 0..NrOfColumns).
  void RemoveEmptyRows();

  // ---- Check marks of a column (1..NrOfColumns) ----
  // Sets or clears every mark of a cmBox column; a cmRadio column can only be cleared.
  void SetAllCheckmarksOfCol(int32_t Column, bool Checked);
  // Flips every mark of a cmBox column.
  void InvertAllCheckmarksOfCol(int32_t Column);
  int32_t CountCheckedElemsInCol(int32_t Column) const;
  int32_t CountCheckedElemsInRow(int32_t Row) const;
  // The lowest checked row of the column, the lowest checked column of the row; 0 when none.
  int32_t FirstCheckedElemInCol(int32_t ColNr) const;
  int32_t FirstCheckedElemInRow(int32_t RowNr) const;

  // ---- Sorting ----
  // Sorts the shown order by column Col, ColSec breaking ties, and remembers the settings.
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  // Back to the stored order; the sort columns become -1, the direction stays.
  void UnSort();
  // The handler that the store puts on its table's OnBeforeSortExchange: forwards to
  // OnBeforeSortExchange with the store as sender.
  void BeforeSortExchange(plat::TObject* Sender, const std::string& InString, std::string& OutString);
  // Forwards to OnBeforeHTMLExport with the store as sender.
  void BeforeHTMLExport(std::string& Text, int32_t Col, int32_t Row);

  // ---- Clipboard ----
  // Columns LeftCol..RightCol of rows TopRow..BottomRow as text on the clipboard: the
  // visible texts, TAB-separated (UseTabs) or each padded to its column's widest raw cell
  // (or name) plus one; every line ends with a line feed; AddHeader puts the column names
  // and an empty line in front.
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       bool UseTabs) const;
  // The same with Separator between the fields (never fixed-width).
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const std::string& Separator) const;
  // Keeps a literal separator from converting to bool.
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const char* Separator) const {
    CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, std::string(Separator));
  }

  // ---- Events ----
  Qel_dstruct::TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  // Never fired by the store; the owning grid keeps its progress forwarder here.
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;

  // The cell table, owned.
  std::unique_ptr<Qel_dstruct::TStringArray> Strings;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  friend class TReportListView;

  // Routes the table's before-sort-exchange event to a store; its type tells the store's
  // own routing apart from a handler that someone else put on the table.
  struct TSortExchangeRouter {
    TRLData* Store;
    void operator()(plat::TObject* Sender, const std::string& InString, std::string& OutString) const {
      Store->BeforeSortExchange(Sender, InString, OutString);
    }
  };

  bool IsCheckCol(int32_t c) const { return GetColCheckMode(c) != cmNone; }
  bool InCells(int32_t c, int32_t r) const { return c >= 0 && c <= FNrOfCols && r >= 1 && r <= FNrOfRows; }
  // The raw text of a cell (mark included); empty outside the store.
  std::string RawCell(int32_t c, int32_t r) const;
  QEL_HIDDEN void SetAllCheckmarksOfColIntern(int32_t Column, bool Checked, bool AffectEnabledRowsOnly);
  QEL_HIDDEN void InvertAllCheckmarksOfColIntern(int32_t Column, bool AffectEnabledRowsOnly);
  QEL_HIDDEN std::string BuildClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                            bool AddHeader, bool FixedWidth, const std::string& Separator) const;

  std::string FComment;
  std::vector<TNameStrType> FColName;        // entry c-1 for column c
  std::vector<TColFmtString> FColumnFormat;  // entry c-1 for column c
  std::string FCommonHeader = "QEL Report Listview";
  std::vector<TCheckMode> FColButMode;  // entry c-1 for column c
  int32_t FNrOfCols = 1;
  int32_t FNrOfRows = 0;
  int32_t FSortColumn = -1;
  int32_t FSortColumnSec = -1;
  bool FSortOrder = true;
  std::string FDataID;
  // Direction of the grid's next header-click sort, flipped before each.
  bool FSortToggle = true;
};

}  // namespace Qel_replist

QEL_API_END
