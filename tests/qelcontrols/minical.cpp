// The month calendar: Easter and holiday rules, date arithmetic, and the calendar driven
// by clicks with its painted cells checked.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_minical.h"
#include "qelcore/Qel_qelcolors.h"

using namespace plat;
using namespace Qel_minical;

namespace {

// A 300 x 180 form with one calendar on it; OnChange raises changes, which each test sets to 0
// just before the step it measures.
struct CalForm {
  TForm form;
  TMiniCal* cal;
  int changes = 0;
  CalForm() {
    form.SetBounds(0, 0, 300, 180);
    cal = new TMiniCal(&form);
    cal->SetParent(&form);
    // The lambda captures this, so a CalForm must stay where it was built: a copy's calendar would
    // still count into the original's changes.
    cal->OnChange = [this](TObject*) { ++changes; };
  }
  // The centre of a cell in form coordinates.
  TPoint Centre(int c, int r) const {
    // Integer halving of the edges; a cell spanning 36 to 72 has its centre at 54.
    const TRect rc = cal->CellRect(c, r);
    return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
  }
  void ClickCell(THostDriver& d, int c, int r) {
    const TPoint p = Centre(c, r);
    d.Click(p.X, p.Y);
  }
  // The background of a cell: a pixel near its top-left corner, clear of text and circle.
  TColor Background(THostDriver& d, int c, int r) {
    const TRect rc = cal->CellRect(c, r);
    // Painting first makes the pixel reflect every setter called since the last paint.
    d.Paint();
    return d.Pixel(rc.Left + 1, rc.Top + 1);
  }
  // Counts exact matches over the cell's half-open rectangle, right and bottom edges excluded,
  // after a fresh paint.
  int CountPixels(THostDriver& d, int c, int r, TColor colour) {
    const TRect rc = cal->CellRect(c, r);
    d.Paint();
    int n = 0;
    for (int y = rc.Top; y < rc.Bottom; ++y)
      for (int x = rc.Left; x < rc.Right; ++x) n += d.Pixel(x, y) == colour;
    return n;
  }
  // The cell of a day of the shown month.
  std::pair<int, int> CellOf(int day) const {
    // k counts cells from column 1 of the first week row, seven to a row, with week rows from row
    // 2 on; with MonOfs 1 (September 2025) day 10 gives k 9, column 3, row 3. Days before the 1st
    // or past the month's end land in the neighbouring months' cells while k stays non-negative:
    // day 0 with MonOfs -1 gives column 2, row 2.
    const int k = day - cal->MonOfs();
    return {k % 7 + 1, k / 7 + 2};
  }
};

}  // namespace

// 1818 and 1943 give March 22 and April 25, the earliest and latest dates Easter Sunday can take.
TEST(MiniCal, EasterSundayByGaussRule) {
  struct Case {
    int year, day, month;
  } cases[] = {{2024, 31, 3}, {2025, 20, 4}, {2026, 5, 4}, {1943, 25, 4}, {2019, 21, 4}, {1818, 22, 3}};
  for (const Case& c : cases) {
    int d = 0, m = 0;
    CalcEasterSunday(c.year, d, m);
    EXPECT_EQ(d, c.day) << c.year;
    EXPECT_EQ(m, c.month) << c.year;
  }
}

