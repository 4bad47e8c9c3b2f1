// Internal to the desktop host (qelhost/): its parts, one per job.
//
// TDesktop is the window host the control layer talks to; it owns the four parts below and
// runs the event loop. TFormWindows keeps one window of the screen per visible top-level
// form; TEventDispatch hands SDL's events to the part they belong to; TDroppedLists shows
// the controls that drop below another (combo boxes' lists, grids' pick lists); THint shows
// the hint of the control under the pointer; TMenuWindows shows an open popup menu. SDL
// only carries pixels and events: every window shows a picture drawn by our canvas.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/internal/router.h"
#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/menus.h"

namespace plat::ctl {

// What the host calls of the platform beyond its public interface: the link the platform
// handed to QelOpenDesktopHost.
const THostLink& Platform();

class TDesktop;

struct TFormWindow;

// A borderless window above the others that shows a picture (menus, the hint, dropped
// lists), kept on the screen where it fits. Where the program cannot place windows of its
// own (Wayland: the compositor places them), it is drawn inside the window of the form that
// opens it instead (its host), at the place it would have beside the form, moved inside the
// host's window where it would cross its edge; the host's window then shows its picture
// over the form's and hands it the pointer's events that land on it.
struct TPopupWindow {
  // Where it shows, chosen when it opens.
  enum class TMode {
    OwnWindow,  // a window of its own (none when SDL could not make it, or makes none here)
    InHost,     // drawn inside the window of the form that opens it (its host)
  };

  // Host: the window of the form that opens it, which it is drawn in where popups go inside
  // windows (with none there, or elsewhere, it is a window of its own).
  TPopupWindow(TFormWindow* Host, TPoint Pos, Integer Width, Integer Height, Uint32 Kind);
  ~TPopupWindow();
  TPopupWindow(const TPopupWindow&) = delete;
  TPopupWindow& operator=(const TPopupWindow&) = delete;

  // It shows somewhere: in a window of its own or in its host's.
  bool Exists() const { return Mode == TMode::InHost ? Host != nullptr : Window != nullptr; }
  // Shows Rect of Picture (its own coordinates) from now on.
  void Show(TBitmap& Picture, TRect Rect);
  // The point (X, Y) of the window of Id lies on it: Local is the point in its coordinates.
  bool Hit(Uint32 Id, Integer X, Integer Y, TPoint& Local) const;
  // The point of the window of Id in its coordinates, wherever it lies (a drag that went
  // on beyond it); false for a window of neither its own nor its host's.
  bool Translate(Uint32 Id, Integer X, Integer Y, TPoint& Local) const;

  const TMode Mode;
  SDL_Window* Window = nullptr;  // OwnWindow: the window, when one was made
  Uint32 Id = 0;
  TRect Place;                  // on the screen
  TFormWindow* Host = nullptr;  // InHost: the window it is drawn in, while that exists
  TRect InHost;                 // InHost: its place in the host's window
  TBitmap Picture;              // InHost: what it shows in the host's window
};

// Raises Exception("Cannot open a window: " and SDL's reason) after SDL made no window.
[[noreturn]] void RaiseCannotOpenWindow();

// The room a popup of Host has (see TPopupWindow): its host's window where popups are drawn
// inside windows, else the screen; in the coordinates popups are placed in.
TRect PopupRoom(TFormWindow* Host);

// Copies the rectangles Rects of Picture into the window's surface, with the pictures of
// the popups drawn inside the window over it, and shows them there (only them: the rest of
// the window keeps what it showed).
void ShowPicture(SDL_Window* Window, TBitmap& Picture, const std::vector<TRect>& Rects,
                 const std::vector<TPopupWindow*>& Popups = {});

// The window of a form.
struct TFormWindow {
  explicit TFormWindow(TCustomForm* AForm) : Form(AForm), Router(AForm, Platform().Host()) {}
  ~TFormWindow();
  TFormWindow(const TFormWindow&) = delete;
  TFormWindow& operator=(const TFormWindow&) = delete;

