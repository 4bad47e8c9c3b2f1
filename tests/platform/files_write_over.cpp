// Saves that write a file over in place (a file with a second name, here), interrupted: killed
// at each of their steps, or while another name of the file is used, or short of room for the
// record that makes a cut file known. What a kill leaves is never put back over newer text, a
// cut file is never read as whole, and the next save leaves nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

// A file of two names, A/f and B/f, in two folders of the scratch folder.
class WriteOverTest : public FilesTest {
 protected:
  // A/f anew with Bytes, and B/f a second name of it; false when the file system keeps no
  // records (no user extended attributes).
  bool MakeLinked(const std::string& bytes) {
    a = Path("A/f");
    b = Path("B/f");
    for (const char* folder : {"A", "B"}) {
      fs::remove_all(dir / folder);
      fs::create_directories(dir / folder);
    }
    Make("A/f", bytes);
    return ::link(a.c_str(), b.c_str()) == 0 && TakesRecords(a);
  }
  std::vector<std::string> Entries(const char* folder) const {
    return save_test::FolderEntries((dir / folder).string());
  }

 public:
  String a, b;
};

const std::vector<std::string> kJustF = {"f"};

// Kills a save of Bytes over Name at the entry of its Nth write into the file (see
// HoldWriteOver); false when the save never got there.
bool KillWriteOver(const String& Name, const std::string& Bytes, int N) {
  traced::TTracedChild saver(SaverOf(Name, Bytes));
  if (!HoldWriteOver(saver, N)) return false;
  saver.Kill();
  return true;
}

}  // namespace

