// TReportListView: construction, geometry, header lines, settings, selection, sorting, rows
// and columns, widths, data access and Assign.
#include <algorithm>
#include <cmath>

#include "qelcontrols/Qel_replist.h"
#include "qelcontrols/Qel_replist/internal/painthold.h"

using namespace plat;

namespace Qel_replist {

namespace {
// Shown, measured and copied in place of any password-column cell, always six characters whatever
// the real text length.
const std::string kPwdMask = "******";
}  // namespace

// The grid starts with 5 columns and 5 rows, row 0 fixed as the header. The store therefore gets
// ColCount columns and RowCount - 1 data rows.
TReportListView::TReportListView(TComponent* AOwner) : TCustomDrawGrid(AOwner) {
  FRLData = std::make_unique<TRLData>(nullptr);
  TCustomGrid::SetFixedCols(0);
  TCustomGrid::SetFixedRows(1);
  TCustomGrid::SetColCount(5);
  TCustomGrid::SetRowCount(5);
  TCustomGrid::SetFixedColor(FColHdColor);
  FRLData->SetNrOfColumns(ColCount());
  FRLData->SetNrOfRows(RowCount() - 1);
  FRLData->Strings->Clear();
  try {
    ResizeColumnArrays();
    ResetColumnOrder();
  } catch (const std::bad_alloc&) {
    // A failed allocation of the per-column arrays is reported as the component's own error type.
    throw EQELRepListError(Qel_qelbase::ComponentMessage(this, "failed to initialize table editor (out of memory)"));
  }
  // Wiring the store events needs FRLData to exist, so this must follow its creation; Assign wires
  // them again after copying a store.
  HookStore();
  SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goColSizing, goRowSelect});
  TCustomGrid::SetTopRow(1);
  SetHeaderHeights();
  FSuppressPaint = false;
}

TReportListView::~TReportListView() = default;

void TReportListView::CreateWnd() {
  TCustomDrawGrid::CreateWnd();
  FSuppressPaint = false;
}

void TReportListView::HookStore() {
  // Every change in the store raises OnChange and repaints the view through StringsHasChanged.
  FRLData->Strings->OnChange = [this](TObject* s) { StringsHasChanged(s); };
  FRLData->Strings->OnPercentDone = [this](TObject* s, int32_t p) { RepListPercDone(s, p); };
  FRLData->OnPercentDone = [this](TObject* s, int32_t p) { RepListPercDone(s, p); };
  FRLData->Strings->OnBeforeSortExchange = [this](TObject*, const std::string& in, std::string& out) {
    if (OnBeforeSortExchange) OnBeforeSortExchange(this, in, out);
  };
  FRLData->OnBeforeHTMLExport = [this](TObject*, std::string& t, int32_t c, int32_t r) {
    if (OnBeforeHTMLExport) OnBeforeHTMLExport(this, t, c, r);
  };
}

void TReportListView::StringsHasChanged(TObject*) {
  Changed();
  Repaint();
}

void TReportListView::RepListPercDone(TObject*, int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TReportListView::Changed() {
  if (OnChange) OnChange(this);
}
void TReportListView::ChangedSetup() {
  if (OnChangeSetup) OnChangeSetup(this);
}
void TReportListView::ChangedSelection() {
  if (OnSelectedChange) OnSelectedChange(this);
}
void TReportListView::CursorKeyAction(Word Key) {
  if (OnCursorKeyAction) OnCursorKeyAction(this, Key);
}

// Paints only while painting is not suppressed. TopLeftChanged and SetEnabled call Invalidate
// directly, so they repaint even during a PaintHold.
void TReportListView::Repaint() {
  if (!FSuppressPaint) Invalidate();
}

// Switching suppression off repaints once. This is how a PaintHold ending after a batch produces a
// single repaint.
void TReportListView::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Repaint();
}

void TReportListView::TopLeftChanged() {
  Invalidate();
  TCustomDrawGrid::TopLeftChanged();
}

// ---- Geometry ----

int32_t TReportListView::NrOfColumns() const { return FRLData->NrOfColumns(); }
int32_t TReportListView::NrOfRows() const { return FRLData->NrOfRows(); }

int32_t TReportListView::DataColOfGrid(int32_t g) const {
  // FColOrder maps each grid column to a zero-based data column, while data columns are 1-based.
  // Outside the map the mapping is the identity, e.g. grid 7 gives data 8.
  if (g < 0 || g >= static_cast<int32_t>(FColOrder.size())) return g + 1;
  return FColOrder[g] + 1;
}

int32_t TReportListView::GridColOfData(int32_t c) const {
  // The inverse of DataColOfGrid by linear search; -1 when no grid column shows data column c.
  for (size_t g = 0; g < FColOrder.size(); ++g)
    if (FColOrder[g] + 1 == c) return static_cast<int32_t>(g);
  return -1;
}

int32_t TReportListView::ColumnHeaderGridRow() const {
  if (!FColHdVis) return -1;
  // The column header sits below the common header when both are shown; -1 means it is hidden.
  return FComHdVis ? 1 : 0;
}

