// Saves that write a file over in place, in a folder two users share (sticky, as /tmp): what
// one user plants on a file of their own (a record naming the other's copy, a copy of their own
// grown large) never makes the other's loads or saves read, write, copy, delete or grow any
// file but the one named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/files_helpers.h"

using namespace plat;
using namespace files_test;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kVictim = 4301, kAttacker = 4302;

bool BecomeUser(uid_t user) { return ::setgid(user) == 0 && ::setuid(user) == 0; }

// Kills a save by User of Bytes over Name as it is about to write the file over; false when it
// never got there.
bool KillWriteOverAs(uid_t User, const String& Name, const std::string& Bytes) {
  traced::TTracedChild saver([&] { return BecomeUser(User) && Replace(Name, Bytes); });
  if (!HoldWriteOver(saver, 1)) return false;
  saver.Kill();
  return true;
}

// A file of User's, with the mode Mode and a second name Second.
void MakeOwned(const String& Name, const std::string& Bytes, uid_t User, mode_t Mode, const String& Second = "") {
  std::ofstream(Name, std::ios::binary) << Bytes;
  ::chown(Name.c_str(), User, User);
  ::chmod(Name.c_str(), Mode);
  if (!Second.empty()) ::link(Name.c_str(), Second.c_str());
}

// The copy a record names: its value ends with the copy's name after the last "/".
std::string CopyOf(const std::pair<std::string, std::string>& Record) {
  return Record.second.substr(Record.second.rfind('/') + 1);
}

}  // namespace

// The victim's save of a file of two names is killed as it writes the file over: its private
// copy (0600) stays with a record on the file. The attacker puts that very record on a file of
// their own; and grows the copy of a killed save of their own to 256 MB. Neither the victim's
// loads of the attacker's files nor a save of one moves, copies, removes or grows anything:
// the victim's copy stays whole and its own, the attacker's files stay as they were; the
// victim's own file still reports its copy, and the victim's next save of it leaves nothing.
TEST(WriteOverUsers, WhatAnotherUserPlantsNeverSteersALoadOrASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
  save_test::OpenScratch scratch;
  const String shared = scratch / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const String victims = shared + "/v.txt", planted = shared + "/a.txt", grown = shared + "/b.txt";
  const std::string secret = TextOf("secret", 100000);
  MakeOwned(victims, TextOf("old", 100000), kVictim, 0600, shared + "/v2.txt");
  if (!TakesRecords(victims)) GTEST_SKIP() << "the file system of " << shared << " keeps no records";
  ASSERT_TRUE(KillWriteOverAs(kVictim, victims, secret)) << "the victim's save never wrote the file over";
  const auto victimRecords = SaveRecords(victims);
  ASSERT_EQ(victimRecords.size(), 1u);
  const String victimCopy = shared + "/" + CopyOf(victimRecords[0]);
  ASSERT_TRUE(SameText(Slurp(victimCopy), secret));

  MakeOwned(planted, "hello", kAttacker, 0666);
  MakeOwned(grown, TextOf("theirs", 100000), kAttacker, 0666, shared + "/b2.txt");
  ASSERT_TRUE(KillWriteOverAs(kAttacker, grown, TextOf("grown", 100000)));
  const auto grownRecords = SaveRecords(grown);
  ASSERT_EQ(grownRecords.size(), 1u);
  const String grownCopy = shared + "/" + CopyOf(grownRecords[0]);
  const std::string outcome = save_test::RunInChild([&] {
    if (!BecomeUser(kAttacker)) return false;
    EXPECT_EQ(::setxattr(planted.c_str(), victimRecords[0].first.c_str(), victimRecords[0].second.data(),
                         victimRecords[0].second.size(), 0),
              0);
    EXPECT_EQ(::truncate(grownCopy.c_str(), 256 << 20), 0);
    return true;
  });
  if (outcome == "skip") GTEST_SKIP() << "the system refuses to switch to user " << kAttacker;
  ASSERT_EQ(outcome, "");
  const struct stat grownBefore = LinkStat(grown);

  const std::string victimsLoads = save_test::RunInChild([&] {
    if (!BecomeUser(kVictim)) return false;
    for (const TLoader& l : kLoaders) {
      std::string bytes;
      EXPECT_EQ(l.load(planted, bytes), "") << l.what;
      const bool lines = l.what == std::string("text file") || l.what == std::string("string list");
      EXPECT_TRUE(SameText(bytes, lines ? "hello\n" : "hello")) << l.what;
      EXPECT_EQ(l.load(grown, bytes), "") << l.what;
      EXPECT_TRUE(SameText(bytes, TextOf("theirs", 100000))) << l.what;
    }
    // A save of the attacker's file (the victim may write it) is written over in
    // place, as the sticky folder keeps its rename out.
    EXPECT_EQ(TrySaveText(planted, "saved by the victim"), "");
    return true;
  });
  EXPECT_EQ(victimsLoads, "");
  EXPECT_TRUE(SameText(Slurp(victimCopy), secret)) << "the victim's copy was taken";
  EXPECT_EQ(LinkStat(victimCopy).st_uid, kVictim);
  EXPECT_EQ(LinkStat(victimCopy).st_mode & 07777, 0600u);
  EXPECT_TRUE(SameText(Slurp(planted), "saved by the victim"));
  EXPECT_EQ(LinkStat(grown).st_size, grownBefore.st_size) << "the attacker's file grew";
  EXPECT_TRUE(LinkStat(grown).st_mtim.tv_sec == grownBefore.st_mtim.tv_sec &&
              LinkStat(grown).st_mtim.tv_nsec == grownBefore.st_mtim.tv_nsec)
      << "the attacker's file was written";

  // The victim's own record still leads to the victim's own copy.
  const std::string victimsSave = save_test::RunInChild([&] {
    if (!BecomeUser(kVictim)) return false;
    std::string bytes;
    const std::string error = TryLoadStream(victims, bytes);
    EXPECT_EQ(KeptCopyIn(error), victimCopy) << error;
    EXPECT_EQ(TrySaveStream(victims, "saved at last"), "");
    return true;
  });
  EXPECT_EQ(victimsSave, "");
  EXPECT_EQ(Slurp(shared + "/v2.txt"), "saved at last");
  EXPECT_FALSE(HasSaveRecord(victims));
  EXPECT_FALSE(fs::exists(victimCopy)) << "the victim's save left its killed copy";
}
