// TReportListView: a grid that shows the rows of an owned TRLData under up to two header
// lines (a common header across all columns and a line of column names). It paints every
// cell itself: check boxes and radio buttons, password columns, shaded row bands,
// selected and disabled rows, selected columns, a highlight row and column, texts cut
// with "...", sort arrows, an empty-list message and an indicator line between rows.
//
// Coordinates. Rows and columns of the data are 1-based. With h visible header lines,
// grid row g shows data row g - FixedRows + 1 and grid column g shows data column
// ColumnOrder[g + 1]; ColWidths[c] is the width of the grid column that shows data
// column c. The selection and the disabled state live in the attribute bytes of the
// store's cell table (row $80 selected, $40 disabled; column $80 selected), so they move
// with their rows when the list is sorted.
//
// Repainting. Every change of the store's cells repaints the control and fires OnChange;
// bulk operations suppress painting meanwhile (SetSuppressPaint) so that one repaint
// follows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "qelcore/Qel_dstruct.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcontrols/Qel_replist/Qel_replist_base.h"
#include "qelcontrols/Qel_replist/TRLData.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_replist {

using TCheckStateChangeEvent = std::function<void(plat::TObject* Sender, bool& State, int32_t Col, int32_t Row)>;
using TRenderCellEvent = std::function<void(plat::TObject* Sender, int32_t ACol, int32_t ARow, plat::TColor& PenColor,
                                            plat::TColor& BrushColor, plat::TColor& FontColor,
                                            plat::TFontStyles& FontStyles, std::string& Text)>;
using TCursorKeyActionEvent = std::function<void(plat::TObject* Sender, plat::Word Key)>;
using TReadCellEvent = std::function<void(plat::TObject* Sender, int32_t ACol, int32_t ARow, std::string& Text)>;
using TRequestEditFormatEvent =
    std::function<void(plat::TObject* Sender, int32_t Col, int32_t Row, std::string& Format)>;
using TBeforeFilterEvent = std::function<void(plat::TObject* Sender, int32_t Row, bool& Found,
                                              Qel_dstruct::TLogicOp& CombineWithInternalSearch)>;
using TReportListBeforeHTMLExportEvent =
    std::function<void(plat::TObject* Sender, std::string& Text, int32_t Col, int32_t Row)>;

// The grid's exception class.
class EQELRepListError : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

class TReportListView : public plat::TCustomDrawGrid {
 public:
  explicit TReportListView(plat::TComponent* AOwner = nullptr);
  ~TReportListView() override;
  plat::String ClassName() const override { return "TReportListView"; }

  // ---- Geometry ----
  // Visible header lines (0, 1 or 2).
  int32_t CountHeadRows() const { return (FComHdVis ? 1 : 0) + (FColHdVis ? 1 : 0); }
  int32_t NrOfColumns() const;
  void SetNrOfColumns(int32_t a) { SetNrCols(a); }
  void SetNrCols(int32_t a);
  int32_t NrOfRows() const;
  void SetNrOfRows(int32_t a) { SetNrRows(a); }
  void SetNrRows(int32_t a);
  // 1-based first data column and row on the screen.
  int32_t LeftCol() const { return plat::TCustomGrid::LeftCol() + 1; }
  void SetLeftCol(int32_t Value);
  int32_t TopRow() const { return plat::TCustomGrid::TopRow() - CountHeadRows() + 1; }
  void SetTopRow(int32_t Value);

  // ---- Header lines ----
  bool CommonHeaderVisible() const { return FComHdVis; }
  void SetComHdVis(bool Value);
  void SetCommonHeaderVisible(bool Value) { SetComHdVis(Value); }
  bool ColumnHeadersVisible() const { return FColHdVis; }
  void SetColHdVis(bool Value);
  void SetColumnHeadersVisible(bool Value) { SetColHdVis(Value); }
  int32_t CommonHeaderHeight() const { return FComHdHgt; }
  void SetCommonHeaderHeight(int32_t Value);
  int32_t ColumnHeadersHeight() const { return FColHdHgt; }
  void SetColumnHeadersHeight(int32_t Value);
  std::string CommonHeader() const;
  void SetCommonHeader(const std::string& Value);
  plat::TAlignment CommonHeaderAlignment() const { return FHeaderAlignment; }
  void SetCommonHeaderAlignment(plat::TAlignment Value);

