/*
 * Helpers that turn numbers into text and check whether digit strings fit in 32 bits. They cover
 * scientific text with a shorter exponent, rounding to the low 32 bits, zero-padded hexadecimal,
 * octal or binary patterns, and digit-count tests for a base text or a signed decimal text. The
 * functions share no state and can be called in any order.
 */
#include "qelcontrols/Qel_numio/internal/numtext.h"

#include <algorithm>
#include <cmath>

#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_numio::internal {

std::string SciText(double x, int32_t Width) {
  std::string s = Qel_stringl::strff(x, Width, -2);
  // A '*' in the first result sends the value through plat::Str instead, with two more characters
  // of width.
  if (s.find('*') == std::string::npos) return s;
  // The platform writes four exponent digits; keep the three that are needed.
  s = plat::Str(x, (Width < 0 ? -Width : Width) + 2, -2);
  const size_t e = s.rfind('E');
  // e + 2 is the first exponent digit after the sign, so "1.5E+0012" becomes "1.5E+012".
  if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
  return s;
}

int32_t RoundToBits32(double x) {
  if (std::isnan(x)) return 0;
  // Clamping keeps the value inside the 64-bit range before rounding. NaN has already returned 0
  // above.
  if (x >= 9.2e18) x = 9.2e18;
  if (x <= -9.2e18) x = -9.2e18;
  // Only the low 32 bits survive: 4294967295 gives -1, and 4294967301 gives 5.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(plat::Round(x))));
}

std::string PatternText(int32_t Value, TInFormat Format) {
  const int32_t bitsPerDigit = Format == itHex ? 4 : Format == itOct ? 3 : 1;
  int32_t digits = 0;
  // Counts the digits the unsigned value needs in the chosen base, and 0 needs none. 0x1FF needs 3
  // hex digits but 9 binary digits.
  for (auto v = static_cast<uint32_t>(Value); v != 0; v >>= bitsPerDigit) ++digits;
  // At least 8 digits, so hex 0x1FF is padded to 8 while binary 0x1FF keeps its 9.
  const auto width = static_cast<uint8_t>(std::max(digits, 8));
  if (Format == itHex) return Qel_math1::Hex(Value, width);
  if (Format == itOct) return Qel_math1::Octal(Value, width);
  return Qel_math1::Bin(Value, width);
}

bool BaseDigitsFit32(const std::string& Digits, int32_t BitsPerDigit) {
  const size_t first = Digits.find_first_not_of('0');
  // An empty or all-zero text always fits.
  if (first == std::string::npos) return true;
  const int64_t n = static_cast<int64_t>(Digits.size() - first);
  int32_t topBits = 0;  // significant bits of the leading digit
  // A leading character that is not a hex digit adds no bits, and the check keeps std::stoi from
  // throwing.
  for (int32_t d = Qel_stringl::IsHexChar(Digits[first]) ? std::stoi(Digits.substr(first, 1), nullptr, 16) : 0; d != 0;
       d >>= 1)
    ++topBits;
  // Digits after the leading zeros, minus one, times BitsPerDigit, plus the leading digit's bits.
  // Hex "1FFFFFFFF" gives 8*4+1 = 33 and fails, while "0000FFFFFFFF" gives 7*4+4 = 32 and fits.
  return (n - 1) * BitsPerDigit + topBits <= 32;
}

bool DecimalFits32(const std::string& Text) {
  int64_t v = 0;
  size_t i = 0;
  const bool negative = !Text.empty() && Text[0] == '-';
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) i = 1;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    v = v * 10 + (Text[i] - '0');
    // Stopping once v passes 2^31 keeps the sum small and rejects long digit runs early.
    if (v > 2147483648LL) return false;
  }
  // Only a negative text may reach 2147483648. An empty text or a lone sign leaves v at 0 and
  // passes.
  return negative || v <= 2147483647LL;
}

}  // namespace Qel_numio::internal
