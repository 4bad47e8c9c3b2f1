// The panel and the speed button.
#include <algorithm>

#include "platform/plat_controls/extctrls.h"
#include "platform/plat_controls/internal/surface.h"

namespace plat {

namespace {
// A 3-D frame of one pixel: Light on the top and left, Dark on the bottom and right.
void Frame3D(TCanvas* C, TRect& R, TColor Light, TColor Dark, Integer Width) {
  // Each pass draws one ring and shrinks R by a pixel on every side, so a 10 x 10 rectangle with
  // Width 2 ends as 6 x 6; the loop stops early once R is down to one pixel in either direction.
  for (Integer i = 0; i < Width && R.Width() > 1 && R.Height() > 1; ++i) {
    C->Pen()->SetColor(Light);
    C->MoveTo(R.Left, R.Bottom - 1);
    C->LineTo(R.Left, R.Top);
    C->LineTo(R.Right - 1, R.Top);
    C->Pen()->SetColor(Dark);
    C->LineTo(R.Right - 1, R.Bottom - 1);
    C->LineTo(R.Left - 1, R.Bottom - 1);
    R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  }
}

// The face of a button: filled with Color, raised, or sunk while Pressed; R becomes the
// area inside the frame.
void ButtonFace(TCanvas* C, TRect& R, TColor Color, bool Pressed) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
  if (Pressed)
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  else
    Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
}

// Lowered puts the dark edge on the top and left, Raised the light one; Space only takes Width
// pixels off each side without drawing, and None leaves R as it is.
void Bevel(TCanvas* C, TRect& R, TBevelCut Cut, Integer Width) {
  switch (Cut) {
    case bvLowered:
      Frame3D(C, R, clBtnShadow, clBtnHighlight, Width);
      break;
    case bvRaised:
      Frame3D(C, R, clBtnHighlight, clBtnShadow, Width);
      break;
    case bvSpace:
      R = {R.Left + Width, R.Top + Width, R.Right - Width, R.Bottom - Width};
      break;
    case bvNone:
      break;
  }
}
}  // namespace

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetCaption(const String& Value) {
  FCaption = Value;
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(Integer Value) {
  // The bevel is at least one pixel wide and the border at least zero.
  FBevelWidth = std::max(Value, 1);
  Invalidate();
}

void TCustomPanel::SetBorderWidth(Integer Value) {
  FBorderWidth = std::max(Value, 0);
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Invalidate();
}

void TCustomPanel::SetShowCaption(bool Value) {
  FShowCaption = Value;
  Invalidate();
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  // Layers go from the outside in: the single frame, the outer bevel, BorderWidth of plain colour,
  // then the inner bevel, and the caption goes in what is left. A 185 x 41 panel with a single
  // border, a raised outer bevel of 1 and nothing else leaves (2, 2, 183, 39).
  if (FBorderStyle == bsSingle) {
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  Bevel(c, r, FBevelOuter, FBevelWidth);
  r = {r.Left + FBorderWidth, r.Top + FBorderWidth, r.Right - FBorderWidth, r.Bottom - FBorderWidth};
  Bevel(c, r, FBevelInner, FBevelWidth);
  if (!FShowCaption || FCaption.empty()) return;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  const Integer w = c->TextWidth(FCaption), h = c->TextHeight(FCaption);
  // The caption is centred by default; left and right justification keep one pixel from the inner
  // edge, and TextRect clips the caption to r.
  Integer x = r.Left + (r.Width() - w) / 2;
  if (FAlignment == taLeftJustify)
    x = r.Left + 1;
  else if (FAlignment == taRightJustify)
    x = r.Right - 1 - w;
  c->TextRect(r, x, r.Top + (r.Height() - h) / 2, FCaption);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  SetParentColor(false);
  SetColor(clBtnFace);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetCaption(const String& Value) {
  FCaption = Value;
  Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(const_cast<TBitmap*>(Value));
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value) {
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(Integer Value) {
  FGroupIndex = std::max(Value, 0);
  // Group 0 means no group, and a button outside a group cannot stay down.
  if (FGroupIndex == 0 && FDown) SetDown(false);
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // A button outside a group is never down; a change to down repaints and then tells the rest of
  // the group to come up.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // The last down button of a group without AllowAllUp stays down.
  if (FDown && FGroupIndex != 0 && !FAllowAllUp) return;
  FDown = Value;
  FState = Value ? bsExclusive : bsUp;
  Invalidate();
  if (Value) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  // Only a down button in a group sends CM_BUTTONPRESSED. The parent's broadcast carries the group
  // in WParam and this button in LParam, and in WndProc any other speed button of that group lets
  // go of its down state.
  if (FGroupIndex == 0 || Parent() == nullptr || !FDown) return;
  TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TSpeedButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_BUTTONPRESSED:
      // Another button of this group went down, so this one comes up through its fields directly,
      // not through SetDown, and AllowAllUp does not hold it down.
      if (Message.WParam == static_cast<WPARAM>(FGroupIndex) &&
          reinterpret_cast<TSpeedButton*>(Message.LParam) != this && FGroupIndex != 0 && FDown) {
        FDown = false;
        FState = bsUp;
        Invalidate();
      }
      break;
    case CM_MOUSEENTER:
      FMouseInControl = true;
      if (FFlat) Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FFlat) Invalidate();
      break;
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    default:
      break;
  }
  // The base class still gets every message, including the ones handled above.
  TGraphicControl::WndProc(Message);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its bsExclusive look while pressed; FDragging lets
  // MouseMove and MouseUp follow this press.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // Pressed while the mouse is on it, up when it moves off.
  const bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
  // A down button stays bsExclusive wherever the mouse goes.
  const TButtonState state = FDown ? bsExclusive : (inside ? bsDown : bsUp);
  if (state != FState) {
    FState = state;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDragging) return;
  FDragging = false;
  // On release the button goes back to the look of its down state, whether or not the mouse is
  // still on it.
  FState = FDown ? bsExclusive : bsUp;
  Invalidate();
}

void TSpeedButton::Click() {
  if (!Enabled()) return;
  // In a group, a click toggles the down state (subject to SetDown's rules) before the base
  // class's click runs.
  if (FGroupIndex != 0) SetDown(!FDown);
  TGraphicControl::Click();
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  const TRect whole = ClientRect();
  const bool pressed = FState == bsDown || FState == bsExclusive;
  TRect r = whole;
  // A flat button draws a frame only while the mouse is on it or it is pressed; otherwise it shows
  // just its colour.
  if (!FFlat || FMouseInControl || pressed) {
    ButtonFace(c, r, Color(), pressed);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(whole);
  }
  const Integer shift = pressed ? 1 : 0;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  const Integer gw = FGlyph->Width(), gh = FGlyph->Height();
  const Integer tw = FCaption.empty() ? 0 : c->TextWidth(FCaption), th = FCaption.empty() ? 0 : c->TextHeight(FCaption);
  // The glyph-to-text spacing applies only when both are present.
  const Integer gap = gw > 0 && tw > 0 ? FSpacing : 0;
  const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
  const Integer totalW = horizontal ? gw + gap + tw : std::max(gw, tw);
  const Integer totalH = horizontal ? std::max(gh, th) : gh + gap + th;
  // The glyph and the caption are centred as one block, moved a pixel right and down while
  // pressed. A 16 x 16 glyph left of a 30 x 13 caption with Spacing 4 makes a 50 x 16 block; on an
  // 80 x 22 button the glyph goes to (15, 3) and the text to (35, 4).
  const Integer x0 = (Width() - totalW) / 2 + shift, y0 = (Height() - totalH) / 2 + shift;
  TPoint gp{x0, y0 + (totalH - gh) / 2}, tp{x0 + gw + gap, y0 + (totalH - th) / 2};
  switch (FLayout) {
    case blGlyphLeft:
      break;
    case blGlyphRight:
      tp.X = x0;
      gp.X = x0 + tw + gap;
      break;
    case blGlyphTop:
      gp = {x0 + (totalW - gw) / 2, y0};
      tp = {x0 + (totalW - tw) / 2, y0 + gh + gap};
      break;
    case blGlyphBottom:
      tp = {x0 + (totalW - tw) / 2, y0};
      gp = {x0 + (totalW - gw) / 2, y0 + th + gap};
      break;
  }
  if (gw > 0 && gh > 0) {
    // The bottom-left pixel's colour is the glyph's transparent colour.
    const TBitmap* g = FGlyph.get();
    const uint32_t key = g->ScanLine(gh - 1)[0];
    // Pixels equal to the key are skipped; a disabled button paints every other pixel in
    // clBtnShadow, which gives a one-colour glyph.
    for (Integer y = 0; y < gh; ++y) {
      const uint32_t* row = g->ScanLine(y);
      for (Integer x = 0; x < gw; ++x)
        if (row[x] != key) c->SetPixels(gp.X + x, gp.Y + y, Enabled() ? static_cast<TColor>(row[x]) : clBtnShadow);
    }
  }
  if (tw > 0) {
    c->Brush()->SetStyle(bsClear);
    // The caption is clipped to the area inside the frame.
    c->TextRect(r, tp.X, tp.Y, FCaption);
  }
}

// ---- TButton ----

namespace {
constexpr Integer FocusFrameInset = 3;  // the dotted frame of the focused button, inside its face
}  // namespace

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TButton::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Invalidate();
}

void TButton::SetPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

void TButton::Click() {
  if (!Enabled()) return;
  TCustomControl::Click();
}

void TButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_KEYDOWN: {
      // Enter is the focused button's, before its form sees it.
      const TShiftState shift = KeyboardStateToShiftState();
      if (Message.WParam == VK_RETURN && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl)) {
        // Result 1 marks the key as taken, and returning here keeps the notification from the base
        // WndProc.
        Message.Result = 1;
        Click();
        return;
      }
      break;
    }
    case WM_KILLFOCUS:
      // Losing the focus drops a pending Space press, so releasing Space elsewhere never clicks
      // this button; a mouse press in progress keeps its look.
      FSpaceDown = false;
      if (!FDragging) SetPressed(false);
      Invalidate();
      break;
    case WM_SETFOCUS:
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

