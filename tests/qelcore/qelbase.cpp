/*
 * Tests the base module: CSV delimiter mapping, the constant and word tables, the progress hook,
 * one-time start-up and component error messages. ProcStat and MathFeedBackProc are globals shared
 * by all tests, so each test that changes them sets them to 0 or null again.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelcore/qelcore_init.h"

using namespace Qel_qelbase;
using namespace Qel_univconst;

TEST(ResolveCSVDelimiter, MapsEachDelimiterAndNothingElse) {
  const std::pair<char, TCSVDelimiters> cases[] = {{' ', csvBlank},   {';', csvSemicolon}, {',', csvComma},
                                                   {':', csvColon},   {'\t', csvTab},      {'\0', csvUnknown},
                                                   {'.', csvUnknown}, {'|', csvUnknown}};
  // Only the five listed delimiters map to a member; NUL and any other character give csvUnknown.
  for (auto [c, expected] : cases) EXPECT_EQ(ResolveCSVDelimiter(c), expected) << int(c);
}

// The first checks compare the table's 15-digit literals exactly. The loop checks every 37th entry
// against lgamma(n+1) within a relative 1e-12.
TEST(UnivConst, LnFactorialTable) {
  EXPECT_EQ(uc_LnFactorial[0], 0.0);
  EXPECT_EQ(uc_LnFactorial[1], 0.0);
  EXPECT_EQ(uc_LnFactorial[2], 0.693147180559945);
  EXPECT_EQ(uc_LnFactorial[10], 15.1044125730755);
  EXPECT_EQ(uc_LnFactorial[100], 363.739375555563);
  EXPECT_EQ(uc_LnFactorial[1000], 5912.12817848816);
  for (int n = 2; n <= 1000; n += 37)
    EXPECT_NEAR(uc_LnFactorial[n], std::lgamma(n + 1.0), 1e-12 * uc_LnFactorial[n]) << n;
}

TEST(UnivConst, LimitsAreTheRoundValues) {
  EXPECT_LT(static_cast<double>(uc_MaxDouble), DBL_MAX);
  // 1.7e308 lies below DBL_MAX, and 5e-324 lies above denorm_min as a long double, so both limits
  // are rounded values inside double's range.
  EXPECT_EQ(uc_MaxDouble, 1.7e308L);
  EXPECT_EQ(uc_MinDouble, 5.0e-324L);
  EXPECT_GT(uc_MinDouble, static_cast<long double>(std::numeric_limits<double>::denorm_min()));
  EXPECT_EQ(uc_MinExtended, std::numeric_limits<long double>::denorm_min());
  EXPECT_EQ(uc_MaxInt64, 9223372036854775807LL);
  EXPECT_NEAR(static_cast<double>(uc_ln10), std::log(10.0), 1e-15);
  EXPECT_NEAR(static_cast<double>(uc_sqrt2pitom1), 1 / std::sqrt(2 * M_PI), 1e-16);
}

TEST(WordTables, TextsAndCapacities) {
  // An unknown language gives placeholders built from the number ("M01", "N12"). HTMLLat1Entities
  // is indexed by character code minus 160, so 233 gives "&eacute;".
  EXPECT_EQ(MonthShort(lgUnknown, 1), "M01");
  EXPECT_EQ(MonthShort(lgEnglish, 12), "Dec");
  EXPECT_EQ(MonthShort(lgGerman, 1), "Jän");
  EXPECT_EQ(MonthLong(lgSpanish, 5), "mayo");
  EXPECT_EQ(MonthLong(lgFrench, 2), "février ");
  EXPECT_EQ(WeekDayShort(lgEnglish, 1), "Mon");
  EXPECT_EQ(WeekDayLong(lgSpanish, 3), "miércoles");
  EXPECT_EQ(NumWords(lgFrench, 1), "un");
  EXPECT_EQ(NumWords(lgUnknown, 12), "N12");
  EXPECT_EQ(LanguageID(lgGerman, lgFrench), "französisch");
  EXPECT_EQ(LanguageID(lgSpanish, lgUnknown), "???");
  EXPECT_EQ(ISO639_3Char[lgGerman], "ger");
  EXPECT_EQ(HTMLLat1Entities.front(), "&nbsp;");
  EXPECT_EQ(HTMLLat1Entities[233 - 160], "&eacute;");
  EXPECT_EQ(HTMLLat1Entities.back(), "&yuml;");
  EXPECT_EQ(xmlVarKind[Bool], "bool");
  EXPECT_EQ(xmlTxtLblMode[tlsimple], "tlsimple");
  EXPECT_EQ(xmlMouseActMode[maZoomPanColors], "maZoomPanColors");

  // Every word fits its table's capacity, counted in characters of the 8-bit original.
  auto chars = [](std::string_view s) {
    size_t n = 0;
    // Only UTF-8 continuation bytes (10xxxxxx) are left out of the count, so "Jän" is 4 bytes but
    // 3 characters.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  auto check = [&](const auto& table) {
    for (const auto& row : table.Rows)
      for (auto word : row) EXPECT_LE(chars(word), table.MaxLength) << word;
  };
  check(MonthShort);
  check(MonthLong);
  check(WeekDayShort);
  check(WeekDayLong);
  check(NumWords);
  check(LanguageID);
  for (auto e : HTMLLat1Entities) EXPECT_LE(e.size(), 8u);
}

TEST(ProcessHooks, ProgressWithAndWithoutCallback) {
  ProcStat = 0;
  MathFeedBackProc = nullptr;
  // Without a callback, AddProcStat only adds: 1 plus 2.5 gives 3.5.
  AddProcStat(1);
  AddProcStat(2.5);
  EXPECT_EQ(ProcStat, 3.5);

  std::vector<double> seen;
  MathFeedBackProc = [&](double v) { seen.push_back(v); };
  AddProcStat(1);
  MathFeedBackProc = nullptr;
  // The callback receives the running total after the addition: 3.5 plus 1 gives 4.5.
  EXPECT_EQ(seen, std::vector<double>{4.5});
}

TEST(StartUp, RunsOncePerProcess) {
  ProcStat = 7;
  qelcore::Initialize();  // already started when the library loaded: must not reset
  EXPECT_EQ(ProcStat, 7);
  // Set back to 0 so that other tests find ProcStat as they expect.
  ProcStat = 0;
}

TEST(Exceptions, ComponentMessageAndHierarchy) {
  EXPECT_EQ(ComponentMessage("Vec1", "vectors have different dimensions"),
            "Component \"Vec1\": vectors have different dimensions");
  // A component is named by its name, or by its class where it has none.
  plat::TComponent c;
  EXPECT_EQ(ComponentMessage(&c, "out of memory"), "Component of class TComponent: out of memory");
  c.SetName("Box1");
  EXPECT_EQ(ComponentMessage(&c, "out of memory"), "Component \"Box1\": out of memory");
  // A null component gives an empty quoted name.
  EXPECT_EQ(ComponentMessage(nullptr, "out of memory"), "Component \"\": out of memory");
  try {
    throw EQELError("x: y");
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.what(), "x: y");
  }
}
