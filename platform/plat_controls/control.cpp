/*
 * Keeps a tree of controls whose top-level control owns a surface bitmap standing for its screen
 * pixels. A control canvas draws into a private buffer: before drawing it fetches the surface
 * pixels under the control, after drawing it marks itself pending on that surface, and Push later
 * copies the buffer back, clipped to the visible area and the child windows above it. Invalidate
 * collects rectangles in the root surface's Update set and lists the root in the host's
 * MarkedRoots; Update repaints each rectangle with the surface clipped to it. Capture, the control
 * under the mouse, focus and marked roots live in the shared host state, which the destructor
 * clears. Messages reach WndProc through Perform, which turns them into the virtual calls that
 * fire the events.
 */
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/forms.h"

namespace plat {

namespace ctl {

// Goes through RootSurface, so the surface is made on first use at the control's size.
TSurface* TSurface::RootOf(TControl* Control) { return Control->RootSurface(); }

// For its lifetime, clips the control's canvas to Area in control coordinates; a control without a
// canvas gets no clip, and the destructor then does nothing either.
TPaintClip::TPaintClip(TControl* Control, const TRect& Area) : FCanvas(Control->FControlCanvas) {
  if (FCanvas != nullptr) FCanvas->SetClipRect(Area);
}

TPaintClip::~TPaintClip() {
  if (FCanvas != nullptr) FCanvas->ResetClipRect();
}
}  // namespace ctl

using ctl::Host;

// ---- TControlCanvas ----

TControlCanvas::TControlCanvas(TControl* AControl) : TCanvas(nullptr), FControl(AControl) {
  // The buffer is bound before SizeBuffer because the canvas draws nothing on an empty buffer;
  // registering in FControlCanvas lets SetBounds and TPaintClip reach this canvas.
  SetBitmap(&FBuffer);
  FControl->FControlCanvas = this;
  SizeBuffer();
  // The canvas's own change events frame every drawing call: fetch before, mark pending after.
  OnChanging = [this](TObject*) { BeforeDrawing(); };
  OnChange = [this](TObject*) { AfterDrawing(); };
}

TControlCanvas::~TControlCanvas() {
  // The control is going away; what it drew last and never handed over goes with it.
  if (FPendingOn != nullptr && FPendingOn->Pending == this) FPendingOn->Pending = nullptr;
  // Cleared only while it still points here, so a canvas that replaced this one keeps its link.
  if (FControl->FControlCanvas == this) FControl->FControlCanvas = nullptr;
}

void TControlCanvas::SizeBuffer() {
  // An unchanged size keeps the buffer and what it mirrors; otherwise pending drawing goes onto
  // the surface before the resize discards the buffer's pixels.
  if (FBuffer.Width() == FControl->Width() && FBuffer.Height() == FControl->Height()) return;
  if (FPendingOn != nullptr) FPendingOn->Flush();
  FBuffer.SetSize(FControl->Width(), FControl->Height());
  // Forgets the generation the buffer was fetched at, so the fetched pixels are not taken as
  // current.
  FSyncGeneration = 0;
}

void TControlCanvas::BeforeDrawing() {
  TPoint origin;
  TRect visible;
  ctl::TSurface* s = FControl->SurfaceOf(origin, visible);
  // The control moved to another surface since it last drew: its unhanded drawing goes to the old
  // surface first.
  if (FPendingOn != nullptr && FPendingOn != s) FPendingOn->Flush();
  if (s == nullptr) return;
  // Another canvas's pending drawing must land on the surface before pixels are fetched from it.
  if (s->Pending != nullptr && s->Pending != this) s->Flush();
  // Only what the drawing can reach is fetched: a repaint of a small area of a large
  // control copies that area, not the control.
  const TRect need = ctl::Intersect(ClipRect(), ctl::Offset(visible, {-origin.X, -origin.Y}));
  // Fetching is skipped when the buffer already mirrors this surface at its current generation and
  // the last fetched area covers the need. Example: origin (100,50), visible (100,50,300,150)
  // gives (0,0,200,100) in control coordinates; clip (10,10,40,40) gives need (10,10,40,40).
  if (FSyncSurface == s->Serial && FSyncGeneration == s->Generation && ctl::Intersect(need, FSyncRect) == need) return;
  // What this canvas drew and has not handed over goes first.
  if (s->Pending == this) s->Flush();
  // Copies the needed area from the surface into the buffer, both placed at the control's origin;
  // Push uses the same routine with false.
  ctl::CopyArea(s->Bitmap, FBuffer, ctl::Offset(FControl->ClientRect(), origin), ctl::Offset(need, origin), {}, true);
  FSyncSurface = s->Serial;
  FSyncGeneration = s->Generation;
  FSyncRect = need;
}

void TControlCanvas::AfterDrawing() {
  TPoint origin;
  TRect visible;
  ctl::TSurface* s = FControl->SurfaceOf(origin, visible);
  // Drawing into a buffer that does not mirror the current surface is not marked pending and so
  // never reaches the surface from here.
  if (s == nullptr || FSyncSurface != s->Serial) return;
  s->Pending = this;
  FPendingOn = s;
}

// Hands the buffer's pixels to the surface; it runs while the canvas is pending there.
void TControlCanvas::Push() {
  TPoint origin;
  TRect visible;
  std::vector<TRect> excluded;
  ctl::TSurface* s = FControl->SurfaceOf(origin, visible, &excluded);
  // Moved to another surface since it drew: that drawing is stale.
  if (s == nullptr || FSyncSurface != s->Serial) return;
  // Only the fetched area holds the surface's pixels and the drawing on them.
  TRect limit = ctl::Intersect(visible, ctl::Offset(FSyncRect, origin));
  // While Update repaints one rectangle, nothing outside it is written.
  if (s->Clipping) limit = ctl::Intersect(limit, s->Clip);
  s->Changed(ctl::CopyArea(s->Bitmap, FBuffer, ctl::Offset(TRect{0, 0, FBuffer.Width(), FBuffer.Height()}, origin),
                           limit, excluded, false));
  // After the copy the buffer again matches the surface at its current generation.
  FSyncGeneration = s->Generation;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // Every font change goes through FontChange, which decides whether ParentFont survives.
  FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
}

TControl::~TControl() {
  // Clears each host pointer to this control so none dangles after it is gone.
  ctl::THostState& host = Host();
  if (host.Capture == this) host.Capture = nullptr;
  if (host.MouseControl == this) host.MouseControl = nullptr;
  if (host.Focused == this) host.Focused = nullptr;
  std::erase(host.MarkedRoots, this);
  if (TCustomForm* form = GetParentForm(this); form != nullptr && form != this && form->FActiveControl == this)
    form->FActiveControl = nullptr;
  if (FParent != nullptr) {
    // Marks the area it covered while it still has a parent, so the parent repaints there.
    Invalidate();
    FParent->RemoveControl(this);
    if (FAlign != alNone) FParent->Realign();
  }
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walks up from the new parent; meeting this control means a cycle.
  for (TControl* up = AParent; up != nullptr; up = up->FParent)
    if (up == this) throw EInvalidOperation("Control cannot be its own parent");
  if (FParent != nullptr) {
    // The old area is marked on the old parent's surface before the control leaves it.
    Invalidate();
    FParent->RemoveControl(this);
    if (FAlign != alNone) FParent->Realign();
  }
  FParent = AParent;
  if (FParent == nullptr) {
    // Without a parent the control is top level and marks its own surface.
    Invalidate();
    return;
  }
  // A control that becomes a child leaves the surface it had as a top-level control.
  FSurface.reset();
  std::erase(Host().MarkedRoots, this);
  // Inserted before colour and font are taken over, since those read FParent's values.
  FParent->InsertControl(this);
  if (FParentColor) ParentColorChanged();
  if (FParentFont) ParentFontChanged();
  if (FParentShowHint) FShowHint = FParent->FShowHint;
  // A windowed control given to a parent that already has a handle gets its own at once.
  if (auto* self = dynamic_cast<TWinControl*>(this); self != nullptr && FParent->HandleAllocated())
    self->HandleNeeded();
  Invalidate();
  AlignChanged();
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Negative sizes become 0: SetBounds(0,0,-5,10) stores width 0.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool sized = AWidth != FWidth || AHeight != FHeight;
  // What the control drew belongs to its old place.
  if (FControlCanvas != nullptr && FControlCanvas->FPendingOn != nullptr) FControlCanvas->FPendingOn->Flush();
  // A top-level control that only moves keeps its pixels: its window moves with them.
  const bool repaint = sized || FParent != nullptr;
  // The first Invalidate marks the old place, the second, after the fields change, the new one.
  if (repaint) Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FControlCanvas != nullptr && sized) FControlCanvas->SizeBuffer();
  if (FSurface != nullptr && sized) {
    FSurface->Flush();
    // The surface follows the size; the generation bump makes every canvas fetch again.
    FSurface->Bitmap.SetSize(FWidth, FHeight);
    ++FSurface->Generation;
  }
  if (repaint) Invalidate();
  if (sized) {
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
      self->Realign();
      // TControl's WndProc turns WM_SIZE into Resize, so a windowed control is laid out before
      // Resize runs.
      Perform(WM_SIZE, 0, MakeLParam(FWidth, FHeight));
    } else {
      Resize();
    }
  }
  AlignChanged();
}

