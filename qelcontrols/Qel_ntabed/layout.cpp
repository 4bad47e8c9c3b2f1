// TNTabEd: construction, notifications, the table's events, layout and forwarding.
#include <algorithm>
#include <new>

#include "qelcontrols/Qel_ntabed/TNTabEd.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_ntabed {

using namespace plat;

// Shows a separate numeric data table in a grid and keeps the grid's shape, column widths and
// per-column decimal places (FDecP) in step with that table. The table's resize, change, setup,
// progress and sort-exchange events come back through lambdas installed here into handlers that
// adjust the grid and then raise the control's own notifications, each of which Quiet() silences.
// Grid indices are data indices shifted by FColOffset and FRowOffset: data column c sits at grid
// column c + FColOffset, with grid column 0 for row names and row 0 for column names. Structural
// edits go through the table inside a paint pause so the grid repaints once at the end.
TNTabEd::TNTabEd(TComponent* AOwner) : TCustomGrid(AOwner) {
  SetFixedCols(2);
  FColPickList = std::make_unique<TStringList>();
  // The heading and comment editors exist only outside design mode; the code that opens them
  // checks these pointers for null first.
  if (!ComponentState().Contains(csDesigning)) {
    FNameEd = new TEdit(this);
    FNameEd->SetParent(this);
    FNameEd->Hide();
    FNameEd->OnKeyPress = [this](TObject* S, char& Key) { NameEdKeyPress(S, Key); };
    // Losing the keyboard keeps the typed heading, as it keeps the comment below.
    FNameEd->OnExit = [this](TObject* S) {
      // Runs the Enter path so leaving the editor stores the text; the FNameEdActive check stops a
      // second store once Enter or Esc has already closed it.
      char enter = '\r';
      if (FNameEdActive) NameEdKeyPress(S, enter);
    };
    FCommentMM = new TMemo(this);
    FCommentMM->SetParent(this);
    FCommentMM->Hide();
    FCommentMM->OnKeyPress = [this](TObject* S, char& Key) { CommentKeyPress(S, Key); };
    // Losing the keyboard (another control clicked, the window closed) keeps the typed
    // comment, as the grid's cell editor keeps its value.
    FCommentMM->OnExit = [this](TObject* S) {
      char enter = '\r';
      if (FCommentMMActive) CommentKeyPress(S, enter);
    };
  }
  TCustomGrid::SetColWidths(1, 32);
  TCustomGrid::SetColWidths(0, 80);
  FDataCopy = std::make_unique<Qel_datatable::TDataTable>(nullptr);
  Data = new Qel_datatable::TDataTable(nullptr);
  // The table is sized from the grid: all columns but the two fixed ones, all rows but the heading
  // row.
  Data->Resize(ColCount() - 2, RowCount() - 1);
  // Sort exchanges are forwarded so the decimal settings in FDecP can follow the entries being
  // swapped.
  Data->OnSortExchange = [this](TObject* S, uint8_t w, int32_t i1, int32_t i2, int32_t f, int32_t l) {
    ExchangeDuringSort(S, w, i1, i2, f, l);
  };
  Data->NumericData->Fill(0.0);
  try {
    // One decimal-places entry per data column, each 3. A constructor that throws never runs the
    // destructor, so Data is freed here before the control's own error is thrown.
    FDecP.assign(static_cast<size_t>(Data->NrOfColumns()), 3);
  } catch (const std::bad_alloc&) {
    delete Data;
    Data = nullptr;
    throw EQELNTabedError(Qel_qelbase::ComponentMessage(this, "failed to initialize table editor (out of memory)"));
  }
  // Attached after the first Resize, so that Resize cannot reach DataHasBeenResized before FDecP
  // exists.
  Data->OnResize = [this](TObject* S, int32_t oc, int32_t orr, int32_t nc, int32_t nr) {
    DataHasBeenResized(S, oc, orr, nc, nr);
  };
  Data->OnChange = [this](TObject* S) { DataHasChanged(S); };
  Data->OnChangeSetup = [this](TObject* S) { SetupHasChanged(S); };
  Data->OnPercentDone = [this](TObject* S, int32_t p) { NTPercDone(S, p); };
  BuildPopupMenus();
  SetColor(FColorBkgnd);
  SetFixedColor(FColorFixed);
  FInternSuppPaint = false;
}

