// TNTabEd: a grid over a TDataTable it owns.
//
// Layout. Grid column 0 holds the row names, grid column 1 the row attributes while they
// are shown (AttribRowVisible); grid row 0 holds the column names, grid row 1 the column
// attributes while shown (AttribColVisible). Data column c is grid column c + the
// attribute-column offset, data row r grid row r + the attribute-row offset; the grid's
// counts follow the table's size through the table's OnResize.
//
// Display. A data cell shows nothing when empty (state bit 1), "-nan-" when invalid
// (bit 0), its identifier (or "<scale>:<n>") in nominal and ordinal columns and the
// formatted number (NumWidth, Precision of the column) elsewhere; marks A and B (bits 6,
// 7) colour the text, selected cells take the range-selection colours, and
// OnBeforeRenderCell may change all of it.
//
// Editing. A key on an unlocked cell (bit 4 clear) opens the grid's in-place editor (a
// pick list of identifiers in nominal and ordinal columns). The typed text reaches the
// table when the edit is committed (Enter, moving on, focus loss): an identifier or a
// decimal integer in nominal and ordinal columns, a number ("," read as ".") elsewhere.
// A text that does not read sets the invalid bit and keeps the value; a text that reads
// clears the invalid and the empty bit.
//
// Menus. A right click on a data cell opens the data menu (marks, Clear, Copy, Paste,
// read-only, Extract from Clipboard, Select All, empty state), on a column or row heading
// the heading menu (edit the heading, precision, select, insert, delete), on the top-left
// cell the comment editor; unless the application gave the control a PopupMenu or set
// BlockInternalPopup. Every command is also a public PopupMenuClick... method. The heading
// editor (a TEdit) and the comment editor (a TMemo) are hidden children of the editor:
// Enter stores their text, Esc drops it, and both give the keyboard back to the table;
// either also stores its text when it loses the keyboard (another control clicked, the
// window closed). Bulk commands detach the table's OnChange while they work and report
// once afterwards.
//
// Keys. The table asks for Tab: Tab and Shift+Tab move the cursor to the next and previous
// cell, row by row (also from the in-place editor, whose text is stored, and from a locked
// cell); Ctrl+Tab and Ctrl+Shift+Tab move the focus to the form's next and previous control.
//
// The editor hooks the table's OnChange, OnChangeSetup, OnResize, OnPercentDone and
// OnSortExchange; callers leave those alone.
#pragma once

#include <memory>
#include <vector>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_datatable.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_ntabed {

class EQELNTabedError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

using TBeforePopupEvent = std::function<void(plat::TObject* Sender, plat::TPopupMenu* PMenu)>;

using TBeforeRenderCellEvent =
    std::function<void(plat::TObject* Sender, int32_t colix, int32_t rowix, std::string& Text, plat::TColor& ColorText,
                       plat::TColor& ColorBakg, plat::TFontStyles& FontStyles)>;

// The state bit the editor uses to lock a cell against editing.
inline constexpr uint8_t csLocked = 0x10;

// Shared by every table editor of the process (one popup menu is open at a time): the
// grid cell clicked last, the one clicked before it, and the last mouse point inside a grid.
inline plat::TGridCoord LastClickedCell{-1, -1};
inline plat::TGridCoord PrevClickedCell{-1, -1};
inline plat::TPoint LastMousePoint{-1, -1};

class TNTabEd : public plat::TCustomGrid {
 public:
  explicit TNTabEd(plat::TComponent* AOwner = nullptr);
  ~TNTabEd() override;
  plat::String ClassName() const override { return "TNTabEd"; }

  // The table shown; owned by the editor.
  Qel_datatable::TDataTable* Data = nullptr;

  // ---- change notifications (nothing while painting is suppressed) ----
  void ChangedData();
  void ChangedHeading();
  void ChangedAttrib();
  void ChangedLayout();
  void ChangedCellStates();
  void ChangedSelection();
  void ChangedSetup();

