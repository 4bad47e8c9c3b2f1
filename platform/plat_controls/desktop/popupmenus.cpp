// The desktop host's popup menus: each open level of the menu in a popup window of its
// own (on Wayland, drawn in the window of the form that opens the menu), drawn by the
// menu's items; the menu itself (TPopupMenu) keeps which levels are open
// and which rows are hot, from the pointer and the keys.
#include "platform/plat_controls/internal/desktop.h"
#include "platform/plat_controls/internal/wayland.h"

namespace plat::ctl {

namespace {
constexpr Integer HotFrameInset = 2;   // the hot row's frame stays inside the menu's own frame
constexpr Integer SubmenuOverlap = 2;  // a submenu overlaps its parent level by this much
constexpr Integer SubmenuRise = 2;     // and its first row stands level with its item's row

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
}  // namespace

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
  OpenLevel(Menu->Items(), Pos, host);
}

void TMenuWindows::OpenLevel(TMenuItem* Items, TPoint Pos, TFormWindow* Host) {
  auto level = std::make_unique<TMenuLevel>();
  level->Items = Items;
  Items->PaintItems(&level->Picture);
  level->Window =
      std::make_unique<TPopupWindow>(Host, Pos, level->Picture.Width(), level->Picture.Height(), SDL_WINDOW_POPUP_MENU);
  if (!level->Window->Exists()) throw Exception(String("Cannot open a window: ") + SDL_GetError());
  if (level->Window->Window != nullptr) FDesktop.Windows().ShowPopupWindow(level->Window->Window);
  FLevels.push_back(std::move(level));
  ShowLevel(*FLevels.back());
}

void TMenuWindows::ShowLevel(TMenuLevel& L) {
  TBitmap shown;
  shown.Assign(&L.Picture);
  if (L.Hot != nullptr) {
    TRect row = RowOf(L.Items, L.Hot, shown.Width(), shown.Height());
    row = {row.Left + HotFrameInset, row.Top, row.Right - HotFrameInset, row.Bottom};
    shown.Canvas()->Brush()->SetColor(clHighlight);
    shown.Canvas()->FrameRect(row);
  }
  L.Window->Show(shown, TRect{0, 0, shown.Width(), shown.Height()});
}

void TMenuWindows::CloseLevels(size_t Keep) {
  while (FLevels.size() > Keep) FLevels.pop_back();
}

void TMenuWindows::Close() {
  CloseLevels(0);
  FOpen = false;
}

TMenuLevel* TMenuWindows::LevelAt(Uint32 Id, Integer X, Integer Y, size_t& Index, TPoint& Local) {
  for (size_t i = FLevels.size(); i-- > 0;)
    if (FLevels[i]->Window->Hit(Id, X, Y, Local)) {
      Index = i;
      return FLevels[i].get();
    }
  return nullptr;
}

void TMenuWindows::SetHot(size_t Index, TMenuItem* Item) {
  if (FLevels[Index]->Hot == Item) return;
  FMenu->HotTrack(static_cast<Integer>(Index), Item);
  SyncLevels();
}

void TMenuWindows::SyncLevels() {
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
      // A submenu opens beside the row of its item.
      TMenuLevel& parent = *FLevels.back();
      const TRect row = RowOf(parent.Items, FMenu->LevelItems(static_cast<Integer>(i)), parent.Picture.Width(),
                              parent.Picture.Height());
      OpenLevel(FMenu->LevelItems(static_cast<Integer>(i)),
                {parent.Window->Place.Right - SubmenuOverlap, parent.Window->Place.Top + row.Top - SubmenuRise},
                parent.Window->Host);
    } else if (FLevels[i]->Hot == hot) {
      continue;
    }
    FLevels[i]->Hot = hot;
    ShowLevel(*FLevels[i]);
  }
}

void TMenuWindows::Pick(TMenuItem* Item) {
  if (Item == nullptr || Item->Count() > 0) return;
  if (FMenu->Choose(Item)) Close();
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
        if (at != FPointer) SetHot(index, l->Items->ItemAtY(local.Y));
        FPointer = at;
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (LevelAt(E.button.windowID, E.button.x, E.button.y, index, local) != nullptr) return true;
      // A press outside the menu closes it and does nothing else.
      Close();
      return true;
    case SDL_MOUSEBUTTONUP:
      if (TMenuLevel* l = LevelAt(E.button.windowID, E.button.x, E.button.y, index, local)) {
        TMenuItem* item = l->Items->ItemAtY(local.Y);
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

}  // namespace plat::ctl
