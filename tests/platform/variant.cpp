/*
 * Checks the platform's variant type: which type tag each constructor picks, how values convert
 * between types (rounding, reading text, range errors and the text of a failed conversion), how
 * VarAsType builds each scalar type, and how variant arrays keep their bounds, convert stored
 * elements, copy as values and nest. Each test builds its variants directly and asserts through
 * VarType and the As accessors, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/plat_exceptions.h"
#include "platform/plat_variant.h"

using namespace plat;

TEST(Variants, ConstructorsPickThePlatformTypes) {
  // Pairs a constructed variant with the tag it must carry; a long double still gives varDouble,
  // and both a C string and a String give varUString.
  struct Case {
    Variant v;
    TVarType type;
  };
  const Case cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(int8_t{-1}), varShortInt},
      {Variant(uint8_t{1}), varByte},
      {Variant(int16_t{1}), varSmallint},
      {Variant(uint16_t{1}), varWord},
      {Variant(1), varInteger},
      {Variant(1u), varLongWord},
      {Variant(int64_t{1}), varInt64},
      {Variant(uint64_t{1}), varUInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(1.5L), varDouble},
      {Variant("x"), varUString},
      {Variant(String("x")), varUString},
  };
  for (const Case& c : cases) EXPECT_EQ(VarType(c.v), c.type);
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_FALSE(VarIsArray(Variant(1)));
}

TEST(Variants, Conversions) {
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  // True converts to -1, not 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  // A leading space is accepted, and the text "2.5" goes through the same halves-to-even rounding
  // as the double, giving 2.
  EXPECT_EQ(Variant(" 42").AsInteger(), 42);
  EXPECT_EQ(Variant("2.5").AsInteger(), 2);
  // Empty converts to 0, while Null throws (see the loop below).
  EXPECT_EQ(Variant().AsInteger(), 0);
  // 1 << 63 is 2^63, which a double holds exactly, so the unsigned value converts without loss.
  EXPECT_EQ(Variant(uint64_t{1} << 63).AsDouble(), 9223372036854775808.0);
  EXPECT_EQ(Variant(int16_t{-7}).AsDouble(), -7.0);
  EXPECT_EQ(Variant("1.5e3").AsDouble(), 1500.0);
  // A text gives the double nearest to it, rounded once; beyond the largest double, infinity.
  EXPECT_EQ(Variant("-11505.0423100987").AsDouble(), -0x1.678856a6ad51bp+13);
  EXPECT_EQ(Variant("1.79769313486231580793e308").AsDouble(), std::numeric_limits<Double>::max());
  EXPECT_EQ(Variant("1e400").AsDouble(), HUGE_VAL);
  // The text is read as a double first: 2^53 + 1.0000000001 lies just above the midpoint between
  // 2^53 and 2^53 + 2, so it rounds to 9007199254740994 before the integer is taken.
  EXPECT_EQ(Variant("9007199254740993.0000000001").AsInt64(), 9007199254740994);
  // Boolean words are read in any case.
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("false").AsBoolean());
  // Any nonzero number is true, even 0.1.
  EXPECT_TRUE(Variant(0.1).AsBoolean());
  EXPECT_FALSE(Variant(0).AsBoolean());

  EXPECT_EQ(Variant(-17).AsString(), "-17");
  // The full unsigned 64-bit maximum prints exactly, so it does not pass through a double.
  EXPECT_EQ(Variant(uint64_t{18446744073709551615ull}).AsString(), "18446744073709551615");
  // A single prints as "0.1", without the extra digits its widening to double would show.
  EXPECT_EQ(Variant(0.1f).AsString(), "0.1");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  // Large values print with an upper-case E and no plus sign or zero padding.
  EXPECT_EQ(Variant(1e20).AsString(), "1E20");
  EXPECT_EQ(Variant(false).AsString(), "False");
  // VarToStr turns Null into an empty string, where AsString on Null throws.
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(Variant().AsString(), "");

  // Null, non-numeric text and an array each fail both integer and boolean conversion.
  for (const Variant& bad : {Null(), Variant("abc"), VarArrayOf({1, 2})}) {
    EXPECT_THROW(bad.AsInteger(), EVariantError);
    EXPECT_THROW(bad.AsBoolean(), EVariantError);
  }
  EXPECT_THROW(Variant(1e300).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(std::nan("")).AsInt64(), EVariantError);
  // 2^40 overflows Integer but fits Int64.
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantError);
  EXPECT_EQ(Variant(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
  EXPECT_THROW(Null().AsString(), EVariantError);
  EXPECT_THROW(Variant("x").AsDouble(), EVariantError);
  try {
    Null().AsDouble();
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Double)");
  }
}

TEST(Variants, VarAsTypeMakesEveryScalarType) {
  EXPECT_EQ(VarType(VarAsType(Variant("s"), varString)), varString);
  EXPECT_EQ(VarAsType(Variant("s"), varString).AsString(), "s");
  // Currency keeps four decimals; 2.5 prints without trailing zeros and rounds to even as an
  // integer.
  const Variant cur = VarAsType(Variant(2.5), varCurrency);
  EXPECT_EQ(VarType(cur), varCurrency);
  EXPECT_EQ(cur.AsDouble(), 2.5);
  EXPECT_EQ(cur.AsString(), "2.5");
  EXPECT_EQ(cur.AsInteger(), 2);                                               // halves to even
  EXPECT_EQ(VarAsType(Variant(-0.12345), varCurrency).AsString(), "-0.1234");  // 4 decimals, to even
  EXPECT_EQ(VarAsType(Variant(3.5), varCurrency).AsInteger(), 4);
  EXPECT_EQ(VarType(VarAsType(Variant(45000.5), varDate)), varDate);
  // VarAsType checks the target's range: 200 fits a byte, 256 does not, and -1 fits no unsigned
  // type.
  EXPECT_EQ(VarAsType(Variant(200), varByte).AsInteger(), 200);
  EXPECT_THROW(VarAsType(Variant(256), varByte), EVariantError);
  EXPECT_THROW(VarAsType(Variant(-1), varLongWord), EVariantError);
  EXPECT_THROW(VarAsType(Variant(-1), varUInt64), EVariantError);
  EXPECT_EQ(VarAsType(Variant("7"), varSmallint).AsInteger(), 7);
  // Converting to varNull gives Null whatever the value; varVariant is no scalar target.
  EXPECT_TRUE(VarIsNull(VarAsType(Variant(1), varNull)));
  EXPECT_THROW(VarAsType(Variant(1), varVariant), EVariantError);
}

TEST(VariantArrays, BoundsElementsAndNesting) {
  // Bounds come in low/high pairs, one pair per dimension; here indices 2 to 4, each element
  // starting at 0.
  Variant a = VarArrayCreate({2, 4}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  EXPECT_EQ(VarType(a[3]), varInteger);
  EXPECT_EQ(a[3].AsInteger(), 0);
  VarArrayPut(a, Variant("12"), {3});  // converted to the element type
  EXPECT_EQ(VarType(a[3]), varInteger);
  EXPECT_EQ(a[3].AsInteger(), 12);
  // Indices outside 2..4 throw.
  EXPECT_THROW(a[1], EVariantError);
  EXPECT_THROW(a[5], EVariantError);
  EXPECT_THROW(VarArrayLowBound(a, 2), EVariantError);
  // Text that cannot convert to the element type throws instead of storing.
  EXPECT_THROW(VarArrayPut(a, Variant("x"), {2}), EVariantError);

  // copies are values
  Variant b = a;
  VarArrayPut(b, Variant(99), {3});
  EXPECT_EQ(a[3].AsInteger(), 12);
  EXPECT_EQ(b[3].AsInteger(), 99);

  // an array of arrays, indexed [column][row]
  Variant outer = VarArrayCreate({0, 1}, varVariant);
  // In a varVariant array each element keeps its own type, including a nested array.
  VarArrayPut(outer, VarArrayOf({1, 2.5, "x"}), {0});
  VarArrayPut(outer, VarArrayOf({Null(), true}), {1});
  EXPECT_EQ(VarType(outer[0]), varArray | varVariant);
  EXPECT_EQ(VarArrayHighBound(outer[0], 1), 2);
  EXPECT_EQ(VarType(outer[0][1]), varDouble);
  EXPECT_EQ(outer[0][2].AsString(), "x");
  EXPECT_TRUE(VarIsNull(outer[1][0]));

  // an empty dimension and a two-dimensional array
  const Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
  // First dimension 1..3, second 0..1: six doubles, all starting at 0.
  Variant grid = VarArrayCreate({1, 3, 0, 1}, varDouble);
  VarArrayPut(grid, Variant(7.5), {3, 1});
  EXPECT_EQ(VarArrayGet(grid, {3, 1}).AsDouble(), 7.5);
  EXPECT_EQ(VarArrayGet(grid, {2, 1}).AsDouble(), 0);
  EXPECT_EQ(VarArrayDimCount(grid), 2);
  // The index count must equal the dimension count, both in VarArrayGet and in operator[].
  EXPECT_THROW(VarArrayGet(grid, {3}), EVariantError);
  EXPECT_THROW(grid[1], EVariantError);  // one index for two dimensions

  EXPECT_THROW(VarArrayCreate({0, -2}, varInteger), EVariantError);
  // An odd bound count and a Null element type are refused.
  EXPECT_THROW(VarArrayCreate({0}, varInteger), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantError);
  // Three dimensions of 2147483647 elements each make a size no allocation can meet; any
  // std::exception is accepted.
  EXPECT_THROW(VarArrayCreate({0, 2147483646, 0, 2147483646, 0, 2147483646}, varVariant), std::exception);
  EXPECT_THROW(Variant(1)[0], EVariantError);
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}
