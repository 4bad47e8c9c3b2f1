// Number-to-text formatting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/plat_sysutils.h"
#include "platform/plat_variant.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_stringl {

namespace {

// Field widths beyond this are taken as this, so that derived widths cannot overflow.
constexpr int64_t kMaxWidth = std::numeric_limits<int32_t>::max() - 16;

// Brings any 64-bit width into ±kMaxWidth, so that adding small margins such as +2 or +6 to the
// result stays inside int32_t.
int32_t Clip(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxWidth, kMaxWidth)); }

// A field of width characters with the library's scientific form of digits significant
// digits needs digits + 6 characters.
int32_t ScientificWidth(int32_t width, int32_t digits) {
  // The field is never narrower than digits + 6; for example width 8 with 10 digits gives 16, and
  // width 20 with 10 digits stays 20.
  return Clip(std::max<int64_t>(width, static_cast<int64_t>(digits) + 6));
}

// Leading zeros written as "2d", or leading blanks as "2b", for a whole number given as a
// Double (hours need not fit any integer type).
std::string Padded2(double v, char pad) {
  // "%.0f" would write an infinity in lower case, so hours of an infinite duration are spelled out
  // here.
  if (std::isinf(v)) return "INF";
  char buf[400];
  // 400 bytes hold the full "%.0f" expansion of any finite double, which has at most 309 integer
  // digits.
  std::snprintf(buf, sizeof buf, "%.0f", v);
  std::string s = buf;
  // Pads only up to two characters: 5 gives "05" or " 5", while 123 stays "123".
  if (s.size() < 2) s.insert(0, 2 - s.size(), pad);
  return s;
}

// Joins at most MaxItems items (all of them when MaxItems <= 0) with commas and adds "..." when
// the list is cut. Each item is followed by a comma, and that last comma is then replaced by ']'
// or dropped. For example {1,2,3} with MaxItems 2 and brackets gives "[1,2,...]", and without
// brackets gives "1,2,...".
template <typename T, typename Item>
std::string ParList(std::span<const T> values, bool TrailingComma, int32_t MaxItems, bool brackets, Item item) {
  const size_t n = values.size();
  size_t c = n;
  if (MaxItems > 0 && static_cast<size_t>(MaxItems) < n) c = static_cast<size_t>(MaxItems);
  std::string r = brackets ? "[" : "";
  // With no items, the lone comma gives the closing step a character to act on: "[" + "," becomes
  // "[]", and "," alone is popped to "".
  if (c == 0) r += ',';
  for (size_t i = 0; i < c; ++i) {
    r += item(values[i]);
    r += ',';
  }
  if (c < n) r += "...,";
  if (brackets)
    r.back() = ']';
  else
    r.pop_back();
  // The trailing comma goes after the closing bracket, as in "[1,2],".
  if (TrailingComma) r += ',';
  return r;
}

}  // namespace

// A negative width asks for zero padding to |width| characters. The negation is done in 64 bits
// because negating INT32_MIN in 32 bits would overflow. decimals == -2 selects the scientific
// form.
std::string strff(long double value, int32_t width, int32_t decimals) {
  const int32_t m = Clip(width < 0 ? -static_cast<int64_t>(width) : width);
  std::string s;
  if (decimals == -2) {
    // Two extra characters are asked for, to make room for the two exponent digits that may be
    // dropped below.
    s = plat::Str(value, m + 2, -2);
    const size_t e = s.rfind('E');
    // Only when exactly five characters follow the last 'E' are the two characters after the first
    // one removed. For example "E+0012" becomes "E+12". If those two were not both '0', the
    // exponent would not fit in two digits, and the whole field becomes '*' of the same length.
    if (e != std::string::npos && s.size() == e + 6) {
      const bool twoDigits = s[e + 2] == '0' && s[e + 3] == '0';
      s.erase(e + 2, 2);
      if (!twoDigits) s.assign(s.size(), '*');
    }
  } else {
    s = plat::Str(value, m, decimals);
  }
  // Leading blanks turn into zeros, and a minus sign moves to the front. For example "   -1.5"
  // becomes "000-1.5", then "00001.5", then "-0001.5". An all-blank field becomes all zeros.
  if (width < 0) {
    const size_t blanks = s.find_first_not_of(' ');
    if (blanks == std::string::npos) {
      s.assign(s.size(), '0');
    } else {
      std::fill(s.begin(), s.begin() + static_cast<ptrdiff_t>(blanks), '0');
      if (s[blanks] == '-') {
        s[blanks] = '0';
        s[0] = '-';
      }
    }
  }
  return s;
}

