// Reading dates and times under a picture format, as the report list's row editor does.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_datetime.h"
#include "platform/plat_sysutils.h"
#include "qelnumerics/Qel_math1.h"

using Qel_math1::ScanDateTime;
using Qel_qelbase::lgEnglish;
using Qel_qelbase::lgGerman;

namespace {

plat::TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return plat::EncodeDate(static_cast<plat::Word>(y), static_cast<plat::Word>(mo), static_cast<plat::Word>(d)) +
         plat::EncodeTime(static_cast<plat::Word>(h), static_cast<plat::Word>(mi), static_cast<plat::Word>(s), 0);
}

plat::TDateTime TimeOf(int h, int mi, int s = 0) {
  return plat::EncodeTime(static_cast<plat::Word>(h), static_cast<plat::Word>(mi), static_cast<plat::Word>(s), 0);
}

int CurrentYear() {
  plat::Word y = 0, m = 0, d = 0;
  plat::DecodeDate(plat::Now(), y, m, d);
  return y;
}

// Restores the century window after a test changes it.
struct WindowGuard {
  plat::Word saved = plat::FormatSettings().TwoDigitYearCenturyWindow;
  ~WindowGuard() { plat::FormatSettings().TwoDigitYearCenturyWindow = saved; }
};

}  // namespace

TEST(ScanDateTime, ReadsTheExamples) {
  struct Case {
    std::string text, format;
    Qel_qelbase::TLanguage lang;
    plat::TDateTime expected;
  };
  const Case cases[] = {
      {"2024-03-07 14:05:09", "yyyy-MM-dd HH:mm:ss", lgEnglish, At(2024, 3, 7, 14, 5, 9)},
      {"7.3.2024", "d.M.yyyy", lgEnglish, At(2024, 3, 7)},
      {"March 7, 2024", "MMMM d, yyyy", lgEnglish, At(2024, 3, 7)},
      {"march 7, 2024", "MMMM d, yyyy", lgEnglish, At(2024, 3, 7)},
      {"MAY 31, 2024 trailing", "MMMM d, yyyy", lgEnglish, At(2024, 5, 31)},
      {"Thursday, 07 Mar 2024", "dddd, dd MMM yyyy", lgEnglish, At(2024, 3, 7)},
      {"Monday, 07 Mar 2024", "dddd, dd MMM yyyy", lgEnglish, At(2024, 3, 7)},  // weekday not compared
      {"Thu 07 mar 2024", "ddd dd MMM yyyy", lgEnglish, At(2024, 3, 7)},
      {"Dezember 1 2023", "MMMM d yyyy", lgGerman, At(2023, 12, 1)},
      {"Mo, 04 Dez 2024", "ddd, dd MMM yyyy", lgGerman, At(2024, 12, 4)},
      {"07:30 pm", "hh:mm tt", lgEnglish, TimeOf(19, 30)},
      {"12:10 am", "hh:mm tt", lgEnglish, TimeOf(0, 10)},
      {"12:10 pm", "hh:mm tt", lgEnglish, TimeOf(12, 10)},
      {"07:30", "hh:mm", lgEnglish, TimeOf(7, 30)},
      {"7:30 P", "h:mm t", lgEnglish, TimeOf(19, 30)},
      {"7:30 a", "h:mm t", lgEnglish, TimeOf(7, 30)},
      {"7:30 p", "H:mm t", lgEnglish, TimeOf(7, 30)},   // t without a 12-hour code: no effect
      {"7:30 ", "h:mm tt", lgEnglish, TimeOf(19, 30)},  // missing characters are not "am"
      {"' 5", "''' 'H", lgEnglish, TimeOf(5, 0)},
      {"5 h", "H 'h'", lgEnglish, TimeOf(5, 0)},
      {"5h", "H'h", lgEnglish, TimeOf(5, 0)},  // an unclosed quote runs to the end
      {"at 5", "'at' H", lgEnglish, TimeOf(5, 0)},
      {"2024 03 07", "yyyy MM dd", lgEnglish, At(2024, 3, 7)},
      {"2024- 3- 7", "yyyy-MM-dd", lgEnglish, At(2024, 3, 7)},  // blanks allowed in front
      {"2024-03-07", "yyyy-M-d", lgEnglish, At(2024, 3, 7)},
  };
  for (const Case& c : cases) {
    int32_t err = 99;
    EXPECT_DOUBLE_EQ(ScanDateTime(c.text, c.format, c.lang, err), c.expected) << c.text << " / " << c.format;
    EXPECT_EQ(err, 0) << c.text << " / " << c.format;
  }
  int32_t err = 0;
  EXPECT_LT(ScanDateTime("07:30 pm", "hh:mm tt", lgEnglish, err), 1.0);
}

