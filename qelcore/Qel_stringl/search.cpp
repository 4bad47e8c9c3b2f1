// String search, splitting and tokenising.
#include <algorithm>
#include <array>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_stringl {

namespace {

// Non-overlapping search: index (0-based) of the n-th occurrence at or after `from`, or npos.
size_t FindNth(const std::string& sub, const std::string& text, size_t from, int32_t n) {
  // An empty pattern or an n below 1 never matches.
  if (sub.empty() || n < 1) return std::string::npos;
  size_t at = std::string::npos;
  // Each search resumes just past the previous match, so matches never overlap. For "aa" in
  // "aaaa", n = 2 gives index 2, and n = 3 gives npos.
  for (int32_t k = 0; k < n; ++k) {
    if (from > text.size()) return std::string::npos;
    at = text.find(sub, from);
    if (at == std::string::npos) return at;
    from = at + sub.size();
  }
  return at;
}

std::string Strip(std::string s, bool strip) { return strip ? StripLTBlanks(s) : s; }

// The text up to its first character 0.
std::string_view UpToNul(const std::string& text) {
  // With no character 0 in the text, z is npos and the whole text is kept.
  const size_t z = text.find('\0');
  return std::string_view(text).substr(0, z);
}

// Case is folded only for ASCII letters. Other bytes must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Each piece of text before an unescaped delimiter becomes a part; the rest is the last part.
void Split(const std::string& text, const std::string& delimiter, bool useEscape, char escape,
           TOpenStringArray& parts) {
  parts.clear();
  // An empty delimiter cannot be found, so the whole text becomes the single part.
  if (delimiter.empty()) {
    parts.push_back(text);
    return;
  }
  size_t start = 0;   // start of the current part
  size_t search = 0;  // where the next delimiter is looked for
  while (true) {
    const size_t at = text.find(delimiter, search);
    if (at == std::string::npos) break;
    // A delimiter counts as escaped only when the escape byte sits just before it inside the
    // current part. The search then moves one byte past it, so the part grows. For "a\,b,c" with
    // ',' and '\', the parts are "a\,b" and "c".
    if (useEscape && at > start && text[at - 1] == escape) {
      search = at + 1;
      continue;
    }
    parts.push_back(text.substr(start, at - start));
    start = search = at + delimiter.size();
  }
  // The remainder is always added, so k unescaped delimiters give k + 1 parts, and a trailing
  // delimiter gives an empty last part.
  parts.push_back(text.substr(start));
}

std::string ExpandCharClasses(std::string list) {
  // The table is built once, on the first call. The last two classes hold the bytes 0..31 and
  // 128..255.
  static const std::array<std::pair<std::string, std::string>, 5> kClasses = [] {
    std::string low, high;
    for (int c = 0; c < 32; ++c) low += static_cast<char>(c);
    for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
    return std::array<std::pair<std::string, std::string>, 5>{{
        {"//dig", "0123456789"},
        {"//lc", "abcdefghijklmnopqrstuvwxyz"},
        {"//uc", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"//31dwn", low},
        {"//128up", high},
    }};
  }();
  // Whole passes repeat until one pass finds no class name. Each name is replaced case-sensitively
  // by its characters.
  bool found = true;
  while (found) {
    found = false;
    for (const auto& [name, chars] : kClasses) {
      if (list.find(name) == std::string::npos) continue;
      found = true;
      list = ReplaceStringInString(list, name, chars, false);
    }
  }
  return list;
}

// Every byte value starts with the flag !flagOfListed, and the expanded list's bytes get
// flagOfListed. The result is whether any text byte carries true: some listed byte when
// flagOfListed is set, otherwise some byte not listed. An empty text gives false.
bool ScanWithFlags(const std::string& text, const std::string& list, bool flagOfListed) {
  std::array<bool, 256> flags;
  flags.fill(!flagOfListed);
  for (char c : ExpandCharClasses(list)) flags[static_cast<unsigned char>(c)] = flagOfListed;
  return std::any_of(text.begin(), text.end(), [&](char c) { return flags[static_cast<unsigned char>(c)]; });
}

}  // namespace

int32_t StringIx(const std::string& text, std::span<const std::string> list) { return StringIx(text, true, list); }

