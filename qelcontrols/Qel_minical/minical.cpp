// TMiniCal: date handling, holidays, layout and input.
#include "qelcontrols/Qel_minical.h"

#include <algorithm>
#include <cmath>

namespace Qel_minical {

using namespace plat;
using Qel_qelbase::TLanguage;

namespace {

constexpr std::array<int32_t, 12> MonthLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Gregorian rule: years divisible by 100 are leap years only when divisible by 400, so 1900 is not
// and 2000 is.
bool Leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int32_t Year, int32_t Month) {
  // Returns 0 for a month outside 1..12, so SetDatePart then accepts only 0 as a day.
  if (Month < 1 || Month > 12) return 0;
  return MonthLength[Month - 1] + (Month == 2 && Leap(Year) ? 1 : 0);
}

TDateTime FirstOfMonth(TDateTime Date) {
  Word y, m, d;
  DecodeDate(Date, y, m, d);
  return EncodeDate(y, m, 1);
}

// The platform's encoder takes 16-bit parts; values beyond them are as impossible as any.
TDateTime Encode(int32_t y, int32_t m, int32_t d) {
  // Parts are checked before narrowing to Word, so a part such as 65536 raises EConvertError
  // instead of wrapping round to 0.
  if (y < 0 || y > 0xFFFF || m < 0 || m > 0xFFFF || d < 0 || d > 0xFFFF)
    throw EConvertError("Invalid argument to date encode");
  return EncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d));
}

}  // namespace

// K is the century; M and S are its corrections for the moon and the leap days; A is the year's
// place in the 19-year cycle. OG is the full moon as a day of March, SZ and OE find the Sunday
// after it (OE is 1 to 7), and OS counts Easter from 1 March. Year 2000: K 20, M 24, S -13, A 5, D
// 29, R 1, OG 49, SZ 5, OE 5, OS 54, giving Day 23 and Month 4.
void CalcEasterSunday(int32_t Year, int32_t& Day, int32_t& Month) {
  const int32_t K = Year / 100;
  const int32_t M = 15 + (3 * K + 3) / 4 - (8 * K + 13) / 25;
  const int32_t S = 2 - (3 * K + 3) / 4;
  const int32_t A = Year % 19;
  const int32_t D = (19 * A + M) % 30;
  const int32_t R = (D + A / 11) / 29;
  const int32_t OG = 21 + D - R;
  const int32_t SZ = 7 - (Year + Year / 4 + S) % 7;
  const int32_t OE = 7 - (OG - SZ) % 7;
  const int32_t OS = OG + OE;
  if (OS > 31) {
    Day = OS - 31;
    Month = 4;
  } else {
    Day = OS;
    Month = 3;
  }
}

// ---- construction --------------------------------------------------------------------------

TMiniCal::TMiniCal(TComponent* AOwner)
    : TCustomDrawGrid(AOwner),
      FHDayList(std::make_unique<Qel_matrix::TIntMatrix>()),
      FHDayCaptions(std::make_unique<TStringList>()) {
  SetGridLineWidth(1);
  SetColCount(8);
  SetRowCount(8);
  SetFixedCols(1);
  SetFixedRows(2);
  SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goDrawFocusSelected});
  FDate = Now();
  // Needs FHDayList and FHDayCaptions from the initialiser list; UpdateCal last computes MonOfs
  // and the current cell for the present date.
  FillFixedHolidays();
  SetShowHint(true);
  SetBounds(Left(), Top(), 300, 180);
  UpdateCal();
}

TMiniCal::~TMiniCal() = default;

// Row is the language value less one; lgUnknown maps to row 0.
size_t TMiniCal::NameRow() const { return FLanguage == Qel_qelbase::lgUnknown ? 0 : FLanguage - 1; }

void TMiniCal::FillFixedHolidays() {
  // Rebuilds the list as exactly the eight fixed rows and clears the captions, so rows the
  // application added are dropped whenever SetLanguage calls it. Matrix columns are 1 day, 2 month
  // and 3 year; matrix rows are 1-based, captions 0-based.
  FHDayList->Resize(3, static_cast<int32_t>(FixedHolidays.size()));
  FHDayCaptions->Clear();
  for (size_t i = 0; i < FixedHolidays.size(); ++i) {
    const int32_t row = static_cast<int32_t>(i) + 1;
    FHDayList->SetVal(1, row, FixedHolidays[i].Day);
    FHDayList->SetVal(2, row, FixedHolidays[i].Month);
    FHDayList->SetVal(3, row, RepeatYear);
    FHDayCaptions->Add(String(FixedHolidayNames[NameRow()][i]));
  }
}