TEST(MiniCal, HolidaysFixedMovableAndFromTheApplication) {
  TMiniCal cal;
  String name;
  struct Case {
    int month, day;
    const char* name;
  } feasts[] = {{4, 20, "Easter Day"},     {4, 21, "Easter Monday"}, {5, 29, "Ascension Day"},
                {6, 8, "Pentecost"},       {6, 9, "Whit Monday"},    {6, 19, "Corpus Christi"},
                {12, 25, "Christmas Day"}, {1, 6, "Epiphany"},       {5, 1, "Labor Day"}};
  // The movable feasts are offsets from Easter Sunday, April 20 2025: +1 for Easter Monday, +39
  // for Ascension (May 29), +49 and +50 for Pentecost and Whit Monday, +60 for Corpus Christi
  // (June 19).
  for (const Case& c : feasts) {
    EXPECT_TRUE(cal.CheckHoliday(2025, c.month, c.day, name)) << c.name;
    EXPECT_EQ(name, c.name);
  }
  // A miss must empty the name, so a leftover value is put in first to show it is overwritten.
  name = "stale";
  EXPECT_FALSE(cal.CheckHoliday(2025, 4, 22, name));
  EXPECT_EQ(name, "");
  // Turning movable holidays off hides Easter Monday; they are turned back on before the list
  // checks below.
  cal.SetShowMovableHolidays(false);
  EXPECT_FALSE(cal.CheckHoliday(2025, 4, 21, name));
  cal.SetShowMovableHolidays(true);

  // The fixed row comes first; once the list is cleared, a yearly entry names the day.
  EXPECT_EQ(cal.NumHolidays(), 8);
  // Christmas is in the fixed row, so the added "Company party" on December 25 is not the name
  // reported.
  cal.AddHoliday(25, 12, 2025, "Company party");
  EXPECT_TRUE(cal.CheckHoliday(2025, 12, 25, name));
  EXPECT_EQ(name, "Christmas Day");
  // An entry with a year matches that year only: March 3 2025 is found, March 3 2026 is not.
  cal.AddHoliday(3, 3, 2025, "Once");
  EXPECT_TRUE(cal.CheckHoliday(2025, 3, 3, name));
  EXPECT_FALSE(cal.CheckHoliday(2026, 3, 3, name));
  // Clearing empties the whole list, fixed row included, since the count reaches 0 and January 1
  // finds nothing.
  cal.ClearHolidayList();
  EXPECT_EQ(cal.NumHolidays(), 0);
  EXPECT_FALSE(cal.CheckHoliday(2025, 1, 1, name));
  // A repeating entry matches any year; 1999 is a year no other entry names.
  cal.AddRepeatHoliday(25, 12, "Yule");
  EXPECT_TRUE(cal.CheckHoliday(1999, 12, 25, name));
  EXPECT_EQ(name, "Yule");
  // A user entry wins over an Easter feast.
  cal.AddHoliday(21, 4, 2025, "Bridge day");
  EXPECT_TRUE(cal.CheckHoliday(2025, 4, 21, name));
  EXPECT_EQ(name, "Bridge day");

  int d = 0, m = 0, y = 0;
  bool rep = false;
  String desc;
  // Indices start at 1 and follow insertion order after the clear: 1 is "Yule", 2 is "Bridge day";
  // a repeating entry reports RepeatYear as its year.
  EXPECT_TRUE(cal.RetrieveHoliday(1, d, m, y, rep, desc));
  EXPECT_EQ(d, 25);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(y, RepeatYear);
  EXPECT_TRUE(rep);
  EXPECT_EQ(desc, "Yule");
  EXPECT_TRUE(cal.RetrieveHoliday(2, d, m, y, rep, desc));
  EXPECT_FALSE(rep);
  EXPECT_EQ(y, 2025);
  // d is preset so the failures at 0 and 3, below and past the two entries, can be seen to leave
  // the outputs untouched.
  d = -7;
  EXPECT_FALSE(cal.RetrieveHoliday(0, d, m, y, rep, desc));
  EXPECT_FALSE(cal.RetrieveHoliday(3, d, m, y, rep, desc));
  EXPECT_EQ(d, -7);
}

TEST(MiniCal, LanguageResetsTheListAndUnknownUsesEnglish) {
  TMiniCal cal;
  cal.AddHoliday(3, 3, 2025, "Mine");
  // Changing the language drops the user's entries and reloads the eight fixed ones in that
  // language, so "Mine" on March 3 is gone.
  cal.SetLanguage(Qel_qelbase::lgGerman);
  EXPECT_EQ(cal.NumHolidays(), 8);
  String name;
  EXPECT_TRUE(cal.CheckHoliday(2025, 12, 8, name));
  EXPECT_EQ(name, "Maria Empfängnis");
  EXPECT_TRUE(cal.CheckHoliday(2025, 6, 19, name));
  EXPECT_EQ(name, "Fronleichnam");
  EXPECT_FALSE(cal.CheckHoliday(2025, 3, 3, name));
  cal.SetLanguage(Qel_qelbase::lgSpanish);
  EXPECT_TRUE(cal.CheckHoliday(2025, 4, 20, name));
  EXPECT_EQ(name, "Domingo de Resurrección");
  // An unknown language falls back to the English names.
  cal.SetLanguage(Qel_qelbase::lgUnknown);
  EXPECT_EQ(cal.NumHolidays(), 8);
  EXPECT_TRUE(cal.CheckHoliday(2025, 12, 26, name));
  EXPECT_EQ(name, "Boxing Day");
  EXPECT_TRUE(cal.CheckHoliday(2025, 6, 9, name));
  EXPECT_EQ(name, "Whit Monday");
  // Painting in that language reads the word tables' own row.
  TBitmap bmp;
  bmp.SetWidth(300);
  bmp.SetHeight(180);
  // Nothing is asserted: the paint into a plain bitmap only has to run through with the unknown
  // language set.
  cal.PaintTo(bmp.Canvas(), 0, 0);
}

