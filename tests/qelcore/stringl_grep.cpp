#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "tests/qelcore/stringl_grep_helpers.h"

using namespace Qel_stringl;

namespace {

// A grep that reports errors by code instead of raising.
struct Grep : TGrep {
  explicit Grep(const std::string& pattern, bool ignoreCase = false) {
    SetStopOnError(false);
    SetIgnoreCase(ignoreCase);
    SetRegExp(pattern);
  }
  // Match start and end, or {0, 0} when the text does not match.
  std::pair<int, int> Find(const std::string& text) {
    int pos = -1;
    const bool ok = MatchString(text, pos);
    EXPECT_EQ(pos, MatchStartPos());
    if (!ok) return {0, 0};
    return {MatchStartPos(), MatchEndPos()};
  }
};

std::string Chars(const TGrepToken& t) { return std::string(&t.Params[1], static_cast<size_t>(t.NumChars)); }

// The search of g over Text from SearchStart against the backtracking reference (with or
// without its memo): the same match, every token where the match took it, and without a
// match token 1 at the last start where it alone passed.
::testing::AssertionResult SameAsReference(Grep& g, const std::string& Text, int SearchStart, bool Memo) {
  g.SetSearchStartPos(SearchStart);
  qeltest::TGrepReference ref(g, Text, Memo);
  const auto expected = ref.Find(SearchStart);
  const auto got = g.Find(Text);
  if (got != expected)
    return ::testing::AssertionFailure() << "match (" << got.first << ", " << got.second << ") for (" << expected.first
                                         << ", " << expected.second << ")";
  const int last = expected.first == 0 ? 1 : g.NrOfRegExpTokens();
  for (int k = 1; k <= last; ++k)
    if (g.RegExpToken(k).ValidFrom != ref.tokens[static_cast<size_t>(k - 1)].ValidFrom)
      return ::testing::AssertionFailure() << "token " << k << " at " << g.RegExpToken(k).ValidFrom << " for "
                                           << ref.tokens[static_cast<size_t>(k - 1)].ValidFrom;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TGrep, NewObjectHasNoPattern) {
  TGrep g;
  EXPECT_FALSE(g.IgnoreCase());
  EXPECT_TRUE(g.StopOnError());
  EXPECT_EQ(g.SearchStartPos(), 1);
  EXPECT_EQ(g.NrOfRegExpTokens(), 0);
  EXPECT_EQ(g.MatchStartPos(), 0);
  EXPECT_EQ(g.MatchEndPos(), 0);
  int pos = 7;
  EXPECT_FALSE(g.MatchString("abc", pos));
  EXPECT_EQ(pos, 0);
}

TEST(TGrep, CompilesLiteralsQuantifiersAndGroups) {
  Grep a("abc*");
  ASSERT_EQ(a.NrOfRegExpTokens(), 2);
  EXPECT_EQ(a.RegExpToken(1).Action, taNormal);
  EXPECT_EQ(Chars(a.RegExpToken(1)), "ab");
  EXPECT_EQ(a.RegExpToken(2).Action, taMult0);
  EXPECT_EQ(Chars(a.RegExpToken(2)), "c");

  Grep b("(abc)*");
  ASSERT_EQ(b.NrOfRegExpTokens(), 1);
  EXPECT_EQ(b.RegExpToken(1).Action, taMult0);
  EXPECT_EQ(Chars(b.RegExpToken(1)), "abc");

  Grep c("(ab)*(cd)");
  ASSERT_EQ(c.NrOfRegExpTokens(), 2);
  EXPECT_EQ(c.RegExpToken(1).Action, taMult0);
  EXPECT_EQ(c.RegExpToken(2).Action, taNormal);
  EXPECT_EQ(Chars(c.RegExpToken(2)), "cd");

  Grep d("^.+[xy]?$");
  ASSERT_EQ(d.NrOfRegExpTokens(), 4);
  EXPECT_EQ(d.RegExpToken(1).Action, taBol);
  EXPECT_EQ(d.RegExpToken(2).Action, taMult1);
  EXPECT_EQ(d.RegExpToken(2).NumChars, 0);
  EXPECT_EQ(d.RegExpToken(3).Action, taOpti);
  EXPECT_EQ(d.RegExpToken(3).NumChars, -1);
  EXPECT_EQ(d.RegExpToken(3).Params['x'], '*');
  EXPECT_EQ(d.RegExpToken(3).Params['z'], ' ');
  EXPECT_EQ(d.RegExpToken(4).Action, taEol);
  // Out-of-range indexes are clamped.
  EXPECT_EQ(d.RegExpToken(0).Action, taBol);
  EXPECT_EQ(d.RegExpToken(99).Action, taEol);

  // Operators inside a group and escaped characters are literal.
  Grep e("(a.[*)\\.\\*");
  ASSERT_EQ(e.NrOfRegExpTokens(), 2);
  EXPECT_EQ(Chars(e.RegExpToken(1)), "a.[*");
  EXPECT_EQ(Chars(e.RegExpToken(2)), ".*");
}

TEST(TGrep, ErrorCodes) {
  const struct {
    const char* pattern;
    int code;
  } cases[] = {
      {"*a", 1},     {"$", 1},   {"a^", 2},  {"(a^)", 2}, {"a$b", 3},  {"a$\\b", 3}, {"[]", 4},
      {"[a^]", 5},   {"a]", 6},  {"[ab", 6}, {"[a-", 6},  {"[a\\", 6}, {"[-a]", 7},  {"[ab]-", 7},
      {"[^-a]", 7},  {"a)", 8},  {"(ab", 8}, {"(a\\", 8}, {"^*", 9},   {"a**", 9},   {"[a]+*", 9},
      {"(ab)+?", 9}, {"()*", 9}, {"a\\", 0}, {"[^]", 0},  {"a-b", 0},  {"[a-]", 6},
  };
  for (const auto& c : cases) {
    Grep g(c.pattern);
    EXPECT_EQ(g.LastError(), c.code) << c.pattern;
  }
}

TEST(TGrep, SettingABadPatternRaises) {
  TGrep g;
  g.SetName("Grep1");
  try {
    g.SetRegExp("a)");
    FAIL() << "no exception";
  } catch (const EQELStringlError& e) {
    EXPECT_STREQ(e.what(), "Component \"Grep1\": error in regular expression - mismatch of group brackets");
  }
  EXPECT_EQ(g.LastError(), 8);
  EXPECT_EQ(g.NrOfRegExpTokens(), 1);  // the tokens built so far stay
  EXPECT_EQ(g.RegExp(), "a)");
  // Recompiling through the case flag and compiling directly only report.
  EXPECT_NO_THROW(g.SetIgnoreCase(true));
  EXPECT_EQ(g.CompileRegExp("[a"), 6);
  EXPECT_EQ(g.LastError(), 6);
  EXPECT_EQ(g.CompileRegExp("abc"), 0);
}

TEST(TGrep, TooLongPatternsAreRefused) {
  // 64 tokens fit, a 65th does not.
  std::string p64, p65;
  for (int i = 0; i < 64; ++i) p64 += "[a]";
  p65 = p64 + "[a]";
  Grep g64(p64);
  EXPECT_EQ(g64.LastError(), 0);
  EXPECT_EQ(g64.NrOfRegExpTokens(), 64);
  Grep g65(p65);
  EXPECT_EQ(g65.LastError(), 10);
  EXPECT_EQ(g65.NrOfRegExpTokens(), 64);
  TGrep raising;
  EXPECT_THROW(raising.SetRegExp(p65), EQELStringlError);

  // Literals and groups hold up to 255 characters.
  EXPECT_EQ(Grep(std::string(255, 'x')).LastError(), 0);
  EXPECT_EQ(Grep(std::string(256, 'x')).LastError(), 10);
  EXPECT_EQ(Grep("(" + std::string(255, 'x') + ")*").LastError(), 0);
  EXPECT_EQ(Grep("(" + std::string(300, 'x') + ")").LastError(), 10);
  EXPECT_EQ(Grep(std::string(254, 'x') + "y*").NrOfRegExpTokens(), 2);
}

TEST(TGrep, CodeEscapes) {
  Grep a("\\#41");
  ASSERT_EQ(a.NrOfRegExpTokens(), 1);
  EXPECT_EQ(Chars(a.RegExpToken(1)), "A");
  EXPECT_EQ(a.Find("xAy"), std::make_pair(2, 2));
  // An escaped code stands for its character, never for an operator.
  Grep star("a\\#2A");
  EXPECT_EQ(Chars(star.RegExpToken(1)), "a*");
  EXPECT_EQ(star.Find("xa*"), std::make_pair(2, 3));
  // After a backslash the escape stays as written; a short escape at the end is left alone.
  Grep kept("\\\\#41");
  EXPECT_EQ(Chars(kept.RegExpToken(1)), "\\#41");
  Grep shortEsc("b\\#4");
  EXPECT_EQ(shortEsc.LastError(), 0);
  EXPECT_EQ(Chars(shortEsc.RegExpToken(1)), "b#4");
  // Codes inside sets and groups.
  EXPECT_EQ(Grep("[\\#30-\\#39]+").Find("ab123c"), std::make_pair(3, 5));
  // With IgnoreCase an escaped capital matches too.
  EXPECT_EQ(Grep("\\#41B", true).Find("xxAb"), std::make_pair(3, 4));
  EXPECT_EQ(Grep("[\\#41-\\#43]", true).Find("zzB"), std::make_pair(3, 3));
}

TEST(TGrep, MatchPositions) {
  const struct {
    const char* pattern;
    const char* text;
    int start, end;
  } cases[] = {
      {"b+", "aabbbc", 3, 5},   {"ab*", "a", 1, 1},           {"ab$", "cab", 2, 3},        {"ab$", "abc", 0, 0},
      {"[^0-9]", "a", 1, 1},    {"[^0-9]", "5", 0, 0},        {"[^0-9]+", "12ab3", 3, 4},  {"a.c", "xxabc", 3, 5},
      {"a.c", "ac", 0, 0},      {"x*", "hello", 1, 0},        {"x*", "xxhello", 1, 2},     {".*", "hello", 1, 5},
      {"x+", "hello", 0, 0},    {"lo?", "hello", 3, 3},       {"l+o", "hello", 3, 5},      {"(ab)+c", "xababcd", 2, 6},
      {"(ab)*", "ababx", 1, 4}, {"a(bc)?d", "ad abcd", 1, 2}, {"a(bc)?d", "abcd", 1, 4},   {"^h.*o$", "hello", 1, 5},
      {"^ello", "hello", 0, 0}, {"^", "abc", 1, 1},           {"a?$", "ba", 2, 2},         {"[a-c]+d", "xxbcad", 3, 6},
      {"[c-a]", "b", 1, 1},     {"a[x\\]]", "a]", 1, 2},      {"a\\", "xa\\", 2, 3},       {"a.*b", "a", 0, 0},
      {"lo?", "helo", 3, 4},    {"a*ab", "xaaab", 2, 5},      {"(ab)+ab", "ababab", 1, 4}, {"[ab]*c", "abxabbc", 4, 7},
      {"()", "abc", 1, 0},      {"[^]", "z", 1, 1},
  };
  for (const auto& c : cases) {
    Grep g(c.pattern);
    ASSERT_EQ(g.LastError(), 0) << c.pattern;
    EXPECT_EQ(g.Find(c.text), std::make_pair(c.start, c.end)) << c.pattern << " on " << c.text;
  }
}

TEST(TGrep, IgnoreCase) {
  Grep g("AbC", true);
  EXPECT_EQ(g.Find("xaBc"), std::make_pair(2, 4));
  g.SetIgnoreCase(false);
  EXPECT_EQ(g.Find("xaBc"), std::make_pair(0, 0));
  EXPECT_EQ(g.Find("AbC"), std::make_pair(1, 3));
  EXPECT_EQ(Grep("[A-C]+", true).Find("xxbAc"), std::make_pair(3, 5));
}

TEST(TGrep, SearchStartPos) {
  Grep g("ab");
  g.SetSearchStartPos(2);
  EXPECT_EQ(g.Find("abab"), std::make_pair(3, 4));
  // A start below 1 counts as 1.
  g.SetSearchStartPos(-5);
  EXPECT_EQ(g.Find("abab"), std::make_pair(1, 2));
  g.SetSearchStartPos(0);
  EXPECT_EQ(g.Find("ab"), std::make_pair(1, 2));
  // Beyond the text nothing matches, not even an empty repetition.
  Grep x("x*");
  x.SetSearchStartPos(10);
  EXPECT_EQ(x.Find("ab"), std::make_pair(0, 0));
  x.SetSearchStartPos(3);
  EXPECT_EQ(x.Find("ab"), std::make_pair(3, 2));
  // An anchored pattern is tried at the start position only.
  Grep bol("^ab");
  bol.SetSearchStartPos(2);
  EXPECT_EQ(bol.Find("abab"), std::make_pair(0, 0));
  EXPECT_EQ(bol.Find("ab"), std::make_pair(0, 0));
}

TEST(TGrep, FailedMatchLeavesNoStalePosition) {
  Grep g("b+c");
  EXPECT_EQ(g.Find("abbc"), std::make_pair(2, 4));
  int pos = -1;
  // Token 1 passes at position 2 alone, but the whole pattern fails.
  EXPECT_FALSE(g.MatchString("abbd", pos));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(g.MatchStartPos(), 0);
  EXPECT_EQ(g.MatchEndPos(), 0);
}

TEST(TGrep, EmptyText) {
  EXPECT_EQ(Grep("a*").Find(""), std::make_pair(1, 0));
  EXPECT_EQ(Grep("a?$").Find(""), std::make_pair(1, 0));
  EXPECT_EQ(Grep("a").Find(""), std::make_pair(0, 0));
  EXPECT_EQ(Grep("^").Find(""), std::make_pair(1, 1));
}

TEST(TGrep, Listing) {
  Grep g("^a.[b-d](xy)*[ef]+.?q$");
  ASSERT_EQ(g.LastError(), 0);
  const std::string name = std::string(QEL_TEST_OUT_DIR) + "/grep_listing.txt";
  g.PrintRegExp(name);
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "    taBol: \n"
            " taNormal: a\n"
            "taAnyByte: \n"
            "    taSet: bcd\n"
            "  taMult0: (string) xy\n"
            "  taMult1: (set) ef\n"
            "   taOpti: (anychar) \n"
            " taNormal: q\n"
            "    taEol: \n"
            "no errors\n");
  Grep bad("ab[");
  bad.PrintRegExp(name);
  std::ifstream in2(name, std::ios::binary);
  std::stringstream ss2;
  ss2 << in2.rdbuf();
  EXPECT_EQ(ss2.str(), " taNormal: ab\n    taSet: \nmismatch of set brackets\n");
  EXPECT_THROW(bad.PrintRegExp(std::string(QEL_TEST_OUT_DIR) + "/no/such/dir/x.txt"), plat::EInOutError);
}

