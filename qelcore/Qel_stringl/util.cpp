// Trimming, padding, case and character tests.
#include <algorithm>
#include <cstring>

#include "qelcore/Qel_stringl.h"
#include "qelcore/internal/textscan.h"

namespace Qel_stringl {

namespace {

constexpr char kBlank = ' ';

// These helpers are ASCII only, so other bytes never change case.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string StripLTBlanks(const std::string& text) { return qelcore_internal::StripLTBlanks(text); }

std::string StripLeadingBlanks(const std::string& text) {
  if (text.empty()) return text;
  // At least one character is kept, so "   " becomes " ".
  size_t i = 0;
  while (i + 1 < text.size() && text[i] == kBlank) ++i;
  return text.substr(i);
}

std::string StripTrailingBlanks(const std::string& text) {
  if (text.empty()) return text;
  size_t n = text.size();
  while (n > 1 && text[n - 1] == kBlank) --n;
  return text.substr(0, n);
}

std::string StripLeadingChars(char ch, const std::string& text) {
  const size_t i = text.find_first_not_of(ch);
  // Unlike the blank strippers, a text made only of ch becomes empty.
  return i == std::string::npos ? std::string() : text.substr(i);
}

std::string StripTrailingChars(char ch, const std::string& text) {
  if (text.empty()) return text;
  size_t n = text.size();
  while (n > 1 && text[n - 1] == ch) --n;
  return text.substr(0, n);
}

std::string EnsureTrailingBkSlash(const std::string& text) { return EnsureTrailingChar('\\', text); }

std::string EnsureTrailingChar(char ch, const std::string& text) {
  // An empty text stays empty rather than becoming the single character.
  if (text.empty() || text.back() == ch) return text;
  return text + ch;
}

std::string EnsureLeadingChar(char ch, const std::string& text) {
  if (text.empty() || text.front() == ch) return text;
  return ch + text;
}

// Pads on the right with blanks to exactly n characters, or keeps the first n. Because n is
// uint8_t, widths stop at 255.
std::string LeftString(const std::string& text, uint8_t n) {
  if (text.size() >= n) return text.substr(0, n);
  return text + std::string(n - text.size(), kBlank);
}

// Shorter text is padded on the left. Longer text still keeps its first n characters.
std::string RightString(const std::string& text, uint8_t n) {
  if (text.size() >= n) return text.substr(0, n);
  return std::string(n - text.size(), kBlank) + text;
}

std::string CenterString(const std::string& text, uint8_t n) {
  if (text.size() >= n) return text.substr(0, n);
  const size_t pad = n - text.size();
  // An odd pad puts the extra blank on the right: "ab" at width 5 gets 1 blank before and 2 after.
  return std::string(pad / 2, kBlank) + text + std::string(pad - pad / 2, kBlank);
}

std::string AbbrevString(const std::string& text, int32_t n) {
  if (static_cast<int64_t>(text.size()) <= n) return text;
  // Keeps n - 2 characters and adds "..", so "abcdef" with n 4 gives "ab..". For n below 2, the
  // result is just "..", longer than n.
  return text.substr(0, static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(n) - 2, 0))) + "..";
}

std::string SortableNumericString(const std::string& text, char DecSep, int32_t n) {
  std::string s = StripLTBlanks(text);
  const size_t found = s.find(DecSep);
  // p is the separator's 1-based position after trimming, or 0 when there is none.
  const int64_t p = found == std::string::npos ? 0 : static_cast<int64_t>(found) + 1;
  // Left-pads until the separator lands at position n. "3.5" with '.' and n = 4 becomes "  3.5".
  // Text whose separator is already at or past n is left unpadded.
  if (p < n) s.insert(0, static_cast<size_t>(n - p), kBlank);
  return s;
}

// count is clamped to 1..255, so 0 still yields one character.
std::string MultiChar(char ch, int32_t count) { return std::string(std::clamp(count, 1, 255), ch); }

std::string ReplaceCharInString(const std::string& text, char OldChar, char NewChar) {
  std::string r = text;
  std::replace(r.begin(), r.end(), OldChar, NewChar);
  return r;
}

std::string RemoveCharInString(const std::string& text, char ch) {
  std::string r = text;
  r.erase(std::remove(r.begin(), r.end(), ch), r.end());
  return r;
}

std::string RemoveMultiChars(const std::string& text, char ch) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ch || i == 0 || text[i - 1] != ch) r += text[i];
  return r;
}

std::string RemoveControlChars(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32) r += c;
  return r;
}

std::string ReduceStringToAZ09(const std::string& text) {
  std::string r = text;
  for (char& c : r)
    if (!IsDigitLetter(c)) c = '_';
  return r;
}

std::string ReduceStringToFN83CompliantChars(const std::string& text) {
  static constexpr TCharSet kAllowed(
      "!#$%&'()-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`"
      "abcdefghijklmnopqrstuvwxyz{}~");
  std::string r = text;
  for (char& c : r)
    if (!kAllowed.Contains(c)) c = '_';
  return r;
}

