// What a TGrep search takes in memory: its memo of failed (token, position) pairs follows
// the positions the search visits, stays within GrepMemoLimit, and an allocation that
// fails never escapes MatchString. The large cases run in forked children whose peak
// memory is measured.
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

// Sets the memo limit for one scope.
struct TMemoLimit {
  int64_t saved = GrepMemoLimit();
  explicit TMemoLimit(int64_t bytes) { SetGrepMemoLimit(bytes); }
  ~TMemoLimit() { SetGrepMemoLimit(saved); }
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

// A 64-token pattern over a text of 4 MiB: a memo of every (token, position) pair would
// take 64 MiB (and a copy of the text 4 more); the search visits few pairs at a time.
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
  ExpectInChild("match", [&] { return Grep(pattern).Find(text) == expected ? 0 : 1; }, 16);
  // Without its last character the text does not match.
  const std::string cut = text.substr(0, text.size() - 1);
  ExpectInChild("no match", [&] { return Grep(pattern).Find(cut) == std::make_pair(0, 0) ? 0 : 1; }, 16);
}

// One start position whose repetition runs over the whole text: the memo holds two rows
// of bits (one for the repetition, one for the token behind it), and beyond the limit the
// small table of pairs past it serves; the results stay those of the full memo.
TEST(GrepMemory, SearchAcrossTheWholeTextWithinTheLimit) {
  const std::string text = "x" + std::string(size_t{1} << 20, 'a');
  const std::string found = text + "y";
  const auto run = [&](int64_t limit) {
    TMemoLimit scope(limit);
    Grep g("x.*y");
    return g.Find(text) == std::make_pair(0, 0) && g.Find(found) == std::make_pair(1, static_cast<int>(found.size()))
               ? 0
               : 1;
  };
  // The bounds leave room for the sanitizers' own bookkeeping, which varies from run to run.
  ExpectInChild("default limit", [&] { return run(GrepMemoLimit()); }, 16);
  ExpectInChild("64 KiB", [&] { return run(64 << 10); }, 12);
  ExpectInChild("no pages", [&] { return run(0); }, 12);
  // The pages held never pass the limit.
  TMemoLimit scope(64 << 10);
  TGrepMemo memo;
  memo.Start(2, int64_t{1} << 24);
  EXPECT_FALSE(memo.TestAndSet(1, 5));
  EXPECT_TRUE(memo.TestAndSet(1, 5));
  EXPECT_FALSE(memo.TestAndSet(0, 5));
  for (int64_t p = 0; p < (int64_t{1} << 24); p += 4096) memo.TestAndSet(static_cast<int32_t>(p % 2), p);
  EXPECT_LE(memo.BytesHeld(), 64 << 10);
  EXPECT_GT(memo.BytesHeld(), 0);
  memo.ReleaseBelow(int64_t{1} << 24);
  EXPECT_LE(memo.BytesHeld(), 2 * int64_t{(int64_t{1} << 24) >> 15} * 8);  // the page tables
  memo.Clear();
  EXPECT_EQ(memo.BytesHeld(), 0);
}

// Past the limit the pairs compete for the small table; the nested repetitions that take
// ages without any memo still finish with the same results.
TEST(GrepMemory, NestedRepetitionsPastTheLimit) {
  TMemoLimit scope(0);
  const std::string as(3000, 'a');
  EXPECT_EQ(Grep("a*a*a*a*a*a*a*a*b").Find(as), std::make_pair(0, 0));
  EXPECT_EQ(Grep("a*a*a*a*a*a*a*a*b").Find(as + "b"), std::make_pair(1, 3001));
  EXPECT_EQ(Grep(".*.*.*x").Find(as), std::make_pair(0, 0));
  EXPECT_EQ(Grep("(aa)*(aa)+a?(aa)*c").Find(as + "c"), std::make_pair(1, 3001));
}

// An address space too small for the memo's pages (and for a copy of the text): the
// pages that cannot be had are done without, and MatchString neither raises nor changes
// its answer. AddressSanitizer's shadow memory rules out limiting the address space.
TEST(GrepMemory, MatchStringKeepsItsPromiseWhenMemoryRunsOut) {
  if (qeltest::UnderAsan) GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
  const std::string text = "x" + std::string(size_t{16} << 20, 'a') + "y";
  const auto run = [&] {
    Grep g("x.*y");
    return g.Find(text) == std::make_pair(1, static_cast<int>(text.size())) ? 0 : 1;
  };
  // 2 MiB: less than the pages' 4 MiB, and than a copy of the text.
  const qeltest::TChildResult r = qeltest::RunInChild(run, 2);
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);  // 98 when an exception escaped
}