// A save by A/f killed half-way through writing the file over leaves it cut, its whole text
// beside it with a record on the file. Whatever comes next, no load, save or append puts that
// text back over what the file holds: a load of the cut file reports where the whole text is
// and changes nothing; a save by either name wins; an append refuses a file that may be cut.
TEST_F(WriteOverTest, AKilledSaveIsNeverPutBackOverNewerText) {
  const std::string old = TextOf("old", 200000), killed = TextOf("killed", 200000);
  const std::string newer = TextOf("newer", 1000), other = TextOf("other", 3000);
  InMemory();
  struct Case {
    const char* what;
    std::function<void(WriteOverTest&)> then;
    std::string holds;  // what the file then holds; "" when it stays cut
  };
  const Case cases[] = {
      {"nothing more", [](WriteOverTest&) {}, ""},
      {"a save by the other name", [&](WriteOverTest& t) { EXPECT_EQ(TrySaveText(t.b, newer), ""); }, newer},
      {"another program's write in place by the other name",
       [&](WriteOverTest& t) { std::ofstream(t.b, std::ios::binary | std::ios::trunc) << other; }, other},
      {"an append by the other name",
       [](WriteOverTest& t) {
         TextFile f;
         AssignFile(f, t.b);
         ExpectCode(
             1392, [&] { Append(f); }, "an append to a file that may be cut");
       },
       ""},
      {"an append by its own name",
       [](WriteOverTest& t) {
         TextFile f;
         AssignFile(f, t.a);
         ExpectCode(
             1392, [&] { Append(f); }, "an append to a file that may be cut");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!MakeLinked(old)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
    ASSERT_TRUE(KillWriteOver(a, killed, 2)) << "the save never wrote the file over";
    const std::string cut = Slurp(a);
    ASSERT_TRUE(cut != old && cut != killed) << "the kill did not leave the file cut";
    ASSERT_TRUE(HasSaveRecord(a));
    c.then(*this);
    const std::string holds = c.holds.empty() ? cut : c.holds;
    ASSERT_TRUE(SameText(Slurp(a), holds));
    for (const TLoader& l : kLoaders)
      for (const String& name : {a, b}) {
        SCOPED_TRACE(std::string(l.what) + " by " + name);
        std::string bytes;
        const std::string error = l.load(name, bytes);
        if (!c.holds.empty() && c.holds == newer) {
          EXPECT_EQ(error, "");
          EXPECT_TRUE(SameText(bytes, newer));
        } else {
          // Cut as far as the library knows: reported, with where the whole text is.
          EXPECT_NE(error, "");
          const std::string copy = KeptCopyIn(error);
          EXPECT_TRUE(SameText(name == a ? Slurp(copy) : std::string(), name == a ? killed : std::string())) << error;
          EXPECT_EQ(name == b, error.find("beside another name of the file") != std::string::npos) << error;
        }
        EXPECT_TRUE(SameText(Slurp(a), holds)) << "a load changed the file";
      }
    // The next save by the killed save's name leaves the file whole and nothing beside it;
    // after a save by the other name, no record is left, and so nothing leads that save to the
    // killed save's copy, which stays in A until the user removes it.
    const bool savedByB = c.holds == newer;
    if (savedByB) {
      EXPECT_FALSE(HasSaveRecord(a)) << "a save by another name left the record";
    }
    EXPECT_EQ(TrySaveStream(a, "final"), "");
    EXPECT_EQ(Slurp(b), "final");
    EXPECT_FALSE(HasSaveRecord(a));
    EXPECT_EQ(Entries("A").size(), savedByB ? 2u : 1u);
    EXPECT_EQ(Entries("B"), kJustF);
  }
}

// A save killed at each of its system calls in turn, from its first to its last. After every
// kill: the file is whole (old or new), or a record leads to a copy that holds the whole new
// text; no file is left that no record leads to; a load by either name reads a whole version
// or reports the copy, and changes nothing; and the next save leaves nothing but the file.
TEST_F(WriteOverTest, AKillAtEveryStepLeavesNothingOrARecordThatLeadsToItsCopy) {
  const std::string old = TextOf("old", 100000), fresh = TextOf("new", 100000);
  InMemory();
  if (!MakeLinked(old)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
  long steps = 0;
  {
    traced::TTracedChild whole(SaverOf(a, fresh));
    if (!whole.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
    whole.RunUntil([](const traced::TTracedChild::TCall&) { return false; });
    ASSERT_TRUE(WIFEXITED(whole.Status()) && WEXITSTATUS(whole.Status()) == 0) << "the save failed";
    steps = whole.Calls();
  }
  ASSERT_TRUE(SameText(Slurp(a), fresh));
  int cutKills = 0;
  for (long step = 1; step <= steps; ++step) {
    SCOPED_TRACE("killed at system call " + std::to_string(step) + " of " + std::to_string(steps));
    ASSERT_TRUE(MakeLinked(old));
    {
      traced::TTracedChild saver(SaverOf(a, fresh));
      if (!saver.RunCalls(step)) continue;  // it ended before: fewer calls this time
      saver.Kill();
    }
    const std::string now = Slurp(a);
    const bool whole = now == old || now == fresh;
    std::vector<std::string> left = Entries("A");
    left.erase(std::remove(left.begin(), left.end(), "f"), left.end());
    const auto records = SaveRecords(a);
    for (const std::string& name : left) {
      const bool recorded = std::any_of(records.begin(), records.end(), [&](const auto& r) {
        return r.second.size() >= name.size() &&
               r.second.compare(r.second.size() - name.size(), name.size(), name) == 0;
      });
      EXPECT_TRUE(recorded) << name << " is left with no record that leads to it";
    }
    if (!whole) {
      ++cutKills;
      const bool leads =
          std::any_of(left.begin(), left.end(), [&](const std::string& n) { return Slurp(Path("A/" + n)) == fresh; });
      EXPECT_TRUE(leads) << "the file is cut, and no copy holds the whole new text";
    }
    EXPECT_EQ(Entries("B"), kJustF);
    for (const String& name : {a, b}) {
      std::string bytes;
      const std::string error = TryLoadStream(name, bytes);
      if (error.empty()) {
        EXPECT_TRUE(whole && bytes == now) << "a load by " << name << " read a cut file";
      } else {
        EXPECT_NE(error.find("An interrupted save may have cut the file"), std::string::npos) << error;
        if (name == a) {
          EXPECT_TRUE(SameText(Slurp(KeptCopyIn(error)), fresh)) << error;
        }
      }
      EXPECT_TRUE(SameText(Slurp(a), now)) << "a load by " << name << " changed the file";
    }
    EXPECT_EQ(TrySaveText(a, "after"), "");
    EXPECT_EQ(Slurp(b), "after");
    EXPECT_EQ(SaveRecords(a).size(), 0u) << "a record is left";
    EXPECT_EQ(Entries("A"), kJustF);
    EXPECT_EQ(Entries("B"), kJustF);
    if (HasFailure()) break;
  }
  EXPECT_GT(cutKills, 0) << "no kill came while the file was written over";
}

// Where the file's attribute space is full, the record that makes a cut file known cannot be
// set: a save that would write the file over fails before its first byte, as on a full disk,
// and leaves nothing. A file of one name, replaced by a rename, saves all the same.
TEST_F(WriteOverTest, AFullAttributeSpaceFailsTheWriteOverBeforeItsFirstByte) {
  const std::string old = TextOf("old", 5000), fresh = TextOf("new", 5000);
  if (!MakeLinked(old)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
  const String single = Make("A/one", old);
  // Small attributes until no more fit, so that the room left is less than a record needs.
  int attributes = 0;
  for (const String& name : {a, single}) {
    for (attributes = 0; attributes < 100000; ++attributes) {
      char attr[32];
      std::snprintf(attr, sizeof attr, "user.fill.%05d", attributes);
      if (::setxattr(name.c_str(), attr, "12345678", 8, 0) != 0) break;
    }
    if (attributes == 100000) GTEST_SKIP() << "the file system of " << dir << " takes attributes without end";
  }
  for (const TSaver& s : kSavers) {
    const std::string error = s.save(a, fresh);
    EXPECT_NE(error, "") << s.what << ": a write-over without its record";
    EXPECT_NE(error.find(s.what == std::string("stream") ? "No space left" : "Disk write error"), std::string::npos)
        << s.what << ": " << error;
    EXPECT_TRUE(SameText(Slurp(b), old)) << s.what;
    EXPECT_FALSE(HasSaveRecord(a)) << s.what;
    EXPECT_EQ(Entries("A"), (std::vector<std::string>{"f", "one"})) << s.what;
    EXPECT_EQ(s.save(single, fresh), "") << s.what;
    EXPECT_TRUE(SameText(Slurp(single), fresh)) << s.what;
  }
}

// A name of the file swapped for a symbolic link to another file of the saver's (a member of a
// shared folder's group can) at each step of a save's commit: the save writes the file it
// opened, or replaces the link, and never writes through it.
TEST_F(WriteOverTest, ALinkPutAtTheNameDuringTheCommitIsNeverWrittenThrough) {
  const std::string old = TextOf("old", 70000), fresh = TextOf("new", 70000);
  InMemory();
  const String secret = Make("secret", "the saver's private text");
  ::chmod(secret.c_str(), 0600);
  if (!MakeLinked(old)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
  // The steps of the commit alone: Open has followed the name already.
  const auto commit = [this, fresh] {
    TFileReplacer out;
    if (out.Open(a, false) < 0 || ::write(out.Handle(), fresh.data(), fresh.size()) != ssize_t(fresh.size()))
      return false;
    (void)::getppid();  // the commit starts here
    return out.Commit();
  };
  const auto atCommit = [](const traced::TTracedChild::TCall& c) { return c.Number == SYS_getppid; };
  long steps = 0;
  {
    traced::TTracedChild whole(commit);
    if (!whole.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
    ASSERT_TRUE(whole.RunUntil(atCommit));
    const long before = whole.Calls();
    whole.RunUntil([](const traced::TTracedChild::TCall&) { return false; });
    steps = whole.Calls() - before;
  }
  for (long step = 1; step <= steps; ++step) {
    SCOPED_TRACE("swapped at system call " + std::to_string(step) + " of the commit's " + std::to_string(steps));
    ASSERT_TRUE(MakeLinked(old));
    traced::TTracedChild saver(commit);
    ASSERT_TRUE(saver.RunUntil(atCommit));
    if (!saver.RunCalls(step)) break;
    const String swap = Path("A/.swap");
    ASSERT_EQ(::symlink(secret.c_str(), swap.c_str()), 0);
    ASSERT_EQ(::rename(swap.c_str(), a.c_str()), 0);
    saver.Finish();
    EXPECT_TRUE(SameText(Slurp(secret), "the saver's private text")) << "the save wrote through the link";
    EXPECT_TRUE(Slurp(b) == old || Slurp(b) == fresh) << "the file's other name holds a cut file";
    if (HasFailure()) break;
  }
}