// ---- the date ------------------------------------------------------------------------------

void TMiniCal::SetDate(TDateTime Value) {
  // Takes the value unchecked, repositions the current cell, then calls Changed.
  FDate = Value;
  UpdateCal();
  Changed();
}

int32_t TMiniCal::Year() const {
  Word y, m, d;
  DecodeDate(FDate, y, m, d);
  return y;
}

int32_t TMiniCal::Month() const {
  Word y, m, d;
  DecodeDate(FDate, y, m, d);
  return m;
}

int32_t TMiniCal::Day() const {
  Word y, m, d;
  DecodeDate(FDate, y, m, d);
  return d;
}

void TMiniCal::SetDatePart(int Part, int32_t Value) {
  Word wy, wm, wd;
  DecodeDate(FDate, wy, wm, wd);
  int32_t y = wy, m = wm, d = wd;
  // A value outside the range keeps the part. The day's limit uses the month held now, so
  // SetDay(31) in a 30-day month keeps the day.
  if (Part == 0 && Value >= 0) y = Value;
  if (Part == 1 && Value >= 0 && Value <= 12) m = Value;
  if (Part == 2 && Value >= 0 && Value <= DaysInMonth(y, m)) d = Value;
  // If Encode throws, FDate is not assigned and neither UpdateCal nor Changed runs. Setting month
  // 2 on day 31 therefore raises EConvertError and keeps the date.
  FDate = Encode(y, m, d);
  UpdateCal();
  Changed();
}

void TMiniCal::SetYear(int32_t Value) { SetDatePart(0, Value); }
void TMiniCal::SetMonth(int32_t Value) { SetDatePart(1, Value); }
void TMiniCal::SetDay(int32_t Value) { SetDatePart(2, Value); }

void TMiniCal::MonthStep(int32_t n) {
  const int32_t oldDay = Day();
  TDateTime from = FirstOfMonth(FDate);
  // For a forward step it starts at the month's last day, so adding 1 reaches the next month's
  // 1st. A backward step starts at the 1st, so subtracting 1 reaches the previous month's last
  // day.
  if (n > 0) from += DaysInMonth(Year(), Month()) - 1;
  Word y, m, d;
  DecodeDate(from + n, y, m, d);
  // The old day is clamped to the new month: day 31 stepped into a 28-day month becomes day 28.
  SetDate(EncodeDate(y, m, static_cast<Word>(std::min(oldDay, DaysInMonth(y, m)))));
}

