// The tree view and the date-time picker, drawn by us.
//
// Tree view. TTreeNodes holds the nodes; every node holds its children in order. A node
// shows when all its parents are expanded. Expanding asks CanExpand (OnExpanding, which
// may veto, and may fill the node's children on the way), then marks the node expanded
// when it has children and calls Expand (OnExpanded); collapsing asks CanCollapse
// (OnCollapsing) and moves a selection inside the node onto it. The selection changes by
// click, by keys (Up, Down, Home, End; Right expands or goes to the first child, Left
// collapses or goes to the parent; '+' and '-' on the number pad) and by SetSelected in
// code: CanChange (OnChanging) may veto, then the node is made visible and Change
// (OnChange) runs. A click on a node's button or a double click on the node toggles it.
// Freeing the selected node, or one above it, leaves no selection and fires nothing.
//
// Date-time picker. Format is made of the picture codes yyyy yy MMMM MMM MM M dddd ddd dd
// d HH H hh h mm m ss s tt t (a run of one letter, taken whole; "MM" is the month and "mm"
// the minute), quoted literals ('' inside quotes for one quote) and plain literal text;
// names are English. A run that is no code shows as it stands. An empty Format shows the
// short date (Kind dtkDate) or the long time (dtkTime) of FormatSettings(). Text() is the
// date and time in that format. The picker starts on the present date and time. The user
// steps through the fields with Left and Right (or a click), changes the field with Up and
// Down (wrapping inside its range; the day within its month) and types digits into it;
// every change the user makes runs Change (OnChange).
#pragma once

#include <memory>
#include <vector>

#include "platform/plat_controls/controls.h"
#include "platform/plat_datetime.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TTreeNodes;
class TCustomTreeView;

class TTreeNode : public TPersistent {
 public:
  String ClassName() const override { return "TTreeNode"; }
  ~TTreeNode() override;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  TTreeNode* Parent() const { return FParent; }

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }

  Integer Count() const { return static_cast<Integer>(FChildren.size()); }
  // Child Index; raises EListError outside 0..Count-1.
  TTreeNode* Item(Integer Index) const;
  TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node of the whole tree, depth first (children before siblings).
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  // The next node that shows (all parents expanded).
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;

  // 0 for a root node.
  Integer Level() const;
  // Place among its siblings.
  Integer Index() const;
  // Place in the whole tree, depth first.
  Integer AbsoluteIndex() const;

  // True when the node has children, or was marked as having some (the button shows).
  bool HasChildren() const { return !FChildren.empty() || FHasChildren; }
  void SetHasChildren(bool Value);
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  // All parents expanded.
  bool IsVisible() const;
  // Expands the parents.
  void MakeVisible();
  bool Selected() const;
  void SetSelected(bool Value);

  // Frees the node (and its children).
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  explicit TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;  // owned
  String FText;
  void* FData = nullptr;
  bool FExpanded = false;
  bool FHasChildren = false;
};

