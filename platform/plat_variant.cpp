/*
 * Holds each scalar in one of three fields: FInt for integers, booleans, currency scaled by 10000
 * and the bits of a UInt64; FReal for Single, Double and Date; FStr for text. Most conversions go
 * through IntegralValue or RealValue. These read the stored field and take the target type only to
 * name it in errors. AsInteger and VarAsType then check the target's range. Arrays keep their
 * items in one flat TVarArrayData that copies of a variant share, and VarArrayPut copies it before
 * writing when it is shared.
 */
#include "platform/plat_variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/plat_datetime.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_math.h"
#include "platform/plat_sysutils.h"

namespace plat {

// Low and High are inclusive bounds, one pair per dimension, and Items holds exactly the product
// of the dimension lengths, created once by VarArrayCreate.
struct TVarArrayData {
  TVarType ElementType = varVariant;
  std::vector<Integer> Low, High;  // per dimension
  std::vector<Variant> Items;      // first dimension fastest
};

namespace {

String TypeName(TVarType t) {
  // The array flag is stripped and the element type named, so varArray|varInteger reads "Array
  // Integer".
  if (t & varArray) return "Array " + TypeName(static_cast<TVarType>(t & varTypeMask));
  switch (t) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varUInt64:
      return "UInt64";
    case varString:
      return "String";
    case varUString:
      return "UnicodeString";
    default:
      return "Unknown";
  }
}

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
  throw EVariantError("Could not convert variant of type (" + TypeName(from) + ") into type (" + TypeName(to) + ")");
}

[[noreturn]] void RaiseOverflow(TVarType from, TVarType to) {
  throw EVariantError("Overflow while converting variant of type (" + TypeName(from) + ") into type (" + TypeName(to) +
                      ")");
}

bool IsIntegral(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

bool IsText(TVarType t) { return t == varString || t == varUString || t == varOleStr; }

// Range of each integral type, as Int64 bounds (UInt64 is held in the Int64 bits).
void IntegralRange(TVarType t, Int64& lo, Int64& hi) {
  switch (t) {
    case varSmallint:
      lo = INT16_MIN;
      hi = INT16_MAX;
      break;
    case varInteger:
      lo = INT32_MIN;
      hi = INT32_MAX;
      break;
    case varShortInt:
      lo = INT8_MIN;
      hi = INT8_MAX;
      break;
    case varByte:
      lo = 0;
      hi = UINT8_MAX;
      break;
    case varWord:
      lo = 0;
      hi = UINT16_MAX;
      break;
    case varLongWord:
      lo = 0;
      hi = UINT32_MAX;
      break;
    // Int64, UInt64 and every other type get the full Int64 range; VarAsType checks UInt64 on its
    // own, since its upper half is held as negative bits.
    default:
      lo = INT64_MIN;
      hi = INT64_MAX;
      break;
  }
}

Int64 RoundReal(Double x, TVarType from, TVarType to) {
  // The bounds are -2^63 and 2^63, the upper one excluded because 2^63 does not fit an Int64; the
  // negated test also rejects NaN, which fails both comparisons.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) RaiseOverflow(from, to);
  return Round(x);
}

// A text read as a real, as an Extended would take it, into the nearest double, rounded once;
// a number beyond the largest double, which the Extended still holds, becomes an infinity.
bool TextToDouble(const String& text, Double& value) {
  // The double parse is tried first; only when it fails does the Extended parse run, and its
  // narrowing cast turns a magnitude past the largest double into an infinity.
  if (TryStrToFloat(text, value)) return true;
  Extended x;
  if (!TryStrToFloat(text, x)) return false;
  value = static_cast<Double>(x);
  return true;
}

// Seven significant digits, the precision a Single carries, in FloatToStr's form.
String SingleToStr(Double v) {
  if (!std::isfinite(v)) return FloatToStr(v);
  char buf[32];
  // "%.6e" keeps seven significant digits: 0.1f widened to 0.100000001490116 prints as
  // 1.000000e-01 and reads back as 0.1, so FloatToStr shows "0.1".
  std::snprintf(buf, sizeof buf, "%.6e", v);
  return FloatToStr(std::strtod(buf, nullptr));
}

String CurrencyToStr(Int64 scaled) {
  const bool neg = scaled < 0;
  // The magnitude is taken in unsigned arithmetic so that INT64_MIN gives 9223372036854775808
  // without signed overflow.
  const uint64_t mag = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  String r = neg ? "-" : "";
  r += std::to_string(mag / 10000);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(mag % 10000));
  String frac = digits;
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) r += FormatSettings().DecimalSeparator + frac;
  return r;
}

