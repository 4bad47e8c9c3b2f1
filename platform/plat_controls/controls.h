// The control tree: controls with bounds, colour and font, windowed controls with
// children, focus and tab order, and the two bases of self-drawn controls.
//
// Painting. Each top-level control (a form, or any control without a parent) owns a
// surface: a bitmap of its size that stands for its pixels on the screen. A control's
// Canvas draws on that surface at the control's place, clipped to the control and to the
// client areas of its parents; a windowed control's drawing leaves out the areas of its
// visible windowed children, a graphic control's those of its parent's windowed children
// (as the host clips child windows). A graphic control therefore draws over its parent's
// pixels, which is what makes transparent output work. A control that is not visible, or
// has a parent that is not, draws nowhere. Windowed siblings that overlap are not clipped
// against each other: the one painted later covers the other.
//
// Invalidate marks the control's area for repainting; Update, Repaint and
// Application()->ProcessMessages() repaint what is marked: a windowed control fills its
// area with its Color and calls Paint, then its graphic children paint over it and then
// its windowed children, each in the order they were added. PaintTo paints a control and
// its children into any canvas the same way. A control may also draw on its Canvas at any
// other time (many self-drawn controls call Paint as soon as their state changes): the
// drawing lands on the surface at once, and the desktop host's window shows it at its next
// present, as it shows what the repaints changed.
//
// Input. Mouse, keyboard and focus messages reach a control through Perform, from the
// host (see THostDriver) or from a caller; the default handling of each message calls the
// virtual the message stands for (MouseDown, KeyDown, Click, ...), which fires the event.
// Every press of the left button released inside the control is a click, the second press
// of a double click too: it fires DblClick first, and its release clicks. The context-menu
// key and Shift+F10 ask for the focused control's context menu as a right click does, with
// no point (WM_CONTEXTMENU at -1, -1): the popup menu opens at the control's top-left
// corner, and OnContextPopup gets MousePos (-1, -1).
// A control that handles a message itself overrides WndProc, acts on its message and
// passes the others to the base.
//
// Everything here belongs to the user-interface thread; nothing is locked.
#pragma once

#include <memory>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_controls/messages.h"
#include "platform/plat_controls/windows.h"
#include "platform/plat_graphics.h"
#include "platform/plat_export.h"

// The control layer's own helpers, which the classes below hold: declared before the exports
// begin, so that they stay inside the library (a class takes the visibility of its first
// declaration).
QEL_TEST_API_BEGIN
namespace plat::ctl {
struct TSurface;
class TPaintClip;
}  // namespace plat::ctl
QEL_TEST_API_END

QEL_API_BEGIN

namespace plat {

class TControl;
class TWinControl;
class TCustomForm;

// Mouse pointer shapes; the desktop host shows the matching pointer of the system.
using TCursor = SmallInt;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

// Alignment of a control inside its parent's client area (see TWinControl::Realign).
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
// MousePos of the wheel events is in screen coordinates.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// MousePos is in the control's coordinates; setting Handled keeps the popup menu closed.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

class TMenuItem;

enum TPopupAlignment { paLeft, paRight, paCenter };

// The menu a control shows when it is clicked with the right mouse button; its items are
// TMenuItems (plat_controls/menus.h). Popup hands the open menu to
// Application()->OnPopupMenu, which answers it at once as a person would, by choosing an
// item (Choose) or nothing; without that hook, the desktop host (when it runs) shows the
// menu in a popup window until the person picks an item or closes it. The chosen item's
// OnClick runs after the menu has closed, so that a click handler may open the menu again.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner = nullptr);
  ~TPopupMenu() override;
  String ClassName() const override { return "TPopupMenu"; }

  // The menu's items (the children of this root item, owned by the menu).
  TMenuItem* Items() const { return FItems; }

