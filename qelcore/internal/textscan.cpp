#include "qelcore/internal/textscan.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qelcore_internal {

namespace {

bool IsBlank(char c) { return c == ' '; }

// Clamps a start position and skips blanks, looking no further than the last character.
// False when the position lies beyond the text.
bool StartAndSkipBlanks(const std::string& text, int32_t& position) {
  if (position < 1) position = 1;
  const auto len = static_cast<int64_t>(text.size());
  if (position > len) return false;
  while (position < len && IsBlank(text[static_cast<size_t>(position - 1)])) ++position;
  return true;
}

// ---- The floating-point reader --------------------------------------------------------

enum FPClass { clSep, clBlank, clSign, clDigit, clE, clOther };

constexpr int kMaxExponent = 4200;

constexpr FPState kTransitions[8][6] = {
    // sep      blank     sign        digit         E         other
    {stSep, stStart, stSign, stInt, stError, stError},           // 1 start
    {stSep, stError, stError, stInt, stError, stError},          // 2 after the sign
    {stSep, stEnd, stEnd, stInt, stE, stEnd},                    // 3 integer digits
    {stError, stEnd, stEnd, stFrac, stE, stEnd},                 // 4 after the separator
    {stError, stEnd, stEnd, stFrac, stE, stEnd},                 // 5 fraction digits
    {stError, stError, stExpSign, stExpDigits, stError, stEnd},  // 6 after E
    {stError, stError, stError, stExpDigits, stError, stEnd},    // 7 after the exponent's sign
    {stEnd, stEnd, stEnd, stExpDigits, stEnd, stEnd},            // 8 exponent digits
};

FPClass Classify(char c, int32_t DecPChar) {
  if ((c == '.' && (DecPChar == 1 || DecPChar == 3)) || (c == ',' && (DecPChar == 2 || DecPChar == 3))) return clSep;
  if (IsBlank(c)) return clBlank;
  if (c == '+' || c == '-') return clSign;
  if (c >= '0' && c <= '9') return clDigit;
  if (c == 'E' || c == 'e') return clE;
  return clOther;
}

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

// Runs the reader from position and leaves the position on the character that ended it.
// Collects the number's text (separator as ".") unless collected is null. With
// strictExponent an exponent beyond kMaxExponent is an error; otherwise its further digits
// are consumed but not collected.
FPState RunFPReader(const std::string& text, bool AllowExp, int32_t DecPChar, bool strictExponent, int32_t& position,
                    std::string* collected) {
  const auto len = static_cast<int64_t>(text.size());
  FPState state = stStart;
  int exponent = 0;  // saturates just past kMaxExponent
  while (state != stEnd && state != stError) {
    // Past the end a character that counts as "other" is read.
    const char c = position <= len ? text[static_cast<size_t>(position - 1)] : '\x01';
    ++position;
    const FPClass cls = Classify(c, DecPChar);
    FPState next = kTransitions[state - 1][cls];
    if (next == stE && !AllowExp) next = stEnd;
    if (next == stExpDigits) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > kMaxExponent) {
        exponent = kMaxExponent + 1;
        if (strictExponent) next = stError;
      }
    }
    state = next;
    if (state != stEnd && state != stError && collected && exponent <= kMaxExponent)
      *collected += c == ',' ? '.' : (c == 'e' ? 'E' : c);
  }
  --position;
  return state;
}

int32_t ScanDecimal(const std::string& text, int32_t& position) {
  if (text.empty()) return 0;
  if (!StartAndSkipBlanks(text, position)) return 0;
  const auto len = static_cast<int64_t>(text.size());
  bool negative = false;
  const char first = text[static_cast<size_t>(position - 1)];
  if (first == '-' || first == '+') {
    negative = first == '-';
    ++position;
  }
  uint32_t value = 0;  // wraps around like the 32-bit accumulation it stands for
  while (position <= len) {
    const char c = text[static_cast<size_t>(position - 1)];
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
    ++position;
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t ScanHex(const std::string& text, int32_t& position) {
  if (!StartAndSkipBlanks(text, position)) return 0;
  const auto len = static_cast<int64_t>(text.size());
  uint32_t value = 0;
  while (position <= len) {
    const char c = text[static_cast<size_t>(position - 1)];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c == '$' && position == 1) {
      ++position;
      continue;
    } else {
      break;
    }
    value = (value << 4) | digit;
    ++position;
  }
  return static_cast<int32_t>(value);
}

double ScanFPNum(const std::string& text, bool AllowExp, int32_t DecPChar, int32_t& position) {
  if (position < 1) position = 1;
  if (position > static_cast<int64_t>(text.size())) return 0;
  std::string collected;
  if (RunFPReader(text, AllowExp, DecPChar, false, position, &collected) != stEnd) return 0;
  if (!collected.empty() && collected.back() == '.') collected += '0';
  // strtold skips the leading blanks; an "E" without digits is left unread.
  const long double v = strtold_l(collected.c_str(), nullptr, CLocale());
  if (v > kLargestScanned) return static_cast<double>(kLargestScanned);
  if (v < -kLargestScanned) return static_cast<double>(-kLargestScanned);
  return static_cast<double>(v);
}

std::string StripLTBlanks(const std::string& text) {
  const size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return {};
  const size_t j = text.find_last_not_of(' ');
  return text.substr(i, j - i + 1);
}

}  // namespace qelcore_internal