[[noreturn]] void RaiseNotArray() { throw EVariantError("Variant is not an array"); }

// Builds the offset with the first dimension fastest. For Low {1,0} and High {2,2}, indices (2,1)
// give 1 from the first dimension with stride 1, then stride 2, plus 1*2, so the offset is 3.
size_t FlatIndex(const TVarArrayData& a, std::span<const Integer> indices) {
  if (indices.size() != a.Low.size()) throw EVariantError("Variant array index count does not match its dimensions");
  size_t flat = 0, stride = 1;
  for (size_t d = 0; d < indices.size(); ++d) {
    if (indices[d] < a.Low[d] || indices[d] > a.High[d])
      throw EVariantError("Variant or safe array index out of bounds");
    flat += static_cast<size_t>(indices[d] - a.Low[d]) * stride;
    stride *= static_cast<size_t>(a.High[d] - a.Low[d] + 1);
  }
  return flat;
}

// Empty, Null and array types cannot be elements.
bool CanHoldInArray(TVarType t) {
  return t == varVariant || IsIntegral(t) || IsText(t) || t == varSingle || t == varDouble || t == varCurrency ||
         t == varDate || t == varBoolean;
}

}  // namespace

// True is stored as 1 here, though IntegralValue and RealValue report it as -1.
Variant::Variant(bool v) : FType(varBoolean), FInt(v ? 1 : 0) {}
Variant::Variant(int8_t v) : FType(varShortInt), FInt(v) {}
Variant::Variant(uint8_t v) : FType(varByte), FInt(v) {}
Variant::Variant(int16_t v) : FType(varSmallint), FInt(v) {}
Variant::Variant(uint16_t v) : FType(varWord), FInt(v) {}
Variant::Variant(int32_t v) : FType(varInteger), FInt(v) {}
Variant::Variant(uint32_t v) : FType(varLongWord), FInt(v) {}
Variant::Variant(long v) : FType(varInt64), FInt(v) {}
// The unsigned value keeps its bits, so values of 2^63 and above are held as negative Int64s.
Variant::Variant(unsigned long v) : FType(varUInt64), FInt(static_cast<Int64>(v)) {}
Variant::Variant(long long v) : FType(varInt64), FInt(v) {}
Variant::Variant(unsigned long long v) : FType(varUInt64), FInt(static_cast<Int64>(v)) {}
Variant::Variant(float v) : FType(varSingle), FReal(v) {}
Variant::Variant(double v) : FType(varDouble), FReal(v) {}
Variant::Variant(long double v) : FType(varDouble), FReal(static_cast<Double>(v)) {}
// A null pointer gives empty text.
Variant::Variant(const char* v) : FType(varUString), FStr(v ? v : "") {}
Variant::Variant(String v) : FType(varUString), FStr(std::move(v)) {}

Variant Null() {
  Variant v;
  v.FType = varNull;
  return v;
}

// Only the UInt64 check limits the result to a range; AsInteger and VarAsType check narrower
// targets themselves.
Int64 Variant::IntegralValue(TVarType target) const {
  if (FType & varArray) RaiseCast(FType, target);
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return RoundReal(FReal, FType, target);
    case varCurrency: {
      // value / 10000 rounded half to even, in integers so that no digit is lost
      Int64 q = FInt / 10000, r = FInt % 10000;
      if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
      else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
      return q;
    }
    case varUInt64:
      // A UInt64 of 2^63 or more would read as negative, so it is refused rather than returned
      // with its sign flipped.
      if (FInt < 0) RaiseOverflow(FType, target);
      return FInt;
    default:
      if (IsIntegral(FType)) return FInt;
      if (IsText(FType)) {
        Int64 i;
        // Text is read as an integer first, then as a real and rounded, so "2.5" goes through
        // Round.
        if (TryStrToInt64(FStr, i)) return i;
        Double x;
        if (TextToDouble(FStr, x)) return RoundReal(x, FType, target);
      }
      RaiseCast(FType, target);
  }
}