TNTabEd::~TNTabEd() {
  // Data is a raw owning pointer; deleting a null pointer does nothing, which covers the
  // design-time case where the two editors were never created.
  delete Data;
  Data = nullptr;
  delete FPopupD;
  delete FPopupH;
  delete FNameEd;
  delete FCommentMM;
}

// ---- notifications -----------------------------------------------------------------------

void TNTabEd::Notify(const TNotifyEvent& Event) {
  // Every Changed* helper funnels through here, so Quiet() mutes all of the control's change
  // events at once; an unset handler is skipped.
  if (!Quiet() && Event) Event(this);
}

void TNTabEd::ChangedData() { Notify(OnChange); }
void TNTabEd::ChangedHeading() { Notify(OnHeadingChanged); }
void TNTabEd::ChangedAttrib() { Notify(OnAttributeChanged); }
void TNTabEd::ChangedLayout() { Notify(OnLayoutChanged); }
void TNTabEd::ChangedCellStates() { Notify(OnCellStateChanged); }
void TNTabEd::ChangedSelection() { Notify(OnSelectionChanged); }
void TNTabEd::ChangedSetup() { Notify(OnChangeSetup); }

// ---- the table's events ---------------------------------------------------------------------

void TNTabEd::DataHasChanged(TObject*) {
  ChangedData();
  Invalidate();
}

void TNTabEd::SetupHasChanged(TObject*) {
  ChangedSetup();
  Invalidate();
}

void TNTabEd::NTPercDone(TObject*, int32_t PercentDone) {
  // Progress is forwarded even while Quiet() holds, unlike the Changed* events.
  if (OnPercentDone) OnPercentDone(this, PercentDone);
}

void TNTabEd::ResizeDecimals(int32_t Count, int8_t Fill) {
  try {
    // A negative count becomes 0; existing entries are kept and only new ones get Fill. Allocation
    // failure is rethrown as the control's own error.
    FDecP.resize(static_cast<size_t>(std::max(Count, 0)), Fill);
  } catch (const std::bad_alloc&) {
    throw EQELNTabedError(Qel_qelbase::ComponentMessage(this, "not enough memory on heap"));
  }
}

void TNTabEd::DataHasBeenResized(TObject*, int32_t OldColumns, int32_t, int32_t NewColumns, int32_t NewRows) {
  // New grid columns inherit the width of the current last grid column.
  const int32_t w = TCustomGrid::ColWidths(ColCount() - 1);
  SetColCount(NewColumns + FColOffset + 1);
  // Starts at the old last column, so it rewrites that one with its own width; when shrinking the
  // loop does not run.
  for (int32_t c = OldColumns; c <= NewColumns; ++c) TCustomGrid::SetColWidths(c + FColOffset, w);
  SetRowCount(NewRows + FRowOffset + 1);
  // Decimals of the old last column seed new columns; Precision returns 0 when that column is past
  // the resized table, which only happens when shrinking, and then nothing is filled.
  const int8_t d = static_cast<int8_t>(Precision(OldColumns));
  const size_t keep = static_cast<size_t>(std::max(0, std::min(OldColumns, NewColumns)));
  ResizeDecimals(NewColumns, d);
  // Example: FDecP {2,4,1}, old 3, new 5 gives d = 1 and {2,4,1,1,1}.
  std::fill(FDecP.begin() + static_cast<std::ptrdiff_t>(std::min(keep, FDecP.size())), FDecP.end(), d);
  Invalidate();
}

void TNTabEd::ExchangeDuringSort(TObject*, uint8_t ExchgWhat, int32_t index1, int32_t index2, int32_t, int32_t) {
  // Only exchange kind 1 with FSortIncludeHd set moves decimals; the indices are 1-based and any
  // out of FDecP's range leave it unchanged.
  if (ExchgWhat != 1 || !FSortIncludeHd) return;
  if (index1 >= 1 && index2 >= 1 && index1 <= static_cast<int32_t>(FDecP.size()) &&
      index2 <= static_cast<int32_t>(FDecP.size()))
    std::swap(FDecP[static_cast<size_t>(index1 - 1)], FDecP[static_cast<size_t>(index2 - 1)]);
}