void TReportListView::UpdateGridRows() {
  // The grid holds all header rows plus the data rows, and at least one data row even when the
  // store is empty. For example, two header rows and no data give 3 grid rows.
  const int32_t h = CountHeadRows();
  const int32_t rows = std::max(h + NrOfRows(), h + 1);
  // When growing, the row count is raised before the fixed rows; when shrinking, the fixed rows
  // are set first. This order keeps the fixed rows within the row count at each step.
  if (rows > RowCount()) {
    TCustomGrid::SetRowCount(rows);
    TCustomGrid::SetFixedRows(h);
  } else {
    TCustomGrid::SetFixedRows(h);
    TCustomGrid::SetRowCount(rows);
  }
}

void TReportListView::SetHeaderHeights() {
  const bool twoRows = NrOfRows() >= 2;
  // With both headers shown, row 0 gets the common-header height and row 1 the column-header
  // height. Otherwise row 0 takes the height of whichever header is visible, or the default.
  if (FComHdVis && FColHdVis) {
    SetRowHeights(0, FComHdHgt);
    if (twoRows) SetRowHeights(1, FColHdHgt);
  } else {
    SetRowHeights(0, FComHdVis ? FComHdHgt : FColHdVis ? FColHdHgt : DefaultRowHeight());
    if (twoRows) SetRowHeights(1, DefaultRowHeight());
  }
}

void TReportListView::SetLeftCol(int32_t Value) {
  // Value is a 1-based data column, clamped to the last column and then to just past the fixed
  // columns (the lower bound wins if they conflict). It is then turned into a zero-based grid
  // column, so 3 becomes 2.
  Value = std::min(Value, NrOfColumns());
  Value = std::max(Value, FixedCols() + 1);
  TCustomGrid::SetLeftCol(Value - 1);
}

void TReportListView::SetTopRow(int32_t Value) {
  const int32_t h = CountHeadRows();
  // Data row 1 sits at grid row h. With two header rows, Value 5 gives grid row 6, clamped between
  // the first and last data rows.
  int32_t g = Value + h - 1;
  g = std::min(g, h + NrOfRows() - 1);
  g = std::max(g, h);
  TCustomGrid::SetTopRow(g);
}

// ---- Header lines ----

void TReportListView::SetComHdVis(bool Value) {
  if (Value == FComHdVis) return;
  FComHdVis = Value;
  UpdateGridRows();
  SetHeaderHeights();
  Changed();
  Repaint();
}

void TReportListView::SetColHdVis(bool Value) {
  if (Value == FColHdVis) return;
  FColHdVis = Value;
  UpdateGridRows();
  SetHeaderHeights();
  Changed();
  Repaint();
}

void TReportListView::SetCommonHeaderHeight(int32_t Value) {
  // Heights are clamped to 8..127, so 200 becomes 127 and 3 becomes 8.
  FComHdHgt = std::clamp(Value, 8, 127);
  SetHeaderHeights();
  Changed();
  Repaint();
}

void TReportListView::SetColumnHeadersHeight(int32_t Value) {
  FColHdHgt = std::clamp(Value, 8, 127);
  SetHeaderHeights();
  Changed();
  Repaint();
}

std::string TReportListView::CommonHeader() const { return FRLData->CommonHeader(); }
void TReportListView::SetCommonHeader(const std::string& Value) {
  if (Value == FRLData->CommonHeader()) return;
  FRLData->SetCommonHeader(Value);
  Changed();
  Repaint();
}

void TReportListView::SetCommonHeaderAlignment(TAlignment Value) {
  if (Value == FHeaderAlignment) return;
  FHeaderAlignment = Value;
  Changed();
  Repaint();
}

// ---- Appearance ----

void TReportListView::SetColorColumnHd(TColor Value) {
  FColHdColor = Value;
  // The column-header color is also the grid's fixed-cell color, and it is set and repainted even
  // when unchanged.
  TCustomGrid::SetFixedColor(Value);
  Repaint();
  ChangedSetup();
}

void TReportListView::SetColorEmptyMsg(TColor Value) {
  if (Value == FColorEmptyMsg) return;
  FColorEmptyMsg = Value;
  Repaint();
  ChangedSetup();
}

void TReportListView::SetEmptyMessage(const std::string& Value) {
  if (Value == FEmptyMsg) return;
  FEmptyMsg = Value;
  Repaint();
  ChangedSetup();
}

void TReportListView::SetInterRowIndicatorPos(int32_t Value) {
  if (Value == FInterRowIndi) return;
  FInterRowIndi = Value;
  Repaint();
}

void TReportListView::SetCheckMarksReadOnly(bool Value) {
  if (Value == FROCheckMarks) return;
  FROCheckMarks = Value;
  Repaint();
}

void TReportListView::SetShowEmptyCheckBoxes(bool Value) {
  if (Value == FShowEmptyCBx) return;
  FShowEmptyCBx = Value;
  Repaint();
}

void TReportListView::SetDefaultColWidth(int32_t Value) {
  TCustomGrid::SetDefaultColWidth(Value);
  Repaint();
  ChangedSetup();
}

void TReportListView::SetDefaultRowHeight(int32_t Value) {
  TCustomGrid::SetDefaultRowHeight(Value);
  SetHeaderHeights();
  Repaint();
  ChangedSetup();
}