int32_t StringIx(const std::string& text, std::initializer_list<std::string> list) {
  return StringIx(text, true, std::span<const std::string>(list.begin(), list.size()));
}

// Returns the 1-based index of the first equal entry, or 0. The inexact compare folds only ASCII
// letters.
int32_t StringIx(const std::string& text, bool exact, std::span<const std::string> list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const bool equal = exact ? list[i] == text : EqualIgnoringCase(list[i], text);
    if (equal) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

int32_t StringIx(const std::string& text, bool exact, std::initializer_list<std::string> list) {
  return StringIx(text, exact, std::span<const std::string>(list.begin(), list.size()));
}

int32_t NumberedPos(const std::string& sub, const std::string& text, int32_t start, int32_t n, bool IgnoreCase) {
  // A start below 1 counts as 1. A start past the end makes FindNth return npos, giving 0.
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  const size_t at =
      IgnoreCase ? FindNth(plat::LowerCase(sub), plat::LowerCase(text), from, n) : FindNth(sub, text, from, n);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// Finds the n-th non-overlapping match counted backward whose last character lies at or before
// start, which is clamped to 1..len. For text "abcab", sub "ab" and start 4, the result is 1,
// because the match at 4 ends at 5.
int32_t NumberedPosBw(const std::string& sub, const std::string& text, int32_t start, int32_t n, bool IgnoreCase) {
  if (text.empty() || sub.empty()) return 0;
  const auto len = static_cast<int32_t>(text.size());
  start = std::clamp(start, 1, len);
  // The same search on the reversed texts, from the reversed start.
  std::string rsub(sub.rbegin(), sub.rend());
  std::string rtext(text.rbegin(), text.rend());
  const int32_t q = NumberedPos(rsub, rtext, len - start + 1, n, IgnoreCase);
  if (q == 0) return 0;
  // q is the match's 1-based start in the reversed text, so its last character is at len - q + 1
  // in the original. For "abcab" with start 5, q = 1 gives 5 - 1 - 2 + 2 = 4.
  return len - q - static_cast<int32_t>(sub.size()) + 2;
}

// Occurrences are taken non-overlapping from the left, so "aa" in "aaa" gives 1. An empty pattern
// gives 0.
int32_t PosLast(const std::string& sub, const std::string& text) {
  if (sub.empty()) return 0;
  size_t last = std::string::npos;
  for (size_t at = text.find(sub); at != std::string::npos; at = text.find(sub, at + sub.size())) last = at;
  return last == std::string::npos ? 0 : static_cast<int32_t>(last + 1);
}

int32_t CountStringInString(const std::string& sub, const std::string& text, bool CaseSensitive) {
  if (sub.empty()) return 0;
  const std::string s = CaseSensitive ? sub : plat::LowerCase(sub);
  const std::string t = CaseSensitive ? text : plat::LowerCase(text);
  int32_t count = 0;
  // Counting resumes after each match, so "aa" in "aaaa" counts 2.
  for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + s.size())) ++count;
  return count;
}

// Without case sensitivity, both the text and the character are upper-cased by the platform before
// counting.
int32_t CountCharInString(char ch, const std::string& text, bool CaseSensitive) {
  if (CaseSensitive) return static_cast<int32_t>(std::count(text.begin(), text.end(), ch));
  const std::string t = plat::UpperCase(text);
  const char c = plat::UpperCase(std::string(1, ch))[0];
  return static_cast<int32_t>(std::count(t.begin(), t.end(), c));
}

std::string ReplaceStringInString(const std::string& text, const std::string& OldStr, const std::string& NewStr,
                                  bool IgnoreCase) {
  // An empty pattern leaves the text as it is.
  if (OldStr.empty()) return text;
  // Searching the original text from behind each match is the same as searching the edited
  // text from behind each insertion.
  const std::string t = IgnoreCase ? plat::LowerCase(text) : std::string();
  const std::string o = IgnoreCase ? plat::LowerCase(OldStr) : std::string();
  const std::string& hay = IgnoreCase ? t : text;
  const std::string& needle = IgnoreCase ? o : OldStr;
  std::string r;
  r.reserve(text.size());
  size_t from = 0;
  // Positions found in the lowered copy are used to copy from the original text, so everything
  // that is not replaced keeps its case.
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, from)) {
    r.append(text, from, at - from);
    r += NewStr;
    from = at + needle.size();
  }
  r.append(text, from, std::string::npos);
  return r;
}