  // ---- Appearance (each setter repaints and fires OnChangeSetup) ----
#define QEL_RL_COLOR(Name, Field)             \
  plat::TColor Name() const { return Field; } \
  void Set##Name(plat::TColor Value) {        \
    Field = Value;                            \
    Repaint();                                \
    ChangedSetup();                           \
  }
  QEL_RL_COLOR(ColorCommonHd, FComHdColor)
  QEL_RL_COLOR(ColorCommonHdText, FComHdTxtColor)
  QEL_RL_COLOR(ColorColumnHdText, FColHdTxtColor)
  QEL_RL_COLOR(ColorDisabledText, FDisabledTextColor)
  QEL_RL_COLOR(ColorDisabledBkgd, FDisabledBkgdColor)
  QEL_RL_COLOR(ColorSelectedRow, FSelRowColor)
  QEL_RL_COLOR(ColorSelectedRowText, FSelRowTextColor)
  QEL_RL_COLOR(ColorSelectedCol, FSelColColor)
  QEL_RL_COLOR(ColorSelectedColText, FSelColTextColor)
  QEL_RL_COLOR(ColorSelectedBoth, FSelBothColor)
  QEL_RL_COLOR(ColorSelectedBothText, FSelBothTextColor)
  QEL_RL_COLOR(ColorHigh, FHiLgtColor)
  QEL_RL_COLOR(ColorHighText, FHiLgtTextColor)
  QEL_RL_COLOR(ColorText, FColorNormal)
  QEL_RL_COLOR(ColorBkgdNormal, FRColorNormal)
  QEL_RL_COLOR(ColorBkgdShaded, FRColorShaded)
  QEL_RL_COLOR(InterRowIndicatorColor, FInterRowColor)