// Sums the places of every control below the root, not the root's own. Example: a button at
// (10,20) in a panel at (5,5) on a form gives (15,25).
TControl* TControl::Root(TPoint* Offset) const {
  const TControl* c = this;
  TPoint off{0, 0};
  while (c->FParent != nullptr) {
    off.X += c->FLeft;
    off.Y += c->FTop;
    c = c->FParent;
  }
  if (Offset != nullptr) *Offset = off;
  return const_cast<TControl*>(c);
}

TPoint TControl::ClientToScreen(TPoint P) const {
  // Unlike Root this adds the root's Left and Top, its place on the screen: a form at (200,100)
  // puts that button's (0,0) at (215,125).
  for (const TControl* c = this; c != nullptr; c = c->FParent) {
    P.X += c->FLeft;
    P.Y += c->FTop;
  }
  return P;
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint zero = ClientToScreen({0, 0});
  return {P.X - zero.X, P.Y - zero.Y};
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  if (!Value) {
    // Marked while still visible: SurfaceOf reports an empty visible area for a hidden control, so
    // marking afterwards would mark nothing.
    Invalidate();
    ReleaseFocusWithin();
  }
  FVisible = Value;
  if (Value) Invalidate();
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  AlignChanged();
}

// Walks up from the focused control; when this control is it or holds it, focus is cleared and the
// focused control, not this one, gets WM_KILLFOCUS.
void TControl::ReleaseFocusWithin() {
  TWinControl* focused = Host().Focused;
  for (TControl* c = focused; c != nullptr; c = c->FParent) {
    if (c != this) continue;
    Host().Focused = nullptr;
    focused->Perform(WM_KILLFOCUS, 0, 0);
    return;
  }
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!Value) ReleaseFocusWithin();
  Perform(CM_ENABLEDCHANGED, 0, 0);
  Invalidate();
}

