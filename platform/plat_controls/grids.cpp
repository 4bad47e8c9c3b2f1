// The grid: layout, scrolling, selection, painting, keyboard and mouse.
#include "platform/plat_controls/grids.h"

#include <algorithm>

#include "platform/plat_controls/internal/surface.h"

namespace plat {

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // The lengths of these size vectors track ColCount and RowCount, as SetColCount and SetRowCount
  // resize them. The grid starts with five columns and five rows at the default sizes.
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// ---- counts and sizes --------------------------------------------------------------

void TCustomGrid::SetColCount(Integer Value) {
  // A count of 0 or less becomes 1.
  Value = std::max<Integer>(Value, 1);
  const Integer old = ColCount();
  if (Value == old) return;
  // The editor is committed and hidden first, since its cell may disappear.
  HideEditor();
  // Fixed columns are cut so that one scrollable column remains: with 3 fixed columns and a new
  // count of 3, FFixedCols becomes 2.
  if (Value <= FFixedCols) FFixedCols = Value - 1;
  // Added columns get the default width; removed ones lose theirs.
  FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
  // Pulls the current cell, the anchor and the top-left back inside the new bounds.
  ClampCells();
  SizeChanged(old, RowCount());
  Invalidate();
}

void TCustomGrid::SetRowCount(Integer Value) {
  Value = std::max<Integer>(Value, 1);
  const Integer old = RowCount();
  if (Value == old) return;
  HideEditor();
  // Rows follow the same rule as columns in SetColCount.
  if (Value <= FFixedRows) FFixedRows = Value - 1;
  FRowHeights.resize(static_cast<size_t>(Value), FDefaultRowHeight);
  ClampCells();
  SizeChanged(ColCount(), old);
  Invalidate();
}

void TCustomGrid::SetFixedCols(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  // Unlike SetColCount, which shrinks the fixed count itself, this setter throws when no
  // scrollable column would remain.
  if (Value >= ColCount()) throw EInvalidGridOperation("Fixed column count must be less than column count");
  if (Value == FFixedCols) return;
  HideEditor();
  FFixedCols = Value;
  ClampCells();
  Invalidate();
}

void TCustomGrid::SetFixedRows(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  if (Value >= RowCount()) throw EInvalidGridOperation("Fixed row count must be less than row count");
  if (Value == FFixedRows) return;
  HideEditor();
  FFixedRows = Value;
  ClampCells();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(Integer Value) {
  FDefaultColWidth = std::max<Integer>(Value, 0);
  // A new default resets every column, including columns sized one by one.
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  ClampCells();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(Integer Value) {
  FDefaultRowHeight = std::max<Integer>(Value, 0);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  ClampCells();
  UpdateEditor();
  Invalidate();
}

Integer TCustomGrid::ColWidths(Integer Index) const {
  // Out-of-range indexes read the default width instead of failing.
  return Index >= 0 && Index < ColCount() ? FColWidths[static_cast<size_t>(Index)] : FDefaultColWidth;
}

Integer TCustomGrid::RowHeights(Integer Index) const {
  return Index >= 0 && Index < RowCount() ? FRowHeights[static_cast<size_t>(Index)] : FDefaultRowHeight;
}

void TCustomGrid::SetColWidths(Integer Index, Integer Value) {
  // Out-of-range indexes are silently ignored.
  if (Index < 0 || Index >= ColCount()) return;
  // A negative width becomes 0; a column of width 0 still takes its grid line.
  FColWidths[static_cast<size_t>(Index)] = std::max<Integer>(Value, 0);
  ClampCells();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetRowHeights(Integer Index, Integer Value) {
  if (Index < 0 || Index >= RowCount()) return;
  FRowHeights[static_cast<size_t>(Index)] = std::max<Integer>(Value, 0);
  ClampCells();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(Integer Value) {
  FGridLineWidth = std::max<Integer>(Value, 0);
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  // Turning editing off commits and hides the editor. Turning it on with goAlwaysShowEditor opens
  // the editor on the current cell.
  if (!FOptions.Contains(goEditing))
    HideEditor();
  else if (FOptions.Contains(goAlwaysShowEditor))
    ShowEditor();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  Invalidate();
}

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle Value) {
  FDrawingStyle = Value;
  Invalidate();
}

void TCustomGrid::SetGradientStartColor(TColor Value) {
  FGradientStartColor = Value;
  Invalidate();
}

void TCustomGrid::SetGradientEndColor(TColor Value) {
  FGradientEndColor = Value;
  Invalidate();
}

// ---- geometry ---------------------------------------------------------------------------

// Left edge of a column on the screen; -1 when it lies before LeftCol or past the client.
Integer TCustomGrid::ColLeft(Integer ACol) const {
  if (ACol < 0 || ACol >= ColCount()) return -1;
  Integer x = 0;
  // Fixed columns always come first on the screen. n counts the fixed columns before ACol, which
  // is all of them for a scrollable column.
  const Integer n = ACol < FFixedCols ? ACol : FFixedCols;
  for (Integer c = 0; c < n; ++c) x += FColWidths[static_cast<size_t>(c)] + FGridLineWidth;
  if (ACol >= FFixedCols) {
    // Example: with 2 fixed columns of 64, a line of 1 and LeftCol 5, column 7 starts at 65+65,
    // then +65 for column 5 and +65 for column 6, giving 260.
    if (ACol < FTopLeft.X) return -1;
    for (Integer c = FTopLeft.X; c < ACol; ++c) {
      x += FColWidths[static_cast<size_t>(c)] + FGridLineWidth;
      // Stops as soon as the edge passes the client.
      if (x >= ClientWidth()) return -1;
    }
  }
  return x < ClientWidth() ? x : -1;
}

Integer TCustomGrid::RowTop(Integer ARow) const {
  // Rows follow the same rule as ColLeft uses for columns.
  if (ARow < 0 || ARow >= RowCount()) return -1;
  Integer y = 0;
  const Integer n = ARow < FFixedRows ? ARow : FFixedRows;
  for (Integer r = 0; r < n; ++r) y += FRowHeights[static_cast<size_t>(r)] + FGridLineWidth;
  if (ARow >= FFixedRows) {
    if (ARow < FTopLeft.Y) return -1;
    for (Integer r = FTopLeft.Y; r < ARow; ++r) {
      y += FRowHeights[static_cast<size_t>(r)] + FGridLineWidth;
      if (y >= ClientHeight()) return -1;
    }
  }
  return y < ClientHeight() ? y : -1;
}

TRect TCustomGrid::CellRect(Integer ACol, Integer ARow) const {
  const Integer x = ColLeft(ACol), y = RowTop(ARow);
  // An off-screen cell yields an empty rectangle; UpdateEditor hides the editor on it.
  if (x < 0 || y < 0) return {0, 0, 0, 0};
  return {x, y, x + FColWidths[static_cast<size_t>(ACol)], y + FRowHeights[static_cast<size_t>(ARow)]};
}

TGridCoord TCustomGrid::MouseCoord(Integer X, Integer Y) const {
  TGridCoord cell{-1, -1};
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return cell;
  // find walks the fixed entries, jumps to first (the top-left), and returns the entry whose span,
  // trailing grid line included, holds p. A point on a grid line belongs to the cell left of or
  // above it.
  auto find = [](const std::vector<Integer>& sizes, Integer fixed, Integer first, Integer line, Integer p) {
    Integer edge = 0;
    for (Integer i = 0; i < static_cast<Integer>(sizes.size()); ++i) {
      if (i == fixed) i = first;
      if (i >= static_cast<Integer>(sizes.size())) break;
      edge += sizes[static_cast<size_t>(i)] + line;
      if (p < edge) return i;
    }
    return Integer{-1};
  };
  cell.X = find(FColWidths, FFixedCols, FTopLeft.X, FGridLineWidth, X);
  cell.Y = find(FRowHeights, FFixedRows, FTopLeft.Y, FGridLineWidth, Y);
  // A point past the last column or the last row yields -1 for both coordinates.
  if (cell.X < 0 || cell.Y < 0) cell = {-1, -1};
  return cell;
}

void TCustomGrid::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) const {
  const TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

Integer TCustomGrid::VisibleColCount() const {
  Integer x = 0;
  for (Integer c = 0; c < FFixedCols; ++c) x += FColWidths[static_cast<size_t>(c)] + FGridLineWidth;
  Integer n = 0;
  for (Integer c = FTopLeft.X; c < ColCount(); ++c) {
    x += FColWidths[static_cast<size_t>(c)] + FGridLineWidth;
    // A column counts only when it fits wholly, its trailing line aside. With a client of 200, no
    // fixed columns, widths of 64 and a line of 1, the edges less the line are 64, 129 and 194,
    // all counted; 259 stops the loop, giving 3.
    if (x - FGridLineWidth > ClientWidth()) break;
    ++n;
  }
  // Never less than 1, so paging always moves.
  return std::max<Integer>(n, 1);
}

Integer TCustomGrid::VisibleRowCount() const {
  Integer y = 0;
  for (Integer r = 0; r < FFixedRows; ++r) y += FRowHeights[static_cast<size_t>(r)] + FGridLineWidth;
  Integer n = 0;
  for (Integer r = FTopLeft.Y; r < RowCount(); ++r) {
    y += FRowHeights[static_cast<size_t>(r)] + FGridLineWidth;
    if (y - FGridLineWidth > ClientHeight()) break;
    ++n;
  }
  return std::max<Integer>(n, 1);
}

// The largest LeftCol and TopRow that still fill the client: the last page is a full one.
void TCustomGrid::MaxTopLeft(Integer& MaxLeft, Integer& MaxTop) const {
  auto last = [](const std::vector<Integer>& sizes, Integer fixed, Integer line, Integer client) {
    Integer space = client;
    // space is what the fixed entries leave for the scrollable ones.
    for (Integer i = 0; i < fixed; ++i) space -= sizes[static_cast<size_t>(i)] + line;
    Integer first = static_cast<Integer>(sizes.size()) - 1;
    Integer used = sizes[static_cast<size_t>(first)];
    // Starting from the last entry, adds earlier ones while they fit wholly with their lines. With
    // a client of 200 and ten columns of 64 with a line of 1, used grows 64, 129, 194; the next
    // step would be 259, so the result is 7, showing columns 7 to 9.
    while (first > fixed && used + line + sizes[static_cast<size_t>(first - 1)] <= space) {
      --first;
      used += line + sizes[static_cast<size_t>(first)];
    }
    // Never below the fixed count, even when the fixed part alone fills the client.
    return std::max(first, fixed);
  };
  MaxLeft = last(FColWidths, FFixedCols, FGridLineWidth, ClientWidth());
  MaxTop = last(FRowHeights, FFixedRows, FGridLineWidth, ClientHeight());
}

void TCustomGrid::ClampCells() {
  auto clamp = [](Integer v, Integer lo, Integer hi) { return std::max(lo, std::min(v, hi)); };
  const Integer lastC = ColCount() - 1, lastR = RowCount() - 1;
  // The current cell and the anchor stay among the scrollable cells. TopLeftChanged fires only
  // when the top-left really moves.
  FCurrent = {clamp(FCurrent.X, FFixedCols, lastC), clamp(FCurrent.Y, FFixedRows, lastR)};
  FAnchor = {clamp(FAnchor.X, FFixedCols, lastC), clamp(FAnchor.Y, FFixedRows, lastR)};
  Integer maxLeft, maxTop;
  MaxTopLeft(maxLeft, maxTop);
  const TGridCoord tl{clamp(FTopLeft.X, FFixedCols, maxLeft), clamp(FTopLeft.Y, FFixedRows, maxTop)};
  if (tl != FTopLeft) {
    FTopLeft = tl;
    TopLeftChanged();
  }
}

void TCustomGrid::Resize() {
  // A resize can give the last page room, so the top-left is clamped and the editor moved before
  // the base class handles it.
  ClampCells();
  UpdateEditor();
  TCustomControl::Resize();
}

// ---- selection and scrolling -------------------------------------------------------------

TGridRect TCustomGrid::Selection() const {
  // The normalised rectangle between anchor and current cell.
  TGridRect r{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
              std::max(FAnchor.Y, FCurrent.Y)};
  if (FOptions.Contains(goRowSelect)) {
    // With goRowSelect the selection covers all scrollable columns.
    r.Left = FFixedCols;
    r.Right = ColCount() - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& Value) {
  HideEditor();
  // Left/Top become the anchor and Right/Bottom the current cell; SelectCell is not consulted
  // here.
  FAnchor = {Value.Left, Value.Top};
  FCurrent = {Value.Right, Value.Bottom};
  ClampCells();
  ClampInView(FCurrent.X, FCurrent.Y);
  Invalidate();
}

void TCustomGrid::MoveTopLeft(Integer ALeft, Integer ATop) {
  Integer maxLeft, maxTop;
  MaxTopLeft(maxLeft, maxTop);
  const TGridCoord tl{std::max(FFixedCols, std::min(ALeft, maxLeft)), std::max(FFixedRows, std::min(ATop, maxTop))};
  // An unchanged position causes no repaint and no notification.
  if (tl == FTopLeft) return;
  FTopLeft = tl;
  UpdateEditor();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::ClampInView(Integer ACol, Integer ARow) {
  Integer left = FTopLeft.X, top = FTopLeft.Y;
  // Fixed cells always show, so only a scrollable target scrolls.
  if (ACol >= FFixedCols) {
    if (ACol < left)
      left = ACol;
    else {
      // VisibleColCount reads FTopLeft, so the candidate left is written there while counting and
      // restored afterwards. MoveTopLeft then applies it.
      const TGridCoord keep = FTopLeft;
      // Advances one column at a time until ACol lies among the columns visible from left.
      FTopLeft.X = left;
      while (left < ACol && left + VisibleColCount() <= ACol) FTopLeft.X = ++left;
      FTopLeft = keep;
    }
  }
  if (ARow >= FFixedRows) {
    if (ARow < top)
      top = ARow;
    else {
      const TGridCoord keep = FTopLeft;
      FTopLeft.Y = top;
      while (top < ARow && top + VisibleRowCount() <= ARow) FTopLeft.Y = ++top;
      FTopLeft = keep;
    }
  }
  MoveTopLeft(left, top);
}

// Accepts every cell; TCustomDrawGrid asks OnSelectCell instead.
bool TCustomGrid::SelectCell(Integer, Integer) { return true; }

void TCustomGrid::FocusCell(Integer ACol, Integer ARow, bool MoveAnchor) {
  // The target is clamped into the scrollable cells, so moves past an edge stay on the edge.
  ACol = std::max(FFixedCols, std::min(ACol, ColCount() - 1));
  ARow = std::max(FFixedRows, std::min(ARow, RowCount() - 1));
  // same holds when the cell is already current and, when the anchor moves too, the selection is
  // one cell already. Then the grid only scrolls it into view.
  const bool same = TGridCoord{ACol, ARow} == FCurrent && (!MoveAnchor || FAnchor == FCurrent);
  if (!same) {
    // A refused cell moves nothing and scrolls nothing.
    if (!SelectCell(ACol, ARow)) return;
    HideEditor();
    const TGridRect before = Selection();
    FCurrent = {ACol, ARow};
    // Without goRangeSelect the selection stays one cell even when extending.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
    // Only the cells that change their look: those of the old and the new selection.
    InvalidateCells(before);
    InvalidateCells(Selection());
  }
  ClampInView(ACol, ARow);
  // With goAlwaysShowEditor the editor reopens on the new cell.
  if (!same && FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

// ---- painting ------------------------------------------------------------------------------

namespace {
// The columns (rows) on the screen, each with its left (top) edge, found in one pass: the
// fixed ones, then the scrollable ones from First on, while they start inside Limit.
std::vector<std::pair<Integer, Integer>> OnScreen(const std::vector<Integer>& Sizes, Integer Fixed, Integer First,
                                                  Integer Limit, Integer Line) {
  std::vector<std::pair<Integer, Integer>> shown;
  const auto count = static_cast<Integer>(Sizes.size());
  Integer edge = 0;
  for (Integer i = 0; i < count; ++i) {
    // After the fixed entries, jumps to First. Entries that start before Limit are listed even
    // when cut off at the edge.
    if (i == Fixed) i = First;
    if (i >= count || edge >= Limit) break;
    shown.push_back({i, edge});
    edge += Sizes[static_cast<size_t>(i)] + Line;
  }
  return shown;
}
}  // namespace

void TCustomGrid::InvalidateCells(const TGridRect& Cells) {
  // The extent of the cells From..To among those on the screen, with their grid lines.
  auto extent = [this](const std::vector<std::pair<Integer, Integer>>& Shown, const std::vector<Integer>& Sizes,
                       Integer From, Integer To, Integer& Lo, Integer& Hi) {
    // Lo and Hi start equal; the first matching entry sets Lo, and each later one moves Hi to its
    // end including its line.
    Lo = Hi = 0;
    for (auto [i, at] : Shown) {
      if (i < From || i > To) continue;
      if (Hi <= Lo) Lo = at;
      Hi = at + Sizes[static_cast<size_t>(i)] + FGridLineWidth;
    }
  };
  TRect box;
  extent(OnScreen(FColWidths, FFixedCols, FTopLeft.X, ClientWidth(), FGridLineWidth), FColWidths, Cells.Left,
         Cells.Right, box.Left, box.Right);
  extent(OnScreen(FRowHeights, FFixedRows, FTopLeft.Y, ClientHeight(), FGridLineWidth), FRowHeights, Cells.Top,
         Cells.Bottom, box.Top, box.Bottom);
  // Cells wholly off the screen give an empty box and invalidate nothing.
  if (!ctl::IsEmpty(box)) InvalidateArea(box);
}

void TCustomGrid::Paint() {
  TCanvas* cv = Canvas();
  const TGridRect sel = Selection();
  // Focus inside the editor counts as the grid's, so the current cell keeps gdFocused while
  // editing.
  const bool focused = Focused() || (FEditor != nullptr && FEditor->Focused());
  const auto cols = OnScreen(FColWidths, FFixedCols, FTopLeft.X, ClientWidth(), FGridLineWidth);
  const auto rows = OnScreen(FRowHeights, FFixedRows, FTopLeft.Y, ClientHeight(), FGridLineWidth);
  // A repaint of an area of the grid draws the cells there only; fixed rows whole, as a
  // heading may draw across its neighbours (one heading over all columns).
  const TRect clip = cv->ClipRect();
  for (auto [r, y] : rows) {
    const Integer h = FRowHeights[static_cast<size_t>(r)];
    // Rows wholly outside the clip are skipped.
    if (y >= clip.Bottom || y + h + FGridLineWidth <= clip.Top) continue;
    for (auto [c, x] : cols) {
      const TRect rc{x, y, x + FColWidths[static_cast<size_t>(c)], y + h};
      if (r >= FFixedRows && (x >= clip.Right || rc.Right + FGridLineWidth <= clip.Left)) continue;
      TGridDrawState state;
      const bool fixed = c < FFixedCols || r < FFixedRows;
      if (fixed)
        state.Include(gdFixed);
      else {
        const bool current = c == FCurrent.X && r == FCurrent.Y;
        if (current && focused) state.Include(gdFocused);
        // The current cell is marked selected only with goDrawFocusSelected or goRowSelect;
        // otherwise it keeps the normal colour inside a highlighted range.
        if (c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom &&
            (!current || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)))
          state.Include(gdSelected);
      }
      // Font and brush are reset for each cell, since DrawCell may change them.
      cv->Font()->Assign(Font());
      cv->Brush()->SetStyle(bsSolid);
      if (fixed) {
        PaintFixedBackground(rc);
      } else {
        cv->Brush()->SetColor(state.Contains(gdSelected) ? clHighlight : Color());
        if (state.Contains(gdSelected)) cv->Font()->SetColor(clHighlightText);
        cv->FillRect(rc);
      }
      cv->Brush()->SetStyle(bsSolid);
      // DrawCell receives the brush set to the cell's background colour.
      cv->Brush()->SetColor(fixed ? FFixedColor : state.Contains(gdSelected) ? clHighlight : Color());
      DrawCell(c, r, rc, state);
      // The lines on the cell's right and bottom side.
      if (FGridLineWidth > 0) {
        const bool vert = fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
        const bool horz = fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
        cv->Brush()->SetStyle(bsSolid);
        // Lines of fixed cells are black, others silver. Both lines reach one line width past the
        // cell, so they meet at its corner.
        cv->Brush()->SetColor(fixed ? clBlack : clSilver);
        if (vert) cv->FillRect({rc.Right, rc.Top, rc.Right + FGridLineWidth, rc.Bottom + FGridLineWidth});
        if (horz) cv->FillRect({rc.Left, rc.Bottom, rc.Right + FGridLineWidth, rc.Bottom + FGridLineWidth});
      }
      // The focus frame is drawn only while the editor is not showing.
      if (state.Contains(gdFocused) && !EditorMode()) {
        cv->Brush()->SetColor(clBlack);
        cv->FrameRect(rc);
      }
    }
  }
}

void TCustomGrid::PaintFixedBackground(const TRect& ARect) {
  TCanvas* cv = Canvas();
  cv->Brush()->SetStyle(bsSolid);
  if (FDrawingStyle == gdsGradient) {
    // One line per pixel row, each channel interpolated from the top colour to the bottom one.
    const TColor a = ColorToRGB(FGradientStartColor), b = ColorToRGB(FGradientEndColor);
    const Integer h = ARect.Height();
    for (Integer y = 0; y < h; ++y) {
      auto mix = [&](int shift) {
        const Integer ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Example: with a height of 3 and a channel going from 0 to 200, the three lines get 0,
        // 100 and 200. A height of 1 takes the start colour.
        const Integer v = h > 1 ? ca + (cb - ca) * y / (h - 1) : ca;
        return static_cast<TColor>(v) << shift;
      };
      cv->Brush()->SetColor(mix(0) | mix(8) | mix(16));
      cv->FillRect({ARect.Left, ARect.Top + y, ARect.Right, ARect.Top + y + 1});
    }
    return;
  }
  cv->Brush()->SetColor(FFixedColor);
  cv->FillRect(ARect);
  // gdsThemed adds a one-pixel light top and left edge and a dark bottom and right edge. Cells
  // under 2 pixels wide or high keep only the fill.
  if (FDrawingStyle != gdsThemed || ARect.Width() < 2 || ARect.Height() < 2) return;
  cv->Brush()->SetColor(clBtnHighlight);
  cv->FillRect({ARect.Left, ARect.Top, ARect.Right, ARect.Top + 1});
  cv->FillRect({ARect.Left, ARect.Top, ARect.Left + 1, ARect.Bottom});
  cv->Brush()->SetColor(clBtnShadow);
  cv->FillRect({ARect.Left, ARect.Bottom - 1, ARect.Right, ARect.Bottom});
  cv->FillRect({ARect.Right - 1, ARect.Top, ARect.Right, ARect.Bottom});
}

// ---- sizing with the mouse -----------------------------------------------------------------

Integer TCustomGrid::SizingColAt(Integer X, Integer Y) const {
  if (!FOptions.Contains(goColSizing) || Y < 0) return -1;
  Integer fixedHeight = 0;
  for (Integer r = 0; r < FFixedRows; ++r) fixedHeight += FRowHeights[static_cast<size_t>(r)] + FGridLineWidth;
  // Columns can be sized only inside the band of fixed rows.
  if (Y >= fixedHeight) return -1;
  for (Integer c = 0; c < ColCount(); ++c) {
    if (c == FFixedCols) c = FTopLeft.X;
    if (c >= ColCount()) break;
    const Integer left = ColLeft(c);
    // A column off the screen ends the search.
    if (left < 0) break;
    const Integer line = left + FColWidths[static_cast<size_t>(c)];
    // The hit zone reaches 2 pixels either side of the line. A column at 0 with width 64 and a
    // line of 1 is hit for X from 62 to 66.
    if (X >= line - 2 && X < line + FGridLineWidth + 2) return c;
  }
  return -1;
}

Integer TCustomGrid::SizingRowAt(Integer X, Integer Y) const {
  if (!FOptions.Contains(goRowSizing) || X < 0) return -1;
  Integer fixedWidth = 0;
  for (Integer c = 0; c < FFixedCols; ++c) fixedWidth += FColWidths[static_cast<size_t>(c)] + FGridLineWidth;
  if (X >= fixedWidth) return -1;
  for (Integer r = 0; r < RowCount(); ++r) {
    if (r == FFixedRows) r = FTopLeft.Y;
    if (r >= RowCount()) break;
    const Integer top = RowTop(r);
    if (top < 0) break;
    const Integer line = top + FRowHeights[static_cast<size_t>(r)];
    if (Y >= line - 2 && Y < line + FGridLineWidth + 2) return r;
  }
  return -1;
}

// ---- keyboard and mouse --------------------------------------------------------------------

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The base runs first; a handler that sets Key to 0 sends the switch to the default branch.
  TCustomControl::KeyDown(Key, Shift);
  // Shift extends the selection only with goRangeSelect; otherwise the anchor moves too.
  const bool extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  const bool ctrl = Shift.Contains(ssCtrl);
  // Targets may leave the range, and FocusCell clamps them, so Up in the first scrollable row
  // stays put.
  Integer c = FCurrent.X, r = FCurrent.Y;
  switch (Key) {
    case VK_UP:
      --r;
      break;
    case VK_DOWN:
      ++r;
      break;
    case VK_LEFT:
      --c;
      break;
    case VK_RIGHT:
      ++c;
      break;
    case VK_PRIOR:
      // Pages by the number of rows visible now.
      r -= VisibleRowCount();
      break;
    case VK_NEXT:
      r += VisibleRowCount();
      break;
    case VK_HOME:
      c = FFixedCols;
      if (ctrl) r = FFixedRows;
      break;
    case VK_END:
      c = ColCount() - 1;
      if (ctrl) r = RowCount() - 1;
      break;
    case VK_TAB:
      // A grid that asks for Tab (goTabs, or a descendant's WM_GETDLGCODE) moves on with it.
      if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB) == 0) return;
      // Shift+Tab wraps to the last column of the previous row, and from the first cell to the
      // last one.
      if (Shift.Contains(ssShift)) {
        if (--c < FFixedCols) {
          c = ColCount() - 1;
          if (--r < FFixedRows) r = RowCount() - 1;
        }
      } else if (++c >= ColCount()) {
        c = FFixedCols;
        if (++r >= RowCount()) r = FFixedRows;
      }
      FocusCell(c, r, true);
      Key = 0;
      return;
    case VK_F1 + 1:  // F2
      SetEditorMode(true);
      Key = 0;
      return;
    default:
      return;
  }
  FocusCell(c, r, !extend);
  Key = 0;
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // A key consumed by a handler is ignored.
  if (Key == 0) return;
  if (Key == '\r') {
    // Enter toggles the editor; with goAlwaysShowEditor it only commits.
    if (EditorMode())
      HideEditor();
    else if (!FOptions.Contains(goAlwaysShowEditor))
      ShowEditor();
    Key = 0;
  } else if (Key == 27) {
    if (EditorMode()) {
      // Clearing Modified makes UpdateText, run by HideEditor, write nothing back.
      FEditor->SetModified(false);  // Esc drops what was typed
      HideEditor();
    }
  } else if (FOptions.Contains(goEditing) && !EditorMode() && (Key == 8 || static_cast<unsigned char>(Key) >= 32)) {
    ShowEditor();
    if (EditorMode()) FEditor->TypeText(Key == 8 ? String() : String(1, Key));
  }
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    // A press on a sizing line starts a drag instead of a selection.
    const Integer col = SizingColAt(X, Y), row = col < 0 ? SizingRowAt(X, Y) : -1;
    if (col >= 0 || row >= 0) {
      HideEditor();
      FSizingRows = col < 0;
      FSizingIndex = FSizingRows ? row : col;
      // The offset is the pointer position less the current size, and MouseMove sets the size to
      // pointer minus offset. A press at X=130 on a width of 64 gives 66; moving to 150 makes the
      // width 84.
      FSizingOffset =
          FSizingRows ? Y - FRowHeights[static_cast<size_t>(row)] : X - FColWidths[static_cast<size_t>(col)];
      TCustomControl::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  if (Button == mbLeft) {
    // A click focuses the grid unless the grid or its editor already has the focus.
    if (CanFocus() && !Focused() && !(FEditor != nullptr && FEditor->Focused())) SetFocus();
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
      // A plain click on the single current cell opens the editor; any other click moves the
      // current cell, and Shift keeps the anchor.
      if (cell == FCurrent && FAnchor == FCurrent && FOptions.Contains(goEditing) && !Shift.Contains(ssShift) &&
          !Shift.Contains(ssDouble))
        ShowEditor();
      else {
        FocusCell(cell.X, cell.Y, !Shift.Contains(ssShift));
        FSelecting = FOptions.Contains(goRangeSelect);
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FSizingIndex >= 0) {
    // While dragging, a size never drops below 1 pixel.
    const Integer size = std::max<Integer>((FSizingRows ? Y : X) - FSizingOffset, 1);
    if (FSizingRows)
      SetRowHeights(FSizingIndex, size);
    else
      SetColWidths(FSizingIndex, size);
    TCustomControl::MouseMove(Shift, X, Y);
    return;
  }
  // The cursor shows where a drag would size a column or row.
  const bool overLine = SizingColAt(X, Y) >= 0 || SizingRowAt(X, Y) >= 0;
  if (overLine && !FSizeCursor) {
    // The cursor in effect is saved once on entering a line and restored on leaving it.
    FCursorBefore = Cursor();
    FSizeCursor = true;
  } else if (!overLine && FSizeCursor) {
    FSizeCursor = false;
    SetCursor(FCursorBefore);
  }
  if (overLine) SetCursor(SizingColAt(X, Y) >= 0 ? crSizeWE : crSizeNS);
  if (FSelecting && Shift.Contains(ssLeft)) {
    const TGridCoord cell = MouseCoord(X, Y);
    // A drag-selection over fixed cells leaves the selection as it is.
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows) FocusCell(cell.X, cell.Y, false);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    FSelecting = false;
    // Ends both a drag-selection and a sizing drag.
    FSizingIndex = -1;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // When the base does not handle the wheel, the current cell moves one row and the selection
  // collapses; the wheel always counts as handled.
  if (!TCustomControl::DoMouseWheelDown(Shift, MousePos)) FocusCell(FCurrent.X, FCurrent.Y + 1, true);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TCustomControl::DoMouseWheelUp(Shift, MousePos)) FocusCell(FCurrent.X, FCurrent.Y - 1, true);
  return true;
}

void TCustomGrid::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Arrows and characters are always wanted; Tab only with goTabs, as the Tab check in KeyDown
    // reads.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
    return;
  }
  TCustomControl::WndProc(Message);
  // Repaints so that gdFocused and the focus frame follow the focus.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
}

void TCustomGrid::DoExit() {
  // The focus moving into the editor is no commit; the editor's own exit is.
  TCustomControl::DoExit();
}

// ---- the in-place editor -------------------------------------------------------------------

String TCustomGrid::GetEditText(Integer, Integer) { return String(); }
void TCustomGrid::SetEditText(Integer, Integer, const String&) {}
TEditStyle TCustomGrid::GetEditStyle(Integer, Integer) { return esSimple; }
// Row-select grids never show the editor.
bool TCustomGrid::CanEditShow() { return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect); }
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor();
}

void TCustomGrid::ShowEditor() {
  // FCommitting blocks reopening while HideEditor commits, for example from a SetEditText handler
  // acting on the grid.
  if (!CanEditShow() || FCommitting) return;
  // Created on first use, parented to the grid and kept hidden until placed.
  if (FEditor == nullptr) {
    FEditor = CreateEditor();
    FEditor->FGrid = this;
    FEditor->SetParent(this);
    FEditor->Hide();
  }
  // Already editing this cell: the typed text is left as it is.
  if (EditorMode() && FEditCell == FCurrent) return;
  // Scrolls first, since UpdateEditor hides the editor on an off-screen cell.
  ClampInView(FCurrent.X, FCurrent.Y);
  FEditCell = FCurrent;
  if (auto* list = dynamic_cast<TInplaceEditList*>(FEditor)) list->SetEditStyle(GetEditStyle(FCurrent.X, FCurrent.Y));
  FEditor->SetText(GetEditText(FCurrent.X, FCurrent.Y));
  UpdateEditor();
  // The editor stays hidden when its cell has no area.
  if (FEditor->Visible() && FEditor->CanFocus()) FEditor->SetFocus();
  Invalidate();
}

void TCustomGrid::UpdateText() {
  // Only a modified edit is written back, and only once, because Modified is cleared before
  // SetEditText.
  if (FEditor == nullptr || FEditCell.X < 0 || !FEditor->Modified()) return;
  FEditor->SetModified(false);
  SetEditText(FEditCell.X, FEditCell.Y, FEditor->Text());
}

void TCustomGrid::HideEditor() {
  // FEditCell.X < 0 means nothing is being edited; FCommitting stops reentry.
  if (FCommitting || FEditor == nullptr || FEditCell.X < 0) return;
  FCommitting = true;
  try {
    // An open drop-down list is closed with CloseUp(false) before the text is committed.
    if (auto* list = dynamic_cast<TInplaceEditList*>(FEditor); list != nullptr && list->ListVisible())
      list->CloseUp(false);
    UpdateText();
  } catch (...) {
    // When the commit throws, the editor stays on its cell and the flag is cleared, so a later
    // attempt can run.
    FCommitting = false;
    throw;
  }
  const bool hadFocus = FEditor->Focused();
  FEditCell = {-1, -1};
  // The grid takes the focus back before the editor hides, when the editor had it.
  if (hadFocus && CanFocus()) SetFocus();
  FEditor->Hide();
  FCommitting = false;
  Invalidate();
}

void TCustomGrid::UpdateEditor() {
  if (FEditor == nullptr || FEditCell.X < 0) return;
  const TRect rc = CellRect(FEditCell.X, FEditCell.Y);
  // An empty rectangle means the cell is off the screen.
  if (rc.Width() <= 0 || rc.Height() <= 0) {
    FEditor->Hide();
    return;
  }
  FEditor->SetBoundsRect(rc);
  FEditor->Show();
}

// ---- TCustomDrawGrid -------------------------------------------------------------------------

void TCustomDrawGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TCustomDrawGrid::SelectCell(Integer ACol, Integer ARow) {
  bool can = true;
  // A handler refuses the cell by setting can to false.
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

String TCustomDrawGrid::GetEditText(Integer ACol, Integer ARow) {
  String s;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TCustomDrawGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TCustomDrawGrid::TopLeftChanged() {
  // The base runs first, then the event.
  TCustomGrid::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

}  // namespace plat