// ---- layout ------------------------------------------------------------------------------

void TNTabEd::SetNrOfColumns(int32_t n) {
  FInternSuppPaint = true;
  const int32_t w = TCustomGrid::ColWidths(ColCount() - 1);
  const int32_t old = Data->NrOfColumns();
  // The last column's decimals seed any new columns, or 3 when there are none.
  const int8_t d = FDecP.empty() ? 3 : FDecP.back();
  Data->Resize(n, Data->NrOfRows());
  // Re-read because the table decides the count it actually took.
  n = Data->NrOfColumns();
  SetColCount(n + FColOffset + 1);
  for (int32_t c = old; c <= n; ++c) TCustomGrid::SetColWidths(c + FColOffset, w);
  // Measured before FDecP is resized, so only entries of columns that existed before are kept.
  const size_t keep = std::min(FDecP.size(), static_cast<size_t>(old));
  ResizeDecimals(n, d);
  std::fill(FDecP.begin() + static_cast<std::ptrdiff_t>(std::min(keep, FDecP.size())), FDecP.end(), d);
  ChangedSetup();
  FInternSuppPaint = false;
}

void TNTabEd::SetNrOfRows(int32_t n) {
  FInternSuppPaint = true;
  Data->Resize(Data->NrOfColumns(), n);
  // The grid row count follows the table's actual row count plus the heading row and, when shown,
  // the attribute row.
  SetRowCount(Data->NrOfRows() + FRowOffset + 1);
  ChangedSetup();
  FInternSuppPaint = false;
}

void TNTabEd::Redimension(int32_t NrCols, int32_t NrRows) {
  FInternSuppPaint = true;
  // Adjusts no grid counts, widths or decimals itself; DataHasBeenResized, attached to the table's
  // OnResize, is the code that does so.
  Data->Resize(NrCols, NrRows);
  FInternSuppPaint = false;
  ChangedSetup();
  Invalidate();
}

void TNTabEd::SetAttribRowVisible(bool Value) {
  if (Value == AttribRowVisible()) return;
  const int32_t cols = Data->NrOfColumns();
  if (Value) {
    FColOffset = 1;
    // Grows first, then shifts widths from the right end leftward so each width is copied before
    // it is overwritten. Example with 3 columns: count 5, widths 4←3, 3←2, 2←1, then column 1 gets
    // FClassColWidth.
    SetColCount(cols + 2);
    SetFixedCols(2);
    for (int32_t c = ColCount() - 1; c >= 2; --c) TCustomGrid::SetColWidths(c, TCustomGrid::ColWidths(c - 1));
    TCustomGrid::SetColWidths(1, FClassColWidth);
  } else {
    SetFixedCols(1);
    FColOffset = 0;
    // Widths are shifted left before the count shrinks, so the last data column's width is not
    // lost.
    for (int32_t c = 1; c <= cols; ++c) TCustomGrid::SetColWidths(c, TCustomGrid::ColWidths(c + 1));
    SetColCount(cols + 1);
  }
  ChangedLayout();
}

void TNTabEd::SetAttribColVisible(bool Value) {
  if (Value == AttribColVisible()) return;
  const int32_t rows = Data->NrOfRows();
  if (Value) {
    FRowOffset = 1;
    SetRowCount(rows + 2);
    SetFixedRows(2);
    // Same shifting as for columns; the new attribute row copies the heading row's height.
    for (int32_t r = RowCount() - 1; r >= 2; --r) TCustomGrid::SetRowHeights(r, TCustomGrid::RowHeights(r - 1));
    TCustomGrid::SetRowHeights(1, TCustomGrid::RowHeights(0));
  } else {
    SetFixedRows(1);
    FRowOffset = 0;
    for (int32_t r = 1; r <= rows; ++r) TCustomGrid::SetRowHeights(r, TCustomGrid::RowHeights(r + 1));
    SetRowCount(rows + 1);
  }
  ChangedLayout();
}

