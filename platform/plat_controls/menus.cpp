// Popup menus and their items.
#include <algorithm>

#include "platform/plat_controls/internal/surface.h"
#include "platform/plat_controls/forms.h"
#include "platform/plat_controls/menus.h"

namespace plat {

namespace {
// Menu layout in pixels: a row per item, a thinner band per separator, and a left gutter for the
// check mark or bitmap, where captions begin.
constexpr Integer RowHeight = 20;
constexpr Integer LineHeight = 8;
constexpr Integer GutterWidth = 24;

// Each "&" is dropped and the byte after it kept as it is, so "&&" gives "&" and "&File" gives
// "File"; a final "&" is dropped.
String WithoutAccel(const String& S) {
  String out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '&' && i + 1 < S.size()) {
      ++i;
    } else if (S[i] == '&') {
      continue;
    }
    out += S[i];
  }
  return out;
}

// Only ASCII A-Z are lowered; other bytes, UTF-8 letters among them, must match exactly.
String LowerAZ(String S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return S;
}
}  // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // The item leaves its parent first so that the parent never holds a freed pointer.
  if (FParent != nullptr) FParent->Remove(this);
  // Each child leaves FItems in its own destructor (also when its owner frees it).
  while (!FItems.empty()) {
    TMenuItem* child = FItems.back();
    delete child;
    // A child normally leaves FItems in its own destructor; the pop runs only when it is still
    // last, so the loop ends and no child is freed twice.
    if (!FItems.empty() && FItems.back() == child) FItems.pop_back();
  }
}

TBitmap* TMenuItem::Bitmap() const {
  if (FBitmap == nullptr) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TMenuItem::SetBitmap(const TBitmap* Value) { Bitmap()->Assign(const_cast<TBitmap*>(Value)); }

TPopupMenu* TMenuItem::GetParentMenu() const {
  // Only the root item, whose FMenu the popup menu sets, answers; an item outside any menu's tree
  // gives nullptr.
  const TMenuItem* m = this;
  while (m->FParent != nullptr) m = m->FParent;
  return m->FMenu;
}

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

Integer TMenuItem::MenuIndex() const { return FParent == nullptr ? -1 : FParent->IndexOf(this); }

Integer TMenuItem::IndexOf(const TMenuItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const String& Caption) const {
  // Both captions are compared without "&" and lowered, and the first matching child in order
  // wins.
  const String wanted = LowerAZ(WithoutAccel(Caption));
  for (TMenuItem* item : FItems)
    if (LowerAZ(WithoutAccel(item->FCaption)) == wanted) return item;
  return nullptr;
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (Item == nullptr) return;
  // Walking up from this item to the root finds Item when it is this item or one of its ancestors,
  // where inserting it would make a cycle.
  for (const TMenuItem* m = this; m != nullptr; m = m->FParent)
    if (m == Item) throw EInvalidOperation("Menu inserted twice");
  if (Item->FParent != nullptr) Item->FParent->Remove(Item);
  // The clamp follows the removal, so a move within the same parent counts positions without Item;
  // an Index of 10 among 3 items appends at 3.
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

// The freed child takes itself out of FItems in its destructor; Clear relies on the same for its
// loop to end.
void TMenuItem::Delete(Integer Index) { delete Items(Index); }

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

void TMenuItem::PaintItems(TBitmap* Bitmap) const {
  TCanvas* c = Bitmap->Canvas();
  c->Font()->SetName("MS Sans Serif");
  c->Font()->SetSize(8);
  // A first pass sizes the bitmap: at least 80 wide, and 4 high plus each visible row's height, so
  // two items and a separator give 4 + 20 + 20 + 8 = 52.
  Integer width = 80, height = 4;
  for (const TMenuItem* item : FItems) {
    if (!item->FVisible) continue;
    height += item->IsLine() ? LineHeight : RowHeight;
    width = std::max(width, GutterWidth + c->TextWidth(WithoutAccel(item->FCaption)) + 30);
  }
  Bitmap->SetSize(width, height);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clMenu);
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(0, 0, width, height);
  // Drawing starts at y = 2, as ItemAtY counts, so hit tests match the rows drawn.
  Integer y = 2;
  for (const TMenuItem* item : FItems) {
    if (!item->FVisible) continue;
    if (item->IsLine()) {
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(GutterWidth, y + LineHeight / 2);
      c->LineTo(width - 4, y + LineHeight / 2);
      y += LineHeight;
      continue;
    }
    const TColor ink = item->FEnabled ? clMenuText : clGrayText;
    if (item->FBitmap != nullptr && item->FBitmap->Width() > 0 && item->FBitmap->Height() > 0) {
      const TBitmap* b = item->FBitmap.get();
      // Pixels of the bottom-left colour are skipped; the bitmap is centred in the gutter and the
      // row, and a bitmap replaces the check mark.
      const uint32_t key = b->ScanLine(b->Height() - 1)[0];
      const Integer bx = (GutterWidth - b->Width()) / 2, by = y + (RowHeight - b->Height()) / 2;
      for (Integer py = 0; py < b->Height(); ++py)
        for (Integer px = 0; px < b->Width(); ++px)
          if (b->ScanLine(py)[px] != key) c->SetPixels(bx + px, by + py, static_cast<TColor>(b->ScanLine(py)[px]));
    } else if (item->FChecked) {
      c->Pen()->SetColor(ink);
      const TPoint tick[3] = {{7, y + 10}, {10, y + 13}, {16, y + 6}};
      c->Polyline(tick);
    }
    c->Font()->SetColor(ink);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(GutterWidth, y + (RowHeight - c->TextHeight("Ag")) / 2, WithoutAccel(item->FCaption));
    if (!item->FItems.empty()) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(ink);
      c->Pen()->SetColor(ink);
      const TPoint arrow[3] = {{width - 12, y + 6}, {width - 12, y + 14}, {width - 8, y + 10}};
      c->Polygon(arrow);
    }
    y += RowHeight;
  }
}