// Every fourth round compares case-blind on a text with capitals. The reference tries
// every path afresh, so only small texts go through it.
TEST(TGrep, SameMatchesAsBacktracking) {
  const char* const items[] = {"a", "b", "ab", "ba", ".", "[ab]", "[^a]", "(ab)", "(aab)", "c"};
  const char* const quantifiers[] = {"", "", "*", "+", "?"};
  std::mt19937 rng(20261215);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 6000; ++round) {
    std::string pattern = pick(6) == 0 ? "^" : "";
    for (int n = 1 + pick(6); n > 0; --n) pattern += std::string(items[pick(10)]) + quantifiers[pick(5)];
    if (pick(5) == 0) pattern += "$";
    const bool blind = round % 4 == 3;
    std::string text;
    for (int n = pick(14); n > 0; --n) {
      int i = pick(pick(4) == 0 ? 3 : 2);
      if (blind && i < 2 && pick(2) == 0) i += 3;
      text += "abcAB"[i];
    }
    const int searchStart = pick(static_cast<int>(text.size()) + 4) - 1;

    Grep g(pattern, blind);
    ASSERT_EQ(g.LastError(), 0) << pattern;
    ASSERT_TRUE(SameAsReference(g, text, searchStart, false))
        << pattern << " on \"" << text << "\" from " << searchStart;
  }
}

