// The platform's base classes: objects, persistent objects with Assign, components with
// owners and free notifications, and string lists.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  // The dynamic class's name, for messages. A class that wants its own name in messages
  // overrides it with a literal.
  virtual String ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
 public:
  String ClassName() const override { return "TPersistent"; }

  // Copies Source into this object. The base hands the job to Source->AssignTo(this); a
  // class that knows Source overrides Assign and calls the base for any other source.
  // Raises EConvertError ("Cannot assign a <source> to a <dest>", or "a nil") when
  // neither side knows the other.
  virtual void Assign(TPersistent* Source);

 protected:
  // Copies this object into Dest. The base raises EConvertError naming both classes.
  virtual void AssignTo(TPersistent* Dest);
  // Raises the EConvertError for an assignment from Source (nullptr names "nil").
  [[noreturn]] void AssignError(TPersistent* Source) const;
};

enum TOperation { opInsert, opRemove };

// What a component is going through: being read (its properties are applied by
// LoadComponent and Loaded has not run yet), or being designed (placed on a form in a
// designer rather than running).
enum TComponentStateItem { csLoading, csDesigning };
using TComponentState = Set<TComponentStateItem>;

class TComponent;
// In place of form streaming: marks Component and every component it owns (at any depth)
// as loading, runs ApplyProperties (which sets their stored property values), then lifts
// the mark and calls Loaded on each, Component first and the owned ones in creation
// order. When ApplyProperties raises, the mark is lifted without Loaded and the exception
// passes on.
void LoadComponent(TComponent* Component, const std::function<void()>& ApplyProperties);

class TComponent : public TPersistent {
 public:
  // Registers with AOwner, which then frees this component in its own destructor.
  explicit TComponent(TComponent* AOwner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Notifies every component linked by FreeNotification, frees the owned components
  // (last created first) and leaves the owner.
  ~TComponent() override;

  String ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  // The owned component at Index (0-based); raises EListError when out of bounds.
  TComponent* Components(Integer Index) const;
  // Position of this component in its owner's list, -1 without an owner.
  Integer ComponentIndex() const;

  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  Integer Tag() const { return FTag; }
  void SetTag(Integer Value) { FTag = Value; }

  // The owned component of that name (case-blind, A-Z only), or nullptr; an empty name
  // finds nothing.
  TComponent* FindComponent(const String& AName) const;

  // Adopts AComponent (leaving its previous owner) and notifies with opInsert. Ignored for
  // this component itself and for any of its owners, which would make an ownership cycle.
  void InsertComponent(TComponent* AComponent);
  // Releases AComponent without freeing it; notifies with opRemove.
  void RemoveComponent(TComponent* AComponent);

  // Asks that AComponent's destruction be reported to this component through
  // Notification(AComponent, opRemove), and this one's to AComponent, wherever the two
  // live. Linking twice is harmless.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // True once the destructor of this component has started.
  bool Destroying() const { return FDestroying; }

  TComponentState ComponentState() const { return FComponentState; }
  // Marks this component and the ones it owns as designed (or running again). A component
  // inserted into a designed owner becomes designed itself, so a component created with
  // such an owner already sees csDesigning in its constructor.
  void SetDesigning(bool Value);

 protected:
  // Called by LoadComponent once every stored property is set; the base lifts csLoading.
  // Overrides that check or combine property values call the base first.
  virtual void Loaded();

  // Told when a component is inserted into or removed from this one's owner tree, or when
  // a component linked by FreeNotification is freed. Overrides forget their references to
  // AComponent on opRemove and call the base, which passes the news to the owned
  // components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  QEL_HIDDEN void Unlink(TComponent* AComponent);
  friend void LoadComponent(TComponent* Component, const std::function<void()>& ApplyProperties);

  TComponent* FOwner = nullptr;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  String FName;
  Integer FTag = 0;
  bool FDestroying = false;
};

class TStream;

// An ordered list of text lines, each with an optional TObject pointer (not owned).
// Subclasses keep the lines; the base gives everything that can be said through Get,
// Put, Insert, Delete and Count. Indexes are 0-based.
class TStrings : public TPersistent {
 public:
  String ClassName() const override { return "TStrings"; }

  virtual Integer Count() const = 0;
  // Line Index; raises EListError "List index out of bounds (Index)" outside 0..Count-1.
  String Strings(Integer Index) const { return Get(Index); }
  void SetStrings(Integer Index, const String& S) { Put(Index, S); }
  TObject* Objects(Integer Index) const { return GetObject(Index); }
  void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }

  // Appends S (a sorted list puts it in its place); returns its index.
  virtual Integer Add(const String& S);
  virtual Integer AddObject(const String& S, TObject* AObject);
  // Appends every line (and its object) of Strings; a list added to itself doubles.
  void AddStrings(const TStrings* Strings);
  // Inserts S before line Index (Index = Count appends).
  virtual void Insert(Integer Index, const String& S) = 0;
  void InsertObject(Integer Index, const String& S, TObject* AObject);
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;

  // Index of the first line equal to S without regard to case (A-Z), -1 when none.
  virtual Integer IndexOf(const String& S) const;
  Integer IndexOfObject(TObject* AObject) const;

  // "name=value" lines: the name part of line Index (empty when it holds no "="), the
  // value of the first line whose name equals Name (case-blind; empty when none), and
  // its writer, which replaces that line, appends "Name=Value", or deletes the line
  // when Value is empty.
  String Names(Integer Index) const;
  String Values(const String& Name) const;
  void SetValues(const String& Name, const String& Value);
  Integer IndexOfName(const String& Name) const;

  // All lines, each followed by "\n".
  String Text() const;
  // Replaces the lines by those of Value, split at "\r\n", "\n" or "\r"; a line break at
  // the very end starts no further line.
  void SetText(const String& Value);

  // Reads lines from the stream's position to its end, byte for byte.
  void LoadFromStream(TStream* Stream);
  // Writes Text() at the stream's position.
  void SaveToStream(TStream* Stream) const;
  // Raise EFOpenError / EFCreateError when the file cannot be opened or made.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

  // Nested brackets around bulk changes: change events wait for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }

  // Copies the lines and objects of another string list; other sources as TPersistent.
  void Assign(TPersistent* Source) override;

 protected:
  virtual String Get(Integer Index) const = 0;
  virtual void Put(Integer Index, const String& S);
  virtual TObject* GetObject(Integer Index) const;
  virtual void PutObject(Integer Index, TObject* AObject);
  // Called with true at the outermost BeginUpdate and false at the outermost EndUpdate.
  virtual void SetUpdateState(bool Updating);
  // Raises the EListError of an index outside the list.
  [[noreturn]] static void IndexError(Integer Index);

 private:
  Integer FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// Ordering of two lines for CustomSort: negative when line Index1 goes first.
using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

// The string list that keeps its lines itself; optionally sorted (case-blind, A-Z), then
// with a rule for duplicates.
class TStringList : public TStrings {
 public:
  String ClassName() const override { return "TStringList"; }

  Integer Count() const override { return static_cast<Integer>(FList.size()); }
  // On a sorted list, S goes to its place: after equal lines with dupAccept; an equal
  // line already there gives its index (dupIgnore) or raises EListError "String list
  // does not allow duplicates" (dupError).
  Integer Add(const String& S) override;
  // As Add; an ignored duplicate keeps its own object.
  Integer AddObject(const String& S, TObject* AObject) override;
  // Raises EListError "Operation not allowed on sorted list" on a sorted list.
  void Insert(Integer Index, const String& S) override;
  void Delete(Integer Index) override;
  void Clear() override;
  Integer IndexOf(const String& S) const override;

  // Binary search of a sorted list: true when S is there, Index the first such line;
  // otherwise Index is where S would go. On an unsorted list the answer is meaningless.
  bool Find(const String& S, Integer& Index) const;
  // Sorts case-blind (A-Z); equal lines keep their order. A sorted list is left alone.
  virtual void Sort();
  // Sorts by Compare; equal lines keep their order. A sorted list is left alone.
  virtual void CustomSort(const TStringListSortCompare& Compare);
  // Swaps two lines with their objects; keeping a sorted list in order is the caller's duty.
  void Exchange(Integer Index1, Integer Index2);

  bool Sorted() const { return FSorted; }
  // Switching it on sorts the list.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  // Fired after each change, unless inside BeginUpdate/EndUpdate; once at the end of it.
  TNotifyEvent OnChange;

 protected:
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  TObject* GetObject(Integer Index) const override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  void Changed();

 private:
  struct TStringItem {
    String FString;
    TObject* FObject = nullptr;
  };
  QEL_HIDDEN void CheckIndex(Integer Index) const;
  QEL_HIDDEN void InsertItem(Integer Index, const String& S, TObject* AObject);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace plat

QEL_API_END