class TTreeNodes : public TPersistent {
 public:
  explicit TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}
  ~TTreeNodes() override;
  String ClassName() const override { return "TTreeNodes"; }

  TCustomTreeView* Owner() const { return FOwner; }
  // All nodes of the tree.
  Integer Count() const;
  // Node Index of the whole tree, depth first; raises EListError outside 0..Count-1.
  TTreeNode* Item(Integer Index) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }

  // A new node after the last sibling of Sibling (a root when Sibling is nullptr).
  TTreeNode* Add(TTreeNode* Sibling, const String& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
  // A new node before the first sibling of Sibling.
  TTreeNode* AddFirst(TTreeNode* Sibling, const String& S);
  // A new last (first) child of Parent (a root when Parent is nullptr).
  TTreeNode* AddChild(TTreeNode* Parent, const String& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S);
  // A new node right before Sibling (a last root when Sibling is nullptr).
  TTreeNode* Insert(TTreeNode* Sibling, const String& S);
  void Delete(TTreeNode* Node);
  void Clear();
  // Painting waits for EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  QEL_HIDDEN TTreeNode* InsertAt(TTreeNode* Parent, Integer Index, const String& S, void* Ptr);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Parent) { return Parent == nullptr ? FRoots : Parent->FChildren; }
  // A node is going away: the tree view forgets it.
  QEL_HIDDEN void Forget(TTreeNode* Node);
  void Changed();

  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;  // owned
  Integer FUpdateCount = 0;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

class TCustomTreeView : public TCustomControl {
 public:
  // 121 x 97, white, with lines, buttons and root lines.
  explicit TCustomTreeView(TComponent* AOwner = nullptr);
  ~TCustomTreeView() override;
  String ClassName() const override { return "TCustomTreeView"; }

  TTreeNodes* Items() const { return FNodes.get(); }
  TTreeNode* Selected() const { return FSelected; }
  // Selects Node (nullptr: none) as described above.
  void SetSelected(TTreeNode* Node);
  // The first node shown at the top.
  TTreeNode* TopItem() const;
  // The node on the row at Y (nullptr below the last).
  TTreeNode* GetNodeAt(Integer X, Integer Y) const;
  // The rectangle of a showing node's row.
  TRect NodeRect(const TTreeNode* Node) const;
  void FullExpand();
  void FullCollapse();

  // Kept: the user cannot edit the node texts here in any case.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  // Root nodes get lines and buttons too.
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  // Pixels per level (19 by default).
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer Value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value) { FHotTrack = Value; }
  // Kept: one node is selected at a time here.
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  // Rows' height in pixels (from the font, 2 more than a line of text).
  Integer ItemHeight();

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  QEL_HIDDEN std::vector<TTreeNode*> VisibleNodes() const;
  QEL_HIDDEN void ScrollInView(const TTreeNode* Node);
  // The left of the node's button column.
  QEL_HIDDEN Integer NodeIndent(const TTreeNode* Node) const;

  std::unique_ptr<TTreeNodes> FNodes;
  TTreeNode* FSelected = nullptr;
  Integer FTopRow = 0;
  bool FReadOnly = false;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FShowRoot = true;
  Integer FIndent = 19;
  bool FHotTrack = false;
  bool FMultiSelect = false;
};

class TTreeView : public TCustomTreeView {
 public:
  using TCustomTreeView::TCustomTreeView;
  String ClassName() const override { return "TTreeView"; }
};

// ---- date-time picker ----

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TCustomControl {
 public:
  // 186 x 21, white, on the present date and time.
  explicit TDateTimePicker(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TDateTimePicker"; }

  TDateTime DateTime() const { return FDateTime; }
  // Sets the date and time in code (fires nothing).
  void SetDateTime(TDateTime Value);
  // The date part (whole days) and the time part.
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TDateTime Time() const;
  void SetTime(TDateTime Value);

  const String& Format() const { return FFormat; }
  void SetFormat(const String& Value);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  // The date and time as the picker shows them.
  String Text() const;
  // The field the keys change (0-based among the fields of the format); -1 when the
  // format has none.
  Integer Field() const { return FieldCount() == 0 ? -1 : FField; }
  Integer FieldCount() const;

  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoExit() override;

 public:
  // One piece of the shown format: a field (Code the letter, Width the run) or literal
  // text (Code 0).
  struct TPiece {
    char Code = 0;
    Integer Width = 0;
    String Literal;
  };
  // The pieces of a format in picture codes (see above).
  static std::vector<TPiece> ParseFormat(const String& Format);
  // The text of DateTime in a format of picture codes.
  static String FormatPicture(const String& Format, TDateTime DateTime);

 private:
  String EffectiveFormat() const;
  // Steps the field by Delta within its range; with Set, sets it to Delta instead.
  QEL_HIDDEN void ChangeField(Integer Delta, bool Set);
  QEL_HIDDEN Integer PieceOfField(Integer Field) const;

  TDateTime FDateTime;
  String FFormat;
  TDateTimeKind FKind = dtkDate;
  Integer FField = 0;
  String FTyped;  // digits typed into the present field
};

}  // namespace plat

QEL_API_END