std::string strffForcePlus(long double value, int32_t width, int32_t decimals) {
  std::string s = strff(value, width, decimals);
  // The test is written as !(value >= 0) so that NaN, like a negative value, gets no plus sign.
  if (!(value >= 0) || s.empty()) return s;
  if (std::isinf(value)) return s;  // the platform writes "+INF" with its sign already
  // The scan stops one character short of the end, so a field that is only blanks still keeps its
  // last character.
  size_t blanks = 0;
  while (blanks + 1 < s.size() && s[blanks] == ' ') ++blanks;
  // The '+' takes the last leading blank (" 1.5" becomes "+1.5"), or else a leading pad zero that
  // does not start "0." ("01.5" becomes "+1.5"). Otherwise it is inserted, making the field one
  // character wider ("0.5" becomes "+0.5").
  if (blanks > 0)
    s[blanks - 1] = '+';
  else if (s[0] == '0' && (s.size() == 1 || s[1] != '.'))
    s[0] = '+';
  else
    s.insert(0, 1, '+');
  return s;
}

std::string FormatData(double value, int32_t width, int32_t decimals) {
  // Fixed notation with d decimals is used only for magnitudes from 10^-d up to the table bound
  // for d. Each bound is nine digits with d of them after the point. For example, with 2 decimals
  // 123456.78 is written fixed, but 0.004 (below 0.01) and 1234567.0 fall back to scientific form.
  // Zero is always written fixed.
  static constexpr long double kLargest[9] = {999999999.0L, 9999999.9L, 999999.99L, 99999.999L, 9999.9999L,
                                              999.99999L,   99.999999L, 9.9999999L, 0.99999999L};
  static constexpr long double kSmallest[9] = {1.0L, 0.1L, 0.01L, 0.001L, 0.0001L, 1e-5L, 1e-6L, 1e-7L, 1e-8L};
  if (decimals >= 0 && decimals <= 8) {
    const long double a = std::fabs(static_cast<long double>(value));
    if (a <= kLargest[decimals] && (value == 0 || a >= kSmallest[decimals])) return plat::Str(value, width, decimals);
  }
  // The scientific fallback is six characters wider than the requested width, clipped so that
  // INT32_MAX cannot overflow.
  return strff(value, Clip(static_cast<int64_t>(width) + 6), -2);
}

std::string AutoFormatData(double value, int32_t SigDigits) {
  // For example SigDigits 6 and value 123.4 give l ≈ 2.09, so 6 - 1 - 2 = 3 decimals: "123.400". A
  // value of 0.5 gives l ≈ -0.30, truncated to 0, so 5 decimals: "0.50000". A value of 0.05 (l ≈
  // -1.3) or 100000 (l = 5, not below 5) goes to scientific form of width s + 6.
  const int32_t s = std::clamp(SigDigits, 2, 16);
  // Zero has no logarithm, so it gets s - 1 decimals directly.
  if (value == 0) return StripLTBlanks(strff(value, 1, s - 1));
  // A base-10 logarithm, so that exact powers of ten fall on the right side of the bound.
  const double l = std::log10(std::fabs(value));
  if (s - 1 > l && l > -1) return StripLTBlanks(strff(value, 1, s - 1 - static_cast<int32_t>(std::trunc(l))));
  return StripLTBlanks(strff(value, s + 6, -2));
}

std::string AutoFormatData(double value, int32_t SigDigits, bool comma) {
  const std::string s = AutoFormatData(value, SigDigits);
  // Only the decimal point is swapped; the text is otherwise the same as the two-argument form.
  return comma ? ReplaceCharInString(s, '.', ',') : s;
}