TMenuItem* TMenuItem::ItemAtY(Integer Y) const {
  // Rows are counted as PaintItems lays them out, hidden items skipped; a Y above 2 matches no
  // row.
  Integer y = 2;
  for (TMenuItem* item : FItems) {
    if (!item->FVisible) continue;
    const Integer h = item->IsLine() ? LineHeight : RowHeight;
    if (Y >= y && Y < y + h) return item->IsLine() ? nullptr : item;
    y += h;
  }
  return nullptr;
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) { FItems->FMenu = this; }

TPopupMenu::~TPopupMenu() = default;  // the root item is an owned component

void TPopupMenu::Popup(Integer X, Integer Y) {
  if (OnPopup) OnPopup(this);
  FPopupPoint = {X, Y};
  TMenuItem* chosen = nullptr;
  ++FOpen;
  // The outer choice and levels are saved so that a Popup opened while this menu is open gives
  // them back when it returns.
  TMenuItem* outer = FChosen;
  std::vector<TLevel> outerLevels = std::move(FLevels);
  FChosen = nullptr;
  // The menu opens with one level, the root's items, nothing highlighted; with no level when the
  // root item was freed.
  FLevels.assign(FItems != nullptr ? 1 : 0, TLevel{FItems, nullptr});
  // The application's handler runs the menu when set, else the host's windows do; with neither,
  // nothing is chosen. An exception restores the saved state before it passes on.
  try {
    if (Application()->OnPopupMenu)
      Application()->OnPopupMenu(this, FPopupPoint);
    else if (ctl::Host().Windows != nullptr)
      ctl::Host().Windows->PopupMenu(this, FPopupPoint);
  } catch (...) {
    --FOpen;
    FChosen = outer;
    FLevels = std::move(outerLevels);
    throw;
  }
  chosen = FChosen;
  FChosen = outer;
  FLevels = std::move(outerLevels);
  --FOpen;
  // The menu is closed now: the command runs, and may open the menu again.
  if (chosen != nullptr) {
    // The free notification was only needed while the menu was open; Click runs after the state is
    // restored, so the command may open the menu again.
    chosen->RemoveFreeNotification(this);
    chosen->Click();
  }
}

bool TPopupMenu::Choose(TMenuItem* Item) {
  // Only an open menu takes a choice, and only of an item without children that is no separator.
  if (FOpen == 0 || Item == nullptr || !Item->FItems.empty() || Item->IsLine()) return false;
  const TMenuItem* m = Item;
  // Each item up to the root must be enabled and visible, and the root must be this menu's own.
  for (; m->FParent != nullptr; m = m->FParent)
    if (!m->FEnabled || !m->FVisible) return false;
  if (m != FItems) return false;
  if (FChosen != nullptr) FChosen->RemoveFreeNotification(this);
  FChosen = Item;
  Item->FreeNotification(this);
  FLevels.clear();  // a choice closes the menu
  return true;
}