// Cases where threads of different starts and repetitions meet: the thread that
// backtracking tries first must keep each state, and a match must wait for the threads
// tried before it.
TEST(TGrep, SameMatchesAsBacktrackingOnChosenCases) {
  const std::string as(300, 'a');
  const struct {
    std::string pattern, text;
    int searchStart;
  } cases[] = {
      {"a*ab", "xaaab", 1},                  // a repetition that must give back
      {"a*a*a*b", "aaaaaab", 1},             // the first run takes fewest, the last the rest
      {"(ab)*abc", "abababc", 1},            // a group repeated, then its own prefix
      {"(aba)*(ab)+a?c", "abaabababac", 1},  // groups overlapping in the text
      {"a.*b", "axbxb", 1},                  // fewest repetitions: the first b
      {"a.*b$", "axbxb", 1},                 // the end forces the last b
      {"x?x?xx", "xxx", 1},                  // optional items tried empty first
      {"[ab]*b[ab]*c", "abababc", 2},        // a later start position
      {"a+", "baaa", 1},                     // the last token takes its whole run
      {"(aa)+", "aaaaa", 1},                 // a last group repeated to its run's end
      {"b.?", "ab", 1},                      // an optional item past the end
      {"a*.{0}b", "aab", 1},                 // braces are literals
      {"^a*$", as, 1},                       // anchored at both ends
      {"a*" + std::string(20, '.') + "b", as + "b", 1},
      {"a*" + std::string(20, '.') + "b", as + "b" + as, 5},
      {"a*" + std::string(20, '.') + "b", as, 1},
      {".*.*.*x.*y", as + "x" + as + "yx", 1},
      {"ab$", "abab", 1},
      {"(abc)?(ab)?a", "abcaba", 1},
      {"[^a]+a?$", "bbbabba", 1},
  };
  for (const auto& c : cases) {
    for (const bool blind : {false, true}) {
      Grep g(c.pattern, blind);
      ASSERT_EQ(g.LastError(), 0) << c.pattern;
      EXPECT_TRUE(SameAsReference(g, c.text, c.searchStart, true))
          << c.pattern << " on \"" << c.text.substr(0, 40) << "\"";
    }
  }
}

