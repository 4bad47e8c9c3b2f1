/*
 * Checks small text-editing routines: trimming, padding to a width, character replacement, escape
 * decoding, letter expansion, case changes and character tests. Each case gives an input and its
 * exact expected output, including empty and boundary inputs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "qelcore/Qel_stringl.h"

using namespace Qel_stringl;

TEST(StringlStrip, KeepsWhatEachRoutinePromises) {
  EXPECT_EQ(StripLTBlanks("   "), "");
  EXPECT_EQ(StripLTBlanks(""), "");
  EXPECT_EQ(StripLTBlanks("  a b  "), "a b");
  EXPECT_EQ(StripLTBlanks("\ta "), "\ta");  // only character 32 is a blank
  // StripLeadingBlanks and StripTrailingBlanks keep one blank of an all-blank text, where
  // StripLTBlanks empties it. StripTrailingChars likewise keeps one '0' of "000", but
  // StripLeadingChars removes them all.
  EXPECT_EQ(StripLeadingBlanks("   "), " ");
  EXPECT_EQ(StripLeadingBlanks("  ab "), "ab ");
  EXPECT_EQ(StripTrailingBlanks("   "), " ");
  EXPECT_EQ(StripTrailingBlanks(" ab  "), " ab");
  EXPECT_EQ(StripLeadingBlanks(""), "");
  EXPECT_EQ(StripTrailingBlanks(""), "");
  EXPECT_EQ(StripTrailingChars('0', "000"), "0");
  EXPECT_EQ(StripTrailingChars('0', "1.500"), "1.5");
  EXPECT_EQ(StripLeadingChars('0', "000"), "");
  EXPECT_EQ(StripLeadingChars('0', "0070"), "70");
}

TEST(StringlEnsure, AddsOnlyToNonEmptyTextsThatLackTheCharacter) {
  // An empty text stays empty instead of becoming the lone added character.
  EXPECT_EQ(EnsureTrailingBkSlash(""), "");
  EXPECT_EQ(EnsureTrailingBkSlash("dir"), "dir\\");
  EXPECT_EQ(EnsureTrailingBkSlash("dir\\"), "dir\\");
  EXPECT_EQ(EnsureTrailingChar('/', ""), "");
  EXPECT_EQ(EnsureTrailingChar('/', "a"), "a/");
  EXPECT_EQ(EnsureTrailingChar('/', "a/"), "a/");
  EXPECT_EQ(EnsureLeadingChar('#', ""), "");
  EXPECT_EQ(EnsureLeadingChar('#', "x"), "#x");
  EXPECT_EQ(EnsureLeadingChar('#', "#x"), "#x");
}

TEST(StringlFields, TruncateOrPad) {
  EXPECT_EQ(LeftString("abcdef", 3), "abc");
  EXPECT_EQ(LeftString("ab", 4), "ab  ");
  // RightString truncates from the right like LeftString ('abcdef' at 3 gives 'abc') but pads on
  // the left. CenterString puts the odd padding blank on the right.
  EXPECT_EQ(RightString("abcdef", 3), "abc");
  EXPECT_EQ(RightString("ab", 4), "  ab");
  EXPECT_EQ(CenterString("ab", 5), " ab  ");
  EXPECT_EQ(CenterString("abcdef", 2), "ab");
  EXPECT_EQ(LeftString("ab", 0), "");
  // The tail gives way to two dots within the width, and any width below 3, down to the lowest
  // int32_t, still gives just "..".
  EXPECT_EQ(AbbrevString("abcdef", 4), "ab..");
  EXPECT_EQ(AbbrevString("abcd", 4), "abcd");
  EXPECT_EQ(AbbrevString("abcdef", 1), "..");
  EXPECT_EQ(AbbrevString("abc", -5), "..");
  EXPECT_EQ(AbbrevString("abc", std::numeric_limits<int32_t>::min()), "..");
  // Blanks pad on the left, so '7' at width 3 becomes four characters. A text with more integer
  // digits than the width comes back unchanged.
  EXPECT_EQ(SortableNumericString(" 12.5", '.', 5), "  12.5");
  EXPECT_EQ(SortableNumericString("7", '.', 3), "   7");
  EXPECT_EQ(SortableNumericString("1234.5", '.', 2), "1234.5");
  // The count is clamped, so the result always has between 1 and 255 characters.
  EXPECT_EQ(MultiChar(' ', 0), " ");
  EXPECT_EQ(MultiChar('x', 300), std::string(255, 'x'));
  EXPECT_EQ(MultiChar('x', -7), "x");
}

TEST(StringlReplace, CharacterEdits) {
  EXPECT_EQ(ReplaceCharInString("1,5,6", ',', '.'), "1.5.6");
  EXPECT_EQ(RemoveCharInString("a-b--c", '-'), "abc");
  // Each run of the character collapses to one copy. RemoveControlChars drops bytes 0 to 31,
  // including a 0 inside the text, and keeps 127.
  EXPECT_EQ(RemoveMultiChars("a,,,b,,c", ','), "a,b,c");
  EXPECT_EQ(RemoveMultiChars(",,", ','), ",");
  EXPECT_EQ(RemoveControlChars(std::string("a\tb\0c\x1f\x7f", 7)), "abc\x7f");
  EXPECT_EQ(RemoveControlChars("\xe4x"), "\xe4x");  // bytes above 127 are no control characters
  // Every byte other than a letter, a digit or '_' becomes '_'. The 8.3 variant also keeps the
  // listed punctuation and replaces blanks, '*', control bytes, high bytes and path separators.
  EXPECT_EQ(ReduceStringToAZ09("a-Z_9 \xe4"), "a_Z_9__");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("my file*.txt"), "my_file_.txt");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("!#$%&'()-.@^_`{}~"), "!#$%&'()-.@^_`{}~");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("a\x01\xe4/\\:"), "a_____");
}

TEST(StringlProcessHexChars, ResolvesEscapes) {
  // "\#" followed by up to two hexadecimal digits becomes that byte. A doubled backslash becomes
  // one backslash that escapes nothing, and any other backslash stays as it is.
  EXPECT_EQ(ProcessHexChars("A\\#42C"), "ABC");
  EXPECT_EQ(ProcessHexChars("a\\\\#41"), "a\\#41");
  EXPECT_EQ(ProcessHexChars("x\\#"), std::string("x\0", 2));
  EXPECT_EQ(ProcessHexChars("x\\#4"), "x\x04");
  EXPECT_EQ(ProcessHexChars("\\#ff\\#0a"), "\xff\n");
  EXPECT_EQ(ProcessHexChars("\\#zzy"), std::string("\0y", 2));  // no hexadecimal prefix reads as 0
  EXPECT_EQ(ProcessHexChars("a\\n\\"), "a\\n\\");
}

TEST(StringlExpandDiphthongs, Latin1AndUtf8Letters) {
  // Each umlaut and ß becomes two letters. The second letter is upper case when the next letter is
  // a capital or no letter follows ("Ö" alone gives "OE", "Übel" gives "Uebel"), and µ becomes
  // 'u'. UTF-8 input gives the same results.
  EXPECT_EQ(ExpandDiphthongs("\xC4rger"), "Aerger");
  EXPECT_EQ(ExpandDiphthongs("\xC4RGER"), "AERGER");
  EXPECT_EQ(ExpandDiphthongs("Stra\xDF"
                             "e"),
            "Strasse");
  EXPECT_EQ(ExpandDiphthongs("\xE4\xF6\xFC\xB5 \xD6l \xDC"), "aeoeueu Oel UE");
  EXPECT_EQ(ExpandDiphthongs("Ärger ÄRGER Straße µm Übel Ö"), "Aerger AERGER Strasse um Uebel OE");
  EXPECT_EQ(ExpandDiphthongs("plain"), "plain");
}

TEST(StringlCase, CapitalizeChangeReverse) {
  // A letter after a blank or '-' is raised; one after a digit ('3rd') is not.
  EXPECT_EQ(CapitalizeString("hello world-wide 3rd"), "Hello World-Wide 3rd");
  EXPECT_EQ(CapitalizeString("\xe9t\xe9 x"), "\xe9t\xe9 X");  // a high byte starts the word
  // Only A-Z and a-z swap case; digits and high bytes stay.
  EXPECT_EQ(ChangeCase("aBc1\xe4Z"), "AbC1\xe4z");
  EXPECT_EQ(ReverseString("abc"), "cba");
  EXPECT_EQ(ReverseString(""), "");
}

TEST(StringlCharTests, Classes) {
  // Every byte is compared with the ASCII classes, so no byte above 127 may count as a digit,
  // letter or hex character.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool hex = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    EXPECT_EQ(IsDigit(ch), digit) << c;
    EXPECT_EQ(IsLetter(ch), letter) << c;
    EXPECT_EQ(IsDigitLetter(ch), digit || letter) << c;
    EXPECT_EQ(IsHexChar(ch), hex) << c;
  }
  for (char c : std::string("\xe4\xf6\xfc\xc4\xd6\xdc\xdf")) EXPECT_TRUE(IsUmlaut(c));
  EXPECT_FALSE(IsUmlaut('a'));
  EXPECT_FALSE(IsUmlaut('\xe9'));
  // An empty text does not pass, though none of its characters differ.
  EXPECT_FALSE(TestAllChar("", 'x'));
  EXPECT_TRUE(TestAllChar("xxx", 'x'));
  EXPECT_FALSE(TestAllChar("xxy", 'x'));
}

TEST(StringlIsAbbreviation, RunOfCapitalsAgainstSmallCharacters) {
  // In these cases the capitals must outnumber the small letters: 'ABCd e' passes with three
  // against two, and 'ABCd ef' fails with three against three. A lone 'A' fails.
  const std::pair<const char*, bool> cases[] = {{"USA", true},     {"EUR1", true},    {"Usa", false}, {"A", false},
                                                {"ABc1de", false}, {"", false},       {"a-BC", true}, {"ABcd", false},
                                                {"ABCd e", true},  {"ABCd ef", false}};
  for (auto [text, expected] : cases) EXPECT_EQ(IsAbbreviation(text), expected) << text;
}