void TMiniCal::PrevYear() {
  // 29 February becomes 28 first so that the new year's Encode cannot fail; OnChange then fires
  // twice.
  if (Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TMiniCal::NextYear() {
  if (Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

void TMiniCal::LastDayOfMonth() { SetDay(DaysInMonth(Year(), Month())); }

void TMiniCal::Changed() {
  if (OnChange) OnChange(this);
}

// ---- holidays ------------------------------------------------------------------------------

bool TMiniCal::CheckHoliday(int32_t Year, int32_t Month, int32_t Day, String& Caption) const {
  // List rows are searched in order and the first match wins, so a list row hides a movable feast
  // on the same day and a duplicate row's caption never shows.
  Caption.clear();
  for (int32_t r = 1; r <= FHDayList->NrOfRows(); ++r) {
    const int32_t y = FHDayList->GetVal(3, r);
    if (FHDayList->GetVal(1, r) == Day && FHDayList->GetVal(2, r) == Month && (y == RepeatYear || y == Year)) {
      Caption = FHDayCaptions->Strings(r - 1);
      return true;
    }
  }
  // Offsets 0 to 60 after an Easter that falls in March or April reach at most June, so other
  // months skip the Easter computation.
  if (!FShowMovHdays || Month < 3 || Month > 6) return false;
  int32_t ed, em;
  CalcEasterSunday(Year, ed, em);
  // Easter and the asked day are both counted from 1 March as day 1. With Easter on day 23 of
  // month 4, e is 54, and day 1 of June gives b = 93; the difference of 39 is the third offset.
  const int32_t e = em == 3 ? ed : 31 + ed;
  constexpr std::array<int32_t, 4> monthStart = {0, 31, 61, 92};  // March to June, from March 1
  const int32_t b = monthStart[Month - 3] + Day;
  for (size_t i = 0; i < MovableHolidayOffsets.size(); ++i)
    if (b - e == MovableHolidayOffsets[i]) {
      Caption = String(MovableHolidayNames[NameRow()][i]);
      return true;
    }
  return false;
}

void TMiniCal::AddHoliday(int32_t day, int32_t mon, int32_t year, const String& Caption) {
  const int32_t row = FHDayList->NrOfRows() + 1;
  // The caption is appended alongside the new matrix row, so caption r - 1 stays paired with row
  // r; no duplicate check is made.
  FHDayCaptions->Add(Caption);
  FHDayList->Resize(3, row);
  FHDayList->SetVal(1, row, day);
  FHDayList->SetVal(2, row, mon);
  FHDayList->SetVal(3, row, year);
  UpdateCal();
  Repaint();
}

void TMiniCal::AddRepeatHoliday(int32_t day, int32_t mon, const String& Caption) {
  AddHoliday(day, mon, RepeatYear, Caption);
}

void TMiniCal::ClearHolidayList() {
  // Also removes the fixed holidays; movable feasts still show while ShowMovableHolidays is on.
  FHDayList->Resize(3, 0);
  FHDayCaptions->Clear();
  UpdateCal();
  Repaint();
}

bool TMiniCal::RetrieveHoliday(int32_t HDIndex, int32_t& Day, int32_t& Month, int32_t& Year, bool& IsRepeatHDay,
                               String& Description) const {
  if (HDIndex < 1 || HDIndex > NumHolidays()) return false;
  Day = FHDayList->GetVal(1, HDIndex);
  Month = FHDayList->GetVal(2, HDIndex);
  Year = FHDayList->GetVal(3, HDIndex);
  IsRepeatHDay = Year == RepeatYear;
  Description = FHDayCaptions->Strings(HDIndex - 1);
  return true;
}

// ---- properties ----------------------------------------------------------------------------

void TMiniCal::StoreColor(TColor& Field, TColor Value) {
  // Colour setters only repaint and do not fire OnChange; SetDayColors below does.
  Field = Value;
  Repaint();
}

void TMiniCal::SetDayColors(TDayOfWeek day, TColor color) {
  FDayColors[day] = color;
  UpdateCal();
  Changed();
}

void TMiniCal::SetMarkToday(bool Value) {
  FMarkToday = Value;
  Repaint();
}

void TMiniCal::SetShowMonthShort(bool Value) {
  FMonthShort = Value;
  Repaint();
}

void TMiniCal::SetIndicateHolidays(bool Value) {
  FIndicateHolid = Value;
  UpdateCal();
  Repaint();
}

void TMiniCal::SetShowMovableHolidays(bool Value) {
  FShowMovHdays = Value;
  UpdateCal();
  Repaint();
}

void TMiniCal::SetShowHolidayHint(bool Value) {
  FShowHDayHint = Value;
  // The hint is cleared first; UpdateCal sets it again only while the option is on, so switching
  // off leaves it empty.
  SetHint("");
  if (Value) SetShowHint(true);
  UpdateCal();
  Repaint();
}

void TMiniCal::SetLanguage(TLanguage Value) {
  FLanguage = Value;
  FillFixedHolidays();
  UpdateCal();
}

void TMiniCal::SetFirstDayOfWeek(TDayOfWeek Value) {
  if (Value == F1stDayWeek) return;
  F1stDayWeek = Value;
  UpdateCal();
  Changed();
}

void TMiniCal::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  // Resends WM_SIZE with the present client size so that WMSize recomputes row 0 and column 0 with
  // the new Ctl3D allowance.
  Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
  Invalidate();
}

// ---- layout --------------------------------------------------------------------------------

void TMiniCal::UpdateCal() {
  FUpdating = true;
  // r is the 1st's column (1 to 6, with 0 standing for 7) counted from FirstDayOfWeek, and MonOfs
  // = 2 - column. A 1st in column 7 gives -5, so column 7 of row 2 shows day 1.
  const int32_t r = (DayOfTheWeek(FirstOfMonth(FDate)) - F1stDayWeek + 7) % 7;
  FMonOfs = r == 0 ? -5 : 2 - r;
  const int32_t d = Day();
  // The current cell follows the date; the view must not scroll with it.
  const int32_t left = LeftCol(), top = TopRow();
  // Inverts the day formula: with MonOfs -5 and day 1, (1 + 5) % 7 + 1 = 7 and 6 / 7 + 2 = 2.
  // Restoring the old top-left keeps FocusCell from scrolling the view.
  FocusCell((d - FMonOfs) % 7 + 1, (d - FMonOfs) / 7 + 2, false);
  MoveTopLeft(left, top);
  if (FShowHDayHint) {
    String caption;
    if (FIndicateHolid && CheckHoliday(Year(), Month(), d, caption))
      SetHint(caption);
    else
      SetHint("");
  }
  FUpdating = false;
  Invalidate();
}

void TMiniCal::WndProc(TMessage& Message) {
  // WM_SIZE never reaches the grid's own handler.
  if (Message.Msg == WM_SIZE) {
    WMSize(Message);
    return;
  }
  TCustomDrawGrid::WndProc(Message);
}

void TMiniCal::WMSize(TMessage& Message) {
  // The new client width and height come from the low and high 16 bits of LParam.
  const int32_t w = static_cast<int32_t>(Message.LParam & 0xFFFF);
  const int32_t h = static_cast<int32_t>((Message.LParam >> 16) & 0xFFFF);
  const int32_t g = GridLineWidth();
  // Seven inner grid lines separate eight columns: a width of 300 with 1-pixel lines gives columns
  // 36 wide.
  SetDefaultColWidth(std::max(0, (w - 7 * g) / 8));
  SetDefaultRowHeight(std::max(0, (h - 7 * g) / 8));
  const int32_t f = FCtl3D ? 2 : 5;
  // Row 0 and column 0 take what remains of the outer size after seven default cells, each with
  // two pixels of lines, plus 2 with Ctl3D on or 5 with it off.
  SetRowHeights(0, std::max(0, Height() + f - 7 * (DefaultRowHeight() + g + 1)));
  SetColWidths(0, std::max(0, Width() + f - 7 * (DefaultColWidth() + g + 1)));
}

// ---- input ---------------------------------------------------------------------------------

void TMiniCal::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomDrawGrid::MouseDown(Button, Shift, X, Y);
  int32_t gridW = 0, gridH = 0;
  for (int32_t c = 0; c < ColCount(); ++c) gridW += ColWidths(c) + GridLineWidth();
  for (int32_t r = 0; r < RowCount(); ++r) gridH += RowHeights(r) + GridLineWidth();
  // Clicks outside the painted cells (the sum of sizes and lines), on their edge, or with another
  // button change nothing beyond the grid's own handling.
  if (Button != mbLeft || X <= 0 || X >= gridW || Y <= 0 || Y >= gridH) return;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X > 0 && cell.Y > 1) {
    int32_t y = Year(), m = Month();
    int32_t d = (cell.Y - 2) * 7 + FMonOfs + cell.X - 1;
    if (FAutoSwitch) {
      // With AutoSwitch on, a greyed day moves the date into that month. In month 3 with d = -1
      // and a 28-day February, the result is month 2, day 27.
      if (d <= 0) {
        if (m == 1) {
          m = 12;
          --y;
          d += 31;
        } else {
          --m;
          d += DaysInMonth(y, m);
        }
      } else if (d > DaysInMonth(y, m)) {
        d -= DaysInMonth(y, m);
        if (m == 12) {
          m = 1;
          ++y;
        } else
          ++m;
      }
    }
    // With AutoSwitch off, a greyed cell leaves the date; UpdateCal still moves the focus back to
    // it.
    if (d >= 1 && d <= DaysInMonth(y, m)) {
      FDate = Encode(y, m, d);
      Changed();
    }
    UpdateCal();
  } else if (cell.Y == 0 || (cell.Y == 1 && cell.X == 0)) {
    // Cells (0, 0) and (0, 1) both reach case 0; title columns 3 to 5 do nothing.
    switch (cell.X) {
      case 0:
        SetDate(Now());
        break;
      case 1:
        PrevYear();
        break;
      case 2:
        PrevMonth();
        break;
      case 6:
        NextMonth();
        break;
      case 7:
        NextYear();
        break;
      default:
        break;
    }
  }
}

void TMiniCal::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}

}  // namespace Qel_minical
