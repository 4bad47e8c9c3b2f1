// TRLData: construction, size, cells, columns, rows, sorting and copying.
#include <algorithm>
#include <new>
#include <utility>

#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_replist {

using Qel_dstruct::TStringArray;

namespace {

// Gives "C-1", "C-2" and so on, matching the 1-based column numbers.
std::string DefaultColName(int32_t c) { return "C-" + std::to_string(c); }

// Keeps a table's change event detached while a routine rewrites many cells.
class TChangeEventPause {
 public:
  // The handler is moved out and restored in the destructor, so it comes back even when the
  // rewrite throws. Copying is deleted so that it is restored exactly once.
  explicit TChangeEventPause(TStringArray& table) : FTable(table), FSaved(std::move(table.OnChange)) {
    FTable.OnChange = nullptr;
  }
  ~TChangeEventPause() { FTable.OnChange = std::move(FSaved); }
  TChangeEventPause(const TChangeEventPause&) = delete;
  TChangeEventPause& operator=(const TChangeEventPause&) = delete;

 private:
  TStringArray& FTable;
  plat::TNotifyEvent FSaved;
};

}  // namespace

TRLData::TRLData(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  // The table always keeps at least one row and one column, even when the store reports zero rows;
  // SetNrOfRows and RemoveRow keep to this. The per-column vectors start with one entry to match.
  Strings = std::make_unique<TStringArray>(nullptr);
  Strings->SetAllocRowsBy(10);
  Strings->Resize(1, 1);
  Strings->Clear();
  try {
    FColName.assign(1, DefaultColName(1));
    FColumnFormat.assign(1, std::string());
    FColButMode.assign(1, cmNone);
  } catch (const std::bad_alloc&) {
    throw EQELRLDataError(Qel_qelbase::ComponentMessage(this, "failed to initialize (out of memory)"));
  }
  // Sort exchanges of the table are routed back to this store through the router. Sort and Assign
  // recognise this router by its Store.
  Strings->OnBeforeSortExchange = TSortExchangeRouter{this};
}

TRLData::~TRLData() = default;

// ---- Size ---------------------------------------------------------------------------------