void TReportListView::SetFixedFirstColumn(bool Value) {
  FFixedColOne = Value;
  // Making the first column fixed is applied only when the grid has more than one column; clearing
  // it always applies. FFixedColOne still records the request.
  if (ColCount() > 1 || !Value) TCustomGrid::SetFixedCols(Value ? 1 : 0);
  Changed();
  Repaint();
}

void TReportListView::SetEnabled(bool Value) {
  FEnabled = Value;
  TCustomDrawGrid::SetEnabled(Value);
  Invalidate();
}

void TReportListView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TCustomDrawGrid::SetBounds(ALeft, ATop, AWidth, AHeight);
  Repaint();
}

// ---- Selection ----

bool TReportListView::GetRowSelect(int32_t r) const {
  // Row attributes are bit flags per 1-based data row; rows out of range read as not selected.
  if (r < 1 || r > NrOfRows()) return false;
  return (FRLData->Strings->RowAttrib(r) & TRLData::RowSelected) != 0;
}

void TReportListView::SetRowSelect(int32_t r, bool Value) {
  if (r < 1 || r > NrOfRows()) return;
  const uint8_t a = FRLData->Strings->RowAttrib(r);
  FRLData->Strings->SetRowAttrib(r, Value ? (a | TRLData::RowSelected) : (a & ~TRLData::RowSelected));
  ChangedSelection();
  Repaint();
}

bool TReportListView::GetRowEnabled(int32_t r) const {
  if (r < 1 || r > NrOfRows()) return false;
  // Enabled means the RowDisabled bit is clear. A row out of range still reports false.
  return (FRLData->Strings->RowAttrib(r) & TRLData::RowDisabled) == 0;
}

void TReportListView::SetRowEnabled(int32_t r, bool Value) {
  if (r < 1 || r > NrOfRows()) return;
  const uint8_t a = FRLData->Strings->RowAttrib(r);
  FRLData->Strings->SetRowAttrib(r, Value ? (a & ~TRLData::RowDisabled) : (a | TRLData::RowDisabled));
  ChangedSelection();
  Repaint();
}

bool TReportListView::GetColSelect(int32_t c) const {
  if (c < 1 || c > NrOfColumns()) return false;
  return (FRLData->Strings->ColAttrib(c) & TRLData::ColSelected) != 0;
}

void TReportListView::SetColSelect(int32_t c, bool Value) {
  if (c < 1 || c > NrOfColumns()) return;
  const uint8_t a = FRLData->Strings->ColAttrib(c);
  FRLData->Strings->SetColAttrib(c, Value ? (a | TRLData::ColSelected) : (a & ~TRLData::ColSelected));
  ChangedSelection();
  Repaint();
}

// Writes only rows whose flags actually change and raises no events, so callers raise the change
// events once for the whole batch.
void TReportListView::SetAllRowBits(uint8_t Mask, bool Set) {
  for (int32_t r = 1; r <= NrOfRows(); ++r) {
    const uint8_t a = FRLData->Strings->RowAttrib(r);
    const uint8_t b = Set ? (a | Mask) : (a & ~Mask);
    if (a != b) FRLData->Strings->SetRowAttrib(r, b);
  }
}

void TReportListView::SelectRow(int32_t RowNr) {
  {
    // The hold ends at the closing brace, so the row changes paint at most once and only then is
    // OnSelectedChange raised.
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowSelected, false);
    if (RowNr >= 1 && RowNr <= NrOfRows())
      FRLData->Strings->SetRowAttrib(RowNr, FRLData->Strings->RowAttrib(RowNr) | TRLData::RowSelected);
  }
  Repaint();
  ChangedSelection();
}

void TReportListView::SelectAllRows() {
  {
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowSelected, true);
  }
  Repaint();
  ChangedSelection();
}
void TReportListView::DeselectAllRows() {
  {
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowSelected, false);
  }
  Repaint();
  ChangedSelection();
}
void TReportListView::EnableAllRows() {
  {
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowDisabled, false);
  }
  Repaint();
  ChangedSelection();
}
void TReportListView::DisableAllRows() {
  {
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowDisabled, true);
  }
  Repaint();
  ChangedSelection();
}

void TReportListView::SelectColumn(int32_t ColNr) {
  {
    PaintHold hold(this);
    for (int32_t c = 1; c <= NrOfColumns(); ++c) {
      const uint8_t a = FRLData->Strings->ColAttrib(c);
      FRLData->Strings->SetColAttrib(c, c == ColNr ? (a | TRLData::ColSelected) : (a & ~TRLData::ColSelected));
    }
  }
  Repaint();
  ChangedSelection();
}

void TReportListView::SelectAllColumns() {
  {
    PaintHold hold(this);
    for (int32_t c = 1; c <= NrOfColumns(); ++c)
      FRLData->Strings->SetColAttrib(c, FRLData->Strings->ColAttrib(c) | TRLData::ColSelected);
  }
  Repaint();
  ChangedSelection();
}

void TReportListView::DeselectAllColumns() {
  {
    PaintHold hold(this);
    for (int32_t c = 1; c <= NrOfColumns(); ++c)
      FRLData->Strings->SetColAttrib(c, FRLData->Strings->ColAttrib(c) & ~TRLData::ColSelected);
  }
  Repaint();
  ChangedSelection();
}