  // The control whose right click opened the menu last.
  TControl* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TControl* Value) { FPopupComponent = Value; }
  // When false, a right click leaves the menu closed (true by default).
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  // Which side of the menu lies at the popup point (kept for the picture).
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }

  // Opens the menu at screen point (X, Y): fires OnPopup, then the host's menu hook, then
  // the OnClick of the item the hook chose.
  virtual void Popup(Integer X, Integer Y);
  // The menu is open (the host's hook is answering it).
  bool IsOpen() const { return FOpen > 0; }
  // The screen point of the last Popup.
  TPoint PopupPoint() const { return FPopupPoint; }
  // The person's choice while the menu is open: an enabled, visible item of this menu
  // (at any depth, every item above it enabled and visible too) without items of its own.
  // False, and nothing chosen, otherwise.
  bool Choose(TMenuItem* Item);

  // The open menu's levels as the person moves through them with the pointer or the
  // keyboard (the desktop host shows them; a menu hook may drive them too): level 0 shows
  // the menu's items, each further level the items of the highlighted row of the level
  // before. No levels while the menu is closed, and none once the person chose an item or
  // closed the menu (Esc on the top level).
  Integer LevelCount() const { return static_cast<Integer>(FLevels.size()); }
  // The item whose items level Level shows (Items() for level 0), and the row highlighted
  // there (nullptr: none); nullptr outside 0..LevelCount-1.
  TMenuItem* LevelItems(Integer Level) const;
  TMenuItem* LevelHot(Integer Level) const;
  // The pointer rests on Item, a row of level Level (nullptr: on none): it is highlighted,
  // the levels beyond close, and an enabled item with items of its own opens them.
  void HotTrack(Integer Level, TMenuItem* Item);
  // A key in the open menu, acting on the level the person is in (the deepest with a
  // highlighted row, else the top): Up and Down highlight the previous or next row, round;
  // Right and Enter open the highlighted item's items and highlight their first row, and
  // Enter chooses an item without items (Choose); Left closes the last level back to its
  // parent (never the top); Esc closes the last level, the top one too. Other keys do
  // nothing.
  void KeyDown(Word Key);

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* FItems;
  TControl* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  Integer FOpen = 0;
  TPoint FPopupPoint;
  TMenuItem* FChosen = nullptr;
  struct TLevel {
    TMenuItem* Items;
    TMenuItem* Hot;
  };
  std::vector<TLevel> FLevels;  // the open levels (see LevelCount)
};

