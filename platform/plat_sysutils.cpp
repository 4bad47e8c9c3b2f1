#include "platform/plat_sysutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/plat_compiler.h"
#include "platform/plat_exceptions.h"

namespace plat {

namespace {

inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline char UpChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LowChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// printf into a String of exactly the needed size.
template <typename... Args>
String Printf(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return String();
  String out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

String PadLeft(String s, Integer width) {
  if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// Reads blanks, [sign], then decimal digits or "$"/"0x" and hex digits, to the end of the
// text, refusing values outside minValue..maxValue.
bool ParseInteger(const String& s, Int64 minValue, Int64 maxValue, Int64& value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < n && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  const uint64_t limit = neg ? static_cast<uint64_t>(-(minValue + 1)) + 1 : static_cast<uint64_t>(maxValue);
  uint64_t mag = 0;
  for (; i < n; ++i) {
    int d = base == 16 ? HexDigit(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
    if (d < 0) return false;
    if (mag > (limit - static_cast<uint64_t>(d)) / base) return false;
    mag = mag * base + static_cast<uint64_t>(d);
  }
  value = neg ? static_cast<Int64>(0 - mag) : static_cast<Int64>(mag);
  return true;
}

}  // namespace

// ---- Positions, substrings and case ---------------------------------------------------------

String Copy(const String& s, Integer index, Integer count) {
  if (index < 1) index = 1;
  const int64_t len = static_cast<int64_t>(s.size());
  if (count <= 0 || index > len) return String();
  const int64_t avail = len - index + 1;
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(std::min<int64_t>(count, avail)));
}

Integer Pos(const String& sub, const String& s) { return Pos(sub, s, 1); }

Integer Pos(const String& sub, const String& s, Integer offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t at = s.find(sub, static_cast<size_t>(offset - 1));
  return at == String::npos ? 0 : static_cast<Integer>(at + 1);
}

void Delete(String& s, Integer index, Integer count) {
  if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(const String& src, String& s, Integer index) {
  if (index < 1) index = 1;
  size_t at = std::min(static_cast<size_t>(index - 1), s.size());
  s.insert(at, src);
}

String StringOfChar(Char c, Integer n) { return n > 0 ? String(static_cast<size_t>(n), c) : String(); }

char32_t DecodeUtf8At(const String& text, size_t i, size_t& length) {
  const size_t n = text.size();
  const uint8_t c = static_cast<uint8_t>(text[i]);
  length = 1;
  if (c < 0x80) return c;
  size_t len = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  }
  if (len == 0 || i + len > n) return c;
  for (size_t k = 1; k < len; ++k) {
    const uint8_t cc = static_cast<uint8_t>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values beyond the code space are not valid either.
  static constexpr uint32_t MinOf[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < MinOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
  length = len;
  return cp;
}

std::vector<char32_t> DecodeUtf8(const String& text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0, len = 0; i < text.size(); i += len) out.push_back(DecodeUtf8At(text, i, len));
  return out;
}

String UpperCase(const String& s) {
  String r(s);
  for (char& c : r) c = UpChar(c);
  return r;
}

String LowerCase(const String& s) {
  String r(s);
  for (char& c : r) c = LowChar(c);
  return r;
}

Integer CompareStr(const String& a, const String& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Integer CompareText(const String& a, const String& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(UpChar(a[i]));
    unsigned char cb = static_cast<unsigned char>(UpChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const String& a, const String& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

String Trim(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return s.substr(b, e - b);
}

String TrimLeft(const String& s) {
  size_t b = 0;
  while (b < s.size() && IsBlankOrControl(s[b])) ++b;
  return s.substr(b);
}

String TrimRight(const String& s) {
  size_t e = s.size();
  while (e > 0 && IsBlankOrControl(s[e - 1])) --e;
  return s.substr(0, e);
}

// ---- Integers ---------------------------------------------------------------------------

String IntToStr(Integer value) { return std::to_string(value); }
String IntToStr(Int64 value) { return std::to_string(value); }

namespace {
String PadHex(String r, Integer digits) {
  if (digits > 0 && r.size() < static_cast<size_t>(digits)) r.insert(0, static_cast<size_t>(digits) - r.size(), '0');
  return r;
}
}  // namespace

String IntToHex(Integer value, Integer digits) {
  return PadHex(Printf("%X", static_cast<unsigned>(static_cast<uint32_t>(value))), digits);
}

String IntToHex(Int64 value, Integer digits) {
  return PadHex(Printf("%llX", static_cast<unsigned long long>(value)), digits);
}

bool TryStrToInt(const String& s, Integer& value) {
  Int64 v;
  if (!ParseInteger(s, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), v)) return false;
  value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(const String& s, Int64& value) {
  return ParseInteger(s, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), value);
}

Integer StrToInt(const String& s) {
  Integer v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

Int64 StrToInt64(const String& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

Integer StrToIntDef(const String& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}

Int64 StrToInt64Def(const String& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Reals ------------------------------------------------------------------------------

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

namespace {

// Reads [sign] digits [sep digits] [E [sign] digits] from position start of t. Returns the
// position where the number ends, or the position of the first misfit when it is malformed
// (bad is then set); text receives the number when well formed, with "." as separator and
// without a "+" in front.
size_t ScanRealText(const String& t, size_t start, char sep, String& text, bool& bad) {
  text.clear();
  size_t i = start, n = t.size();
  bad = true;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') text += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < n && IsDigit(t[i])) text += t[i++], ++digits;
  if (i < n && t[i] == sep) {
    text += '.';
    ++i;
    while (i < n && IsDigit(t[i])) text += t[i++], ++digits;
  }
  if (digits == 0) return i;
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    text += 'E';
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) text += t[i++];
    size_t expDigits = 0;
    while (i < n && IsDigit(t[i])) text += t[i++], ++expDigits;
    if (expDigits == 0) return i;
  }
  bad = false;
  return i;
}

// The double nearest to a text of ScanRealText, rounded once (through an 80-bit value two
// roundings would put some 16-digit texts one unit in the last place off). Beyond the
// largest double gives an infinity and below the smallest a zero, each with the sign.
Double NearestDouble(const String& text) {
  Double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // The magnitude tells overflow from underflow; its digits matter no more.
    const bool overflow = std::fabs(std::strtold(text.c_str(), nullptr)) >= 1;
    value = overflow ? std::numeric_limits<Double>::infinity() : 0.0;
    if (text[0] == '-') value = -value;
  }
  return value;
}

// The number that Val reads: blanks in front, then a real up to the end of s. 0, or the
// 1-based position of the first misfit (the length + 1 when s ends early).
Integer ValText(const String& s, String& text) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool bad;
  const size_t end = ScanRealText(s, i, '.', text, bad);
  return bad || end != s.size() ? static_cast<Integer>(end + 1) : 0;
}

// What TryStrToFloat finds in a whole text: nothing valid, one of the special forms, or a
// number whose text (as ScanRealText gives it) is in text.
enum class TFloatText { Bad, NaN, PlusInf, MinusInf, Number };

TFloatText FloatText(const String& s, String& text) {
  const String t = Trim(s);
  if (t.empty()) return TFloatText::Bad;
  const String u = UpperCase(t);
  if (u == "NAN") return TFloatText::NaN;
  if (u == "INF" || u == "+INF") return TFloatText::PlusInf;
  if (u == "-INF") return TFloatText::MinusInf;
  bool bad;
  const size_t end = ScanRealText(t, 0, FormatSettings().DecimalSeparator, text, bad);
  return bad || end != t.size() ? TFloatText::Bad : TFloatText::Number;
}

template <typename T>
T SpecialValue(TFloatText kind) {
  if (kind == TFloatText::NaN) return std::numeric_limits<T>::quiet_NaN();
  return kind == TFloatText::MinusInf ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
}

}  // namespace

bool TryStrToFloat(const String& s, Extended& value) {
  String text;
  const TFloatText kind = FloatText(s, text);
  if (kind == TFloatText::Bad) return false;
  if (kind != TFloatText::Number) {
    value = SpecialValue<Extended>(kind);
    return true;
  }
  const Extended v = std::strtold(text.c_str(), nullptr);
  // A number too large for the type is no value, not an infinity.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

void Val(const String& s, Extended& value, Integer& code) {
  String text;
  code = ValText(s, text);
  value = code == 0 ? std::strtold(text.c_str(), nullptr) : 0;
}

void Val(const String& s, Double& value, Integer& code) {
  String text;
  code = ValText(s, text);
  value = code == 0 ? NearestDouble(text) : 0;
}

void Val(const String& s, Int64& value, Integer& code) {
  value = 0;
  code = 0;
  if (TryStrToInt64(s, value)) return;
  value = 0;
  // Find the first misfit for the error position: blanks, sign, "$", then digits.
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  const bool hex = i < n && s[i] == '$';
  if (hex) ++i;
  const size_t first = i;
  while (i < n && (hex ? HexDigit(s[i]) >= 0 : IsDigit(s[i]))) ++i;
  // all digits but out of range: the last digit is the misfit
  if (i == n && i > first) i = n - 1;
  code = static_cast<Integer>(i + 1);
}

void Val(const String& s, Integer& value, Integer& code) {
  Int64 v;
  Val(s, v, code);
  if (code == 0 && (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max())) {
    code = static_cast<Integer>(s.size());
    v = 0;
  }
  value = static_cast<Integer>(v);
}

bool TryStrToFloat(const String& s, Double& value) {
  String text;
  const TFloatText kind = FloatText(s, text);
  if (kind == TFloatText::Bad) return false;
  if (kind != TFloatText::Number) {
    value = SpecialValue<Double>(kind);
    return true;
  }
  // Rounded once from the text: through an Extended, some texts would land one unit off and
  // those just below the midpoint above the largest double would count as beyond it.
  const Double v = NearestDouble(text);
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

Extended StrToFloat(const String& s) {
  Extended v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

Extended StrToFloatDef(const String& s, Extended def) {
  Extended v;
  return TryStrToFloat(s, v) ? v : def;
}

namespace {

// Splits the %.{p}Le text of a non-negative finite value into its digits and decimal exponent.
void ScientificDigits(Extended magnitude, int significant, String& digits, int& exponent) {
  String e = Printf("%.*Le", significant - 1, magnitude);
  size_t ePos = e.find('e');
  digits.clear();
  for (size_t i = 0; i < ePos; ++i)
    if (IsDigit(e[i])) digits += e[i];
  exponent = std::atoi(e.c_str() + ePos + 1);
}

String NonFiniteText(Extended value, bool plusSign) {
  if (std::isnan(value)) return "NAN";
  if (value < 0) return "-INF";
  return plusSign ? "+INF" : "INF";
}

// The shortest form of a finite value with at most precision significant digits: fixed
// notation for decimal exponents -5 to precision - 1, else scientific with the exponent
// written by Exponent.
String GeneralReal(Extended v, int precision, char sep, String (*Exponent)(int)) {
  if (v == 0) return "0";
  String digits;
  int exponent;
  ScientificDigits(std::fabs(v), precision, digits, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  String r = v < 0 ? "-" : "";
  if (exponent < -5 || exponent + 1 > precision) {
    r += digits[0];
    if (digits.size() > 1) {
      r += sep;
      r.append(digits, 1, String::npos);
    }
    r += 'E';
    r += Exponent(exponent);
  } else if (exponent < 0) {
    r += '0';
    r += sep;
    r.append(static_cast<size_t>(-exponent - 1), '0');
    r += digits;
  } else {
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      r += digits;
      r.append(intDigits - digits.size(), '0');
    } else {
      r.append(digits, 0, intDigits);
      r += sep;
      r.append(digits, intDigits, String::npos);
    }
  }
  return r;
}

}  // namespace

String FloatToStr(Extended value) {
  if (!std::isfinite(value)) return NonFiniteText(value, false);
  return GeneralReal(value, 15, FormatSettings().DecimalSeparator, [](int e) { return String(std::to_string(e)); });
}

String Str(Extended value, Integer width, Integer decimals) {
  if (!std::isfinite(value)) return PadLeft(NonFiniteText(value, true), width);
  if (decimals >= 0) {
    // Every extended value has a terminating binary fraction of at most 16445 decimal places,
    // so digits asked for beyond that are zeros and need no formatting work.
    constexpr Integer kExactPlaces = 16500;
    Integer printed = std::min(decimals, kExactPlaces);
    String r = value < 0 ? "-" : "";
    r += Printf("%.*Lf", static_cast<int>(printed), std::fabs(value));
    if (decimals > printed) r.append(static_cast<size_t>(decimals - printed), '0');
    return PadLeft(std::move(r), width);
  }
  int significant = std::clamp(width - 8, 2, 18);
  String digits;
  int exponent;
  ScientificDigits(std::fabs(value), significant, digits, exponent);
  String r;
  r.reserve(static_cast<size_t>(significant) + 8);
  r += value < 0 ? '-' : ' ';
  r += digits[0];
  r += '.';
  r.append(digits, 1, String::npos);
  r += 'E';
  r += exponent < 0 ? '-' : '+';
  String ex = std::to_string(exponent < 0 ? -exponent : exponent);
  if (ex.size() < 4) r.append(4 - ex.size(), '0');
  r += ex;
  return PadLeft(std::move(r), width);
}

// ---- Format -------------------------------------------------------------------------------

namespace {

[[noreturn]] void FormatError(const String& fmt) {
  throw EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
}

// Drops a minus sign in front of a text that shows only zeros ("-0.00" -> "0.00").
// GCC 12 at -O2, inlining this into Format, warns that the first byte of the string moved in
// "may be used uninitialized": a false positive (the byte is read only when the string is not
// empty), silenced here alone.
QEL_GCC_WARNING_OFF("-Wmaybe-uninitialized")
String DropNegativeZero(String r) {
  if (!r.empty() && r[0] == '-' && r.find_first_of("123456789") == String::npos) r.erase(0, 1);
  return r;
}
QEL_GCC_WARNING_ON

String FormatExponent(int exponent, bool plusSign) {
  String r;
  if (exponent < 0)
    r = "-";
  else if (plusSign)
    r = "+";
  String d = std::to_string(exponent < 0 ? -exponent : exponent);
  if (d.size() < 3) d.insert(0, 3 - d.size(), '0');
  return r + d;
}

String FormatFixedReal(Extended v, int decimals, char sep) {
  String r = Printf("%.*Lf", decimals, v);
  size_t dot = r.find('.');
  if (dot != String::npos) r[dot] = sep;
  return DropNegativeZero(std::move(r));
}

String FormatScientificReal(Extended v, int precision, char sep) {
  String digits;
  int exponent;
  ScientificDigits(std::fabs(v), precision, digits, exponent);
  String r = v < 0 ? "-" : "";
  r += digits[0];
  if (digits.size() > 1) {
    r += sep;
    r.append(digits, 1, String::npos);
  }
  r += 'E';
  r += FormatExponent(exponent, true);
  return r;
}

String FormatGeneralReal(Extended v, int precision, char sep) {
  return GeneralReal(v, precision, sep, [](int e) { return FormatExponent(e, false); });
}

String FormatInteger(Int64 v, int precision) {
  // The magnitude through unsigned arithmetic, so that the lowest Int64 has one too.
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  String d = std::to_string(m);
  if (precision > 0 && d.size() < static_cast<size_t>(precision))
    d.insert(0, static_cast<size_t>(precision) - d.size(), '0');
  return v < 0 ? "-" + d : d;
}

}  // namespace

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) {
  const TVarRec* arg = Args.begin();
  const TVarRec* const end = Args.end();
  auto next = [&]() -> const TVarRec& {
    if (arg == end) FormatError(Fmt);
    return *arg++;
  };
  auto number = [&](size_t& i) -> Integer {
    if (i < Fmt.size() && Fmt[i] == '*') {
      ++i;
      const TVarRec& a = next();
      if (a.Kind != TVarRec::vkInteger) FormatError(Fmt);
      return static_cast<Integer>(std::clamp<Int64>(a.VInteger, -1000000, 1000000));
    }
    Int64 n = -1;
    while (i < Fmt.size() && IsDigit(Fmt[i])) {
      n = (n < 0 ? 0 : n) * 10 + (Fmt[i] - '0');
      if (n > 1000000) FormatError(Fmt);
      ++i;
    }
    return static_cast<Integer>(n);
  };
  const char sep = FormatSettings().DecimalSeparator;
  String out;
  size_t i = 0;
  while (i < Fmt.size()) {
    char c = Fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < Fmt.size() && Fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < Fmt.size() && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    Integer width = number(i);
    if (width < -1) {
      left = true;
      width = -width;
    }
    Integer precision = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      precision = std::max<Integer>(number(i), -1);
    }
    if (i >= Fmt.size()) FormatError(Fmt);
    char type = LowChar(Fmt[i++]);
    String text;
    const TVarRec& a = next();
    switch (type) {
      case 'd':
        if (a.Kind != TVarRec::vkInteger) FormatError(Fmt);
        text = FormatInteger(a.VInteger, precision);
        break;
      case 'e':
      case 'f':
      case 'g': {
        if (a.Kind != TVarRec::vkExtended) FormatError(Fmt);
        Extended v = a.VExtended;
        if (!std::isfinite(v)) {
          text = NonFiniteText(v, false);
        } else if (type == 'f') {
          text = FormatFixedReal(v, precision < 0 ? 2 : std::min(precision, 18), sep);
        } else {
          int digits = precision < 0 ? 15 : std::clamp(precision, 1, 18);
          text = type == 'e' ? FormatScientificReal(v, digits, sep) : FormatGeneralReal(v, digits, sep);
        }
        break;
      }
      case 's':
        if (a.Kind != TVarRec::vkString) FormatError(Fmt);
        text = a.VString;
        break;
      default:
        FormatError(Fmt);
    }
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
      String pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace plat
