// A small Variant: a value of one of the platform's variant types, or an array of them.
//
// Copies are values: changing an array element of one copy leaves the others alone (arrays
// are shared until one copy changes). Conversions that cannot be made raise EVariantError;
// texts that are no number raise it too.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// The platform's variant type codes.
using TVarType = Word;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;   // 8-bit string
inline constexpr TVarType varUString = 0x0102;  // the platform's usual string
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;

struct TVarArrayData;

class Variant {
 public:
  // Empty (unassigned).
  Variant() = default;
  Variant(bool v);
  Variant(int8_t v);
  Variant(uint8_t v);
  Variant(int16_t v);
  Variant(uint16_t v);
  Variant(int32_t v);
  Variant(uint32_t v);
  Variant(long v);
  Variant(unsigned long v);
  Variant(long long v);
  Variant(unsigned long long v);
  Variant(float v);
  Variant(double v);
  Variant(long double v);  // held as a Double
  Variant(const char* v);
  Variant(String v);

  // The type code, with varArray set for arrays (varArray | element type).
  TVarType VType() const { return FType; }

  // Conversions. Empty gives 0, "" or false; Null, arrays and texts that are no number raise
  // EVariantError; Booleans give -1 and 0; reals round halves to even where an integer is
  // asked for; values beyond the target's range raise EVariantError.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  Double AsDouble() const;
  // Integers in decimal, reals by FloatToStr (Single with 7 significant digits), currency
  // with up to four decimals, Booleans "True"/"False", dates by DateTimeToStr.
  String AsString() const;
  // Numbers: non-zero; texts: "True"/"False" (any case) or a number.
  bool AsBoolean() const;

  // Element index of a one-dimensional array; EVariantError when not such an array or
  // the index is outside its bounds.
  const Variant& operator[](Integer index) const;

 private:
  friend Variant Null();
  friend Variant VarAsType(const Variant& v, TVarType type);
  friend Variant VarArrayCreate(std::span<const Integer> bounds, TVarType elementType);
  friend Integer VarArrayDimCount(const Variant& v);
  friend Integer VarArrayLowBound(const Variant& v, Integer dim);
  friend Integer VarArrayHighBound(const Variant& v, Integer dim);
  friend const Variant& VarArrayGet(const Variant& v, std::span<const Integer> indices);
  friend void VarArrayPut(Variant& v, const Variant& value, std::span<const Integer> indices);

  QEL_HIDDEN Int64 IntegralValue(TVarType target) const;
  QEL_HIDDEN Double RealValue(TVarType target) const;

  TVarType FType = varEmpty;
  Int64 FInt = 0;    // every integer type, Boolean (0/1) and currency (value * 10000)
  Double FReal = 0;  // single, double and date
  String FStr;       // the string types
  std::shared_ptr<TVarArrayData> FArray;
};

// The Null variant.
Variant Null();
// The empty (unassigned) variant.
inline Variant Unassigned() { return Variant(); }

inline TVarType VarType(const Variant& v) { return v.VType(); }
inline bool VarIsNull(const Variant& v) { return v.VType() == varNull; }
inline bool VarIsEmpty(const Variant& v) { return v.VType() == varEmpty; }
inline bool VarIsArray(const Variant& v) { return (v.VType() & varArray) != 0; }
// The text of the value; the empty text for Null (unlike AsString, which raises).
String VarToStr(const Variant& v);
// The value converted to a scalar type (varEmpty .. varUString); EVariantError when that
// cannot be done or the type is an array or unknown.
Variant VarAsType(const Variant& v, TVarType type);

// A new array with the given (low, high) pairs, one pair per dimension, high at least
// low - 1 (an empty dimension); every element is an empty variant converted to elementType
// (0, "", false), or empty for varVariant. EVariantError for an odd or empty bounds list,
// a reversed pair or an element type that cannot be held.
Variant VarArrayCreate(std::span<const Integer> bounds, TVarType elementType);
inline Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elementType) {
  return VarArrayCreate(std::span<const Integer>(bounds.begin(), bounds.size()), elementType);
}
// A one-dimensional varVariant array with bounds 0..n-1 holding the values.
Variant VarArrayOf(std::span<const Variant> values);
inline Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}
// Number of dimensions; 0 when v is no array.
Integer VarArrayDimCount(const Variant& v);
// Bounds of dimension dim (1-based); EVariantError when v is no array or dim is out of range.
Integer VarArrayLowBound(const Variant& v, Integer dim);
Integer VarArrayHighBound(const Variant& v, Integer dim);
// The element at the given indices (one per dimension); EVariantError when v is no array,
// the index count differs from the dimension count or an index is out of bounds.
const Variant& VarArrayGet(const Variant& v, std::span<const Integer> indices);
inline const Variant& VarArrayGet(const Variant& v, std::initializer_list<Integer> indices) {
  return VarArrayGet(v, std::span<const Integer>(indices.begin(), indices.size()));
}
// Stores value at the indices, converted to the array's element type; errors as VarArrayGet.
void VarArrayPut(Variant& v, const Variant& value, std::span<const Integer> indices);
inline void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<Integer> indices) {
  VarArrayPut(v, value, std::span<const Integer>(indices.begin(), indices.size()));
}

}  // namespace plat

QEL_API_END