TEST(MiniCal, DateSettersStepsAndTheirErrors) {
  CalForm f;
  TMiniCal& cal = *f.cal;
  // Stepping a year from February 29 clamps to February 28, and this single step raises OnChange
  // twice.
  cal.SetDate(EncodeDate(2024, 2, 29));
  f.changes = 0;
  cal.NextYear();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 2, 28));
  EXPECT_EQ(f.changes, 2);
  cal.SetDate(EncodeDate(2024, 2, 29));
  cal.PrevYear();
  EXPECT_EQ(cal.Date(), EncodeDate(2023, 2, 28));

  cal.SetDate(EncodeDate(2025, 1, 31));
  f.changes = 0;
  // January 31 with month 2 would be February 31: the setter throws EConvertError and leaves both
  // the date and the change count as they were.
  EXPECT_THROW(cal.SetMonth(2), EConvertError);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 1, 31));
  EXPECT_EQ(f.changes, 0);
  // Year 0, day 0 and year 70000 are refused the same way.
  EXPECT_THROW(cal.SetYear(0), EConvertError);
  EXPECT_THROW(cal.SetDay(0), EConvertError);
  EXPECT_THROW(cal.SetYear(70000), EConvertError);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 1, 31));
  // Out-of-range parts are kept, yet the date is set again and announced.
  cal.SetMonth(13);
  cal.SetDay(32);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 1, 31));
  EXPECT_EQ(f.changes, 2);

  // Month steps clamp the day and do not restore it: January 31 becomes February 28, then March
  // 28, not March 31.
  cal.NextMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 2, 28));
  cal.NextMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 3, 28));
  cal.LastDayOfMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 3, 31));
  cal.PrevMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 2, 28));
  // PrevMonth and NextMonth carry across the year boundary in both directions.
  cal.SetDate(EncodeDate(2025, 1, 15));
  cal.PrevMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2024, 12, 15));
  cal.SetDate(EncodeDate(2024, 12, 31));
  cal.NextMonth();
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 1, 31));

  f.changes = 0;
  // Reading the colours through either reader announces nothing; Sunday's default is 0xCCEEFF and
  // Monday's 0xF8F8F8.
  const TColor sunday = cal.DayColors(dwSun);
  EXPECT_EQ(sunday, 0xCCEEFF);
  EXPECT_EQ(cal.GetDayColors(dwMon), 0xF8F8F8);
  EXPECT_EQ(f.changes, 0);
  // Three setter calls announce two changes; the second dwSun repeats the first.
  cal.SetDayColors(dwSat, 0x123456);
  cal.SetFirstDayOfWeek(dwSun);
  cal.SetFirstDayOfWeek(dwSun);
  EXPECT_EQ(f.changes, 2);
}

TEST(MiniCal, MonthLayoutFollowsTheFirstDayOfWeek) {
  TMiniCal cal;
  cal.SetDate(EncodeDate(2025, 9, 10));  // September 2025 starts on a Monday
  // September 1 2025 is a Monday, so with Monday first it sits in column 1 and MonOfs is 1; day 10
  // then lands in column 3 of the second week row.
  EXPECT_EQ(cal.MonOfs(), 1);
  EXPECT_EQ(cal.Col(), 3);
  EXPECT_EQ(cal.Row(), 3);
  cal.SetDate(EncodeDate(2025, 6, 1));  // June 2025 starts on a Sunday
  // June 1 is a Sunday: MonOfs -5 gives k 6, column 7, row 2.
  EXPECT_EQ(cal.MonOfs(), -5);
  EXPECT_EQ(cal.Col(), 7);
  EXPECT_EQ(cal.Row(), 2);
  cal.SetDate(EncodeDate(2025, 6, 30));  // its last day still fits the sixth week row
  // June 30 gives k 35: 35 % 7 + 1 = 1 and 35 / 7 + 2 = 7.
  EXPECT_EQ(cal.Col(), 1);
  EXPECT_EQ(cal.Row(), 7);
  cal.SetFirstDayOfWeek(dwSun);
  // With Sunday first, June 1 moves to column 1; June 30 gives k 29, column 2, row 6.
  EXPECT_EQ(cal.MonOfs(), 1);
  EXPECT_EQ(cal.Col(), 2);
  EXPECT_EQ(cal.Row(), 6);
}