int32_t TReportListView::FirstSelectedRow() const {
  for (int32_t r = 1; r <= NrOfRows(); ++r)
    if (GetRowSelect(r)) return GetRowEnabled(r) ? r : 0;
  return 0;
}

int32_t TReportListView::FirstSelectedColumn() const {
  for (int32_t c = 1; c <= NrOfColumns(); ++c)
    if (GetColSelect(c)) return c;
  return 0;
}

int32_t TReportListView::NumSelectedRows() const {
  int32_t n = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r) n += GetRowSelect(r) ? 1 : 0;
  return n;
}
int32_t TReportListView::NumEnabledRows() const {
  int32_t n = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r) n += GetRowEnabled(r) ? 1 : 0;
  return n;
}
int32_t TReportListView::NumSelectedColumns() const {
  int32_t n = 0;
  for (int32_t c = 1; c <= NrOfColumns(); ++c) n += GetColSelect(c) ? 1 : 0;
  return n;
}

void TReportListView::SetRowSelectMode(int32_t Value) {
  // The mode is stored first. Mode 2 keeps the current row selection, while any other mode clears
  // it.
  FRowSelectMode = Value;
  if (Value == 2) return;
  {
    PaintHold hold(this);
    SetAllRowBits(TRLData::RowSelected, false);
    if (Value == 0) {
      // The current cell leaves the cells, so that none shows the focus.
      const int32_t c = std::min(NrOfColumns(), ColCount() - 1);
      SetSelection(TGridRect{c, RowCount() - 1, c, RowCount() - 1});
    }
  }
  ChangedSelection();
}

// Selects the row and scrolls so it sits about mid-page, or so the last page is full near the end.
// With 100 rows and 20 visible, row 95 gives top 81, row 50 gives top 40, and row 5 gives top 1.
void TReportListView::CenterScrollAndSelect(int32_t Row) {
  {
    PaintHold hold(this);
    SelectRow(Row);
    const int32_t v = VisibleRowCount();
    if (Row > NrOfRows() - v / 2)
      SetTopRow(std::max(NrOfRows() - v + 1, 1));
    else
      SetTopRow(std::max(Row - v / 2, 1));
    // Grid row of the data row; the grid selection spans from the first non-fixed column to the
    // last.
    const int32_t g = Row + FixedRows() - 1;
    if (Row >= 1 && Row <= NrOfRows()) SetSelection(TGridRect{FixedCols(), g, ColCount() - 1, g});
  }
  Repaint();
}

// Returns a 1-based grid column in X, or 0 outside the cells. Y holds the data row in the body, -1
// on the column header, -2 on the other header row, and 0 outside.
TPoint TReportListView::MouseCell(int32_t X, int32_t Y) const {
  const TGridCoord g = MouseCoord(X, Y);
  TPoint p{0, 0};
  if (g.X >= 0) p.X = g.X + 1;
  if (g.Y < 0) return p;
  if (g.Y >= FixedRows()) {
    p.Y = DataRowOfGrid(g.Y);
  } else if (g.Y == ColumnHeaderGridRow()) {
    p.Y = -1;
  } else {
    p.Y = -2;
  }
  return p;
}

// ---- Sorting ----

void TReportListView::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  // The sort keys are stored in the store so that LastSortColumn and LastSortOrder report them.
  // UnSort resets both columns to -1 but leaves the order.
  FRLData->FSortColumn = Col;
  FRLData->FSortColumnSec = ColSec;
  FRLData->FSortOrder = Ascending;
  FRLData->Strings->Sort(Col, ColSec, Ascending);
  Repaint();
}

void TReportListView::UnSort() {
  FRLData->FSortColumn = -1;
  FRLData->FSortColumnSec = -1;
  FRLData->Strings->UnSort();
  Repaint();
}

int32_t TReportListView::LastSortColumn() const { return FRLData->LastSortColumn(); }
bool TReportListView::LastSortOrder() const { return FRLData->LastSortOrder(); }
int32_t TReportListView::SecondarySortColumn() const { return FRLData->FSortColumnSec; }
void TReportListView::SetSecondarySortColumn(int32_t Value) {
  // -1 is accepted and means no secondary sort column; 0 is also within the accepted range.
  if (Value < -1 || Value > NrOfColumns()) return;
  FRLData->FSortColumnSec = Value;
  ChangedSetup();
}

// ---- Counts, rows and columns ----

void TReportListView::ResizeColumnArrays() {
  // The per-column arrays keep at least one entry even with no columns, matching the grid's
  // minimum of one column. Existing entries keep their values when resized.
  const size_t n = static_cast<size_t>(std::max(NrOfColumns(), 1));
  FColAlignment.resize(n, taLeftJustify);
  FColumnEditable.resize(n, false);
  FColumnIsPwd.resize(n, false);
}

void TReportListView::ResetColumnOrder() {
  const size_t n = static_cast<size_t>(std::max(NrOfColumns(), 1));
  FColOrder.resize(n);
  for (size_t i = 0; i < n; ++i) FColOrder[i] = static_cast<int32_t>(i);
}

