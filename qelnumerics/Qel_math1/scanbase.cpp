// Readers and validity tests of binary, octal and hexadecimal integers and of plain
// decimal numbers, as the numeric entry fields use them.
#include <cstdint>
#include <string>

#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_math1 {

namespace {

// Digits of base 2 or 8 from position on; see ScanBin.
int32_t ScanBase(const std::string& text, int32_t& position, uint32_t base) {
  // Position counts from 1, so a value below 1 starts the scan at the first character.
  if (position < 1) position = 1;
  const auto len = static_cast<int64_t>(text.size());
  // Past the end nothing is read and 0 is returned.
  if (position > len) return 0;
  while (position < len && text[static_cast<size_t>(position - 1)] == ' ') ++position;
  uint32_t value = 0;
  while (position <= len) {
    const char c = text[static_cast<size_t>(position - 1)];
    // The scan stops at the first character that is not a digit of the base, such as '8' in octal.
    // For example, "  101x" from 1 in base 2 gives 5 and leaves position on 'x' (6).
    if (c < '0' || static_cast<uint32_t>(c - '0') >= base) break;
    // On overflow the value wraps modulo 2^32 before the final cast to int32_t.
    value = value * base + static_cast<uint32_t>(c - '0');
    ++position;
  }
  return static_cast<int32_t>(value);
}

template <typename Pred>
bool AllOf(const std::string& text, Pred isDigit) {
  // An empty text is never valid.
  if (text.empty()) return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

}  // namespace

int32_t ScanBin(const std::string& text, int32_t& position) { return ScanBase(text, position, 2); }
int32_t ScanOctal(const std::string& text, int32_t& position) { return ScanBase(text, position, 8); }

bool IsValidBin(const std::string& text) {
  return AllOf(text, [](char c) { return c == '0' || c == '1'; });
}

bool IsValidOct(const std::string& text) {
  return AllOf(text, [](char c) { return c >= '0' && c <= '7'; });
}

bool IsValidHex(const std::string& text) {
  return AllOf(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

bool IsValidFPNum(const std::string& text, Qel_qelbase::TDecPSep DecPSep) {
  using namespace Qel_qelbase;
  if (text.empty()) return false;
  // dsSystem becomes dsDot or dsComma from the system decimal separator; dsBoth accepts either
  // character.
  if (DecPSep == dsSystem) DecPSep = plat::FormatSettings().DecimalSeparator == '.' ? dsDot : dsComma;
  const auto isSep = [DecPSep](char c) {
    return (c == '.' && (DecPSep == dsDot || DecPSep == dsBoth)) ||
           (c == ',' && (DecPSep == dsComma || DecPSep == dsBoth));
  };
  // The accepted form is an optional sign, digits, at most one separator, then digits; there is no
  // exponent.
  enum { stStart, stSign, stInt, stSep, stFrac, stError } state = stStart;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == '+' || c == '-';
    switch (state) {
      case stStart:
        state = digit ? stInt : sign ? stSign : isSep(c) ? stSep : stError;
        break;
      case stSign:
      case stInt:
        state = digit ? stInt : isSep(c) ? stSep : stError;
        break;
      case stSep:
      case stFrac:
        state = digit ? stFrac : stError;
        break;
      case stError:
        break;
    }
    // Any state other than stError is accepted at the end, so both "5." and ".5" pass.
    if (state == stError) return false;
  }
  return true;
}

}  // namespace Qel_math1
