/*
 * Implements the base classes declared in plat_classes.h. TPersistent::Assign hands the copy to
 * the source's AssignTo and ends in EConvertError when neither side knows the other. TComponent
 * keeps two pointer lists: owned children, and two-way free-notification links. Every insertion,
 * removal and destruction passes through Notification, so each side drops its pointers. TStrings
 * builds all list work on a subclass's Get, Put, Insert, Delete and Count. TStringList keeps the
 * lines in a vector, holds them in order when sorted, and fires OnChange through Changed, which
 * BeginUpdate/EndUpdate hold back.
 */
#include "platform/plat_classes.h"

#include "platform/plat_streams.h"
#include "platform/plat_sysutils.h"

#include <algorithm>
#include <string>

namespace plat {

// ---- TPersistent ----

void TPersistent::Assign(TPersistent* Source) {
  // AssignError never returns, so a null Source raises "Cannot assign a nil to a <this class>"
  // before it is dereferenced.
  if (Source == nullptr) AssignError(nullptr);
  Source->AssignTo(this);
}

// Reached when Source's class has no override for this destination, so the error names Source
// (this) as the source and Dest as the destination.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) const {
  String sourceName = Source != nullptr ? Source->ClassName() : String("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// ---- TComponent ----

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Tell the linked components first, so they drop their pointers while this one is whole.
  while (!FFreeNotifies.empty()) {
    // Popping before notifying keeps the loop finite even if the other component's Notification
    // edits this list.
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& back = other->FFreeNotifies;
    // The link is two-way, so the other side's pointer back to this component must go too.
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
  }
  // Each child leaves this list in its own destructor, so the last one is always at the back.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    delete child;
    // If the child's destructor did not take itself off the list, this pop stops the loop from
    // deleting it a second time.
    if (!FComponents.empty() && FComponents.back() == child) FComponents.pop_back();
  }
  // Runs last, so the owner's Notification still finds this component in its list.
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<size_t>(Index)];
}