  // ---- layout ----
  int32_t NrOfColumns() const { return Data->NrOfColumns(); }
  int32_t NrOfRows() const { return Data->NrOfRows(); }
  void SetNrOfColumns(int32_t n);
  void SetNrOfRows(int32_t n);
  void Redimension(int32_t NrCols, int32_t NrRows);
  bool AttribRowVisible() const { return FColOffset >= 1; }
  void SetAttribRowVisible(bool Value);
  bool AttribColVisible() const { return FRowOffset >= 1; }
  void SetAttribColVisible(bool Value);
  // Index > 0 a data column, 0 the name column, negative the attribute column.
  int32_t ColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);
  int32_t DefaultColWidth() const { return TCustomGrid::DefaultColWidth(); }
  void SetDefaultColWidth(int32_t Value);
  int32_t AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon);
  int32_t AutoRowHeight(int32_t RowNr, int32_t Addon);
  bool OptimizeRowHeight() const { return FOptRowHeight; }
  void SetOptimizeRowHeight(bool Value) { FOptRowHeight = Value; }
  bool ShowCellCursor() const { return FShowCellCursor; }
  void SetShowCellCursor(bool Value);
  bool BoldMarks() const { return FBoldMarks; }
  void SetBoldMarks(bool Value);
  bool BoldSelHeads() const { return FBoldSelHeads; }
  void SetBoldSelHeads(bool Value);
  int32_t NumWidth() const { return FNumWidth; }
  void SetNumWidth(int32_t Value);
  int32_t Precision(int32_t ColNr) const;
  void SetPrecision(int32_t ColNr, int32_t Dp);
  // Data coordinates of the first scrollable column and row.
  int32_t LeftCol() const { return TCustomGrid::LeftCol() - FColOffset; }
  void SetLeftCol(int32_t n);
  int32_t TopRow() const { return TCustomGrid::TopRow() - FRowOffset; }
  void SetTopRow(int32_t n);
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);
  bool AutoAdvance() const { return FAutoAdvance; }
  void SetAutoAdvance(bool Value) { FAutoAdvance = Value; }
  Qel_qelbase::TOrientation AutoAdvanceDir() const { return FAutoAdvDir; }
  void SetAutoAdvanceDir(Qel_qelbase::TOrientation Value) { FAutoAdvDir = Value; }
  bool DataReadOnly() const { return FReadOnly; }
  // True hides the in-place editor and switches editing off; false switches it on.
  void SetDataReadOnly(bool Value);
  bool BlockInternalPopup() const { return FBlockIntPopup; }
  void SetBlockInternalPopup(bool Value) { FBlockIntPopup = Value; }
  bool CommentEditingAllowed() const { return FCommEdAllowed; }
  void SetCommentEditingAllowed(bool Value) { FCommEdAllowed = Value; }
  // The last Copy's block (values and states); valid while CopyAvailable.
  const Qel_datatable::TDataTable* CopyBuffer() const { return FDataCopy.get(); }
  bool CopyAvailable() const { return FDataCopyAvail; }
  bool ClipboardUseFullPrec() const { return FClipUseFullPrec; }
  void SetClipboardUseFullPrec(bool Value) { FClipUseFullPrec = Value; }
  int32_t NomEditDropDownCount() const { return FDropdownCount; }
  void SetNomEditDropDownCount(int32_t Value);

  // ---- colours ----
  plat::TColor ColorBackground() const { return FColorBkgnd; }
  void SetColorBackground(plat::TColor Value);
  plat::TColor ColorFixed() const { return FColorFixed; }
  void SetColorFixed(plat::TColor Value);
  plat::TColor ColorNormal() const { return FColorNormal; }
  void SetColorNormal(plat::TColor Value) { SetColour(FColorNormal, Value); }
  plat::TColor ColorMarkedA() const { return FColorMarked1; }
  void SetColorMarkedA(plat::TColor Value) { SetColour(FColorMarked1, Value); }
  plat::TColor ColorMarkedB() const { return FColorMarked2; }
  void SetColorMarkedB(plat::TColor Value) { SetColour(FColorMarked2, Value); }
  plat::TColor ColorMarkedBoth() const { return FColorMarkedBoth; }
  void SetColorMarkedBoth(plat::TColor Value) { SetColour(FColorMarkedBoth, Value); }
  plat::TColor ColorSelected() const { return FColorSelected; }
  void SetColorSelected(plat::TColor Value) { SetColour(FColorSelected, Value); }
  plat::TColor ColorRangeSelFG() const { return FColorRngSelFG; }
  void SetColorRangeSelFG(plat::TColor Value) { SetColour(FColorRngSelFG, Value); }
  plat::TColor ColorRangeSelBG() const { return FColorRngSelBG; }
  void SetColorRangeSelBG(plat::TColor Value) { SetColour(FColorRngSelBG, Value); }

  // ---- the table's interface in data coordinates ----
  double Elem(int32_t ACol, int32_t ARow) const { return Data->GetElem(ACol, ARow); }
  void SetElem(int32_t ACol, int32_t ARow, double Value) { Data->SetElem(ACol, ARow, Value); }
  uint8_t CellState(int32_t ACol, int32_t ARow) const { return Data->GetCellState(ACol, ARow); }
  bool ElemMarkedA(int32_t ACol, int32_t ARow) const { return (CellState(ACol, ARow) & 0x40) != 0; }
  void SetElemMarkedA(int32_t ACol, int32_t ARow, bool Value) { SetStateBit(ACol, ARow, 0x40, Value, true); }
  bool ElemMarkedB(int32_t ACol, int32_t ARow) const { return (CellState(ACol, ARow) & 0x80) != 0; }
  void SetElemMarkedB(int32_t ACol, int32_t ARow, bool Value) { SetStateBit(ACol, ARow, 0x80, Value, true); }
  bool IsEmpty(int32_t ACol, int32_t ARow) const { return (CellState(ACol, ARow) & 0x02) != 0; }
  void SetIsEmpty(int32_t ACol, int32_t ARow, bool Value) { SetStateBit(ACol, ARow, 0x02, Value, false); }
  bool IsNumber(int32_t ACol, int32_t ARow) const { return (CellState(ACol, ARow) & 0x03) == 0; }
  std::string ColName(int32_t ColNr) const;
  void SetColName(int32_t ColNr, const std::string& Value);
  std::string RowName(int32_t RowNr) const;
  void SetRowName(int32_t RowNr, const std::string& Value);
  uint8_t ColAttrib(int32_t ColNr) const;
  void SetColAttrib(int32_t ColNr, uint8_t Value);
  uint8_t RowAttrib(int32_t RowNr) const;
  void SetRowAttrib(int32_t RowNr, uint8_t Value);
  const std::string& Comment() const { return Data->Comment(); }
  void SetComment(const std::string& Value);
  void Fill(double value);
  int32_t FillMarkedCells(double value, uint8_t Statemask);
  void InsertRow(int32_t ix);
  void InsertColumn(int32_t ix);
  void RemoveRow(int32_t ix);
  void RemoveColumn(int32_t ix);
  void MirrorColumns();
  void MirrorRows();
  void Clear();

  // ---- marks (bit 6 mark A, bit 7 mark B) ----
  // The marking commands of the menus work on the selection ("Range"), on whole data
  // columns or rows through it, or on every cell, and report ChangedCellStates once.
  void PopupMenuClickMarkARange(plat::TObject* Sender);
  void PopupMenuClickMarkAColumn(plat::TObject* Sender);
  void PopupMenuClickMarkARow(plat::TObject* Sender);
  void PopupMenuClickMarkAAll(plat::TObject* Sender);
  void PopupMenuClickMarkBRange(plat::TObject* Sender);
  void PopupMenuClickMarkBColumn(plat::TObject* Sender);
  void PopupMenuClickMarkBRow(plat::TObject* Sender);
  void PopupMenuClickMarkBAll(plat::TObject* Sender);
  void PopupMenuClickUnMarkARange(plat::TObject* Sender);
  void PopupMenuClickUnMarkAColumn(plat::TObject* Sender);
  void PopupMenuClickUnMarkARow(plat::TObject* Sender);
  void PopupMenuClickUnMarkAAll(plat::TObject* Sender);
  void PopupMenuClickUnMarkBRange(plat::TObject* Sender);
  void PopupMenuClickUnMarkBColumn(plat::TObject* Sender);
  void PopupMenuClickUnMarkBRow(plat::TObject* Sender);
  void PopupMenuClickUnMarkBAll(plat::TObject* Sender);
  void PopupMenuClickUnMarkAll(plat::TObject* Sender);
  void MarkAllElemsA();
  void MarkAllElemsB();
  void UnMarkAllElems();
  void InvertCellStates(uint8_t StateMask);
  void ExchangeMarkings();
  // False outside the table.
  bool IfRowMarked(int32_t row) const;
  bool IfColumnMarked(int32_t col) const;
  bool IfAnyMarked() const;
  int32_t NrOfMarkedDataA() const;
  int32_t NrOfMarkedDataB() const;

  // ---- data commands on the selection ----
  // Value 0 and state 0 in every selected cell, or only OnClear(Sender) when assigned.
  void PopupMenuClickClear(plat::TObject* Sender);
  // Inverts the empty bit of every selected cell.
  void PopupMenuClickEmptyCells(plat::TObject* Sender);
  void PopupMenuClickSelAll(plat::TObject* Sender);
  // Inverts DataReadOnly.
  void PopupMenuClickEdit(plat::TObject* Sender);
  // Copies the selection into the copy buffer and, as text, onto the clipboard: rows end
  // with CR LF, cells are led by a blank (first) or a TAB, cells that are no number read
  // "####", numbers at full precision (ClipboardUseFullPrec) or with the column's decimals.
  void PopupMenuClickCopy(plat::TObject* Sender);
  // Writes the copy buffer (values and states) at the selection's top-left and selects the
  // block written; nothing before the first Copy.
  void PopupMenuClickPaste(plat::TObject* Sender);
  // Writes the numbers of the clipboard's text from the selection's top-left on, one line
  // of text per row (lines end at CR LF, LF or CR), clearing the cells' invalid and empty
  // bits, and selects the block.
  void PopupMenuClickExtClip(plat::TObject* Sender);
  // Columns (the most numbers on a line) and rows (lines up to the last number) of the
  // clipboard's text; false, with 1 x 1, when it holds no number.
  bool GetClipMatrixSize(int32_t& NCols, int32_t& NRows) const;

  // ---- the built-in popup menus ----
  // Data menu items 1 to 12 answer to bits 0 to 11 of PopupDMask, heading menu items 1 to
  // 5 to bits 0 to 4 of PopupHMask: an item is enabled exactly when its bit is set (and,
  // when a menu opens, when the editor's state allows the command).
  int32_t PopupDMask() const { return FPopupDMask; }
  void SetPopupDMask(int32_t Value);
  int32_t PopupHMask() const { return FPopupHMask; }
  void SetPopupHMask(int32_t Value);
  // Captions of data items 1-12, heading items 1-5, and items 1-4 of both mark (M) and
  // both unmark (U) submenus; at most 50 characters; indexes outside are ignored (read:
  // empty).
  std::string PopupDCaptions(int32_t ix) const;
  void SetPopupDCaptions(int32_t ix, const std::string& Value);
  std::string PopupHCaptions(int32_t ix) const;
  void SetPopupHCaptions(int32_t ix, const std::string& Value);
  std::string PopupMCaptions(int32_t ix) const;
  void SetPopupMCaptions(int32_t ix, const std::string& Value);
  std::string PopupUCaptions(int32_t ix) const;
  void SetPopupUCaptions(int32_t ix, const std::string& Value);
  plat::TPopupMenu* DataPopupMenu() const { return FPopupD; }
  plat::TPopupMenu* HeadingPopupMenu() const { return FPopupH; }

  // ---- heading and comment editors ----
  plat::TEdit* HeadingEditor() const { return FNameEd; }
  plat::TMemo* CommentEditor() const { return FCommentMM; }
  bool HeadingEditorActive() const { return FNameEdActive; }
  bool CommentEditorActive() const { return FCommentMMActive; }
  // Opens the heading editor on the last-clicked heading ("Edit Heading").
  void PopupMenuClickChangeID(plat::TObject* Sender);
  // Steps the decimals of the last-clicked column (10, 9, ..., 0, -1, 10) and opens the
  // heading menu again so that the user can step on.
  void PopupMenuClickPrecision(plat::TObject* Sender);

  // ---- heading commands on the last-clicked cell ----
  void PopupMenuClickSelectCol(plat::TObject* Sender);
  void PopupMenuClickSelectRow(plat::TObject* Sender);
  void PopupMenuClickInsertCol(plat::TObject* Sender);
  void PopupMenuClickInsertRow(plat::TObject* Sender);
  void PopupMenuClickDeleteCol(plat::TObject* Sender);
  void PopupMenuClickDeleteRow(plat::TObject* Sender);

  // Draws the cursor read-out for grid cell (ACol, ARow) into the top-left cell at once.
  void DisplayCellCursor(int32_t ACol, int32_t ARow);
  // The non-empty identifiers 1 to 150 of a grid column, in order.
  void ColumnsGetPickListItems(int32_t ACol, plat::TStrings* Items);

  plat::TNotifyEvent OnChange;
  plat::TNotifyEvent OnPaste;
  TBeforePopupEvent OnBeforePopup;
  plat::TNotifyEvent OnClear;
  plat::TNotifyEvent OnHeadingChanged;
  plat::TNotifyEvent OnAttributeChanged;
  plat::TNotifyEvent OnLayoutChanged;
  plat::TNotifyEvent OnCellStateChanged;
  TBeforeRenderCellEvent OnBeforeRenderCell;
  plat::TNotifyEvent OnChangeSetup;
  plat::TNotifyEvent OnTopLeftChanged;
  plat::TNotifyEvent OnSelectionChanged;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  plat::TGetEditEvent OnGetEditText;  // grid coordinates
  plat::TSetEditEvent OnSetEditText;  // grid coordinates

 protected:
  void Paint() override;
  void DrawCell(int32_t ACol, int32_t ARow, plat::TRect ARect, plat::TGridDrawState AState) override;
  void TopLeftChanged() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheelDown(plat::TShiftState Shift, plat::TPoint MousePos) override;
  bool DoMouseWheelUp(plat::TShiftState Shift, plat::TPoint MousePos) override;
  void WndProc(plat::TMessage& Message) override;
  void KeyDown(plat::Word& Key, plat::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  plat::String GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const plat::String& Value) override;
  plat::TEditStyle GetEditStyle(int32_t ACol, int32_t ARow) override;
  plat::TInplaceEdit* CreateEditor() override;
  void FontChanged() override;

 private:
  // Handlers on the table's events.
  QEL_HIDDEN void DataHasChanged(plat::TObject* Sender);
  QEL_HIDDEN void SetupHasChanged(plat::TObject* Sender);
  QEL_HIDDEN void NTPercDone(plat::TObject* Sender, int32_t PercentDone);
  QEL_HIDDEN void DataHasBeenResized(plat::TObject* Sender, int32_t OldColumns, int32_t OldRows, int32_t NewColumns,
                                     int32_t NewRows);
  QEL_HIDDEN void ExchangeDuringSort(plat::TObject* Sender, uint8_t ExchgWhat, int32_t index1, int32_t index2,
                                     int32_t first, int32_t last);

  bool Quiet() const { return FSuppressPaint || FInternSuppPaint; }
  QEL_HIDDEN void Notify(const plat::TNotifyEvent& Event);
  void SetColour(plat::TColor& Field, plat::TColor Value);
  void SetStateBit(int32_t ACol, int32_t ARow, uint8_t Bit, bool Value, bool Repaint);
  // The display text of data cell (c, r).
  std::string CellText(int32_t c, int32_t r) const;
  std::string CursorText(int32_t ACol, int32_t ARow) const;
  QEL_HIDDEN bool CursorCellLocked() const;
  // Resizes the decimals to Count entries, new ones Fill.
  QEL_HIDDEN void ResizeDecimals(int32_t Count, int8_t Fill);
  QEL_HIDDEN void ReportSelection();
  // Marks for repainting what shows the selection Sel: its cells, their headings, the corner.
  QEL_HIDDEN void InvalidateSelectionLook(const plat::TGridRect& Sel);
  // Detaches the table's OnChange and suppresses the editor's reports for a bulk change;
  // puts both back when it goes.
  class TQuietTable {
   public:
    explicit TQuietTable(TNTabEd& Ed);
    ~TQuietTable();
    TQuietTable(const TQuietTable&) = delete;
    TQuietTable& operator=(const TQuietTable&) = delete;

   private:
    TNTabEd& FEd;
    plat::TNotifyEvent FHandler;
    bool FWasQuiet;
  };
  // The selection in data coordinates.
  QEL_HIDDEN plat::TRect SelectedRange() const;
  // Sets (Value) or clears Bit in every cell of the data range, quietly, then repaints
  // and reports ChangedCellStates.
  QEL_HIDDEN void MarkCells(plat::TRect Range, uint8_t Bit, bool Value);
  plat::TRect AllCells() const { return {1, 1, Data->NrOfColumns(), Data->NrOfRows()}; }
  plat::TRect ColumnsOf(plat::TRect R) const { return {R.Left, 1, R.Right, Data->NrOfRows()}; }
  plat::TRect RowsOf(plat::TRect R) const { return {1, R.Top, Data->NrOfColumns(), R.Bottom}; }
  QEL_HIDDEN void BuildPopupMenus();
  QEL_HIDDEN void UpdateDataMenu(plat::TObject* Sender);
  QEL_HIDDEN void OpenHeadingMenu(plat::TGridCoord Cell);
  // Draws the cell inverted (pen mode not) straight on the canvas; a second call undoes it.
  QEL_HIDDEN void InvertCell(plat::TGridCoord Cell);
  QEL_HIDDEN void OpenCommentEditor();
  QEL_HIDDEN void DrawCommentCorner();
  QEL_HIDDEN void NameEdKeyPress(plat::TObject* Sender, char& Key);
  QEL_HIDDEN void CommentKeyPress(plat::TObject* Sender, char& Key);
  // Selects the data block (c1, r1)-(c2, r2).
  QEL_HIDDEN void SelectData(int32_t c1, int32_t r1, int32_t c2, int32_t r2);

  bool FAutoAdvance = true;
  Qel_qelbase::TOrientation FAutoAdvDir = Qel_qelbase::orVert;
  plat::TGridRect FOldSel{-1, -1, -1, -1};
  int32_t FClassColWidth = 32;
  bool FOptRowHeight = false;
  int32_t FColOffset = 1;
  int32_t FRowOffset = 0;
  std::vector<int8_t> FDecP;
  bool FClipUseFullPrec = true;
  bool FShowCellCursor = true;
  int32_t FNumWidth = 1;
  bool FSortIncludeHd = false;
  bool FSuppressPaint = false;
  bool FInternSuppPaint = true;
  bool FReadOnly = false;
  plat::TPopupMenu* FPopupD = nullptr;  // owned
  plat::TPopupMenu* FPopupH = nullptr;  // owned
  int32_t FPopupDMask = -1;
  int32_t FPopupHMask = -1;
  plat::TMenuItem* FDItems[12] = {};
  plat::TMenuItem* FHItems[5] = {};
  plat::TMenuItem* FSubItems[4][4] = {};  // mark A, mark B, unmark A, unmark B
  plat::TPoint FHeadPopupAt{0, 0};        // screen point of the heading menu
  plat::TGridCoord FHeadCell{-1, -1};     // the heading the menu was opened on
  bool FNameEdActive = false;
  plat::TEdit* FNameEd = nullptr;  // child, owned
  plat::TGridCoord FNameEdCell{-1, -1};
  bool FCommentMMActive = false;
  plat::TMemo* FCommentMM = nullptr;  // child, owned
  bool FBlockIntPopup = false;
  bool FCommEdAllowed = true;
  std::unique_ptr<Qel_datatable::TDataTable> FDataCopy;
  bool FDataCopyAvail = false;
  plat::TColor FColorBkgnd = plat::clWindow;
  plat::TColor FColorFixed = plat::clBtnFace;
  plat::TColor FColorNormal = 0x002000;
  plat::TColor FColorMarked1 = 0x0000FF;
  plat::TColor FColorMarked2 = 0xFF0000;
  plat::TColor FColorMarkedBoth = 0xCC00BB;
  plat::TColor FColorSelected = 0x404040;
  plat::TColor FColorRngSelFG = 0x80552C;
  plat::TColor FColorRngSelBG = 0xF8E8E0;
  bool FBoldSelHeads = true;
  bool FBoldMarks = true;
  int32_t FDropdownCount = 8;
  std::unique_ptr<plat::TStringList> FColPickList;
};

}  // namespace Qel_ntabed

QEL_API_END
