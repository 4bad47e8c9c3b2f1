// Files cut short: a reader given any proper prefix of a file that the library wrote must
// refuse it, unless the bytes cut off are only the blanks and line ends after the last
// item (or bytes that the format never reads), in which case it may read the whole object
// back, and then must read it exactly. Formats without an end mark may state as their
// limit that a file cut inside its last item reads with that item shorter.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace cut_files {

// What a reader made of a file: whether it reported success, and whether the object it
// read equals the one that was written.
struct TReadBack {
  bool Accepted = false;
  bool Same = false;
};

// One format: Write gives the bytes of a small object as the library writes them, Read
// reads bytes back into a fresh object. ReadsUpTo, when not empty, is the text after which
// the format reads nothing more (its last occurrence in the file): a prefix that holds it
// may read as the whole object. PartialAllowed, when set, names the prefixes that the
// format itself takes as a smaller object (a file whose sections may end with it, at a
// line end): those may be accepted as they are.
struct TFormat {
  std::string Name;
  std::function<std::string()> Write;
  std::function<TReadBack(const std::string& Bytes)> Read;
  std::string ReadsUpTo = {};
  std::function<bool(const std::string& Prefix)> PartialAllowed = {};
  // Set for a format without an end mark whose last line may lack its line end: the file
  // without the blanks and line ends after its last item must read back whole, and a
  // prefix that ends inside the last item may read as an object whose last value is
  // shorter (the format's stated limit). A prefix that lacks any part of an item before
  // it is still refused.
  bool UnendedLastLine = false;
};

// Prefixes that end at a line end.
inline bool EndsAtLineEnd(const std::string& Prefix) {
  return !Prefix.empty() && (Prefix.back() == '\n' || Prefix.back() == '\r');
}

// Checks the whole file and every proper prefix of it.
inline void ExpectCutFilesRefused(const TFormat& Format) {
  SCOPED_TRACE(Format.Name);
  const std::string whole = Format.Write();
  ASSERT_FALSE(whole.empty());
  const TReadBack all = Format.Read(whole);
  ASSERT_TRUE(all.Accepted && all.Same) << "the whole file reads back";
  size_t needed = whole.find_last_not_of(" \t\r\n") + 1;
  if (!Format.ReadsUpTo.empty()) {
    const size_t at = whole.rfind(Format.ReadsUpTo);
    ASSERT_NE(at, std::string::npos);
    needed = at + Format.ReadsUpTo.size();
  }
  // Prefixes longer than this end inside the last item.
  size_t lastItem = needed;
  if (Format.UnendedLastLine) {
    const TReadBack unended = Format.Read(whole.substr(0, needed));
    EXPECT_TRUE(unended.Accepted && unended.Same) << "the file without its last line end reads back";
    lastItem = whole.find_last_of(" \t\r\n", needed - 1) + 1;
  }
  // Lengths of the prefixes taken for sound, and of those read as another object.
  std::vector<size_t> taken, changed;
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string prefix = whole.substr(0, n);
    const TReadBack r = Format.Read(prefix);
    if (!r.Accepted || (Format.PartialAllowed && Format.PartialAllowed(prefix))) continue;
    if (n > lastItem && n < needed) continue;
    if (n < needed) taken.push_back(n);
    if (!r.Same) changed.push_back(n);
  }
  const auto some = [](const std::vector<size_t>& v) {
    std::string s;
    for (size_t i = 0; i < v.size() && i < 8; ++i) s += " " + std::to_string(v[i]);
    return s + (v.size() > 8 ? " ..." : "");
  };
  EXPECT_TRUE(taken.empty()) << taken.size() << " files cut short (of " << whole.size()
                             << " bytes) reported sound, cut after" << some(taken);
  EXPECT_TRUE(changed.empty()) << changed.size() << " files cut short read as another object, cut after"
                               << some(changed);
}

// Scratch files of a test program.
inline std::string ScratchPath(const std::string& Name) {
  std::filesystem::create_directories(QEL_TEST_OUT_DIR);
  return std::string(QEL_TEST_OUT_DIR) + "/cut_" + Name;
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

inline std::string ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace cut_files