// Long runs that keep threads alive for thousands of positions before the text decides:
// past a few thousand positions the search goes another way, which must find the same.
TEST(TGrep, SameMatchesAsBacktrackingAfterLongRuns) {
  const char* const items[] = {"a", "b", "ab", ".", "[ab]", "[^a]", "(ab)", "(ba)", "c"};
  const char* const quantifiers[] = {"", "*", "+", "?"};
  std::mt19937 rng(76);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    std::string pattern = pick(8) == 0 ? "^" : "";
    pattern += pick(2) == 0 ? "a*" : ".*";
    for (int n = pick(6); n > 0; --n) pattern += std::string(items[pick(9)]) + quantifiers[pick(4)];
    if (pick(4) == 0) pattern += "$";
    std::string text(static_cast<size_t>(4000 + pick(3000)), pick(3) == 0 ? 'b' : 'a');
    for (int n = pick(8); n > 0; --n) text[static_cast<size_t>(pick(static_cast<int>(text.size())))] = "abc"[pick(3)];
    for (int n = pick(12); n > 0; --n) text += "abcA"[pick(4)];
    const bool blind = round % 3 == 2;
    const int searchStart = pick(4) == 0 ? pick(static_cast<int>(text.size()) + 2) : 1;

    Grep g(pattern, blind);
    ASSERT_EQ(g.LastError(), 0) << pattern;
    ASSERT_TRUE(SameAsReference(g, text, searchStart, true))
        << pattern << " from " << searchStart << " round " << round;
  }
}

