// The tree view, its nodes and their list.
#include <algorithm>

#include "platform/plat_controls/comctrls.h"

namespace plat {

// ---- TTreeNode ----

TTreeNode::~TTreeNode() {
  // Each node owns its children, so freeing a node frees its whole subtree through these nested
  // destructors.
  for (TTreeNode* child : FChildren) delete child;
}

// FOwner is the node list, and its Owner() is the view; callers below check for a null view, so
// node operations also run on a list with no view.
TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

void TTreeNode::SetText(const String& Value) {
  FText = Value;
  FOwner->Changed();
}

TTreeNode* TTreeNode::Item(Integer Index) const {
  // Item checks only this node's direct children, and an index outside 0..Count()-1 throws
  // EListError rather than returning null.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FChildren[static_cast<size_t>(Index)];
}

TTreeNode* TTreeNode::getNextSibling() const {
  // SiblingsOf(FParent) is the vector that holds this node: the parent's children, or the root
  // list when FParent is null, as InsertAt fills it.
  const auto& list = FOwner->SiblingsOf(FParent);
  const Integer i = Index();
  return i + 1 < static_cast<Integer>(list.size()) ? list[static_cast<size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  const auto& list = FOwner->SiblingsOf(FParent);
  const Integer i = Index();
  return i > 0 ? list[static_cast<size_t>(i - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // Pre-order step: the first child, else the next sibling of this node or of the nearest ancestor
  // that has one. Example: with roots A (children A1, A2) and B, GetNext(A2) finds no sibling for
  // A2, climbs to A and returns B.
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n != nullptr; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const {
  // Steps backward in pre-order: the last, deepest descendant of the previous sibling, or the
  // parent when there is no previous sibling (null for the first root).
  TTreeNode* p = getPrevSibling();
  if (p == nullptr) return FParent;
  while (!p->FChildren.empty()) p = p->FChildren.back();
  return p;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  // Same walk as GetNext, but it descends only into expanded nodes, so stepping from a shown node
  // reaches the next shown row.
  if (FExpanded && !FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n != nullptr; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* p = getPrevSibling();
  if (p == nullptr) return FParent;
  while (p->FExpanded && !p->FChildren.empty()) p = p->FChildren.back();
  return p;
}

// Roots are level 0, and each ancestor adds one.
Integer TTreeNode::Level() const {
  Integer level = 0;
  for (const TTreeNode* n = FParent; n != nullptr; n = n->FParent) ++level;
  return level;
}

Integer TTreeNode::Index() const {
  const auto& list = FOwner->SiblingsOf(FParent);
  // Linear search of the sibling vector; a node missing from it would yield the vector's size.
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

Integer TTreeNode::AbsoluteIndex() const {
  Integer i = 0;
  // Counts nodes before this one in pre-order from the first node, so each call costs a walk of
  // the tree up to this node.
  for (const TTreeNode* n = FOwner->GetFirstNode(); n != nullptr && n != this; n = n->GetNext()) ++i;
  return i;
}

void TTreeNode::SetHasChildren(bool Value) {
  FHasChildren = Value;
  FOwner->Changed();
}

void TTreeNode::SetExpanded(bool Value) {
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool Recurse) {
  // The view's CanExpand runs OnExpanding, which may veto or fill the children; the node is marked
  // expanded only if children exist after that, so an empty node stays collapsed.
  if (!FExpanded && HasChildren()) {
    TCustomTreeView* view = TreeView();
    if (view != nullptr && !view->CanExpand(this)) return;
    // The handler may have filled or emptied the node.
    if (!FChildren.empty()) {
      FExpanded = true;
      FOwner->Changed();
      if (view != nullptr) view->Expand(this);
    }
  }
  if (!Recurse) return;
  // A copy: a child's handler may change the list.
  const std::vector<TTreeNode*> children = FChildren;
  for (TTreeNode* child : children)
    if (std::find(FChildren.begin(), FChildren.end(), child) != FChildren.end()) child->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  // Children collapse first, even when this node is already collapsed or its own collapse is
  // vetoed below.
  if (Recurse)
    for (TTreeNode* child : FChildren) child->Collapse(true);
  if (!FExpanded) return;
  TCustomTreeView* view = TreeView();
  if (view != nullptr && !view->CanCollapse(this)) return;
  // Walks up from the selected node's parent; if this node is an ancestor, the selection would be
  // hidden and moves here through SetSelected, which OnChanging may still veto.
  FExpanded = false;
  FOwner->Changed();
  if (view != nullptr) {
    // A selection hidden inside moves onto the node.
    for (TTreeNode* n = view->FSelected != nullptr ? view->FSelected->FParent : nullptr; n != nullptr; n = n->FParent)
      if (n == this) {
        view->SetSelected(this);
        break;
      }
    view->Collapse(this);
  }
}

bool TTreeNode::IsVisible() const {
  for (const TTreeNode* n = FParent; n != nullptr; n = n->FParent)
    if (!n->FExpanded) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> parents;
  // Ancestors are gathered child to root, then expanded root first; a vetoed or empty ancestor
  // leaves the node hidden.
  for (TTreeNode* n = FParent; n != nullptr; n = n->FParent) parents.push_back(n);
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) (*it)->Expand(false);
}

// False when the list has no view.
bool TTreeNode::Selected() const { return TreeView() != nullptr && TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool Value) {
  TCustomTreeView* view = TreeView();
  if (view == nullptr) return;
  if (Value)
    view->SetSelected(this);
  else if (view->Selected() == this)
    view->SetSelected(nullptr);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FOwner->Delete(FChildren.back());
  FExpanded = false;
}

// ---- TTreeNodes ----

TTreeNodes::~TTreeNodes() {
  // The root nodes own everything below them, so deleting them frees the whole tree.
  for (TTreeNode* n : FRoots) delete n;
}

Integer TTreeNodes::Count() const {
  // Counts every node, shown or not, by a full pre-order walk, so it costs time proportional to
  // the tree size.
  Integer n = 0;
  for (const TTreeNode* p = GetFirstNode(); p != nullptr; p = p->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(Integer Index) const {
  Integer i = 0;
  // Item walks in pre-order to the Index-th node; a negative index or one past the last node
  // throws.
  if (Index >= 0)
    for (TTreeNode* p = GetFirstNode(); p != nullptr; p = p->GetNext(), ++i)
      if (i == Index) return p;
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TTreeNode* TTreeNodes::InsertAt(TTreeNode* Parent, Integer Index, const String& S, void* Ptr) {
  // The node is created with this list as owner and placed in its parent's vector; an out-of-range
  // Index is clamped, so -1 puts it first and 5 in a list of 3 appends it.
  auto* node = new TTreeNode(this);
  node->FParent = Parent;
  node->FText = S;
  node->FData = Ptr;
  auto& list = SiblingsOf(Parent);
  list.insert(list.begin() + std::clamp<Integer>(Index, 0, static_cast<Integer>(list.size())), node);
  Changed();
  return node;
}

// Appends after the last sibling of Sibling; a null Sibling adds a new last root.
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  TTreeNode* parent = Sibling != nullptr ? Sibling->FParent : nullptr;
  return InsertAt(parent, static_cast<Integer>(SiblingsOf(parent).size()), S, Ptr);
}

// Puts the new node first among Sibling's siblings, or first among the roots when Sibling is null.
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const String& S) {
  return InsertAt(Sibling != nullptr ? Sibling->FParent : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) {
  return InsertAt(Parent, static_cast<Integer>(SiblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const String& S) { return InsertAt(Parent, 0, S, nullptr); }

// Inserts before Sibling by taking its index; a null Sibling appends a root.
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const String& S) {
  if (Sibling == nullptr) return InsertAt(nullptr, static_cast<Integer>(FRoots.size()), S, nullptr);
  return InsertAt(Sibling->FParent, Sibling->Index(), S, nullptr);
}

// Clears the selection when it is Node or lies anywhere inside Node's subtree; it writes FSelected
// directly, so neither OnChanging nor OnChange runs.
void TTreeNodes::Forget(TTreeNode* Node) {
  if (FOwner == nullptr) return;
  for (TTreeNode* n = FOwner->FSelected; n != nullptr; n = n->FParent)
    if (n == Node) {
      FOwner->FSelected = nullptr;
      break;
    }
}

// A null node or one from another list is ignored; the node is unlinked before deletion frees it
// and its subtree.
void TTreeNodes::Delete(TTreeNode* Node) {
  if (Node == nullptr || Node->FOwner != this) return;
  Forget(Node);
  std::erase(SiblingsOf(Node->FParent), Node);
  TTreeNode* parent = Node->FParent;
  delete Node;
  // A parent left without children cannot stay expanded.
  if (parent != nullptr && parent->FChildren.empty()) parent->FExpanded = false;
  Changed();
}

// The roots are swapped out first, so FRoots is already empty while their nodes are freed;
// scrolling returns to the top.
void TTreeNodes::Clear() {
  if (FOwner != nullptr) FOwner->FSelected = nullptr;
  std::vector<TTreeNode*> roots;
  roots.swap(FRoots);
  for (TTreeNode* n : roots) delete n;
  if (FOwner != nullptr) FOwner->FTopRow = 0;
  Changed();
}

// Updates nest: only the EndUpdate that brings the count back to 0 repaints, and an unmatched
// EndUpdate does nothing.
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

// While an update is open, changes are not repainted; EndUpdate repaints them once.
void TTreeNodes::Changed() {
  if (FUpdateCount == 0 && FOwner != nullptr) FOwner->Invalidate();
}

// ---- TCustomTreeView ----

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner), FNodes(std::make_unique<TTreeNodes>(this)) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
}

// The selection pointer is cleared before the nodes are freed, so nothing still points at a freed
// node.
TCustomTreeView::~TCustomTreeView() {
  FSelected = nullptr;
  FNodes.reset();
}

void TCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  Invalidate();
}

void TCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  Invalidate();
}

void TCustomTreeView::SetShowRoot(bool Value) {
  FShowRoot = Value;
  Invalidate();
}

void TCustomTreeView::SetIndent(Integer Value) {
  // The indent is at least 1 pixel.
  FIndent = std::max(Value, 1);
  Invalidate();
}

// Row height is the height of "Ag" in the control's font plus 2 pixels; the canvas font is reset
// to the control's font as a side effect.
Integer TCustomTreeView::ItemHeight() {
  Canvas()->Font()->Assign(Font());
  return Canvas()->TextHeight("Ag") + 2;
}

// OnChanging may set allow to false to keep the current selection.
bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}

void TCustomTreeView::SetSelected(TTreeNode* Node) {
  // Selecting the current node, or a node of another list, does nothing; OnChanging can veto the
  // rest.
  if (Node == FSelected || (Node != nullptr && Node->FOwner != FNodes.get())) return;
  if (!CanChange(Node)) return;
  FSelected = Node;
  if (Node != nullptr) {
    // Expanding the ancestors runs their handlers, which may delete this node or change the
    // selection.
    Node->MakeVisible();
    // Expanding a parent may have deleted the node (a handler that refills its children).
    if (FSelected != Node) return;
    ScrollInView(Node);
  }
  Invalidate();
  Change(Node);
}

std::vector<TTreeNode*> TCustomTreeView::VisibleNodes() const {
  std::vector<TTreeNode*> out;
  // The shown rows in order are rebuilt on every call, so row lookups cost a walk of the shown
  // nodes.
  for (TTreeNode* n = FNodes->GetFirstNode(); n != nullptr; n = n->GetNextVisible()) out.push_back(n);
  return out;
}

TTreeNode* TCustomTreeView::TopItem() const {
  const auto nodes = VisibleNodes();
  return FTopRow < static_cast<Integer>(nodes.size()) ? nodes[static_cast<size_t>(FTopRow)] : nullptr;
}

// X is unused; the row is FTopRow + Y / h. Example: h = 15, FTopRow = 2, Y = 40 gives row 4.
TTreeNode* TCustomTreeView::GetNodeAt(Integer, Integer Y) const {
  const auto nodes = VisibleNodes();
  const Integer h = const_cast<TCustomTreeView*>(this)->ItemHeight();
  if (Y < 0) return nullptr;
  const Integer row = FTopRow + Y / h;
  return row < static_cast<Integer>(nodes.size()) ? nodes[static_cast<size_t>(row)] : nullptr;
}

// An empty rectangle for a hidden node; rows scrolled above the top get negative coordinates.
TRect TCustomTreeView::NodeRect(const TTreeNode* Node) const {
  const auto nodes = VisibleNodes();
  const auto it = std::find(nodes.begin(), nodes.end(), Node);
  if (it == nodes.end()) return {};
  const Integer h = const_cast<TCustomTreeView*>(this)->ItemHeight();
  const Integer row = static_cast<Integer>(it - nodes.begin()) - FTopRow;
  return {0, row * h, Width(), (row + 1) * h};
}

void TCustomTreeView::ScrollInView(const TTreeNode* Node) {
  const auto nodes = VisibleNodes();
  const auto it = std::find(nodes.begin(), nodes.end(), Node);
  if (it == nodes.end()) return;
  const Integer row = static_cast<Integer>(it - nodes.begin());
  // At least one row fits. Example: Height 97 and row height 15 give 6 rows, so a node at row 10
  // with FTopRow 0 sets FTopRow to 5.
  const Integer rows = std::max(1, Height() / ItemHeight());
  if (row < FTopRow)
    FTopRow = row;
  else if (row >= FTopRow + rows)
    FTopRow = row - rows + 1;
  Invalidate();
}

void TCustomTreeView::FullExpand() {
  // Copies the roots, since expansion handlers may add or delete roots.
  const std::vector<TTreeNode*> roots = FNodes->FRoots;
  for (TTreeNode* n : roots) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  const std::vector<TTreeNode*> roots = FNodes->FRoots;
  for (TTreeNode* n : roots) n->Collapse(true);
  // Collapsing shortens the row list, so the scroll position goes back to the top.
  FTopRow = 0;
  Invalidate();
}

Integer TCustomTreeView::NodeIndent(const TTreeNode* Node) const {
  // Example: FIndent 20 and Level 2 give 42 with ShowRoot and 22 without, since roots then sit one
  // level further left.
  return (Node->Level() - (FShowRoot ? 0 : 1)) * FIndent + 2;
}

void TCustomTreeView::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(ClientRect());
  const Integer h = ItemHeight();
  const auto nodes = VisibleNodes();
  const TRect inner{1, 1, Width() - 1, Height() - 1};
  c->SetClipRect(inner);
  for (Integer row = FTopRow; row < static_cast<Integer>(nodes.size()); ++row) {
    const TTreeNode* n = nodes[static_cast<size_t>(row)];
    const Integer y = (row - FTopRow) * h;
    // Rows below the control's bottom are not drawn.
    if (y > Height()) break;
    const Integer x = NodeIndent(n);
    const Integer cy = y + h / 2;
    // Without ShowRoot, root nodes get neither button nor connector lines.
    const bool button = n->HasChildren() && (FShowRoot || n->Parent() != nullptr);
    if (FShowLines && (FShowRoot || n->Parent() != nullptr)) {
      c->Pen()->SetColor(clGray);
      c->MoveTo(x + FIndent / 2, cy);
      c->LineTo(x + FIndent, cy);
      c->MoveTo(x + FIndent / 2, y);
      // The vertical line runs through the whole row when a next sibling follows, else it stops at
      // the centre, forming an elbow.
      c->LineTo(x + FIndent / 2, n->getNextSibling() != nullptr ? y + h : cy);
    }
    if (FShowButtons && button) {
      // A small box with "+" (collapsed) or "-" (expanded).
      const Integer bx = x + FIndent / 2 - 4, by = cy - 4;
      c->Brush()->SetColor(clWindow);
      c->Pen()->SetColor(clGray);
      c->Rectangle(bx, by, bx + 9, by + 9);
      c->Pen()->SetColor(clBlack);
      c->MoveTo(bx + 2, cy);
      c->LineTo(bx + 7, cy);
      if (!n->Expanded()) {
        c->MoveTo(bx + 4, by + 2);
        c->LineTo(bx + 4, by + 7);
      }
    }
    const Integer tx = x + FIndent + 2;
    c->Font()->Assign(Font());
    const bool selected = n == FSelected;
    if (selected) {
      // The selected row shows the highlight colour only while focused, else the button face
      // colour.
      c->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
      if (Focused()) c->Font()->SetColor(clHighlightText);
      c->Brush()->SetStyle(bsSolid);
      c->FillRect({tx - 1, y, tx + c->TextWidth(n->Text()) + 2, y + h});
    }
    c->Brush()->SetStyle(bsClear);
    c->TextOut(tx, y + 1, n->Text());
  }
  c->ResetClipRect();
}

void TCustomTreeView::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Asks for arrow keys and characters, so dialog navigation does not take them from the tree.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  // The base handler runs first; if it zeroes Key, the switch reaches default and returns.
  TCustomControl::KeyDown(Key, Shift);
  TTreeNode* s = FSelected;
  const auto nodes = VisibleNodes();
  switch (Key) {
    case VK_UP:
      if (s == nullptr)
        SetSelected(FNodes->GetFirstNode());
      else if (TTreeNode* p = s->GetPrevVisible())
        SetSelected(p);
      break;
    case VK_DOWN:
      if (s == nullptr)
        SetSelected(FNodes->GetFirstNode());
      else if (TTreeNode* n = s->GetNextVisible())
        SetSelected(n);
      break;
    case VK_HOME:
      if (!nodes.empty()) SetSelected(nodes.front());
      break;
    case VK_END:
      if (!nodes.empty()) SetSelected(nodes.back());
      break;
    case VK_RIGHT:
      if (s == nullptr) break;
      if (!s->Expanded() && s->HasChildren())
        s->Expand(false);
      else if (s->Expanded() && s->getFirstChild() != nullptr)
        SetSelected(s->getFirstChild());
      break;
    case VK_LEFT:
      if (s == nullptr) break;
      if (s->Expanded())
        s->Collapse(false);
      else if (s->Parent() != nullptr)
        SetSelected(s->Parent());
      break;
    case VK_ADD:
      if (s != nullptr) s->Expand(false);
      break;
    case VK_SUBTRACT:
      if (s != nullptr) s->Collapse(false);
      break;
    default:
      return;
  }
  // Keys the tree used are zeroed so they go no further.
  Key = 0;
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    if (TTreeNode* n = GetNodeAt(X, Y)) {
      const Integer x = NodeIndent(n);
      const bool onButton =
          FShowButtons && n->HasChildren() && (FShowRoot || n->Parent() != nullptr) && X >= x && X < x + FIndent;
      // A click on the button column or a double click toggles expansion instead of selecting.
      if (onButton || Shift.Contains(ssDouble)) {
        if (n->Expanded())
          n->Collapse(false);
        else
          n->Expand(false);
      } else {
        SetSelected(n);
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomTreeView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const Integer rows = std::max(1, Height() / ItemHeight());
  const Integer last = std::max(0, static_cast<Integer>(VisibleNodes().size()) - rows);
  // Each wheel notch scrolls 3 rows: Delta 120 moves up 3 rows, -240 down 6, clamped so the last
  // page stays full.
  FTopRow = std::clamp(FTopRow - 3 * WheelDelta / WHEEL_DELTA, 0, last);
  Invalidate();
  return true;
}

void TCustomTreeView::DoEnter() {
  // Repaints because the selection's colours depend on focus.
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomTreeView::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

}  // namespace plat