Double Variant::RealValue(TVarType target) const {
  if (FType & varArray) RaiseCast(FType, target);
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return FReal;
    case varCurrency:
      return static_cast<Double>(FInt) / 10000.0;
    case varUInt64:
      // The bits are read as unsigned, so the largest UInt64 gives about 1.8e19 rather than -1.
      return static_cast<Double>(static_cast<uint64_t>(FInt));
    default:
      if (IsIntegral(FType)) return static_cast<Double>(FInt);
      if (IsText(FType)) {
        Double x;
        if (TextToDouble(FStr, x)) return x;
      }
      RaiseCast(FType, target);
  }
}

Integer Variant::AsInteger() const {
  const Int64 v = IntegralValue(varInteger);
  // Booleans pass as -1 or 0; the check catches wide integers, large reals and UInt64 values above
  // INT32_MAX.
  if (v < INT32_MIN || v > INT32_MAX) RaiseOverflow(FType, varInteger);
  return static_cast<Integer>(v);
}

Int64 Variant::AsInt64() const { return IntegralValue(varInt64); }
Double Variant::AsDouble() const { return RealValue(varDouble); }

// Null lands in the default branch and raises; VarToStr gives empty text for it instead.
String Variant::AsString() const {
  if (FType & varArray) RaiseCast(FType, varUString);
  switch (FType) {
    case varEmpty:
      return String();
    case varBoolean:
      return FInt ? "True" : "False";
    case varSingle:
      return SingleToStr(FReal);
    case varDouble:
      return FloatToStr(FReal);
    case varDate:
      return DateTimeToStr(FReal);
    case varCurrency:
      return CurrencyToStr(FInt);
    case varUInt64:
      return std::to_string(static_cast<uint64_t>(FInt));
    default:
      if (IsIntegral(FType)) return IntToStr(FInt);
      if (IsText(FType)) return FStr;
      RaiseCast(FType, varUString);
  }
}

bool Variant::AsBoolean() const {
  if (FType & varArray) RaiseCast(FType, varBoolean);
  if (FType == varEmpty) return false;
  // "True" and "False" match in any case; other text falls through to RealValue, so "0" is false,
  // "2" is true and text that is no number raises.
  if (IsText(FType)) {
    if (SameText(FStr, "True")) return true;
    if (SameText(FStr, "False")) return false;
  }
  if (FType == varBoolean || IsIntegral(FType) || FType == varCurrency) return FInt != 0;
  // Reals, dates and numeric text count as true when not zero.
  return RealValue(varBoolean) != 0;
}

const Variant& Variant::operator[](Integer index) const {
  // A one-index shortcut; an array of more dimensions raises in FlatIndex because the index count
  // differs.
  const Integer idx[1] = {index};
  return VarArrayGet(*this, std::span<const Integer>(idx, 1));
}

String VarToStr(const Variant& v) { return VarIsNull(v) ? String() : v.AsString(); }

Variant VarAsType(const Variant& v, TVarType type) {
  // A variant already of the requested type comes back as a copy; an array copy shares its items
  // until VarArrayPut writes.
  if (v.FType == type) return v;
  Variant r;
  r.FType = type;
  switch (type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varBoolean:
      r.FInt = v.AsBoolean() ? 1 : 0;
      return r;
    case varSingle:
      // The value passes through float, so 0.1 is stored as 0.100000001490116.
      r.FReal = static_cast<float>(v.RealValue(type));
      return r;
    case varDouble:
    case varDate:
      r.FReal = v.RealValue(type);
      return r;
    case varCurrency: {
      // Scaling happens in the double: 1.23456 becomes 12345.6 before Round, and anything beyond
      // the Int64 range raises.
      const Double scaled = v.RealValue(type) * 10000.0;
      r.FInt = RoundReal(scaled, v.FType, type);
      return r;
    }
    case varString:
    case varUString:
    case varOleStr:
      r.FStr = v.AsString();
      return r;
    default:
      if (IsIntegral(type)) {
        const Int64 x = v.IntegralValue(type);
        if (type != varUInt64 && type != varInt64) {
          Int64 lo, hi;
          IntegralRange(type, lo, hi);
          // 300 into varByte fails here because its range is 0..255.
          if (x < lo || x > hi) RaiseOverflow(v.FType, type);
        } else if (type == varUInt64 && x < 0) {
          RaiseOverflow(v.FType, type);
        }
        r.FInt = x;
        return r;
      }
      // Array types, and any other type not handled above, cannot be a target.
      RaiseCast(v.FType, type);
  }
}