// The canvas of a control (see Painting above). It uses its own OnChanging and OnChange
// events to fetch the pixels below the control before drawing and to put the result on
// the surface; callers leave them alone. Pixels reads what the canvas last drew or fetched.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* AControl);
  ~TControlCanvas() override;
  String ClassName() const override { return "TControlCanvas"; }

  TControl* Control() const { return FControl; }

 private:
  friend struct ctl::TSurface;
  friend class TControl;
  QEL_HIDDEN void BeforeDrawing();
  QEL_HIDDEN void AfterDrawing();
  // Copies the drawn pixels onto the surface they were fetched from.
  QEL_HIDDEN void Push();
  // Follows the control's size (the canvas draws nothing on an empty buffer, so the
  // buffer must have the size before the drawing starts).
  QEL_HIDDEN void SizeBuffer();

  TControl* FControl;
  TBitmap FBuffer;
  ctl::TSurface* FPendingOn = nullptr;  // the surface this canvas has drawn on but not yet given its pixels
  uint64_t FSyncSurface = 0;            // serial number of the surface the buffer mirrors
  uint64_t FSyncGeneration = 0;         // and the surface's generation then
  TRect FSyncRect;                      // the area of the buffer fetched then
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;
  String ClassName() const override { return "TControl"; }

  // The windowed control that holds this one (nullptr for a top-level control).
  // Setting it removes the control from its old parent, adds it on top of the new
  // parent's controls, takes over the parent's colour and font where ParentColor and
  // ParentFont say so, and marks both areas for repainting. A control cannot become its
  // own parent or a parent of its parents (EInvalidOperation "Control cannot be its own
  // parent").
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(Integer Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(Integer Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(Integer Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Moves and sizes the control in its parent's coordinates (negative sizes count as 0).
  // When anything changed: both areas are marked for repainting, and a changed size
  // reaches Resize (a windowed control gets WM_SIZE with its new client size first).
  // The four single setters and SetBoundsRect come here.
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The control's own area (0, 0, Width, Height): controls here have no borders.
  TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  Integer ClientWidth() const { return FWidth; }
  Integer ClientHeight() const { return FHeight; }
  void SetClientWidth(Integer Value) { SetWidth(Value); }
  void SetClientHeight(Integer Value) { SetHeight(Value); }

  // The top-level control above this one (itself when it has no parent), and this
  // control's place in it.
  TControl* Root(TPoint* Offset = nullptr) const;

  // Between this control's coordinates and the screen's (a top-level control's Left and
  // Top are its place on the screen).
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  bool Visible() const { return FVisible; }
  // Hiding a control (as disabling it) takes the focus from it and the controls it holds.
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent visible too.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  // Sends CM_ENABLEDCHANGED and marks the control for repainting.
  virtual void SetEnabled(bool Value);

  TColor Color() const { return FColor; }
  // Stores the colour, clears ParentColor, passes the colour to the children that follow
  // their parent's, and marks the control for repainting.
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  // Switched on, the control takes its parent's colour at once.
  void SetParentColor(bool Value);

  // The control's font. A change of it clears ParentFont, reaches the children that
  // follow their parent's font and marks the control for repainting.
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) {
    FShowHint = Value;
    FParentShowHint = false;
  }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }

  // Where the control sits in its parent: alNone keeps its bounds; the others stick it to
  // an edge of the parent's client area (alTop, alBottom keep its height, alLeft, alRight
  // its width) or fill what is left (alClient). Setting it lays out the parent's children.
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  // The menu of a right click; cleared when the menu is freed.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  // Marks the control's area for repainting.
  virtual void Invalidate();
  // Repaints at once whatever is marked on the control's top-level surface.
  void Update();
  // Invalidate and Update.
  void Repaint();
  void Refresh() { Repaint(); }
  // Paints the control and its visible children into Canvas with the control's top-left
  // corner at (X, Y), as the host paints it; a graphic control draws over what Canvas
  // holds there. Paints also when the control itself is not visible.
  void PaintTo(TCanvas* Canvas, Integer X, Integer Y);

  // Hands a message to the control (WndProc) and returns its result.
  LRESULT Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam);

  // The mouse is captured by this control: every mouse message goes to it.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnResize;

 protected:
  // The message handler: the default handling of every message the control layer knows;
  // unknown messages are left with result 0.
  virtual void WndProc(TMessage& Message);
  // Marks Area of the control (client coordinates) for repainting, as far as it shows: a
  // change in a small area of a large control repaints only that area.
  void InvalidateArea(const TRect& Area);

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  // The wheel: OnMouseWheel first; when it leaves Handled false, DoMouseWheelDown (delta
  // below 0) or DoMouseWheelUp. True when handled; an unhandled wheel goes to the parent.
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  // Fires OnContextPopup.
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  // Called after the size changed; fires OnResize. Controls that keep something in step
  // with their size do it in an override and call the base.
  virtual void Resize();
  // The colour or font of the parent changed, for a control that follows it.
  virtual void ParentColorChanged();
  virtual void ParentFontChanged();
  // The font changed (through Font or from the parent).
  virtual void FontChanged();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Paints this control (and, for a windowed one, its children) as the host does, drawing
  // only inside the surface rectangle Clip.
  virtual void PaintControl(const TRect& Clip);
  // The surface this control draws on, with the control's top-left corner on it, the
  // part of the control that is visible there and the rectangles left out (children
  // windows). Null when nothing of the control can be drawn.
  QEL_HIDDEN ctl::TSurface* SurfaceOf(TPoint& Origin, TRect& VisibleRect, std::vector<TRect>* Excluded = nullptr);

 private:
  friend class TWinControl;
  friend class TControlCanvas;
  friend struct ctl::TSurface;
  friend class THostDriver;
  friend class ctl::TPaintClip;
  QEL_HIDDEN void FontChange(TObject* Sender);
  // Lays out the parent's children again when this control is aligned (align.cpp).
  QEL_HIDDEN void AlignChanged();
  QEL_HIDDEN void MouseMessage(TMessage& Message);
  QEL_HIDDEN ctl::TSurface* RootSurface();
  // Takes the focus away when it lies on this control or one it holds.
  QEL_HIDDEN void ReleaseFocusWithin();

  TWinControl* FParent = nullptr;
  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FFontFromParent = false;  // the font is being set from the parent, not by a caller
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  TAlign FAlign = alNone;
  TControlCanvas* FControlCanvas = nullptr;  // the control's canvas, when it has one
  bool FClicked = false;                     // a left press started on this control and may end in a click

  std::unique_ptr<ctl::TSurface> FSurface;  // the top-level surface (top-level controls only)
  ctl::TSurface* FPaintTo = nullptr;        // the surface of a PaintTo under way on this control
};

