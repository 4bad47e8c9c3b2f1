/*
 * Tests the string, integer and real conversion routines. Copy, Pos, Delete and Insert use
 * one-based places and clamp bad indexes and counts. Case changes and trimming touch only ASCII.
 * The tests cover integer text and hex output, integer and real parsing, the general float form,
 * and the field conversion Str in its fixed and exponential forms. Val is checked for its error
 * positions and its rounding. Some tests set FormatSettings().DecimalSeparator to ',' and put it
 * back to '.', because every later test in the process reads the same setting.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/plat_exceptions.h"
#include "platform/plat_sysutils.h"

using namespace plat;

TEST(Strings, CopyClampsIndexAndCount) {
  struct Case {
    Integer index, count;
    const char* want;
  };
  // Copy("hello", 2, 3) gives ell. An index below 1 starts at 1, an index past the end gives
  // empty, and a count running past the end stops there. INT_MAX must not overflow when added to
  // the index.
  const Case cases[] = {
      {2, 3, "ell"}, {0, 2, "he"}, {-5, 2, "he"}, {5, 10, "o"},
      {6, 1, ""},    {2, 0, ""},   {2, -1, ""},   {2, INT_MAX, "ello"},
  };
  for (const Case& c : cases) EXPECT_EQ(Copy("hello", c.index, c.count), c.want) << c.index << "," << c.count;
}

TEST(Strings, PosIsOneBasedAndFindsNoEmptyText) {
  EXPECT_EQ(Pos("b", "abc"), 2);
  EXPECT_EQ(Pos("abc", "abc"), 1);
  EXPECT_EQ(Pos("x", "abc"), 0);
  // An empty needle is never found, with or without a start place.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
  // The third argument is the one-based place where the search starts: from 4 the first c found is
  // at 6. A start of 0 or past the length gives 0.
  EXPECT_EQ(Pos("c", "abcabc", 4), 6);
  EXPECT_EQ(Pos("c", "abcabc", 3), 3);
  EXPECT_EQ(Pos("a", "abc", 0), 0);
  EXPECT_EQ(Pos("a", "abc", 4), 0);
  EXPECT_EQ(Pos("", "abc", 1), 0);
}

TEST(Strings, DeleteAndInsertAtTheEdges) {
  String s = "hello";
  // Deleting 2 characters from place 2 of hello removes el and leaves hlo. An index outside
  // 1..length or a negative count changes nothing.
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Delete(s, 0, 2);  // outside: nothing
  Delete(s, 4, 1);
  Delete(s, 2, -1);
  EXPECT_EQ(s, "hlo");
  // A count of INT_MAX from place 2 removes the rest without overflowing.
  Delete(s, 2, INT_MAX);
  EXPECT_EQ(s, "h");

  String t = "abc";
  Insert("XY", t, 2);
  EXPECT_EQ(t, "aXYbc");
  // Index 0 inserts at the front, and an index far past the end appends.
  Insert("<", t, 0);
  Insert(">", t, 100);
  EXPECT_EQ(t, "<aXYbc>");
  Insert("!", t, 8);  // one past the end appends
  EXPECT_EQ(t, "<aXYbc>!");
}

TEST(Strings, CaseTouchesOnlyAsciiLetters) {
  // The text mixes bytes above 127 with the symbols next to the letter ranges. UpperCase and
  // LowerCase must leave all of them unchanged.
  const String mixed = "aZ\xC3\xA9\xE9{@";
  EXPECT_EQ(UpperCase(mixed), "AZ\xC3\xA9\xE9{@");
  EXPECT_EQ(LowerCase(mixed), "az\xC3\xA9\xE9{@");
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("\xE9", "\xC9"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // ab is a prefix of AB c when case is ignored, so the shorter text sorts first.
  EXPECT_LT(CompareText("ab", "AB c"), 0);
  EXPECT_EQ(CompareText("x_Y", "X_y"), 0);
  EXPECT_LT(CompareStr("B", "a"), 0);  // byte order, case counts
  EXPECT_EQ(CompareStr("a", "a"), 0);
  // bytes above 127 sort after ASCII
  EXPECT_GT(CompareText("\xE9", "z"), 0);
  EXPECT_EQ(StringOfChar('*', 3), "***");
  EXPECT_EQ(StringOfChar('*', -1), "");
}

TEST(Strings, TrimRemovesControlsAndBlanksOnly) {
  // Tab, byte 1, CR and LF count as blanks along with space, because every byte up to 32 is
  // trimmed.
  const String s = "\t\x01 a b \r\n";
  EXPECT_EQ(Trim(s), "a b");
  EXPECT_EQ(TrimLeft(s), "a b \r\n");
  EXPECT_EQ(TrimRight(s), "\t\x01 a b");
  EXPECT_EQ(Trim(" \xA0x\xA0 "), "\xA0x\xA0");  // bytes above 127 are no blanks
  EXPECT_EQ(Trim("   "), "");
}

TEST(Integers, TextAndHex) {
  EXPECT_EQ(IntToStr(Integer{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(IntToStr(Int64{9223372036854775807}), "9223372036854775807");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");  // never cut
  // A negative Integer shows as its 32-bit two's complement in 8 digits, and the Int64 overload
  // gives 16.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64{-1}, 2), "FFFFFFFFFFFFFFFF");
}

TEST(Integers, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    Integer value;
  };
  // Parsing accepts leading blanks, a sign, and hex after $ or 0x. It rejects a trailing or inner
  // blank, a fraction and a bare prefix. The 32-bit range is checked exactly at both ends.
  const Case cases[] = {
      {"42", true, 42},
      {"  -17", true, -17},
      {"+7", true, 7},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"-2147483648", true, INT_MIN},
      {"2147483647", true, INT_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"42 ", false, 0},
      {"4 2", false, 0},
      {"1.0", false, 0},
      {"0x", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The preset 12345 shows that a failed TryStrToInt leaves its output untouched.
    Integer v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
    EXPECT_EQ(StrToIntDef(c.text, -9), c.ok ? c.value : -9) << c.text;
    if (!c.ok) {
      EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
    }
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<Int64>::max());
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(Reals, ParsingFollowsTheDecimalSeparator) {
  // StrToFloat allows blanks around the number, a missing integer or fraction part, and the words
  // nan and INF.
  EXPECT_EQ(StrToFloat(" 1.5 "), 1.5L);
  EXPECT_EQ(StrToFloat("-2.5e-3"), -2.5e-3L);
  EXPECT_EQ(StrToFloat(".5"), 0.5L);
  EXPECT_EQ(StrToFloat("5."), 5.0L);
  EXPECT_EQ(StrToFloat("1E+2"), 100.0L);
  EXPECT_TRUE(std::isnan(StrToFloat("nan")));
  EXPECT_EQ(StrToFloat("-INF"), -std::numeric_limits<Extended>::infinity());
  // It rejects missing digits, trailing text, the wrong separator, a doubled sign, hex, inner
  // blanks and exponents beyond the Extended range. An underflow such as 1e-5000 is accepted as 0.
  for (const char* bad : {"", ".", "1e", "1e+", "1.5x", "1,5", "--1", "0x10", "1 5", "1e5000", "-1e99999"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  EXPECT_EQ(StrToFloatDef("abc", 7.0L), 7.0L);
  Double d = 0;
  EXPECT_TRUE(TryStrToFloat("0.1", d));
  EXPECT_EQ(d, 0.1);
  EXPECT_FALSE(TryStrToFloat("1e400", d)) << "beyond a Double";
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(StrToFloat("1e400"), 1e400L) << "within an Extended";
  EXPECT_EQ(StrToFloat("1e-5000"), 0.0L);

  // Once the separator is ',', only ',' is accepted. The next lines reset it so that later tests
  // see '.'.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), 1.5L);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(Str(1.5, 1, 1), "1.5");  // the field conversion always writes "."
  FormatSettings().DecimalSeparator = '.';
}

TEST(Reals, FloatToStrGeneralForm) {
  struct Case {
    Extended value;
    const char* want;
  };
  // The general form keeps at most 15 significant digits, so 0.1 + 0.2 prints as 0.3. It switches
  // to the E form from 1e15 up and for values below 0.00001, with no plus sign or padding in the
  // exponent.
  const Case cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {100, "100"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {1.5e-10, "1.5E-10"},
      {-1.25e-7, "-1.25E-7"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {123456789012345678.0, "1.23456789012346E17"},
      {std::numeric_limits<Extended>::infinity(), "INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.want);
  // Printing 1/7 keeps 15 digits, so the text read back equals 0.142857142857143 rather than the
  // exact quotient.
  EXPECT_EQ(StrToFloat(FloatToStr(1.0 / 7.0)), StrToFloat("0.142857142857143"));
}

// The field conversion as the number formatters use it: fixed with decimals >= 0,
// exponential with width - 8 significant digits and a four-digit exponent otherwise.
TEST(FieldConversion, FixedForm) {
  struct Case {
    Extended value;
    Integer width, decimals;
    const char* want;
  };
  // Width pads on the left and never cuts. Rounding works on the exact binary value: 1.005, stored
  // just below, gives 1.00, while the exact ties 0.125 and 2.5 go to the even digit.
  const Case cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {-12.5, 8, 2, "  -12.50"},
      {12.5, 8, 2, "   12.50"},
      {-1, 1, 0, "-1"},
      {123.456, 8, 2, "  123.46"},
      {0, 8, 2, "    0.00"},
      {0.000123, 10, 6, "  0.000123"},
      {123456, 10, 0, "    123456"},
      {123.456, 1, 1, "123.5"},
      {0.5, 1, 2, "0.50"},
      {30, 3, 0, " 30"},
      {123456.0, 3, 1, "123456.0"},  // never cut
      {0.4, 0, 0, "0"},              // single zero below 1
      {-0.001, 1, 2, "-0.00"},       // negative stays negative after rounding
      {-0.0, 1, 1, "0.0"},           // negative zero is not below zero
      {1.005, 1, 2, "1.00"},         // the double just below 1.005
      {0.125, 1, 2, "0.12"},         // exact tie: to even
      {0.375, 1, 2, "0.38"},
      {2.5, 1, 0, "2"},
      {1e20, 1, 0, "100000000000000000000"},
      {5, -3, 1, "5.0"},  // negative width: no padding
  };
  for (const Case& c : cases)
    EXPECT_EQ(Str(c.value, c.width, c.decimals), c.want) << c.value << " " << c.width << " " << c.decimals;
}

TEST(FieldConversion, ExponentialForm) {
  struct Case {
    Extended value;
    Integer width, decimals;
    const char* want;
  };
  // With decimals below 0, width minus 8 digits are significant. Width 11 gives 3, shown as 1.23,
  // then E, a sign and four exponent digits; a blank stands where a minus would go. Widths 5 and
  // 30 show the count clamped to 2 and 18, and negative zero shows no minus.
  const Case cases[] = {
      {1234.5, 11, -2, " 1.23E+0003"},
      {-1234.5, 11, -2, "-1.23E+0003"},
      {1e150, 11, -2, " 1.00E+0150"},
      {1234.5, 14, -2, " 1.23450E+0003"},
      {1234567.891, 16, -2, " 1.2345679E+0006"},
      {0.05, 11, -2, " 5.00E-0002"},
      {1234.6, 12, -2, " 1.235E+0003"},
      {123.456, 12, -1, " 1.235E+0002"},
      {-0.00042, 11, -1, "-4.20E-0004"},
      {0, 10, -1, " 0.0E+0000"},
      {-0.0, 12, -1, " 0.000E+0000"},
      {9.9996, 12, -1, " 1.000E+0001"},  // rounding carries into the exponent
      {1.0L / 3, 26, -1, " 3.33333333333333333E-0001"},
      {1e-4000L, 12, -1, " 1.000E-4000"},
      {1.5, 5, -1, " 1.5E+0000"},  // below 2 significant digits: 2
      {1.5, 9, -1, " 1.5E+0000"},
      {2.0L / 3, 30, -1, "     6.66666666666666667E-0001"},  // above 18: 18, padded
  };
  for (const Case& c : cases)
    EXPECT_EQ(Str(c.value, c.width, c.decimals), c.want) << c.value << " " << c.width << " " << c.decimals;
  // width 23: one digit, "." and 14 digits
  const String w23 = Str(1.0 / 7.0, 23, -1);
  EXPECT_EQ(w23.size(), 23u);
  EXPECT_EQ(w23.find('E'), 17u);
}

TEST(FieldConversion, ExtendedPrecisionIsKept) {
  // 2^63 + 1 is exact in 80 bits and lost in a double
  const Extended big = 9223372036854775808.0L + 1.0L;
  EXPECT_EQ(Str(big, 1, 0), "9223372036854775809");
  // A double 0.1 would show a nonzero digit at the 18th decimal. The Extended value keeps all 20
  // decimals zero.
  EXPECT_EQ(Str(0.1L, 1, 20), "0.10000000000000000000");
}

TEST(FieldConversion, HugeDecimalCountsAndSpecialValues) {
  // 20000 decimals give 0.5 followed by zeros, 20002 characters in all.
  const String s = Str(0.5, 1, 20000);
  ASSERT_EQ(s.size(), 20002u);
  EXPECT_EQ(s.substr(0, 3), "0.5");
  EXPECT_EQ(s.find_first_not_of('0', 3), String::npos);
  // NaN and the infinities print as words, padded to the width. With decimals below 0, positive
  // infinity gets a plus sign.
  EXPECT_EQ(Str(std::numeric_limits<Extended>::quiet_NaN(), 6, 2), "   NAN");
  EXPECT_EQ(Str(std::numeric_limits<Extended>::infinity(), 1, -1), "+INF");
  EXPECT_EQ(Str(-std::numeric_limits<Extended>::infinity(), 5, 0), " -INF");
}

TEST(Reals, ValReportsTheFirstMisfit) {
  struct Case {
    const char* text;
    Integer code;
    Double value;
  };
  // Val's code is the one-based position of the first character it cannot use, and v becomes 0 on
  // any failure. Examples: the comma in 1,5 is at 2, the trailing blank in 1.5 is at 4, the end of
  // 1e is at 3, and an empty text gives 1.
  const Case cases[] = {
      {"1.5", 0, 1.5}, {"  -2e3", 0, -2000}, {"1.5e+2", 0, 150}, {".5", 0, 0.5}, {"1,5", 2, 0},
      {"1.5 ", 4, 0},  {"", 1, 0},           {"1e", 3, 0},       {"abc", 1, 0},  {"- 1", 2, 0},
  };
  for (const Case& c : cases) {
    Double v = 99;
    Integer code = -1;
    Val(c.text, v, code);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  FormatSettings().DecimalSeparator = ',';  // Val ignores the locale
  Double v;
  Integer code;
  Val("2.25", v, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(v, 2.25);
  FormatSettings().DecimalSeparator = '.';

  Integer i;
  // Val into an Integer reads the $ hex prefix. On overflow it gives a nonzero code and sets the
  // value to 0.
  Val(" $1F", i, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(i, 31);
  Val("12x", i, code);
  EXPECT_EQ(code, 3);
  Val("99999999999", i, code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(i, 0);
}

// A Double is read in one rounding: through an 80-bit value, a text just off the midpoint
// of two doubles lands on it and the tie then goes the wrong way.
TEST(Reals, ValReadsTheNearestDouble) {
  constexpr Double max = std::numeric_limits<Double>::max();
  struct Case {
    const char* text;
    Double value;
  };
  // The cases sit next to rounding boundaries: near a midpoint, at the top edge where texts above
  // the midpoint become infinity with code 0, and at the smallest subnormal, where texts below
  // half of it become 0.
  const Case cases[] = {
      {"-11505.0423100987", -0x1.678856a6ad51bp+13},
      {"5.923999067351341e+04", 0x1.cecffb398f0a3p+15},
      {"9007199254740993.0000000001", 9007199254740994.0},  // 2^53 + 1 and a little
      {"1.79769313486231580793e308", max},                  // below the midpoint above the largest
      {"-1.79769313486231580793e308", -max},
      {"1.7976931348623158080e308", HUGE_VAL},  // above it
      {"1e400", HUGE_VAL},
      {"-1e99999999999999999999", -HUGE_VAL},
      {"2.4703282292062328e-324", std::numeric_limits<Double>::denorm_min()},
      {"2.4703282292062327e-324", 0},
      {"1e-400", 0},
      {"+0.5", 0.5},
      {"5.", 5},
  };
  for (const Case& c : cases) {
    Double v = 99;
    Integer code = -1;
    Val(c.text, v, code);
    EXPECT_EQ(code, 0) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  Double v;
  Integer code;
  Val("-1e-400", v, code);
  // An underflowing negative keeps its sign as negative zero.
  EXPECT_TRUE(v == 0 && std::signbit(v));

  // Texts of 15 to 17 digits as files hold them, against the C library's reading.
  uint64_t state = 12345;
  int off = 0;
  for (int k = 0; k < 20000; ++k) {
    // A fixed-seed 64-bit linear congruential state supplies 53-bit mantissas spread over 41
    // binary exponents. Each is printed with 15 to 17 significant digits, and every Val result
    // must equal strtod's.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double x = std::ldexp(static_cast<double>(state >> 11), -53 + static_cast<int>(k % 41) - 20);
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", 14 + k % 3, k % 2 ? -x : x);
    Val(text, v, code);
    ASSERT_EQ(code, 0) << text;
    if (v != std::strtod(text, nullptr)) ++off;
  }
  EXPECT_EQ(off, 0);

  // The Extended reading keeps its 64 bits.
  Extended e;
  Val("9007199254740993", e, code);
  // 2^53 + 1 cannot be held in a double, but the Extended overload keeps it exactly.
  EXPECT_EQ(e, 9007199254740993.0L);
}

// The Double form of TryStrToFloat rounds once from the text, as Val does; its syntax stays
// that of the Extended form.
TEST(Reals, TryStrToFloatReadsTheNearestDouble) {
  constexpr Double max = std::numeric_limits<Double>::max();
  struct Case {
    const char* text;
    bool ok;
    Double value;
  };
  // Unlike Val, TryStrToFloat rejects values above the largest double. It allows blanks around the
  // text and accepts INF, and any failure leaves v at its preset 99.
  const Case cases[] = {
      {"-11505.0423100987", true, -0x1.678856a6ad51bp+13},
      {" 5.923999067351341e+04 ", true, 0x1.cecffb398f0a3p+15},
      {"9007199254740993.0000000001", true, 9007199254740994.0},
      {"1.79769313486231580793e308", true, max},  // below the midpoint above the largest
      {"-1.7976931348623158e308", true, -max},
      {"1.7976931348623158080e308", false, 0},  // above it
      {"1e400", false, 0},
      {"1e-400", true, 0},
      {"-INF", true, -HUGE_VAL},
      {"1.5x", false, 0},
      {"1e", false, 0},
  };
  for (const Case& c : cases) {
    Double v = 99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
  }
  Double v = 0;
  EXPECT_TRUE(TryStrToFloat("nan", v));
  EXPECT_TRUE(std::isnan(v));

  FormatSettings().DecimalSeparator = ',';
  v = 0;
  // The separator is put back before the checks run, so a failing check cannot leave ',' set for
  // later tests.
  const bool comma = TryStrToFloat("-11505,0423100987", v);
  FormatSettings().DecimalSeparator = '.';
  EXPECT_TRUE(comma);
  EXPECT_EQ(v, -0x1.678856a6ad51bp+13);
}