std::string SigDigStr(double value, int32_t width, int32_t SigDigits) {
  if (value == 0) return plat::Str(value, width, Clip(static_cast<int64_t>(SigDigits) - 1));
  if (!std::isfinite(value)) return strff(value, ScientificWidth(width, SigDigits), -2);
  // Digits before the decimal point; a base-10 logarithm keeps exact powers of ten exact.
  const auto e = static_cast<int64_t>(std::floor(std::log10(std::fabs(value)) + 1));
  const int64_t s = SigDigits;
  // When there are more integer digits than significant digits, the value is written with no
  // decimals if it fits in width - 1 characters, and in scientific form otherwise.
  if (s < e) {
    if (static_cast<int64_t>(width) - 1 < e) return strff(value, ScientificWidth(width, SigDigits), -2);
    return plat::Str(value, width, 0);
  }
  // Too many leading zeros after the point to fit gives scientific form. For example, with width
  // 10 and 4 digits the bound is -3: 0.0012 (e = -2) is written fixed with 6 decimals as
  // "0.001200", while 0.00001 (e = -4) is written in scientific form.
  if (e < s - width + 3) return strff(value, ScientificWidth(width, SigDigits), -2);
  return plat::Str(value, width, Clip(s - e));
}

std::string SigDigStr(double value, int32_t width, int32_t SigDigits, bool strip) {
  const std::string s = SigDigStr(value, width, SigDigits);
  return strip ? StripLTBlanks(s) : s;
}

std::string BinString(bool condition, const std::string& TrueText, const std::string& FalseText) {
  return condition ? TrueText : FalseText;
}

std::string BoolToStr(bool value, int32_t style) {
  static constexpr const char* kWords[8][2] = {{"TRUE", "FALSE"}, {"T", "F"},   {".T.", ".F."}, {"1", "0"},
                                               {"-1", "0"},       {"FF", "00"}, {"YES", "NO"},  {"GOOD", "BAD"}};
  // Any style outside 0..7 falls back to TRUE/FALSE.
  if (style < 0 || style > 7) style = 0;
  return kWords[style][value ? 0 : 1];
}

Qel_qelbase::TTriState StrToTriState(const std::string& text) {
  // Matching ignores case and surrounding blanks. "-1" counts as false, and "0" or any other text
  // counts as undefined.
  const std::string s = StripLTBlanks(plat::LowerCase(text));
  if (s == "true" || s == "1" || s == "+1" || s == "yes") return Qel_qelbase::tsTrue;
  if (s == "false" || s == "-1" || s == "no") return Qel_qelbase::tsFalse;
  return Qel_qelbase::tsUndefined;
}

std::string TriStateToStr(Qel_qelbase::TTriState value, int32_t style) {
  static constexpr const char* kWords[3][3] = {{"false", "true", ""}, {"-1", "1", "0"}, {"no", "yes", "unknown"}};
  // Any style other than 1 or 2 falls back to 0.
  if (style != 1 && style != 2) style = 0;
  // The enum's integer value, clamped to 0..2, selects the column; in style 0 the third entry is
  // an empty string.
  const int v = std::clamp(static_cast<int>(value), 0, 2);
  return kWords[style][v];
}

std::string CreateParList(const Qel_qelbase::TIntArray& values, bool TrailingComma, int32_t MaxItems, bool brackets) {
  return CreateParList(std::span<const int32_t>(values), TrailingComma, MaxItems, brackets);
}

std::string CreateParList(std::span<const int32_t> values, bool TrailingComma, int32_t MaxItems, bool brackets) {
  return ParList(values, TrailingComma, MaxItems, brackets, [](int32_t v) { return std::to_string(v); });
}

std::string CreateParList(std::span<const plat::Boolean> values, bool TrailingComma, int32_t MaxItems, bool brackets) {
  // Booleans are always written in style 0, as TRUE or FALSE.
  return ParList(values, TrailingComma, MaxItems, brackets, [](plat::Boolean v) { return BoolToStr(v, 0); });
}

