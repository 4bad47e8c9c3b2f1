// What the tests of the files share: a scratch folder per test, the savers and loaders of
// whole files in each of the library's forms, and looks at what saves leave on a file.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_files.h"
#include "platform/plat_streams.h"
#include "tests/shared/size_limit_helpers.h"
#include "tests/shared/traced_child_helpers.h"

namespace files_test {

using namespace plat;
namespace fs = std::filesystem;

// The user's file in many tests, larger than the size limits they set.
inline const std::string kOld(30000, 'o');

// A scratch folder of the test's own, made empty before it runs.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(QEL_TEST_OUT_DIR) / "platform_files" / info->test_suite_name() / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The scratch folder moved to memory (/dev/shm), where syncs cost nothing, for tests that
  // save hundreds of times; where memory keeps no user extended attributes it stays.
  void InMemory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path shm = fs::path("/dev/shm") / ("qel_" + std::to_string(::getpid())) / info->name();
    std::error_code ec;
    fs::remove_all(shm, ec);
    if (!fs::create_directories(shm, ec)) return;
    std::ofstream(shm / "probe") << "p";
    const bool records = ::setxattr((shm / "probe").c_str(), "user.qel.probe", "1", 1, 0) == 0;
    fs::remove(shm / "probe", ec);
    if (!records) {
      fs::remove_all(shm.parent_path(), ec);
      return;
    }
    memory = shm.parent_path();
    dir = shm;
  }
  void TearDown() override {
    std::error_code ec;
    if (!memory.empty()) fs::remove_all(memory, ec);
  }
  String Path(const String& name) const { return (dir / name).string(); }
  String Make(const String& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return Path(name);
  }
  fs::path dir;
  fs::path memory;  // the folder in memory to remove, when the test moved there
};

// The whole file, read in one go ("" when there is none).
inline std::string Slurp(const String& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  bytes.resize(static_cast<size_t>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())).gcount()));
  return bytes;
}

inline struct stat LinkStat(const String& name) {
  struct stat st {};
  ::lstat(name.c_str(), &st);
  return st;
}

template <typename Call>
void ExpectCode(Integer code, Call&& call, const char* what) {
  try {
    call();
    ADD_FAILURE() << what << ": no exception, expected " << code;
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, code) << what << ": " << e.what();
  }
}

