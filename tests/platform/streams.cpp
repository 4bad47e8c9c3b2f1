/*
 * Tests the stream classes. One shared script of writes, seeks, resizes and reads runs against a
 * memory stream and a file stream, and both must give the same results. Further tests cover file
 * open modes and their error texts, CopyFrom's count rules, saving and loading memory streams, and
 * replacing an older file. A created file replaces the older one only when the new file is whole:
 * after Commit or normal destruction, never after a failed write or an unwinding exception. All
 * files go to a shared output folder, and the shared size-limit helper makes writes fail part-way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/shared/size_limit_helpers.h"
#include "platform/plat_streams.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Creates the folder on every call, so any test can run alone and in any order.
fs::path OutDir() {
  fs::path dir = fs::path(QEL_TEST_OUT_DIR) / "platform_streams";
  fs::create_directories(dir);
  return dir;
}

// The same script of writes, seeks and reads must behave alike on every stream kind.
void ExerciseStream(TStream& s) {
  const char text[] = "0123456789";
  s.WriteBuffer(text, 10);
  EXPECT_EQ(s.Position(), 10);
  EXPECT_EQ(s.Size(), 10);

  // Seek returns the new position: end 10 minus 4 gives 6, so a 10-byte read then yields only the
  // 4 bytes 6789.
  EXPECT_EQ(s.Seek(-4, soEnd), 6);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 10), 4) << "a read at the end delivers what is there";
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(s.Read(buf, 10), 0);

  s.SetPosition(2);
  s.WriteBuffer("ab", 2);
  // After writing ab at 2 the position is 4, so a relative seek of 1 lands on 5. Overwriting
  // inside the data leaves the size at 10.
  EXPECT_EQ(s.Seek(1, soCurrent), 5);
  EXPECT_EQ(s.Size(), 10);

  // Beyond the end: the gap reads as zeros once written past.
  s.SetPosition(12);
  s.WriteBuffer("Z", 1);
  // Writing one byte at 12 makes the size 13, and bytes 10 and 11, never written, must read back
  // as zeros.
  EXPECT_EQ(s.Size(), 13);
  s.SetPosition(0);
  char all[13];
  s.ReadBuffer(all, 13);
  EXPECT_EQ(std::string(all, 13), std::string("01ab456789\0\0Z", 13));

  s.SetPosition(11);
  s.SetSize(4);
  EXPECT_EQ(s.Size(), 4);
  EXPECT_EQ(s.Position(), 4) << "a position beyond the new end moves to it";

  s.SetPosition(1);
  // From position 1 of a 4-byte stream only 3 bytes remain. ReadBuffer demands the full count and
  // raises, where Read would have returned 3.
  EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
}

}  // namespace

TEST(Stream, MemoryAndFileBehaveAlike) {
  {
    SCOPED_TRACE("memory");
    TMemoryStream m;
    ExerciseStream(m);
    EXPECT_EQ(std::memcmp(m.Memory(), "01ab", 4), 0);
    // its own bytes written onto its end, where growing the block moves them
    m.Seek(0, soEnd);
    // The source is the stream's own block, which growing from 4 to 8 bytes may move. The copy
    // must still produce 01ab01ab.
    m.WriteBuffer(m.Memory(), m.Size());
    m.SetPosition(3);
    // Source bytes 0..3 and target bytes 3..6 overlap at byte 3. Writing 01ab from position 3 must
    // give 01a01abb, as an overlap-aware copy does.
    m.WriteBuffer(m.Memory(), 4);  // overlapping within the block
    EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 8), "01a01abb");
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
  }
  {
    SCOPED_TRACE("file");
    TFileStream f((OutDir() / "alike.bin").string(), fmCreate);
    ExerciseStream(f);
  }
  // The file stream was destroyed normally, without Commit, and its 4 bytes still ended up under
  // the name.
  EXPECT_EQ(fs::file_size(OutDir() / "alike.bin"), 4u);
}

TEST(Stream, FileModesAndOpenErrors) {
  String name = (OutDir() / "modes.bin").string();
  {
    TFileStream f(name, fmCreate | fmShareExclusive);
    f.WriteBuffer("abc", 3);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.Size(), 3);
    EXPECT_EQ(f.FileName(), name);
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError) << "a read-only stream takes no bytes";
  }
  {
    TFileStream f(name, fmOpenWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("d", 1);
    char c;
    // The position is already at the end after the append, so Read reports 0 bytes rather than
    // raising.
    EXPECT_EQ(f.Read(&c, 1), 0);
  }
  {
    TFileStream f(name, fmOpenReadWrite);
    char buf[4];
    f.ReadBuffer(buf, 4);
    // The d written through fmOpenWrite is there after abc, so opening for writing kept the
    // earlier bytes.
    EXPECT_EQ(std::string(buf, 4), "abcd");
  }

  String missing = (OutDir() / "missing.bin").string();
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // The message quotes the file name and then appends the system's error text.
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  String badDir = (OutDir() / "no" / "x.bin").string();
  try {
    TFileStream f(badDir, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + badDir + "\""), std::string::npos);
  }
  EXPECT_THROW(TFileStream(OutDir().string(), fmOpenRead), EFOpenError) << "a directory is no file";
}

TEST(Stream, CopyFromAndMemoryFiles) {
  TStringStream source("hello, world");
  source.SetPosition(7);
  TMemoryStream dest;
  EXPECT_EQ(dest.CopyFrom(&source, 5), 5);
  EXPECT_EQ(std::string(static_cast<const char*>(dest.Memory()), 5), "world");
  EXPECT_EQ(dest.CopyFrom(&source, 0), 12) << "count 0 takes the whole source from its start";
  EXPECT_EQ(dest.Size(), 17);
  EXPECT_EQ(dest.CopyFrom(&source, -1), 12) << "so does a negative count";
  EXPECT_EQ(dest.Size(), 29);
  source.SetPosition(10);
  // Only 2 of the 12 bytes remain from position 10, so a count of 5 raises EReadError.
  EXPECT_THROW(dest.CopyFrom(&source, 5), EReadError);

  // Big enough to need several blocks.
  TMemoryStream big;
  std::string payload(200000, '\0');
  // Byte i holds i * 7 cut to a char, a varying pattern, so a block stored in the wrong place
  // fails the compare.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  big.WriteBuffer(payload.data(), static_cast<Int64>(payload.size()));
  String name = (OutDir() / "memory.bin").string();
  big.SaveToFile(name);
  TMemoryStream back;
  back.WriteBuffer("junk", 4);
  // LoadFromFile replaces the 4 junk bytes rather than adding to them, and leaves the position at
  // 0.
  back.LoadFromFile(name);
  EXPECT_EQ(back.Position(), 0);
  ASSERT_EQ(back.Size(), static_cast<Int64>(payload.size()));
  EXPECT_EQ(std::memcmp(back.Memory(), payload.data(), payload.size()), 0);

  TStringStream text;
  text.CopyFrom(&back, 3);
  EXPECT_EQ(text.DataString(), payload.substr(0, 3));
}

TEST(Stream, CreatingReplacesTheOldFileOnlyWhenWhole) {
  const fs::path dir = OutDir() / "replace";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const String name = (dir / "user.bin").string();
  const std::string old(30000, 'o');
  auto writeOld = [&] {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << old;
    ::chmod(name.c_str(), 0640);
  };
  auto contents = [&] {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto onlyTheFile = [&] {
    EXPECT_EQ(save_test::FolderEntries(dir.string()), std::vector<std::string>{"user.bin"}) << "no stray file";
  };
  writeOld();
  TMemoryStream fresh;
  const std::string bytes(20000, 'n');
  fresh.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));

  // A write that fails part-way.
  {
    // The limit lets only 1000 of the 20000 bytes reach the disk, so the save fails. The old
    // 30000-byte file must stay unchanged, with no temporary file left beside it.
    save_test::FileSizeLimit limit(1000);
    EXPECT_THROW(fresh.SaveToFile(name), EWriteError);
  }
  EXPECT_EQ(contents(), old);
  onlyTheFile();

  // A stream dropped while an exception unwinds, and one whose Commit reports a failed write.
  try {
    // Leaving this scope through the exception must discard the half-written file, not put it
    // under the name.
    TFileStream f(name, fmCreate);
    f.WriteBuffer("half", 4);
    throw std::runtime_error("the save went wrong");
  } catch (const std::runtime_error&) {
  }
  {
    TFileStream f(name, fmCreate);
    {
      save_test::FileSizeLimit limit(1000);
      // Write reports the short count instead of raising. The failure surfaces only when Commit
      // finds the file incomplete.
      EXPECT_EQ(f.Write(bytes.data(), static_cast<Int64>(bytes.size())), 1000) << "a short write";
    }
    EXPECT_THROW(f.Commit(), EWriteError);
  }
  EXPECT_EQ(contents(), old);
  onlyTheFile();

  // The new file is not seen under the name before Commit; afterwards it is, with the old
  // permission bits, and the stream is closed.
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("new", 3);
    EXPECT_EQ(contents(), old);
    f.Commit();
    EXPECT_EQ(contents(), "new");
    EXPECT_EQ(f.Write("x", 1), 0);
  }
  EXPECT_EQ(contents(), "new");
  // The replacement takes over the 0640 bits that were set on the old file.
  EXPECT_EQ(save_test::ModeOf(name), 0640u);
  onlyTheFile();
}