void TReportListView::SetNrCols(int32_t a) {
  // The width of the old last grid column is copied to that column and to every new one. For
  // example, growing from 3 to 5 columns with the last column 80 wide makes grid columns 2..4 each
  // 80 wide.
  const int32_t oldLast = ColCount() - 1;
  const int32_t w = TCustomGrid::ColWidths(oldLast);
  FRLData->SetNrOfColumns(a);
  try {
    ResizeColumnArrays();
    // Resetting the order drops any custom column order on every column count change.
    ResetColumnOrder();
  } catch (const std::bad_alloc&) {
    throw EQELRepListError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  const int32_t n = std::max(a, 1);
  // Fixed columns are cleared before the count drops to or below them, then restored to one if
  // FFixedColOne asks for it and there is room.
  if (FixedCols() >= n) TCustomGrid::SetFixedCols(0);
  TCustomGrid::SetColCount(n);
  if (FFixedColOne && n > 1 && FixedCols() == 0) TCustomGrid::SetFixedCols(1);
  for (int32_t g = oldLast; g < n; ++g) TCustomGrid::SetColWidths(g, w);
  SetTopRow(1);
  Repaint();
  ChangedSetup();
}

void TReportListView::SetNrRows(int32_t a) {
  FRLData->SetNrOfRows(a);
  // The grid selection goes back to cell 0,0 before the row count changes.
  SetSelection(TGridRect{0, 0, 0, 0});
  UpdateGridRows();
  SetHeaderHeights();
  Repaint();
  ChangedSetup();
}

int32_t TReportListView::AddRow() {
  HideEditor();
  SetNrRows(NrOfRows() + 1);
  return NrOfRows();
}

int32_t TReportListView::InsertRow(int32_t r) {
  HideEditor();
  {
    PaintHold hold(this);
    // An index in range inserts before row r; past the end it appends and returns the new last
    // row. An index below 1 changes nothing and is returned as is. The sort state is cleared in
    // every case.
    if (r >= 1 && r <= NrOfRows()) {
      FRLData->InsertRow(r);
      SetNrRows(FRLData->NrOfRows());
      ChangedSetup();
    } else if (r > NrOfRows()) {
      SetNrRows(NrOfRows() + 1);
      r = NrOfRows();
    }
    FRLData->FSortColumn = -1;
    FRLData->FSortColumnSec = -1;
  }
  return r;
}

void TReportListView::RemoveRow(int32_t r) {
  if (r < 1 || r > NrOfRows()) return;
  HideEditor();
  PaintHold hold(this);
  // The displayed row goes: the store commits the shown order first.
  FRLData->Strings->CommitSorting();
  // The last remaining row is blanked (columns 0 through NrOfColumns) and its flags cleared
  // instead of being removed. The count becomes 0 while the grid still shows one blank row.
  if (NrOfRows() > 1) {
    FRLData->Strings->RemoveRow(r);
    FRLData->FNrOfRows -= 1;
  } else {
    for (int32_t c = 0; c <= NrOfColumns(); ++c) FRLData->Strings->SetString(c, r, "");
    FRLData->Strings->SetRowAttrib(r, 0);
    FRLData->FNrOfRows = 0;
  }
  UpdateGridRows();
  SetHeaderHeights();
  ChangedSetup();
  Repaint();
}

void TReportListView::RemoveEmptyRows() {
  HideEditor();
  // Walks backwards so removing a row does not shift rows still to be checked. A row is empty only
  // if columns 0 through NrOfColumns are all empty.
  for (int32_t r = NrOfRows(); r >= 1; --r) {
    bool empty = true;
    for (int32_t c = 0; c <= NrOfColumns() && empty; ++c) empty = FRLData->Elem(c, r).empty();
    if (empty) RemoveRow(r);
  }
}

int32_t TReportListView::InsertColumn(int32_t c) {
  HideEditor();
  PaintHold hold(this);
  if (c >= 1 && c <= NrOfColumns()) {
    // Copies are taken before SetNrCols, which only appends defaults. Inserting a default at c - 1
    // then shifts the later columns' settings one place right, and the resize trims the copies to
    // the new length.
    std::vector<TAlignment> al = FColAlignment;
    std::vector<bool> ed = FColumnEditable, pw = FColumnIsPwd;
    FRLData->InsertColumn(c);
    SetNrCols(FRLData->NrOfColumns());
    al.insert(al.begin() + (c - 1), taLeftJustify);
    ed.insert(ed.begin() + (c - 1), false);
    pw.insert(pw.begin() + (c - 1), false);
    al.resize(FColAlignment.size());
    ed.resize(FColumnEditable.size());
    pw.resize(FColumnIsPwd.size());
    FColAlignment = al;
    FColumnEditable = ed;
    FColumnIsPwd = pw;
    ChangedSetup();
  } else if (c > NrOfColumns()) {
    SetNrCols(NrOfColumns() + 1);
    c = NrOfColumns();
  }
  return c;
}

void TReportListView::RemoveColumn(int32_t c) {
  if (c < 1 || c > NrOfColumns()) return;
  HideEditor();
  // A sole column is blanked rather than removed. The store's count becomes 0, while the grid
  // column and its settings stay.
  if (NrOfColumns() == 1) {
    {
      PaintHold hold(this);
      for (int32_t r = 1; r <= NrOfRows(); ++r) FRLData->Strings->SetString(c, r, "");
    }
    FRLData->FNrOfCols = 0;
    Repaint();
    return;
  }
  {
    PaintHold hold(this);
    // The column's settings are erased at c - 1 so later columns keep theirs. The column order is
    // then reset to the identity.
    FColAlignment.erase(FColAlignment.begin() + (c - 1));
    FColumnEditable.erase(FColumnEditable.begin() + (c - 1));
    FColumnIsPwd.erase(FColumnIsPwd.begin() + (c - 1));
    FRLData->RemoveColumn(c);
    ResizeColumnArrays();
    ResetColumnOrder();
    TCustomGrid::SetColCount(NrOfColumns());
  }
  ChangedSetup();
}

void TReportListView::Fill(const std::string& s) {
  HideEditor();
  PaintHold hold(this);
  // No explicit repaint: the hold's destructor repaints when it turns suppression off.
  FRLData->Fill(s);
}

void TReportListView::Clear() {
  HideEditor();
  FRLData->Clear();
  // The settings return to their defaults but keep their length; the column count is untouched.
  std::fill(FColAlignment.begin(), FColAlignment.end(), taLeftJustify);
  std::fill(FColumnEditable.begin(), FColumnEditable.end(), false);
  std::fill(FColumnIsPwd.begin(), FColumnIsPwd.end(), false);
  ResetColumnOrder();
  Repaint();
}

// ---- Per-column settings ----

TAlignment TReportListView::GetColAlignment(int32_t ColNr) const {
  if (ColNr < 1 || ColNr > NrOfColumns()) return taLeftJustify;
  return FColAlignment[ColNr - 1];
}
void TReportListView::SetColAlignment(int32_t ColNr, TAlignment Value) {
  if (ColNr < 1 || ColNr > NrOfColumns() || FColAlignment[ColNr - 1] == Value) return;
  FColAlignment[ColNr - 1] = Value;
  Changed();
  Repaint();
}
bool TReportListView::GetColumnIsPwd(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= NrOfColumns() && FColumnIsPwd[ColNr - 1];
}
void TReportListView::SetColumnIsPwd(int32_t ColNr, bool Value) {
  if (ColNr < 1 || ColNr > NrOfColumns() || FColumnIsPwd[ColNr - 1] == Value) return;
  FColumnIsPwd[ColNr - 1] = Value;
  Changed();
  Repaint();
}
bool TReportListView::GetColumnEditable(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= NrOfColumns() && FColumnEditable[ColNr - 1];
}
void TReportListView::SetColumnEditable(int32_t ColNr, bool Value) {
  if (ColNr < 1 || ColNr > NrOfColumns()) return;
  // Only records the flag; no change event or repaint follows.
  FColumnEditable[ColNr - 1] = Value;
}
int32_t TReportListView::GetColOrder(int32_t ColNr) const {
  if (ColNr < 1 || ColNr > static_cast<int32_t>(FColOrder.size())) return 0;
  return FColOrder[ColNr - 1] + 1;
}
bool TReportListView::SetColumnOrder(const std::vector<int32_t>& ColList) {
  // The list gives one 1-based data column per grid column, so {2,1,3} shows data column 2 first.
  // An out-of-range entry leaves that position as it was while the others still apply, and the
  // result is false.
  if (static_cast<int32_t>(ColList.size()) != NrOfColumns()) return false;
  bool ok = true;
  for (size_t k = 0; k < ColList.size(); ++k) {
    if (ColList[k] >= 1 && ColList[k] <= NrOfColumns())
      FColOrder[k] = ColList[k] - 1;
    else
      ok = false;
  }
  return ok;
}
std::string TReportListView::GetColName(int32_t ColNr) const { return FRLData->GetColName(ColNr); }
void TReportListView::SetColName(int32_t ColNr, const std::string& Value) {
  FRLData->SetColName(ColNr, Value);
  if (ColNr >= 1 && ColNr <= NrOfColumns()) {
    Changed();
    Repaint();
  }
}
std::string TReportListView::GetColumnFormat(int32_t ColNr) const { return FRLData->GetColumnFormat(ColNr); }
void TReportListView::SetColumnFormat(int32_t ColNr, const std::string& Value) {
  FRLData->SetColumnFormat(ColNr, Value);
  if (ColNr >= 1 && ColNr <= NrOfColumns()) {
    Changed();
    Repaint();
  }
}
bool TReportListView::GetCheckedCol(int32_t ColNr) const { return FRLData->GetCheckedCol(ColNr); }
void TReportListView::SetCheckedCol(int32_t ColNr, bool Value) {
  FRLData->SetCheckedCol(ColNr, Value);
  Changed();
  Repaint();
}
TCheckMode TReportListView::GetColCheckMode(int32_t ColNr) const { return FRLData->GetColCheckMode(ColNr); }
void TReportListView::SetColCheckMode(int32_t ColNr, TCheckMode Value) {
  FRLData->SetColCheckMode(ColNr, Value);
  Changed();
  Repaint();
}
int32_t TReportListView::ColumnIndex(const std::string& Head, bool PartialMatch) const {
  return FRLData->ColumnIndex(Head, PartialMatch);
}

// ---- Widths ----

int32_t TReportListView::GetColWidths(int32_t Index) const {
  // Reads the width of the grid column that shows data column Index. If no grid column shows it,
  // grid column Index - 1 is read.
  if (Index < 1) return 0;
  const int32_t g = GridColOfData(Index);
  return TCustomGrid::ColWidths(g < 0 ? Index - 1 : g);
}

void TReportListView::SetColWidths(int32_t Index, int32_t Value) {
  if (Index >= 1 && Index <= NrOfColumns()) {
    const int32_t g = GridColOfData(Index);
    if (g >= 0) TCustomGrid::SetColWidths(g, Value);
  }
  // The setup change is raised even when Index is out of range and nothing was set.
  ChangedSetup();
}

// Pixel width of the widest cell text in the view's font, with 16 added for check-box columns and
// 2 for italic. The header adds 13 when it is the sort column, and 10 is added at the end. For
// example, 50 px text in a box column gives 76. An invalid column gives 10.
int32_t TReportListView::DetermineMaxColWidth(int32_t ColNr, bool IncludeHeader) {
  if (ColNr < 1 || ColNr > NrOfColumns()) return 10;
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  const bool italic = Font()->Style().Contains(fsItalic);
  const int32_t o = (GetColCheckMode(ColNr) == cmBox ? 16 : 0) + (italic ? 2 : 0);
  int32_t m = 0;
  for (int32_t r = 1; r <= NrOfRows(); ++r) {
    const std::string t = GetColumnIsPwd(ColNr) ? kPwdMask : RawCell(ColNr, r);
    m = std::max(m, cv->TextWidth(t) + o);
  }
  if (IncludeHeader) {
    const int32_t o2 = (LastSortColumn() == ColNr ? 13 : 0) + (italic ? 2 : 0);
    m = std::max(m, cv->TextWidth(GetColName(ColNr)) + o2);
  }
  return m + 10;
}

void TReportListView::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon) {
  SetColWidths(ColNr, std::max(DetermineMaxColWidth(ColNr, IncludeHeader) + Addon, 4));
}

