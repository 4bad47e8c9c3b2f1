// The desktop host: every visible top-level form is a window of the screen, over SDL2.
//
// SDL only carries pixels and events here. A window shows its form's picture as the
// control layer paints it (the same picture the headless host gives), and SDL's events go
// through the input router the test driver uses. Popup menus and the hint are borderless
// windows that show pictures drawn by our canvas too.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/plat_controls/internal/router.h"
#include "platform/plat_controls/internal/wayland.h"
#include "platform/plat_controls/internal/x11.h"
#include "platform/plat_graphics/internal/clipboard.h"
#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/menus.h"
#include "platform/plat_threads.h"

namespace plat::ctl {

namespace {

constexpr Int64 HintDelay = 500;  // milliseconds the pointer rests before the hint shows

Word VirtualKey(SDL_Keycode K) {
  if (K >= SDLK_a && K <= SDLK_z) return static_cast<Word>('A' + (K - SDLK_a));
  if (K >= SDLK_0 && K <= SDLK_9) return static_cast<Word>('0' + (K - SDLK_0));
  if (K >= SDLK_F1 && K <= SDLK_F12) return static_cast<Word>(VK_F1 + (K - SDLK_F1));
  if (K >= SDLK_KP_1 && K <= SDLK_KP_9) return static_cast<Word>(VK_NUMPAD0 + 1 + (K - SDLK_KP_1));
  switch (K) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_PLUS:
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    default: return 0;
  }
}

// The characters that keys give without a text event of their own.
unsigned char KeyChar(Word Key) {
  switch (Key) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    default: return 0;
  }
}

