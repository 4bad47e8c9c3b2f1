// Number texts and base conversion of module Qel_math1.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"
#include "qelcore/internal/extended80.h"
#include "qelnumerics/Qel_math1.h"

using namespace plat;
using Qel_qelbase::TDegreeFormat;

namespace Qel_math1 {

namespace {

// Upper-case digits, shared by BytesToHex and PowerOfTwoDigits.
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Indexed by g + 6: g = -6 gives 'a', g = 4 gives 'T'. The blank at g = 0 is never used, since
// EEngStr adds no prefix for g = 0.
constexpr char kEngPrefixes[] = "afpnum kMGT";  // groups -6..4
const char* const kDegreeSign = "\u00B0";

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// True when s ends in "E", a sign and four digits, the platform's exponent field.
bool EndsInFourDigitExponent(const std::string& s) {
  const size_t n = s.size();
  // For example, "1.5E+0003" ends in 'E', '+' and four digits, while "1.5E+03" is too short in its
  // exponent.
  if (n < 6 || s[n - 6] != 'E' || (s[n - 5] != '+' && s[n - 5] != '-')) return false;
  for (size_t i = n - 4; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::string PadLeft(std::string s, int32_t width) {
  // A text longer than width is returned whole, never cut.
  if (static_cast<int32_t>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// v replaced by the nearest whole number when it lies within 3e-12 of it, so that the
// degree parts of a rounded angle do not show 59.999... minutes.
double SnapWhole(double v) {
  const double r = std::round(v);
  return std::fabs(v - r) < 3e-12 ? r : v;
}

// The whole degrees of v, keeping the sign of angles between -1 and 0 ("-0").
std::string DegreePart(double v) {
  const double t = std::trunc(v);
  if (t == 0) return v < 0 ? "-0" : "0";
  return Str(t, 1, 0);
}

int HexValue(char c) {
  // Returns -1 for any character that is no hexadecimal digit, in either case.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a value from the most significant one, in a little-endian host's memory.
std::string BytesToHex(const unsigned char* bytes, size_t count) {
  std::string r(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    // Reading from the end turns little-endian memory into most-significant-first text. The double
    // 1.0 gives "3FF0000000000000".
    const unsigned char b = bytes[count - 1 - i];
    r[2 * i] = kHexDigits[b >> 4];
    r[2 * i + 1] = kHexDigits[b & 0xF];
  }
  return r;
}

void HexToBytes(const std::string& s, size_t count, unsigned char* bytes, const char* routine) {
  auto fail = [&] { throw Qel_qelbase::EQELError(std::string(routine) + ": invalid hex string \"" + s + "\""); };
  // fail throws, so the loop only runs on a text of exactly 2 * count characters.
  if (s.size() != 2 * count) fail();
  for (size_t i = 0; i < count; ++i) {
    const int hi = HexValue(s[2 * i]);
    const int lo = HexValue(s[2 * i + 1]);
    if (hi < 0 || lo < 0) fail();
    // Bytes are written back to front, the reverse of BytesToHex.
    bytes[count - 1 - i] = static_cast<unsigned char>(hi * 16 + lo);
  }
}

}  // namespace

std::string strf(double x, int32_t Width, int32_t Decimals) {
  if (Decimals != -2) return Str(x, Width, Decimals);
  // The text is requested two characters wider in the four-digit exponent form, guarding Width + 2
  // against overflow. Dropping two exponent digits then leaves Width characters.
  std::string s = Str(x, Width < INT32_MAX - 2 ? Width + 2 : INT32_MAX, -2);
  if (EndsInFourDigitExponent(s)) {
    const size_t n = s.size();
    const bool leadingZeros = s[n - 4] == '0' && s[n - 3] == '0';
    // "1.23E+0005" becomes "1.23E+05". If the two dropped digits are not "00", the whole field
    // turns to '*'.
    s.erase(n - 4, 2);
    if (!leadingZeros) s.assign(s.size(), '*');
  }
  return s;
}

std::string MakeEFormat(double x, int32_t Width, int32_t Digits) {
  Width = ClampInt(Width, 8, 40);
  Digits = ClampInt(Digits, 2, 15);
  // The width Digits + 8 is a sign place, one digit, the point, Digits - 1 digits, 'E', the
  // exponent's sign and four digits. So t[1] is the first digit and t[3] begins the rest.
  const std::string t = Str(x, Digits + 8, -1);  // " d.ddd...E+dddd"
  if (!std::isfinite(x) || !EndsInFourDigitExponent(t)) return PadLeft(t, Width);
  const size_t ePos = t.size() - 6;
  std::string r;
  r.reserve(static_cast<size_t>(Width));
  // The point moves one place left and the exponent rises by one. With Digits 4, " 1.234E+0002"
  // becomes " 0.1234E+03". A zero keeps exponent 0.
  r += t[0];
  r += "0.";
  r += t[1];
  r.append(t, 3, ePos - 3);
  r += 'E';
  int e = std::stoi(t.substr(ePos + 2));
  if (t[ePos + 1] == '-') e = -e;
  if (x != 0) ++e;
  r += e < 0 ? '-' : '+';
  const int ae = std::abs(e);
  if (ae < 10) r += '0';
  r += std::to_string(ae);  // three or four digits when the exponent needs them
  return PadLeft(std::move(r), Width);
}

std::string EEngStr(double x, int32_t Prec) {
  Prec = ClampInt(Prec, -9, 9);
  // b is the number of digits after the first, carrying Prec's sign. A Prec of -1, 0 or 1 gives 0.
  int b = std::abs(Prec) >= 2 ? std::abs(Prec) - 1 : 0;
  if (Prec < 0) b = -b;
  const int ab = std::abs(b);
  if (x == 0 || !std::isfinite(x)) return Qel_stringl::strff(x, 1, ab);
  const double a = std::fabs(x);
  const double l = lg(a);
  const int e = static_cast<int>(std::floor(l));
  // Clamping g to -6..4 keeps the prefix inside the table. Beyond it, m grows or shrinks instead,
  // and d adjusts.
  const int g = std::clamp(static_cast<int>(std::floor(l / 3)), -6, 4);
  // Scaling by an exact power of ten in extended precision keeps the mantissa's digits.
  const long double m = g >= 0 ? a / IntPower(10, 3 * g) : a * IntPower(10, -3 * g);
  // This makes the digit count total ab + 1. With Prec 3 (ab = 2), e = 3 and g = 1, d is 2 + 3 - 3
  // = 2 decimals, and the prefix is 'k'.
  const int d = std::max(0, ab + 3 * g - e);
  std::string s = Qel_stringl::strff(m, 1, d);
  if (g != 0) {
    const char prefix = kEngPrefixes[g + 6];
    const size_t dot = s.find('.');
    // Without a decimal point (d = 0), the prefix is appended even when Prec is negative.
    if (b < 0 && dot != std::string::npos)
      s[dot] = prefix;
    else
      s += prefix;
  }
  // The sign is put back last because m was built from the magnitude.
  if (x < 0) s.insert(0, 1, '-');
  return s;
}

std::string DegreeToStr(double x, TDegreeFormat Format, int32_t Decimals) {
  Decimals = ClampInt(Decimals, 0, 8);
  switch (Format) {
    case Qel_qelbase::dfDeg:
      return Str(x, 1, Decimals) + kDegreeSign;
    case Qel_qelbase::dfDegMin: {
      // Rounding is done in minutes before the split, so a carry of the rounded minutes reaches
      // the degrees. Minutes come from the magnitude, so -0.5 reads as "-0°" followed by 30
      // minutes.
      const double v = SnapWhole(static_cast<double>(SimpleRoundTo(x * 60.0, -Decimals)) / 60.0);
      const double av = std::fabs(v);
      return DegreePart(v) + kDegreeSign + " " + Str((av - std::trunc(av)) * 60.0, Decimals + 3, Decimals) + "'";
    }
    case Qel_qelbase::dfDegMinSec: {
      const double v = SnapWhole(static_cast<double>(SimpleRoundTo(x * 3600.0, -Decimals)) / 3600.0);
      const double av = std::fabs(v);
      // Snapped again because the fraction times 60 can land just below a whole minute.
      const double m = SnapWhole((av - std::trunc(av)) * 60.0);
      return DegreePart(v) + kDegreeSign + " " + Str(std::trunc(m), 2, 0) + "' " +
             Str((m - std::trunc(m)) * 60.0, Decimals + 3, Decimals) + "\"";
    }
    case Qel_qelbase::dfNumeric:
      break;
  }
  return Str(x, 1, Decimals);
}

void ConvertDegrees(double& Deg, double& Min, double& Sec, TDegreeFormat InFormat, TDegreeFormat OutFormat) {
  // The tests are written negated so that NaN fails them too.
  if (!(Min >= 0 && Min <= 60)) throw EQELMath1Error("ConvertDegrees: invalid range of minutes");
  if (!(Sec >= 0 && Sec <= 60)) throw EQELMath1Error("ConvertDegrees: invalid range of seconds");
  // dfNumeric on either side leaves all three values untouched.
  if (InFormat == Qel_qelbase::dfNumeric || OutFormat == Qel_qelbase::dfNumeric) return;
  // Minutes and seconds are magnitudes; the angle's sign lives on Deg (-0.0 included).
  const double sign = std::signbit(Deg) ? -1.0 : 1.0;
  auto frac = [](double v) { return v - std::trunc(v); };
  switch (OutFormat) {
    case Qel_qelbase::dfDeg:
      // Deg -12 with Min 30 gives trunc(-12) - 0.5 = -12.5. A Deg of -0.0 keeps its sign through
      // signbit.
      if (InFormat == Qel_qelbase::dfDegMin)
        Deg = std::trunc(Deg) + sign * (Min / 60.0);
      else if (InFormat == Qel_qelbase::dfDegMinSec)
        Deg = std::trunc(Deg) + sign * (std::trunc(Min) / 60.0 + Sec / 3600.0);
      Min = 0;
      Sec = 0;
      break;
    case Qel_qelbase::dfDegMin:
      if (InFormat == Qel_qelbase::dfDeg) {
        Min = frac(std::fabs(Deg)) * 60.0;
        Deg = std::trunc(Deg);
      } else if (InFormat == Qel_qelbase::dfDegMinSec) {
        Min = Min + Sec / 60.0;
      }
      Sec = 0;
      break;
    case Qel_qelbase::dfDegMinSec:
      if (InFormat == Qel_qelbase::dfDeg) {
        const double t = Deg;
        Deg = std::trunc(t);
        // From -12.5, Deg becomes -12, Min 30 and Sec 0. Minutes and seconds are taken from
        // magnitudes.
        const double m = frac(std::fabs(t)) * 60.0;
        Min = std::trunc(m);
        Sec = frac(std::fabs(m)) * 60.0;
      } else if (InFormat == Qel_qelbase::dfDegMin) {
        Sec = frac(std::fabs(Min)) * 60.0;
        Min = std::trunc(Min);
      }
      break;
    case Qel_qelbase::dfNumeric:
      break;
  }
}

std::string Decimal(int32_t Value, uint8_t NDig) {
  const size_t n = NDig == 0 ? 1 : NDig;
  // The magnitude in 64 bits, so that the smallest Integer has one too.
  const int64_t magnitude = Value < 0 ? -static_cast<int64_t>(Value) : Value;
  char digits[24];
  const size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  std::string r = Value < 0 ? "-" : "";
  if (count < n) r.append(n - count, '0');
  // Keeps only the lowest n digits, after zero padding when there are fewer.
  return r.append(digits + (count > n ? count - n : 0), digits + count);
}

namespace {
std::string PowerOfTwoDigits(int32_t Value, uint8_t NDig, int bitsPerDigit, int maxDigits) {
  // The caps fit 32 bits: 8 hexadecimal digits, 11 octal digits (the top one holds 2 bits) or 32
  // binary digits.
  const int n = NDig == 0 ? 1 : std::min<int>(NDig, maxDigits);
  const uint32_t mask = (1u << bitsPerDigit) - 1;
  // Negative values show their 32-bit two's complement pattern: Hex(-1, 4) is "FFFF".
  uint32_t v = static_cast<uint32_t>(Value);
  std::string r(static_cast<size_t>(n), '0');
  // Filled from the right, lowest bits first; bits beyond n digits are dropped.
  for (int i = n - 1; i >= 0; --i) {
    r[static_cast<size_t>(i)] = kHexDigits[v & mask];
    v >>= bitsPerDigit;
  }
  return r;
}
}  // namespace

std::string Hex(int32_t Value, uint8_t NDig) { return PowerOfTwoDigits(Value, NDig, 4, 8); }

std::string Octal(int32_t Value, uint8_t NDig) { return PowerOfTwoDigits(Value, NDig, 3, 11); }

std::string Bin(int32_t Value, uint8_t NDig) { return PowerOfTwoDigits(Value, NDig, 1, 32); }

std::string FPNumToHex(double x) {
  unsigned char b[sizeof x];
  std::memcpy(b, &x, sizeof x);
  return BytesToHex(b, sizeof x);
}

std::string FPNumToHex(long double x) {
  unsigned char b[qelcore_internal::extended80::kBytes];
  // The bytes come from extended80::WriteLongDouble, not from the host's long double memory, so
  // the text always has kBytes * 2 characters.
  qelcore_internal::extended80::WriteLongDouble(x, b);
  return BytesToHex(b, sizeof b);
}

std::string FPNumToHex(float x) {
  unsigned char b[sizeof x];
  std::memcpy(b, &x, sizeof x);
  return BytesToHex(b, sizeof x);
}

double HexToDouble(const std::string& s) {
  unsigned char b[sizeof(double)];
  HexToBytes(s, sizeof b, b, "HexToDouble");
  double r;
  std::memcpy(&r, b, sizeof r);
  return r;
}

long double HexToExtended(const std::string& s) {
  unsigned char b[qelcore_internal::extended80::kBytes];
  HexToBytes(s, sizeof b, b, "HexToExtended");
  // The inverse of FPNumToHex's path through extended80 for long double.
  return qelcore_internal::extended80::ReadLongDouble(b);
}

float HexToSingle(const std::string& s) {
  unsigned char b[sizeof(float)];
  HexToBytes(s, sizeof b, b, "HexToSingle");
  float r;
  std::memcpy(&r, b, sizeof r);
  return r;
}

std::string Roman(int32_t Value) {
  static constexpr struct {
    int32_t value;
    const char* numeral;
  } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                   {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string r;
  // Values outside 1..29999 give the empty text, so at most 29 'M's are ever written.
  if (Value <= 0 || Value >= 30000) return r;
  // The table is taken greedily from the largest value. 49 takes XL, leaving 9, which takes IX,
  // for "XLIX".
  for (const auto& n : kNumerals) {
    while (Value >= n.value) {
      r += n.numeral;
      Value -= n.value;
    }
  }
  return r;
}

int32_t StrToIntDefault(const std::string& s, int32_t Default) {
  int32_t v = Default;
  // Default is returned directly, not v, because a failed TryStrToInt may have written to v.
  if (s.empty() || !TryStrToInt(s, v)) return Default;
  return v;
}

}  // namespace Qel_math1