int32_t TNTabEd::ColWidths(int32_t Index) const {
  // Negative indices address the attribute column, reading 0 while it is hidden; 0 is the row-name
  // column and data columns are 1-based.
  if (Index < 0) return FColOffset >= 1 ? TCustomGrid::ColWidths(1) : 0;
  if (Index == 0) return TCustomGrid::ColWidths(0);
  return TCustomGrid::ColWidths(Index + FColOffset);
}

void TNTabEd::SetColWidths(int32_t Index, int32_t Value) {
  if (Index < 0) {
    // While the attribute column is hidden the call does nothing and raises no event; otherwise
    // the width is kept in FClassColWidth for when it is shown again.
    if (FColOffset < 1) return;
    FClassColWidth = Value;
    TCustomGrid::SetColWidths(1, Value);
  } else if (Index == 0) {
    TCustomGrid::SetColWidths(0, Value);
  } else {
    TCustomGrid::SetColWidths(Index + FColOffset, Value);
  }
  ChangedLayout();
}

void TNTabEd::SetDefaultColWidth(int32_t Value) {
  TCustomGrid::SetDefaultColWidth(Value);
  // After the new default, the name column goes back to 80 and a shown attribute column to
  // FClassColWidth.
  TCustomGrid::SetColWidths(0, 80);
  if (FColOffset >= 1) TCustomGrid::SetColWidths(1, FClassColWidth);
  ChangedLayout();
}

int32_t TNTabEd::AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon) {
  TCanvas* cv = Canvas();
  // The canvas takes the control's font so measured widths match what is painted.
  cv->Font()->Assign(Font());
  int32_t a = 0;
  if (ColNr == -1) {
    // The attribute column is measured on "Attrib" with the header, else on "255", the widest
    // uint8 attribute.
    a = cv->TextWidth(IncludeHeader ? "Attrib" : "255");
  } else if (ColNr == 0) {
    // "999:9999" sets a minimum for the row-name column before the row names are measured.
    a = cv->TextWidth("999:9999");
    for (int32_t r = 1; r <= Data->NrOfRows(); ++r) a = std::max(a, cv->TextWidth(Data->RowName(r)));
  } else if (ColNr >= 1 && ColNr <= Data->NrOfColumns()) {
    if (IncludeHeader) a = cv->TextWidth(Data->ColName(ColNr));
    a = std::max(a, cv->TextWidth(std::to_string(Data->ColAttrib(ColNr))));
    for (int32_t r = 1; r <= Data->NrOfRows(); ++r) a = std::max(a, cv->TextWidth(CellText(ColNr, r)));
  }
  // Padding of 8 plus Addon, never under 4; example: widest text 40 and Addon 0 give 48.
  const int32_t w = std::max(a + Addon + 8, 4);
  SetColWidths(ColNr, w);
  return w;
}

int32_t TNTabEd::AutoRowHeight(int32_t RowNr, int32_t Addon) {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  // Height comes from a fixed sample string plus Addon and 2, never under 8.
  const int32_t h = std::max(cv->TextHeight("9GMg\xC3\x9C$\xC2\xA7[{|") + Addon + 2, 8);
  if (RowNr > 0) {
    // A data row past the table is left alone, but the computed height is still returned.
    if (RowNr <= Data->NrOfRows()) TCustomGrid::SetRowHeights(RowNr + FRowOffset, h);
  } else if (RowNr == 0) {
    TCustomGrid::SetRowHeights(0, h);
  } else if (FRowOffset >= 1) {
    TCustomGrid::SetRowHeights(1, h);
  }
  return h;
}

void TNTabEd::SetShowCellCursor(bool Value) {
  if (Value == FShowCellCursor) return;
  FShowCellCursor = Value;
  Invalidate();
}

void TNTabEd::SetBoldMarks(bool Value) {
  if (Value == FBoldMarks) return;
  FBoldMarks = Value;
  ChangedLayout();
}

void TNTabEd::SetBoldSelHeads(bool Value) {
  if (Value == FBoldSelHeads) return;
  FBoldSelHeads = Value;
  ChangedLayout();
}