Variant VarArrayCreate(std::span<const Integer> bounds, TVarType elementType) {
  if (bounds.empty() || bounds.size() % 2 != 0) throw EVariantError("Variant array bounds must come in pairs");
  if (!CanHoldInArray(elementType)) throw EVariantError("Invalid variant array element type");
  auto data = std::make_shared<TVarArrayData>();
  data->ElementType = elementType;
  size_t count = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    // The length is computed in Int64 so that bounds INT32_MIN..INT32_MAX cannot overflow; a high
    // bound one below the low bound gives length 0 and an empty array.
    const Int64 length = static_cast<Int64>(bounds[i + 1]) - bounds[i] + 1;
    if (length < 0) throw EVariantError("Variant array bounds error");
    // Division instead of multiplication tests the element count against the size_t limit without
    // overflowing it.
    if (length != 0 && count > std::numeric_limits<size_t>::max() / static_cast<size_t>(length))
      throw EVariantError("Variant array too large");
    data->Low.push_back(bounds[i]);
    data->High.push_back(bounds[i + 1]);
    count *= static_cast<size_t>(length);
  }
  // Typed elements start as Empty converted to their type: 0 for numbers, false for Boolean, empty
  // text for strings.
  const Variant blank = elementType == varVariant ? Variant() : VarAsType(Variant(), elementType);
  data->Items.assign(count, blank);
  Variant r;
  r.FType = static_cast<TVarType>(varArray | elementType);
  r.FArray = std::move(data);
  return r;
}

Variant VarArrayOf(std::span<const Variant> values) {
  // An empty span gives bounds 0..-1, an empty array.
  const Integer bounds[2] = {0, static_cast<Integer>(values.size()) - 1};
  Variant r = VarArrayCreate(std::span<const Integer>(bounds, 2), varVariant);
  Integer i = 0;
  for (const Variant& v : values) {
    const Integer idx[1] = {i++};
    // The array is held only by r, so no put copies it, and varVariant elements are stored without
    // conversion.
    VarArrayPut(r, v, std::span<const Integer>(idx, 1));
  }
  return r;
}

// Any variant that is not an array reports 0 dimensions instead of raising.
Integer VarArrayDimCount(const Variant& v) { return v.FArray ? static_cast<Integer>(v.FArray->Low.size()) : 0; }

Integer VarArrayLowBound(const Variant& v, Integer dim) {
  if (!v.FArray) RaiseNotArray();
  if (dim < 1 || static_cast<size_t>(dim) > v.FArray->Low.size()) throw EVariantError("Variant array bounds error");
  return v.FArray->Low[static_cast<size_t>(dim - 1)];
}

Integer VarArrayHighBound(const Variant& v, Integer dim) {
  if (!v.FArray) RaiseNotArray();
  if (dim < 1 || static_cast<size_t>(dim) > v.FArray->High.size()) throw EVariantError("Variant array bounds error");
  return v.FArray->High[static_cast<size_t>(dim - 1)];
}

const Variant& VarArrayGet(const Variant& v, std::span<const Integer> indices) {
  if (!v.FArray) RaiseNotArray();
  // The reference points into the shared Items, not into a copy.
  return v.FArray->Items[FlatIndex(*v.FArray, indices)];
}

void VarArrayPut(Variant& v, const Variant& value, std::span<const Integer> indices) {
  if (!v.FArray) RaiseNotArray();
  const size_t at = FlatIndex(*v.FArray, indices);
  // Converting before the copy means a failed conversion raises with v and its shared data
  // untouched.
  Variant stored = v.FArray->ElementType == varVariant ? value : VarAsType(value, v.FArray->ElementType);
  // Other copies of this variant keep the array as it was.
  if (v.FArray.use_count() > 1) v.FArray = std::make_shared<TVarArrayData>(*v.FArray);
  v.FArray->Items[at] = std::move(stored);
}

}  // namespace plat