// A control without a window of its own: it draws on its parent's surface through its
// Canvas, so what it leaves undrawn shows the parent.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner = nullptr);
  ~TGraphicControl() override;
  String ClassName() const override { return "TGraphicControl"; }

  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  // Draws the control on Canvas; the base draws nothing.
  virtual void Paint() {}
  void PaintControl(const TRect& Clip) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control with a window: a handle, children, the keyboard focus and a place in the tab
// order of its parent.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  // Frees the controls it holds, as the host destroys child windows with their parent.
  ~TWinControl() override;
  String ClassName() const override { return "TWinControl"; }

  // The controls held, in the order they were added (later ones on top among their kind;
  // windowed controls lie above graphic ones).
  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl* Controls(Integer Index) const;
  // The visible, enabled control at P (this control's coordinates) that the mouse would
  // reach: the deepest one, windowed children before graphic ones, later before earlier;
  // this control itself when none lies there.
  TControl* ControlAtPos(TPoint P);
  // Sends Message to every control held (CM_BUTTONPRESSED and its kind); stops at the
  // first that leaves a result other than 0.
  void Broadcast(TMessage& Message);

  // The window handle, made on first use (CreateWnd runs then, and the handles of the
  // windowed controls held are made too); a control given to a parent that has its
  // handle gets its own at once.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }

  // Focus. CanFocus: showing and enabled, with every parent. SetFocus raises
  // EInvalidOperation ("Cannot focus a disabled or invisible window") otherwise; the
  // control that had the focus gets WM_KILLFOCUS (OnExit), this one WM_SETFOCUS (OnEnter).
  bool CanFocus() const;
  virtual void SetFocus();
  bool Focused() const;

  // Position among the windowed controls of the parent for Tab; setting it moves the
  // control there (values beyond the end put it last; negative values are ignored).
  Integer TabOrder() const;
  void SetTabOrder(Integer Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  // Moves the focus from CurControl to the next focusable windowed control below this one
  // in tab order (GoForward false: the previous), wrapping around; with CheckTabStop only
  // controls with TabStop count. The controls that hold CurControl (a grid holding its
  // in-place editor) are passed over: the focus leaves them with it.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // The focusable windowed controls below this one, depth first in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& List) const;

  // Lays out the visible aligned children inside the client area: first the alTop ones
  // from the top down, then alBottom from the bottom up, alLeft from the left, alRight
  // from the right (each kind in the order the children were added), and every alClient
  // child gets what remains. It runs by itself when this control is resized and when an
  // aligned child is added, removed, shown, hidden, resized or gets another Align.
  void Realign();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  // Handles the keyboard, focus, size, WM_NEXTDLGCTL and the dialog keys (Tab and Shift+Tab
  // move the focus unless WM_GETDLGCODE asks for Tab; Ctrl+Tab and Ctrl+Shift+Tab move it
  // also out of a control that wants Tab); the rest goes to TControl.
  void WndProc(TMessage& Message) override;
  // Runs once the handle exists; the base does nothing.
  virtual void CreateWnd() {}
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Draws the control's own picture after the background was filled; the base draws nothing.
  virtual void PaintWindow() {}
  void PaintControl(const TRect& Clip) override;

 private:
  friend class TControl;
  QEL_HIDDEN void InsertControl(TControl* AControl);
  QEL_HIDDEN void RemoveControl(TControl* AControl);
  // Key preview: the parent form's handler first; true when it consumed the key.
  QEL_HIDDEN bool PreviewKey(Cardinal Msg, Word& Key, TShiftState Shift);

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  HWND FHandle = 0;
  bool FTabStop = false;
  bool FAligning = false;  // Realign is placing the children
};

// A windowed control that draws itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr);
  ~TCustomControl() override;
  String ClassName() const override { return "TCustomControl"; }

  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow() override { Paint(); }

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// The control with the keyboard focus, or nullptr.
TWinControl* FindFocusedControl();
// The control that captures the mouse, or nullptr.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The form that holds Control (at the top of its parents), or nullptr.
TCustomForm* GetParentForm(TControl* Control);

}  // namespace plat

QEL_API_END