void TButton::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Space presses the button unless the mouse already holds it.
  if (Key != VK_SPACE || FDragging) return;
  FSpaceDown = true;
  SetPressed(true);
}

void TButton::KeyUp(Word& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  // Only the release of a press begun here with Space clicks the button, and the click comes after
  // the pressed look is cleared.
  if (Key != VK_SPACE || !FSpaceDown) return;
  FSpaceDown = false;
  SetPressed(false);
  Click();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && Enabled()) {
    // The state is set before the base class sees the press, and the button takes the focus first
    // when it can.
    if (CanFocus()) SetFocus();
    FDragging = true;
    SetPressed(true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // Pressed while the mouse is on it, up when it moves off.
  if (FDragging) SetPressed(ctl::Contains(ClientRect(), TPoint{X, Y}));
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDragging) return;
  FDragging = false;
  // If Space is still held, the button stays pressed until the key is released.
  SetPressed(FSpaceDown);
}

void TButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  const bool focused = Focused();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // A focused button gets an outer one-pixel frame, and its face shrinks by that pixel.
  if (focused) {
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  ButtonFace(c, r, Color(), FPressed);
  const Integer shift = FPressed ? 1 : 0;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  if (!FCaption.empty()) {
    const Integer tw = c->TextWidth(FCaption), th = c->TextHeight(FCaption);
    c->Brush()->SetStyle(bsClear);
    // The caption is centred on the whole control, not on r, and moves a pixel with the pressed
    // face.
    c->TextRect(r, (Width() - tw) / 2 + shift, (Height() - th) / 2 + shift, FCaption);
  }
  if (focused) {
    // The dotted focus frame is inset three pixels from the control's edge, and the pen goes back
    // to solid afterwards.
    const TRect dots{FocusFrameInset, FocusFrameInset, Width() - FocusFrameInset, Height() - FocusFrameInset};
    c->Pen()->SetColor(clWindowText);
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(dots);
    c->Pen()->SetStyle(psSolid);
  }
}

}  // namespace plat
