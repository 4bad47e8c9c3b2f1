/*
 * Tests the date and time routines, where a TDateTime counts days from 30 December 1899 and its
 * fraction is the time of day. Each test checks known values: encoding and decoding both ways,
 * refusal of impossible parts, leap years and weekdays, the current clock and the format pictures.
 * The results are shown with a dash between the parts of a date.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/plat_datetime.h"
#include "platform/plat_exceptions.h"

using namespace plat;

TEST(Dates, EncodeCountsDaysFromTheEpoch) {
  struct Case {
    Word y, m, d;
    Double serial;
  };
  // 1900 is no leap year, so 1 March is 61: 1 January is day 2, plus 31 January days and 28
  // February days. Dates before the epoch are negative, down to year 1, and the range ends at
  // 9999.
  const Case cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},   {1900, 1, 1, 2},    {1900, 3, 1, 61},        {1899, 12, 29, -1},
      {2000, 1, 1, 36526}, {2024, 3, 7, 45358}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(Dates, BadPartsAreRefused) {
  struct Case {
    Word y, m, d;
  };
  const Case bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 0, 1},
                      {2024, 13, 1}, {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const Case& c : bad) {
    // The 123 shows that a refused TryEncodeDate leaves its output untouched.
    TDateTime t = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, t));
    EXPECT_EQ(t, 123);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
  try {
    EncodeDate(2024, 2, 30);
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(Dates, CalendarFacts) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  EXPECT_EQ(DaysInAMonth(2024, 12), 31);
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);
  EXPECT_EQ(DaysInMonth(EncodeDate(2024, 4, 10) + 0.75), 30);
  // 30 December 1899 was a Saturday, 7 March 2024 a Thursday
  EXPECT_EQ(DayOfWeek(0), 7);
  // Sunday is 1 and the fraction is ignored, so 1.9 (31 December 1899) is a Sunday. Negative
  // serials wrap the same way: -1 is a Friday (6) and -7 a Saturday (7).
  EXPECT_EQ(DayOfWeek(1.9), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 7)), 5);
  EXPECT_EQ(DayOfWeek(-1), 6);
  EXPECT_EQ(DayOfWeek(-7), 7);
  // DayOfTheWeek counts from Monday as 1, so Sunday 10 March is 7.
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 4)), 1);
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 10)), 7);
}

TEST(Times, EncodeAndDecodeTheFraction) {
  const TDateTime t = EncodeTime(14, 5, 9, 250);
  // 14:05:09.250 is 50709.25 seconds out of the 86400 in a day.
  EXPECT_NEAR(t, (14 * 3600 + 5 * 60 + 9.25) / 86400.0, 1e-15);
  Word h, n, s, ms;
  DecodeTime(EncodeDate(2024, 3, 7) + t, h, n, s, ms);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(s, 9);
  EXPECT_EQ(ms, 250);
  // before the epoch the fraction still counts from midnight
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  Word y, m, d;
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(d, 29);
  // a hair below midnight is no 24:00
  DecodeTime(0.9999999999, h, n, s, ms);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(n, 59);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(ms, 999);
  EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EInvalidOp);
  // outside the years 1..9999 the parts are zeros, even near the end of the Int64 range
  for (const Double far : {2958466.0, -693594.0, 9223372036854774784.0, -9223372036854774784.0}) {
    y = m = d = 1;
    DecodeDate(far, y, m, d);
    EXPECT_EQ(y + m + d, 0) << far;
  }
}

TEST(Times, NowIsConsistentWithItsParts) {
  const TDateTime before = Now();
  const TDateTime day = Date();
  const TDateTime time = Time();
  const TDateTime after = Now();
  EXPECT_LE(before, after);
  EXPECT_EQ(day, std::trunc(day));
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
  EXPECT_GT(day, EncodeDate(2020, 1, 1));
  // The clock runs between the four calls, so a day's tolerance is allowed.
  EXPECT_NEAR(day + time, after, 1.0);
}

TEST(Formatting, PictureSpecifiers) {
  const TDateTime t = EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 45);
  struct Case {
    const char* format;
    const char* want;
  };
  // Quoted text is copied as it stands, and an unclosed quote takes the rest of the format
  // literally. Upper-case specifiers mean the same as lower-case ones.
  const Case cases[] = {
      {"yyyy-mm-dd", "2024-03-07"},
      {"d/m/yy", "7-3-24"},
      {"dd.mm.yyyy hh:nn:ss.zzz", "07.03.2024 14:05:09.045"},
      {"hh:mm", "14:05"},  // m after h is the minute
      {"h:m:s", "14:5:9"},
      {"ddd dddd mmm mmmm", "Thu Thursday Mar March"},
      {"h am/pm", "2 pm"},
      {"h AM/PM", "2 PM"},
      {"hh a/p", "02 p"},
      {"h ampm", "2 PM"},
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"c", "2024-03-07 14:05:09"},
      {"t|tt", "14:05|14:05:09"},
      {"ddddd", "2024-03-07"},
      {"dddddd", "Thursday, March 7, 2024"},
      {"YYYY-MM-DD", "2024-03-07"},
      {"x'unclosed", "xunclosed"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.want) << c.format;
  // The 12-hour clock shows midnight and noon as 12.
  EXPECT_EQ(FormatDateTime("h a/p", EncodeTime(0, 30, 0, 0)), "12 a");
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(12, 0, 0, 0)), "12 pm");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 7)), "2024-03-07");  // midnight: no time
}
