// The desktop host's event dispatch: each of SDL's events goes to the open menu, a dropped
// list or the window of a form, through the input router the test driver uses too.
#include "qelhost/internal/desktop.h"
#include "qelhost/internal/x11.h"

namespace plat::ctl {

Word VirtualKey(SDL_Keycode K) {
  if (K >= SDLK_a && K <= SDLK_z) return static_cast<Word>('A' + (K - SDLK_a));
  if (K >= SDLK_0 && K <= SDLK_9) return static_cast<Word>('0' + (K - SDLK_0));
  if (K >= SDLK_F1 && K <= SDLK_F12) return static_cast<Word>(VK_F1 + (K - SDLK_F1));
  if (K >= SDLK_KP_1 && K <= SDLK_KP_9) return static_cast<Word>(VK_NUMPAD0 + 1 + (K - SDLK_KP_1));
  switch (K) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_APPLICATION:
      return VK_APPS;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_PLUS:
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    default:
      return 0;
  }
}

namespace {

// The characters that keys give without a text event of their own.
unsigned char KeyChar(Word Key) {
  switch (Key) {
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 27;
    case VK_BACK:
      return 8;
    default:
      return 0;
  }
}

SDL_SystemCursor SystemCursor(TCursor Cursor) {
  switch (Cursor) {
    case crCross:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeNS:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeWE:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case crHourGlass:
      return SDL_SYSTEM_CURSOR_WAIT;
    case crHandPoint:
      return SDL_SYSTEM_CURSOR_HAND;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

TEventDispatch::TEventDispatch(TDesktop& Desktop) : FDesktop(Desktop) {
  for (int i = 0; i < SDL_NUM_SYSTEM_CURSORS; ++i) FCursors[i] = nullptr;
}

void TEventDispatch::SyncModifiers(Uint16 Mod) {
  SetKeyState(VK_SHIFT, (Mod & KMOD_SHIFT) != 0);
  SetKeyState(VK_CONTROL, (Mod & KMOD_CTRL) != 0);
  SetKeyState(VK_MENU, (Mod & KMOD_ALT) != 0);
}

void TEventDispatch::Dispatch(const SDL_Event& E) {
  // SDL counts clicks wherever they land; a double click is two in the same window.
  if (E.type == SDL_MOUSEBUTTONDOWN) {
    FDouble = E.button.clicks >= 2 && E.button.clicks % 2 == 0 && FLastPress == E.button.windowID;
    FLastPress = E.button.windowID;
  }
  if (FDesktop.Menus().IsOpen() && FDesktop.Menus().Event(E)) return;
  if (!FDesktop.Lists().Empty() && FDesktop.Lists().Event(E)) return;
  TFormWindows& windows = FDesktop.Windows();
  switch (E.type) {
    case SDL_WINDOWEVENT:
      WindowEvent(E.window);
      break;
    case SDL_MOUSEMOTION:
      if (TFormWindow* w = windows.FindId(E.motion.windowID); w != nullptr && w->Shown && windows.TakesInput(*w)) {
        SyncModifiers();
        w->Router.MouseMove(E.motion.x, E.motion.y);
        PointerMoved(*w);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      MouseButton(E.button);
      break;
    case SDL_MOUSEWHEEL:
      if (TFormWindow* w = windows.FindId(E.wheel.windowID); w != nullptr && w->Shown && windows.TakesInput(*w)) {
        SyncModifiers();
        Integer steps = E.wheel.y;
        if (E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps != 0) w->Router.Wheel(steps * WHEEL_DELTA, w->Router.MousePos().X, w->Router.MousePos().Y);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(E.key);
      break;
    case SDL_SYSWMEVENT:
      x11::CheckDestroyed(E.syswm.msg);
      // SDL tells of a window that took the keyboard only a while later (and gives the keys
      // typed meanwhile to no window): the keys follow the window system's focus at once.
      if (unsigned long focused = 0; x11::TookKeyboard(E.syswm.msg, focused))
        if (TFormWindow* w = windows.FindX11(focused)) windows.Activated(*w);
      break;
    case SDL_TEXTINPUT:
      Text(E.text);
      break;
    default:
      break;
  }
}

void TEventDispatch::MouseButton(const SDL_MouseButtonEvent& E) {
  TFormWindows& windows = FDesktop.Windows();
  TFormWindow* w = windows.FindId(E.windowID);
  FDesktop.Hint().Hide();
  if (w == nullptr || !w->Shown) return;
  if (!windows.TakesInput(*w)) {
    // A click on a window under a modal form brings the modal form back.
    if (TFormWindow* m = windows.ModalWindow(); m != nullptr && E.type == SDL_MOUSEBUTTONDOWN) windows.Activate(*m);
    return;
  }
  TMouseButton button;
  if (E.button == SDL_BUTTON_LEFT)
    button = mbLeft;
  else if (E.button == SDL_BUTTON_RIGHT)
    button = mbRight;
  else if (E.button == SDL_BUTTON_MIDDLE)
    button = mbMiddle;
  else
    return;
  SyncModifiers();
  if (E.type == SDL_MOUSEBUTTONDOWN) {
    // The window takes the keyboard even when it counts as active: without a window
    // manager, the keyboard stays nowhere once another program's window has gone.
    if (windows.Active() != w)
      windows.Activate(*w);
    else
      SDL_SetWindowInputFocus(w->Window);
    w->Router.MouseDown(button, E.x, E.y, FDouble);
  } else {
    w->Router.MouseUp(button, E.x, E.y);
  }
  if (windows.Exists(w)) PointerMoved(*w);
}

void TEventDispatch::Key(const SDL_KeyboardEvent& E) {
  FDesktop.Hint().Hide();
  TFormWindow* w = FDesktop.Windows().KeyWindow(E.windowID);
  if (w == nullptr) return;
  SyncModifiers(E.keysym.mod);
  const Word key = VirtualKey(E.keysym.sym);
  if (key == 0) return;
  if (E.type == SDL_KEYUP) {
    w->Router.KeyUp(key);
    return;
  }
  FKeyConsumed = w->Router.KeyDown(key);
  if (!FKeyConsumed && KeyChar(key) != 0 && FDesktop.Windows().Exists(w)) w->Router.Char(KeyChar(key));
}

void TEventDispatch::Text(const SDL_TextInputEvent& E) {
  TFormWindow* w = FDesktop.Windows().KeyWindow(E.windowID);
  // The text of a key a control took for itself (CN_KEYDOWN) goes nowhere.
  if (w == nullptr || FKeyConsumed) return;
  // The library's strings hold UTF-8: each byte is one character message.
  for (const char* p = E.text; *p != 0 && FDesktop.Windows().Exists(w); ++p)
    w->Router.Char(static_cast<unsigned char>(*p));
}

void TEventDispatch::WindowEvent(const SDL_WindowEvent& E) {
  TFormWindows& windows = FDesktop.Windows();
  TFormWindow* w = windows.FindId(E.windowID);
  if (w == nullptr) return;
  switch (E.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if (windows.TakesInput(*w)) {
        FDesktop.ClosePopups();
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
      if (E.data1 != w->Bounds.Left || E.data2 != w->Bounds.Top) FDesktop.ClosePopups();
      TCustomForm* f = w->Form;
      w->Bounds = {E.data1, E.data2, E.data1 + w->Bounds.Width(), E.data2 + w->Bounds.Height()};
      if (f->Left() != E.data1 || f->Top() != E.data2) f->SetBounds(E.data1, E.data2, f->Width(), f->Height());
      break;
    }
    case SDL_WINDOWEVENT_LEAVE:
      FDesktop.Hint().Hide();
      w->Router.MouseLeave();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      windows.Activated(*w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The keyboard went elsewhere: no capture, no held keys stay behind.
      w->Router.ReleaseMouse();
      for (Word key : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyState(key, false);
      // Gone to another program (not to a window of ours, nor to nowhere for a moment).
      if (!x11::FocusIsOurs()) FDesktop.ClosePopups();
      break;
    default:
      break;
  }
}

void TEventDispatch::PointerMoved(TFormWindow& W) {
  TControl* over = ControlUnderPointer(W);
  TCursor cursor = crDefault;
  for (TControl* c = over; c != nullptr && cursor == crDefault; c = c->Parent()) cursor = c->Cursor();
  SetCursor(cursor);
  FDesktop.Hint().PointerMoved(W, over);
}

void TEventDispatch::SetCursor(TCursor Cursor) {
  if (Cursor == crNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  const SDL_SystemCursor id = SystemCursor(Cursor);
  if (FCursors[id] == nullptr) FCursors[id] = SDL_CreateSystemCursor(id);
  if (FCursors[id] != nullptr && SDL_GetCursor() != FCursors[id]) SDL_SetCursor(FCursors[id]);
}

}  // namespace plat::ctl