void TRLData::SetNrOfColumns(int32_t Value) {
  // At least one column is kept. A failed Resize is an error only when the column count did not
  // reach Value, and the table always keeps at least one row.
  Value = std::max(Value, 1);
  const int32_t oldCount = FNrOfCols;
  if (!Strings->Resize(Value, std::max(FNrOfRows, 1))) {
    if (Strings->NrOfColumns() != Value) throw plat::EOutOfMemory("Out of memory");
  }
  FNrOfCols = Value;
  try {
    FColName.resize(static_cast<size_t>(Value));
    FColumnFormat.resize(static_cast<size_t>(Value));
    FColButMode.resize(static_cast<size_t>(Value), cmNone);
  } catch (const std::bad_alloc&) {
    throw EQELRLDataError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  // Only new columns get defaults, so going from 3 to 5 columns adds "C-4" and "C-5" while the
  // first three keep their names, formats and modes.
  for (int32_t c = oldCount + 1; c <= Value; ++c) {
    const auto i = static_cast<size_t>(c - 1);
    FColName[i] = DefaultColName(c);
    FColumnFormat[i].clear();
    FColButMode[i] = cmNone;
  }
}

void TRLData::SetNrOfRows(int32_t Value) {
  Value = std::max(Value, 0);
  // The table keeps one row even for zero rows. When the store has no columns, the table's own
  // column count is kept.
  if (!Strings->Resize(FNrOfCols < 1 ? Strings->NrOfColumns() : FNrOfCols, std::max(Value, 1))) {
    if (Strings->NrOfRows() != std::max(Value, 1)) throw plat::EOutOfMemory("Out of memory");
  }
  if (Value == 0) {
    // The one row kept must come back empty when rows are added again: cells of every
    // column (0 and the marks included) and the row's attribute byte.
    for (int32_t c = 0; c <= Strings->NrOfColumns(); ++c) Strings->SetElem(c, 1, std::string());
    Strings->SetRowAttrib(1, 0);
  }
  FNrOfRows = Value;
}

// ---- Cells --------------------------------------------------------------------------------

std::string TRLData::RawCell(int32_t c, int32_t r) const { return InCells(c, r) ? Strings->Elem(c, r) : std::string(); }

std::string TRLData::GetElem(int32_t ACol, int32_t ARow) const {
  if (!InCells(ACol, ARow)) return std::string();
  std::string s = Strings->Elem(ACol, ARow);
  if (IsCheckCol(ACol) && !s.empty()) s.erase(0, 1);
  return s;
}

// A check cell keeps its current mark (a blank when the cell was empty), and Value becomes the
// text after it.
void TRLData::SetElem(int32_t ACol, int32_t ARow, const std::string& Value) {
  if (!InCells(ACol, ARow)) return;
  if (IsCheckCol(ACol)) {
    const std::string raw = Strings->Elem(ACol, ARow);
    Strings->SetElem(ACol, ARow, (raw.empty() ? ' ' : raw[0]) + Value);
  } else {
    Strings->SetElem(ACol, ARow, Value);
  }
}

bool TRLData::GetElemChecked(int32_t ACol, int32_t ARow) const {
  if (!InCells(ACol, ARow) || !IsCheckCol(ACol)) return false;
  const std::string raw = Strings->Elem(ACol, ARow);
  // Any first character other than a blank counts as checked, not only "X"; an empty cell is
  // unchecked.
  return !raw.empty() && raw[0] != ' ';
}

namespace {
// The raw cell with its mark set: "X" or a blank in front of an empty cell.
std::string Marked(std::string raw, bool checked) {
  // For example, Marked("", true) gives "X" and Marked(" abc", true) gives "Xabc".
  const char mark = checked ? 'X' : ' ';
  if (raw.empty()) return std::string(1, mark);
  raw[0] = mark;
  return raw;
}
}  // namespace

void TRLData::SetElemChecked(int32_t ACol, int32_t ARow, bool Value) {
  if (!InCells(ACol, ARow) || !IsCheckCol(ACol)) return;
  // In a radio column every mark is cleared first, so setting one mark leaves at most that row
  // checked, and clearing one also clears all the others.
  if (GetColCheckMode(ACol) == cmRadio) SetAllCheckmarksOfColIntern(ACol, false, false);
  Strings->SetElem(ACol, ARow, Marked(Strings->Elem(ACol, ARow), Value));
}

double TRLData::GetAsNumber(int32_t ACol, int32_t ARow) const {
  const std::string raw = Strings->Elem(ACol, ARow);
  std::string s = raw;
  // The mark is dropped in a check column, blanks are trimmed and commas become points, so " 1,5"
  // reads as 1.5. Empty text gives 0, and text that does not parse throws with the cell's
  // coordinates and raw text.
  if (ACol >= 1 && ACol <= FNrOfCols && IsCheckCol(ACol) && !s.empty()) s.erase(0, 1);
  s = plat::Trim(s);
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return 0;
  double value = 0;
  if (!plat::TryStrToFloat(s, value)) {
    throw Qel_dstruct::EQELDStructError("Class TRLData: invalid numeric string: [" + std::to_string(ACol) + "," +
                                        std::to_string(ARow) + "]: " + raw);
  }
  return value;
}

std::string TRLData::GetCellDefaultValue(int32_t ACol, int32_t ARow) const {
  std::string fmt = GetColumnFormat(ACol);
  char kind = 's';
  // A format with "]" takes its kind from its second character and drops everything up to the
  // first "]". The default is empty when nothing follows or the kind is not one of "cldefhis"; a
  // second "]" drops up to it as well. Without "]", the kind is 's'.
  const size_t close = fmt.find(']');
  if (close != std::string::npos) {
    kind = fmt.size() > 1 ? fmt[1] : '\0';
    fmt.erase(0, close + 1);
    if (fmt.empty() || std::string_view("cldefhis").find(kind) == std::string_view::npos || kind == '\0')
      return std::string();
    const size_t widthEnd = fmt.find(']');
    if (widthEnd != std::string::npos) fmt.erase(0, widthEnd + 1);
  }
  const std::string lower = plat::LowerCase(fmt);
  switch (kind) {
    case 'c':
    case 'l':
      // For kinds c and l the default is the text before the first "|".
      return fmt.substr(0, fmt.find('|'));
    case 'd':
      return fmt;
    case 'e':
    case 'f':
    case 'h':
    case 'i': {
      // For e, f, h and i the text is the default unless it contains "rix" (any case). Then a
      // number scanned from position 4 goes, with the row number, to Hex, Decimal or strff.
      if (lower.find("rix") == std::string::npos) return fmt;
      int32_t pos = 4;
      const int32_t n = Qel_math1::ScanDecimal(fmt, pos);
      if (kind == 'h') return Qel_math1::Hex(ARow, static_cast<uint8_t>(n));
      if (kind == 'i') return Qel_math1::Decimal(ARow, static_cast<uint8_t>(n));
      return Qel_stringl::strff(ARow, 1, n);
    }
    default: {
      // Otherwise the text is the default unless it contains "$pwd$" (any case). Then a password
      // is made with a length scanned from position 6.
      if (lower.find("$pwd$") == std::string::npos) return fmt;
      int32_t pos = 6;
      return Qel_filesys::InventPassword(Qel_math1::ScanDecimal(fmt, pos));
    }
  }
}

void TRLData::Fill(const std::string& s) {
  // Writes every data cell from column 1 on, each check cell keeping its mark; column 0 is not
  // touched.
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      if (IsCheckCol(c)) {
        Strings->SetElem(c, r, (GetElemChecked(c, r) ? 'X' : ' ') + s);
      } else {
        Strings->SetElem(c, r, s);
      }
    }
  }
}