std::string ExtractAfterTrigger(const std::string& text, const std::string& trigger, bool strip) {
  std::string before, after;
  // When the trigger is missing, both halves are empty, so this returns "".
  SplitString(text, trigger, strip, before, after);
  return after;
}

std::string ExtractBeforeTrigger(const std::string& text, const std::string& trigger, bool strip) {
  std::string before, after;
  SplitString(text, trigger, strip, before, after);
  return before;
}

void SplitString(const std::string& text, const std::string& trigger, bool strip, std::string& before,
                 std::string& after) {
  // Only the first occurrence splits. A missing or empty trigger clears both outputs.
  const size_t at = trigger.empty() ? std::string::npos : text.find(trigger);
  if (at == std::string::npos) {
    before.clear();
    after.clear();
    return;
  }
  before = Strip(text.substr(0, at), strip);
  after = Strip(text.substr(at + trigger.size()), strip);
}

std::string ExtractSubString(const std::string& text, int32_t index, const std::string& delimiter) {
  // index is 0-based, and only the text before any character 0 is used.
  const std::string_view t = UpToNul(text);
  if (index < 0 || t.empty()) return {};
  // This compares one character with the whole delimiter, so it can only hold for a one-character
  // delimiter.
  if (index == 0 && t.substr(0, 1) == delimiter) return {};
  size_t cursor = 0;
  // Each round skips one delimiter. Running out of delimiters, or a delimiter at the very end,
  // means no field.
  for (int32_t k = 0; k < index; ++k) {
    const size_t at = delimiter.empty() ? std::string_view::npos : t.find(delimiter, cursor);
    if (at == std::string_view::npos) return {};
    cursor = at + delimiter.size();
    if (cursor >= t.size()) return {};
  }
  // An empty delimiter leaves end at npos and makes the check below compare two empty strings, so
  // the result is always empty.
  const size_t end = delimiter.empty() ? std::string_view::npos : t.find(delimiter, cursor + 1);
  // A field that begins with the delimiter is empty and gives "". With "a,b,,c" and ",", index 1
  // gives "b", 2 gives "", and 3 gives "c".
  if (EqualIgnoringCase(t.substr(cursor, delimiter.size()), delimiter)) return {};
  return std::string(t.substr(cursor, end == std::string_view::npos ? std::string_view::npos : end - cursor));
}

std::string ExtractWordFromString(const std::string& text, int32_t position) {
  int32_t first, last;
  return ExtractWordFromString(text, position, first, last);
}

std::string ExtractWordFromString(const std::string& text, int32_t position, int32_t& first, int32_t& last) {
  first = last = 0;
  // Outside 1..size, the result is empty and first = last = 0.
  if (position < 1 || position > static_cast<int64_t>(text.size())) return {};
  const auto p = static_cast<size_t>(position - 1);
  // lo starts one past p and moves left while the byte before it is not a separator. If text[p] is
  // itself a separator, lo stays at p + 1.
  size_t lo = p + 1;  // one past the left stop
  while (lo > 0 && !WordSeps.Contains(text[lo - 1])) --lo;
  size_t hi = p;  // the right stop
  while (hi < text.size() && !WordSeps.Contains(text[hi])) ++hi;
  // hi > lo only when text[p] belongs to a word. Otherwise the separator at position is returned
  // alone, with first = last = position.
  if (hi > lo) {
    first = static_cast<int32_t>(lo + 1);
    last = static_cast<int32_t>(hi);
    return text.substr(lo, hi - lo);
  }
  first = last = position;
  return text.substr(p, 1);
}

int32_t Tokenize(const std::string& text, const std::string& delimiter, TOpenStringArray& parts) {
  // Always at least one part, since Split adds the remainder.
  Split(text, delimiter, false, '\0', parts);
  return static_cast<int32_t>(parts.size());
}