Integer TComponent::ComponentIndex() const {
  // A linear search of the owner's list, so the cost grows with the number of siblings.
  if (FOwner == nullptr) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

TComponent* TComponent::FindComponent(const String& AName) const {
  if (AName.empty()) return nullptr;
  // Only direct children are searched, not the components they own.
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // A component already owned here is not added a second time.
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  // A component that owned itself, directly or through its owners, would be freed twice.
  for (const TComponent* up = this; up != nullptr; up = up->FOwner)
    if (up == AComponent) return;
  // Leaving the previous owner first notifies that owner with opRemove.
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  // A child placed in a designed owner becomes designed along with everything it owns.
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  // Recurses over the whole owned tree.
  for (TComponent* c : FComponents) c->SetDesigning(Value);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

namespace {
void CollectTree(TComponent* c, std::vector<TComponent*>& out) {
  out.push_back(c);
  // Preorder: the parent comes before its children, and children come in the order they were
  // inserted.
  for (Integer i = 0; i < c->ComponentCount(); ++i) CollectTree(c->Components(i), out);
}
}  // namespace

void LoadComponent(TComponent* Component, const std::function<void()>& ApplyProperties) {
  if (Component == nullptr) return;
  std::vector<TComponent*> tree;
  CollectTree(Component, tree);
  for (TComponent* c : tree) c->FComponentState.Include(csLoading);
  try {
    if (ApplyProperties) ApplyProperties();
  } catch (...) {
    // The mark is lifted on the tree as collected before ApplyProperties, and Loaded is not
    // called.
    for (TComponent* c : tree) c->FComponentState.Exclude(csLoading);
    throw;
  }
  // Taken again: the properties may have created or freed owned components.
  tree.clear();
  CollectTree(Component, tree);
  // Each Loaded runs while components later in the tree still carry csLoading, so an override may
  // see siblings that are still loading.
  for (TComponent* c : tree) c->Loaded();
  // Clears csLoading on any component whose Loaded override did not call the base.
  for (TComponent* c : tree) c->FComponentState.Exclude(csLoading);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  // Notified while AComponent is still in the list, so it and its siblings hear of its removal.
  Notification(AComponent, opRemove);
  // Searched from the back: the owner's destructor frees the last child first.
  auto rit = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  // std::next(rit).base() is the forward iterator to the same element the reverse iterator points
  // at.
  if (rit != FComponents.rend()) FComponents.erase(std::next(rit).base());
  AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& back = AComponent->FFreeNotifies;
  if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  Unlink(AComponent);
  AComponent->Unlink(this);
}

void TComponent::Unlink(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Any free-notification link with a component that is leaving is dropped in both directions.
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // Backwards, because a child may free a sibling (or itself) in its Notification.
  for (size_t i = FComponents.size(); i-- > 0;) {
    // Skips slots that disappeared when an earlier Notification freed children.
    if (i >= FComponents.size()) continue;
    FComponents[i]->Notification(AComponent, Operation);
  }
}

// ---- TStrings ----

void TStrings::IndexError(Integer Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

Integer TStrings::Add(const String& S) {
  // Inserting at Count appends, so the index returned is the old Count.
  Integer index = Count();
  Insert(index, S);
  return index;
}

Integer TStrings::AddObject(const String& S, TObject* AObject) {
  Integer index = Add(S);
  // Uses the index Add returned, which on a sorted subclass may differ from the end.
  PutObject(index, AObject);
  return index;
}

void TStrings::AddStrings(const TStrings* Strings) {
  BeginUpdate();
  try {
    // The count is taken once, so that a list added to itself doubles instead of growing for ever.
    const Integer count = Strings->Count();
    for (Integer i = 0; i < count; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    // EndUpdate runs even on failure, so the update count stays balanced.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Put(Integer Index, const String& S) {
  TObject* object = GetObject(Index);
  // The bracket folds the delete and the re-insert into one change notification.
  BeginUpdate();
  Delete(Index);
  InsertObject(Index, S, object);
  EndUpdate();
}

TObject* TStrings::GetObject(Integer) const { return nullptr; }

void TStrings::PutObject(Integer, TObject*) {}

void TStrings::SetUpdateState(bool) {}

Integer TStrings::IndexOf(const String& S) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareText(Get(i), S) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

String TStrings::Names(Integer Index) const {
  String s = Get(Index);
  size_t p = s.find('=');
  // Only the first '=' counts: "a=b=c" has name "a".
  return p == String::npos ? String() : s.substr(0, p);
}

Integer TStrings::IndexOfName(const String& Name) const {
  for (Integer i = 0; i < Count(); ++i) {
    String s = Get(i);
    size_t p = s.find('=');
    // A line with no '=' has no name, so it never matches, not even an empty Name.
    if (p != String::npos && CompareText(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

String TStrings::Values(const String& Name) const {
  Integer i = IndexOfName(Name);
  if (i < 0) return String();
  String s = Get(i);
  // IndexOfName only matches lines that hold '=', so find does not fail here; "a=b=c" gives "b=c".
  return s.substr(s.find('=') + 1);
}

void TStrings::SetValues(const String& Name, const String& Value) {
  Integer i = IndexOfName(Name);
  // An empty Value deletes the line: SetValues("x", "") removes "x=1", and does nothing if no such
  // line exists.
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(Name + "=" + Value);
  } else {
    Put(i, Name + "=" + Value);
  }
}

String TStrings::Text() const {
  String result;
  for (Integer i = 0; i < Count(); ++i) {
    result += Get(i);
    // Every line ends in '\n': lines "a" and "b" give "a\nb\n", and an empty list gives an empty
    // string.
    result += '\n';
  }
  return result;
}

void TStrings::SetText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t start = 0, n = Value.size();
    while (start < n) {
      size_t end = Value.find_first_of("\r\n", start);
      if (end == String::npos) {
        Add(Value.substr(start));
        break;
      }
      Add(Value.substr(start, end - start));
      start = end + 1;
      // A '\r' directly followed by '\n' is one break: "a\r\nb\n\nc" gives "a", "b", "" and "c".
      if (Value[end] == '\r' && start < n && Value[start] == '\n') ++start;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::LoadFromStream(TStream* Stream) {
  Int64 count = Stream->Size() - Stream->Position();
  // A position past the end gives a negative count, which is clamped to an empty text.
  String text(static_cast<size_t>(std::max<Int64>(count, 0)), '\0');
  // The text is cut to the number of bytes actually read.
  if (!text.empty()) text.resize(static_cast<size_t>(Stream->Read(text.data(), count)));
  SetText(text);
}

void TStrings::SaveToStream(TStream* Stream) const {
  String text = Text();
  Stream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::SaveToFile(const String& FileName) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
  // Reached only after SaveToStream has written the whole text.
  stream.Commit();
}

void TStrings::BeginUpdate() {
  // Only the outermost BeginUpdate tells the subclass.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    // Assigning a list to itself would Clear the source before copying it.
    if (source == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(source);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TStringList ----

void TStringList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

void TStringList::Changed() {
  // Inside an update bracket nothing fires; SetUpdateState(false) sends the one event at the end.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (!Updating) Changed();
}

void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
  // No bounds check here: callers check Index, or pass a position from Count or Find.
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

Integer TStringList::Add(const String& S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(const String& S, TObject* AObject) {
  if (!FSorted) {
    InsertItem(Count(), S, AObject);
    // A list that is not sorted appends, so the new line is the last.
    return Count() - 1;
  }
  Integer index;
  // Find puts index at the first equal line, or at the insertion point when there is none.
  if (Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EListError("String list does not allow duplicates");
    while (index < Count() && CompareText(FList[static_cast<size_t>(index)].FString, S) == 0) ++index;
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Insert(Integer Index, const String& S) {
  // Inserting at a caller's chosen index could break the order.
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) IndexError(Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no OnChange.
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

Integer TStringList::IndexOf(const String& S) const {
  // A sorted list uses binary search; it returns the first equal line, like the linear scan.
  if (!FSorted) return TStrings::IndexOf(S);
  Integer index;
  return Find(S, index) ? index : -1;
}

bool TStringList::Find(const String& S, Integer& Index) const {
  auto it = std::lower_bound(FList.begin(), FList.end(), S,
                             [](const TStringItem& item, const String& s) { return CompareText(item.FString, s) < 0; });
  Index = static_cast<Integer>(it - FList.begin());
  return it != FList.end() && CompareText(it->FString, S) == 0;
}

void TStringList::Sort() {
  // A sorted list is already in order.
  if (FSorted) return;
  std::stable_sort(FList.begin(), FList.end(),
                   [](const TStringItem& a, const TStringItem& b) { return CompareText(a.FString, b.FString) < 0; });
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FSorted) return;
  // The comparison speaks in indexes of this list, so sort a permutation and apply it.
  std::vector<Integer> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i);
  // The list is not touched until the sort ends, so Compare always sees the original indexes.
  std::stable_sort(order.begin(), order.end(), [&](Integer a, Integer b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (Integer i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList = std::move(sorted);
  Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sort runs before FSorted is set, because Sort does nothing once FSorted is true.
  if (Value) Sort();
  FSorted = Value;
}

String TStringList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(Integer Index, const String& S) {
  // A new string could break the order of a sorted list.
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

TObject* TStringList::GetObject(Integer Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FObject = AObject;
  Changed();
}

}  // namespace plat