std::string CreateParList(const Qel_qelbase::TDoubleArray& values, bool TrailingComma, int32_t MaxItems,
                          int32_t SigDigits, bool brackets) {
  return CreateParList(std::span<const double>(values), TrailingComma, MaxItems, SigDigits, brackets);
}

std::string CreateParList(std::span<const double> values, bool TrailingComma, int32_t MaxItems, int32_t SigDigits,
                          bool brackets) {
  return ParList(values, TrailingComma, MaxItems, brackets,
                 [SigDigits](double v) { return AutoFormatData(v, SigDigits); });
}

namespace {

std::string VariantElementText(const plat::Variant& v) {
  // The modifier bits are masked off, so only the base type picks the branch.
  const plat::TVarType type = v.VType() & plat::varTypeMask;
  switch (type) {
    case plat::varNull:
      return "NULL";
    case plat::varSmallint:
    case plat::varInteger:
    case plat::varShortInt:
    case plat::varByte:
    case plat::varWord:
    case plat::varLongWord:
    case plat::varInt64:
    case plat::varUInt64:
      return std::to_string(v.AsInt64());
    case plat::varSingle:
    case plat::varDouble:
      // Floating values always use the scientific form of width 10.
      return strff(v.AsDouble(), 10, -2);
    case plat::varBoolean:
      return BoolToStr(v.AsBoolean(), 0);
    case plat::varString:
    case plat::varUString:
      return v.AsString();
    default:
      // A type that is not handled is shown by its number.
      return "(unknown type: " + std::to_string(type) + ")";
  }
}

// Bounds of dimension 1 of an array variant, and whether it holds any element.
struct TBounds {
  int32_t lo = 0;
  // The defaults lo 0 and hi -1 make a level that was never found count as empty.
  int32_t hi = -1;
  bool Empty() const { return hi < lo; }
};

TBounds BoundsOf(const plat::Variant& v) { return {plat::VarArrayLowBound(v, 1), plat::VarArrayHighBound(v, 1)}; }

// The last index shown of a dimension that shows at most `count` entries. Indexes are
// walked in 64 bits so that a dimension ending at the largest Integer ends the loop.
int64_t LastShown(const TBounds& b, int32_t count) {
  // For example lo 0, hi 99 and count 12 give 11, while lo 5, hi 7 give 7.
  return std::min<int64_t>(b.hi, static_cast<int64_t>(b.lo) + count - 1);
}

// Only indexes between a level's lo and hi come here, so they fit back into 32 bits.
int32_t Ix(int64_t i) { return static_cast<int32_t>(i); }

// Rows of a two-level view: value[c][r] (or value[c][r][layer] when layer is given).
std::string VariantRows(const plat::Variant& value, const TBounds& cols, const TBounds& rows, const int32_t* layer) {
  std::string r;
  const int64_t lastCol = LastShown(cols, 12);
  for (int64_t row = rows.lo; row <= LastShown(rows, 10); ++row) {
    for (int64_t c = cols.lo; c <= lastCol; ++c) {
      const plat::Variant& cell = value[Ix(c)][Ix(row)];
      r += VariantElementText(layer ? cell[*layer] : cell);
      if (c < lastCol) r += ',';
    }
    if (lastCol < cols.hi) r += "...";
    r += "\r\n";
  }
  return r;
}

}  // namespace