namespace {
// Calls F for every control held by Control when it is a windowed one.
template <typename F>
void ForChildren(TControl* Control, F f) {
  // Graphic controls hold no children, so F is not called for them.
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (w == nullptr) return;
  for (Integer i = 0; i < w->ControlCount(); ++i) f(w->Controls(i));
}
}  // namespace

void TControl::SetColor(TColor Value) {
  FColor = Value;
  FParentColor = false;
  // Children that follow their parent's colour pass the change further down themselves.
  ForChildren(this, [](TControl* c) { c->ParentColorChanged(); });
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  // The recursion stops at any child whose ParentColor is false.
  if (!FParentColor || FParent == nullptr) return;
  FColor = FParent->FColor;
  ForChildren(this, [](TControl* c) { c->ParentColorChanged(); });
  Invalidate();
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || FParent == nullptr) return;
  // Assign fires OnChange and so FontChange; the flag keeps ParentFont set there, and it is
  // cleared on failure too.
  FFontFromParent = true;
  try {
    FFont->Assign(FParent->Font());
  } catch (...) {
    FFontFromParent = false;
    throw;
  }
  FFontFromParent = false;
}

void TControl::FontChange(TObject*) {
  // Only a change made by a caller ends following the parent's font.
  if (!FFontFromParent) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() {
  ForChildren(this, [](TControl* c) { c->ParentFontChanged(); });
  Invalidate();
}

void TControl::SetParentShowHint(bool Value) {
  FParentShowHint = Value;
  if (Value && FParent != nullptr) FShowHint = FParent->FShowHint;
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  FPopupMenu = Value;
  // The menu's free notification makes Notification clear the pointer when the menu is freed.
  if (Value != nullptr) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FPopupMenu) FPopupMenu = nullptr;
  TComponent::Notification(AComponent, Operation);
}

