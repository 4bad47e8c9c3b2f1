// The grid: a windowed control that shows a table of cells, the first FixedCols columns
// and FixedRows rows of which stay in place while the rest scrolls.
//
// Coordinates. Columns and rows count from 0, fixed ones first. Each column has a width
// and each row a height (DefaultColWidth and DefaultRowHeight until set); a grid line of
// GridLineWidth pixels follows every cell on its right and bottom side. LeftCol and
// TopRow are the first scrollable column and row on the screen. CellRect gives a cell's
// rectangle in the grid's coordinates (empty when the cell is not on the screen).
//
// Selection. The current cell (Col, Row) is always a scrollable cell; Selection is the
// rectangle of cells between the anchor and the current cell (goRangeSelect lets Shift
// with the arrows, and dragging the mouse, spread it; without it the selection is the
// current cell alone). Moving the current cell scrolls it into view. A grid that asks for
// Tab in WM_GETDLGCODE (goTabs does; a descendant may too) moves to the next cell with Tab
// and to the previous one with Shift+Tab, row by row, round from the last cell to the
// first; otherwise Tab moves the focus on.
//
// Painting. Paint draws every visible cell with DrawCell, with the draw state of the
// cell (gdFixed, gdSelected, gdFocused), after filling it with Color or, for a fixed
// cell, the background of the DrawingStyle; then the grid lines the options ask for.
//
// Sizing. With goColSizing, a left press within 2 pixels of a column's right-hand grid
// line inside the fixed rows starts a drag that sets that column's width (at least 1)
// as the mouse moves, until the button is released; goRowSizing does the same for row
// heights on the lines inside the fixed columns. Over such a line the cursor is
// crSizeWE (crSizeNS).
//
// Editing. With goEditing, F2, Enter or a printable key opens the in-place editor on the
// current cell (a printable key replaces the text with itself). The editor shows
// GetEditText and hands its text to SetEditText only when the edit is committed: Enter,
// moving to another cell, or the focus leaving the grid and its editor; not on every
// keystroke, and not when the text was left unchanged. Esc closes the editor and drops
// the typed text. GetEditStyle picks a plain editor or one with a pick list
// (TInplaceEditList, which a descendant creates in CreateEditor).
#pragma once

#include <memory>

#include "platform/plat_classes.h"
#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

struct TGridCoord {
  Integer X = 0;
  Integer Y = 0;
  friend constexpr bool operator==(TGridCoord, TGridCoord) = default;
};
// A block of cells: Left and Right are columns, Top and Bottom rows (all inclusive).
using TGridRect = TRect;

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goColSizing,  // a drag on a column's line in the fixed rows sets its width
  goRowSizing   // a drag on a row's line in the fixed columns sets its height
};
using TGridOptions = Set<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem>;

enum TEditStyle { esSimple, esPickList };

// How the fixed cells are painted: gdsClassic flat in FixedColor; gdsThemed in FixedColor
// with a raised edge (a highlight line on the top and left, a shadow line on the bottom
// and right); gdsGradient with a vertical gradient from GradientStartColor (top) to
// GradientEndColor (bottom).
enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

class TCustomGrid;

namespace ctl {
class TTextEditor;
}

class EInvalidGridOperation : public Exception {
 public:
  using Exception::Exception;
};

// The in-place editor: a one-line text box over the current cell. It is a child of the
// grid and gets the keys while it has the focus; Up, Down, Tab, PgUp and PgDn (and Enter)
// go on to the grid, which commits the text before it moves. It edits UTF-8 text as the
// edit does (see stdctrls.h): the caret, deletion and the selection by keys and mouse
// step by whole characters, typed bytes become text as whole characters, the editing keys
// of the edit work, and the text scrolls to keep the caret in view.
class TInplaceEdit : public TCustomControl {
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  ~TInplaceEdit() override;
  String ClassName() const override { return "TInplaceEdit"; }

  TCustomGrid* Grid() const { return FGrid; }
  const String& Text() const;
  // Sets the text, puts the caret at its end and clears Modified.
  void SetText(const String& Value);
  // The caret's place: the number of bytes before it (kept on a character's start).
  Integer SelStart() const;
  // The caret there, no selection.
  void SetSelStart(Integer Value);
  // The bytes selected from SelStart on.
  Integer SelLength() const;
  // The text was typed into since it was last set.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

 protected:
  friend class TCustomGrid;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DoExit() override;
  void WndProc(TMessage& Message) override;
  // Replaces the text by a typed one: as SetText, but the text counts as modified. Value
  // may end in the first bytes of a character, whose other bytes are typed next.
  void TypeText(const String& Value);
  // The area right of the text reserved for a button (none here).
  virtual Integer ButtonWidth() const { return 0; }
  virtual void PaintButton() {}