// What Save raised, or "" when it returned.
template <typename F>
std::string Raised(F Save) {
  try {
    Save();
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

// Compares a text read with the one expected without printing either whole: on a difference,
// their sizes and the first byte where they part.
inline ::testing::AssertionResult SameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << "a text of " << got.size() << " bytes where one of " << want.size()
                                       << " was expected; they part at byte " << at << " (\"" << got.substr(at, 24)
                                       << "\" for \"" << want.substr(at, 24) << "\")";
}

// ---- savers and loaders of whole files ----

// A saver of whole files, giving "" or the message of the error it raised.
struct TSaver {
  const char* what;
  std::string (*save)(const String& name, const std::string& bytes);
};

inline std::string TrySaveText(const String& name, const std::string& bytes) {
  return Raised([&] {
    TextFile f;
    AssignFile(f, name);
    Rewrite(f);
    Write(f, bytes);
    CloseFile(f);
  });
}

inline std::string TrySaveUntyped(const String& name, const std::string& bytes) {
  return Raised([&] {
    File f;
    AssignFile(f, name);
    Rewrite(f, 1);
    BlockWrite(f, bytes.data(), static_cast<Integer>(bytes.size()));
    CloseFile(f);
  });
}

inline std::string TrySaveStream(const String& name, const std::string& bytes) {
  return Raised([&] {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    m.SaveToFile(name);
  });
}

inline const TSaver kSavers[] = {{"text", TrySaveText}, {"untyped", TrySaveUntyped}, {"stream", TrySaveStream}};

// A loader of whole files: what it read into Bytes, and "" or the message of the error it
// raised.
struct TLoader {
  const char* what;
  std::string (*load)(const String& name, std::string& bytes);
};

// Lines are read back with "\n" after each, so that a text without line ends other than "\n"
// reads as it was written.
inline std::string TryLoadText(const String& name, std::string& bytes) {
  bytes.clear();
  return Raised([&] {
    TextFile f;
    AssignFile(f, name);
    Reset(f);
    String line;
    while (!Eof(f)) {
      ReadLn(f, line);
      bytes += line + "\n";
    }
    CloseFile(f);
  });
}

inline std::string TryLoadUntyped(const String& name, std::string& bytes) {
  bytes.clear();
  return Raised([&] {
    File f;
    AssignFile(f, name);
    const Byte mode = FileMode;
    FileMode = 0;
    try {
      Reset(f, 1);
    } catch (...) {
      FileMode = mode;
      throw;
    }
    FileMode = mode;
    bytes.resize(static_cast<size_t>(FileSize(f)));
    BlockRead(f, bytes.data(), static_cast<Integer>(bytes.size()));
    CloseFile(f);
  });
}

inline std::string TryLoadStream(const String& name, std::string& bytes) {
  bytes.clear();
  return Raised([&] {
    TMemoryStream m;
    m.LoadFromFile(name);
    bytes.assign(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
  });
}

inline std::string TryLoadStrings(const String& name, std::string& bytes) {
  bytes.clear();
  return Raised([&] {
    TStringList list;
    list.LoadFromFile(name);
    for (Integer i = 0; i < list.Count(); ++i) bytes += list.Strings(i) + "\n";
  });
}

inline const TLoader kLoaders[] = {{"text file", TryLoadText},
                                   {"untyped file", TryLoadUntyped},
                                   {"stream", TryLoadStream},
                                   {"string list", TryLoadStrings}};

// ---- what saves leave on a file ----

// The extended attributes of the file named like the records of saves, with their values.
inline std::vector<std::pair<std::string, std::string>> SaveRecords(const String& name) {
  std::vector<std::pair<std::string, std::string>> records;
  std::vector<char> names(65536);
  const ssize_t n = ::listxattr(name.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const std::string attr = names.data() + at;
    if (attr.compare(0, 18, "user.qel.savecopy.") != 0) continue;
    char value[1024];
    const ssize_t length = ::getxattr(name.c_str(), attr.c_str(), value, sizeof value);
    records.emplace_back(attr, std::string(value, length > 0 ? static_cast<size_t>(length) : 0));
  }
  return records;
}

inline bool HasSaveRecord(const String& name) { return !SaveRecords(name).empty(); }

// False when the file system of Name takes no user extended attributes, which hold the records.
inline bool TakesRecords(const String& name) {
  if (::setxattr(name.c_str(), "user.qel.probe", "1", 1, 0) != 0) return false;
  ::removexattr(name.c_str(), "user.qel.probe");
  return true;
}

// The name of the file "Copy" given in a message '... kept as "Copy"...', or "".
inline std::string KeptCopyIn(const std::string& message) {
  const std::string kept = "kept as \"";
  const size_t at = message.find(kept);
  if (at == std::string::npos) return "";
  const size_t end = message.find('"', at + kept.size());
  return end == std::string::npos ? "" : message.substr(at + kept.size(), end - at - kept.size());
}

// A text of Size bytes in lines of Word, so that two texts made of different words tell apart
// at any byte and every loader reads them back as they are.
inline std::string TextOf(const std::string& word, size_t size) {
  std::string text;
  while (text.size() < size) text += word + " " + std::to_string(text.size()) + "\n";
  return text;
}

// Saves Bytes through a TFileReplacer; false when the save failed.
inline bool Replace(const String& Name, const std::string& Bytes) {
  TFileReplacer out;
  if (out.Open(Name, false) < 0) return false;
  for (size_t at = 0; at < Bytes.size();) {
    const ssize_t n = ::write(out.Handle(), Bytes.data() + at, std::min<size_t>(Bytes.size() - at, 1 << 20));
    if (n <= 0) {
      out.SetFailed();
      break;
    }
    at += static_cast<size_t>(n);
  }
  return out.Commit();
}

// A save of Name through a TFileReplacer, in a traced child, held at the entry of its Nth
// write into a file at a given place (pwrite: only a write-over writes so), before the call
// runs: with N 1 no byte of the file has changed yet, with 2 its first 64 kB have. False when
// the save never got there (the child ended).
inline bool HoldWriteOver(traced::TTracedChild& Saver, int N) {
  int writes = 0;
  return Saver.Started() && Saver.RunUntil([&](const traced::TTracedChild::TCall& c) {
    return c.Number == SYS_pwrite64 && ++writes == N;
  });
}

// A saver of Bytes over Name, for a traced child.
inline std::function<bool()> SaverOf(const String& Name, const std::string& Bytes) {
  return [Name, Bytes] { return Replace(Name, Bytes); };
}

}  // namespace files_test