TEST(MiniCal, CellSizesFollowTheSize) {
  CalForm f;
  TMiniCal& cal = *f.cal;
  EXPECT_EQ(cal.Width(), 300);
  EXPECT_EQ(cal.Height(), 180);
  // The sizes come from (300 - 7) / 8 = 36 and (180 - 7) / 8 = 21, the formula checked after
  // resizing below.
  EXPECT_EQ(cal.DefaultColWidth(), 36);
  EXPECT_EQ(cal.DefaultRowHeight(), 21);
  EXPECT_EQ(cal.ColWidths(0), 36);
  EXPECT_EQ(cal.RowHeights(0), 21);
  // A size message carrying the client area of a bordered 300 x 180 control.
  cal.Perform(WM_SIZE, 0, MakeLParam(296, 176));
  // The size message leaves every size as it was.
  EXPECT_EQ(cal.DefaultColWidth(), 36);
  EXPECT_EQ(cal.DefaultRowHeight(), 21);
  EXPECT_EQ(cal.ColWidths(0), 36);
  EXPECT_EQ(cal.RowHeights(0), 21);
  cal.SetBounds(0, 0, 400, 250);
  EXPECT_EQ(cal.DefaultColWidth(), (400 - 7) / 8);
  EXPECT_EQ(cal.DefaultRowHeight(), (250 - 7) / 8);
  // Column 0 takes what the seven other columns, each two wider than the default, leave: 402 - 7 *
  // 51 = 45 at a width of 400, and 405 - 357 = 48 without the 3D frame; at 300 the same gives 302
  // - 266 = 36.
  EXPECT_EQ(cal.ColWidths(0), 400 + 2 - 7 * ((400 - 7) / 8 + 2));
  cal.SetCtl3D(false);
  EXPECT_EQ(cal.ColWidths(0), 400 + 5 - 7 * ((400 - 7) / 8 + 2));
}

TEST(MiniCal, ClicksSelectDaysAndNavigate) {
  CalForm f;
  TMiniCal& cal = *f.cal;
  THostDriver d(&f.form);
  int ups = 0;
  // Clicks on the calendar never pass a release on to OnMouseUp here; ups stays 0 throughout.
  cal.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++ups; };
  cal.SetDate(EncodeDate(2025, 4, 10));
  f.changes = 0;
  // April 2025 has MonOfs 0, so day 14 is k 14: column 1, row 4, a Monday.
  auto [c14, r14] = f.CellOf(14);
  f.ClickCell(d, c14, r14);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 4, 14));
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(cal.Col(), c14);
  EXPECT_EQ(cal.Row(), r14);

  // April 2025 ends on a Wednesday: the grey Thursday after it is May 1.
  auto [cNext, rNext] = f.CellOf(31);
  cal.SetAutoSwitch(false);
  f.changes = 0;
  f.ClickCell(d, cNext, rNext);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 4, 14));
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(cal.Col(), c14);  // the current cell goes back to the selected day
  cal.SetAutoSwitch(true);
  // With auto switch on, the grey cell moves the calendar to May and selects May 1.
  f.ClickCell(d, cNext, rNext);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 5, 1));
  EXPECT_EQ(f.changes, 1);
  // May 2025 starts on a Thursday: column 1 of the first week is April 28.
  f.ClickCell(d, 1, 2);
  EXPECT_EQ(cal.Date(), EncodeDate(2025, 4, 28));
  cal.SetDate(EncodeDate(2025, 1, 5));
  // January 2025 has MonOfs -1, so day 0, December 31 2024, is column 2, row 2; auto switch is
  // still on.
  auto [cPrev, rPrev] = f.CellOf(0);
  f.ClickCell(d, cPrev, rPrev);
  EXPECT_EQ(cal.Date(), EncodeDate(2024, 12, 31));

  struct Nav {
    int col;
    TDateTime expect;
  } navs[] = {{1, EncodeDate(2023, 12, 31)},
              {7, EncodeDate(2024, 12, 31)},
              {2, EncodeDate(2024, 11, 30)},
              {6, EncodeDate(2024, 12, 30)},
              {3, EncodeDate(2024, 12, 30)}};
  // Each click starts from the previous result, beginning at December 31 2024: columns 1 and 7
  // step a year, column 2 steps back a month clamping 31 to 30, column 6 steps forward a month
  // keeping 30, and column 3 leaves the date alone.
  for (const Nav& n : navs) {
    f.ClickCell(d, n.col, 0);
    EXPECT_EQ(cal.Date(), n.expect) << n.col;
  }
  f.changes = 0;
  f.ClickCell(d, 3, 1);  // a weekday name does nothing
  EXPECT_EQ(f.changes, 0);
  // Now is read before and after, since the jump takes the current time rather than a fixed date.
  const TDateTime before = Now();
  f.ClickCell(d, 0, 1);  // "#" jumps to now
  EXPECT_GE(cal.Date(), before);
  EXPECT_LE(cal.Date(), Now());
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(ups, 0);
}

