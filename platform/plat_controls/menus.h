// Menu items: the entries of a popup menu (TPopupMenu, in plat_controls/controls.h), each
// with a caption, an optional bitmap, a check mark, and its own items as a submenu. A
// caption of "-" makes a separator line.
//
// An item holds its children and frees them with itself; an item that another component
// owns (as a form owns the items it made) leaves its parent item when that owner frees it.
#pragma once

#include <memory>
#include <vector>

#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  ~TMenuItem() override;
  String ClassName() const override { return "TMenuItem"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  // The picture left of the caption (empty until given one; owned by the item). Its
  // bottom-left pixel's colour is transparent.
  TBitmap* Bitmap() const;
  void SetBitmap(const TBitmap* Value);
  // A separator line.
  bool IsLine() const { return FCaption == "-"; }

  TMenuItem* Parent() const { return FParent; }
  // The popup menu the item belongs to (through its parents), or nullptr.
  TPopupMenu* GetParentMenu() const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Child Index; raises EListError outside 0..Count-1.
  TMenuItem* Items(Integer Index) const;
  // Place among its parent's items (-1 without a parent).
  Integer MenuIndex() const;
  Integer IndexOf(const TMenuItem* Item) const;
  // The child whose caption, without "&", equals Caption case-blind (A-Z); nullptr if none.
  TMenuItem* Find(const String& Caption) const;

  // Adds Item as the last child (taking it from a parent it had). An item cannot hold
  // itself or a parent of its own (EInvalidOperation "Menu inserted twice").
  void Add(TMenuItem* Item);
  void Insert(Integer Index, TMenuItem* Item);
  // Takes the child out without freeing it.
  void Remove(TMenuItem* Item);
  // Frees child Index.
  void Delete(Integer Index);
  // Frees every child.
  void Clear();

  // Fires OnClick when the item is enabled (as a chosen menu item does).
  virtual void Click();

  // Draws the item's visible children as the open menu shows them (one row each: check
  // mark or bitmap, caption, an arrow for a submenu; separators as lines; disabled items
  // grey) into Bitmap, which takes the menu's size.
  void PaintItems(TBitmap* Bitmap) const;
  // The row of the open menu drawn by PaintItems at Y, counted among the visible
  // children; nullptr for a separator or below the last.
  TMenuItem* ItemAtY(Integer Y) const;

  TNotifyEvent OnClick;

 private:
  friend class TPopupMenu;
  String FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  mutable std::unique_ptr<TBitmap> FBitmap;
  TMenuItem* FParent = nullptr;
  TPopupMenu* FMenu = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> FItems;
};

}  // namespace plat

QEL_API_END
