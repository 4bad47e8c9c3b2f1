/*
 * Implements TMarkSel. DrawMarks lays out the shown marks on a cell grid and stores each mark's
 * grid point and a laid-out flag. MarkCoords, NearestMark, HiLite and ResetLastHiLite read only
 * that stored layout, so they reflect the last paint. Mouse moves highlight the nearest mark
 * straight on the control canvas. WndProc routes a left-button release or a double click to Pick,
 * which selects the nearest mark, fires the event and repaints.
 */
#include "qelcontrols/Qel_marksel/TMarkSel.h"

#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace Qel_marksel {

TMarkSel::TMarkSel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Index 0 is set only here and never cleared, so mark 0 stays visible.
  FMarkVis.fill(true);
  SetBounds(Left(), Top(), 236, 178);
}

template <class T>
void TMarkSel::Change(T& Field, const T& Value) {
  // An equal value returns without drawing. Otherwise Paint runs at once, rather than on a later
  // paint, and rebuilds the layout.
  if (Field == Value) return;
  Field = Value;
  Paint();
}

void TMarkSel::SetNrOfColumns(int32_t Value) {
  // Values outside the range are ignored, not clamped.
  if (Value >= 1 && Value <= 51) Change(FNrCols, Value);
}
void TMarkSel::SetNrOfRows(int32_t Value) {
  if (Value >= 1 && Value <= 51) Change(FNrRows, Value);
}
void TMarkSel::SetSelected(int32_t Value) {
  // -1 clears the selection.
  if (Value >= -1 && Value <= 51) Change(FSelected, Value);
}
void TMarkSel::SetShowZeroAsCross(bool Value) {
  // Unlike Change, this only defers the repaint through Invalidate.
  FZeroAsCross = Value;
  Invalidate();
}
void TMarkSel::SetColorBackGnd(TColor Value) { Change(FColorBG, Value); }
void TMarkSel::SetColorMarks(TColor Value) { Change(FColorFG, Value); }
void TMarkSel::SetColorSelFG(TColor Value) { Change(FColorSelFG, Value); }
void TMarkSel::SetColorSelBG(TColor Value) { Change(FColorSelBG, Value); }
void TMarkSel::SetColorHiLiteBG(TColor Value) { Change(FColorHiLite, Value); }
void TMarkSel::SetColorHiLiteSymbol(TColor Value) { Change(FColorHiSymb, Value); }
void TMarkSel::SetFrameStyle(TFrameStyle Value) { Change(FFrameStyle, Value); }

void TMarkSel::SetEnabled(bool Value) {
  // FEnabled makes DrawMarks switch to its grey colours.
  FEnabled = Value;
  TGraphicControl::SetEnabled(Value);
  Invalidate();
}

bool TMarkSel::GetVis(int32_t ix) const {
  if (ix < 0) ix = 0;
  if (ix > 51) ix = 0;
  return FMarkVis[ix];
}

void TMarkSel::SetVis(int32_t ix, bool Value) {
  // Index 0 is excluded, so mark 0 cannot be hidden.
  if (ix < 1 || ix > 51) return;
  FMarkVis[ix] = Value;
  Paint();
}

void TMarkSel::ShowAllMarks() {
  for (int32_t i = 1; i < MarkSelCount; ++i) FMarkVis[i] = true;
  Paint();
}

void TMarkSel::HideAllMarks() {
  for (int32_t i = 1; i < MarkSelCount; ++i) FMarkVis[i] = false;
  Paint();
}

bool TMarkSel::MarkCoords(int32_t Mark, TPoint& P) const {
  // Also false for marks that were hidden or fell past the last row in the last layout, and for
  // every mark before the first paint.
  if (Mark < 0 || Mark >= MarkSelCount || !FMarkLaidOut[Mark]) return false;
  P = FMarkCoords[Mark];
  return true;
}

