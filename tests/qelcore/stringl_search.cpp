/*
 * Checks the searching, splitting and counting routines of Qel_stringl on small texts. Positions
 * are 1-based, and 0 means not found. The boolean flag has opposite senses in different routines:
 * for StringIx and CountStringInString true means exact case, while for NumberedPos and
 * ReplaceStringInString true ignores case. The cases fix how each routine handles empty input,
 * out-of-range starts, overlaps and repeated delimiters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qelcore/Qel_stringl.h"

using namespace Qel_stringl;
using namespace Qel_qelbase;

// Without a flag the comparison is exact and the first equal entry wins ('beta' at 3). With false,
// case is ignored, and 'Beta' at 2 comes first.
TEST(StringlStringIx, ExactAndCaseBlind) {
  const std::vector<std::string> list = {"alpha", "Beta", "beta"};
  EXPECT_EQ(StringIx("beta", list), 3);
  EXPECT_EQ(StringIx("beta", false, list), 2);
  EXPECT_EQ(StringIx("BETA", true, list), 0);
  EXPECT_EQ(StringIx("gamma", false, list), 0);
  EXPECT_EQ(StringIx("x", std::vector<std::string>{}), 0);
  EXPECT_EQ(StringIx("numrows", {"numcols", "numrows"}), 2);
  EXPECT_EQ(StringIx("NUMROWS", false, {"numcols", "numrows"}), 2);
}

TEST(StringlNumberedPos, ForwardAndBackward) {
  struct Case {
    const char* sub;
    const char* text;
    int32_t start;
    int32_t n;
    bool ignoreCase;
    int32_t forward;
  };
  // NumberedPos counts overlapping occurrences from start: the second 'aa' in 'aaaa' is at 3. An n
  // of 0, an n beyond the count, an empty sub or a start past the end gives 0, and a negative
  // start reads as 1.
  const Case forward[] = {
      {"ab", "abab", 1, 2, false, 3}, {"ab", "abab", 2, 1, false, 3},  {"AB", "xab", 1, 1, true, 2},
      {"ab", "abab", 1, 0, false, 0}, {"ab", "abab", 1, 3, false, 0},  {"", "abab", 1, 1, false, 0},
      {"aa", "aaaa", 1, 2, false, 3}, {"ab", "abab", -4, 1, false, 1}, {"ab", "abab", 9, 1, false, 0},
      {"AB", "xab", 1, 1, false, 0},  {"b", "abab", 4, 1, false, 4},
  };
  for (const auto& c : forward)
    EXPECT_EQ(NumberedPos(c.sub, c.text, c.start, c.n, c.ignoreCase), c.forward) << c.sub << " " << c.start;

  // Only occurrences that end at or before start count: from 4, the 'ab' at 4 would run past it,
  // so 1 is found. Counting back skips overlaps, so in 'aaaa' the second 'aa' from 4 is at 1. A
  // start past the end reads as the end.
  const Case backward[] = {
      {"ab", "abcab", 5, 1, false, 4}, {"ab", "abcab", 4, 1, false, 1}, {"ab", "abcab", 5, 2, false, 1},
      {"ab", "abcab", 5, 3, false, 0}, {"AB", "abcab", 99, 1, true, 4}, {"ab", "abcab", -3, 1, false, 0},
      {"ab", "abcab", 2, 1, false, 1}, {"aa", "aaaa", 4, 2, false, 1},  {"", "abc", 3, 1, false, 0},
      {"a", "", 1, 1, false, 0},
  };
  for (const auto& c : backward)
    EXPECT_EQ(NumberedPosBw(c.sub, c.text, c.start, c.n, c.ignoreCase), c.forward) << c.sub << " " << c.start;
}

TEST(StringlCounting, LastPositionAndOccurrences) {
  EXPECT_EQ(PosLast("ab", "abab"), 3);
  EXPECT_EQ(PosLast("b", "abab"), 4);
  EXPECT_EQ(PosLast("x", "abab"), 0);
  EXPECT_EQ(PosLast("", "abab"), 0);
  EXPECT_EQ(PosLast("aa", "aaa"), 1);  // occurrences found from the left do not overlap
  // Occurrences do not overlap, so 'aa' is counted twice in 'aaaa' and once in 'aaa'. Here true
  // requires matching case.
  EXPECT_EQ(CountStringInString("aa", "aaaa", true), 2);
  EXPECT_EQ(CountStringInString("aa", "aaa", true), 1);
  EXPECT_EQ(CountStringInString("Ab", "abAB", false), 2);
  EXPECT_EQ(CountStringInString("Ab", "abAB", true), 0);
  EXPECT_EQ(CountStringInString("", "abc", true), 0);
  EXPECT_EQ(CountCharInString('a', "aAba", true), 2);
  EXPECT_EQ(CountCharInString('a', "aAba", false), 3);
  EXPECT_EQ(CountCharInString('\xe4', "\xe4\xc4", false), 1);  // only A-Z have a case
}

// Each occurrence is replaced once and the scan resumes after it, so text the replacement adds
// ('a' by 'aa') is never searched again.
TEST(StringlReplaceStringInString, ReplacesLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceStringInString("aaa", "a", "aa", false), "aaaaaa");
  EXPECT_EQ(ReplaceStringInString("aXbxc", "x", "-", true), "a-b-c");
  EXPECT_EQ(ReplaceStringInString("aXbxc", "x", "-", false), "aXb-c");
  EXPECT_EQ(ReplaceStringInString("abc", "", "-", false), "abc");
  EXPECT_EQ(ReplaceStringInString("aaaa", "aa", "b", false), "bb");
  EXPECT_EQ(ReplaceStringInString("Hello World", "WORLD", "there", true), "Hello there");
  EXPECT_EQ(ReplaceStringInString("abc", "b", "", false), "ac");
}

// The split happens at the first trigger only, and true also trims blanks from both parts. Without
// a trigger, both parts are set to empty rather than keeping their old values.
TEST(StringlTriggers, SplitAroundTheFirstTrigger) {
  std::string before = "old", after = "old";
  SplitString("key = value", "=", true, before, after);
  EXPECT_EQ(before, "key");
  EXPECT_EQ(after, "value");
  SplitString("key = value", "=", false, before, after);
  EXPECT_EQ(before, "key ");
  EXPECT_EQ(after, " value");
  SplitString("no trigger", "=", true, before, after);
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "");
  SplitString("a=b=c", "=", false, before, after);
  EXPECT_EQ(before, "a");
  EXPECT_EQ(after, "b=c");
  // An empty string comes back when the trigger is missing or empty, or when nothing follows it.
  EXPECT_EQ(ExtractAfterTrigger("x :: y", "::", true), "y");
  EXPECT_EQ(ExtractBeforeTrigger("x :: y", "::", true), "x");
  EXPECT_EQ(ExtractAfterTrigger("x :: y", "=", true), "");
  EXPECT_EQ(ExtractBeforeTrigger("x :: y", "", true), "");
  EXPECT_EQ(ExtractAfterTrigger("ab", "b", false), "");
}

TEST(StringlExtractSubString, Fields) {
  // Fields count from 0, empty fields between delimiters count as fields, and an index outside
  // them gives an empty string.
  const std::pair<int32_t, const char*> fields[] = {{0, "a"}, {1, "b"}, {2, ""}, {3, "d"}, {4, ""}, {9, ""}, {-1, ""}};
  for (auto [index, field] : fields) EXPECT_EQ(ExtractSubString("a;b;;d", index, ";"), field) << index;
  EXPECT_EQ(ExtractSubString(";a", 0, ";"), "");
  EXPECT_EQ(ExtractSubString(";a", 1, ";"), "a");
  EXPECT_EQ(ExtractSubString("", 0, ";"), "");
  EXPECT_EQ(ExtractSubString("a;", 1, ";"), "");
  EXPECT_EQ(ExtractSubString("one::two::three", 2, "::"), "three");
  EXPECT_EQ(ExtractSubString("one::two", 0, "::"), "one");
  EXPECT_EQ(ExtractSubString(std::string("a;b\0;c", 6), 2, ";"), "");  // the text ends at character 0
  EXPECT_EQ(ExtractSubString("axXb", 1, "x"), "");  // a field that begins with the delimiter in another case
}

TEST(StringlExtractWordFromString, WordOrSeparator) {
  struct Case {
    const char* text;
    int32_t position;
    const char* word;
    int32_t first;
    int32_t last;
  };
  // Around position, the word is the run of non-separator characters, or the separator itself as a
  // one-character word, with first and last set to its bounds. Outside the text the word is empty
  // with bounds 0.
  const Case cases[] = {
      {"hello world", 3, "hello", 1, 5},
      {"hello world", 6, " ", 6, 6},
      {"hello world", 11, "world", 7, 11},
      {"hello world", 0, "", 0, 0},
      {"hello world", 12, "", 0, 0},
      {"(x+y)", 2, "x", 2, 2},
      {"a.b", 2, ".", 2, 2},
      {"", 1, "", 0, 0},
      {"\xe4\xf6 z", 1, "\xe4\xf6", 1, 2},
  };
  for (const auto& c : cases) {
    int32_t first = -1, last = -1;
    EXPECT_EQ(ExtractWordFromString(c.text, c.position, first, last), c.word) << c.text << c.position;
    EXPECT_EQ(first, c.first) << c.text << c.position;
    EXPECT_EQ(last, c.last) << c.text << c.position;
    EXPECT_EQ(ExtractWordFromString(c.text, c.position), c.word);
  }
  // WordSeps must hold exactly these 26 bytes, so every other byte, including those above 127,
  // belongs to a word.
  const std::string seps = std::string("\0\n\r \"#%'()*+,-./:;<=>[\\]{}", 26);
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(WordSeps.Contains(static_cast<char>(c)), seps.find(static_cast<char>(c)) != std::string::npos) << c;
}

TEST(StringlTokenize, PartsWithoutLimit) {
  // The array is replaced, not appended to. An empty text or an empty delimiter gives one part,
  // and a trailing delimiter gives a final empty part.
  TOpenStringArray parts = {"stale"};
  EXPECT_EQ(Tokenize("a,b,,c", ",", parts), 4);
  EXPECT_EQ(parts, (TOpenStringArray{"a", "b", "", "c"}));
  EXPECT_EQ(Tokenize("", ",", parts), 1);
  EXPECT_EQ(parts, (TOpenStringArray{""}));
  EXPECT_EQ(Tokenize("a,b", "", parts), 1);
  EXPECT_EQ(parts, (TOpenStringArray{"a,b"}));
  EXPECT_EQ(Tokenize("a<>b<>", "<>", parts), 3);
  EXPECT_EQ(parts, (TOpenStringArray{"a", "b", ""}));
  // No part is dropped past the thousandth.
  std::string many;
  for (int i = 0; i <= 1500; ++i) many += std::to_string(i) + (i < 1500 ? "," : "");
  ASSERT_EQ(Tokenize(many, ",", parts), 1501);
  EXPECT_EQ(parts[999], "999");
  EXPECT_EQ(parts[1500], "1500");
}

TEST(StringlTokenize, EscapedDelimiters) {
  TOpenStringArray parts;
  // An escaped delimiter stays in its part without the escape character, and a doubled escape
  // character yields one of it.
  EXPECT_EQ(Tokenize("a\\,b,c", ",", '\\', parts), 2);
  EXPECT_EQ(parts, (TOpenStringArray{"a,b", "c"}));
  EXPECT_EQ(Tokenize("a\\\\b,\\,", ",", '\\', parts), 2);
  EXPECT_EQ(parts, (TOpenStringArray{"a\\b", ","}));
  EXPECT_EQ(Tokenize(",a", ",", '\\', parts), 2);
  EXPECT_EQ(parts, (TOpenStringArray{"", "a"}));
  // Un-escaping matches exactly: no letter changes case.
  EXPECT_EQ(Tokenize("xqay", "A", 'q', parts), 1);
  EXPECT_EQ(parts, (TOpenStringArray{"xqay"}));
  EXPECT_EQ(Tokenize("1qA2A3", "A", 'q', parts), 2);
  EXPECT_EQ(parts, (TOpenStringArray{"1A2", "3"}));
}

// A pattern mixes plain characters with class names after "//". StringContains needs any character
// of the set, and StringContainsOtherThan needs any character outside it; both are false on an
// empty text. '31dwn' matches a tab, and '128up' a byte above 127.
TEST(StringlStringContains, ListsAndClasses) {
  EXPECT_FALSE(StringContains("abc", "//dig"));
  EXPECT_TRUE(StringContains("ab1", "//dig"));
  EXPECT_FALSE(StringContainsOtherThan("123", "//dig"));
  EXPECT_TRUE(StringContainsOtherThan("12a", "//dig"));
  EXPECT_FALSE(StringContains("", "//dig"));
  EXPECT_FALSE(StringContainsOtherThan("", "x"));
  EXPECT_TRUE(StringContains("Hello", "//uc"));
  EXPECT_FALSE(StringContainsOtherThan("Hello", "//uc//lc"));
  EXPECT_TRUE(StringContains("a\tb", "//31dwn"));
  EXPECT_TRUE(StringContains("caf\xe9", "//128up"));
  EXPECT_FALSE(StringContainsOtherThan("A-1_z", "//dig//lc//uc-_"));
  EXPECT_TRUE(StringContains("a/b", "///dig"));  // the "/" before a class name is a plain character
  EXPECT_FALSE(StringContains("d", "//dig"));    // a class name stands for its class only
}

TEST(StringlDetectCSVDelimiter, MostFrequentEarlierOnTies) {
  // The most frequent delimiter wins. On ties ';' beats ',' and a blank beats ','. A text without
  // any delimiter gives csvUnknown.
  const std::pair<const char*, TCSVDelimiters> cases[] = {
      {"a;b;c,d", csvSemicolon}, {"a;b,c", csvSemicolon}, {"abc", csvUnknown}, {"", csvUnknown},
      {"a b\tc\td", csvTab},     {"1:2:3 4", csvColon},   {"a,b c", csvBlank}};
  for (auto [text, delimiter] : cases) EXPECT_EQ(DetectCSVDelimiter(text), delimiter) << text;
}

TEST(StringlCountWords, WordsOfTwoOrMoreCharacters) {
  // Only runs of two or more word characters count, so '(x+y)' adds nothing and 'is fine' adds 2.
  // Bytes above 127 are word characters.
  const std::pair<const char*, int32_t> cases[] = {
      {"two words.", 2}, {"two words", 2}, {"a b c ", 0},        {"", 0},
      {"a", 0},          {"ab", 1},        {"(x+y) is fine", 2}, {"\xe4\xf6 \xfc", 1}};
  for (auto [text, words] : cases) EXPECT_EQ(CountWords(text), words) << text;
}

TEST(StringlReadLnString, LineEndModes) {
  const std::string text = "ab\r\ncd";
  struct Step {
    const char* line;
    bool end;
  };
  // end becomes true only when the line read reaches the text's end. Modes 0, 1 and 4 take "\r\n"
  // as one line end, and mode 2 takes each of its two characters as one. Modes 3 and 9 drop both
  // characters without ending the line.
  const std::pair<int32_t, std::vector<Step>> modes[] = {
      {0, {{"ab", false}, {"cd", true}}},
      {1, {{"ab", false}, {"cd", true}}},
      {2, {{"ab", false}, {"", false}, {"cd", true}}},
      {3, {{"abcd", true}}},
      {4, {{"ab", false}, {"cd", true}}},
      {9, {{"abcd", true}}},
  };
  for (const auto& [mode, steps] : modes) {
    int32_t pos = 1;
    for (const auto& step : steps) {
      bool end = !step.end;
      EXPECT_EQ(ReadLnString(text, pos, end, mode), step.line) << mode;
      EXPECT_EQ(end, step.end) << mode;
    }
  }
  int32_t pos = 1;
  bool end = false;
  // Mode 3 does end a line at "\n\r", leaving the position on the 'y' after it.
  EXPECT_EQ(ReadLnString("x\n\ry", pos, end, 3), "x");
  EXPECT_EQ(pos, 4);
  // Position 0 reads as 1. A text ending in a line end yields one more empty line, and reading it
  // sets end.
  pos = 0;
  EXPECT_EQ(ReadLnString("ab\n", pos, end, 0), "ab");
  EXPECT_FALSE(end);
  EXPECT_EQ(ReadLnString("ab\n", pos, end, 0), "");
  EXPECT_TRUE(end);
}

TEST(StringlSmallSearches, EqualAnsiStringsAndFinders) {
  // EqualAnsiStrings folds only A-Z and stops at a 0 byte. FindFirstNonBlank treats only the space
  // as blank, so a tab is found at 1.
  EXPECT_TRUE(EqualAnsiStrings("Hello", "hELLO"));
  EXPECT_FALSE(EqualAnsiStrings("Hello", "Hell"));
  EXPECT_TRUE(EqualAnsiStrings(std::string("ab\0x", 4), "AB"));
  EXPECT_FALSE(EqualAnsiStrings("\xe4", "\xc4"));
  EXPECT_EQ(FindFirstNonBlank("  x "), 3);
  EXPECT_EQ(FindFirstNonBlank("   "), 0);
  EXPECT_EQ(FindFirstNonBlank("\t"), 1);
  EXPECT_EQ(FindFirstDigit("ab3c4"), 3);
  EXPECT_EQ(FindFirstDigit("abc"), 0);
}
