// Number texts and base conversion of Qel_math1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "qelnumerics/Qel_math1.h"
#include "tests/shared/extended80_helpers.h"

using namespace Qel_math1;
using Qel_qelbase::dfDeg;
using Qel_qelbase::dfDegMin;
using Qel_qelbase::dfDegMinSec;
using Qel_qelbase::dfNumeric;
using Qel_qelbase::TDegreeFormat;

namespace {

const std::string kDeg = "\u00B0";

TEST(Math1Strf, FixedAndExponentForms) {
  EXPECT_EQ(strf(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(strf(-1, 1, 0), "-1");
  // Decimals -2: Width characters with a two-digit exponent.
  EXPECT_EQ(strf(1234.5, 12, -2), " 1.23450E+03");
  EXPECT_EQ(strf(-1.5e-5, 10, -2), "-1.500E-05");
  // Exponents that need three digits, in either direction, turn the whole field into Width
  // asterisks.
  EXPECT_EQ(strf(1.5e200, 12, -2), std::string(12, '*'));
  EXPECT_EQ(strf(2e-100, 10, -2), std::string(10, '*'));
  // Other negative decimals keep the platform's four-digit exponent.
  EXPECT_EQ(strf(1234.56, 12, -1), " 1.235E+0003");
}

TEST(Math1MakeEFormat, MantissaBelowOne) {
  // The mantissa is scaled into 0.1..1 with the asked number of digits: 123.456 = 0.123456E+03,
  // rounded to 4 digits gives 0.1235.
  EXPECT_EQ(MakeEFormat(123.456, 12, 4), "  0.1235E+03");
  EXPECT_EQ(MakeEFormat(0, 8, 2), " 0.00E+00");  // one wider than asked: never cut
  EXPECT_EQ(MakeEFormat(-0.00042, 10, 3), "-0.420E-03");
  // 9.99996 is 0.999996E+01, and rounding to 4 digits gives 1.0000, which becomes 0.1000E+02.
  EXPECT_EQ(MakeEFormat(9.99996, 8, 4), " 0.1000E+02");  // rounding carries into the exponent
  EXPECT_EQ(MakeEFormat(1e98, 8, 2), " 0.10E+99");
}

TEST(Math1MakeEFormat, ExponentsBeyondTwoDigitsAreKept) {
  // A three-digit exponent lengthens the text beyond the width instead of cutting it: " 0.10E+100"
  // is 10 characters for width 8.
  EXPECT_EQ(MakeEFormat(1e99, 8, 2), " 0.10E+100");
  EXPECT_EQ(MakeEFormat(1.5e200, 12, 4), " 0.1500E+201");
  EXPECT_EQ(MakeEFormat(-2.5e-150, 12, 3), " -0.250E-149");
  EXPECT_EQ(MakeEFormat(1e-300, 8, 2), " 0.10E-299");
}

TEST(Math1MakeEFormat, ClampsWidthAndDigits) {
  // A width of 100 yields 30 spaces plus the 10-character text, 40 in all. A width of 1 yields the
  // shortest text.
  EXPECT_EQ(MakeEFormat(1.5, 100, 3), std::string(30, ' ') + " 0.150E+01");
  EXPECT_EQ(MakeEFormat(1.5, 1, 3), " 0.150E+01");
  // Digits 40 yield 15 mantissa digits, and digits 0 yield 2.
  EXPECT_EQ(MakeEFormat(1.0 / 3, 8, 40), " 0.333333333333333E+00");
  EXPECT_EQ(MakeEFormat(1.0 / 3, 8, 0), " 0.33E+00");
  // For NaN and infinity the test requires only that no exception is thrown.
  EXPECT_NO_THROW(MakeEFormat(std::numeric_limits<double>::quiet_NaN(), 10, 3));
  EXPECT_NO_THROW(MakeEFormat(-std::numeric_limits<double>::infinity(), 10, 3));
}

TEST(Math1EEngStr, PrefixesAndDigits) {
  struct Case {
    double x;
    int prec;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, 3, "1.23k"}, {1234.5, -3, "1k23"}, {0.000047, 2, "47u"}, {-2.5e-10, 2, "-250p"}, {5, 3, "5.00"},
      {0, 3, "0.00"},       {2e16, 3, "20000T"},  {1000, 3, "1.00k"},   {1e-3, 2, "1.0m"},      {1e-18, 1, "1a"},
      {1e-20, 1, "0.01a"},  {47e6, -2, "47M"},    {-0.5, 1, "-500m"},   {1e9, 3, "1.00G"},
  };
  for (const auto& c : cases) EXPECT_EQ(EEngStr(c.x, c.prec), c.text) << c.x << " " << c.prec;
  // Precisions beyond 9 in either sign act as 9.
  EXPECT_EQ(EEngStr(1234.5, 20), EEngStr(1234.5, 9));
  EXPECT_EQ(EEngStr(1234.5, -20), EEngStr(1234.5, -9));
  EXPECT_NO_THROW(EEngStr(std::numeric_limits<double>::infinity(), 3));
}

TEST(Math1DegreeToStr, Forms) {
  EXPECT_EQ(DegreeToStr(12.5, dfDeg, 1), "12.5" + kDeg);
  EXPECT_EQ(DegreeToStr(12.5, dfNumeric, 2), "12.50");
  // Minutes and seconds are right-aligned in three characters, hence the two spaces before 30.
  EXPECT_EQ(DegreeToStr(12.5, dfDegMin, 0), "12" + kDeg + "  30'");
  // The sign stays on a zero degree part: -0.5 gives "-0°".
  EXPECT_EQ(DegreeToStr(-0.5, dfDegMin, 1), "-0" + kDeg + " 30.0'");
  // 0.5125 degrees is 30.75 minutes, and 0.75 minutes is 45 seconds.
  EXPECT_EQ(DegreeToStr(-12.5125, dfDegMinSec, 0), "-12" + kDeg + " 30'  45\"");
  // Decimals are clamped: 12 acts as 8 and -3 acts as 0.
  EXPECT_EQ(DegreeToStr(12.5, dfDegMin, 12), DegreeToStr(12.5, dfDegMin, 8));
  EXPECT_EQ(DegreeToStr(12.5, dfDeg, -3), DegreeToStr(12.5, dfDeg, 0));
  for (double odd : {std::nan(""), HUGE_VAL, -1e300})
    for (TDegreeFormat f : {dfDeg, dfDegMin, dfDegMinSec, dfNumeric}) EXPECT_NO_THROW(DegreeToStr(odd, f, 2));
}

TEST(Math1DegreeToStr, PartsNearWholeNumbersAreSnapped) {
  // 1.2 degrees: the minutes come out as 11.999999999999996 before the snap.
  EXPECT_EQ(DegreeToStr(1.2, dfDegMinSec, 0), "1" + kDeg + " 12'   0\"");
  // Rounding to whole minutes carries into the degrees.
  EXPECT_EQ(DegreeToStr(2.9999, dfDegMin, 0), "3" + kDeg + "   0'");
}

TEST(Math1ConvertDegrees, BetweenForms) {
  struct Case {
    double deg, min, sec;
    TDegreeFormat in, out;
    double wantDeg, wantMin, wantSec;
  };
  const Case cases[] = {
      {12.5, 7, 7, dfDeg, dfDeg, 12.5, 0, 0},
      {12.5, 0, 0, dfDeg, dfDegMin, 12, 30, 0},
      {12.51, 0, 0, dfDeg, dfDegMinSec, 12, 30, 36},
      {12.9, 30, 9, dfDegMin, dfDeg, 12.5, 0, 0},
      {12, 30.6, 9, dfDegMin, dfDegMin, 12, 30.6, 0},
      {12, 30.6, 0, dfDegMin, dfDegMinSec, 12, 30, 36},
      {12, 30.9, 36, dfDegMinSec, dfDeg, 12.51, 0, 0},
      {12, 30, 36, dfDegMinSec, dfDegMin, 12, 30.6, 0},
      {12, 30, 36, dfDegMinSec, dfDegMinSec, 12, 30, 36},
      {12.5, 30, 36, dfNumeric, dfDeg, 12.5, 30, 36},
      {12.5, 30, 36, dfDegMin, dfNumeric, 12.5, 30, 36},
      // The sign of the angle lives on Deg alone.
      {-12, 30, 0, dfDegMin, dfDeg, -12.5, 0, 0},
      {-12, 30, 36, dfDegMinSec, dfDeg, -12.51, 0, 0},
      {-0.0, 30, 0, dfDegMin, dfDeg, -0.5, 0, 0},
      {-12.5, 0, 0, dfDeg, dfDegMin, -12, 30, 0},
      {-12.51, 0, 0, dfDeg, dfDegMinSec, -12, 30, 36},
  };
  for (const auto& c : cases) {
    double d = c.deg, m = c.min, s = c.sec;
    ConvertDegrees(d, m, s, c.in, c.out);
    EXPECT_NEAR(d, c.wantDeg, 1e-12) << c.deg << " " << c.in << "->" << c.out;
    EXPECT_NEAR(m, c.wantMin, 1e-9) << c.deg << " " << c.in << "->" << c.out;
    EXPECT_NEAR(s, c.wantSec, 1e-9) << c.deg << " " << c.in << "->" << c.out;
  }
}

TEST(Math1ConvertDegrees, NegativeAnglesSurviveARoundTrip) {
  double d = -0.25, m = 0, s = 0;
  ConvertDegrees(d, m, s, dfDeg, dfDegMinSec);
  EXPECT_TRUE(std::signbit(d));  // -0 degrees 15 minutes
  ConvertDegrees(d, m, s, dfDegMinSec, dfDeg);
  EXPECT_DOUBLE_EQ(d, -0.25);
}

TEST(Math1ConvertDegrees, InvalidMinutesOrSecondsRaiseForEveryPairOfForms) {
  const TDegreeFormat forms[] = {dfDeg, dfDegMin, dfDegMinSec, dfNumeric};
  // Returns the exception text, or an empty string when nothing is thrown. On an error, all three
  // in/out values must be left as they were.
  auto message = [](double min, double sec, TDegreeFormat in, TDegreeFormat out) -> std::string {
    double d = 5, m = min, s = sec;
    try {
      ConvertDegrees(d, m, s, in, out);
    } catch (const EQELMath1Error& e) {
      EXPECT_EQ(d, 5);
      EXPECT_TRUE(m == min || (std::isnan(m) && std::isnan(min)));
      EXPECT_EQ(s, sec);
      return e.what();
    }
    return "";
  };
  for (auto in : forms) {
    for (auto out : forms) {
      EXPECT_EQ(message(61, 0, in, out), "ConvertDegrees: invalid range of minutes");
      EXPECT_EQ(message(-1, 0, in, out), "ConvertDegrees: invalid range of minutes");
      EXPECT_EQ(message(std::nan(""), 0, in, out), "ConvertDegrees: invalid range of minutes");
      // Minutes are checked before seconds, so when both are out of range the minutes message
      // wins.
      EXPECT_EQ(message(61, 61, in, out), "ConvertDegrees: invalid range of minutes");
      EXPECT_EQ(message(0, 61, in, out), "ConvertDegrees: invalid range of seconds");
      // 60 is inside the range for both minutes and seconds. The check runs for every pair of
      // forms, including those that do not use minutes.
      EXPECT_EQ(message(60, 60, in, out), "");
    }
  }
}

TEST(Math1BaseTexts, FixedDigitCounts) {
  // A negative value shows as 32-bit two's complement, and a count above 8 acts as 8. Too few
  // digits keep the lowest ones: 4660 is hex 1234, so 2 digits give "34".
  EXPECT_EQ(Hex(255, 4), "00FF");
  EXPECT_EQ(Hex(-1, 8), "FFFFFFFF");
  EXPECT_EQ(Hex(4660, 2), "34");
  // A digit count of 0 yields the single lowest digit: Hex(0, 0) gives "0", Octal(8, 0) gives "0"
  // and Bin(5, 0) gives "1".
  EXPECT_EQ(Hex(0, 0), "0");
  EXPECT_EQ(Hex(1, 12), "00000001");
  // The minus sign stands outside the digit count, and extra digits are cut from the top: 12345
  // with 3 digits gives "345".
  EXPECT_EQ(Decimal(-42, 4), "-0042");
  EXPECT_EQ(Decimal(12345, 3), "345");
  EXPECT_EQ(Decimal(7, 0), "7");
  EXPECT_EQ(Decimal(INT32_MIN, 10), "-2147483648");
  EXPECT_EQ(Decimal(INT32_MIN, 12), "-002147483648");
  EXPECT_EQ(Decimal(INT32_MIN, 3), "-648");
  EXPECT_EQ(Decimal(1, 255), std::string(254, '0') + "1");
  EXPECT_EQ(Octal(8, 3), "010");
  EXPECT_EQ(Octal(8, 0), "0");
  // -1 fills 11 octal digits, and larger counts are clamped to 11. Binary is clamped to 32.
  EXPECT_EQ(Octal(-1, 11), "37777777777");
  EXPECT_EQ(Octal(-1, 20), "37777777777");
  EXPECT_EQ(Bin(5, 0), "1");
  EXPECT_EQ(Bin(6, 4), "0110");
  EXPECT_EQ(Bin(5, 40), std::string(29, '0') + "101");
  EXPECT_EQ(Bin(-1, 32), std::string(32, '1'));
  EXPECT_EQ(Bin(INT32_MIN, 32), "1" + std::string(31, '0'));
}

TEST(Math1FPNumHex, BitPatterns) {
  // The text is the bit pattern, most significant byte first, in uppercase. The parsers also
  // accept lowercase.
  EXPECT_EQ(FPNumToHex(1.0), "3FF0000000000000");
  EXPECT_EQ(FPNumToHex(-2.0f), "C0000000");
  // The extended text has 20 hex digits, one pair for each of the format's 10 bytes.
  EXPECT_EQ(FPNumToHex(1.0L), "3FFF8000000000000000");
  EXPECT_EQ(HexToDouble("3ff0000000000000"), 1.0);
  EXPECT_EQ(HexToSingle("c0000000"), -2.0f);
  EXPECT_EQ(HexToExtended("3FFF8000000000000000"), 1.0L);
}

TEST(Math1FPNumHex, ExtendedTextsOnEveryProcessor) {
  // The texts of the double-extended format's 10 bytes, the same wherever long double is
  // wider or is the format itself: exact values both ways, others rounded to the format.
  for (const auto& image : qel_test::ExactExtendedImages()) {
    EXPECT_EQ(FPNumToHex(image.Value), image.Hex);
    EXPECT_TRUE(qel_test::SameExtended(HexToExtended(image.Hex), image.Value)) << image.Hex;
  }
  for (const auto& image : qel_test::RoundedExtendedImages()) EXPECT_EQ(FPNumToHex(image.Value), image.Hex);
}

TEST(Math1FPNumHex, RoundTripsBitForBit) {
  const double lim = std::numeric_limits<double>::max();
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -3.5,
                           0.1,
                           1e-310,
                           -5e-324,
                           lim,
                           -lim,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           3.141592653589793};
  for (double v : values) {
    const double back = HexToDouble(FPNumToHex(v));
    // memcmp compares bits, so -0.0 and NaN must round-trip exactly, where == would fail for NaN.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << FPNumToHex(v);
    const float f = static_cast<float>(v);
    const float fb = HexToSingle(FPNumToHex(f));
    EXPECT_EQ(std::memcmp(&fb, &f, sizeof f), 0) << FPNumToHex(f);
    const long double e = static_cast<long double>(v) / 3;
    // Extended values are compared through their texts, which cover only the 10-byte format.
    EXPECT_EQ(FPNumToHex(HexToExtended(FPNumToHex(e))), FPNumToHex(e));
  }
}

TEST(Math1FPNumHex, InvalidTextsRaiseTheBaseError) {
  struct Case {
    std::string (*call)(const std::string&);
    std::string text;
    std::string message;
  };
  // Each case is rejected for its length, for a non-hex character, for being empty, or for a
  // leading space. 16 digits are too few for the 20 an extended value needs.
  const Case cases[] = {
      {[](const std::string& s) { return std::to_string(HexToSingle(s)); }, "3F80000",
       "HexToSingle: invalid hex string \"3F80000\""},
      {[](const std::string& s) { return std::to_string(HexToDouble(s)); }, "3FF000000000000G",
       "HexToDouble: invalid hex string \"3FF000000000000G\""},
      {[](const std::string& s) { return std::to_string(HexToDouble(s)); }, "", "HexToDouble: invalid hex string \"\""},
      {[](const std::string& s) { return std::to_string(HexToExtended(s)); }, "3FF0000000000000",
       "HexToExtended: invalid hex string \"3FF0000000000000\""},
      {[](const std::string& s) { return std::to_string(HexToSingle(s)); }, " 3F80000",
       "HexToSingle: invalid hex string \" 3F80000\""},
  };
  for (const auto& c : cases) {
    try {
      c.call(c.text);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Qel_qelbase::EQELError& e) {
      // The error is raised as the base EQELError, not as EQELMath1Error. The message names the
      // function and quotes the text.
      EXPECT_EQ(dynamic_cast<const EQELMath1Error*>(&e), nullptr);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Math1Roman, NumeralsAndRange) {
  EXPECT_EQ(Roman(4), "IV");
  EXPECT_EQ(Roman(1994), "MCMXCIV");
  EXPECT_EQ(Roman(3888), "MMMDCCCLXXXVIII");
  // Thousands repeat M, so the range is 1..29999, and anything outside it gives an empty string.
  EXPECT_EQ(Roman(29999), std::string(29, 'M') + "CMXCIX");
  EXPECT_EQ(Roman(0), "");
  EXPECT_EQ(Roman(-5), "");
  EXPECT_EQ(Roman(30000), "");
}

TEST(Math1StrToIntDefault, FallsBackOnBadText) {
  EXPECT_EQ(StrToIntDefault("", 7), 7);
  EXPECT_EQ(StrToIntDefault("abc", 7), 7);
  EXPECT_EQ(StrToIntDefault("12a", 7), 7);
  // The whole text must be a valid integer that fits; otherwise the default comes back, including
  // on overflow.
  EXPECT_EQ(StrToIntDefault("99999999999", 3), 3);
  EXPECT_EQ(StrToIntDefault("42", 7), 42);
  EXPECT_EQ(StrToIntDefault("-13", 0), -13);
}

TEST(Math1Scanners, AreQelcoresOwn) {
  int32_t (*mine)(const std::string&, int32_t&) = &Qel_math1::ScanDecimal;
  int32_t (*core)(const std::string&, int32_t&) = &Qel_stringl::ScanDecimal;
  // The two function pointers must be equal, so Qel_math1::ScanDecimal is the same function as
  // Qel_stringl::ScanDecimal.
  EXPECT_EQ(mine, core);
  int32_t pos = 1;
  EXPECT_EQ(Qel_math1::ScanDecimal(" -42abc", pos), -42);
  // Positions are 1-based and end on the first unread character: in " -42abc", 'a' is at 5.
  EXPECT_EQ(pos, 5);
  pos = 1;
  EXPECT_DOUBLE_EQ(Qel_math1::ScanFPNum("3,5", true, 2, pos), 3.5);
  EXPECT_TRUE(Qel_math1::IsValidDecInt("+5"));
  EXPECT_FALSE(Qel_math1::IsValidDouble("1.2.3", true, Qel_qelbase::dsDot));
  pos = 1;
  // A leading $ marks hex, so "$1F" scans as 31.
  EXPECT_EQ(Qel_math1::ScanHex("$1F", pos), 31);
}

}  // namespace
