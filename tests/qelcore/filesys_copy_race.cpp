// Copies beside what else changes the files: a tree copied while another thread swaps a
// destination folder for a link to a folder outside the tree (nothing is written through the
// link), and copies and checksums of a file that another process saves over in place, or that
// a killed save cut (each reads one whole version or fails as the loads do).
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <new>
#include <thread>

#include "tests/platform/files_helpers.h"
#include "tests/shared/size_limit_helpers.h"
#include "tests/qelcore/filesys_helpers.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_checksums.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_dstruct;
using namespace Qel_filesys;
using namespace filesys_test;
using plat::String;

TEST(CopyTreeRace, ADestinationFolderSwappedForALinkIsNeverWrittenThrough) {
  ScratchDir dir("tree_race");
  for (int i = 0; i < 8; ++i) WriteFile(dir / "src/sub/deeper/f" + std::to_string(i), "new " + std::to_string(i));
  WriteFile(dir / "src/sub/top.txt", "top");
  std::filesystem::create_directories(dir / "outside/deeper");
  std::filesystem::create_directories(dir / "dst/sub");
  const String sub = dir / "dst/sub", outside = dir / "outside";

  // The swapper moves the real folder aside and puts a link in its place, again and again;
  // it stops when the copies are done, or after 20 s at the latest.
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int n = 0; !stop && std::chrono::steady_clock::now() < until; ++n) {
      ::mkdir(sub.c_str(), 0755);
      const String aside = dir / "dst/aside" + std::to_string(n % 4);
      std::error_code ec;
      std::filesystem::remove_all(aside, ec);
      if (::rename(sub.c_str(), aside.c_str()) != 0) continue;
      if (::symlink(outside.c_str(), sub.c_str()) == 0) ++swaps;
      std::this_thread::yield();
      struct stat st;
      if (::lstat(sub.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(sub.c_str());
    }
  });
  int raised = 0;
  for (int copy = 0; copy < 100; ++copy) {
    try {
      CopyFileTree(dir / "src", dir / "dst", false, nullptr);
    } catch (const EQELFileSysError&) {
      ++raised;  // the walk may find the link where its folder was: it stops there
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_TRUE(save_test::FolderEntries(outside).size() == 1 && save_test::FolderEntries(outside + "/deeper").empty())
      << "written through the link";
  // Without a swapper the same copy completes.
  std::error_code ec;
  std::filesystem::remove(sub, ec);
  EXPECT_NO_THROW(CopyFileTree(dir / "src", dir / "dst", false, nullptr));
  EXPECT_EQ(ReadFile(dir / "dst/sub/deeper/f7"), "new 7");
  RecordProperty("raised", raised);
}

// ---- copies and checksums of a file that saves write over in place ----

namespace {

// A file of two names, src/f and other/f: a library save by either name writes it over in
// place. The copies and the checksum read it by src/f; the tree copy copies src.
class InPlaceTest : public files_test::FilesTest {
 protected:
  void MakeLinked(const std::string& Bytes) {
    for (const char* folder : {"src", "other", "out"}) {
      std::filesystem::remove_all(dir / folder);
      std::filesystem::create_directories(dir / folder);
    }
    src = Path("src/f");
    other = Path("other/f");
    Make("src/f", Bytes);
    ASSERT_EQ(::link(src.c_str(), other.c_str()), 0);
  }
  String src, other;
};

// Another process that saves the file by its other name over and over, the two versions in
// turn, until Stop.
class TInPlaceSaver {
 public:
  TInPlaceSaver(const String& Name, const std::string (&Versions)[2]) {
    void* shared = ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    FShared = new (shared) TShared;
    std::fflush(stdout);
    std::fflush(stderr);
    FPid = ::fork();
    if (FPid == 0) {
      for (size_t turn = 1; !FShared->Stop.load(); ++turn)
        ++(files_test::Replace(Name, Versions[turn % 2]) ? FShared->Saves : FShared->Failed);
      ::_exit(0);
    }
  }
  TInPlaceSaver(const TInPlaceSaver&) = delete;
  TInPlaceSaver& operator=(const TInPlaceSaver&) = delete;
  ~TInPlaceSaver() {
    Stop();
    if (FShared != nullptr) ::munmap(FShared, sizeof(TShared));
  }
  bool Running() const { return FPid > 0; }
  // Waits for the first save to end (false when the saver ended first).
  bool FirstSaved() {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(qeltest::kHangSeconds);
    while (Saves() + Failed() == 0 && std::chrono::steady_clock::now() < guard) {
      if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Saves() + Failed() > 0;
  }
  // Lets the save under way end, and the saver with it.
  void Stop() {
    if (FPid <= 0) return;
    FShared->Stop = true;
    int status = 0;
    qeltest::WaitForChild(FPid, status, "the end of the saver's last save");
    FPid = -1;
  }
  int Saves() const { return FShared->Saves.load(); }
  int Failed() const { return FShared->Failed.load(); }

 private:
  struct TShared {
    std::atomic<bool> Stop{false};
    std::atomic<int> Saves{0};
    std::atomic<int> Failed{0};
  };
  TShared* FShared = nullptr;
  pid_t FPid = -1;
};

// What a read of the file gave: its bytes, or (Checksum) the checksum of what it read; Failed
// with the error that a failure raised.
struct TReading {
  bool Failed = false;
  std::string Error;
  std::string Bytes;
  int32_t Checksum = 0;
};

TReading Reading(const std::function<void(TReading&)>& ReadIt) {
  TReading r;
  try {
    ReadIt(r);
  } catch (const plat::Exception& e) {
    r.Failed = true;
    r.Error = e.what();
  }
  return r;
}

int32_t ChecksumOf(const std::string& Bytes) {
  return CRC32ofBuffer(Qel_qelbase::TBytes(Bytes.begin(), Bytes.end()), static_cast<int32_t>(Bytes.size()));
}

}  // namespace

// While another process saves the file over and over (written over in place, as it has a second
// name), each reader of a whole file reads it again and again: every copy, tree copy and
// checksum that succeeds holds one whole version, never part of one and part of the other.
TEST_F(InPlaceTest, CopiesAndChecksumsDuringSavesInPlaceReadOneWholeVersion) {
  InMemory();
  const std::string versions[2] = {files_test::TextOf("first", 1 << 20), files_test::TextOf("second", 1 << 20)};
  const int32_t checksums[2] = {ChecksumOf(versions[0]), ChecksumOf(versions[1])};
  MakeLinked(versions[0]);
  struct TReader {
    const char* What;
    std::function<void(TReading&)> Read;
  };
  const TReader readers[] = {
      {"FileCopyFeedBk",
       [this](TReading& r) {
         r.Failed = FileCopyFeedBk(src, Path("out/copy"), false, nullptr) != fcOK;
         r.Bytes = files_test::Slurp(Path("out/copy"));
       }},
      {"CopyFileTree",
       [this](TReading& r) {
         CopyFileTree(Path("src"), Path("out/tree"), false, nullptr);
         r.Bytes = files_test::Slurp(Path("out/tree/f"));
       }},
      {"CalcCRC32ofFile", [this](TReading& r) { r.Failed = (r.Checksum = CalcCRC32ofFile(src)) == 0; }},
  };
  constexpr int kRounds = 100;
  struct TCount {
    int Whole = 0, Torn = 0, Failed = 0;
    std::string FirstError;
  } counts[std::size(readers)];
  TInPlaceSaver saver(other, versions);
  ASSERT_TRUE(saver.Running() && saver.FirstSaved()) << "the saver did not start";
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < std::size(readers); ++i) {
      const TReading r = Reading(readers[i].Read);
      TCount& c = counts[i];
      if (r.Failed) {
        ++c.Failed;
        if (c.FirstError.empty()) c.FirstError = r.Error.empty() ? "(no message)" : r.Error;
      } else if (i == 2 ? r.Checksum == checksums[0] || r.Checksum == checksums[1]
                        : r.Bytes == versions[0] || r.Bytes == versions[1]) {
        ++c.Whole;
      } else {
        ++c.Torn;
      }
    }
  const int saves = saver.Saves();
  saver.Stop();
  EXPECT_GT(saves, 1) << "the saves never ran beside the reads";
  EXPECT_EQ(saver.Failed(), 0) << "saves failed";
  for (size_t i = 0; i < std::size(readers); ++i) {
    SCOPED_TRACE(readers[i].What);
    EXPECT_EQ(counts[i].Torn, 0) << "of " << kRounds << " reads, beside " << saves << " saves";
    EXPECT_EQ(counts[i].Failed, 0) << counts[i].FirstError;
    RecordProperty(std::string(readers[i].What) + "_torn", counts[i].Torn);
  }
  RecordProperty("saves", saves);
}

// A save killed while it wrote the file over in place (by either name) leaves it cut: the loads,
// FileCopyFeedBk and the checksum refuse it, and so does the tree copy, which stops there naming
// the file and where its whole new text is, and copies nothing in its place.
TEST_F(InPlaceTest, ATreeCopyRefusesAFileThatAKilledSaveCut) {
  InMemory();
  const std::string old = files_test::TextOf("old", 256 << 10), fresh = files_test::TextOf("new", 256 << 10);
  for (const char* by : {"src/f", "other/f"}) {
    SCOPED_TRACE(std::string("saved by ") + by);
    MakeLinked(old);
    if (!files_test::TakesRecords(src)) GTEST_SKIP() << "the file system of " << dir << " keeps no records";
    {
      traced::TTracedChild killed(files_test::SaverOf(Path(by), fresh));
      if (!killed.Started()) GTEST_SKIP() << "the system refuses to trace a child here";
      ASSERT_TRUE(files_test::HoldWriteOver(killed, 3)) << "the save never wrote the file over";
      killed.Kill();
    }
    const std::string cut = files_test::Slurp(src);
    ASSERT_TRUE(cut != old && cut != fresh) << "the kill did not leave the file cut";
    files_test::ExpectCode(
        1392, [&] { FileCopyFeedBk(src, Path("out/copy"), false, nullptr); }, "FileCopyFeedBk of the cut file");
    EXPECT_EQ(CalcCRC32ofFile(src), 0) << "the checksum of the cut file";
    try {
      CopyFileTree(Path("src"), Path("out/tree"), false, nullptr);
      ADD_FAILURE() << "the tree copy copied the cut file";
    } catch (const EQELFileSysError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"" + src + "\""), std::string::npos) << message;
      const std::string copy = files_test::KeptCopyIn(message);
      if (std::string(by) == "src/f")
        EXPECT_TRUE(files_test::SameText(files_test::Slurp(copy), fresh)) << message;
      else
        EXPECT_NE(message.find("beside another name of the file"), std::string::npos) << message;
    }
    EXPECT_FALSE(Exists(Path("out/tree/f"))) << "a copy of the cut file was made";
    EXPECT_TRUE(files_test::SameText(files_test::Slurp(src), cut)) << "the tree copy changed the file";
  }
}