int32_t Tokenize(const std::string& text, const std::string& delimiter, char escape, TOpenStringArray& parts) {
  Split(text, delimiter, true, escape, parts);
  // Case-sensitive, so that un-escaping never touches a letter that merely differs in case.
  const std::string esc(1, escape);
  for (std::string& part : parts) {
    // Doubled escapes are undone first, then escaped delimiters. For "a\,b" with ',' and '\', the
    // part becomes "a,b".
    part = ReplaceStringInString(part, esc + esc, esc, false);
    if (!delimiter.empty()) part = ReplaceStringInString(part, esc + delimiter, delimiter, false);
  }
  return static_cast<int32_t>(parts.size());
}

bool StringContains(const std::string& text, const std::string& list) { return ScanWithFlags(text, list, true); }

bool StringContainsOtherThan(const std::string& text, const std::string& list) {
  return ScanWithFlags(text, list, false);
}

Qel_qelbase::TCSVDelimiters DetectCSVDelimiter(const std::string& text) {
  using namespace Qel_qelbase;
  TCSVDelimiters best = csvUnknown;
  ptrdiff_t bestCount = 0;
  // Counts each mode's byte from CSVDELIMITERS. Because the test is strictly greater, a tie keeps
  // the earlier mode, and csvUnknown stays when no count exceeds 0.
  for (int m = csvUnknown; m <= csvTab; ++m) {
    const ptrdiff_t count = std::count(text.begin(), text.end(), CSVDELIMITERS[static_cast<size_t>(m)]);
    if (count > bestCount) {
      best = static_cast<TCSVDelimiters>(m);
      bestCount = count;
    }
  }
  return best;
}

int32_t CountWords(const std::string& text) {
  int32_t words = 0;
  int64_t run = 0;
  for (char c : text) {
    if (!WordSeps.Contains(c)) {
      ++run;
    } else {
      // Only runs of two or more non-separator bytes count as words, so a one-letter word is not
      // counted.
      if (run >= 2) ++words;
      run = 0;
    }
  }
  if (run >= 2) ++words;
  return words;
}

// position is 1-based and comes back just past the terminator, ready for the next call. Bytes
// below 32 never enter the line.
std::string ReadLnString(const std::string& text, int32_t& position, bool& EndOfText, int32_t mode) {
  EndOfText = false;
  if (position < 1) position = 1;
  std::string line;
  // This value is not a terminator, so the first byte cannot complete a two-byte pair in modes 3
  // or 4.
  char previous = '\x01';  // no character read yet in this call
  while (true) {
    // EndOfText is set only on running off the end. A terminator at the very end returns the line
    // with EndOfText false, and the next call returns "" with it true.
    if (position > static_cast<int64_t>(text.size())) {
      EndOfText = true;
      return line;
    }
    const char c = text[static_cast<size_t>(position - 1)];
    ++position;
    if (static_cast<unsigned char>(c) >= 32) {
      line += c;
    } else {
      bool ends = false;
      // Mode 0 ends on LF, 1 on CR, 2 on either, 3 on CR after LF, and 4 on LF after CR. Any other
      // mode reads to the end.
      switch (mode) {
        case 0:
          ends = c == '\n';
          break;
        case 1:
          ends = c == '\r';
          break;
        case 2:
          ends = c == '\r' || c == '\n';
          break;
        case 3:
          ends = c == '\r' && previous == '\n';
          break;
        case 4:
          ends = c == '\n' && previous == '\r';
          break;
        default:
          break;
      }
      if (ends) return line;
    }
    previous = c;
  }
}

bool EqualAnsiStrings(const std::string& text1, const std::string& text2) {
  // Only the parts before a character 0 are compared, folding ASCII case.
  return EqualIgnoringCase(UpToNul(text1), UpToNul(text2));
}

int32_t FindFirstNonBlank(const std::string& text) {
  const size_t i = text.find_first_not_of(' ');
  // 1-based position, or 0 when the text is empty or all blanks.
  return i == std::string::npos ? 0 : static_cast<int32_t>(i + 1);
}

int32_t FindFirstDigit(const std::string& text) {
  const size_t i = text.find_first_of("0123456789");
  return i == std::string::npos ? 0 : static_cast<int32_t>(i + 1);
}

}  // namespace Qel_stringl