void TReportListView::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon, int32_t MaxWidth) {
  // The 4-pixel floor is applied before the cap, so a MaxWidth below 4 wins.
  SetColWidths(ColNr, std::min(std::max(DetermineMaxColWidth(ColNr, IncludeHeader) + Addon, 4), MaxWidth));
}

// Every other column is fitted first, so the expand column can take the client width they leave.
void TReportListView::FitAllColWidths(int32_t ExpandColumn, bool IncludeHeader, int32_t Addon, int32_t MaxWidth,
                                      int32_t RightMargin) {
  {
    PaintHold hold(this);
    for (int32_t c = 1; c <= NrOfColumns(); ++c)
      if (c != ExpandColumn) AutoColWidth(c, IncludeHeader, Addon, MaxWidth);
    ExpandColWidth(ExpandColumn, RightMargin);
  }
}

void TReportListView::ExpandColWidth(int32_t ColIx, int32_t RightMargin) {
  if (ColIx >= 1 && ColIx <= NrOfColumns()) {
    int32_t S = 0;
    for (int32_t c = 1; c <= NrOfColumns(); ++c)
      if (c != ColIx) S += GetColWidths(c);
    // For example, client width 600, right margin 20 and other columns totalling 400 give 180; any
    // result of 15 or less becomes 16.
    const int32_t w = ClientWidth() - RightMargin - S;
    SetColWidths(ColIx, w > 15 ? w : 16);
  }
  ChangedSetup();
}

