// What a TGrep search takes in memory: an amount bounded by the pattern, whatever the
// text's length, and never a copy of the text. The large cases run in forked children
// whose peak memory is measured.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "qelcore/Qel_stringl.h"
#include "tests/shared/child_memory_helpers.h"

using namespace Qel_stringl;

namespace {

struct Grep : TGrep {
  explicit Grep(const std::string& pattern) {
    SetStopOnError(false);
    SetRegExp(pattern);
  }
  // Match start and end, or {0, 0}; {-1, -1} when MatchPos and MatchStartPos disagree.
  std::pair<int, int> Find(const std::string& text) {
    int pos = -1;
    const bool ok = MatchString(text, pos);
    if (pos != MatchStartPos()) return {-1, -1};
    if (!ok) return {0, 0};
    return {MatchStartPos(), MatchEndPos()};
  }
};

// Runs Case in a child, expecting it to return 0 within MaxGrowthMiB of peak memory.
void ExpectInChild(const char* name, const std::function<int()>& Case, int64_t MaxGrowthMiB,
                   int64_t AddressSpaceMiB = 256) {
  const qeltest::TChildResult r = qeltest::RunInChild(Case, AddressSpaceMiB);
  EXPECT_TRUE(r.Exited) << name;
  EXPECT_EQ(r.Code, 0) << name;
  EXPECT_GE(r.GrowthKiB, 0) << name;
  EXPECT_LT(r.GrowthKiB, MaxGrowthMiB * 1024) << name;
}

}  // namespace

// A 64-token pattern over a text of 4 MiB: a table of every (token, position) pair would
// take 64 MiB (and a copy of the text 4 more).
TEST(GrepMemory, LongPatternOverAFewMebibytes) {
  std::mt19937 rng(69);
  std::string text(size_t{4} << 20, 'a');
  for (char& c : text) c = static_cast<char>('a' + rng() % 13);  // a to m
  // The needle's letters (n to z) occur nowhere else; each is followed by one letter of
  // the text, which ".?" takes.
  std::string pattern;
  const size_t at = text.size() + 1;
  for (int i = 0; i < 32; ++i) {
    const char letter = static_cast<char>('n' + i % 13);
    pattern += i == 0 ? std::string(1, letter) : ".?" + std::string(1, letter);
    text += letter;
    if (i < 31) text += static_cast<char>('a' + rng() % 13);
  }
  pattern += "$";
  const std::pair<int, int> expected{static_cast<int>(at), static_cast<int>(text.size())};
  {
    Grep g(pattern);
    ASSERT_EQ(g.LastError(), 0);
    ASSERT_EQ(g.NrOfRegExpTokens(), 64);
  }
  ExpectInChild(
      "match", [&] { return Grep(pattern).Find(text) == expected ? 0 : 1; }, 16);
  // Without its last character the text does not match.
  const std::string cut = text.substr(0, text.size() - 1);
  ExpectInChild(
      "no match", [&] { return Grep(pattern).Find(cut) == std::make_pair(0, 0) ? 0 : 1; }, 16);
}

// One start position whose repetition runs over the whole text, and a pattern whose
// threads of every start stay alive to the end: the same few KiB at 1 and 4 MiB.
TEST(GrepMemory, SearchAcrossTheWholeText) {
  for (const size_t mib : {1, 4}) {
    std::string text((mib << 20) + 1, 'a');
    text[0] = 'x';
    const std::string found = text + "y";
    const auto run = [&] {
      Grep g("x.*y");
      Grep many("a*" + std::string(62, '.') + "b");
      return g.Find(text) == std::make_pair(0, 0) &&
                     g.Find(found) == std::make_pair(1, static_cast<int>(found.size())) &&
                     many.Find(text) == std::make_pair(0, 0)
                 ? 0
                 : 1;
    };
    // The bound leaves room for the sanitizers' own bookkeeping, which varies from run to run.
    ExpectInChild(mib == 1 ? "1 MiB" : "4 MiB", run, 8);
  }
}

// An address space too small for a copy of the text: MatchString neither raises nor
// changes its answer. AddressSanitizer's shadow memory rules out limiting the address space.
TEST(GrepMemory, MatchStringKeepsItsPromiseWhenMemoryRunsOut) {
  if (qeltest::UnderAsan) GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
  const std::string text = "x" + std::string(size_t{16} << 20, 'a') + "y";
  const auto run = [&] {
    Grep g("x.*y");
    return g.Find(text) == std::make_pair(1, static_cast<int>(text.size())) ? 0 : 1;
  };
  // 2 MiB: less than a copy of the text.
  const qeltest::TChildResult r = qeltest::RunInChild(run, 2);
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);  // 98 when an exception escaped
}