TEST(ScanDateTime, ErrorCodes) {
  struct Case {
    std::string text, format;
    int32_t code;
  };
  const Case cases[] = {
      {"2024/03", "yyyy-MM", -1},
      {"2024", "yyy", -2},
      {"2024", "MMMMM", -2},
      {"1", "hhh", -2},
      {"Brumaire 1", "MMMM d", -3},
      {"Mai 1", "MMM d", -3},  // German abbreviation, English table
      {"20x4", "yyyy", -3},
      {"2024-3x", "yyyy-MM", -3},
      {"ab", "yy", -3},
      {"Funday", "dddd", -3},
      {"x", "M", -1},  // no number: the letter must stand in the text
      {"", "d", -1},
      {"2024/03", "yyyy-MMM", -1},  // the first failing token decides
      {"24", "yyy-MM", -2},
  };
  for (const Case& c : cases) {
    int32_t err = 0;
    EXPECT_EQ(ScanDateTime(c.text, c.format, lgEnglish, err), 0.0) << c.text << " / " << c.format;
    EXPECT_EQ(err, c.code) << c.text << " / " << c.format;
  }
}

TEST(ScanDateTime, VariableCodeWithoutNumberMatchesItsLetters) {
  int32_t err = 1;
  // "M" takes no number from "M7": the letter is matched, the month is 0, then "d" reads 7:
  // a date with month 0 does not exist.
  EXPECT_THROW(ScanDateTime("2024-M-7", "yyyy-M-d", lgEnglish, err), plat::EConvertError);
  EXPECT_DOUBLE_EQ(ScanDateTime("m7:05", "H:mm", lgEnglish, err), 0.0);
  EXPECT_EQ(err, -1);
  EXPECT_DOUBLE_EQ(ScanDateTime("H:05", "H:mm", lgEnglish, err), TimeOf(0, 5));
  EXPECT_EQ(err, 0);
}

TEST(ScanDateTime, DatesThatDoNotExistRaise) {
  int32_t err = 0;
  for (const auto& [text, format] : std::initializer_list<std::pair<const char*, const char*>>{
           {"31.04.2024", "dd.MM.yyyy"},
           {"30.02.2024", "dd.MM.yyyy"},
           {"01.13.2024", "dd.MM.yyyy"},
           {"24:00", "HH:mm"},
           {"10:60", "HH:mm"},
           {"2024-03", "yyyy-MM"},     // day 0 with a year and month
           {"99999-1-1", "d-M-yyyy"},  // beyond the 16-bit parts
           {"-1:00", "H:mm"},
           {"65537.3.2024", "d.M.yyyy"},
           // Numbers beyond an Integer are out of range, not wrapped around to a valid part.
           {"4294967297.1.2000", "d.M.yyyy"},
           {"1.4294967297.2000", "d.M.yyyy"},
           {"4294967296:00", "H:mm"},
           {"-4294967296:00", "H:mm"},
           {"0:99999999999999999999999", "H:m"},
           {"4294967284:00 pm", "h:mm tt"},
       }) {
    EXPECT_THROW(ScanDateTime(text, format, lgEnglish, err), plat::EConvertError) << text;
  }
}

TEST(ScanDateTime, TwoDigitYearsFollowTheCenturyWindow) {
  WindowGuard guard;
  const int y = CurrentYear();
  for (int w : {0, 50, 20, 99}) {
    plat::FormatSettings().TwoDigitYearCenturyWindow = static_cast<plat::Word>(w);
    for (int v : {0, 5, 49, 50, 99}) {
      int expected = (y - w) / 100 * 100 + v;
      if (w != 0 && expected < y - w) expected += 100;
      char text[16];
      std::snprintf(text, sizeof text, "%02d-01-02", v);
      int32_t err = 1;
      EXPECT_DOUBLE_EQ(ScanDateTime(text, "yy-MM-dd", lgEnglish, err), At(expected, 1, 2)) << w << " " << v;
      EXPECT_EQ(err, 0);
    }
  }
}
