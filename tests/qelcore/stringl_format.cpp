/*
 * Checks the text formatting routines against tables of inputs paired with the exact text
 * expected. The routines cover fixed-width number fields, significant-digit and automatic
 * fixed-or-scientific output, words for booleans and tri-states, bracketed parameter lists, clock
 * strings and the text form of variants and variant arrays. Each table is walked in a loop whose
 * failure message repeats the inputs, so a broken row can be found without a debugger. Infinities,
 * NaN, empty inputs and the extreme ends of the integer range are tested beside ordinary values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/plat_variant.h"
#include "qelcore/Qel_stringl.h"

using namespace Qel_stringl;
using namespace Qel_qelbase;

namespace {

// From the cases below, a negative width pads with zeros instead of blanks, and a negative
// decimals count asks for scientific form: -2 gives two decimals and a two-digit exponent, -1
// three decimals and a four-digit exponent.
struct FieldCase {
  long double value;
  int32_t width;
  int32_t decimals;
  const char* text;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(StringlStrff, FixedScientificAndZeroPadded) {
  // A value whose exponent needs three digits where two are allowed fills the width with '*'; a
  // field too narrow for its value, such as 42 in width 1, grows to fit.
  const FieldCase cases[] = {
      {3.14159L, 8, 2, "    3.14"},        {3.14159L, -8, 2, "00003.14"},
      {-3.14159L, -8, 2, "-0003.14"},      {-12.5L, -8, 2, "-0012.50"},
      {12.5L, -8, 2, "00012.50"},          {-12.5L, -3, 2, "-12.50"},  // no room for padding: the sign stays in front
      {1234.5L, 9, -2, " 1.23E+03"},       {-1234.5L, 9, -2, "-1.23E+03"},
      {0.0L, 9, -2, " 0.00E+00"},          {1234.5L, -9, -2, "01.23E+03"},
      {1e150L, 9, -2, "*********"},        {-1e-150L, 12, -2, "************"},
      {9.99e99L, 9, -2, " 9.99E+99"},      {1234.56L, 12, -1, " 1.235E+0003"},
      {1234.56L, -12, -1, "01.235E+0003"}, {42.0L, 1, 0, "42"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strff(c.value, c.width, c.decimals), c.text)
        << static_cast<double>(c.value) << " " << c.width << " " << c.decimals;
}

TEST(StringlStrff, ForcePlus) {
  // The '+' counts toward the width: 5 in width 4 with one decimal gives "+5.0" with no blank
  // before it.
  const FieldCase cases[] = {
      {5, 5, 1, " +5.0"}, {5, 4, 1, "+5.0"}, {5, -4, 1, "+5.0"}, {0.5L, 1, 2, "+0.50"}, {-5, 4, 1, "-5.0"},
      {12, 1, 0, "+12"},  {0, 1, 0, "+"},    {0, -4, 1, "+0.0"}, {5, -6, 1, "+005.0"},  {1234.5L, 9, -2, "+1.23E+03"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strffForcePlus(c.value, c.width, c.decimals), c.text)
        << static_cast<double>(c.value) << " " << c.width << " " << c.decimals;
  // NaN gets no sign added, so it matches the plain form.
  EXPECT_EQ(strffForcePlus(kNaN, 5, 1), strff(kNaN, 5, 1));
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_EQ(strffForcePlus(inf, 5, 1), " +INF");
  EXPECT_EQ(strffForcePlus(-inf, 5, 1), " -INF");
}

// In these cases the fixed form is used only when the value fits the width with the given
// decimals; otherwise, and for decimals of -1 or too many, the scientific form is used even when
// it is longer than the width.
TEST(StringlFormatData, FixedWhileTheValueFits) {
  struct Case {
    double value;
    int32_t width;
    int32_t decimals;
    const char* text;
  };
  const Case cases[] = {
      {123.456, 8, 2, "  123.46"},         {1234567.891, 8, 2, " 1.2345679E+06"},
      {0.001, 8, 2, " 1.0000000E-03"},     {0, 8, 2, "    0.00"},
      {5, 8, 9, " 5.0000000E+00"},         {5, 8, -1, " 5.0000000E+00"},
      {999999999, 12, 0, "   999999999"},  {1e9, 12, 0, " 1.00000000000E+09"},
      {-0.99999999, 11, 8, "-0.99999999"}, {0.5, 4, 0, " 5.000E-01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatData(c.value, c.width, c.decimals), c.text) << c.value << " " << c.decimals;
}

// Digits counts significant digits: 0.05 with 3 goes scientific while 0.5 stays fixed, and 1000
// with 4 goes scientific while 100 stays fixed.
TEST(StringlAutoFormatData, SignificantDigits) {
  struct Case {
    double value;
    int32_t digits;
    const char* text;
  };
  const Case cases[] = {
      {0, 4, "0.000"},
      {123.456, 4, "123.5"},
      {0.5, 3, "0.50"},
      {0.05, 3, "5.00E-02"},
      {1234.6, 4, "1.235E+03"},
      {-123.456, 4, "-123.5"},
      {123.456, 1, "1.2E+02"},
      {0.5, 20, "0.500000000000000"},
      // Exact powers of ten sit on the boundary of the fixed form.
      {1000, 4, "1.000E+03"},
      {100, 4, "100.0"},
      {1e15, 16, "1.000000000000000E+15"},
      {1e100, 3, "*********"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutoFormatData(c.value, c.digits), c.text) << c.value;
  // The third argument true swaps the decimal point for a comma.
  EXPECT_EQ(AutoFormatData(0.5, 3, true), "0,50");
  EXPECT_EQ(AutoFormatData(0.5, 3, false), "0.50");
}

TEST(StringlSigDigStr, FixedOrScientific) {
  struct Case {
    double value;
    int32_t width;
    int32_t digits;
    const char* text;
  };
  const Case cases[] = {
      {0.000123, 10, 3, "  0.000123"}, {123456, 10, 3, "    123456"}, {1000, 10, 4, "      1000"},
      {0, 8, 3, "    0.00"},           {123456, 5, 3, " 1.23E+05"},   {0.000123, 5, 3, " 1.23E-04"},
      {-2.5, 6, 3, " -2.50"},          {0.01, 10, 2, "     0.010"},
  };
  for (const auto& c : cases) EXPECT_EQ(SigDigStr(c.value, c.width, c.digits), c.text) << c.value;
  // The most negative width still asks for the narrowest scientific field.
  EXPECT_EQ(SigDigStr(123, std::numeric_limits<int32_t>::min(), 3), " 1.23E+02");
  // True drops the leading blanks that pad the field.
  EXPECT_EQ(SigDigStr(123456, 10, 3, true), "123456");
  EXPECT_EQ(SigDigStr(123456, 10, 3, false), "    123456");
  EXPECT_FALSE(SigDigStr(kNaN, 10, 3).empty());
  EXPECT_FALSE(SigDigStr(-std::numeric_limits<double>::infinity(), 10, 3).empty());
}

TEST(StringlWords, BoolAndTriState) {
  const char* const styles[][2] = {{"TRUE", "FALSE"}, {"T", "F"},   {".T.", ".F."}, {"1", "0"},
                                   {"-1", "0"},       {"FF", "00"}, {"YES", "NO"},  {"GOOD", "BAD"}};
  // Styles 0 to 7 each have their own pair of words; the out-of-range styles -1 and 8 below fall
  // back to style 0.
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(BoolToStr(true, s), styles[s][0]);
    EXPECT_EQ(BoolToStr(false, s), styles[s][1]);
  }
  EXPECT_EQ(BoolToStr(true, -1), "TRUE");
  EXPECT_EQ(BoolToStr(false, 8), "FALSE");
  EXPECT_EQ(BinString(true, "a", "b"), "a");
  EXPECT_EQ(BinString(false, "a", "b"), "b");

  // Blanks around the word are trimmed but a TAB is not, and "0" counts as undefined rather than
  // false.
  const std::pair<const char*, TTriState> parsed[] = {{"  YES ", tsTrue},    {"True", tsTrue},      {"1", tsTrue},
                                                      {"+1", tsTrue},        {"false", tsFalse},    {"-1", tsFalse},
                                                      {" No", tsFalse},      {"0", tsUndefined},    {"", tsUndefined},
                                                      {"yes!", tsUndefined}, {"\tyes", tsUndefined}};
  for (auto [text, value] : parsed) EXPECT_EQ(StrToTriState(text), value) << text;

  const char* const words[][3] = {{"false", "true", ""}, {"-1", "1", "0"}, {"no", "yes", "unknown"}};
  for (int s = 0; s < 3; ++s)
    for (int v = 0; v < 3; ++v) EXPECT_EQ(TriStateToStr(static_cast<TTriState>(v), s), words[s][v]);
  // Style 7 is out of range and falls back to style 0.
  EXPECT_EQ(TriStateToStr(tsTrue, 7), "true");
}

TEST(StringlCreateParList, ItemsLimitsAndBrackets) {
  const TIntArray three = {1, 2, 3};
  // Arguments are the list, a trailing comma, the item limit and the brackets: limit 2 shows two
  // items then "...", and a limit of 0, -1 or the list length shows every item.
  EXPECT_EQ(CreateParList(three, false, 2, true), "[1,2,...]");
  EXPECT_EQ(CreateParList(three, false, 2, false), "1,2,...");
  EXPECT_EQ(CreateParList(three, true, 0, false), "1,2,3,");
  EXPECT_EQ(CreateParList(three, false, 3, true), "[1,2,3]");
  EXPECT_EQ(CreateParList(three, false, -1, true), "[1,2,3]");
  EXPECT_EQ(CreateParList(TIntArray{}, true, 0, true), "[],");
  EXPECT_EQ(CreateParList(TIntArray{}, false, 0, true), "[]");
  EXPECT_EQ(CreateParList(TIntArray{}, false, 0, false), "");
  EXPECT_EQ(CreateParList(TIntArray{}, true, 0, false), ",");

  const std::array<int32_t, 2> open = {-7, 8};
  EXPECT_EQ(CreateParList(std::span<const int32_t>(open), false, 0, true), "[-7,8]");
  const std::array<plat::Boolean, 3> flags = {true, false, true};
  EXPECT_EQ(CreateParList(std::span<const plat::Boolean>(flags), false, 2, true), "[TRUE,FALSE,...]");
  const TDoubleArray reals = {0.5, 1234.6, 0};
  // The extra argument sets significant digits, so 0.5 gives "0.50" and 1234.6 "1.23E+03" with 3.
  EXPECT_EQ(CreateParList(reals, false, 0, 3, true), "[0.50,1.23E+03,0.00]");
  EXPECT_EQ(CreateParList(std::span<const double>(reals), true, 1, 4, false), "0.500,...,");
}

TEST(StringlTimeString, Formats) {
  const char* const expected[] = {"01:02:05.50", "01:02:05", " 1h02", " 1h02'05\"", "01:02", " 1:02a", ""};
  // 3725.5 seconds is 1 h 2 min 5.5 s, shown in each of the seven formats.
  for (int f = 0; f < 7; ++f) EXPECT_EQ(TimeString(3725.5, static_cast<uint8_t>(f)), expected[f]) << f;
  EXPECT_EQ(TimeString(43200, 5), "12:00p");
  EXPECT_EQ(TimeString(0, 5), "12:00a");
  // 48600 seconds is 13.5 hours, which the 12-hour format shows as " 1:30p".
  EXPECT_EQ(TimeString(48600, 5), " 1:30p");
  EXPECT_EQ(TimeString(-5, 1), "00:00:00");
  EXPECT_EQ(TimeString(kNaN, 1), "00:00:00");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(TimeString(inf, 0), "INF:00:00.00");
  EXPECT_EQ(TimeString(inf, 1), "INF:00:00");
  EXPECT_EQ(TimeString(inf, 3), "INFh00'00\"");
  EXPECT_EQ(TimeString(inf, 5), "INF:00p");
  EXPECT_EQ(TimeString(-inf, 1), "00:00:00");
  // 59.999 gives .99, so the hundredths are cut off, not rounded.
  EXPECT_EQ(TimeString(59.999, 0), "00:00:59.99");
  // Hours do not wrap past 65535.
  EXPECT_EQ(TimeString(65536.0 * 3600 + 61, 1), "65536:01:01");
  EXPECT_EQ(TimeString(100000.0 * 3600, 2), "100000h00");
}

namespace {

// A one-dimensional array of n values made by make(i).
template <typename F>
plat::Variant ArrayOf(int n, F make) {
  std::vector<plat::Variant> items;
  // Collects the n items and packs them into one variant array whose bounds start at 0.
  for (int i = 0; i < n; ++i) items.push_back(make(i));
  return plat::VarArrayOf(items);
}

}  // namespace

TEST(StringlConvertVariant, ElementTexts) {
  EXPECT_EQ(ConvertVariant(plat::Null()), "NULL");
  EXPECT_EQ(ConvertVariant(plat::Variant(int32_t{-42})), "-42");
  EXPECT_EQ(ConvertVariant(plat::Variant(int64_t{1} << 40)), "1099511627776");
  EXPECT_EQ(ConvertVariant(plat::Variant(uint8_t{200})), "200");
  // Floating-point values use the scientific form with three decimals and a four-digit exponent.
  EXPECT_EQ(ConvertVariant(plat::Variant(1234.56)), " 1.235E+03");
  EXPECT_EQ(ConvertVariant(plat::Variant(0.5f)), " 5.000E-01");
  EXPECT_EQ(ConvertVariant(plat::Variant(true)), "TRUE");
  EXPECT_EQ(ConvertVariant(plat::Variant("abc")), "abc");
  EXPECT_EQ(ConvertVariant(plat::Unassigned()), "(unknown type: 0)");
  EXPECT_EQ(ConvertVariant(plat::VarAsType(plat::Variant(2), plat::varCurrency)), "(unknown type: 6)");
}

TEST(StringlConvertVariant, OneLevel) {
  plat::Variant twenty = plat::VarArrayCreate({0, 19}, plat::varInteger);
  for (int i = 0; i < 20; ++i) plat::VarArrayPut(twenty, plat::Variant(i), {i});
  // Only the first 12 of the 20 values are printed, followed by "...".
  EXPECT_EQ(ConvertVariant(twenty), "Array[0,19]:\r\n0,1,2,3,4,5,6,7,8,9,10,11...");
  EXPECT_EQ(ConvertVariant(ArrayOf(3, [](int i) { return plat::Variant(i * 2); })), "Array[0,2]:\r\n0,2,4");
  // Bounds 0 to -1 give "undefined array", while bounds 5 to 4 give the header with no values.
  EXPECT_EQ(ConvertVariant(plat::VarArrayCreate({0, -1}, plat::varInteger)), "undefined array");
  EXPECT_EQ(ConvertVariant(plat::VarArrayCreate({5, 4}, plat::varInteger)), "Array[5,4]:\r\n");
  // A dimension that ends at the largest Integer still ends the walk over it.
  const int32_t top = std::numeric_limits<int32_t>::max();
  // The walk ends at 2147483647 without overflowing the index, printing both elements.
  plat::Variant high = plat::VarArrayCreate({top - 1, top}, plat::varInteger);
  plat::VarArrayPut(high, plat::Variant(7), {top});
  EXPECT_EQ(ConvertVariant(high), "Array[2147483646,2147483647]:\r\n0,7");
}

TEST(StringlConvertVariant, TwoAndThreeLevels) {
  const plat::Variant small =
      ArrayOf(3, [](int c) { return ArrayOf(2, [c](int r) { return plat::Variant(c * 10 + r); }); });
  // Each printed row holds the inner index fixed and runs along the outer one, so row 1 lists 1,
  // 11, 21.
  EXPECT_EQ(ConvertVariant(small), "Array[0,2][0,1]:\r\n0,10,20\r\n1,11,21\r\n");

  const plat::Variant wide =
      ArrayOf(13, [](int c) { return ArrayOf(11, [c](int r) { return plat::Variant(c + r); }); });
  const std::string text = ConvertVariant(wide);
  EXPECT_TRUE(text.starts_with("Array[0,12][0,10]:\r\n0,1,2,3,4,5,6,7,8,9,10,11...\r\n1,2,")) << text;
  // The rows are cut after 12 values and the output after 10 rows, which " ......" marks.
  EXPECT_TRUE(text.ends_with("\r\n9,10,11,12,13,14,15,16,17,18,19,20...\r\n ......")) << text;

  const plat::Variant cube = ArrayOf(2, [](int c) {
    return ArrayOf(2, [c](int r) { return ArrayOf(4, [c, r](int l) { return plat::Variant(100 * l + 10 * c + r); }); });
  });
  // Each layer is one value of the last index; three layers are printed and the fourth is replaced
  // by " ... more layers".
  EXPECT_EQ(ConvertVariant(cube),
            "Array[0,1][0,1][0,3]:\r\n"
            "layer 0:\r\n0,10\r\n1,11\r\n"
            "layer 1:\r\n100,110\r\n101,111\r\n"
            "layer 2:\r\n200,210\r\n201,211\r\n"
            " ... more layers");
}

TEST(StringlConvertVariant, RaggedArraysRaiseTheVariantError) {
  // The second element is a plain value where an array is expected, so walking the array raises
  // the variant error.
  const plat::Variant ragged = plat::VarArrayOf({ArrayOf(2, [](int r) { return plat::Variant(r); }), plat::Variant(5)});
  EXPECT_THROW(ConvertVariant(ragged), plat::EVariantError);
}