// ---- Data ----

std::string TReportListView::Elem(int32_t ACol, int32_t ARow) const {
  std::string t = FRLData->Elem(ACol, ARow);
  // OnReadCell may rewrite the text before it is returned, and it receives a non-const view.
  if (OnReadCell) OnReadCell(const_cast<TReportListView*>(this), ACol, ARow, t);
  return t;
}

void TReportListView::SetElem(int32_t ACol, int32_t ARow, const std::string& Value) {
  FRLData->SetElem(ACol, ARow, Value);
}

double TReportListView::AsNumber(int32_t ACol, int32_t ARow) const {
  try {
    return FRLData->AsNumber(ACol, ARow);
  } catch (const Qel_dstruct::EQELDStructError&) {
    // The store's error is re-raised with the cell position and its text, masked in password
    // columns.
    const std::string shown = GetColumnIsPwd(ACol) ? kPwdMask : RawCell(ACol, ARow);
    throw Qel_dstruct::EQELDStructError("Class TReportListView: invalid numeric string: [" + std::to_string(ACol) +
                                        "," + std::to_string(ARow) + "]: " + shown);
  }
}

std::string TReportListView::DefaultValue(int32_t ACol, int32_t ARow) const {
  return FRLData->DefaultValue(ACol, ARow);
}
std::string TReportListView::Comment() const { return FRLData->Comment(); }
void TReportListView::SetComment(const std::string& Value) { FRLData->SetComment(Value); }
std::string TReportListView::DataID() const { return FRLData->DataID(); }
void TReportListView::SetDataID(const std::string& Value) { FRLData->SetDataID(Value); }