std::string ProcessHexChars(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A backslash as the last byte, or one before any other character, is copied as it is.
    if (c != '\\' || i + 1 >= text.size()) {
      r += c;
      ++i;
    } else if (text[i + 1] == '#') {
      // Up to two characters follow; a sequence cut by the end of the text reads as 0.
      const std::string digits = text.substr(i + 2, 2);
      int32_t pos = 1;
      r += static_cast<char>(ScanHex(digits, pos));
      // The escape consumes the backslash, '#' and up to two following bytes, whatever ScanHex
      // makes of them.
      i += 2 + digits.size();
    } else if (text[i + 1] == '\\') {
      r += '\\';
      i += 2;
    } else {
      r += c;
      ++i;
    }
  }
  return r;
}

std::string ExpandDiphthongs(const std::string& text) {
  std::string r;
  r.reserve(text.size() + text.size() / 4);
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Latin-1 code of the letter at i, and the number of bytes it takes.
    unsigned code = c;
    size_t len = 1;
    // The letter may be a single Latin-1 byte or a two-byte UTF-8 sequence with lead byte C2 or
    // C3.
    if ((c == 0xC3 || c == 0xC2) && i + 1 < text.size()) {
      const auto c2 = static_cast<unsigned char>(text[i + 1]);
      // This rebuilds the code point from the lead byte's low 5 bits and the continuation byte's
      // low 6 bits. C3 A4 gives 0xE4.
      const unsigned decoded = ((c & 0x1Fu) << 6) | (c2 & 0x3Fu);
      // Only a proper continuation byte that decodes to one of the listed letters is taken as a
      // pair. Otherwise the lead byte is copied alone.
      if ((c2 & 0xC0u) == 0x80u && (decoded == 0xE4 || decoded == 0xF6 || decoded == 0xFC || decoded == 0xDF ||
                                    decoded == 0xB5 || decoded == 0xC4 || decoded == 0xD6 || decoded == 0xDC)) {
        code = decoded;
        len = 2;
      }
    }
    // The check looks at the byte after the whole letter, so "Äpfel" becomes "Aepfel" but "ÄPFEL"
    // becomes "AEPFEL".
    const bool lowerNext = i + len < text.size() && IsLower(text[i + len]);
    switch (code) {
      case 0xE4:
        r += "ae";
        break;
      case 0xF6:
        r += "oe";
        break;
      case 0xFC:
        r += "ue";
        break;
      case 0xDF:
        r += "ss";
        break;
      case 0xB5:
        r += "u";
        break;
      case 0xC4:
        r += lowerNext ? "Ae" : "AE";
        break;
      case 0xD6:
        r += lowerNext ? "Oe" : "OE";
        break;
      case 0xDC:
        r += lowerNext ? "Ue" : "UE";
        break;
      default:
        r.append(text, i, len);
        break;
    }
    i += len;
  }
  return r;
}

std::string CapitalizeString(const std::string& text) {
  std::string r = text;
  bool atWordStart = true;
  for (char& c : r) {
    // Bytes above 127 count as letters but are never upper-cased. A digit continues a word, so
    // "3rd" stays "3rd". Any other byte starts a new word.
    if (IsLetter(c) || static_cast<unsigned char>(c) > 127) {
      if (atWordStart) c = ToUpper(c);
      atWordStart = false;
    } else if (IsDigit(c)) {
      atWordStart = false;
    } else {
      atWordStart = true;
    }
  }
  return r;
}

std::string ChangeCase(const std::string& text) {
  std::string r = text;
  for (char& c : r) c = IsLower(c) ? ToUpper(c) : ToLower(c);
  return r;
}

std::string ReverseString(const std::string& text) { return std::string(text.rbegin(), text.rend()); }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(char ch) { return IsUpper(ch) || IsLower(ch); }
bool IsDigitLetter(char ch) { return IsDigit(ch) || IsLetter(ch); }
bool IsHexChar(char ch) { return IsDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

bool IsUmlaut(char ch) {
  // Tests single Latin-1 bytes only and, unlike ExpandDiphthongs, leaves out 0xB5.
  switch (static_cast<unsigned char>(ch)) {
    case 0xE4:
    case 0xF6:
    case 0xFC:
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xDF:
      return true;
    default:
      return false;
  }
}

bool TestAllChar(const std::string& text, char ch) {
  // An empty text gives false.
  return !text.empty() && text.find_first_not_of(ch) == std::string::npos;
}

bool IsAbbreviation(const std::string& text) {
  // run is the current stretch of ASCII capitals. small counts lowercase letters and digits, and
  // other bytes count as neither.
  int64_t run = 0, longest = 0, small = 0;
  for (char c : text) {
    if (IsUpper(c)) {
      ++run;
      continue;
    }
    longest = std::max(longest, run);
    run = 0;
    if (IsLower(c) || IsDigit(c)) ++small;
  }
  longest = std::max(longest, run);
  // At least two capitals in a row, outnumbering the small characters: "USA" passes, "ABcde" does
  // not (2 against 3).
  return longest >= 2 && small < longest;
}

}  // namespace Qel_stringl