void TRLData::Clear() {
  // Resets the table's content and the column names, formats and modes. FNrOfCols and FNrOfRows
  // are not changed here.
  Strings->Clear();
  for (size_t i = 0; i < FColName.size(); ++i) {
    FColName[i] = DefaultColName(static_cast<int32_t>(i) + 1);
    FColumnFormat[i].clear();
    FColButMode[i] = cmNone;
  }
}

void TRLData::CopyRow(int32_t Source, int32_t Target) {
  // Both rows must exist; otherwise nothing is copied.
  if (Source < 1 || Source > FNrOfRows || Target < 1 || Target > FNrOfRows) return;
  Strings->CopyRow(Source, Target);
}

// ---- Columns ------------------------------------------------------------------------------

std::string TRLData::GetColName(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColName[static_cast<size_t>(ColNr - 1)] : std::string();
}

void TRLData::SetColName(int32_t ColNr, const std::string& Value) {
  if (ColNr >= 1 && ColNr <= FNrOfCols) FColName[static_cast<size_t>(ColNr - 1)] = Value.substr(0, MaxNameStrLength);
}

std::string TRLData::GetColumnFormat(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColumnFormat[static_cast<size_t>(ColNr - 1)] : std::string();
}

void TRLData::SetColumnFormat(int32_t ColNr, const std::string& Value) {
  if (ColNr >= 1 && ColNr <= FNrOfCols)
    FColumnFormat[static_cast<size_t>(ColNr - 1)] = Value.substr(0, MaxColFmtLength);
}

TCheckMode TRLData::GetColCheckMode(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColButMode[static_cast<size_t>(ColNr - 1)] : cmNone;
}

void TRLData::SetColCheckMode(int32_t ColNr, TCheckMode Value) {
  if (ColNr < 1 || ColNr > FNrOfCols) return;
  const TCheckMode old = FColButMode[static_cast<size_t>(ColNr - 1)];
  if (old == Value) return;
  // The table's change event stays detached until this method returns, while many cells are
  // rewritten.
  TChangeEventPause pause(*Strings);
  FColButMode[static_cast<size_t>(ColNr - 1)] = Value;
  // Switching marks on puts a blank mark in front of each non-empty cell, so "abc" becomes " abc".
  // Switching them off drops the first character. Switching to radio clears all marks, and empty
  // cells stay empty in every case.
  if (old == cmNone) {
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const std::string raw = Strings->Elem(ColNr, r);
      if (!raw.empty()) Strings->SetElem(ColNr, r, ' ' + raw);
    }
  } else if (Value == cmNone) {
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const std::string raw = Strings->Elem(ColNr, r);
      if (!raw.empty()) Strings->SetElem(ColNr, r, raw.substr(1));
    }
  } else if (Value == cmRadio) {
    SetAllCheckmarksOfColIntern(ColNr, false, false);
  }
}