void TNTabEd::SetNumWidth(int32_t Value) {
  // Only 1 to 20 is stored; other values are ignored but OnLayoutChanged is still raised.
  if (Value >= 1 && Value <= 20) {
    FNumWidth = Value;
    Invalidate();
  }
  ChangedLayout();
}

void TNTabEd::SetColorBackground(TColor Value) {
  // Unlike SetColour, the background and fixed colour setters raise no layout event.
  FColorBkgnd = Value;
  SetColor(Value);
}

void TNTabEd::SetColorFixed(TColor Value) {
  FColorFixed = Value;
  SetFixedColor(Value);
}

void TNTabEd::SetColour(TColor& Field, TColor Value) {
  Field = Value;
  Invalidate();
  ChangedLayout();
}

int32_t TNTabEd::Precision(int32_t ColNr) const {
  // Columns are 1-based; a column outside the table or FDecP reads as 0.
  if (ColNr < 1 || ColNr > Data->NrOfColumns() || ColNr > static_cast<int32_t>(FDecP.size())) return 0;
  return FDecP[static_cast<size_t>(ColNr - 1)];
}

void TNTabEd::SetPrecision(int32_t ColNr, int32_t Dp) {
  if (ColNr < 1 || ColNr > Data->NrOfColumns() || ColNr > static_cast<int32_t>(FDecP.size())) return;
  // Clamped to -1..10, so 15 stores 10 and -5 stores -1.
  FDecP[static_cast<size_t>(ColNr - 1)] = static_cast<int8_t>(std::clamp(Dp, -1, 10));
  Invalidate();
  ChangedLayout();
}

void TNTabEd::SetLeftCol(int32_t n) {
  // Takes a data column and clamps it to the data columns; example with FColOffset 1 and 10
  // columns: 0 becomes grid column 2 and 50 becomes 11.
  TCustomGrid::SetLeftCol(std::clamp(n + FColOffset, FColOffset + 1, FColOffset + Data->NrOfColumns()));
}

void TNTabEd::SetTopRow(int32_t n) {
  TCustomGrid::SetTopRow(std::clamp(n + FRowOffset, FRowOffset + 1, FRowOffset + Data->NrOfRows()));
  Invalidate();
}

void TNTabEd::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  // Turning suppression off repaints what was held back.
  if (!Value) Invalidate();
}

void TNTabEd::SetNomEditDropDownCount(int32_t Value) {
  FDropdownCount = Value;
  // Stored for later and applied to the current cell editor only when it is a list editor.
  if (auto* e = dynamic_cast<TInplaceEditList*>(InplaceEditor())) e->SetDropDownRows(Value);
}

// ---- forwarding ------------------------------------------------------------------------------

void TNTabEd::SetStateBit(int32_t ACol, int32_t ARow, uint8_t Bit, bool Value, bool Repaint) {
  // A cell outside the table changes nothing, yet OnCellStateChanged is still raised.
  if (ACol >= 1 && ACol <= Data->NrOfColumns() && ARow >= 1 && ARow <= Data->NrOfRows()) {
    const uint8_t s = Data->GetCellState(ACol, ARow);
    Data->SetCellState(ACol, ARow, Value ? (s | Bit) : (s & ~Bit));
    if (Repaint) Invalidate();
  }
  ChangedCellStates();
}

std::string TNTabEd::ColName(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= Data->NrOfColumns() ? Data->ColName(ColNr) : std::string();
}

std::string TNTabEd::RowName(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= Data->NrOfRows() ? Data->RowName(RowNr) : std::string();
}

void TNTabEd::SetColName(int32_t ColNr, const std::string& Value) {
  if (ColNr < 1 || ColNr > Data->NrOfColumns()) return;
  // Names are cut to their first 50 characters before storing.
  Data->SetColName(ColNr, Value.substr(0, 50));
  ChangedHeading();
  Invalidate();
}

void TNTabEd::SetRowName(int32_t RowNr, const std::string& Value) {
  if (RowNr < 1 || RowNr > Data->NrOfRows()) return;
  Data->SetRowName(RowNr, Value.substr(0, 50));
  ChangedHeading();
  Invalidate();
}