void TMarkSel::DrawSymbol(TCanvas* Canvas, int32_t Mark) {
  // Mark 0 is always laid out first, in cell 0, so its cross is drawn from the cell spacing rather
  // than from FMarkCoords.
  if (Mark == 0 && FZeroAsCross) {
    Canvas->MoveTo(4, 4);
    Canvas->LineTo(FMarkDistHorz + 1, FMarkDistVert + 1);
    Canvas->MoveTo(4, FMarkDistVert);
    Canvas->LineTo(FMarkDistHorz + 1, 3);
  } else {
    // The +2 matches the 2-pixel margin on each side that the layout subtracts from the size.
    DrawMarkOnCanvas(Canvas, static_cast<uint8_t>(Mark), FMarkCoords[Mark].X + 2, FMarkCoords[Mark].Y + 2);
  }
}

void TMarkSel::DrawMarks(TBitmap* Bitmap) {
  if (Bitmap == nullptr) return;
  TCanvas* cv = Bitmap->Canvas();
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  // A disabled selector draws in fixed greys instead of its colour properties.
  const TColor symb = FEnabled ? FColorFG : 0x808080;
  const TColor selSymb = FEnabled ? FColorSelFG : 0x808080;
  const TColor back = FEnabled ? FColorBG : 0xC0C0C0;
  const TColor selBack = FEnabled ? FColorSelBG : 0xDEDEDE;
  cv->Pen()->SetColor(back);
  cv->Brush()->SetColor(back);
  cv->Brush()->SetStyle(bsSolid);
  cv->Rectangle(0, 0, W, H);
  cv->Pen()->SetColor(symb);
  cv->Pen()->SetStyle(psSolid);
  cv->Pen()->SetMode(pmCopy);

  // With the defaults, 236 x 178 and 8 x 6, both spacings are 29, so the n-th shown mark sits at
  // (14 + 29 * (n mod 8), 14 + 29 * (n div 8)).
  const int32_t dh = (W - 4) / FNrCols, dv = (H - 4) / FNrRows;
  FMarkDistHorz = dh;
  FMarkDistVert = dv;
  FMarkMarginHorz = dh / 2;
  FMarkMarginVert = dv / 2;
  const int32_t h = dh / 2, v = dv / 2;
  int32_t n = 0;
  for (int32_t m = 0; m < MarkSelCount; ++m) {
    FMarkLaidOut[m] = false;
    if (!FMarkVis[m]) continue;
    // n counts only shown marks, so hidden ones leave no empty cell.
    FMarkCoords[m] = {dh / 2 + dh * (n % FNrCols), dv / 2 + (n / FNrCols) * dv};
    // With all 52 marks shown on 8 x 6, marks 48 to 51 reach row 6 and are not laid out.
    FMarkLaidOut[m] = n / FNrCols < FNrRows;
    ++n;
    if (!FMarkLaidOut[m]) continue;
    const int32_t cx = FMarkCoords[m].X + 2, cy = FMarkCoords[m].Y + 2;
    // The selected mark gets a filled box in the selection colours behind its symbol.
    if (m == FSelected) {
      cv->Pen()->SetColor(selSymb);
      cv->Brush()->SetColor(selBack);
      cv->Rectangle(cx - h + 1, cy - v + 1, cx + h + 1, cy + v + 1);
    } else {
      cv->Pen()->SetColor(symb);
      cv->Brush()->SetColor(back);
    }
    DrawSymbol(cv, m);
  }
  // The frame is drawn last, with symb as its final colour, so it also turns grey when disabled.
  DrawFrame(cv, FFrameStyle, 0, 0, W - 1, H - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, symb);
}

void TMarkSel::Paint() {
  TBitmap bmp;
  bmp.SetSize(Width(), Height());
  DrawMarks(&bmp);
  Canvas()->Draw(0, 0, &bmp);
  if (OnPaint) OnPaint(this);
}