namespace {
// A copy of the store whose password columns hold the mask, for the clipboard.
std::unique_ptr<TRLData> MaskedCopy(TRLData* src, const TReportListView* v) {
  // Masks a copy, so the view's own store keeps the real passwords while the clipboard gets the
  // mask in every row of each password column.
  auto copy = std::make_unique<TRLData>(nullptr);
  copy->Assign(src);
  for (int32_t c = 1; c <= copy->NrOfColumns(); ++c)
    if (v->ColumnIsPwd(c))
      for (int32_t r = 1; r <= copy->NrOfRows(); ++r) copy->SetElem(c, r, kPwdMask);
  return copy;
}
}  // namespace

void TReportListView::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                      bool AddHeader, bool UseTabs) const {
  MaskedCopy(FRLData.get(), this)->CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, UseTabs);
}

void TReportListView::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                      bool AddHeader, const std::string& Separator) const {
  MaskedCopy(FRLData.get(), this)->CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, Separator);
}

// ---- Copying ----

void TReportListView::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TReportListView*>(Source);
  // Sources that are not report-list views go to the base grid; assigning a view to itself does
  // nothing.
  if (s == nullptr) {
    TCustomDrawGrid::Assign(Source);
    return;
  }
  if (s == this) return;
  FAutoAdvance = s->FAutoAdvance;
  FLastMousePosX = s->FLastMousePosX;
  FLastMousePosY = s->FLastMousePosY;
  // Event handlers are copied along with the settings, so both views then share the same
  // callbacks.
  OnChange = s->OnChange;
  OnChangeSetup = s->OnChangeSetup;
  OnSelectedChange = s->OnSelectedChange;
  FSelectAnchor = s->FSelectAnchor;
  FRowSelectMode = s->FRowSelectMode;
  FSortEnabled = s->FSortEnabled;
  FEnabled = s->FEnabled;
  OnCheckedChange = s->OnCheckedChange;
  OnBeforeCheckedChange = s->OnBeforeCheckedChange;
  OnGetEditText = s->OnGetEditText;
  OnSetEditText = s->OnSetEditText;
  FSelRowColor = s->FSelRowColor;
  FSelRowTextColor = s->FSelRowTextColor;
  FSelColColor = s->FSelColColor;
  FSelColTextColor = s->FSelColTextColor;
  FSelBothColor = s->FSelBothColor;
  FSelBothTextColor = s->FSelBothTextColor;
  FHiLgtColor = s->FHiLgtColor;
  FHiLgtTextColor = s->FHiLgtTextColor;
  FHiLgtBold = s->FHiLgtBold;
  FHiLgtRow = s->FHiLgtRow;
  FHiLgtColumn = s->FHiLgtColumn;
  FSuppressPaint = s->FSuppressPaint;
  FColorNormal = s->FColorNormal;
  FRColorNormal = s->FRColorNormal;
  FRColorShaded = s->FRColorShaded;
  FRowColPattern = s->FRowColPattern;
  FHeaderAlignment = s->FHeaderAlignment;
  FComHdVis = s->FComHdVis;
  FComHdColor = s->FComHdColor;
  FComHdTxtColor = s->FComHdTxtColor;
  FColHdVis = s->FColHdVis;
  FColHdColor = s->FColHdColor;
  FColHdTxtColor = s->FColHdTxtColor;
  OnRequestEditFormat = s->OnRequestEditFormat;
  FShowEmptyCBx = s->FShowEmptyCBx;
  OnPercentDone = s->OnPercentDone;
  OnBeforeRenderCell = s->OnBeforeRenderCell;
  OnBeforeSortExchange = s->OnBeforeSortExchange;
  OnBeforeHTMLExport = s->OnBeforeHTMLExport;
  OnBeforeFilter = s->OnBeforeFilter;
  OnMouseWheelDown = s->OnMouseWheelDown;
  OnMouseWheelUp = s->OnMouseWheelUp;
  FInterRowIndi = s->FInterRowIndi;
  FInterRowColor = s->FInterRowColor;
  FInterRowWidth = s->FInterRowWidth;
  try {
    // The store, the grid size and the per-column settings are copied together. ResizeColumnArrays
    // pads them if the source arrays are shorter than the column count.
    FRLData->Assign(s->FRLData.get());
    UpdateGridRows();
    TCustomGrid::SetColCount(std::max(NrOfColumns(), 1));
    FFixedColOne = s->FFixedColOne;
    if (ColCount() > 1 || !FFixedColOne) TCustomGrid::SetFixedCols(FFixedColOne ? 1 : 0);
    FColAlignment = s->FColAlignment;
    FColumnEditable = s->FColumnEditable;
    FColumnIsPwd = s->FColumnIsPwd;
    FColOrder = s->FColOrder;
    ResizeColumnArrays();
  } catch (const std::bad_alloc&) {
    throw EQELRepListError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
  // Re-wires the store events so they reach this view after the store has been copied.
  HookStore();
  SetHeaderHeights();
  Repaint();
}

void TReportListView::AssignTo(TPersistent* Dest) {
  // A report-list destination copies from this view through its own Assign; other destinations
  // fall to the base grid.
  if (auto* d = dynamic_cast<TReportListView*>(Dest)) {
    d->Assign(this);
    return;
  }
  TCustomDrawGrid::AssignTo(Dest);
}

}  // namespace Qel_replist