TEST(MiniCal, PaintedCellsShowSelectionHolidaysAndToday) {
  CalForm f;
  TMiniCal& cal = *f.cal;
  THostDriver d(&f.form);
  // Today's mark stays off until the end, so no circle lies on the cells checked first.
  cal.SetMarkToday(false);
  cal.SetDate(EncodeDate(2025, 4, 10));
  auto [c10, r10] = f.CellOf(10);
  EXPECT_EQ(f.Background(d, c10, r10), cal.ColorSelectedBg());
  auto [c21, r21] = f.CellOf(21);  // Easter Monday
  EXPECT_EQ(f.Background(d, c21, r21), cal.ColorHolidayBg());
  EXPECT_GT(f.CountPixels(d, c21, r21, cal.ColorHolidayFg()), 0);
  // April 12 2025 falls on a Saturday, whose cell is painted in 0xBBDDEE.
  auto [c12, r12] = f.CellOf(12);  // a Saturday
  EXPECT_EQ(f.Background(d, c12, r12), 0xBBDDEE);
  // Column 0 holds week numbers and row 1 the weekday names.
  EXPECT_EQ(f.Background(d, 0, 3), cal.ColorWeekNoBg());
  EXPECT_EQ(f.Background(d, 2, 1), cal.ColorDayIdBg());
  EXPECT_EQ(f.Background(d, 1, 2), 0xF8F8F8);  // March 31, grey text on the weekday colour
  EXPECT_GT(f.CountPixels(d, 1, 2, cal.ColorInactiveMonth()), 0);
  // Navigation buttons: face colour inside a three-dimensional frame.
  const TRect nav = cal.CellRect(6, 0);
  // The frame: a white outer left edge, a light grey inner edge, and a darker right edge around
  // the face.
  d.Paint();
  EXPECT_EQ(d.Pixel(nav.Left + 3, nav.Top + 3), ColorToRGB(clBtnFace));
  EXPECT_EQ(d.Pixel(nav.Left, nav.Top + 3), 0xFFFFFF);
  EXPECT_EQ(d.Pixel(nav.Left + 1, nav.Top + 3), 0xE6E2E2);
  EXPECT_EQ(d.Pixel(nav.Right - 1, nav.Top + 3), 0x9CA0A5);
  // The "#" button covers both header rows.
  const TRect wk = cal.CellRect(0, 1);
  EXPECT_EQ(d.Pixel(wk.Left + 3, wk.Top - 1), ColorToRGB(clBtnFace));
  // A selected holiday mixes both backgrounds.
  f.ClickCell(d, c21, r21);
  EXPECT_EQ(f.Background(d, c21, r21), Qel_qelcolors::MeanColor(cal.ColorSelectedBg(), cal.ColorHolidayBg()));
  // Selecting a holiday puts its name in the hint; turning holiday indication off takes away both
  // the mixed background and the hint.
  EXPECT_EQ(cal.Hint(), "Easter Monday");
  cal.SetIndicateHolidays(false);
  EXPECT_EQ(f.Background(d, c21, r21), cal.ColorSelectedBg());
  EXPECT_EQ(cal.Hint(), "");

  cal.SetDate(Now());
  // With the date set to now, today's cell is CellOf(Day()); with the mark off no pixel has the
  // today colour, with it on more than 20 do.
  auto [ct, rt] = f.CellOf(cal.Day());
  EXPECT_EQ(f.CountPixels(d, ct, rt, cal.ColorToday()), 0);
  cal.SetMarkToday(true);
  EXPECT_GT(f.CountPixels(d, ct, rt, cal.ColorToday()), 20);
  // The painted form is saved for viewing; nothing reads it back.
  d.SaveToPng(QEL_TEST_OUT_DIR "/minical.png");
}