TMenuItem* TPopupMenu::LevelItems(Integer Level) const {
  return Level >= 0 && Level < LevelCount() ? FLevels[static_cast<size_t>(Level)].Items : nullptr;
}

TMenuItem* TPopupMenu::LevelHot(Integer Level) const {
  return Level >= 0 && Level < LevelCount() ? FLevels[static_cast<size_t>(Level)].Hot : nullptr;
}

namespace {
// The rows of an open level that the keyboard steps through.
std::vector<TMenuItem*> Rows(const TMenuItem* Items) {
  std::vector<TMenuItem*> rows;
  for (Integer i = 0; i < Items->Count(); ++i) {
    TMenuItem* item = Items->Items(i);
    // Disabled items are kept, so the keyboard can highlight them.
    if (item->Visible() && !item->IsLine()) rows.push_back(item);
  }
  return rows;
}
}  // namespace

void TPopupMenu::HotTrack(Integer Level, TMenuItem* Item) {
  if (Level < 0 || Level >= LevelCount()) return;
  TLevel& l = FLevels[static_cast<size_t>(Level)];
  // An item that is not a visible, non-separator row of this level is ignored.
  if (Item != nullptr && (Item->Parent() != l.Items || !Item->Visible() || Item->IsLine())) return;
  l.Hot = Item;
  // Deeper levels close; an enabled item with children opens its submenu with nothing highlighted.
  FLevels.resize(static_cast<size_t>(Level) + 1);
  if (Item != nullptr && Item->Enabled() && Item->Count() > 0) FLevels.push_back({Item, nullptr});
}

void TPopupMenu::KeyDown(Word Key) {
  if (FLevels.empty()) return;
  // The level the person is in: the deepest with a highlighted row.
  size_t at = FLevels.size() - 1;
  while (at > 0 && FLevels[at].Hot == nullptr) --at;
  TLevel& l = FLevels[at];
  switch (Key) {
    case VK_UP:
    case VK_DOWN: {
      const std::vector<TMenuItem*> rows = Rows(l.Items);
      if (rows.empty()) break;
      const Integer n = static_cast<Integer>(rows.size());
      const auto it = std::find(rows.begin(), rows.end(), l.Hot);
      // With nothing highlighted, Down starts at the first row and Up at the last. Adding n before
      // the second % wraps negatives: hot row 0 of 3 with Up gives (-1 % 3 + 3) % 3 = 2.
      Integer i = it == rows.end() ? (Key == VK_DOWN ? -1 : n) : static_cast<Integer>(it - rows.begin());
      i = ((Key == VK_DOWN ? i + 1 : i - 1) % n + n) % n;
      l.Hot = rows[static_cast<size_t>(i)];
      FLevels.resize(at + 1);
      break;
    }
    case VK_RIGHT:
    case VK_RETURN: {
      TMenuItem* hot = l.Hot;
      if (hot == nullptr || !hot->Enabled()) break;
      // A leaf is chosen by Return only; Right on it does nothing.
      if (hot->Count() == 0) {
        if (Key == VK_RETURN) Choose(hot);
        break;
      }
      const std::vector<TMenuItem*> rows = Rows(hot);
      FLevels.resize(at + 1);
      // The submenu opens with its first visible row highlighted, or nothing when it has none.
      FLevels.push_back({hot, rows.empty() ? nullptr : rows.front()});
      break;
    }
    case VK_LEFT:
      // Left closes the deepest level but never the root.
      if (FLevels.size() > 1) FLevels.pop_back();
      break;
    case VK_ESCAPE:
      // Escape closes the deepest level; at the root this empties FLevels, as a choice does, and
      // KeyDown then ignores further keys.
      FLevels.pop_back();
      break;
    default:
      break;
  }
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    // Pointers to freed components are cleared; with FItems null a later Popup opens no level.
    if (AComponent == FPopupComponent) FPopupComponent = nullptr;
    if (AComponent == FChosen) FChosen = nullptr;
    if (AComponent == FItems) FItems = nullptr;
  }
  TComponent::Notification(AComponent, Operation);
}

}  // namespace plat
