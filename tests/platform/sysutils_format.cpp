// Format: the platform's rules for d, e, f, g and s, width and precision from the text or
// from "*" arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/plat_exceptions.h"
#include "platform/plat_sysutils.h"

using namespace plat;

TEST(Format, ProducesThePlatformsTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    String got, want;
  } cases[] = {
      // e: the precision counts all digits; the exponent has a sign and three digits at least.
      {Format("%*.*e", {1, 2, 12345.0}), "1.2E+004"},
      {Format("%.1e", {12345.0}), "1E+004"},
      {Format("%.4e", {-0.000123456}), "-1.235E-004"},
      {Format("%e", {1.0}), "1.00000000000000E+000"},
      {Format("%.3e", {1e300}), "1.00E+300"},
      {Format("%.2e", {0.0}), "0.0E+000"},
      {Format("%.3e", {9.996}), "1.00E+001"},
      // f: decimals, rounding, no sign on a rounded-away negative.
      {Format("%*.*f", {1, 2, 3.14159}), "3.14"},
      {Format("%f", {2.5}), "2.50"},
      {Format("%.0f", {2.5}), "2"},
      {Format("%.2f", {-0.001}), "0.00"},
      {Format("%.2f", {-1.005}), "-1.00"},  // -1.005 is stored just below
      {Format("%8.3f|", {-1.5}), "  -1.500|"},
      {Format("%-8.1f|", {1.25}), "1.2     |"},
      // g: significant digits, trailing zeros dropped, fixed or scientific.
      {Format("%*.*g", {1, 2, 3.14159}), "3.1"},
      {Format("%g", {0.1}), "0.1"},
      {Format("%g", {100.0}), "100"},
      {Format("%.3g", {123456.0}), "1.23E005"},
      {Format("%.3g", {999.0}), "999"},
      {Format("%.3g", {999.6}), "1E003"},
      {Format("%g", {0.00001}), "0.00001"},
      {Format("%g", {0.000001}), "1E-006"},
      {Format("%g", {1e20}), "1E020"},
      {Format("%g", {0.0}), "0"},
      {Format("%.0g", {7.7}), "8"},
      // d: width, minimum digits, the whole 64-bit range.
      {Format("%*.*d", {1, 0, 42}), "42"},
      {Format("%5d", {42}), "   42"},
      {Format("%-5d|", {42}), "42   |"},
      {Format("%*d|", {-5, 42}), "42   |"},
      {Format("%.4d", {-7}), "-0007"},
      {Format("%d", {std::numeric_limits<long long>::min()}), "-9223372036854775808"},
      // non-finite reals, text, percent.
      {Format("%.2f", {std::nan("")}), "NAN"},
      {Format("%6.2e", {-inf}), "  -INF"},
      {Format("%g", {inf}), "INF"},
      {Format("%s=%d%%", {"x", 5}), "x=5%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, FollowsTheDecimalSeparatorSetting) {
  FormatSettings().DecimalSeparator = ',';
  String e = Format("%.2e", {12345.0}), f = Format("%.1f", {0.25});
  FormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(e, "1,2E+004");
  EXPECT_EQ(f, "0,2");
}

TEST(Format, RaisesForBadSpecifiersAndArguments) {
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%*d", {1.0, 2}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("%5", {1}), EConvertError);
  EXPECT_THROW(Format("%99999999d", {1}), EConvertError);
  try {
    Format("%x", {1});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format '%x' invalid or incompatible with argument");
  }
}
