// A TGrep search that cannot get memory raises instead of reporting "no match", and the
// object searches correctly afterwards. This program replaces the global operator new so
// that, while a guard is armed, every request of at least a given size fails; smaller
// ones (the exception's message) still succeed. It works under AddressSanitizer too, where
// the address space cannot be limited.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "qelcore/Qel_stringl.h"
#include "tests/qelcore/stringl_grep_helpers.h"

using namespace Qel_stringl;

namespace {

size_t gFailFrom = SIZE_MAX;
int gFailed = 0;

// Requests of at least From bytes fail while the guard lives.
struct TFailingAllocations {
  explicit TFailingAllocations(size_t From) {
    gFailed = 0;
    gFailFrom = From;
  }
  ~TFailingAllocations() { gFailFrom = SIZE_MAX; }
  TFailingAllocations(const TFailingAllocations&) = delete;
  TFailingAllocations& operator=(const TFailingAllocations&) = delete;
  int Failed() const { return gFailed; }
};

}  // namespace

void* operator new(size_t n) {
  if (n >= gFailFrom) {
    ++gFailed;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct Grep : TGrep {
  explicit Grep(const std::string& pattern) {
    SetName("finder");
    SetStopOnError(false);
    SetRegExp(pattern);
  }
};

// What the search of g over text must give: match start and end, or {0, 0}.
std::pair<int, int> Reference(const TGrep& g, const std::string& text) {
  qeltest::TGrepReference ref(g, text, true);
  return ref.Find(g.SearchStartPos());
}

// Searches g over text, expecting the out-of-memory error and the positions of no match.
void ExpectNoMemoryError(Grep& g, const std::string& text) {
  int32_t pos = -1;
  try {
    g.MatchString(text, pos);
    ADD_FAILURE() << "no exception";
  } catch (const EQELStringlError& e) {
    EXPECT_STREQ(e.what(), "Component \"finder\": not enough memory for the search");
  }
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(g.MatchStartPos(), 0);
  EXPECT_EQ(g.MatchEndPos(), 0);
  for (int k = 1; k <= g.NrOfRegExpTokens(); ++k) EXPECT_EQ(g.RegExpToken(k).ValidFrom, 0) << k;
}

std::pair<int, int> Find(Grep& g, const std::string& text) {
  int32_t pos = -1;
  if (!g.MatchString(text, pos)) return {0, 0};
  return {g.MatchStartPos(), g.MatchEndPos()};
}

}  // namespace

// A pattern of more than 64 states whose search keeps more entry positions than the first
// allocation holds: the exact pass must grow them. When it cannot, the search raises; once
// memory is back, the same object finds what backtracking finds, on the text it failed on
// (a run cut short must not leave marks that hide states from the next run) and on another.
TEST(GrepNoMemory, SearchThatCannotGrowRaises) {
  std::string pattern = "x";
  for (int i = 0; i < 62; ++i) pattern += "a?";
  pattern += std::string(100, 'a') + "b";
  // The first matches from position 1, the second nowhere.
  for (const std::string& text : {"x" + std::string(150, 'a') + "b", "x" + std::string(3000, 'a')}) {
    SCOPED_TRACE(text.size());
    Grep g(pattern);
    ASSERT_EQ(g.NrOfRegExpTokens(), 64);
    // A search that succeeds first, so that the failed one must clear its end.
    ASSERT_EQ(Find(g, "x" + std::string(100, 'a') + "b"), std::make_pair(1, 102));
    {
      // The search itself allocates nothing smaller than the growth of its nodes.
      const TFailingAllocations failing(1024);
      ExpectNoMemoryError(g, text);
      EXPECT_GT(failing.Failed(), 0);
    }
    EXPECT_EQ(Find(g, text), Reference(g, text));
    EXPECT_EQ(Find(g, "c" + text), Reference(g, "c" + text));
  }
}

// A machine that could not be built when the pattern was set is built at the search; when
// that fails too, the search raises, and the next one with memory back succeeds.
TEST(GrepNoMemory, MachineBuiltAtTheSearchOrRaises) {
  const std::string text = "ax" + std::string(5000, 'a') + "y";
  Grep g("");
  {
    const TFailingAllocations failing(4096);
    g.SetRegExp("x.*y");
    EXPECT_EQ(g.LastError(), 0);
    EXPECT_EQ(g.NrOfRegExpTokens(), 3);
    EXPECT_GT(failing.Failed(), 0);
    ExpectNoMemoryError(g, text);
  }
  EXPECT_EQ(Find(g, text), std::make_pair(2, static_cast<int>(text.size())));
}

// A match far from the start goes to the walk, whose checkpoints grow with the text. Without
// room for them the exact pass finishes the search instead: the same match, no error.
TEST(GrepNoMemory, WalkWithoutRoomFallsBackToTheExactPass) {
  const std::string text = "x" + std::string(size_t{1} << 20, 'a') + "y";
  Grep g("x.*y");
  const TFailingAllocations failing(4096);
  EXPECT_EQ(Find(g, text), std::make_pair(1, static_cast<int>(text.size())));
  EXPECT_GT(failing.Failed(), 0);
}