  TCustomForm* Form;
  SDL_Window* Window = nullptr;
  Uint32 Id = 0;
  bool Shown = false;
  bool WholeDue = true;  // the whole picture must go to the window
  bool Dialog = false;   // shown as a dialog of another window
  // The form whose window was active when it showed (a modal form's: the window it opened
  // over), while it shows: that window takes the keyboard back when it goes.
  TCustomForm* Opener = nullptr;
  String Caption;
  TRect Bounds;  // as the window last had it
  TInputRouter Router;
  std::vector<TPopupWindow*> Popups;  // drawn inside it, the last one on top
  TRect PopupsDue;                    // where popups came, changed or went since it last showed
};

// The windows of the top-level forms, the modal forms among them and the one that is active.
class TFormWindows {
 public:
  explicit TFormWindows(TDesktop& Desktop) : FDesktop(Desktop) {}

  TFormWindow* Find(TCustomForm* Form);
  TFormWindow* FindId(Uint32 Id);
  // W is still one of the windows (a handler may have freed its form).
  bool Exists(const TFormWindow* W) const;
  TFormWindow* Active() const { return FActive; }
  // Raises W and gives it the keyboard; its form's focused control gets the focus back.
  void Activate(TFormWindow& W);
  // The window system gave W the keyboard: W is the active window, its form's focused
  // control gets the focus back (while a modal form shows, that form's window takes the
  // keyboard back instead).
  void Activated(TFormWindow& W);
  // The window of the host's whose window of the X window system is XWindow.
  TFormWindow* FindX11(unsigned long XWindow);
  // A window takes input unless a modal form other than its own is showing.
  bool TakesInput(const TFormWindow& W) const;
  // The modal form's window, when one shows.
  TFormWindow* ModalWindow();
  // The window keys go to: the modal form's, else Id's, else the active one.
  TFormWindow* KeyWindow(Uint32 Id);
  void PushModal(TCustomForm* Form) { FModal.push_back(Form); }
  void PopModal(TCustomForm* Form) { std::erase(FModal, Form); }
  TCustomForm* TopModal() const { return FModal.empty() ? nullptr : FModal.back(); }

  // Shows a borderless window without handing it the keyboard.
  void ShowPopupWindow(SDL_Window* Window);
  // The window a menu opens in or over: the modal form's, else the active one, else the
  // main form's; null when none shows.
  TFormWindow* PopupHost();
  // The window of the form that holds Control's owner (a dropped list's box), else PopupHost().
  TFormWindow* PopupHostOf(TComponent* Control);
  // Some form's window holds Button down (its press went there, its release did not yet).
  bool ButtonHeld(TMouseButton Button) const;
  // A popup took the release of Button: the windows that hold it down let go of the mouse,
  // so that no control keeps the capture of a press that has ended.
  void LetGo(TMouseButton Button);
  // Brings the windows in line with the forms: made, shown, hidden, titled, placed.
  void Sync();
  // Sends what was painted since the last time to the windows.
  void Present();
  // Form is being freed: its window goes once the event under way is handled.
  void FormGone(TCustomForm* Form);
  // Frees the windows of forms that went (outside every handler).
  void FreeGone() { FGoneWindows.clear(); }

 private:
  // The window a form opens over: the modal form below it, else the active window, else
  // the main form's; null when none shows.
  TFormWindow* OpenerOf(TCustomForm* Form);
  // Puts a form that centres itself over its opener (or the screen) before its window opens.
  void Place(TCustomForm* Form);
  // Makes the window of a form, hidden, with the surface the host draws into.
  TFormWindow& CreateFormWindow(TCustomForm* Form);
  // W no longer shows: the keyboard goes back to the window it opened over (without a
  // window manager it would stay nowhere; with one, the manager may pick another window).
  void HandBackKeyboard(TFormWindow& W);