#undef QEL_RL_COLOR
  plat::TColor ColorColumnHd() const { return FColHdColor; }
  void SetColorColumnHd(plat::TColor Value);
  plat::TColor ColorEmptyMsg() const { return FColorEmptyMsg; }
  void SetColorEmptyMsg(plat::TColor Value);
  const std::string& EmptyMessage() const { return FEmptyMsg; }
  void SetEmptyMessage(const std::string& Value);
  int32_t HighLightRow() const { return FHiLgtRow; }
  void SetHighLightRow(int32_t Value) {
    FHiLgtRow = Value;
    Repaint();
    ChangedSetup();
  }
  int32_t HighLightColumn() const { return FHiLgtColumn; }
  void SetHighLightColumn(int32_t Value) {
    FHiLgtColumn = Value;
    Repaint();
    ChangedSetup();
  }
  bool HighLightBold() const { return FHiLgtBold; }
  void SetHighLightBold(bool Value) {
    FHiLgtBold = Value;
    Repaint();
    ChangedSetup();
  }
  int32_t InterRowIndicatorWidth() const { return FInterRowWidth; }
  void SetInterRowIndicatorWidth(int32_t Value) {
    FInterRowWidth = Value;
    Repaint();
    ChangedSetup();
  }
  int32_t RowColPattern() const { return FRowColPattern; }
  void SetRowColPattern(int32_t Value) {
    FRowColPattern = Value;
    Repaint();
    ChangedSetup();
  }
  int32_t InterRowIndicatorPos() const { return FInterRowIndi; }
  void SetInterRowIndicatorPos(int32_t Value);
  bool CheckMarksReadOnly() const { return FROCheckMarks; }
  void SetCheckMarksReadOnly(bool Value);
  bool ShowEmptyCheckBoxes() const { return FShowEmptyCBx; }
  void SetShowEmptyCheckBoxes(bool Value);
  void SetDefaultColWidth(int32_t Value);
  void SetDefaultRowHeight(int32_t Value);
  bool FixedFirstColumn() const { return FFixedColOne; }
  void SetFixedFirstColumn(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  bool AutoAdvance() const { return FAutoAdvance; }
  void SetAutoAdvance(bool Value) { FAutoAdvance = Value; }
  bool SortEnabled() const { return FSortEnabled; }
  void SetSortEnabled(bool Value) { FSortEnabled = Value; }
  bool UseCtrlForMultiSel() const { return FCtrlForMultiSel; }
  void SetUseCtrlForMultiSel(bool Value) { FCtrlForMultiSel = Value; }

  // ---- Painting control ----
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  // ---- Selection and enabled rows ----
  bool RowSelected(int32_t r) const { return GetRowSelect(r); }
  bool GetRowSelect(int32_t r) const;
  void SetRowSelect(int32_t r, bool Value);
  bool RowEnabled(int32_t r) const { return GetRowEnabled(r); }
  bool GetRowEnabled(int32_t r) const;
  void SetRowEnabled(int32_t r, bool Value);
  bool ColumnSelected(int32_t c) const { return GetColSelect(c); }
  bool GetColSelect(int32_t c) const;
  void SetColSelect(int32_t c, bool Value);
  void SelectRow(int32_t RowNr);
  void SelectAllRows();
  void DeselectAllRows();
  void EnableAllRows();
  void DisableAllRows();
  void SelectColumn(int32_t ColNr);
  void SelectAllColumns();
  void DeselectAllColumns();
  int32_t FirstSelectedRow() const;
  int32_t FirstSelectedColumn() const;
  int32_t NumSelectedRows() const;
  int32_t NumEnabledRows() const;
  int32_t NumSelectedColumns() const;
  int32_t RowSelectMode() const { return FRowSelectMode; }
  void SetRowSelectMode(int32_t Value);
  void CenterScrollAndSelect(int32_t Row);
  // The grid column under (X, Y) plus 1 (0 outside) and the data row there (0 outside,
  // -1 on the column headers, -2 on the common header).
  plat::TPoint MouseCell(int32_t X, int32_t Y) const;

  // ---- Check marks ----
  bool ElemChecked(int32_t ACol, int32_t ARow) const { return GetElemChecked(ACol, ARow); }
  bool GetElemChecked(int32_t ACol, int32_t ARow) const;
  void SetElemChecked(int32_t ACol, int32_t ARow, bool Value);
  void SetAllCheckmarksOfCol(int32_t Column, bool Checked);
  void SetAllCheckmarksOfCol(int32_t Column, bool Checked, bool AffectEnabledRowsOnly);
  void InvertAllCheckmarksOfCol(int32_t Column);
  void InvertAllCheckmarksOfCol(int32_t Column, bool AffectEnabledRowsOnly);
  // Checked cells of the column, disabled rows not counted.
  int32_t CountCheckedElemsInCol(int32_t Column) const;
  int32_t CountCheckedElemsInRow(int32_t Row) const;
  int32_t FirstCheckedElemInCol(int32_t ColNr) const;
  int32_t FirstCheckedElemInRow(int32_t RowNr) const;

  // ---- Sorting ----
  void Sort(int32_t Col, int32_t ColSec, bool Ascending);
  void UnSort();
  int32_t LastSortColumn() const;
  bool LastSortOrder() const;
  int32_t SecondarySortColumn() const;
  void SetSecondarySortColumn(int32_t Value);

  // ---- Rows and columns ----
  int32_t AddRow();
  int32_t InsertRow(int32_t r);
  void RemoveRow(int32_t r);
  void RemoveEmptyRows();
  int32_t InsertColumn(int32_t c);
  void RemoveColumn(int32_t c);
  void Fill(const std::string& s);
  void Clear();

  // ---- Per-column settings ----
  plat::TAlignment ColumnAlignment(int32_t ColNr) const { return GetColAlignment(ColNr); }
  plat::TAlignment GetColAlignment(int32_t ColNr) const;
  void SetColAlignment(int32_t ColNr, plat::TAlignment Value);
  bool ColumnIsPwd(int32_t ColNr) const { return GetColumnIsPwd(ColNr); }
  bool GetColumnIsPwd(int32_t ColNr) const;
  void SetColumnIsPwd(int32_t ColNr, bool Value);
  bool ColumnEditable(int32_t ColNr) const { return GetColumnEditable(ColNr); }
  bool GetColumnEditable(int32_t ColNr) const;
  void SetColumnEditable(int32_t ColNr, bool Value);
  // The data column shown at display position ColNr (0 outside).
  int32_t ColumnOrder(int32_t ColNr) const { return GetColOrder(ColNr); }
  int32_t GetColOrder(int32_t ColNr) const;
  // Element k makes data column ColList[k] appear at position k + 1. False (nothing
  // changed) for a list of the wrong length; false for elements outside 1..NrOfColumns,
  // which leave their positions as they were.
  bool SetColumnOrder(const std::vector<int32_t>& ColList);
  std::string Header(int32_t ColNr) const { return GetColName(ColNr); }
  std::string GetColName(int32_t ColNr) const;
  void SetHeader(int32_t ColNr, const std::string& Value) { SetColName(ColNr, Value); }
  void SetColName(int32_t ColNr, const std::string& Value);
  std::string ColumnFormat(int32_t ColNr) const { return GetColumnFormat(ColNr); }
  std::string GetColumnFormat(int32_t ColNr) const;
  void SetColumnFormat(int32_t ColNr, const std::string& Value);
  bool IsCheckedColumn(int32_t ColNr) const { return GetCheckedCol(ColNr); }
  bool GetCheckedCol(int32_t ColNr) const;
  void SetIsCheckedColumn(int32_t ColNr, bool Value) { SetCheckedCol(ColNr, Value); }
  void SetCheckedCol(int32_t ColNr, bool Value);
  TCheckMode ColumnCheckMode(int32_t ColNr) const { return GetColCheckMode(ColNr); }
  TCheckMode GetColCheckMode(int32_t ColNr) const;
  void SetColumnCheckMode(int32_t ColNr, TCheckMode Value) { SetColCheckMode(ColNr, Value); }
  void SetColCheckMode(int32_t ColNr, TCheckMode Value);
  int32_t ColumnIndex(const std::string& Head, bool PartialMatch) const;

  // ---- Widths (by data column) ----
  int32_t ColWidths(int32_t Index) const { return GetColWidths(Index); }
  int32_t GetColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);
  int32_t DetermineMaxColWidth(int32_t ColNr, bool IncludeHeader);
  void AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon);
  void AutoColWidth(int32_t ColNr, bool IncludeHeader, int32_t Addon, int32_t MaxWidth);
  void FitAllColWidths(int32_t ExpandColumn, bool IncludeHeader, int32_t Addon, int32_t MaxWidth, int32_t RightMargin);
  void ExpandColWidth(int32_t ColIx, int32_t RightMargin);

  // ---- Data ----
  std::string Elem(int32_t ACol, int32_t ARow) const;
  void SetElem(int32_t ACol, int32_t ARow, const std::string& Value);
  // Raises Qel_dstruct::EQELDStructError for a cell that is no number; a password cell
  // shows its mask in the message.
  double AsNumber(int32_t ACol, int32_t ARow) const;
  std::string DefaultValue(int32_t ACol, int32_t ARow) const;
  std::string Comment() const;
  void SetComment(const std::string& Value);
  std::string DataID() const;
  void SetDataID(const std::string& Value);
  // The store's copies, password cells masked.
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       bool UseTabs) const;
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const std::string& Separator) const;
  void CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                       const char* Separator) const {
    CopyToClipBoard(LeftCol, TopRow, RightCol, BottomRow, AddHeader, std::string(Separator));
  }

  void Assign(plat::TPersistent* Source) override;

  // ---- Row-editing dialog ----
  // Edits every cell of Row in a modal dialog; returns the modal result (mrOk, mrCancel).
  int32_t EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop);
  int32_t EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop, const std::string& FormCaption,
                         const std::string& ButOKCaption, const std::string& ButCancelCaption);
  int32_t EditRowEntries(int32_t Row, plat::TForm* ContainerForm, int32_t PosLeft, int32_t PosTop);

  // ---- Notifications ----
  void Changed();
  void ChangedSetup();
  void ChangedSelection();
  void CursorKeyAction(plat::Word Key);

  // ---- Events ----
  plat::TNotifyEvent OnChange;
  plat::TNotifyEvent OnChangeSetup;
  plat::TNotifyEvent OnSelectedChange;
  TCheckStateChangeEvent OnCheckedChange;
  TCheckStateChangeEvent OnBeforeCheckedChange;
  TBeforeFilterEvent OnBeforeFilter;
  TRequestEditFormatEvent OnRequestEditFormat;
  Qel_qelbase::TOnPercentDoneEvent OnPercentDone;
  TRenderCellEvent OnBeforeRenderCell;
  TCursorKeyActionEvent OnCursorKeyAction;
  TReadCellEvent OnReadCell;
  Qel_dstruct::TBeforeSortExchgEvent OnBeforeSortExchange;
  TReportListBeforeHTMLExportEvent OnBeforeHTMLExport;

  // The owned store.
  std::unique_ptr<TRLData> FRLData;
  TRLData* Data() const { return FRLData.get(); }

  // Repaints at once (nothing while painting is suppressed).
  void Repaint();

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void CreateWnd() override;
  void Paint() override;
  void DrawCell(plat::Integer ACol, plat::Integer ARow, plat::TRect ARect, plat::TGridDrawState AState) override;
  void TopLeftChanged() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, plat::Integer X, plat::Integer Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, plat::Integer X, plat::Integer Y) override;
  void MouseMove(plat::TShiftState Shift, plat::Integer X, plat::Integer Y) override;
  void DblClick() override;
  bool DoMouseWheelDown(plat::TShiftState Shift, plat::TPoint MousePos) override;
  bool DoMouseWheelUp(plat::TShiftState Shift, plat::TPoint MousePos) override;
  void KeyDown(plat::Word& Key, plat::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool SelectCell(plat::Integer ACol, plat::Integer ARow) override;
  plat::String GetEditText(plat::Integer ACol, plat::Integer ARow) override;
  void SetEditText(plat::Integer ACol, plat::Integer ARow, const plat::String& Value) override;
  plat::TInplaceEdit* CreateEditor() override;
  // The list selects whole rows and still edits the cell under the click when its column
  // is editable.
  bool CanEditShow() override;

 private:
  QEL_HIDDEN void HookStore();
  QEL_HIDDEN void StringsHasChanged(plat::TObject* Sender);
  QEL_HIDDEN void RepListPercDone(plat::TObject* Sender, int32_t Percent);
  QEL_HIDDEN void SetHeaderHeights();
  QEL_HIDDEN void UpdateGridRows();
  QEL_HIDDEN void ResizeColumnArrays();
  QEL_HIDDEN void ResetColumnOrder();
  QEL_HIDDEN void SetAllRowBits(uint8_t Mask, bool Set);
  // Data column of grid column g, data row of grid row g.
  QEL_HIDDEN int32_t DataColOfGrid(int32_t g) const;
  int32_t DataRowOfGrid(int32_t g) const { return g - FixedRows() + 1; }
  // Grid column that shows data column c (-1 when none).
  QEL_HIDDEN int32_t GridColOfData(int32_t c) const;
  // Grid row of the column-header line (-1 when hidden).
  QEL_HIDDEN int32_t ColumnHeaderGridRow() const;
  std::string RawCell(int32_t c, int32_t r) const;
  bool CheckedRaw(const std::string& raw) const { return !raw.empty() && raw[0] != ' '; }
  QEL_HIDDEN void SetEditingOption(bool On);
  QEL_HIDDEN void DrawRaisedEdge(plat::TCanvas* cv, const plat::TRect& R, int32_t E);
  QEL_HIDDEN int32_t HeaderRightEdge();
  // The steps of DrawCell: a data cell (R its area, T its text's room), the common header
  // over all columns, a column's header.
  struct TCellLook {
    plat::TColor Font, Bkgd, Pen;
    plat::TFontStyles Styles;
  };
  // The colours and styles of data cell (c, r) of grid column ACol, whose row has the
  // attribute ra, before OnBeforeRenderCell.
  QEL_HIDDEN TCellLook DataCellLook(int32_t ACol, int32_t c, int32_t r, uint8_t ra) const;
  QEL_HIDDEN void DrawDataCell(int32_t ACol, int32_t ARow, const plat::TRect& R, const plat::TRect& T);
  QEL_HIDDEN void DrawCommonHeader(plat::TRect R, const plat::TRect& T);
  QEL_HIDDEN void DrawColumnHeader(int32_t ACol, const plat::TRect& R, const plat::TRect& T);
  QEL_HIDDEN void EdRowOKClick(plat::TObject* Sender);
  QEL_HIDDEN void EdRowCancelClick(plat::TObject* Sender);
  QEL_HIDDEN void EdRowKeyPress(plat::TObject* Sender, char& Key);
  QEL_HIDDEN int32_t EditRowEntriesIntern(int32_t Row, plat::TForm* ContainerForm, int32_t PosLeft, int32_t PosTop,
                                          const std::string& FormCaption, const std::string& ButOKCaption,
                                          const std::string& ButCancelCaption);
  // The steps of EditRowEntriesIntern: the labels' width (the widest column name), a
  // column's label, the own dialog's OK and Cancel buttons.
  QEL_HIDDEN int32_t EditRowLabelWidth(plat::TForm* Form);
  QEL_HIDDEN void AddEditRowLabel(plat::TForm* Form, int32_t Col, int32_t Left, int32_t Top, int32_t Width);
  QEL_HIDDEN void AddEditRowButtons(plat::TForm* Form, int32_t W, const std::string& ButOKCaption,
                                    const std::string& ButCancelCaption);

  bool FAutoAdvance = false;
  int32_t FLastMousePosX = 0, FLastMousePosY = 0;
  std::vector<plat::TAlignment> FColAlignment;
  plat::TAlignment FHeaderAlignment = plat::taCenter;
  std::string FEmptyMsg;
  std::vector<bool> FColumnEditable;
  std::vector<bool> FColumnIsPwd;
  std::vector<int32_t> FColOrder;
  bool FComHdVis = false;
  plat::TColor FComHdColor = plat::clBtnFace, FComHdTxtColor = plat::clBlack;
  int32_t FComHdHgt = 20;
  bool FColHdVis = true;
  plat::TColor FColHdColor = plat::clBtnFace, FColHdTxtColor = plat::clBlack;
  int32_t FColHdHgt = 20;
  plat::TColor FColorEmptyMsg = plat::clBlack;
  plat::TColor FDisabledTextColor = 0xC0C0C0, FDisabledBkgdColor = 0xF0F0F0;
  bool FEnabled = true;
  int32_t FSelectAnchor = 1;
  int32_t FRowSelectMode = 1;
  bool FCtrlForMultiSel = true;
  bool FSortEnabled = true;
  plat::TColor FSelRowColor = 0x94BAED, FSelRowTextColor = 0x800000;
  plat::TColor FSelColColor = plat::clBlack, FSelColTextColor = plat::clBlack;
  plat::TColor FSelBothColor = plat::clBlack, FSelBothTextColor = plat::clBlack;
  bool FShowEmptyCBx = true;
  bool FROCheckMarks = false;
  plat::TColor FHiLgtColor = 0xCC9966, FHiLgtTextColor = 0xFFFFFF;
  bool FHiLgtBold = false;
  int32_t FHiLgtRow = 0, FHiLgtColumn = 0;
  bool FSuppressPaint = true;
  plat::TColor FColorNormal = 0x002000;
  plat::TColor FRColorNormal = 0xFFFFFF, FRColorShaded = 0xF0EFE8;
  int32_t FRowColPattern = 1;
  int32_t FInterRowIndi = 0;
  plat::TColor FInterRowColor = 0x0000FF;
  int32_t FInterRowWidth = 3;
  bool FFixedColOne = false;
  plat::TForm* FContainerForm = nullptr;
  plat::TSpeedButton* FSBERCancel = nullptr;
};

}  // namespace Qel_replist

QEL_API_END