ctl::TSurface* TControl::RootSurface() {
  // Made lazily at the control's size; SetBounds keeps it in step afterwards.
  if (FSurface == nullptr) {
    FSurface = std::make_unique<ctl::TSurface>();
    FSurface->Bitmap.SetSize(FWidth, FHeight);
  }
  return FSurface.get();
}

// Walks up until a control with a PaintTo under way or the root, clipping the visible area to each
// parent's client area. Example: 50x50 at (180,10) in a parent 200 wide gives (180,10,230,60)
// clipped to (180,10,200,60).
ctl::TSurface* TControl::SurfaceOf(TPoint& Origin, TRect& VisibleRect, std::vector<TRect>* Excluded) {
  TControl* c = this;
  TPoint off{0, 0};
  TRect visible = ClientRect();
  bool shown = true;
  ctl::TSurface* surface = nullptr;
  for (;;) {
    if (c->FPaintTo != nullptr) {
      surface = c->FPaintTo;
      break;
    }
    if (c->FParent == nullptr) {
      surface = c->RootSurface();
      break;
    }
    // A hidden control anywhere on the way, this one included, leaves the visible area empty.
    if (!c->FVisible) shown = false;
    off.X += c->FLeft;
    off.Y += c->FTop;
    visible = ctl::Offset(visible, {c->FLeft, c->FTop});
    c = c->FParent;
    visible = ctl::Intersect(visible, c->ClientRect());
  }
  Origin = off;
  VisibleRect = shown ? visible : TRect{};
  if (Excluded != nullptr) {
    Excluded->clear();
    // The windows that lie above the drawing: a window's children, or a graphic
    // control's windowed siblings.
    TWinControl* holder = dynamic_cast<TWinControl*>(this);
    TPoint holderOrigin = off;
    // A graphic control below a parent draws under its parent's windowed children, placed at the
    // parent's origin.
    if (holder == nullptr && c != this) {
      holder = FParent;
      holderOrigin = {off.X - FLeft, off.Y - FTop};
    }
    if (holder != nullptr)
      for (TControl* child : holder->FControls)
        if (child->FVisible && child != this && dynamic_cast<TWinControl*>(child) != nullptr)
          Excluded->push_back(ctl::Offset(child->BoundsRect(), holderOrigin));
  }
  return surface;
}

void TControl::Invalidate() { InvalidateArea(ClientRect()); }