bool TRLData::GetCheckedCol(int32_t ColNr) const { return GetColCheckMode(ColNr) == cmBox; }

void TRLData::SetCheckedCol(int32_t ColNr, bool Value) { SetColCheckMode(ColNr, Value ? cmBox : cmNone); }

int32_t TRLData::ColumnIndex(const std::string& Head, bool PartialMatch) const {
  const std::string head = plat::LowerCase(Head);
  // Compares case-insensitively from the last column down, so duplicate names give the highest
  // index. A partial match needs a non-empty head, and no match gives -1.
  for (int32_t c = FNrOfCols; c >= 1; --c) {
    const std::string name = plat::LowerCase(FColName[static_cast<size_t>(c - 1)]);
    const bool hit = PartialMatch ? (!head.empty() && name.find(head) != std::string::npos) : name == head;
    if (hit) return c;
  }
  return -1;
}

void TRLData::InsertColumn(int32_t c) {
  // Only a position inside the existing columns is accepted. The new column's name is empty, not a
  // default name.
  if (c < 1 || c > FNrOfCols) return;
  const int32_t before = Strings->NrOfColumns();
  Strings->InsertColumn(c);
  // A column count that did not change means the insert failed.
  if (Strings->NrOfColumns() == before) throw plat::EOutOfMemory("Out of memory");
  const auto i = static_cast<ptrdiff_t>(c - 1);
  try {
    FColName.insert(FColName.begin() + i, std::string());
    FColumnFormat.insert(FColumnFormat.begin() + i, std::string());
    FColButMode.insert(FColButMode.begin() + i, cmNone);
  } catch (const std::bad_alloc&) {
    throw EQELRLDataError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  ++FNrOfCols;
}

void TRLData::RemoveColumn(int32_t c) {
  if (c < 1 || c > FNrOfCols) return;
  // The table's sorting is committed before its shape changes; RemoveRow and InsertRow do the
  // same.
  Strings->CommitSorting();
  if (FNrOfCols >= 2) {
    Strings->RemoveColumn(c);
    const auto i = static_cast<ptrdiff_t>(c - 1);
    FColName.erase(FColName.begin() + i);
    FColumnFormat.erase(FColumnFormat.begin() + i);
    FColButMode.erase(FColButMode.begin() + i);
    --FNrOfCols;
  } else {
    for (int32_t r = 1; r <= FNrOfRows; ++r) Strings->SetElem(c, r, std::string());
    FColName.assign(1, std::string());
    FColumnFormat.assign(1, std::string());
    FColButMode.assign(1, cmNone);
    FNrOfCols = 0;
  }
}

// ---- Rows ---------------------------------------------------------------------------------

void TRLData::InsertRow(int32_t r) {
  // Only a row inside the list is accepted, so an empty list gets rows only through SetNrOfRows.
  if (r < 1 || r > FNrOfRows) return;
  Strings->CommitSorting();
  const int32_t before = Strings->NrOfRows();
  Strings->InsertRow(r);
  if (Strings->NrOfRows() == before) throw plat::EOutOfMemory("Out of memory");
  ++FNrOfRows;
}

void TRLData::RemoveRow(int32_t r) {
  if (r < 1 || r > FNrOfRows) return;
  Strings->CommitSorting();
  if (FNrOfRows < 2) {
    // As with NrOfRows := 0, the row kept must not carry its old attribute into new rows.
    for (int32_t c = 0; c <= FNrOfCols; ++c) Strings->SetElem(c, r, std::string());
    Strings->SetRowAttrib(r, 0);
    FNrOfRows = 0;
  } else {
    Strings->RemoveRow(r);
    --FNrOfRows;
  }
}

void TRLData::RemoveEmptyRows() {
  // Walks backwards so that removing a row does not shift rows still to be checked. A row is empty
  // when GetElem, which drops marks, returns empty text for every column from 0 on, so a check
  // cell holding only its mark counts as empty.
  for (int32_t r = FNrOfRows; r >= 1; --r) {
    bool empty = true;
    for (int32_t c = 0; c <= FNrOfCols && empty; ++c) empty = GetElem(c, r).empty();
    if (empty) RemoveRow(r);
  }
}

// ---- Check marks --------------------------------------------------------------------------

void TRLData::SetAllCheckmarksOfColIntern(int32_t Column, bool Checked, bool AffectEnabledRowsOnly) {
  if (Column < 1 || Column > FNrOfCols) return;
  // A column without marks keeps its text: its first character is no mark.
  const TCheckMode mode = GetColCheckMode(Column);
  // A radio column cannot have every mark set, so that request is ignored. Clearing is allowed in
  // both marked modes.
  if (mode == cmNone || (mode == cmRadio && Checked)) return;
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    if (AffectEnabledRowsOnly && (Strings->RowAttrib(r) & RowDisabled) != 0) continue;
    Strings->SetElem(Column, r, Marked(Strings->Elem(Column, r), Checked));
  }
}