std::string ConvertVariant(const plat::Variant& value) {
  // A variant that is not an array is written as a single element.
  if (!plat::VarIsArray(value)) return VariantElementText(value);
  const TBounds cols = BoundsOf(value);
  // Any array whose first dimension ends below 0, including an empty one with bounds 0..-1, is
  // reported this way.
  if (cols.hi < 0) return "undefined array";
  // The depth comes from nesting, looked for at the first element of each level.
  int depth = 1;
  TBounds rows, layers;
  // The inner bounds are read from the first element only, and every column is indexed with those
  // bounds.
  if (!cols.Empty() && plat::VarIsArray(value[cols.lo])) {
    depth = 2;
    rows = BoundsOf(value[cols.lo]);
    if (!rows.Empty() && plat::VarIsArray(value[cols.lo][rows.lo])) {
      depth = 3;
      layers = BoundsOf(value[cols.lo][rows.lo]);
    }
  }
  // For example a 3 × 20 array gives the header "Array[0,2][0,19]:" followed by 10 rows and "
  // ......".
  std::string r = "Array";
  const TBounds levels[3] = {cols, rows, layers};
  for (int d = 0; d < depth; ++d) {
    r += '[';
    r += std::to_string(levels[d].lo);
    r += ',';
    r += std::to_string(levels[d].hi);
    r += ']';
  }
  r += ":\r\n";
  if (depth == 1) {
    const int64_t last = LastShown(cols, 12);
    for (int64_t c = cols.lo; c <= last; ++c) {
      r += VariantElementText(value[Ix(c)]);
      if (c < last) r += ',';
    }
    if (last < cols.hi) r += "...";
  } else if (depth == 2) {
    r += VariantRows(value, cols, rows, nullptr);
    if (LastShown(rows, 10) < rows.hi) r += " ......";
  } else {
    // At most 3 layers are listed, each under its own "layer n:" heading.
    const int64_t lastLayer = LastShown(layers, 3);
    for (int64_t l = layers.lo; l <= lastLayer; ++l) {
      const int32_t layer = Ix(l);
      r += "layer " + std::to_string(layer) + ":\r\n";
      r += VariantRows(value, cols, rows, &layer);
      if (LastShown(rows, 10) < rows.hi) r += " ......\r\n";
    }
    if (lastLayer < layers.hi) r += " ... more layers";
  }
  return r;
}

std::string TimeString(double seconds, uint8_t format) {
  // The test !(seconds > 0) turns negative values and NaN into zero.
  if (!(seconds > 0)) seconds = 0;  // NaN too
  // Kept in Doubles: hours do not wrap, however long the duration.
  // An infinite duration shows "INF" hours and nothing below them.
  const double h = std::trunc(seconds / 3600);
  // Subtracting infinite hours from an infinite duration would give NaN, which clamp does not
  // bring into range. With 0 the differences become -INF, and the minutes, seconds and hundredths
  // clamp to 0, giving for example "INF:00:00.00".
  const double below = std::isinf(seconds) ? 0 : seconds;
  // The clamps keep the fields inside their ranges when floating-point rounding in the subtraction
  // falls just outside them.
  const double m = std::clamp(std::trunc((below - h * 3600) / 60), 0.0, 59.0);
  const double s = std::clamp(std::trunc(below - h * 3600 - m * 60), 0.0, 59.0);
  const double c = std::clamp(std::trunc((below - std::trunc(below)) * 100), 0.0, 99.0);
  // For example 3725.5 seconds gives h 1, m 2, s 5 and c 50. Formats 0 to 5 then give
  // "01:02:05.50", "01:02:05", " 1h02", " 1h02'05"", "01:02" and " 1:02a".
  switch (format) {
    case 0:
      return Padded2(h, '0') + ":" + Padded2(m, '0') + ":" + Padded2(s, '0') + "." + Padded2(c, '0');
    case 1:
      return Padded2(h, '0') + ":" + Padded2(m, '0') + ":" + Padded2(s, '0');
    case 2:
      return Padded2(h, ' ') + "h" + Padded2(m, '0');
    case 3:
      return Padded2(h, ' ') + "h" + Padded2(m, '0') + "'" + Padded2(s, '0') + "\"";
    case 4:
      return Padded2(h, '0') + ":" + Padded2(m, '0');
    case 5: {
      // Twelve-hour clock: hour 0 shows as 12 a, hour 12 as 12 p, and hours from 13 lose 12. Hours
      // beyond 23 are not wrapped.
      const double k = h == 0 ? 12 : (h >= 13 ? h - 12 : h);
      return Padded2(k, ' ') + ":" + Padded2(m, '0') + (h < 12 ? "a" : "p");
    }
    default:
      // Any other format gives an empty string.
      return {};
  }
}

}  // namespace Qel_stringl