void TControl::InvalidateArea(const TRect& Area) {
  TPoint offset;
  TControl* root = Root(&offset);
  TPoint origin;
  TRect visible;
  ctl::TSurface* s = SurfaceOf(origin, visible);
  // Nothing to mark while a PaintTo draws, or where nothing shows.
  if (s == nullptr || s != root->FSurface.get()) return;
  visible = ctl::Intersect(visible, ctl::Offset(Area, origin));
  if (ctl::IsEmpty(visible)) return;
  s->Update.Add(visible);
  auto& marked = Host().MarkedRoots;
  // Each root is listed at most once however many areas are marked.
  if (std::find(marked.begin(), marked.end(), root) == marked.end()) marked.push_back(root);
}

void TControl::Update() {
  TControl* root = Root();
  ctl::TSurface* s = root->RootSurface();
  // The root is taken off the list even when there is nothing to paint.
  std::erase(Host().MarkedRoots, root);
  if (s->Update.Empty()) return;
  // Each rectangle is repainted on its own: controls draw only inside it.
  const std::vector<TRect> rects = std::move(s->Update.Rects);
  s->Update.Clear();
  // Drawing made outside the repaint lands first, so the repaint covers it.
  s->Flush();
  for (const TRect& clip : rects) {
    s->Clipping = true;
    s->Clip = clip;
    try {
      root->PaintControl(clip);
      // Flushed inside the loop so pushes happen while Clipping still limits them to this
      // rectangle.
      s->Flush();
    } catch (...) {
      // Clipping is reset on failure too, or later pushes would stay clipped.
      s->Clipping = false;
      throw;
    }
    s->Clipping = false;
    s->Painted.Add(clip);
  }
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::PaintControl(const TRect&) {}

void TControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
  // Without a bitmap to copy into, nothing is painted.
  if (Canvas == nullptr || Canvas->Bitmap() == nullptr) return;
  ctl::TSurface surface;
  surface.Bitmap.SetSize(FWidth, FHeight);
  const TRect whole{0, 0, FWidth, FHeight};
  // What the canvas holds there, so that transparent parts of the control show it.
  TBitmap* target = Canvas->Bitmap();
  // Example: a 100x50 control at (-20,10) on an 80x80 target gives (0,10,80,60), read into the
  // temporary surface at (20,0,100,50).
  const TRect there = ctl::Intersect(ctl::Offset(whole, {X, Y}), TRect{0, 0, target->Width(), target->Height()});
  if (!ctl::IsEmpty(there)) surface.Bitmap.Canvas()->CopyRect(ctl::Offset(there, {-X, -Y}), Canvas, there);
  ctl::TSurface* previous = FPaintTo;
  // SurfaceOf now stops at this control and finds the temporary surface; the previous one is kept
  // so nested calls restore it, on failure as well.
  FPaintTo = &surface;
  try {
    PaintControl(whole);
    surface.Flush();
  } catch (...) {
    FPaintTo = previous;
    throw;
  }
  FPaintTo = previous;
  const TCopyMode mode = Canvas->CopyMode();
  // Copies plain pixels whatever mode the caller set, then restores that mode.
  Canvas->SetCopyMode(cmSrcCopy);
  Canvas->CopyRect(ctl::Offset(whole, {X, Y}), surface.Bitmap.Canvas(), whole);
  Canvas->SetCopyMode(mode);
}

LRESULT TControl::Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

bool TControl::MouseCapture() const { return Host().Capture == this; }

void TControl::SetMouseCapture(bool Value) {
  // Releasing only frees the capture this control holds; taking it replaces any other holder.
  if (Value)
    Host().Capture = this;
  else if (Host().Capture == this)
    Host().Capture = nullptr;
}

