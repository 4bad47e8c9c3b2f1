// The desktop host's popup menus: each open level of the menu in a popup window of its
// own (on Wayland, drawn in the window of the form that opens the menu), drawn by the
// menu's items; the menu itself (TPopupMenu) keeps which levels are open
// and which rows are hot, from the pointer and the keys.
//
// A level taller than the room it has (the screen, or on Wayland the window it is drawn in)
// shows as many rows as fit between an arrow above and one below: a press on an arrow or
// the wheel scrolls it, and a row that the keys make hot scrolls into view, so that no row
// is chosen that was never seen.
//
// A menu opened by a press (the table editor's, on the right button) often lands under
// the pointer where it must move to fit: the press's release there chooses nothing unless
// the pointer moved onto a row after the menu showed.
#include <algorithm>

#include "qelhost/internal/desktop.h"
#include "qelhost/internal/wayland.h"

namespace plat::ctl {

namespace {
constexpr Integer HotFrameInset = 2;   // the hot row's frame stays inside the menu's own frame
constexpr Integer SubmenuOverlap = 2;  // a submenu overlaps its parent level by this much
constexpr Integer SubmenuRise = 2;     // and its first row stands level with its item's row
constexpr Integer ArrowHeight = 14;    // the strips with the scrolling arrows
constexpr Integer WheelRows = 3;       // rows one turn of the wheel scrolls

// The rows of the open menu Items as PaintItems draws them: the top and bottom of Item.
TRect RowOf(TMenuItem* Items, TMenuItem* Item, Integer Width, Integer Height) {
  Integer top = -1;
  for (Integer y = 0; y < Height; ++y) {
    const bool on = Items->ItemAtY(y) == Item;
    if (on && top < 0) top = y;
    if (!on && top >= 0) return {0, top, Width, y};
  }
  return top < 0 ? TRect{} : TRect{0, top, Width, Height};
}

// The lines of the level's picture where a row (or a run of separators) begins, and its end.
std::vector<Integer> RowStarts(const TMenuLevel& L) {
  std::vector<Integer> starts{0};
  for (Integer y = 1; y < L.Picture.Height(); ++y)
    if (L.Items->ItemAtY(y) != L.Items->ItemAtY(y - 1)) starts.push_back(y);
  starts.push_back(L.Picture.Height());
  return starts;
}

void DrawArrow(TCanvas* C, Integer Width, Integer Top, bool Up, bool Enabled) {
  const TColor ink = Enabled ? clMenuText : clGrayText;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(ink);
  C->Pen()->SetColor(ink);
  const Integer cx = Width / 2, cy = Top + ArrowHeight / 2;
  const TPoint up[3] = {{cx - 4, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
  const TPoint down[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
  C->Polygon(Up ? up : down);
}
}  // namespace

Integer TMenuLevel::PictureY(Integer Y) const {
  if (!Scrolls()) return Y;
  if (Y < ArrowHeight || Y >= ArrowHeight + Shown) return -1;
  return Y - ArrowHeight + Top;
}

TMenuItem* TMenuLevel::ItemAt(Integer Y) const {
  const Integer y = PictureY(Y);
  return y < 0 ? nullptr : Items->ItemAtY(y);
}

void TMenuWindows::Open(TPopupMenu* Menu, TPoint Pos) {
  Close();
  FMenu = Menu;
  FOpen = true;
  TFormWindow* host = FDesktop.Windows().PopupHost();
  int px = 0, py = 0;
  if (wayland::PopupsInWindows() && host != nullptr) {
    // Where the menu is drawn in the window, the pointer counts from the window's form.
    SDL_GetMouseState(&px, &py);
    FPointer = {host->Form->Left() + px, host->Form->Top() + py};
  } else {
    SDL_GetGlobalMouseState(&px, &py);
    FPointer = {px, py};
  }
  // The press of a button that a form's window holds down opened the menu.
  for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) FOpeningPress[b] = FDesktop.Windows().ButtonHeld(b);
  FMovedOntoRow = false;
  OpenLevel(Menu->Items(), Pos, host);
  const TMenuLevel& l = *FLevels.front();
  const TRect place = l.Window->Place;
  FUnderAtOpen = Contains(place, FPointer) ? l.ItemAt(FPointer.Y - place.Top) : nullptr;
}

void TMenuWindows::OpenLevel(TMenuItem* Items, TPoint Pos, TFormWindow* Host) {
  auto level = std::make_unique<TMenuLevel>();
  level->Items = Items;
  Items->PaintItems(&level->Picture);
  const Integer height = level->Picture.Height();
  const TRect room = PopupRoom(Host);
  // Too tall for its room: it takes all of its height and scrolls.
  level->Shown = height <= room.Height() ? height : std::max<Integer>(room.Height() - 2 * ArrowHeight, 1);
  const Integer windowHeight = level->Scrolls() ? level->Shown + 2 * ArrowHeight : height;
  level->Window =
      std::make_unique<TPopupWindow>(Host, Pos, level->Picture.Width(), windowHeight, SDL_WINDOW_POPUP_MENU);
  if (!level->Window->Exists()) RaiseCannotOpenWindow();
  if (level->Window->Window != nullptr) FDesktop.Windows().ShowPopupWindow(level->Window->Window);
  FLevels.push_back(std::move(level));
  ShowLevel(*FLevels.back());
}

void TMenuWindows::ShowLevel(TMenuLevel& L) {
  const Integer width = L.Picture.Width();
  TBitmap shown;
  if (!L.Scrolls()) {
    shown.Assign(&L.Picture);
  } else {
    shown.SetSize(width, L.Shown + 2 * ArrowHeight);
    TCanvas* c = shown.Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clMenu);
    c->Pen()->SetColor(clBtnShadow);
    c->Rectangle(0, 0, width, shown.Height());
    for (Integer y = 0; y < L.Shown; ++y)
      std::copy(L.Picture.ScanLine(L.Top + y), L.Picture.ScanLine(L.Top + y) + width, shown.ScanLine(ArrowHeight + y));
    DrawArrow(c, width, 0, true, L.Top > 0);
    DrawArrow(c, width, ArrowHeight + L.Shown, false, L.Top + L.Shown < L.Picture.Height());
  }
  if (L.Hot != nullptr) {
    TRect row = RowOf(L.Items, L.Hot, width, L.Picture.Height());
    const Integer offset = L.Scrolls() ? ArrowHeight - L.Top : 0;
    row = {row.Left + HotFrameInset, row.Top + offset, row.Right - HotFrameInset, row.Bottom + offset};
    if (L.Scrolls()) {
      // Only the part on view.
      row.Top = std::max(row.Top, ArrowHeight);
      row.Bottom = std::min(row.Bottom, ArrowHeight + L.Shown);
    }
    if (row.Bottom > row.Top) {
      shown.Canvas()->Brush()->SetColor(clHighlight);
      shown.Canvas()->FrameRect(row);
    }
  }
  L.Window->Show(shown, TRect{0, 0, shown.Width(), shown.Height()});
}

void TMenuWindows::Scroll(TMenuLevel& L, Integer Rows) {
  if (!L.Scrolls() || Rows == 0) return;
  const std::vector<Integer> starts = RowStarts(L);
  const Integer last = L.Picture.Height() - L.Shown;
  // The row start at or next above the top, moved by Rows.
  auto at = std::upper_bound(starts.begin(), starts.end(), L.Top) - starts.begin() - 1;
  at = std::clamp<decltype(at)>(at + Rows, 0, static_cast<decltype(at)>(starts.size()) - 1);
  const Integer top = std::clamp<Integer>(starts[static_cast<size_t>(at)], 0, last);
  if (top == L.Top) return;
  L.Top = top;
  ShowLevel(L);
}

void TMenuWindows::ScrollToHot(TMenuLevel& L) {
  if (!L.Scrolls() || L.Hot == nullptr) return;
  const TRect row = RowOf(L.Items, L.Hot, L.Picture.Width(), L.Picture.Height());
  // The frame lines above the first row and below the last come with them.
  const Integer top = row.Top <= 2 ? 0 : row.Top;
  const Integer bottom = row.Bottom >= L.Picture.Height() - 2 ? L.Picture.Height() : row.Bottom;
  if (top < L.Top)
    L.Top = top;
  else if (bottom > L.Top + L.Shown)
    L.Top = std::max<Integer>(0, bottom - L.Shown);
}

void TMenuWindows::CloseLevels(size_t Keep) {
  while (FLevels.size() > Keep) FLevels.pop_back();
}

void TMenuWindows::Close() {
  CloseLevels(0);
  FOpen = false;
}

TMenuLevel* TMenuWindows::LevelAt(Uint32 Id, Integer X, Integer Y, size_t& Index, TPoint& Local) {
  // While a button is held, the pointer's events go to the window it went down in (on X11,
  // the form's that opened the menu): a point there over a level lies on the level.
  const TFormWindow* pressed = FDesktop.Windows().FindId(Id);
  for (size_t i = FLevels.size(); i-- > 0;) {
    const TPopupWindow& w = *FLevels[i]->Window;
    bool hit = w.Hit(Id, X, Y, Local);
    if (!hit && pressed != nullptr && w.Window != nullptr) {
      const TPoint at{pressed->Bounds.Left + X, pressed->Bounds.Top + Y};
      hit = Contains(w.Place, at);
      Local = {at.X - w.Place.Left, at.Y - w.Place.Top};
    }
    if (hit) {
      Index = i;
      return FLevels[i].get();
    }
  }
  return nullptr;
}

void TMenuWindows::SetHot(size_t Index, TMenuItem* Item) {
  if (FLevels[Index]->Hot == Item) return;
  FMenu->HotTrack(static_cast<Integer>(Index), Item);
  SyncLevels();
}

void TMenuWindows::SyncLevels(bool Keys) {
  const size_t n = static_cast<size_t>(FMenu->LevelCount());
  if (n == 0) {
    Close();
    return;
  }
  size_t keep = 0;
  while (keep < FLevels.size() && keep < n && FLevels[keep]->Items == FMenu->LevelItems(static_cast<Integer>(keep)))
    ++keep;
  CloseLevels(keep);
  for (size_t i = 0; i < n; ++i) {
    TMenuItem* hot = FMenu->LevelHot(static_cast<Integer>(i));
    if (i == FLevels.size()) {
      // A submenu opens beside the row of its item, where that row is on view.
      TMenuLevel& parent = *FLevels.back();
      const TRect row = RowOf(parent.Items, FMenu->LevelItems(static_cast<Integer>(i)), parent.Picture.Width(),
                              parent.Picture.Height());
      const Integer rowTop = parent.Scrolls() ? row.Top - parent.Top + ArrowHeight : row.Top;
      OpenLevel(FMenu->LevelItems(static_cast<Integer>(i)),
                {parent.Window->Place.Right - SubmenuOverlap, parent.Window->Place.Top + rowTop - SubmenuRise},
                parent.Window->Host);
    } else if (FLevels[i]->Hot == hot) {
      continue;
    }
    FLevels[i]->Hot = hot;
    if (Keys) ScrollToHot(*FLevels[i]);
    ShowLevel(*FLevels[i]);
  }
}

void TMenuWindows::Pick(TMenuItem* Item) {
  if (Item == nullptr || Item->Count() > 0) return;
  if (FMenu->Choose(Item)) Close();
}

void TMenuWindows::Released(TMouseButton Button, TMenuLevel& L, size_t Index, TPoint Local) {
  const bool opening = FOpeningPress[Button];
  FOpeningPress[Button] = false;
  // The release went to the menu, not to the window that holds its press.
  FDesktop.Windows().LetGo(Button);
  if (opening && !FMovedOntoRow) return;
  if (L.Scrolls() && L.PictureY(Local.Y) < 0) return;  // on an arrow
  TMenuItem* item = L.ItemAt(Local.Y);
  SetHot(Index, item);
  Pick(item);
}

bool TMenuWindows::Event(const SDL_Event& E) {
  size_t index = 0;
  TPoint local;
  switch (E.type) {
    case SDL_MOUSEMOTION:
      if (TMenuLevel* l = LevelAt(E.motion.windowID, E.motion.x, E.motion.y, index, local)) {
        // A menu opened under a pointer that stays put (from the keyboard, or a submenu
        // coming up below it) is the keyboard's until the pointer really moves.
        const TPoint at{l->Window->Place.Left + local.X, l->Window->Place.Top + local.Y};
        if (at != FPointer) {
          TMenuItem* item = l->ItemAt(local.Y);
          if (item != nullptr && (index > 0 || item != FUnderAtOpen)) FMovedOntoRow = true;
          SetHot(index, item);
        }
        FPointer = at;
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (TMenuLevel* l = LevelAt(E.button.windowID, E.button.x, E.button.y, index, local)) {
        if (l->Scrolls() && l->PictureY(local.Y) < 0) Scroll(*l, local.Y < ArrowHeight ? -1 : 1);
        return true;
      }
      // A press outside the menu closes it and does nothing else.
      Close();
      return true;
    case SDL_MOUSEBUTTONUP: {
      TMouseButton button;
      TMenuLevel* l = LevelAt(E.button.windowID, E.button.x, E.button.y, index, local);
      if (!MouseButtonOf(E.button.button, button)) return l != nullptr;
      if (l == nullptr) {
        // The window that holds the press takes its release.
        FOpeningPress[button] = false;
        return false;
      }
      Released(button, *l, index, local);
      return true;
    }
    case SDL_MOUSEWHEEL:
      if (TMenuLevel* l = LevelAt(E.wheel.windowID, E.wheel.mouseX, E.wheel.mouseY, index, local)) {
        const Integer steps = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y;
        Scroll(*l, -steps * WheelRows);
      }
      return true;
    case SDL_KEYDOWN:
      FMenu->KeyDown(VirtualKey(E.key.keysym.sym));
      SyncLevels(true);
      return true;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return true;
    default:
      return false;
  }
}

}  // namespace plat::ctl
