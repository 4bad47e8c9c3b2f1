#include "qelcontrols/Qel_numio/numtext.h"

#include <cmath>

#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_numio::detail {

std::string SciText(double x, int32_t Width) {
  std::string s = Qel_stringl::strff(x, Width, -2);
  if (s.find('*') == std::string::npos) return s;
  // The platform writes four exponent digits; keep the three that are needed.
  s = plat::Str(x, (Width < 0 ? -Width : Width) + 2, -2);
  const size_t e = s.rfind('E');
  if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
  return s;
}

int32_t RoundToBits32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) x = 9.2e18;
  if (x <= -9.2e18) x = -9.2e18;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(plat::Round(x))));
}

int32_t DigitsNeeded(int32_t Value, int32_t BitsPerDigit, int32_t MinDigits) {
  uint32_t v = static_cast<uint32_t>(Value);
  int32_t n = 0;
  while (v != 0) {
    ++n;
    v >>= BitsPerDigit;
  }
  return n < MinDigits ? MinDigits : n;
}

bool BaseDigitsFit32(const std::string& Digits, int32_t BitsPerDigit) {
  const size_t first = Digits.find_first_not_of('0');
  if (first == std::string::npos) return true;
  const int64_t n = static_cast<int64_t>(Digits.size() - first);
  int32_t topBits = 0;  // significant bits of the leading digit
  for (int32_t d = Qel_stringl::IsHexChar(Digits[first]) ? std::stoi(Digits.substr(first, 1), nullptr, 16) : 0; d != 0;
       d >>= 1)
    ++topBits;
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
    if (v > 2147483648LL) return false;
  }
  return negative || v <= 2147483647LL;
}

}  // namespace Qel_numio::detail
