// The binary and octal readers and the validity tests of the entry fields.
#include <gtest/gtest.h>

#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_math1.h"

using namespace Qel_math1;
using Qel_qelbase::dsBoth;
using Qel_qelbase::dsComma;
using Qel_qelbase::dsDot;
using Qel_qelbase::dsSystem;

TEST(Math1ScanBase, BinaryAndOctalReadersStopOnTheFirstForeignCharacter) {
  struct Case {
    const char* text;
    int32_t start;
    bool octal;
    int32_t value;
    int32_t end;
  };
  const Case cases[] = {
      {"  101x", 1, false, 5, 6},  // blanks skipped, the position stays on the x
      {"778", 1, true, 63, 3},    {"102", 1, false, 2, 3}, {"11", 1, false, 3, 3},  // all taken: one past the end
      {"x1", 1, false, 0, 1},                              // no digits: 0, position on the first non-blank
      {"   ", 1, true, 0, 3},                              // the last blank is not skipped
      {"17", 2, true, 7, 3},                               // starts where it is told
      {"17", 5, true, 0, 5},                               // beyond the end: 0, position unchanged
      {"", 1, false, 0, 1},       {"-1", 1, false, 0, 1},  // no sign
  };
  for (const Case& c : cases) {
    int32_t pos = c.start;
    // Both readers take pos by reference, start at that 1-based position and leave it on the first
    // unused character: in "  101x" the digits fill positions 3 to 5, so pos ends at 6, and 101 in
    // base 2 gives 5.
    const int32_t v = c.octal ? ScanOctal(c.text, pos) : ScanBin(c.text, pos);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// Digits pile up modulo 2^32 and are read as int32_t: 32 ones and octal 37777777777 are 2^32 − 1,
// giving −1, while 2^33 + 1 and octal 40000000001 (2^32 + 1) keep only the low 1.
TEST(Math1ScanBase, ReadersWrapAroundIn32Bits) {
  int32_t pos = 1;
  EXPECT_EQ(ScanBin(std::string(32, '1'), pos), -1);
  pos = 1;
  EXPECT_EQ(ScanBin("1" + std::string(32, '0') + "1", pos), 1);  // 2^33 + 1
  pos = 1;
  EXPECT_EQ(ScanOctal("37777777777", pos), -1);
  pos = 1;
  EXPECT_EQ(ScanOctal("40000000001", pos), 1);
}

// A $ prefix, a blank, a digit outside the base or an empty field is invalid; hex digits may be in
// either case.
TEST(Math1ScanBase, DigitTestsOfTheThreeBases) {
  EXPECT_FALSE(IsValidHex("$1F"));
  EXPECT_TRUE(IsValidHex("1fA"));
  EXPECT_FALSE(IsValidHex("1g"));
  EXPECT_FALSE(IsValidHex(""));
  EXPECT_FALSE(IsValidBin(""));
  EXPECT_TRUE(IsValidBin("0110"));
  EXPECT_FALSE(IsValidBin("012"));
  EXPECT_TRUE(IsValidOct("01234567"));
  EXPECT_FALSE(IsValidOct("8"));
  EXPECT_FALSE(IsValidOct(" 1"));
}

// A lone sign or separator, or a separator first or last, passes; a blank, an exponent, a second
// or mixed separator, or a sign after the first character fails, and dsBoth takes either separator
// but only one.
TEST(Math1ScanBase, PlainNumberTest) {
  struct Case {
    const char* text;
    Qel_qelbase::TDecPSep sep;
    bool valid;
  };
  const Case cases[] = {
      {"-", dsDot, true},      {"12.", dsDot, true},    {".5", dsBoth, true},     {"+1.25", dsDot, true},
      {"1,5", dsComma, true},  {"1,5", dsBoth, true},   {",", dsComma, true},     {"1,5", dsDot, false},
      {"1.5", dsComma, false}, {"1.5.", dsBoth, false}, {"1.5,2", dsBoth, false}, {"1e5", dsBoth, false},
      {" 1", dsDot, false},    {"1 ", dsDot, false},    {"", dsBoth, false},      {"--1", dsDot, false},
      {"1-", dsDot, false},    {".-1", dsDot, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFPNum(c.text, c.sep), c.valid) << c.text << " " << c.sep;
}

// dsSystem follows the platform decimal separator at each call; the saved value is put back last,
// and EXPECT failures do not stop the test, so later tests keep the original setting.
TEST(Math1ScanBase, SystemSeparatorFollowsThePlatform) {
  auto& fs = plat::FormatSettings();
  const char saved = fs.DecimalSeparator;
  fs.DecimalSeparator = ',';
  EXPECT_TRUE(IsValidFPNum("1,5", dsSystem));
  EXPECT_FALSE(IsValidFPNum("1.5", dsSystem));
  fs.DecimalSeparator = '.';
  EXPECT_TRUE(IsValidFPNum("1.5", dsSystem));
  EXPECT_FALSE(IsValidFPNum("1,5", dsSystem));
  fs.DecimalSeparator = saved;
}
