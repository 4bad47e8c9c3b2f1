// TReportListView: painting of the cells, the header lines, the empty-list message and the
// indicator line between two rows.
#include <algorithm>
#include <cmath>

#include "qelcontrols/Qel_replist.h"

using namespace plat;

namespace Qel_replist {

namespace {

// Rounds halves to the even neighbour.
int32_t RoundEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// Splits at each separator and keeps empty pieces: "a||b" gives "a", "", "b", and an empty string
// gives one empty piece.
std::vector<std::string> SplitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    if (p == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// The pen is left at (x1, y1), so a following LineTo goes on from that point; DrawRaisedEdge and
// DrawSortArrow rely on this.
void Line(TCanvas* cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  cv->MoveTo(x0, y0);
  cv->LineTo(x1, y1);
}

}  // namespace

void TReportListView::Paint() {
  if (FSuppressPaint) return;
  // The base grid paints first and the overlays are drawn on top. H is the total height of the
  // header rows, where the empty-list area starts.
  TCustomDrawGrid::Paint();
  TCanvas* cv = Canvas();
  const int32_t h = CountHeadRows();
  int32_t H = 0;
  for (int32_t i = 0; i < h; ++i) H += RowHeights(i);
  // With no data rows, everything below the headers is filled with the control's colour and the
  // message is drawn there, one line per "|"-separated piece, each centred horizontally.
  if (NrOfRows() == 0) {
    cv->Pen()->SetColor(Color());
    cv->Brush()->SetColor(Color());
    cv->Brush()->SetStyle(bsSolid);
    cv->FillRect(TRect{0, H, Width(), Height()});
    if (!FEmptyMsg.empty()) {
      cv->Font()->Assign(Font());
      cv->Font()->SetColor(FColorEmptyMsg);
      cv->Brush()->SetStyle(bsClear);
      const std::vector<std::string> lines = SplitAt(FEmptyMsg, '|');
      const int32_t n = static_cast<int32_t>(lines.size());
      const int32_t th = cv->TextHeight(FEmptyMsg);
      // Worked example: with H 20, two lines, th 16 and Height 200, y1 is -12. The first line is
      // drawn at -12 + 106 - 2 = 92 and the second at 108.
      const int32_t y1 = H - n * th;
      for (int32_t k = 1; k <= n; ++k) {
        const std::string& l = lines[k - 1];
        cv->TextOut((Width() - cv->TextWidth(l)) / 2, y1 + (Height() - y1) / 2 + th * (k - 1) - 2, l);
      }
      cv->Brush()->SetStyle(bsSolid);
    }
  }
  const int32_t p = FInterRowIndi;
  // The indicator is drawn only when set (nonzero) and when p lies between TopRow() - h + 1 and
  // NrOfRows() + 1; the upper bound is the line below the last row.
  if (p != 0 && p >= TopRow() - h + 1 && p <= NrOfRows() + 1) {
    cv->Pen()->SetColor(FInterRowColor);
    cv->Pen()->SetWidth(FInterRowWidth);
    // The grid line above data row p on the screen, counted from the first data row shown
    // (the same for 0, 1 or 2 header lines and when scrolled).
    int32_t rowsTop = 0;
    for (int32_t i = 0; i < h; ++i) rowsTop += RowHeights(i) + GridLineWidth();
    const int32_t y = rowsTop - GridLineWidth() + (p - TopRow()) * (DefaultRowHeight() + GridLineWidth());
    Line(cv, 0, y, Width(), y);
    // The pen width goes back to 1, because other painting assumes it.
    cv->Pen()->SetWidth(1);
  }
}

int32_t TReportListView::HeaderRightEdge() {
  int32_t E = 0;
  // Walks the grid columns from the first one scrolled into view and stops at the first empty cell
  // rectangle. The result is the right edge of the last visible column, or column 0's edge when
  // only fixed columns show.
  for (int32_t g = TCustomGrid::LeftCol(); g < ColCount(); ++g) {
    const TRect rc = CellRect(g, 0);
    if (rc.Right <= rc.Left) break;
    E = rc.Right;
  }
  if (FixedCols() > 0 && E == 0) E = CellRect(0, 0).Right;
  return E;
}

// Draws a raised bevel: white on the left and top, grey along the bottom and down one pixel inside
// E.
void TReportListView::DrawRaisedEdge(TCanvas* cv, const TRect& R, int32_t E) {
  cv->Pen()->SetWidth(1);
  cv->Pen()->SetColor(clWhite);
  Line(cv, R.Left, R.Bottom - 1, R.Left, R.Top);
  cv->LineTo(E, R.Top);
  cv->Pen()->SetColor(static_cast<TColor>(0x808080));
  Line(cv, R.Left + 1, R.Bottom - 1, E - 1, R.Bottom - 1);
  cv->LineTo(E - 1, R.Top);
}

void TReportListView::DrawCell(Integer ACol, Integer ARow, TRect Rect, TGridDrawState State) {
  TCanvas* cv = Canvas();
  TRect R = Rect;
  if (ACol >= FixedCols() && ARow >= FixedRows()) {
    // Without grid lines, a data cell's fill rectangle grows by one pixel to cover the place of
    // the missing line. T is inset 4 left, 2 top and 6 right and is also what the base DrawCell
    // receives.
    if (!Options().Contains(goVertLine)) R.Right += 1;
    if (!Options().Contains(goHorzLine)) R.Bottom += 1;
  }
  // The text's room: inside the cell, off its edges.
  TRect T = Rect;
  T.Left += 4;
  T.Top += 2;
  T.Right -= 6;
  cv->Font()->Assign(Font());
  cv->Pen()->SetWidth(1);
  cv->Brush()->SetStyle(bsSolid);
  // Data rows, the common header (grid row 0 when visible) and the column header row each have
  // their own painter. Other fixed rows get only the base drawing.
  if (ARow >= FixedRows())
    DrawDataCell(ACol, ARow, R, T);
  else if (State.Contains(gdFixed) && FComHdVis && ARow == 0)
    DrawCommonHeader(R, T);
  else if (State.Contains(gdFixed) && ARow == ColumnHeaderGridRow())
    DrawColumnHeader(ACol, R, T);
  TCustomDrawGrid::DrawCell(ACol, ARow, T, State);
}

namespace {

// Text shortened to end in "..." (or, right-justified, to begin so after its first
// character) where it is wider than Room; the first character (a check mark's) is left
// out of the measure.
std::string FitText(TCanvas* cv, std::string text, int32_t Room, TAlignment Al) {
  // Worked example: a 21-character cell (mark plus 20) measuring 200 against a Room of 100 has a
  // ratio of 0.5. Then 21 * 0.5 - 4 = 6.5 rounds to 6, giving the first 6 characters plus "...",
  // or, right-justified, the mark, "..." and the last 6 characters. n is kept within 1..len.
  const int32_t w = text.empty() ? 0 : cv->TextWidth(text.substr(1));
  if (Room < w && w > 0) {
    const double ratio = static_cast<double>(Room) / w;
    const int32_t len = static_cast<int32_t>(text.size());
    int32_t n = std::max(RoundEven(len * ratio - 4), 1);
    n = std::min(n, len);
    if (Al == taRightJustify)
      text = text.substr(0, 1) + "..." + text.substr(len - n);
    else
      text = text.substr(0, n) + "...";
  }
  return text;
}

// The mark of a checked cell in a check column: a dot or a tick.
void DrawCheckedMark(TCanvas* cv, int32_t x, int32_t y, TCheckMode Mode) {
  // The radio dot is five short horizontal lines from y+7 to y+11. The tick is two strokes, each
  // drawn three times one pixel lower.
  if (Mode == cmRadio) {
    Line(cv, x + 8, y + 7, x + 11, y + 7);
    Line(cv, x + 7, y + 8, x + 12, y + 8);
    Line(cv, x + 7, y + 9, x + 12, y + 9);
    Line(cv, x + 7, y + 10, x + 12, y + 10);
    Line(cv, x + 8, y + 11, x + 11, y + 11);
    return;
  }
  for (int32_t i = 0; i <= 2; ++i) {
    Line(cv, x + 6, y + 8 + i, x + 9, y + 11 + i);
    Line(cv, x + 8, y + 10 + i, x + 13, y + 5 + i);
  }
}

// The arrow of the column the list is sorted by, at (x0, y0): up when ascending.
void DrawSortArrow(TCanvas* cv, int32_t x0, int32_t y0, bool Ascending) {
  const TColor grey = static_cast<TColor>(0x808080);
  // Draws a triangle 8 pixels wide and 6 tall around (x0, y0), with a grey and a white side for a
  // shaded look.
  if (Ascending) {
    cv->Pen()->SetColor(grey);
    Line(cv, x0 - 4, y0 + 3, x0, y0 - 3);
    cv->Pen()->SetColor(clWhite);
    cv->LineTo(x0 + 4, y0 + 3);
    cv->LineTo(x0 - 4, y0 + 3);
  } else {
    cv->Pen()->SetColor(clWhite);
    Line(cv, x0 + 4, y0 - 3, x0, y0 + 3);
    cv->Pen()->SetColor(grey);
    cv->LineTo(x0 - 4, y0 - 3);
    cv->LineTo(x0 + 4, y0 - 3);
  }
}

}  // namespace

TReportListView::TCellLook TReportListView::DataCellLook(int32_t ACol, int32_t c, int32_t r, uint8_t ra) const {
  // Starts from the normal colours. With a pattern of n rows, alternate blocks of n rows are
  // shaded: with 2, rows 1-2 and 5-6 are shaded and rows 3-4 are not.
  TCellLook look{FColorNormal, FRColorNormal, FRColorNormal, Font()->Style()};
  if (FRowColPattern > 0 && ((r - 1) / FRowColPattern) % 2 == 0) look.Bkgd = FRColorShaded;
  const uint8_t ca = (c >= 1 && c <= NrOfColumns()) ? Data()->Strings->ColAttrib(c) : 0;
  // On an enabled control, a disabled row overrides everything. Otherwise the selected row and
  // column colours apply, and a highlighted row or column overrides the selection and may add
  // bold.
  if (FEnabled) {
    if (ra & TRLData::RowDisabled) {
      look.Bkgd = FDisabledBkgdColor;
      look.Font = FDisabledTextColor;
    } else {
      const bool rs = (ra & TRLData::RowSelected) != 0, cs = (ca & TRLData::ColSelected) != 0;
      if (cs && rs) {
        look.Bkgd = FSelBothColor;
        look.Font = FSelBothTextColor;
      } else if (cs) {
        look.Bkgd = FSelColColor;
        look.Font = FSelColTextColor;
      } else if (rs) {
        look.Bkgd = FSelRowColor;
        look.Font = FSelRowTextColor;
      }
      if ((FHiLgtRow != 0 && r == FHiLgtRow) || (FHiLgtColumn != 0 && c == FHiLgtColumn)) {
        look.Bkgd = FHiLgtColor;
        look.Font = FHiLgtTextColor;
        if (FHiLgtBold) look.Styles.Include(fsBold);
      }
    }
  }
  // The pen follows the final background. Fixed columns take the header colour, and a disabled
  // control greys every text.
  look.Pen = look.Bkgd;
  if (ACol < FixedCols()) {
    look.Bkgd = FColHdColor;
    look.Pen = FColHdColor;
  }
  if (!FEnabled) look.Font = clInactiveCaption;
  return look;
}

void TReportListView::DrawDataCell(int32_t ACol, int32_t ARow, const TRect& R, const TRect& T) {
  TCanvas* cv = Canvas();
  const int32_t c = DataColOfGrid(ACol);
  const int32_t r = DataRowOfGrid(ARow);
  std::string text = RawCell(c, r);
  // A password column always shows six asterisks, whatever the text's length.
  if (GetColumnIsPwd(c)) text = "******";
  const uint8_t ra = (r >= 1 && r <= NrOfRows()) ? Data()->Strings->RowAttrib(r) : 0;
  TCellLook look = DataCellLook(ACol, c, r, ra);
  // OnBeforeRenderCell may still change the pen, background, font colour, styles and text before
  // anything is drawn.
  if (OnBeforeRenderCell) OnBeforeRenderCell(this, c, r, look.Pen, look.Bkgd, look.Font, look.Styles, text);
  cv->Font()->SetStyle(look.Styles);
  cv->Font()->SetColor(look.Font);
  cv->Brush()->SetColor(look.Bkgd);
  const bool checkCol = c >= 1 && c <= NrOfColumns() && Data()->IsCheckCol(c);
  const TAlignment al = GetColAlignment(c);
  // Texts wider than the column end in "...".
  text = FitText(cv, text, GetColWidths(c) - 9 - (checkCol ? 16 : 0), al);
  cv->Pen()->SetColor(look.Bkgd);
  cv->FillRect(R);
  cv->Pen()->SetColor(look.Pen);
  auto drawText = [&](const std::string& t, const TRect& tr) {
    int32_t tw = cv->TextWidth(t);
    if (cv->Font()->Style().Contains(fsItalic)) tw += 2;
    int32_t x = tr.Left;
    if (al == taRightJustify)
      x = tr.Right - tw;
    else if (al == taCenter)
      x = (tr.Left + tr.Right) / 2 - tw / 2;
    cv->Brush()->SetStyle(bsClear);
    cv->TextRect(tr, x, tr.Top - 1, t);
    cv->Brush()->SetStyle(bsSolid);
  };
  if (!checkCol) {
    drawText(text, T);
  } else if (text.size() > 1 || FShowEmptyCBx) {
    TRect T2 = T;
    T2.Left += 16;
    const bool checked = !text.empty() && text[0] != ' ';
    drawText(text.empty() ? std::string() : text.substr(1), T2);
    const TCheckMode mode = Data()->GetColCheckMode(c);
    // Unless marks are read-only, an 11-by-11 box (a circle for radio columns) is framed at
    // +4..+15, the same zone MouseDown toggles on.
    if (!FROCheckMarks) {
      TColor frame = clBtnShadow;
      if (ra & TRLData::RowDisabled) frame = look.Pen;
      if (!FEnabled) frame = clInactiveCaption;
      cv->Pen()->SetColor(frame);
      cv->Brush()->SetColor(look.Bkgd);
      if (mode == cmRadio)
        cv->Ellipse(R.Left + 4, R.Top + 4, R.Left + 15, R.Top + 15);
      else
        cv->Rectangle(R.Left + 4, R.Top + 4, R.Left + 15, R.Top + 15);
    }
    if (checked) {
      cv->Pen()->SetColor(FEnabled ? look.Font : clInactiveCaption);
      DrawCheckedMark(cv, R.Left, R.Top, mode);
    }
  }
  if (ACol < FixedCols()) DrawRaisedEdge(cv, R, R.Right);
}

void TReportListView::DrawCommonHeader(TRect R, const TRect& T) {
  TCanvas* cv = Canvas();
  // The common header spans from x 0 to HeaderRightEdge, not just the cell, so it covers all
  // visible columns as one band.
  const int32_t E = HeaderRightEdge();
  R.Left = 0;
  R.Right = E;
  cv->Font()->SetColor(FComHdTxtColor);
  cv->Brush()->SetColor(FComHdColor);
  cv->Pen()->SetColor(FComHdColor);
  cv->FillRect(R);
  const std::string hd = CommonHeader();
  // An empty header is measured with "X" so the line height is never zero.
  const int32_t th = cv->TextHeight(hd.empty() ? std::string("X") : hd);
  const std::vector<std::string> lines = SplitAt(hd, '\n');
  cv->Brush()->SetStyle(bsClear);
  for (size_t k = 0; k < lines.size(); ++k) {
    const int32_t w = cv->TextWidth(lines[k]);
    int32_t x = (0 + E) / 2 - w / 2;
    if (FHeaderAlignment == taLeftJustify)
      x = 4;
    else if (FHeaderAlignment == taRightJustify)
      x = E - w - 6;
    const int32_t y = T.Top + static_cast<int32_t>(k) * th;
    // The first line's clip runs from the row's top to its bottom. Each later line is clipped to
    // its own band and skipped once that band is empty.
    TRect clip{0, k == 0 ? R.Top : y, E, std::min(y + th, R.Bottom)};
    if (k == 0) clip.Bottom = R.Bottom;
    if (clip.Bottom > clip.Top) cv->TextRect(clip, x, y, lines[k]);
  }
  cv->Brush()->SetStyle(bsSolid);
  cv->Pen()->SetColor(clWhite);
  Line(cv, 0, R.Bottom - 1, 0, R.Top);
  cv->LineTo(E, R.Top);
  cv->Pen()->SetColor(static_cast<TColor>(0x808080));
  Line(cv, 1, R.Bottom - 1, E - 1, R.Bottom - 1);
  cv->LineTo(E - 1, R.Top);
  // The right edge gets an extra grey line and a black line at E, closing the band against the
  // area beside it.
  Line(cv, E - 1, R.Bottom - 1, E - 1, R.Top);
  cv->Pen()->SetColor(clBlack);
  Line(cv, E, R.Bottom - 1, E, R.Top - 1);
}

void TReportListView::DrawColumnHeader(int32_t ACol, const TRect& R, const TRect& T) {
  TCanvas* cv = Canvas();
  const int32_t c = DataColOfGrid(ACol);
  const int32_t colW = GetColWidths(c);
  cv->Brush()->SetColor(FColHdColor);
  cv->Pen()->SetColor(FColHdColor);
  cv->Font()->SetColor(FColHdTxtColor);
  cv->FillRect(R);
  const std::string name = GetColName(c);
  const std::vector<std::string> lines = SplitAt(name, '\n');
  const int32_t th = cv->TextHeight(name.empty() ? std::string("X") : name);
  const bool sorted = c >= 1 && c == LastSortColumn();
  // The sort column gives up 13 pixels of its name's room to the arrow.
  const int32_t s = sorted ? 13 : 0;
  const TAlignment al = GetColAlignment(c);
  // Where the sort arrow goes: beside the first line of the name.
  int32_t a = 0;
  cv->Brush()->SetStyle(bsClear);
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string l = lines[k];
    int32_t w = cv->TextWidth(l);
    // Names are shortened like FitText, but with 3 rather than 4 and measuring the whole line. For
    // example, 12 characters measuring 120 in a room of 60 gives 12 * 0.5 - 3 = 3, so "abc..." is
    // drawn.
    if (colW - 9 - s < w && w > 0) {
      const int32_t len = static_cast<int32_t>(l.size());
      int32_t n = std::max(RoundEven(static_cast<double>(len) * (colW - 9 - s) / w - 3), 1);
      n = std::min(n, len);
      l = l.substr(0, n) + "...";
      w = cv->TextWidth(l);
    }
    if (cv->Font()->Style().Contains(fsItalic)) w += 2;
    int32_t x = T.Left;
    if (al == taRightJustify)
      x = T.Right - w;
    else if (al == taCenter)
      x = (T.Left + T.Right) / 2 - w / 2;
    const int32_t y = T.Top + static_cast<int32_t>(k) * th;
    TRect clip{R.Left, k == 0 ? R.Top : y, R.Right, std::min(y + th, R.Bottom)};
    if (k == 0) clip.Bottom = R.Bottom;
    if (clip.Bottom > clip.Top) cv->TextRect(clip, x, y - 1, l);
    // The arrow's offset is taken from the first line's width and alignment, so it sits just after
    // or before that line.
    if (k == 0) {
      if (al == taLeftJustify)
        a = w + 10;
      else if (al == taRightJustify)
        a = T.Right - T.Left - w - 12;
      else
        a = (T.Right - T.Left) / 2 + w / 2 + 10;
    }
  }
  cv->Brush()->SetStyle(bsSolid);
  // The offset is capped at colW - 12 so the arrow stays inside the column. It is centred on the
  // first line's height and points up when the last sort was ascending.
  if (sorted) DrawSortArrow(cv, T.Left + std::min(a, colW - 12), T.Top + th / 2, LastSortOrder());
  DrawRaisedEdge(cv, R, R.Right);
}

}  // namespace Qel_replist