  TDesktop& FDesktop;
  std::vector<std::unique_ptr<TFormWindow>> FWindows;
  TFormWindow* FActive = nullptr;
  std::vector<TCustomForm*> FModal;
  // Windows whose form went while one of their events was being handled.
  std::vector<std::unique_ptr<TFormWindow>> FGoneWindows;
};

// A control shown in a popup window of its own (a dropped list).
struct TControlPopup {
  TControlPopup(TWinControl* AControl, std::function<void()> ADismiss)
      : Control(AControl), Dismiss(std::move(ADismiss)), Router(AControl, Platform().Host()) {}
  TWinControl* Control;
  std::function<void()> Dismiss;
  TInputRouter Router;
  std::unique_ptr<TPopupWindow> Window;
  bool Shown = false;
};

// The controls shown dropped below another one, each in a popup window.
class TDroppedLists {
 public:
  explicit TDroppedLists(TDesktop& Desktop) : FDesktop(Desktop) {}

  // Shows Control below the control it drops from, whose lower left corner is Pos: above
  // that control where it fits only there, and no taller than the larger of the two rooms
  // where it fits in neither (it scrolls).
  void Show(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss);
  void Hide(TWinControl* Control);
  bool Empty() const { return FPopups.empty(); }
  // Every dropped list closes (its owner takes it away).
  void DismissAll();
  // Mouse events on a dropped list go to it; a press elsewhere closes the lists first.
  // True when a list took the event.
  bool Event(const SDL_Event& E);
  void Present();
  void FreeGone() { FGonePopups.clear(); }

 private:
  // The list under the point (X, Y) of the window of Id, or the one that holds the pointer
  // (a button went down on it): Local is the point in its coordinates.
  TControlPopup* PopupAt(Uint32 Id, Integer X, Integer Y, TPoint& Local);
  bool Exists(const TControlPopup* P) const;

  TDesktop& FDesktop;
  std::vector<std::unique_ptr<TControlPopup>> FPopups;
  // Lists whose control went while one of their events was being handled.
  std::vector<std::unique_ptr<TControlPopup>> FGonePopups;
};

// The hint of the control under the pointer, shown once the pointer rests.
class THint {
 public:
  explicit THint(TDesktop& Desktop) : FDesktop(Desktop) {}

  // The pointer moved over W (or a button went down or up there).
  void PointerMoved(TFormWindow& W, TControl* Over);
  // Shows the hint when it is due.
  void Check();
  void Hide();
  // W is going: the hint forgets it.
  void WindowGone(const TFormWindow* W);
  // Milliseconds until the hint is due; -1 when none waits.
  Int64 Wait() const;

 private:
  TDesktop& FDesktop;
  TControl* FControl = nullptr;
  TFormWindow* FWindow = nullptr;
  Int64 FDue = 0;
  std::unique_ptr<TPopupWindow> FShown;
};

// One open level of a popup menu. A level taller than its room shows part of its rows
// between two arrows that scroll it (as the wheel does).
struct TMenuLevel {
  TMenuItem* Items;
  TBitmap Picture;  // every row
  std::unique_ptr<TPopupWindow> Window;
  TMenuItem* Hot = nullptr;
  Integer Shown = 0;  // the height of the picture's part on view: all of it unless it scrolls
  Integer Top = 0;    // the picture's line at the top of that part

  bool Scrolls() const { return Shown < Picture.Height(); }
  // The picture's line at Y of the window; -1 on an arrow.
  Integer PictureY(Integer Y) const;
  // The row at Y of the window (nullptr on an arrow, a separator or below the last row).
  TMenuItem* ItemAt(Integer Y) const;
};

// The open popup menu, one popup window per open level.
class TMenuWindows {
 public:
  explicit TMenuWindows(TDesktop& Desktop) : FDesktop(Desktop) {}

  // Opens Menu at Pos; Close or a choice ends it.
  void Open(TPopupMenu* Menu, TPoint Pos);
  bool IsOpen() const { return FOpen; }
  void Close();
  // Events while the menu is open: true when the menu took the event.
  bool Event(const SDL_Event& E);

