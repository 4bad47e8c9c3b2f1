/*
 * Checks the scanners that read a decimal, hexadecimal or floating-point number from a text at a
 * 1-based position and move that position past what they read, and the validators that judge a
 * whole text. Each case pairs a text and a start with the value expected and the position left
 * afterwards. A start below 1 is read as 1, and a start past the end returns 0 and leaves the
 * position alone. Integers too large for 32 bits wrap around, while doubles are clamped.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"

using namespace Qel_stringl;
using namespace Qel_qelbase;

namespace {

// One scan case: the text, the 1-based start position, the value expected, and the position
// expected after the scan.
struct IntScan {
  const char* text;
  int32_t start;
  int32_t value;
  int32_t position;
};

}  // namespace

TEST(StringlScanDecimal, ValueAndPosition) {
  // Leading blanks are skipped (" -42abc" gives -42 with the position on 'a', at 5). A sign not
  // directly followed by a digit gives 0 with the position just past the sign, as in "-x", "- 5"
  // and "+-1". A text whose first non-blank is neither a sign nor a digit leaves the position
  // where it was.
  const IntScan cases[] = {
      {" -42abc", 1, -42, 5}, {"+7", 1, 7, 3},  {"-x", 1, 0, 2},  {"", 1, 0, 1},     {"12 34", 3, 34, 6},
      {"- 5", 1, 0, 2},       {"   ", 1, 0, 3}, {"9", 0, 9, 2},   {"9", -100, 9, 2}, {"12", 3, 0, 3},
      {"12", 50, 0, 50},      {"x1", 1, 0, 1},  {"+-1", 1, 0, 2}, {"007", 1, 7, 4},
  };
  for (const auto& c : cases) {
    int32_t pos = c.start;
    EXPECT_EQ(ScanDecimal(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.position) << c.text;
  }
}

TEST(StringlScanDecimal, WrapsAroundIn32Bits) {
  // Digits accumulate modulo 2^32, so 4294967297, which is 2^32 + 1, gives 1, and 2147483648 gives
  // the lowest int32_t.
  const std::pair<const char*, int32_t> cases[] = {
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"4294967297", 1},
      {"99999999999999999999", static_cast<int32_t>(1661992959u)},
  };
  for (auto [text, value] : cases) {
    int32_t pos = 1;
    EXPECT_EQ(ScanDecimal(text, pos), value) << text;
  }
}

TEST(StringlScanHex, ValueAndPosition) {
  // A '$' prefix is taken only at the start position itself: after a skipped blank (" $1F") the
  // scan stops on it with 0. Nine digits keep only their low 32 bits.
  const IntScan cases[] = {
      {"$1F", 1, 31, 4},    {" $1F", 1, 0, 2}, {"ff", 1, 255, 3},      {"1$2", 1, 1, 2},
      {"  aBg", 1, 171, 5}, {"", 1, 0, 1},     {"FFFFFFFF", 1, -1, 9}, {"100000001", 1, 1, 10},
      {"x", 1, 0, 1},       {"1A", 0, 26, 3},  {"1A", 3, 0, 3},        {"$", 1, 0, 2},
  };
  for (const auto& c : cases) {
    int32_t pos = c.start;
    EXPECT_EQ(ScanHex(c.text, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.position) << c.text;
  }
}

// In these cases sep 1 accepts '.', sep 2 and 3 accept ',', and sep 0 accepts neither.
TEST(StringlScanFPNum, ValueAndPosition) {
  struct Case {
    const char* text;
    bool allowExp;
    int32_t sep;
    double value;
    int32_t position;
  };
  // A second separator makes the whole scan 0 ("1.2.3" stops at 4), and so does a blank after the
  // exponent marker. A marker with no digits after it is consumed but ignored: "2E+x" gives 2 and
  // leaves the position at 4.
  const Case cases[] = {
      {"  -12.5e3x", true, 1, -12500, 10},
      {"  -12.5e3x", false, 1, -12.5, 8},
      {"3,5", true, 1, 3, 2},
      {"3,5", true, 2, 3.5, 4},
      {"3,5", true, 3, 3.5, 4},
      {"3.5", true, 0, 3, 2},  // no separator accepted
      {"5.", true, 1, 5, 3},
      {"1.2.3", true, 1, 0, 4},
      {".5", true, 1, 0.5, 3},
      {"+.25 x", true, 1, 0.25, 5},
      {"", true, 1, 0, 1},
      {"   ", true, 1, 0, 4},
      {"+", true, 1, 0, 2},
      {"- 1", true, 1, 0, 2},
      {"1Ex", true, 1, 1, 3},
      {"2E+x", true, 1, 2, 4},
      {"1E 5", true, 1, 0, 3},
      {"7e-2;", true, 1, 0.07, 5},
      {"1e2.5", true, 1, 100, 4},
      {"12-3", true, 1, 12, 3},
      {"x", true, 1, 0, 1},
  };
  for (const auto& c : cases) {
    int32_t pos = 1;
    EXPECT_DOUBLE_EQ(ScanFPNum(c.text, c.allowExp, c.sep, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.position) << c.text;
  }
}

// Exponents of any length are read ("1E000…02" gives 100). Results beyond the double range are
// clamped to ±1.7e308, including 1.8E308 and a mantissa of 401 digits, while tiny ones go to 0.
TEST(StringlScanFPNum, ExponentsAreCutAndResultsClamped) {
  int32_t pos = 1;
  EXPECT_EQ(ScanFPNum("1E5000", true, 1, pos), 1.7e308);
  EXPECT_EQ(pos, 7);
  pos = 1;
  EXPECT_EQ(ScanFPNum("-1E5000", true, 1, pos), -1.7e308);
  pos = 1;
  EXPECT_EQ(ScanFPNum("1E-5000", true, 1, pos), 0.0);
  pos = 1;
  EXPECT_EQ(ScanFPNum("1.8E308", true, 1, pos), 1.7e308);
  pos = 1;
  EXPECT_EQ(ScanFPNum("1E00000000000000000000000002", true, 1, pos), 100.0);
  pos = 1;
  EXPECT_EQ(ScanFPNum("1" + std::string(400, '0'), true, 1, pos), 1.7e308);
}

// A start of 3 reads from the third character, and a start past the end, even INT32_MAX, gives 0
// and leaves the position unchanged.
TEST(StringlScanFPNum, StartPositionOutsideTheText) {
  int32_t pos = 0;
  EXPECT_EQ(ScanFPNum("4.5", true, 1, pos), 4.5);
  EXPECT_EQ(pos, 4);
  pos = 3;
  EXPECT_EQ(ScanFPNum("1 2", true, 1, pos), 2.0);
  pos = 9;
  EXPECT_EQ(ScanFPNum("1", true, 1, pos), 0.0);
  EXPECT_EQ(pos, 9);
  pos = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(ScanFPNum("1", true, 1, pos), 0.0);
  EXPECT_EQ(pos, std::numeric_limits<int32_t>::max());
}

// The whole text must be an optional sign followed by digits only: no blanks on either side and no
// second sign.
TEST(StringlIsValidDecInt, Cases) {
  const std::pair<const char*, bool> cases[] = {{"-", false},   {"+5", true},   {" 5", false}, {"5", true},
                                                {"", false},    {"12a", false}, {"-0", true},  {"5 ", false},
                                                {"+-1", false}, {"007", true}};
  for (auto [text, valid] : cases) EXPECT_EQ(IsValidDecInt(text), valid) << text;
}

TEST(StringlIsValidDouble, Cases) {
  struct Case {
    const char* text;
    bool allowExp;
    TDecPSep sep;
    bool valid;
  };
  // Unlike IsValidDecInt, a leading blank and text after the number are accepted. That is why
  // "1,5" passes under dsDot and "1E4201" passes without exponents. With exponents, 4200 is
  // accepted in either direction and 4201 is not.
  const Case cases[] = {
      {"12abc", true, dsDot, true},   {"12 34", true, dsDot, true},   {"1.2.3", true, dsDot, false},
      {"1E4201", true, dsDot, false}, {"1E4200", true, dsDot, true},  {"1E-4201", true, dsDot, false},
      {"", true, dsDot, false},       {"1,5", true, dsComma, true},   {"1,5", true, dsDot, true},
      {",", true, dsComma, true},     {"1E 5", true, dsDot, false},   {"+", true, dsDot, false},
      {"-.5", true, dsBoth, true},    {"1,5.2", true, dsBoth, false}, {"abc", true, dsDot, false},
      {" 7", true, dsDot, true},      {"1E4201", false, dsDot, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDouble(c.text, c.allowExp, c.sep), c.valid) << c.text;
}

// FormatSettings is shared by every test, so the separator is saved and restored. The two halves
// show that dsSystem follows the setting as it stands at each call.
TEST(StringlIsValidDouble, SystemSeparatorFollowsThePlatformSetting) {
  const char saved = plat::FormatSettings().DecimalSeparator;
  plat::FormatSettings().DecimalSeparator = ',';
  EXPECT_FALSE(IsValidDouble(".5", false, dsSystem));
  EXPECT_TRUE(IsValidDouble(",5", false, dsSystem));
  plat::FormatSettings().DecimalSeparator = '.';
  EXPECT_TRUE(IsValidDouble(".5", false, dsSystem));
  EXPECT_FALSE(IsValidDouble(",5", false, dsSystem));
  plat::FormatSettings().DecimalSeparator = saved;
}
