/*
 * Checks the platform classes with GoogleTest: component ownership and free notifications, the
 * Assign/AssignTo dispatch of persistent objects, and the string list's splitting, sorting,
 * name-value pairs, change events and file and stream input and output. TProbe logs its own
 * destruction into a shared vector and records every notification, so tests can see in what order
 * an owner frees its children and which removals reach whom. TPair and TOther give Assign one type
 * it knows and one it does not. Lines turns any string list into a vector, so whole lists compare
 * in one check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_streams.h"

using namespace plat;

namespace {

// Records its own destruction and every notification it receives.
class TProbe : public TComponent {
 public:
  // A null log turns recording off; InsertRemoveAndMoveBetweenOwners passes one.
  TProbe(TComponent* AOwner, std::string name, std::vector<std::string>* log) : TComponent(AOwner), FLog(log) {
    SetName(name);
  }
  ~TProbe() override {
    // The entry is logged before FVictim is deleted and before the base destructor frees the
    // children, so the probe's own line always comes ahead of theirs.
    if (FLog) FLog->push_back("free " + Name());
    delete FVictim;  // a component that frees a sibling in its destructor
  }
  String ClassName() const override { return "TProbe"; }

  // Set by the tests and cleared on an opRemove for it, so a null here shows that the removal
  // notice arrived.
  TComponent* FRef = nullptr;
  TComponent* FVictim = nullptr;
  // Every notification in arrival order, including the opInsert for its own new children.
  std::vector<std::pair<TComponent*, TOperation>> FSeen;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    FSeen.emplace_back(AComponent, Operation);
    // Clearing FVictim when it is removed stops the destructor from deleting a sibling that is
    // already gone.
    if (Operation == opRemove && AComponent == FRef) FRef = nullptr;
    if (Operation == opRemove && AComponent == FVictim) FVictim = nullptr;
    TComponent::Notification(AComponent, Operation);
  }

 private:
  std::vector<std::string>* FLog;
};

class TPair : public TPersistent {
 public:
  String ClassName() const override { return "TPair"; }
  int A = 0, B = 0;
  // Only a TPair source is copied here; anything else goes to the base, which in AssignRules
  // either reaches the source's AssignTo or throws EConvertError naming both classes, or "nil" for
  // a null source.
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TPair*>(Source)) {
      A = p->A;
      B = p->B;
      return;
    }
    TPersistent::Assign(Source);
  }

 protected:
  // A pair knows how to copy itself into a string list, not the other way round.
  void AssignTo(TPersistent* Dest) override {
    if (auto* list = dynamic_cast<TStrings*>(Dest)) {
      // The list is cleared first, so it ends with exactly two lines: A, then B.
      list->Clear();
      list->Add(std::to_string(A));
      list->Add(std::to_string(B));
      return;
    }
    // Any other destination falls to the base, which throws, as the TOther case in AssignRules
    // shows.
    TPersistent::AssignTo(Dest);
  }
};

class TOther : public TPersistent {
 public:
  String ClassName() const override { return "TOther"; }
};

std::vector<String> Lines(const TStrings& s) {
  std::vector<String> r;
  for (Integer i = 0; i < s.Count(); ++i) r.push_back(s.Strings(i));
  return r;
}

}  // namespace

// The owner logs itself first, then frees b before a (last created first), and a frees a1 as it
// goes, giving owner, b, a, a1.
TEST(Component, OwnerFreesChildrenLastCreatedFirst) {
  std::vector<std::string> log;
  auto* owner = new TProbe(nullptr, "owner", &log);
  auto* a = new TProbe(owner, "a", &log);
  new TProbe(owner, "b", &log);
  new TProbe(a, "a1", &log);  // grandchild goes with its own owner
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(a->Owner(), owner);
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free b", "free a", "free a1"}));
}

// Deleting b takes it out of the owner, moves c from index 2 to 1, and tells the other children;
// the lookup for "B" is case-blind, so it would find b if b were still there.
TEST(Component, ChildFreedFirstLeavesOwnerAndSiblingsHear) {
  std::vector<std::string> log;
  TProbe owner(nullptr, "owner", &log);
  auto* a = new TProbe(&owner, "a", &log);
  auto* b = new TProbe(&owner, "b", &log);
  auto* c = new TProbe(&owner, "c", &log);
  a->FRef = b;
  delete b;
  EXPECT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(owner.Components(1), c);
  EXPECT_EQ(c->ComponentIndex(), 1);
  EXPECT_EQ(a->FRef, nullptr) << "the owner passes the removal to the other children";
  EXPECT_EQ(owner.FindComponent("B"), nullptr);
}

// The owner frees last, then killer, whose destructor deletes victim; victim appears only once in
// the log, so the owner does not free it a second time.
TEST(Component, ChildThatFreesASiblingInItsDestructor) {
  std::vector<std::string> log;
  {
    TProbe owner(nullptr, "owner", &log);
    auto* victim = new TProbe(&owner, "victim", &log);
    auto* killer = new TProbe(&owner, "killer", &log);
    new TProbe(&owner, "last", &log);
    killer->FVictim = victim;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free last", "free killer", "free victim"}));
}

TEST(Component, FreeNotificationAcrossOwnersBothWays) {
  std::vector<std::string> log;
  auto* holder = new TProbe(nullptr, "holder", &log);
  auto* target = new TProbe(nullptr, "target", &log);
  holder->FRef = target;
  holder->FreeNotification(target);
  // The second registration adds no second link: FSeen shows exactly one notice.
  holder->FreeNotification(target);  // twice is harmless
  delete target;
  EXPECT_EQ(holder->FRef, nullptr);
  ASSERT_EQ(holder->FSeen.size(), 1u);
  EXPECT_EQ(holder->FSeen[0].second, opRemove);

  // The link is two-way: freeing the holder first must leave no dangling entry behind.
  auto* other = new TProbe(nullptr, "other", &log);
  // Holder dies first here, so it must drop itself from other's list, or other's destructor would
  // notify a freed object.
  holder->FreeNotification(other);
  delete holder;
  delete other;  // AddressSanitizer would report a use of the freed holder here

  auto* x = new TProbe(nullptr, "x", &log);
  auto* y = new TProbe(nullptr, "y", &log);
  x->FRef = y;
  x->FreeNotification(y);
  x->RemoveFreeNotification(y);
  delete y;
  // FRef still holds y's stale address; the check only compares it and never dereferences it.
  EXPECT_EQ(x->FRef, y) << "no notice after RemoveFreeNotification";
  delete x;
}

TEST(Component, InsertRemoveAndMoveBetweenOwners) {
  TProbe first(nullptr, "first", nullptr);
  TProbe second(nullptr, "second", nullptr);
  auto* child = new TProbe(&first, "Child", nullptr);
  EXPECT_EQ(first.FSeen.back(), std::make_pair(static_cast<TComponent*>(child), opInsert));
  // FindComponent ignores case, and an empty name matches nothing.
  EXPECT_EQ(first.FindComponent("cHILD"), child);
  EXPECT_EQ(first.FindComponent(""), nullptr);

  // Moving the child sends opRemove to the old owner and leaves first with no children.
  second.InsertComponent(child);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(first.FSeen.back(), std::make_pair(static_cast<TComponent*>(child), opRemove));
  EXPECT_EQ(child->Owner(), &second);

  // ownership cycles are refused: each would free a component twice
  child->InsertComponent(child);
  // Each of these three calls would make a component own itself or one of its owners; none of them
  // changes any owner, and child keeps only grandchild.
  child->InsertComponent(&second);
  auto* grandchild = new TProbe(child, "grandchild", nullptr);
  grandchild->InsertComponent(&second);
  EXPECT_EQ(child->Owner(), &second);
  EXPECT_EQ(second.Owner(), nullptr);
  EXPECT_EQ(child->ComponentCount(), 1);

  // After RemoveComponent the child is unowned with index -1, so deleting it later leaves second
  // untouched.
  second.RemoveComponent(child);
  EXPECT_EQ(child->Owner(), nullptr);
  EXPECT_EQ(child->ComponentIndex(), -1);
  delete child;
  EXPECT_EQ(second.ComponentCount(), 0);
}

TEST(Component, IndexOutOfBounds) {
  TComponent owner;
  new TComponent(&owner);
  EXPECT_NO_THROW(owner.Components(0));
  // With one child, -1 and 1 lie just outside 0..0; the message carries the bad index.
  for (Integer bad : {-1, 1}) {
    try {
      owner.Components(bad);
      FAIL() << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
}

TEST(Persistent, AssignRules) {
  TPair p, q;
  q.A = 3;
  q.B = 4;
  p.Assign(&q);
  EXPECT_EQ(p.A, 3);
  EXPECT_EQ(p.B, 4);

  TStringList list;
  // TStringList does not know TPair, so the call ends in q's AssignTo.
  list.Assign(&q);  // reached through the source's AssignTo
  EXPECT_EQ(Lines(list), (std::vector<String>{"3", "4"}));

  TOther other;
  struct Case {
    TPersistent* dest;
    TPersistent* source;
    const char* message;
  } cases[] = {
      {&p, &other, "Cannot assign a TOther to a TPair"},
      {&other, &p, "Cannot assign a TPair to a TOther"},
      {&p, nullptr, "Cannot assign a nil to a TPair"},
      {&list, &other, "Cannot assign a TOther to a TStringList"},
  };
  for (const Case& c : cases) {
    try {
      c.dest->Assign(c.source);
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// CR, LF and CRLF each end a line; a final line end adds no empty line, and LF followed by CR
// counts as two ends.
TEST(StringList, TextSplitsEveryLineEnd) {
  struct Case {
    String text;
    std::vector<String> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\r\n\r", {"", "", ""}},
      {"x\n\ry", {"x", "", "y"}},  // LF then CR is two line ends
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  list.SetText("one\r\ntwo");
  // Text ends every line with a single LF, the last line included.
  EXPECT_EQ(list.Text(), "one\ntwo\n");
}

TEST(StringList, IndexErrorsAndObjects) {
  TStringList list;
  TComponent tag;
  list.AddObject("a", &tag);
  list.Insert(0, "b");
  // Inserting at Count appends; one past Count fails, as Insert(3) on two lines does below.
  list.Insert(2, "c");
  EXPECT_EQ(Lines(list), (std::vector<String>{"b", "a", "c"}));
  EXPECT_EQ(list.Objects(1), &tag);
  EXPECT_EQ(list.IndexOfObject(&tag), 1);
  // IndexOf ignores case.
  EXPECT_EQ(list.IndexOf("A"), 1);
  list.Delete(0);
  EXPECT_EQ(list.Objects(0), &tag);

  auto expectIndexError = [](auto&& call, Integer index) {
    try {
      call();
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  };
  expectIndexError([&] { list.Strings(2); }, 2);
  expectIndexError([&] { list.Strings(-1); }, -1);
  expectIndexError([&] { list.Delete(5); }, 5);
  expectIndexError([&] { list.Insert(3, "x"); }, 3);
  expectIndexError([&] { list.SetObjects(2, nullptr); }, 2);
}

// "B" equals "b" when compared case-blind. With dupIgnore nothing is added and the existing index
// 1 comes back; with dupAccept the new line goes after its equal at 2; with dupError the add
// throws.
TEST(StringList, SortedWithDuplicates) {
  struct Case {
    TDuplicates dup;
    std::vector<String> lines;
    bool raises;
  } cases[] = {
      {dupIgnore, {"apple", "b", "Cherry"}, false},
      {dupAccept, {"apple", "b", "B", "Cherry"}, false},
      {dupError, {}, true},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.dup);
    TComponent first, second;
    list.AddObject("b", &first);
    list.Add("Cherry");
    list.Add("apple");
    if (c.raises) {
      EXPECT_THROW(list.AddObject("B", &second), EListError);
      continue;
    }
    Integer at = list.AddObject("B", &second);
    EXPECT_EQ(Lines(list), c.lines) << c.dup;
    EXPECT_EQ(list.Objects(1), &first) << "the line already there keeps its object";
    EXPECT_EQ(at, c.dup == dupIgnore ? 1 : 2);
  }

  TStringList list;
  list.SetText("delta\nAlpha\ncharlie\nbravo");
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<String>{"Alpha", "bravo", "charlie", "delta"}));
  Integer index = -1;
  // Find matches case-blind; on a miss it returns the insertion point, so "c" gives 2 (before
  // "charlie") and "zulu" gives 4, the count.
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find("zulu", index));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(list.IndexOf("BRAVO"), 1);
  // A sorted list refuses to place or replace lines at a given index, since either could break the
  // order.
  EXPECT_THROW(list.Insert(0, "x"), EListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EListError);
}

TEST(StringList, SortOrderAndCustomSort) {
  TStringList list;
  TComponent o1, o2, o3;
  // Case-blind on A-Z only: "_" (95) sorts after the letters folded to upper case.
  list.AddObject("b_", &o1);
  list.AddObject("_a", &o2);
  list.AddObject("B", &o3);
  list.Add("ba");
  list.Sort();
  // "B" comes before "ba" as a prefix; "ba" folds to "BA", and 'A' (65) sorts before '_'; "_a"
  // sorts last. Each object moves with its line.
  EXPECT_EQ(Lines(list), (std::vector<String>{"B", "ba", "b_", "_a"}));
  EXPECT_EQ(list.Objects(0), &o3);

  list.CustomSort([](TStringList* l, Integer i, Integer j) {
    // The result is negative when line i is longer, so longer lines sort first; ties keep their
    // order, which shows the sort is stable.
    return static_cast<Integer>(l->Strings(j).size()) - static_cast<Integer>(l->Strings(i).size());
  });
  EXPECT_EQ(Lines(list), (std::vector<String>{"ba", "b_", "_a", "B"})) << "longest first, ties in order";
  EXPECT_EQ(list.Objects(1), &o1);
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  list.SetText("Width=10\nnoequals\nheight=a=b\nwidth=99");
  // A name is the text before the first '='; a line without '=' has an empty name.
  EXPECT_EQ(list.Names(0), "Width");
  EXPECT_EQ(list.Names(1), "");
  // Values takes the first line whose name matches case-blind and returns everything after the
  // first '='.
  EXPECT_EQ(list.Values("WIDTH"), "10");
  EXPECT_EQ(list.Values("height"), "a=b");
  EXPECT_EQ(list.Values("depth"), "");
  list.SetValues("width", "20");
  list.SetValues("depth", "3");
  list.SetValues("HEIGHT", "");
  // SetValues rewrites the first match using the given name ("Width=10" becomes "width=20"),
  // appends a missing name, and deletes the line when the value is empty; the later "width=99" is
  // left alone.
  EXPECT_EQ(Lines(list), (std::vector<String>{"width=20", "noequals", "width=99", "depth=3"}));
}

TEST(StringList, ChangeEventsWaitForEndUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.Add("a");
  list.SetStrings(0, "b");
  EXPECT_EQ(changes, 2);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("c");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  // Updates nest: only the outermost EndUpdate fires, and it fires once for the two changes made
  // inside.
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
  list.SetText("x\ny\nz");
  EXPECT_EQ(changes, 4) << "a bulk change fires once";
  // An extra EndUpdate leaves the count at 0 rather than going negative.
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(StringList, AssignCopiesLinesAndObjects) {
  TStringList source, dest;
  TComponent tag;
  source.AddObject("one", &tag);
  source.Add("two");
  dest.Add("old");
  dest.Assign(&source);
  EXPECT_EQ(Lines(dest), Lines(source));
  EXPECT_EQ(dest.Objects(0), &tag);
  // Assigning a list to itself leaves it as it is.
  dest.Assign(&dest);
  EXPECT_EQ(dest.Count(), 2);
  // AddStrings from itself appends one copy of the lines present when it starts and does not keep
  // chasing the lines it is adding.
  dest.AddStrings(&dest);  // the lines present when the call starts, once
  EXPECT_EQ(Lines(dest), (std::vector<String>{"one", "two", "one", "two"}));
}

TEST(StringList, FilesAndStreamsByteForByte) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_classes";
  // QEL_TEST_OUT_DIR comes from the build; the subdirectory is created before the file is written.
  fs::create_directories(dir);
  String name = (dir / "lines.txt").string();

  TStringList list;
  list.SetText("first\r\n\xe9t\xe9\r\nlast");
  list.SaveToFile(name);
  // 15 bytes: "first\n" (6), two high bytes plus 't' and '\n' (4), "last\n" (5); lines are saved
  // with LF endings, one byte per character.
  EXPECT_EQ(fs::file_size(name), 15u);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_EQ(Lines(back), Lines(list));

  TStringStream stream("skip\nkeep\r\nthis");
  // Position 5 skips "skip\n", so loading starts at the stream's current position; the output is
  // "keep\nthis\n", 10 bytes.
  stream.SetPosition(5);
  back.LoadFromStream(&stream);
  EXPECT_EQ(Lines(back), (std::vector<String>{"keep", "this"}));
  TMemoryStream out;
  back.SaveToStream(&out);
  EXPECT_EQ(out.Size(), 10);

  EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), EFOpenError);
  // A missing file throws EFOpenError on load, and a missing directory throws EFCreateError on
  // save.
  EXPECT_THROW(back.SaveToFile((dir / "no" / "such" / "dir.txt").string()), EFCreateError);
}