SDL_SystemCursor SystemCursor(TCursor Cursor) {
  switch (Cursor) {
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crHourGlass: return SDL_SYSTEM_CURSOR_WAIT;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Copies Rect of Picture into the window's surface and shows it there.
void Show(SDL_Window* Window, TBitmap& Picture, TRect Rect) {
  SDL_Surface* ws = SDL_GetWindowSurface(Window);
  if (ws == nullptr) return;
  Rect = Intersect(Rect, TRect{0, 0, std::min(Picture.Width(), ws->w), std::min(Picture.Height(), ws->h)});
  if (IsEmpty(Rect)) return;
  if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
  const int bpp = ws->format->BytesPerPixel;
  for (Integer y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint32_t* src = Picture.ScanLine(y) + Rect.Left;
    auto* dst = static_cast<Uint8*>(ws->pixels) + static_cast<ptrdiff_t>(y) * ws->pitch + Rect.Left * bpp;
    SDL_ConvertPixels(Rect.Width(), 1, SDL_PIXELFORMAT_XBGR8888, src, Rect.Width() * 4, ws->format->format, dst,
                      ws->pitch);
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  const SDL_Rect r{Rect.Left, Rect.Top, Rect.Width(), Rect.Height()};
  SDL_UpdateWindowSurfaceRects(Window, &r, 1);
}

// A borderless window above the others that shows a picture (menus, the hint).
struct TPopupWindow {
  TPopupWindow(TPoint Pos, Integer Width, Integer Height, Uint32 Kind) {
    SDL_Rect screen{0, 0, 1 << 15, 1 << 15};
    SDL_GetDisplayBounds(0, &screen);
    // Kept on the screen where it fits.
    Pos.X = std::max<Integer>(screen.x, std::min<Integer>(Pos.X, screen.x + screen.w - Width));
    Pos.Y = std::max<Integer>(screen.y, std::min<Integer>(Pos.Y, screen.y + screen.h - Height));
    Place = {Pos.X, Pos.Y, Pos.X + Width, Pos.Y + Height};
    const Uint32 flags =
        wayland::PopupFlags(SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP | Kind);
    Window = flags != 0 ? SDL_CreateWindow("", Pos.X, Pos.Y, std::max(Width, 1), std::max(Height, 1), flags) : nullptr;
    Id = Window != nullptr ? SDL_GetWindowID(Window) : 0;
    if (Window != nullptr) x11::Track(Window);
  }
  ~TPopupWindow() {
    if (Window == nullptr) return;
    x11::Forget(Window);
    SDL_DestroyWindow(Window);
  }
  TPopupWindow(const TPopupWindow&) = delete;
  TPopupWindow& operator=(const TPopupWindow&) = delete;

  SDL_Window* Window;
  Uint32 Id;
  TRect Place;  // on the screen
};

// The window of a form.
struct TFormWindow {
  explicit TFormWindow(TCustomForm* AForm) : Form(AForm), Router(AForm) {}
  ~TFormWindow() {
    if (Window == nullptr) return;
    x11::Forget(Window);
    SDL_DestroyWindow(Window);
  }
  TFormWindow(const TFormWindow&) = delete;
  TFormWindow& operator=(const TFormWindow&) = delete;

  TCustomForm* Form;
  SDL_Window* Window = nullptr;
  Uint32 Id = 0;
  bool Shown = false;
  bool WholeDue = true;  // the whole picture must go to the window
  bool Dialog = false;    // shown as a dialog of another window
  String Caption;
  TRect Bounds;  // as the window last had it
  TInputRouter Router;
};

// A control shown in a popup window of its own (a dropped list).
struct TControlPopup {
  TControlPopup(TWinControl* AControl, std::function<void()> ADismiss)
      : Control(AControl), Dismiss(std::move(ADismiss)), Router(AControl) {}
  TWinControl* Control;
  std::function<void()> Dismiss;
  TInputRouter Router;
  std::unique_ptr<TPopupWindow> Window;
  bool Shown = false;
};

// One open level of a popup menu.
struct TMenuLevel {
  TMenuItem* Items;
  TBitmap Picture;
  std::unique_ptr<TPopupWindow> Window;
  TMenuItem* Hot = nullptr;
};

class TDesktop final : public TWindowHost {
 public:
  TDesktop() {
    for (int i = 0; i < SDL_NUM_SYSTEM_CURSORS; ++i) FCursors[i] = nullptr;
  }

  void FormDestroyed(TCustomForm* Form) override {
    if (FActive != nullptr && FActive->Form == Form) FActive = nullptr;
    if (FHintWindow != nullptr && FHintWindow->Form == Form) FHintWindow = nullptr;
    // A menu or hint does not outlive a window; dropped lists go with their controls.
    if (Find(Form) != nullptr) {
      HideHint();
      CloseMenu();
    }
    std::erase(FModal, Form);
    for (auto it = FWindows.begin(); it != FWindows.end();) {
      if ((*it)->Form != Form) {
        ++it;
        continue;
      }
      // A handler of the form's own input may be freeing it: the window goes once the event
      // is handled.
      SDL_HideWindow((*it)->Window);
      (*it)->Form = nullptr;
      FGoneWindows.push_back(std::move(*it));
      it = FWindows.erase(it);
    }
  }

  void BringToFront(TCustomForm* Form) override {
    Sync();
    if (TFormWindow* w = Find(Form); w != nullptr && w->Shown) Activate(*w);
  }

  void ShowPopup(TWinControl* Control, TPoint Pos, std::function<void()> Dismiss) override {
    HidePopup(Control);
    auto p = std::make_unique<TControlPopup>(Control, std::move(Dismiss));
    p->Window = std::make_unique<TPopupWindow>(Pos, Control->Width(), Control->Height(), SDL_WINDOW_POPUP_MENU);
    if (p->Window->Window == nullptr) throw Exception(String("Cannot open a window: ") + SDL_GetError());
    // The window stays where it was put: the control's place is its place on the screen.
    Control->SetBounds(p->Window->Place.Left, p->Window->Place.Top, Control->Width(), Control->Height());
    ShowPopupWindow(p->Window->Window);
    FPopups.push_back(std::move(p));
  }

  void HidePopup(TWinControl* Control) override {
    for (auto it = FPopups.begin(); it != FPopups.end();) {
      if ((*it)->Control != Control) {
        ++it;
        continue;
      }
      // Its router may be at work below us: it goes once the event is handled.
      SDL_HideWindow((*it)->Window->Window);
      FGonePopups.push_back(std::move(*it));
      it = FPopups.erase(it);
    }
  }

  void RunModal(TCustomForm* Form) override {
    FModal.push_back(Form);
    try {
      BringToFront(Form);
      while (Form->ModalResult() == mrNone && Form->Visible() && !Application()->Terminated() && Alive(Form))
        HandleEvents(true);
    } catch (...) {
      std::erase(FModal, Form);
      throw;
    }
    std::erase(FModal, Form);
    if (!FModal.empty()) BringToFront(FModal.back());
  }

  void PopupMenu(TPopupMenu* Menu, TPoint Pos) override {
    if (Menu->Items() == nullptr) return;
    CloseMenu();
    FMenu = Menu;
    FMenuOpen = true;
    int px = 0, py = 0;
    SDL_GetGlobalMouseState(&px, &py);
    FMenuPointer = {px, py};
    try {
      OpenLevel(Menu->Items(), Pos);
      while (FMenuOpen && !Application()->Terminated()) HandleEvents(true);
    } catch (...) {
      CloseMenu();
      throw;
    }
    CloseMenu();
  }

  void HandleEvents(bool Wait) override {
    struct TDepth {
      explicit TDepth(int& D) : Depth(D) { ++Depth; }
      ~TDepth() { --Depth; }
      int& Depth;
    } depth(FDepth);
    Sync();
    Present();
    if (Wait) SDL_WaitEventTimeout(nullptr, WaitTime());
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      try {
        Dispatch(e);
      } catch (...) {
        Application()->HandleException(Application());
      }
    }
    // Outside every handler (a modal loop runs inside one), nothing of them is at work.
    if (FDepth == 1) {
      FGoneWindows.clear();
      FGonePopups.clear();
    }
    DeliverTimersAndPaint();
    CheckHint();
    Sync();
    Present();
  }

 private:
  // ---- windows of forms ----

  TFormWindow* Find(TCustomForm* Form) {
    for (auto& w : FWindows)
      if (w->Form == Form) return w.get();
    return nullptr;
  }

  TFormWindow* FindId(Uint32 Id) {
    for (auto& w : FWindows)
      if (w->Id == Id && w->Window != nullptr) return w.get();
    return nullptr;
  }

  // W is still one of the windows (a handler may have freed its form).
  bool Exists(const TFormWindow* W) const {
    for (const auto& w : FWindows)
      if (w.get() == W) return true;
    return false;
  }

  static bool Alive(TCustomForm* Form) {
    const auto& forms = Host().Forms;
    return std::find(forms.begin(), forms.end(), Form) != forms.end();
  }

  // A window takes input unless a modal form other than its own is showing.
  bool TakesInput(const TFormWindow& W) const { return FModal.empty() || FModal.back() == W.Form; }

  void Activate(TFormWindow& W) {
    FActive = &W;
    SDL_RaiseWindow(W.Window);
    SDL_SetWindowInputFocus(W.Window);
  }

  // The modal form's window, when one shows.
  TFormWindow* ModalWindow() {
    TFormWindow* w = FModal.empty() ? nullptr : Find(FModal.back());
    return w != nullptr && w->Shown ? w : nullptr;
  }

  // Dropped lists, the menu and the hint close: the application lost the keyboard, or the
  // window they belong to moved or went.
  void ClosePopups() {
    HideHint();
    DismissPopups();
    if (FMenuOpen) CloseMenu();
  }

  // The window a form opens over: the modal form below it, else the active window, else
  // the main form's; null when none shows.
  TFormWindow* OpenerOf(TCustomForm* Form) {
    for (auto it = FModal.rbegin(); it != FModal.rend(); ++it)
      if (*it != Form)
        if (TFormWindow* w = Find(*it); w != nullptr && w->Shown) return w;
    if (FActive != nullptr && FActive->Form != Form && FActive->Shown) return FActive;
    if (TFormWindow* w = Find(Application()->MainForm()); w != nullptr && w->Form != Form && w->Shown) return w;
    return nullptr;
  }

  // Puts a form that centres itself over its opener (or the screen) before its window opens.
  void Place(TCustomForm* Form) {
    if (Form->Position() != poOwnerFormCenter) return;
    TFormWindow* opener = OpenerOf(Form);
    SDL_Rect screen{0, 0, 1024, 768};
    int display = opener != nullptr ? SDL_GetWindowDisplayIndex(opener->Window) : 0;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &screen) != 0) SDL_GetDisplayBounds(0, &screen);
    const TRect area = opener != nullptr ? opener->Bounds : TRect{screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
    Integer left = area.Left + (area.Width() - Form->Width()) / 2;
    Integer top = area.Top + (area.Height() - Form->Height()) / 2;
    // On the screen where it fits.
    left = std::max<Integer>(screen.x, std::min<Integer>(left, screen.x + screen.w - Form->Width()));
    top = std::max<Integer>(screen.y, std::min<Integer>(top, screen.y + screen.h - Form->Height()));
    if (left != Form->Left() || top != Form->Top()) Form->SetBounds(left, top, Form->Width(), Form->Height());
  }

  // Shows a borderless window without handing it the keyboard. Without a window manager,
  // showing a window moves the input focus to it, and the focus is lost for good when the
  // window goes: keys after a dropped list, a menu or a hint would reach no form.
  void ShowPopupWindow(SDL_Window* Window) {
    SDL_ShowWindow(Window);
    TFormWindow* keys = FModal.empty() ? FActive : Find(FModal.back());
    if (keys != nullptr && keys->Shown) {
      wayland::SetParent(Window, keys->Window);
      SDL_SetWindowInputFocus(keys->Window);
    }
  }

  // Brings the windows in line with the forms: made, shown, hidden, titled, placed.
  void Sync() {
    const std::vector<TCustomForm*> forms = Host().Forms;
    for (TCustomForm* f : forms) {
      if (f->Parent() != nullptr) continue;
      TFormWindow* w = Find(f);
      const bool visible = f->Visible();
      if (visible && (w == nullptr || !w->Shown)) Place(f);
      if (w == nullptr) {
        if (!visible) continue;
        FWindows.push_back(std::make_unique<TFormWindow>(f));
        w = FWindows.back().get();
        w->Bounds = f->BoundsRect();
        w->Caption = f->Caption();
        w->Window = SDL_CreateWindow(w->Caption.c_str(), f->Left(), f->Top(), std::max(f->Width(), 1),
                                     std::max(f->Height(), 1),
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | wayland::WindowFlags());
        if (w->Window == nullptr) throw Exception(String("Cannot open a window: ") + SDL_GetError());
        w->Id = SDL_GetWindowID(w->Window);
        x11::Track(w->Window);
      }
      if (w->Caption != f->Caption()) {
        w->Caption = f->Caption();
        SDL_SetWindowTitle(w->Window, w->Caption.c_str());
      }
      const TRect b = f->BoundsRect();
      if (b.Width() != w->Bounds.Width() || b.Height() != w->Bounds.Height()) {
        SDL_SetWindowSize(w->Window, std::max(b.Width(), 1), std::max(b.Height(), 1));
        w->WholeDue = true;
      }
      if (b.Left != w->Bounds.Left || b.Top != w->Bounds.Top) SDL_SetWindowPosition(w->Window, b.Left, b.Top);
      w->Bounds = b;
      if (visible && !w->Shown) {
        // A modal form is a dialog of the window it opened over: kept above it by a window
        // manager, without minimise and maximise.
        TFormWindow* owner = f->Modal() ? OpenerOf(f) : nullptr;
        if (owner != nullptr || w->Dialog) x11::SetDialog(w->Window, owner != nullptr ? owner->Window : nullptr);
        w->Dialog = owner != nullptr;
        w->Shown = true;
        w->WholeDue = true;
        SDL_ShowWindow(w->Window);
        wayland::SetParent(w->Window, owner != nullptr ? owner->Window : nullptr);
        Activate(*w);
      } else if (!visible && w->Shown) {
        ClosePopups();
        w->Shown = false;
        w->Router.ReleaseMouse();
        w->Router.MouseLeave();
        SDL_HideWindow(w->Window);
        if (FActive == w) FActive = nullptr;
      }
    }
  }

  // Sends what was painted since the last time to the windows.
  void Present() {
    for (auto& w : FWindows) {
      if (!w->Shown) continue;
      TSurface* s = RootSurfaceOf(w->Form);
      s->Flush();
      TRect area;
      if (w->WholeDue) area = TRect{0, 0, s->Bitmap.Width(), s->Bitmap.Height()};
      else if (s->HasPainted) area = s->PaintedRect;
      else continue;
      w->WholeDue = false;
      s->HasPainted = false;
      Show(w->Window, s->Bitmap, area);
    }
    for (auto& p : FPopups) {
      TSurface* s = RootSurfaceOf(p->Control);
      s->Flush();
      if (!p->Shown || s->HasPainted) Show(p->Window->Window, s->Bitmap, TRect{0, 0, s->Bitmap.Width(), s->Bitmap.Height()});
      p->Shown = true;
      s->HasPainted = false;
    }
  }

  // Milliseconds until the next timer or hint is due; -1 to wait for events only.
  int WaitTime() const {
    Int64 due = UsingTestClock() ? -1 : NextTimerDue();
    const Int64 now = UsingTestClock() ? 0 : TimerClock();
    Int64 wait = due < 0 ? -1 : std::max<Int64>(due - now, 0);
    if (FHintDue > 0) {
      const Int64 hint = std::max<Int64>(FHintDue - static_cast<Int64>(GetTickCount64()), 0);
      wait = wait < 0 ? hint : std::min(wait, hint);
    }
    return static_cast<int>(std::min<Int64>(wait, 1 << 30));
  }

  // ---- events ----

  // The modifiers as the event found them: SDL_GetModState is the state after every event
  // already fetched, so Ctrl that is pressed and released with V in one batch would be
  // gone by the time V is handled. Mouse events carry no state of their own.
  static void SyncModifiers(Uint16 m = SDL_GetModState()) {
    SetKeyState(VK_SHIFT, (m & KMOD_SHIFT) != 0);
    SetKeyState(VK_CONTROL, (m & KMOD_CTRL) != 0);
    SetKeyState(VK_MENU, (m & KMOD_ALT) != 0);
  }

  // The window keys go to: the modal form's, else the one with the keyboard.
  TFormWindow* KeyWindow(Uint32 Id) {
    if (!FModal.empty()) return Find(FModal.back());
    if (TFormWindow* w = FindId(Id); w != nullptr && w->Shown) return w;
    return FActive;
  }

  void Dispatch(const SDL_Event& E) {
    // SDL counts clicks wherever they land; a double click is two in the same window.
    bool twice = false;
    if (E.type == SDL_MOUSEBUTTONDOWN) {
      twice = E.button.clicks >= 2 && E.button.clicks % 2 == 0 && FLastPress == E.button.windowID;
      FLastPress = E.button.windowID;
    }
    if (FMenuOpen && MenuEvent(E)) return;
    if (!FPopups.empty() && PopupEvent(E)) return;
    switch (E.type) {
      case SDL_WINDOWEVENT:
        WindowEvent(E.window);
        break;
      case SDL_MOUSEMOTION:
        if (TFormWindow* w = FindId(E.motion.windowID); w != nullptr && w->Shown && TakesInput(*w)) {
          SyncModifiers();
          w->Router.MouseMove(E.motion.x, E.motion.y);
          PointerMoved(*w);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        TFormWindow* w = FindId(E.button.windowID);
        HideHint();
        if (w == nullptr || !w->Shown) break;
        if (!TakesInput(*w)) {
          // A click on a window under a modal form brings the modal form back.
          if (TFormWindow* m = ModalWindow(); m != nullptr && E.type == SDL_MOUSEBUTTONDOWN) Activate(*m);
          break;
        }
        TMouseButton button;
        if (E.button.button == SDL_BUTTON_LEFT) button = mbLeft;
        else if (E.button.button == SDL_BUTTON_RIGHT) button = mbRight;
        else if (E.button.button == SDL_BUTTON_MIDDLE) button = mbMiddle;
        else break;
        SyncModifiers();
        if (E.type == SDL_MOUSEBUTTONDOWN) {
          // The window takes the keyboard even when it counts as active: without a window
          // manager, the keyboard stays nowhere once another program's window has gone.
          if (FActive != w) Activate(*w);
          else SDL_SetWindowInputFocus(w->Window);
          w->Router.MouseDown(button, E.button.x, E.button.y, twice);
        } else {
          w->Router.MouseUp(button, E.button.x, E.button.y);
        }
        if (Exists(w)) PointerMoved(*w);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (TFormWindow* w = FindId(E.wheel.windowID); w != nullptr && w->Shown && TakesInput(*w)) {
          SyncModifiers();
          Integer steps = E.wheel.y;
          if (E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
          if (steps != 0) w->Router.Wheel(steps * WHEEL_DELTA, w->Router.MousePos().X, w->Router.MousePos().Y);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        HideHint();
        TFormWindow* w = KeyWindow(E.key.windowID);
        if (w == nullptr) break;
        SyncModifiers(E.key.keysym.mod);
        const Word key = VirtualKey(E.key.keysym.sym);
        if (key == 0) break;
        if (E.type == SDL_KEYUP) {
          w->Router.KeyUp(key);
          break;
        }
        FKeyConsumed = w->Router.KeyDown(key);
        if (!FKeyConsumed && KeyChar(key) != 0 && Exists(w)) w->Router.Char(KeyChar(key));
        break;
      }
      case SDL_SYSWMEVENT:
        x11::CheckDestroyed(E.syswm.msg);
        break;
      case SDL_TEXTINPUT: {
        TFormWindow* w = KeyWindow(E.text.windowID);
        // The text of a key a control took for itself (CN_KEYDOWN) goes nowhere.
        if (w == nullptr || FKeyConsumed) break;
        // The library's strings hold UTF-8: each byte is one character message.
        for (const char* p = E.text.text; *p != 0 && Exists(w); ++p)
          w->Router.Char(static_cast<unsigned char>(*p));
        break;
      }
      default:
        break;
    }
  }

  void WindowEvent(const SDL_WindowEvent& E) {
    TFormWindow* w = FindId(E.windowID);
    if (w == nullptr) return;
    switch (E.event) {
      case SDL_WINDOWEVENT_CLOSE:
        if (TakesInput(*w)) {
          ClosePopups();
          w->Form->Close();
        }
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // Redrawn from the form's picture; the controls do not paint again.
        w->WholeDue = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        TCustomForm* f = w->Form;
        w->Bounds = {w->Bounds.Left, w->Bounds.Top, w->Bounds.Left + E.data1, w->Bounds.Top + E.data2};
        w->WholeDue = true;
        if (f->Width() != E.data1 || f->Height() != E.data2) f->SetBounds(f->Left(), f->Top(), E.data1, E.data2);
        break;
      }
      case SDL_WINDOWEVENT_MOVED: {
        if (E.data1 != w->Bounds.Left || E.data2 != w->Bounds.Top) ClosePopups();
        TCustomForm* f = w->Form;
        w->Bounds = {E.data1, E.data2, E.data1 + w->Bounds.Width(), E.data2 + w->Bounds.Height()};
        if (f->Left() != E.data1 || f->Top() != E.data2) f->SetBounds(E.data1, E.data2, f->Width(), f->Height());
        break;
      }
      case SDL_WINDOWEVENT_LEAVE:
        HideHint();
        w->Router.MouseLeave();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (TFormWindow* m = ModalWindow(); m != nullptr && m != w) Activate(*m);
        else FActive = w;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        // The keyboard went elsewhere: no capture, no held keys stay behind.
        w->Router.ReleaseMouse();
        for (Word key : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyState(key, false);
        // Gone to another program (not to a window of ours, nor to nowhere for a moment).
        if (!x11::FocusIsOurs()) ClosePopups();
        break;
      default:
        break;
    }
  }

  // ---- dropped lists ----

  TControlPopup* PopupOf(Uint32 Id) {
    for (auto& p : FPopups)
      if (p->Window->Id == Id) return p.get();
    return nullptr;
  }

  bool PopupExists(const TControlPopup* P) const {
    for (const auto& p : FPopups)
      if (p.get() == P) return true;
    return false;
  }

  // Every dropped list closes (its owner takes it away).
  void DismissPopups() {
    while (!FPopups.empty()) {
      TControlPopup* p = FPopups.back().get();
      std::function<void()> dismiss = p->Dismiss;
      if (dismiss) dismiss();
      if (!FPopups.empty() && FPopups.back().get() == p) FPopups.pop_back();
    }
  }

  // Mouse events on a dropped list go to it; a press elsewhere closes the lists first.
  bool PopupEvent(const SDL_Event& E) {
    switch (E.type) {
      case SDL_MOUSEMOTION:
        if (TControlPopup* p = PopupOf(E.motion.windowID)) {
          SyncModifiers();
          p->Router.MouseMove(E.motion.x, E.motion.y);
          return true;
        }
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        TControlPopup* p = PopupOf(E.button.windowID);
        if (p == nullptr) {
          if (E.type == SDL_MOUSEBUTTONDOWN) DismissPopups();
          return false;
        }
        if (E.button.button != SDL_BUTTON_LEFT) return true;
        SyncModifiers();
        if (E.type == SDL_MOUSEBUTTONDOWN) p->Router.MouseDown(mbLeft, E.button.x, E.button.y);
        else p->Router.MouseUp(mbLeft, E.button.x, E.button.y);
        if (PopupExists(p) && E.type == SDL_MOUSEBUTTONUP) p->Router.ReleaseMouse();
        return true;
      }
      case SDL_MOUSEWHEEL:
        if (TControlPopup* p = PopupOf(E.wheel.windowID)) {
          const Integer steps = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y;
          if (steps != 0) p->Router.Wheel(steps * WHEEL_DELTA, p->Router.MousePos().X, p->Router.MousePos().Y);
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  // ---- pointer shape and hint ----

  static TControl* UnderMouse(TFormWindow& W) {
    TControl* c = Host().MouseControl;
    return c != nullptr && c->Root() == W.Form ? c : nullptr;
  }

  void PointerMoved(TFormWindow& W) {
    TControl* over = UnderMouse(W);
    TCursor cursor = crDefault;
    for (TControl* c = over; c != nullptr && cursor == crDefault; c = c->Parent()) cursor = c->Cursor();
    SetCursor(cursor);
    // The hint of the control under the pointer, or of the nearest parent that has one.
    TControl* hinted = nullptr;
    for (TControl* c = over; c != nullptr; c = c->Parent())
      if (!c->Hint().empty()) {
        hinted = c->ShowHint() ? c : nullptr;
        break;
      }
    if (hinted != FHintControl || W.Router.ButtonDown(mbLeft)) {
      HideHint();
      FHintControl = W.Router.ButtonDown(mbLeft) ? nullptr : hinted;
      FHintWindow = &W;
    }
    if (FHintControl != nullptr && FHint == nullptr) FHintDue = static_cast<Int64>(GetTickCount64()) + HintDelay;
  }

  void SetCursor(TCursor Cursor) {
    if (Cursor == crNone) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    const SDL_SystemCursor id = SystemCursor(Cursor);
    if (FCursors[id] == nullptr) FCursors[id] = SDL_CreateSystemCursor(id);
    if (FCursors[id] != nullptr && SDL_GetCursor() != FCursors[id]) SDL_SetCursor(FCursors[id]);
  }

  void HideHint() {
    FHint.reset();
    FHintDue = 0;
    FHintControl = nullptr;
  }

  void CheckHint() {
    if (FHintDue == 0 || static_cast<Int64>(GetTickCount64()) < FHintDue) return;
    FHintDue = 0;
    TControl* c = FHintControl;
    if (c == nullptr || FHintWindow == nullptr || UnderMouse(*FHintWindow) == nullptr) return;
    TBitmap picture;
    TCanvas* cv = picture.Canvas();
    cv->Font()->Assign(c->Font());
    cv->Font()->SetColor(clInfoText);
    const Integer w = cv->TextWidth(c->Hint()) + 8, h = cv->TextHeight(c->Hint()) + 4;
    picture.SetSize(w, h);
    cv->Brush()->SetColor(clInfoBk);
    cv->Pen()->SetColor(clInfoText);
    cv->Rectangle(0, 0, w, h);
    cv->Brush()->SetStyle(bsClear);
    cv->TextOut(4, 2, c->Hint());
    const TPoint at = FHintWindow->Form->ClientToScreen(FHintWindow->Router.MousePos());
    FHint = std::make_unique<TPopupWindow>(TPoint{at.X, at.Y + 20}, w, h, SDL_WINDOW_TOOLTIP);
    if (FHint->Window == nullptr) {
      FHint.reset();
      return;
    }
    ShowPopupWindow(FHint->Window);
    Show(FHint->Window, picture, TRect{0, 0, w, h});
    FHintControl = c;
  }

  // ---- popup menus ----

  // The rows of the open menu Items as PaintItems draws them: the top and bottom of Item.
  static TRect RowOf(TMenuItem* Items, TMenuItem* Item, Integer Width, Integer Height) {
    Integer top = -1;
    for (Integer y = 0; y < Height; ++y) {
      const bool on = Items->ItemAtY(y) == Item;
      if (on && top < 0) top = y;
      if (!on && top >= 0) return {0, top, Width, y};
    }
    return top < 0 ? TRect{} : TRect{0, top, Width, Height};
  }

  void OpenLevel(TMenuItem* Items, TPoint Pos) {
    auto level = std::make_unique<TMenuLevel>();
    level->Items = Items;
    Items->PaintItems(&level->Picture);
    level->Window = std::make_unique<TPopupWindow>(Pos, level->Picture.Width(), level->Picture.Height(),
                                                   SDL_WINDOW_POPUP_MENU);
    if (level->Window->Window == nullptr) throw Exception(String("Cannot open a window: ") + SDL_GetError());
    ShowPopupWindow(level->Window->Window);
    FLevels.push_back(std::move(level));
    ShowLevel(*FLevels.back());
  }

  // Shows the level's picture with a frame around the row under the pointer.
  void ShowLevel(TMenuLevel& L) {
    TBitmap shown;
    shown.Assign(&L.Picture);
    if (L.Hot != nullptr) {
      TRect row = RowOf(L.Items, L.Hot, shown.Width(), shown.Height());
      row = {row.Left + 2, row.Top, row.Right - 2, row.Bottom};
      shown.Canvas()->Brush()->SetColor(clHighlight);
      shown.Canvas()->FrameRect(row);
    }
    Show(L.Window->Window, shown, TRect{0, 0, shown.Width(), shown.Height()});
  }

  void CloseLevels(size_t Keep) {
    while (FLevels.size() > Keep) FLevels.pop_back();
  }

  void CloseMenu() {
    CloseLevels(0);
    FMenuOpen = false;
  }

  TMenuLevel* LevelOf(Uint32 Id, size_t* Index = nullptr) {
    for (size_t i = 0; i < FLevels.size(); ++i)
      if (FLevels[i]->Window->Id == Id) {
        if (Index != nullptr) *Index = i;
        return FLevels[i].get();
      }
    return nullptr;
  }

  void SetHot(size_t Index, TMenuItem* Item) {
    if (FLevels[Index]->Hot == Item) return;
    FMenu->HotTrack(static_cast<Integer>(Index), Item);
    SyncLevels();
  }

  // Shows the levels the menu has open now (after the pointer or a key moved in it).
  void SyncLevels() {
    const size_t n = static_cast<size_t>(FMenu->LevelCount());
    if (n == 0) {
      CloseMenu();
      return;
    }
    size_t keep = 0;
    while (keep < FLevels.size() && keep < n && FLevels[keep]->Items == FMenu->LevelItems(static_cast<Integer>(keep)))
      ++keep;
    CloseLevels(keep);
    for (size_t i = 0; i < n; ++i) {
      TMenuItem* hot = FMenu->LevelHot(static_cast<Integer>(i));
      if (i == FLevels.size()) {
        // A submenu opens beside the row of its item.
        TMenuLevel& parent = *FLevels.back();
        const TRect row = RowOf(parent.Items, FMenu->LevelItems(static_cast<Integer>(i)), parent.Picture.Width(),
                                parent.Picture.Height());
        OpenLevel(FMenu->LevelItems(static_cast<Integer>(i)),
                  {parent.Window->Place.Right - 2, parent.Window->Place.Top + row.Top - 2});
      } else if (FLevels[i]->Hot == hot) {
        continue;
      }
      FLevels[i]->Hot = hot;
      ShowLevel(*FLevels[i]);
    }
  }

  void Pick(TMenuItem* Item) {
    if (Item == nullptr || Item->Count() > 0) return;
    if (FMenu->Choose(Item)) CloseMenu();
  }

  // Events while a menu is open: true when the menu took the event.
  bool MenuEvent(const SDL_Event& E) {
    size_t index = 0;
    switch (E.type) {
      case SDL_MOUSEMOTION:
        if (TMenuLevel* l = LevelOf(E.motion.windowID, &index)) {
          // A menu opened under a pointer that stays put (from the keyboard, or a submenu
          // coming up below it) is the keyboard's until the pointer really moves.
          const TPoint at{l->Window->Place.Left + E.motion.x, l->Window->Place.Top + E.motion.y};
          if (at != FMenuPointer) SetHot(index, l->Items->ItemAtY(E.motion.y));
          FMenuPointer = at;
          return true;
        }
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (LevelOf(E.button.windowID) != nullptr) return true;
        // A press outside the menu closes it and does nothing else.
        CloseMenu();
        return true;
      case SDL_MOUSEBUTTONUP:
        if (TMenuLevel* l = LevelOf(E.button.windowID, &index)) {
          TMenuItem* item = l->Items->ItemAtY(E.button.y);
          SetHot(index, item);
          Pick(item);
          return true;
        }
        return false;
      case SDL_KEYDOWN:
        FMenu->KeyDown(VirtualKey(E.key.keysym.sym));
        SyncLevels();
        return true;
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_MOUSEWHEEL:
        return true;
      default:
        return false;
    }
  }

  std::vector<std::unique_ptr<TFormWindow>> FWindows;
  TFormWindow* FActive = nullptr;
  std::vector<TCustomForm*> FModal;
  bool FKeyConsumed = false;
  Uint32 FLastPress = 0;  // the window of the last button press
  SDL_Cursor* FCursors[SDL_NUM_SYSTEM_CURSORS];
  // The hint.
  TControl* FHintControl = nullptr;
  TFormWindow* FHintWindow = nullptr;
  Int64 FHintDue = 0;
  std::unique_ptr<TPopupWindow> FHint;
  // The open popup menu.
  TPopupMenu* FMenu = nullptr;
  bool FMenuOpen = false;
  std::vector<std::unique_ptr<TMenuLevel>> FLevels;
  TPoint FMenuPointer;  // where the pointer was last seen while the menu is open (screen)
  // The dropped lists.
  std::vector<std::unique_ptr<TControlPopup>> FPopups;
  // Windows whose form or control went while one of their events was being handled.
  std::vector<std::unique_ptr<TFormWindow>> FGoneWindows;
  std::vector<std::unique_ptr<TControlPopup>> FGonePopups;
  int FDepth = 0;  // HandleEvents calls under way
};

// The clipboard of the window system, through SDL (text only).
class TSdlClipboard final : public gfx::TSystemClipboard {
 public:
  bool HasText() override { return SDL_HasClipboardText() == SDL_TRUE; }
  String Text() override {
    char* text = SDL_GetClipboardText();
    String out = text != nullptr ? String(text) : String();
    SDL_free(text);
    return out;
  }
  void SetText(const String& Value) override { SDL_SetClipboardText(Value.c_str()); }
};

}  // namespace

// DISPLAY or WAYLAND_DISPLAY names a display.
static bool DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

TWindowHost* OpenDesktopHost() {
  // Made once and kept to the end of the process: forms freed at exit still tell it.
  static TDesktop* desktop = nullptr;
  if (desktop != nullptr) return desktop;
  if (!DisplayNamed()) throw Exception("no display available");
  // Only drivers that reach a screen: SDL would fall back to one that draws off screen.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  // Ctrl+C in the terminal ends the program as usual; a click on a window that is not
  // active still reaches it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures go to the window as they are, without a graphics driver in between (which
  // would also make SDL replace the window it first made).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw Exception("no display available");
  const String driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if ((driver != "x11" && driver != "wayland") || !wayland::PrepareWindows()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Exception("no display available");
  }
  // The window system's own events: another program may destroy a window of ours.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StartTextInput();
  desktop = new TDesktop;
  Host().Windows = desktop;
  gfx::UseSystemClipboard(new TSdlClipboard);
  return desktop;
}

TWindowHost* DesktopHostOnNeed() {
  if (Host().Windows != nullptr) return Host().Windows;
  if (!DisplayNamed()) return nullptr;
  try {
    return OpenDesktopHost();
  } catch (const Exception&) {
    return nullptr;  // a display that does not open: nobody to ask
  }
}

}  // namespace plat::ctl
