// Text routines of the library: number scanners and validity tests, number-to-text
// formatting, searching, splitting and tokenising, the byte-substitution scrambler, and
// the small trimming, padding, case and character routines every reader and writer uses.
//
// A character is one byte; positions count from 1 and 0 means "not found". Case
// conversion and case-blind comparison touch only A-Z and a-z, and "blank" is the
// character 32 only. No routine here reads outside its text, and none raises an
// exception of its own but the regular-expression search (TGrep), when it cannot get the
// memory a search needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_stringl/Qel_stringl_base.h"  // EQELStringlError
#include "qelcore/Qel_stringl/TGrep.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {
class Variant;
}

namespace Qel_stringl {

// ---------------------------------------------------------------------------------------
// Number scanners and validity tests.
//
// A scanner starts at a 1-based position (below 1 counts as 1), takes as much of a number
// as it can and leaves the position on the first character it did not take (length + 1
// after a number that runs to the end). A position beyond the end yields 0 and stays.

// Decimal integer: blanks skipped (up to the last character), at most one sign directly
// before the digits, digits accumulated in 32 bits that wrap around. No digits: 0, with the
// position after a sign, if any. An empty text gives 0 with the position unchanged.
int32_t ScanDecimal(const std::string& text, int32_t& position);

// Hexadecimal integer without sign, digits in either case, wrapping in 32 bits. Blanks are
// skipped as by ScanDecimal; a "$" is skipped only at position 1 of the text.
int32_t ScanHex(const std::string& text, int32_t& position);

// Floating-point number: optional blanks, sign, digits, decimal separator, fraction and,
// when AllowExp, "E"/"e" with an optional sign and exponent digits. DecPChar chooses the
// separator: 1 ".", 2 ",", 3 either, any other none. Exponent digits past a magnitude of
// 4200 are consumed but ignored. The result is clamped to +-uc_MaxDouble. A malformed
// number (a second separator, a sign without digits) gives 0 with the position on the
// offending character. "1Ex" (an exponent without digits) gives the mantissa's value.
double ScanFPNum(const std::string& text, bool AllowExp, int32_t DecPChar, int32_t& position);

// True when the text is a sign or digit followed only by digits; a single character must
// be a digit. Blanks anywhere, and the empty text, give false.
bool IsValidDecInt(const std::string& text);

// True when ScanFPNum's reader, run from position 1, ends a number without error; an
// exponent beyond 4200 in magnitude is an error here. A number followed by a character
// that ends it ("12abc", "12 34") is valid. dsSystem takes the platform's decimal
// separator ("." gives mode 1, anything else mode 2).
bool IsValidDouble(const std::string& text, bool AllowExp, Qel_qelbase::TDecPSep DecPSep);

// ---------------------------------------------------------------------------------------
// Number-to-text formatting. The decimal separator is always ".".

// The platform's field conversion with field |width|. decimals >= 0: fixed form; -2: the
// library's scientific form (sign position, d.ddd, "E", sign, two exponent digits; |width|
// characters with |width| - 6 significant digits), all asterisks when the exponent needs
// three digits; other negative decimals: exponential form with four exponent digits.
// A negative width pads with zeros after the sign: strff(-12.5, -8, 2) is "-0012.50".
std::string strff(long double value, int32_t width, int32_t decimals);

// As strff, with a "+" in front of zero and positive values (taking the place of the
// last leading blank or of a padding zero when there is one); +infinity is "+INF".
std::string strffForcePlus(long double value, int32_t width, int32_t decimals);

// Fixed form with `decimals` (0..8) while the magnitude fits the bounds of that many
// decimals (at most 999999999 for 0 ... 0.99999999 for 8, and zero or at least
// 10^-decimals); otherwise strff(value, width + 6, -2).
std::string FormatData(double value, int32_t width, int32_t decimals);

// Shortest form with SigDigits (clamped to 2..16) significant digits, without blanks:
// fixed form for magnitudes from 0.1 up to below 10^(SigDigits-1), else scientific.
// With comma, every "." becomes ",".
std::string AutoFormatData(double value, int32_t SigDigits);
std::string AutoFormatData(double value, int32_t SigDigits, bool comma);

// Fixed or scientific form with SigDigits significant digits in a field of `width`;
// with strip, leading and trailing blanks are removed. Infinities and NaN take the
// scientific branch.
std::string SigDigStr(double value, int32_t width, int32_t SigDigits);
std::string SigDigStr(double value, int32_t width, int32_t SigDigits, bool strip);

// TrueText when condition holds, else FalseText.
std::string BinString(bool condition, const std::string& TrueText, const std::string& FalseText);

// The value's word in a style: 0 "TRUE"/"FALSE", 1 "T"/"F", 2 ".T."/".F.", 3 "1"/"0",
// 4 "-1"/"0", 5 "FF"/"00", 6 "YES"/"NO", 7 "GOOD"/"BAD"; any other style as 0.
std::string BoolToStr(bool value, int32_t style);

// "true", "1", "+1", "yes" give tsTrue; "false", "-1", "no" tsFalse; anything else
// tsUndefined. Case (A-Z) and surrounding blanks do not matter.
Qel_qelbase::TTriState StrToTriState(const std::string& text);

// Style 1: "-1", "1", "0"; style 2: "no", "yes", "unknown"; any other style: "false",
// "true" and the empty text (tsFalse, tsTrue, tsUndefined).
std::string TriStateToStr(Qel_qelbase::TTriState value, int32_t style);

// A list text such as "[1,2,...]": at most MaxItems items when MaxItems > 0 (then "..."
// for the rest), in brackets or not, with a "," appended when TrailingComma. Doubles are
// written by AutoFormatData with SigDigits, Booleans as "TRUE"/"FALSE".
std::string CreateParList(const Qel_qelbase::TIntArray& values, bool TrailingComma, int32_t MaxItems, bool brackets);
std::string CreateParList(std::span<const int32_t> values, bool TrailingComma, int32_t MaxItems, bool brackets);
std::string CreateParList(std::span<const plat::Boolean> values, bool TrailingComma, int32_t MaxItems, bool brackets);
std::string CreateParList(const Qel_qelbase::TDoubleArray& values, bool TrailingComma, int32_t MaxItems,
                          int32_t SigDigits, bool brackets);
std::string CreateParList(std::span<const double> values, bool TrailingComma, int32_t MaxItems, int32_t SigDigits,
                          bool brackets);

// Readable text of a variant: its element text, or for an array "Array[lo,hi]...:" CR LF
// and up to 12 columns, 10 rows and 3 layers of it; "undefined array" for an array whose
// upper bound is negative. Errors of the variant access pass to the caller.
std::string ConvertVariant(const plat::Variant& value);

// Clock text of a duration (negative and NaN count as 0; hours do not wrap; an infinite
// duration has "INF" hours and zero minutes, seconds and hundredths):
// 0 "hh:mm:ss.cc", 1 "hh:mm:ss", 2 "hhhmm" with a blank-padded hour, 3 as 2 followed by
// "'ss" and a double quote, 4 "hh:mm", 5 twelve-hour " h:mma"/"p"; any other the empty text.
std::string TimeString(double seconds, uint8_t format);

// ---------------------------------------------------------------------------------------
// Searching, splitting and tokenising.

// A set of byte values (codes 0 to 255).
class TCharSet {
 public:
  constexpr TCharSet() = default;
  // The set of the bytes of `members`.
  constexpr explicit TCharSet(std::string_view members) {
    for (char c : members) Include(c);
  }
  constexpr bool Contains(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (FBits[b >> 6] >> (b & 63)) & 1u;
  }
  constexpr void Include(char c) {
    const auto b = static_cast<unsigned char>(c);
    FBits[b >> 6] |= uint64_t{1} << (b & 63);
  }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};

// The characters that separate words.
inline constexpr TCharSet WordSeps{std::string_view("\0\n\r \"#%'()*+,-./:;<=>[\\]{}", 26)};

// Result container of Tokenize (0-based).
using TOpenStringArray = std::vector<std::string>;

// 1-based index of the first element equal to text, 0 when none is. With exact false the
// comparison ignores the case of A-Z.
int32_t StringIx(const std::string& text, std::span<const std::string> list);
int32_t StringIx(const std::string& text, std::initializer_list<std::string> list);
int32_t StringIx(const std::string& text, bool exact, std::span<const std::string> list);
int32_t StringIx(const std::string& text, bool exact, std::initializer_list<std::string> list);

// Position of the n-th non-overlapping occurrence of sub at or after start (below 1 counts
// as 1); 0 when there are fewer, when n < 1 or when sub is empty.
int32_t NumberedPos(const std::string& sub, const std::string& text, int32_t start, int32_t n, bool IgnoreCase);

// Position of the n-th non-overlapping occurrence of sub counted backwards from start
// (clamped to 1..length); only occurrences ending at or before start count. 0 when none.
int32_t NumberedPosBw(const std::string& sub, const std::string& text, int32_t start, int32_t n, bool IgnoreCase);

// Position of the last of the non-overlapping occurrences found from the left; 0 when none.
int32_t PosLast(const std::string& sub, const std::string& text);

// Number of non-overlapping occurrences of sub; 0 for an empty sub.
int32_t CountStringInString(const std::string& sub, const std::string& text, bool CaseSensitive);

// Number of occurrences of the character.
int32_t CountCharInString(char ch, const std::string& text, bool CaseSensitive);

// Every occurrence of OldStr replaced by NewStr, left to right; inserted text is not searched
// again. An empty OldStr leaves the text unchanged.
std::string ReplaceStringInString(const std::string& text, const std::string& OldStr, const std::string& NewStr,
                                  bool IgnoreCase);

// The parts after and before the first occurrence of trigger (case-sensitive); empty when
// the trigger is absent. With strip, surrounding blanks are removed.
std::string ExtractAfterTrigger(const std::string& text, const std::string& trigger, bool strip);
std::string ExtractBeforeTrigger(const std::string& text, const std::string& trigger, bool strip);
void SplitString(const std::string& text, const std::string& trigger, bool strip, std::string& before,
                 std::string& after);

// Field number index (0-based) of the text split at delimiter; empty for a missing or
// empty field or a negative index. The text ends at its first character 0.
std::string ExtractSubString(const std::string& text, int32_t index, const std::string& delimiter);

// The run of non-separator characters (WordSeps) around position; a separator at position
// gives itself. Outside 1..length: the empty text with first = last = 0.
std::string ExtractWordFromString(const std::string& text, int32_t position);
std::string ExtractWordFromString(const std::string& text, int32_t position, int32_t& first, int32_t& last);

// Splits the text at each occurrence of delimiter and returns the number of parts (at
// least 1: an empty text gives one empty part; an empty delimiter gives the whole text).
// With an escape character, a delimiter right after it does not split, and in each part a
// doubled escape becomes one and an escape before the delimiter is removed.
int32_t Tokenize(const std::string& text, const std::string& delimiter, TOpenStringArray& parts);
int32_t Tokenize(const std::string& text, const std::string& delimiter, char escape, TOpenStringArray& parts);

// Whether the text holds a character of the list (StringContains) or one outside it
// (StringContainsOtherThan). The list may name classes: "//dig" 0-9, "//lc" a-z, "//uc"
// A-Z, "//31dwn" the codes 0 to 31, "//128up" the codes 128 to 255. Empty text: false.
bool StringContains(const std::string& text, const std::string& list);
bool StringContainsOtherThan(const std::string& text, const std::string& list);

// The CSV delimiter occurring most often (ties to the earlier member); csvUnknown when none.
Qel_qelbase::TCSVDelimiters DetectCSVDelimiter(const std::string& text);

// Number of words of at least two characters between WordSeps characters.
int32_t CountWords(const std::string& text);

// The next line from position on (below 1 counts as 1), control characters dropped;
// position is advanced past every character taken. The line ends at, by mode: 0 LF, 1 CR,
// 2 CR or LF, 3 a CR right after an LF, 4 an LF right after a CR, any other never.
// EndOfText is set when the text ran out.
std::string ReadLnString(const std::string& text, int32_t& position, bool& EndOfText, int32_t mode);

// Equality without regard to the case of A-Z, each text taken up to its first character 0.
bool EqualAnsiStrings(const std::string& text1, const std::string& text2);

// Position of the first character other than a blank, and of the first digit; 0 when none.
int32_t FindFirstNonBlank(const std::string& text);
int32_t FindFirstDigit(const std::string& text);

// ---------------------------------------------------------------------------------------
// Byte-substitution scrambler. Two process-wide tables (unlocked): a permutation of the
// codes 1..255 and its inverse; code 0 maps to itself.

// The built-in key from which start-up builds the tables.
inline constexpr int32_t DefaultScrambleSeed = 1618033989;

// Rebuilds both tables from Seed, drawing from the platform's generator after setting its
// seed to Seed (so every later Random depends on it). Must not run while another thread
// scrambles or draws random numbers.
void InitScramble(int32_t Seed);

// The key the tables were last built from.
int32_t ScrambleSeed();

// Replaces the key: rebuilds the tables from Seed as InitScramble does, but leaves the
// platform's generator as it was. Call it before the first Scramble; texts scrambled under
// another key do not descramble under this one.
void SetScrambleSeed(int32_t Seed);

// Each character replaced through the forward table; DeScramble undoes Scramble.
std::string Scramble(const std::string& Instring);
std::string DeScramble(const std::string& Instring);

// ---------------------------------------------------------------------------------------
// Trimming, padding, case and character tests.

// Without leading and trailing blanks; an all-blank text gives the empty text.
std::string StripLTBlanks(const std::string& text);
// Without leading blanks, but never the last character.
std::string StripLeadingBlanks(const std::string& text);
// Without trailing blanks, but never the first character.
std::string StripTrailingBlanks(const std::string& text);
// Without leading occurrences of ch (possibly empty).
std::string StripLeadingChars(char ch, const std::string& text);
// Without trailing occurrences of ch, but never the first character.
std::string StripTrailingChars(char ch, const std::string& text);
// A non-empty text gets "\" (ch) appended unless it ends with it; empty stays empty.
std::string EnsureTrailingBkSlash(const std::string& text);
std::string EnsureTrailingChar(char ch, const std::string& text);
// A non-empty text gets ch put in front unless it begins with it.
std::string EnsureLeadingChar(char ch, const std::string& text);

// The first n characters, or the text padded with blanks to n characters: on the right
// (LeftString), on the left (RightString), or (n - length) div 2 in front and the rest
// behind (CenterString).
std::string LeftString(const std::string& text, uint8_t n);
std::string RightString(const std::string& text, uint8_t n);
std::string CenterString(const std::string& text, uint8_t n);
// A text longer than n becomes its first n - 2 characters and ".." (".." for n < 2).
std::string AbbrevString(const std::string& text, int32_t n);
// The stripped text with blanks in front so that the separator stands at position n
// (a text without it gets n blanks).
std::string SortableNumericString(const std::string& text, char DecSep, int32_t n);
// ch repeated count times, count clamped to 1..255.
std::string MultiChar(char ch, int32_t count);

std::string ReplaceCharInString(const std::string& text, char OldChar, char NewChar);
std::string RemoveCharInString(const std::string& text, char ch);
// Every run of ch reduced to one occurrence.
std::string RemoveMultiChars(const std::string& text, char ch);
// Every character below code 32 deleted.
std::string RemoveControlChars(const std::string& text);
// Every character other than 0-9, A-Z, a-z replaced by "_".
std::string ReduceStringToAZ09(const std::string& text);
// Every character not allowed in short file names replaced by "_"; allowed are
// ! # $ % & ' ( ) - . 0-9 @ A-Z ^ _ ` a-z { } ~.
std::string ReduceStringToFN83CompliantChars(const std::string& text);
// Resolves "\#hh" (two characters read by ScanHex) to the character with that code and
// "\\" to "\"; any other backslash stays.
std::string ProcessHexChars(const std::string& text);
// German special letters spelt out: ä ae, ö oe, ü ue, ß ss, µ u, and Ä Ö Ü as "Ae" ...
// before a lower-case letter, else "AE" .... The letters are recognised as single Latin-1
// bytes and as their two-byte UTF-8 sequences.
std::string ExpandDiphthongs(const std::string& text);

// First letter of each word upper-cased (a-z only); bytes above 127 count as letters,
// digits continue a word, anything else starts a new one.
std::string CapitalizeString(const std::string& text);
// A-Z and a-z swapped.
std::string ChangeCase(const std::string& text);
std::string ReverseString(const std::string& text);

bool IsDigit(char ch);
bool IsLetter(char ch);
bool IsDigitLetter(char ch);
bool IsHexChar(char ch);
// One of the Latin-1 bytes for ä ö ü Ä Ö Ü ß.
bool IsUmlaut(char ch);
// The text is not empty and all its characters are ch.
bool TestAllChar(const std::string& text, char ch);
// A run of at least two capitals A-Z, and fewer lower-case letters and digits than the
// longest such run has capitals.
bool IsAbbreviation(const std::string& text);

}  // namespace Qel_stringl

QEL_API_END
