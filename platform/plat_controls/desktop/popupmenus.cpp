// The desktop host's popup menus: each open level of the menu in a popup window of its
// own, drawn by the menu's items; the menu itself (TPopupMenu) keeps which levels are open
// and which rows are hot, from the pointer and the keys.
#include "platform/plat_controls/internal/desktop.h"

namespace plat::ctl {

namespace {
constexpr Integer HotFrameInset = 2;  // the hot row's frame stays inside the menu's own frame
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
  int px = 0, py = 0;
  SDL_GetGlobalMouseState(&px, &py);
  FPointer = {px, py};
  OpenLevel(Menu->Items(), Pos);
}

void TMenuWindows::OpenLevel(TMenuItem* Items, TPoint Pos) {
  auto level = std::make_unique<TMenuLevel>();
  level->Items = Items;
  Items->PaintItems(&level->Picture);
  level->Window = std::make_unique<TPopupWindow>(Pos, level->Picture.Width(), level->Picture.Height(),
                                                 SDL_WINDOW_POPUP_MENU);
  if (level->Window->Window == nullptr) throw Exception(String("Cannot open a window: ") + SDL_GetError());
  FDesktop.Windows().ShowPopupWindow(level->Window->Window);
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
  ShowPicture(L.Window->Window, shown, TRect{0, 0, shown.Width(), shown.Height()});
}

void TMenuWindows::CloseLevels(size_t Keep) {
  while (FLevels.size() > Keep) FLevels.pop_back();
}

void TMenuWindows::Close() {
  CloseLevels(0);
  FOpen = false;
}

TMenuLevel* TMenuWindows::LevelOf(Uint32 Id, size_t* Index) {
  for (size_t i = 0; i < FLevels.size(); ++i)
    if (FLevels[i]->Window->Id == Id) {
      if (Index != nullptr) *Index = i;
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
                {parent.Window->Place.Right - SubmenuOverlap, parent.Window->Place.Top + row.Top - SubmenuRise});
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
  switch (E.type) {
    case SDL_MOUSEMOTION:
      if (TMenuLevel* l = LevelOf(E.motion.windowID, &index)) {
        // A menu opened under a pointer that stays put (from the keyboard, or a submenu
        // coming up below it) is the keyboard's until the pointer really moves.
        const TPoint at{l->Window->Place.Left + E.motion.x, l->Window->Place.Top + E.motion.y};
        if (at != FPointer) SetHot(index, l->Items->ItemAtY(E.motion.y));
        FPointer = at;
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (LevelOf(E.button.windowID) != nullptr) return true;
      // A press outside the menu closes it and does nothing else.
      Close();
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

}  // namespace plat::ctl