uint8_t TNTabEd::ColAttrib(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= Data->NrOfColumns() ? static_cast<uint8_t>(Data->ColAttrib(ColNr)) : 0;
}

uint8_t TNTabEd::RowAttrib(int32_t RowNr) const {
  return RowNr >= 1 && RowNr <= Data->NrOfRows() ? static_cast<uint8_t>(Data->RowAttrib(RowNr)) : 0;
}

void TNTabEd::SetColAttrib(int32_t ColNr, uint8_t Value) {
  if (ColNr < 1 || ColNr > Data->NrOfColumns()) return;
  Data->SetColAttrib(ColNr, Value);
  Invalidate();
  ChangedAttrib();
}

void TNTabEd::SetRowAttrib(int32_t RowNr, uint8_t Value) {
  if (RowNr < 1 || RowNr > Data->NrOfRows()) return;
  Data->SetRowAttrib(RowNr, Value);
  Invalidate();
  ChangedAttrib();
}

void TNTabEd::SetComment(const std::string& Value) {
  // Control characters are stripped; a comment change counts as a data change.
  Data->SetComment(Qel_stringl::RemoveControlChars(Value));
  ChangedData();
}

// Only forwards; the control itself neither repaints nor notifies here.
void TNTabEd::Fill(double value) { Data->NumericData->Fill(value); }

int32_t TNTabEd::FillMarkedCells(double value, uint8_t Statemask) {
  SetSuppressPaint(true);
  int32_t n = 0;
  try {
    n = Data->FillMarkedCells(value, Statemask);
  } catch (...) {
    // Paint suppression is switched off on both paths, not restored to its earlier value as
    // TPaintPause does.
    SetSuppressPaint(false);
    throw;
  }
  SetSuppressPaint(false);
  return n;
}

namespace {
// Switches SuppressPaint on for a block and restores the previous setting.
class TPaintPause {
 public:
  // Remembers the earlier setting, so nested pauses leave suppression on until the outermost one
  // ends.
  TPaintPause(TNTabEd& Ed) : FEd(Ed), FWas(Ed.SuppressPaint()) { FEd.SetSuppressPaint(true); }
  ~TPaintPause() { FEd.SetSuppressPaint(FWas); }

 private:
  TNTabEd& FEd;
  bool FWas;
};
}  // namespace

void TNTabEd::InsertRow(int32_t ix) {
  // ix may be one past the last row, to append.
  if (ix < 1 || ix > Data->NrOfRows() + 1) return;
  TPaintPause p(*this);
  Data->InsertRow(ix);
}

void TNTabEd::InsertColumn(int32_t ix) {
  if (ix < 1 || ix > Data->NrOfColumns() + 1) return;
  TPaintPause p(*this);
  Data->InsertColumn(ix);
}

void TNTabEd::RemoveRow(int32_t ix) {
  // The only remaining row is never removed; the cell editor is closed before the row goes away.
  if (ix < 1 || ix > Data->NrOfRows() || Data->NrOfRows() < 2) return;
  SetEditorMode(false);
  TPaintPause p(*this);
  Data->RemoveRow(ix);
}

void TNTabEd::RemoveColumn(int32_t ix) {
  if (ix < 1 || ix > Data->NrOfColumns() || Data->NrOfColumns() < 2) return;
  SetEditorMode(false);
  TPaintPause p(*this);
  Data->RemoveColumn(ix);
}

void TNTabEd::MirrorColumns() {
  TPaintPause p(*this);
  Data->MirrorColumns();
}

void TNTabEd::MirrorRows() {
  TPaintPause p(*this);
  Data->MirrorRows();
}

void TNTabEd::Clear() {
  TPaintPause p(*this);
  Data->Clear();
  // After the table is cleared, names default to "C-1", "R-1" and so on, and every column goes
  // back to 3 decimals.
  for (int32_t c = 1; c <= Data->NrOfColumns(); ++c) Data->SetColName(c, "C-" + std::to_string(c));
  for (int32_t r = 1; r <= Data->NrOfRows(); ++r) Data->SetRowName(r, "R-" + std::to_string(r));
  std::fill(FDecP.begin(), FDecP.end(), int8_t{3});
}

}  // namespace Qel_ntabed