void TControl::MouseMessage(TMessage& Message) {
  const TPoint p = LParamToPoint(Message.LParam);
  TShiftState shift = KeysToShiftState(Message.WParam);
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, p.X, p.Y);
      break;
    case WM_LBUTTONDOWN:
      // A left press arms the click that its release may fire.
      FClicked = true;
      MouseDown(mbLeft, shift, p.X, p.Y);
      break;
    case WM_RBUTTONDOWN:
      MouseDown(mbRight, shift, p.X, p.Y);
      break;
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift, p.X, p.Y);
      break;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click is a press as well: its release clicks again.
      FClicked = true;
      DblClick();
      MouseDown(mbLeft, shift.Include(ssDouble), p.X, p.Y);
      break;
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, shift.Include(ssDouble), p.X, p.Y);
      break;
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, shift.Include(ssDouble), p.X, p.Y);
      break;
    case WM_LBUTTONUP:
      // A click is a press and a release on the control, the release inside it.
      if (FClicked) {
        FClicked = false;
        // The flag is cleared before the check, so a release outside also ends the pending click.
        if (ctl::Contains(ClientRect(), p)) Click();
      }
      MouseUp(mbLeft, shift, p.X, p.Y);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, p.X, p.Y);
      // As the host's default handling does: a right click asks for the context menu.
      Perform(WM_CONTEXTMENU, 0, PointToLParam(ClientToScreen(p)));
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, p.X, p.Y);
      break;
  }
}

void TControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      MouseMessage(Message);
      break;
    case WM_MOUSEWHEEL: {
      // The low word of WParam holds the key state; an unhandled wheel is performed on the parent,
      // so it climbs the tree until handled.
      const bool handled = DoMouseWheel(KeysToShiftState(Message.WParam & 0xFFFFu), GetWheelDelta(Message.WParam),
                                        LParamToPoint(Message.LParam));
      Message.Result = handled ? 1 : 0;
      if (!handled && FParent != nullptr)
        Message.Result = FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
      break;
    }
    case WM_CONTEXTMENU: {
      const TPoint screen = LParamToPoint(Message.LParam);
      // (-1, -1) comes from the keyboard: the menu opens at the control.
      const bool keyboard = screen == TPoint{-1, -1};
      bool handled = false;
      // The keyboard point (-1,-1) is passed as is; a mouse point is converted to control
      // coordinates.
      DoContextPopup(keyboard ? screen : ScreenToClient(screen), handled);
      if (!handled && FPopupMenu != nullptr && FPopupMenu->AutoPopup()) {
        const TPoint at = keyboard ? ClientToScreen({0, 0}) : screen;
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(at.X, at.Y);
        handled = true;
      }
      Message.Result = handled ? 1 : 0;
      // An unhandled menu request climbs to the parent as the wheel does.
      if (!handled && FParent != nullptr)
        Message.Result = FParent->Perform(Message.Msg, Message.WParam, Message.LParam);
      break;
    }
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      break;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    case WM_SIZE:
      Resize();
      break;
    default:
      break;
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  if (WheelDelta < 0) return DoMouseWheelDown(Shift, MousePos);
  if (WheelDelta > 0) return DoMouseWheelUp(Shift, MousePos);
  // A delta of 0 is never handled.
  return false;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

// Clip is in surface coordinates; only its part that shows is drawn, clipped on the canvas in
// control coordinates while Paint runs.
void TGraphicControl::PaintControl(const TRect& Clip) {
  TPoint origin;
  TRect visible;
  ctl::TSurface* s = SurfaceOf(origin, visible);
  const TRect area = ctl::Intersect(visible, Clip);
  if (s == nullptr || ctl::IsEmpty(area)) return;
  ctl::TPaintClip clip(this, ctl::Offset(area, {-origin.X, -origin.Y}));
  Paint();
}

// ---- free routines ----

TWinControl* FindFocusedControl() { return Host().Focused; }
TControl* GetCaptureControl() { return Host().Capture; }
// Replaces the capture unconditionally, unlike SetMouseCapture(false).
void SetCaptureControl(TControl* Control) { Host().Capture = Control; }

TCustomForm* GetParentForm(TControl* Control) {
  if (Control == nullptr) return nullptr;
  // Null when the top of Control's tree is not a form.
  return dynamic_cast<TCustomForm*>(Control->Root());
}

}  // namespace plat