// "a*", 62 "." and "b" on a text of "a" alone: every position starts a thread that
// lives to the end of the text; backtracking took time quadratic in the text here.
TEST(TGrep, ManyTokensOverAFewMebibytesOfOneLetter) {
  const std::string pattern = "a*" + std::string(62, '.') + "b";
  Grep g(pattern);
  ASSERT_EQ(g.NrOfRegExpTokens(), 64);
  std::string text(size_t{4} << 20, 'a');
  EXPECT_EQ(g.Find(text), std::make_pair(0, 0));
  // Token 1 passes everywhere: the last start tried is the last character.
  EXPECT_EQ(g.RegExpToken(1).ValidFrom, static_cast<int>(text.size()));
  text.resize(size_t{256} << 10);
  text.back() = 'b';
  const int n = static_cast<int>(text.size());
  EXPECT_EQ(g.Find(text), std::make_pair(1, n));
  for (int k = 2; k <= 64; ++k) EXPECT_EQ(g.RegExpToken(k).ValidFrom, n - 64 + k) << k;
}

TEST(TGrep, NestedRepetitionsStayPolynomial) {
  // Plain backtracking tries every split of the text among the repetitions: these take
  // from seconds to ages without remembering the (token, position) pairs that failed.
  const std::string as(3000, 'a');
  EXPECT_EQ(Grep("a*a*a*a*a*a*a*a*b").Find(as), std::make_pair(0, 0));
  EXPECT_EQ(Grep("a*a*a*a*a*a*a*a*b").Find(as + "b"), std::make_pair(1, 3001));
  EXPECT_EQ(Grep(".*.*.*x").Find(as), std::make_pair(0, 0));
  EXPECT_EQ(Grep("(aa)*(aa)+a?(aa)*c").Find(as + "c"), std::make_pair(1, 3001));
  std::string chained;
  for (int i = 0; i < 31; ++i) chained += ".*";
  chained += "q";
  Grep g(chained);
  ASSERT_EQ(g.NrOfRegExpTokens(), 32);
  EXPECT_EQ(g.Find(std::string(400, 'z')), std::make_pair(0, 0));
  EXPECT_EQ(g.Find(std::string(400, 'z') + "q"), std::make_pair(1, 401));
}

TEST(TGrep, LargestSearchStartPos) {
  Grep g("x*");
  g.SetSearchStartPos(2147483647);
  EXPECT_EQ(g.Find("abc"), std::make_pair(0, 0));
  Grep bol("^a");
  bol.SetSearchStartPos(2147483647);
  EXPECT_EQ(bol.Find("abc"), std::make_pair(0, 0));
}