 private:
  void OpenLevel(TMenuItem* Items, TPoint Pos, TFormWindow* Host);
  // Shows the level's picture with a frame around the row under the pointer.
  void ShowLevel(TMenuLevel& L);
  // Scrolls the level by Rows rows (down when positive) as far as it goes.
  void Scroll(TMenuLevel& L, Integer Rows);
  // Scrolls the level so that its hot row is on view.
  void ScrollToHot(TMenuLevel& L);
  void CloseLevels(size_t Keep);
  // The level under the point (X, Y) of the window of Id, the deepest first: Index and Local
  // (the point in its coordinates) tell where.
  TMenuLevel* LevelAt(Uint32 Id, Integer X, Integer Y, size_t& Index, TPoint& Local);
  void SetHot(size_t Index, TMenuItem* Item);
  // Shows the levels the menu has open now (after the pointer or a key moved in it); Keys:
  // a key moved the hot rows, which scroll into view.
  void SyncLevels(bool Keys = false);
  void Pick(TMenuItem* Item);
  // A button's release on the menu.
  void Released(TMouseButton Button, TMenuLevel& L, size_t Index, TPoint Local);

  TDesktop& FDesktop;
  TPopupMenu* FMenu = nullptr;
  bool FOpen = false;
  std::vector<std::unique_ptr<TMenuLevel>> FLevels;
  TPoint FPointer;  // where the pointer was last seen while the menu is open (screen)
  // The buttons whose press opened the menu, until their release; the row under the
  // pointer when it opened; whether the pointer moved onto another row since.
  bool FOpeningPress[3] = {false, false, false};
  TMenuItem* FUnderAtOpen = nullptr;
  bool FMovedOntoRow = false;
};

// Hands each of SDL's events to the part of the host it belongs to.
class TEventDispatch {
 public:
  explicit TEventDispatch(TDesktop& Desktop);

  void Dispatch(const SDL_Event& E);
  // The modifiers as the event found them: SDL_GetModState is the state after every event
  // already fetched, so Ctrl that is pressed and released with V in one batch would be
  // gone by the time V is handled. Mouse events carry no state of their own.
  static void SyncModifiers(Uint16 Mod = SDL_GetModState());

 private:
  void WindowEvent(const SDL_WindowEvent& E);
  void MouseButton(const SDL_MouseButtonEvent& E);
  void Key(const SDL_KeyboardEvent& E);
  void Text(const SDL_TextInputEvent& E);
  // The pointer's shape and the hint follow the control under the pointer.
  void PointerMoved(TFormWindow& W);
  void SetCursor(TCursor Cursor);

  TDesktop& FDesktop;
  bool FKeyConsumed = false;
  bool FDouble = false;   // the last press is the second of a double click
  Uint32 FLastPress = 0;  // the window of the last button press
  SDL_Cursor* FCursors[SDL_NUM_SYSTEM_CURSORS];
};

// The control under the pointer when it lies on W's form, else null.
TControl* ControlUnderPointer(const TFormWindow& W);

// The button of SDL's button number; false for other buttons.
bool MouseButtonOf(Uint8 Button, TMouseButton& Out);

// The windows a key code of SDL stands for (0 for none).
Word VirtualKey(SDL_Keycode K);

class TDesktop final : public TWindowHost {
 public:
  TDesktop() : FWindows(*this), FLists(*this), FHint(*this), FMenus(*this), FEvents(*this) {}

  void FormDestroyed(TCustomForm* Form) override;
  void BringToFront(TCustomForm* Form) override;
  void ShowPopup(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss) override;
  void HidePopup(TWinControl* Control) override;
  void RunModal(TCustomForm* Form) override;
  void PopupMenu(TPopupMenu* Menu, TPoint Pos) override;
  void HandleEvents(bool Wait) override;

  TFormWindows& Windows() { return FWindows; }
  TDroppedLists& Lists() { return FLists; }
  THint& Hint() { return FHint; }
  TMenuWindows& Menus() { return FMenus; }

  // Dropped lists, the menu and the hint close: the application lost the keyboard, the
  // window they belong to moved or went, or a modal form opens.
  void ClosePopups();

 private:
  // Milliseconds until the next timer or hint is due; -1 to wait for events only.
  int WaitTime() const;
  // The windows follow their forms and show what was drawn; nothing is drawn over a
  // connection that is gone: the program ends first, saying why.
  void Present();

  TFormWindows FWindows;
  TDroppedLists FLists;
  THint FHint;
  TMenuWindows FMenus;
  TEventDispatch FEvents;
  int FDepth = 0;  // HandleEvents calls under way
};

}  // namespace plat::ctl