  TCustomGrid* FGrid = nullptr;

 private:
  // Scrolls the text to keep the caret in view; the caret stop nearest to X, and the start
  // of the character under X.
  QEL_HIDDEN void ShowCaret();
  QEL_HIDDEN Integer PosAt(Integer X);
  QEL_HIDDEN Integer CharAt(Integer X);

  std::unique_ptr<ctl::TTextEditor> FEdit;
  bool FModified = false;
  bool FDragging = false;
  Integer FScrollX = 0;
};

// Fills Items with the choices of cell (ACol, ARow).
using TOnGetPickListItems = std::function<void(Integer ACol, Integer ARow, TStrings* Items)>;

// An in-place editor with a pick list. With the style esPickList it shows a drop-down
// button; Alt+Down, F4 or a click on the button drops the list (DropDownRows rows at most,
// under the cell), filled through OnGetPickListitems. While dropped, Up and Down choose,
// Enter takes the choice into the text, Esc closes the list.
class TInplaceEditList : public TInplaceEdit {
 public:
  explicit TInplaceEditList(TComponent* AOwner);
  ~TInplaceEditList() override;
  String ClassName() const override { return "TInplaceEditList"; }

  TEditStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TEditStyle Value);
  Integer DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer Value) { FDropDownRows = Value < 1 ? 1 : Value; }
  TStrings* PickList() const { return FPickList.get(); }
  bool ListVisible() const { return FListVisible; }
  // The chosen line of the dropped list (-1 when none).
  Integer ItemIndex() const { return FItemIndex; }

  // Fills and shows the list; CloseUp hides it, taking the chosen line when Accept.
  void DropDown();
  void CloseUp(bool Accept);

  TOnGetPickListItems OnGetPickListitems;

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoExit() override;
  Integer ButtonWidth() const override;
  void PaintButton() override;

 private:
  class TPickListBox;
  TEditStyle FEditStyle = esSimple;
  Integer FDropDownRows = 8;
  std::unique_ptr<TStringList> FPickList;
  TPickListBox* FListBox = nullptr;  // child of the grid, owned by it
  bool FListVisible = false;
  Integer FItemIndex = -1;
  friend class TPickListBox;
};

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner = nullptr);
  ~TCustomGrid() override;
  String ClassName() const override { return "TCustomGrid"; }

  // Counts. Values below 1 (counts) or 0 (fixed) are raised to them; the fixed counts stay
  // below the counts (EInvalidGridOperation "Fixed column count must be less than column
  // count" and the row form otherwise). The current cell and selection stay inside.
  Integer ColCount() const { return static_cast<Integer>(FColWidths.size()); }
  Integer RowCount() const { return static_cast<Integer>(FRowHeights.size()); }
  void SetColCount(Integer Value);
  void SetRowCount(Integer Value);
  Integer FixedCols() const { return FFixedCols; }
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedCols(Integer Value);
  void SetFixedRows(Integer Value);

  // Sizes. A new default size applies to every column (row) at once.
  Integer DefaultColWidth() const { return FDefaultColWidth; }
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultColWidth(Integer Value);
  void SetDefaultRowHeight(Integer Value);
  // Reads outside the grid give the default size; writes there are ignored.
  Integer ColWidths(Integer Index) const;
  Integer RowHeights(Integer Index) const;
  void SetColWidths(Integer Index, Integer Value);
  void SetRowHeights(Integer Index, Integer Value);
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer Value);

  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TGridDrawingStyle Value);
  TColor GradientStartColor() const { return FGradientStartColor; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return FGradientEndColor; }
  void SetGradientEndColor(TColor Value);
  // True while a mouse drag sizes a column or row.
  bool Sizing() const { return FSizingIndex >= 0; }

  // The current cell; setting it moves the selection there and scrolls it into view
  // (when SelectCell allows).
  Integer Col() const { return FCurrent.X; }
  Integer Row() const { return FCurrent.Y; }
  void SetCol(Integer Value) { FocusCell(Value, FCurrent.Y, true); }
  void SetRow(Integer Value) { FocusCell(FCurrent.X, Value, true); }
  TGridRect Selection() const;
  // (Left, Top) becomes the anchor and (Right, Bottom) the current cell, both clamped to
  // the scrollable cells.
  void SetSelection(const TGridRect& Value);

  // Scrolling.
  Integer LeftCol() const { return FTopLeft.X; }
  Integer TopRow() const { return FTopLeft.Y; }
  void SetLeftCol(Integer Value) { MoveTopLeft(Value, FTopLeft.Y); }
  void SetTopRow(Integer Value) { MoveTopLeft(FTopLeft.X, Value); }
  // Scrollable columns (rows) wholly visible from LeftCol (TopRow); at least 1.
  Integer VisibleColCount() const;
  Integer VisibleRowCount() const;

  TRect CellRect(Integer ACol, Integer ARow) const;
  // The cell under (X, Y); (-1, -1) outside every cell.
  TGridCoord MouseCoord(Integer X, Integer Y) const;
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) const;

  bool EditorMode() const { return FEditor != nullptr && FEditor->Visible(); }
  // True shows the editor (when goEditing); false commits and hides it.
  void SetEditorMode(bool Value);
  TInplaceEdit* InplaceEditor() const { return FEditor; }

 protected:
  friend class TInplaceEdit;
  friend class TInplaceEditList;

  void Paint() override;
  virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) = 0;
  // May the current cell move to (ACol, ARow)? The base says yes.
  virtual bool SelectCell(Integer ACol, Integer ARow);
  virtual String GetEditText(Integer ACol, Integer ARow);
  // The editor's committed text for (ACol, ARow); the base ignores it.
  virtual void SetEditText(Integer ACol, Integer ARow, const String& Value);
  virtual TEditStyle GetEditStyle(Integer ACol, Integer ARow);
  virtual bool CanEditShow();
  // The in-place editor, made when it is first needed (a plain TInplaceEdit here).
  virtual TInplaceEdit* CreateEditor();
  // After LeftCol or TopRow changed.
  virtual void TopLeftChanged() {}
  // After the counts changed.
  virtual void SizeChanged(Integer /*OldColCount*/, Integer /*OldRowCount*/) {}

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void WndProc(TMessage& Message) override;
  void DoExit() override;
  void Resize() override;

  // Moves the current cell (and, unless extending, the anchor); commits the editor first.
  void FocusCell(Integer ACol, Integer ARow, bool MoveAnchor);
  void MoveTopLeft(Integer ALeft, Integer ATop);
  // Scrolls so that the cell is wholly visible (as far as the client allows).
  void ClampInView(Integer ACol, Integer ARow);
  // Fills the background of a fixed cell as DrawingStyle says.
  void PaintFixedBackground(const TRect& ARect);
  void ShowEditor();
  void HideEditor();
  // Hands a modified editor text to SetEditText.
  void UpdateText();
  // Places the editor over the current cell (hidden when it is off screen).
  void UpdateEditor();
  // Marks the cells of Cells that are on the screen, with their grid lines, for repainting.
  void InvalidateCells(const TGridRect& Cells);

 private:
  QEL_HIDDEN Integer ColLeft(Integer ACol) const;
  QEL_HIDDEN Integer RowTop(Integer ARow) const;
  QEL_HIDDEN void ClampCells();
  QEL_HIDDEN void MaxTopLeft(Integer& MaxLeft, Integer& MaxTop) const;
  // The column (row) whose grid line lies under (X, Y) for sizing, or -1.
  QEL_HIDDEN Integer SizingColAt(Integer X, Integer Y) const;
  QEL_HIDDEN Integer SizingRowAt(Integer X, Integer Y) const;

  std::vector<Integer> FColWidths;
  std::vector<Integer> FRowHeights;
  Integer FFixedCols = 1;
  Integer FFixedRows = 1;
  Integer FDefaultColWidth = 64;
  Integer FDefaultRowHeight = 24;
  Integer FGridLineWidth = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  TGridDrawingStyle FDrawingStyle = gdsClassic;
  TColor FGradientStartColor = clWhite;
  TColor FGradientEndColor = clBtnFace;
  bool FSizingRows = false;   // the drag sizes a row, not a column
  Integer FSizingIndex = -1;  // the column or row being sized
  Integer FSizingOffset = 0;  // mouse position minus the size at the press
  bool FSizeCursor = false;   // the cursor was switched to a sizing shape
  TCursor FCursorBefore = crDefault;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  bool FSelecting = false;          // a mouse drag spreads the selection
  TInplaceEdit* FEditor = nullptr;  // owned by the grid as its child
  TGridCoord FEditCell{-1, -1};
  bool FCommitting = false;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, String& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, const String& Value)>;

// A grid that leaves its cells to its owner: DrawCell fires OnDrawCell, SelectCell
// OnSelectCell, and the edit texts go through OnGetEditText and OnSetEditText.
class TCustomDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::TCustomGrid;
  String ClassName() const override { return "TCustomDrawGrid"; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void TopLeftChanged() override;
};

class TDrawGrid : public TCustomDrawGrid {
 public:
  using TCustomDrawGrid::TCustomDrawGrid;
  String ClassName() const override { return "TDrawGrid"; }
};

}  // namespace plat

QEL_API_END