void TRLData::InvertAllCheckmarksOfColIntern(int32_t Column, bool AffectEnabledRowsOnly) {
  // Only box columns invert. "X" becomes a blank, and every other mark, or an empty cell, becomes
  // "X".
  if (GetColCheckMode(Column) != cmBox) return;
  for (int32_t r = 1; r <= FNrOfRows; ++r) {
    if (AffectEnabledRowsOnly && (Strings->RowAttrib(r) & RowDisabled) != 0) continue;
    const std::string raw = Strings->Elem(Column, r);
    Strings->SetElem(Column, r, Marked(raw, raw.empty() || raw[0] != 'X'));
  }
}

void TRLData::SetAllCheckmarksOfCol(int32_t Column, bool Checked) {
  SetAllCheckmarksOfColIntern(Column, Checked, false);
}

void TRLData::InvertAllCheckmarksOfCol(int32_t Column) { InvertAllCheckmarksOfColIntern(Column, false); }

int32_t TRLData::CountCheckedElemsInCol(int32_t Column) const {
  if (!IsCheckCol(Column)) return 0;
  int32_t n = 0;
  // Counts every row, disabled ones included.
  for (int32_t r = 1; r <= FNrOfRows; ++r) n += GetElemChecked(Column, r) ? 1 : 0;
  return n;
}

int32_t TRLData::CountCheckedElemsInRow(int32_t Row) const {
  int32_t n = 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c) n += GetElemChecked(c, Row) ? 1 : 0;
  return n;
}

int32_t TRLData::FirstCheckedElemInCol(int32_t ColNr) const {
  if (!IsCheckCol(ColNr)) return 0;
  // Returns the 1-based row of the first checked cell, or 0 when there is none.
  for (int32_t r = 1; r <= FNrOfRows; ++r)
    if (GetElemChecked(ColNr, r)) return r;
  return 0;
}

int32_t TRLData::FirstCheckedElemInRow(int32_t RowNr) const {
  if (RowNr < 1 || RowNr > FNrOfRows) return 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (GetElemChecked(c, RowNr)) return c;
  return 0;
}

// ---- Sorting ------------------------------------------------------------------------------

void TRLData::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  FSortColumn = Col;
  FSortColumnSec = ColSec;
  FSortOrder = Ascending;
  // Without a handler of the application the keys never change: the table may then use
  // its fast path, which it only takes when its own event is unassigned.
  auto* router = Strings->OnBeforeSortExchange.target<TSortExchangeRouter>();
  // When the table's event is this store's own router and the application has no handler, the
  // event is detached for the sort. TRestore puts it back when the scope ends, also when Sort
  // throws.
  if (router != nullptr && router->Store == this && !OnBeforeSortExchange) {
    auto saved = std::move(Strings->OnBeforeSortExchange);
    Strings->OnBeforeSortExchange = nullptr;
    struct TRestore {
      TStringArray& T;
      Qel_dstruct::TBeforeSortExchgEvent& Saved;
      ~TRestore() { T.OnBeforeSortExchange = std::move(Saved); }
    } restore{*Strings, saved};
    Strings->Sort(Col, ColSec, Ascending);
    return;
  }
  Strings->Sort(Col, ColSec, Ascending);
}