int32_t TMarkSel::NearestMark(int32_t X, int32_t Y) const {
  // Squared distances are enough for the comparison. The strict < keeps the lower mark on ties.
  double best = 1e10;
  // This returns 0 when no mark is laid out.
  int32_t mark = 0;
  for (int32_t m = 0; m < MarkSelCount; ++m) {
    if (!FMarkVis[m] || !FMarkLaidOut[m]) continue;
    const double dx = X - FMarkCoords[m].X, dy = Y - FMarkCoords[m].Y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      mark = m;
    }
  }
  return mark;
}

void TMarkSel::HiLite(int32_t Mark) {
  // The mark is stored even when it cannot be drawn, so MouseMove compares against it.
  FLastHiLite = Mark;
  if (Mark < 0 || Mark >= MarkSelCount || !FMarkLaidOut[Mark]) return;
  TCanvas* cv = Canvas();
  const int32_t cx = FMarkCoords[Mark].X + 2, cy = FMarkCoords[Mark].Y + 2;
  const int32_t h = FMarkDistHorz / 2, v = FMarkDistVert / 2;
  cv->Pen()->SetColor(FColorHiLite);
  cv->Brush()->SetColor(FColorHiLite);
  cv->Brush()->SetStyle(bsSolid);
  cv->Rectangle(cx - h + 2, cy - v + 2, cx + h, cy + v);
  cv->Pen()->SetColor(FColorHiSymb);
  DrawSymbol(cv, Mark);
}

void TMarkSel::ResetLastHiLite() {
  const int32_t m = FLastHiLite;
  if (m < 0 || m >= MarkSelCount || !FMarkLaidOut[m]) return;
  TCanvas* cv = Canvas();
  const int32_t cx = FMarkCoords[m].X + 2, cy = FMarkCoords[m].Y + 2;
  const int32_t h = FMarkDistHorz / 2, v = FMarkDistVert / 2;
  const bool sel = m == FSelected;
  // Restores either the selected look or the plain background that DrawMarks gave the mark.
  cv->Pen()->SetColor(sel ? FColorSelFG : FColorBG);
  cv->Brush()->SetColor(sel ? FColorSelBG : FColorBG);
  cv->Brush()->SetStyle(bsSolid);
  cv->Rectangle(cx - h + 1, cy - v + 1, cx + h + 1, cy + v + 1);
  cv->Pen()->SetColor(sel ? FColorSelFG : FColorFG);
  DrawSymbol(cv, m);
}

void TMarkSel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  const int32_t m = NearestMark(X, Y);
  // Staying nearest the same mark causes no redraw.
  if (m == FLastHiLite) return;
  // The old highlight is erased before the new one is drawn, so only one mark is highlighted at a
  // time.
  ResetLastHiLite();
  HiLite(m);
}

void TMarkSel::Pick(TMessage& Message, const TMarkClickEvent& Event) {
  const int32_t x = GetXLParam(Message.LParam), y = GetYLParam(Message.LParam);
  // A message whose coordinates are both -1 is ignored.
  if (x == -1 && y == -1) return;
  const int32_t m = NearestMark(x, y);
  // FSelected is set before the event, so the handler already sees the new selection.
  FSelected = m;
  if (Event) Event(this, x, y, m);
  // Paint redraws everything and wipes the hover highlight, which HiLite then draws again.
  Paint();
  HiLite(m);
}

void TMarkSel::WMMarkClick(TMessage& Message) { Pick(Message, OnMarkClick); }
void TMarkSel::WMMarkDblClick(TMessage& Message) { Pick(Message, OnMarkDblClick); }

void TMarkSel::WndProc(TMessage& Message) {
  // The inherited handling runs first, then the mark is picked.
  TGraphicControl::WndProc(Message);
  if (Message.Msg == WM_LBUTTONUP)
    WMMarkClick(Message);
  else if (Message.Msg == WM_LBUTTONDBLCLK)
    WMMarkDblClick(Message);
}

}  // namespace Qel_marksel