void TRLData::UnSort() {
  // The sort columns are reset to -1, meaning no sort column.
  FSortColumn = -1;
  FSortColumnSec = -1;
  Strings->UnSort();
}

void TRLData::BeforeSortExchange(plat::TObject* /*Sender*/, const std::string& InString, std::string& OutString) {
  // Without an application handler, OutString is left unchanged.
  if (OnBeforeSortExchange) OnBeforeSortExchange(this, InString, OutString);
}

void TRLData::BeforeHTMLExport(std::string& Text, int32_t Col, int32_t Row) {
  if (OnBeforeHTMLExport) OnBeforeHTMLExport(this, Text, Col, Row);
}

// ---- Copying ------------------------------------------------------------------------------

void TRLData::Assign(plat::TPersistent* Source) {
  auto* src = dynamic_cast<TRLData*>(Source);
  // A source that is not a TRLData goes to the base class. Assigning a store to itself does
  // nothing.
  if (src == nullptr) {
    plat::TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  const TStringArray& st = *src->Strings;

  // The whole copy is built aside first: a failure leaves this store untouched.
  auto table = std::make_unique<TStringArray>(nullptr);
  // The new table copies the source's allocation step, size and column attributes.
  table->SetAllocRowsBy(st.AllocRowsBy());
  const int32_t nc = st.NrOfColumns();
  const int32_t nr = st.NrOfRows();
  if (!table->Resize(nc, nr) && (table->NrOfColumns() != nc || table->NrOfRows() != nr))
    throw plat::EOutOfMemory("Out of memory");
  for (int32_t c = 1; c <= nc; ++c) table->SetColAttrib(c, st.ColAttrib(c));
  // Each displayed row goes to the source's stored place of that row, then the source's
  // index is copied: the copy shows the same rows in the same order.
  for (int32_t r = 1; r <= nr; ++r) {
    const int32_t p = st.SortOrder(r);
    for (int32_t c = 0; c <= nc; ++c) table->SetElem(c, p, st.Elem(c, r));
    table->SetRowAttrib(p, st.RowAttrib(r));
  }
  // Copies the source's display order onto the new table.
  for (int32_t r = 1; r <= nr; ++r) table->SetSortOrder(r, st.SortOrder(r));

  std::vector<TNameStrType> names;
  std::vector<TColFmtString> formats;
  std::vector<TCheckMode> modes;
  // Column settings are copied into locals first. Only once they exist is anything swapped in, so
  // a throw here leaves this store as it was.
  try {
    names = src->FColName;
    formats = src->FColumnFormat;
    modes = src->FColButMode;
  } catch (const std::bad_alloc&) {
    throw EQELRLDataError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  std::string comment = src->FComment;
  std::string header = src->FCommonHeader;
  std::string dataID = src->FDataID;
  Qel_dstruct::TBeforeSortExchgEvent onSort = src->OnBeforeSortExchange;

  // Nothing below can fail.
  table->OnBeforeSortExchange = TSortExchangeRouter{this};
  Strings = std::move(table);
  FColName = std::move(names);
  FColumnFormat = std::move(formats);
  FColButMode = std::move(modes);
  FNrOfCols = src->FNrOfCols;
  FNrOfRows = src->FNrOfRows;
  FSortColumn = src->FSortColumn;
  FSortColumnSec = src->FSortColumnSec;
  FSortOrder = src->FSortOrder;
  // The shared header-click direction flag is copied too, so the next header click goes on from
  // the source's state.
  FSortToggle = src->FSortToggle;
  FComment = std::move(comment);
  FCommonHeader = std::move(header);
  FDataID = std::move(dataID);
  OnBeforeSortExchange = std::move(onSort);
}

void TRLData::AssignTo(plat::TPersistent* Dest) {
  // Assigning to another TRLData goes through that store's Assign; any other target goes to the
  // base class.
  if (auto* dst = dynamic_cast<TRLData*>(Dest)) {
    dst->Assign(this);
    return;
  }
  plat::TComponent::AssignTo(Dest);
}

}  // namespace Qel_replist
