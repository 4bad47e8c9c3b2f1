// TMiniCal: a month calendar on an owner-drawn grid of 8 x 8 cells.
//
// Layout. Row 0 holds the navigation buttons ("<<" year back, "<" month back, ">" month
// on, ">>" year on) and the title (month name and year, over columns 3 to 5); column 0 of
// rows 0 and 1 is one button ("#") that jumps to the present date and time. Row 1 names
// the weekdays, starting with FirstDayOfWeek. Rows 2 to 7 are the weeks, each led by the
// ISO 8601 week number; the day in column c of week row r is (r - 2) * 7 + MonOfs + c - 1,
// days outside the shown month belong to its neighbours and are greyed.
//
// Holidays. A list of (day, month, year) rows with a caption each; year -99999 means every
// year. It starts with eight fixed holidays named in the calendar's Language; the
// application may add its own or clear it. Six feasts at a fixed distance from Easter
// Sunday count as holidays too while ShowMovableHolidays is on, after the list. With
// Language lgUnknown the English names serve.
//
// The calendar's size handling replaces the grid's: every WM_SIZE spreads the client
// area over the eight columns and rows. A mouse release does nothing at all (neither the
// grid's handling nor OnMouseUp).
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_minical {

enum TDayOfWeek { dwMon, dwTue, dwWed, dwThu, dwFri, dwSat, dwSun };
using TDayColors = std::array<plat::TColor, 7>;

struct THolidayDate {
  int32_t Day;
  int32_t Month;
};

// The holidays of fixed date, and their names per language (lgEnglish..lgSpanish, row 0
// being lgEnglish).
inline constexpr std::array<THolidayDate, 8> FixedHolidays = {
    {{25, 12}, {26, 12}, {1, 1}, {6, 1}, {15, 8}, {1, 11}, {8, 12}, {1, 5}}};
inline constexpr std::array<std::array<std::string_view, 8>, 4> FixedHolidayNames = {{
    {"Christmas Day", "Boxing Day", "New Year's Day", "Epiphany", "Assumption of Mary", "All Saints",
     "Immaculate Conception", "Labor Day"},
    {"Weihnachten", "Stephanitag", "Neujahrstag", "Hl. Drei Könige", "Maria Himmelfahrt", "Allerheiligen",
     "Maria Empfängnis", "Tag der Arbeit"},
    {"Noël", "Jour de boxe", "Nouvel An Jour", "Épiphanie", "Assomption", "La Toussaint", "Immaculée Conception",
     "Fête du Travail"},
    {"Navidad", "Día de San Esteban", "Día de Año Nuevo", "Epifanía", "Asunción", "Día de Todos los Santos",
     "Inmaculada Concepción", "Día del Trabajo"},
}};
// Days after Easter Sunday of the movable feasts, and their names per language.
inline constexpr std::array<int32_t, 6> MovableHolidayOffsets = {0, 1, 39, 49, 50, 60};
inline constexpr std::array<std::array<std::string_view, 6>, 4> MovableHolidayNames = {{
    {"Easter Day", "Easter Monday", "Ascension Day", "Pentecost", "Whit Monday", "Corpus Christi"},
    {"Ostersonntag", "Ostermontag", "Christi Himmelfahrt", "Pfingstsonntag", "Pfingstmontag", "Fronleichnam"},
    {"Le jour de Pâques", "Lundi de Pâques", "Ascension du Christ", "Dimanche de Pentecôte", "Lundi de Pentecôte",
     "Corpus Christi"},
    {"Domingo de Resurrección", "Lunes de Pascua", "Ascensión de Cristo", "Domingo de Pentecostés",
     "Lunes de Pentecostés", "Corpus Cristi"},
}};

// The year of a repeating holiday in the holiday list.
inline constexpr int32_t RepeatYear = -99999;

// Easter Sunday of a Gregorian year (Gauss's rule): Day of Month (3 or 4).
void CalcEasterSunday(int32_t Year, int32_t& Day, int32_t& Month);

class TMiniCal : public plat::TCustomDrawGrid {
 public:
  explicit TMiniCal(plat::TComponent* AOwner = nullptr);
  ~TMiniCal() override;
  plat::String ClassName() const override { return "TMiniCal"; }

  // ---- the date ----
  plat::TDateTime Date() const { return FDate; }
  void SetDate(plat::TDateTime Value);
  // Parts of the date. A value outside 0.. (year), 0..12 (month) or 0..month length (day)
  // keeps that part; an impossible date raises plat::EConvertError and keeps the date.
  int32_t Year() const;
  int32_t Month() const;
  int32_t Day() const;
  void SetYear(int32_t Value);
  void SetMonth(int32_t Value);
  void SetDay(int32_t Value);
  void PrevMonth() { MonthStep(-1); }
  void NextMonth() { MonthStep(1); }
  void PrevYear();
  void NextYear();
  void LastDayOfMonth();

  // ---- holidays ----
  // True when the date is a holiday; Caption gets its name (empty otherwise).
  bool CheckHoliday(int32_t Year, int32_t Month, int32_t Day, plat::String& Caption) const;
  void AddHoliday(int32_t day, int32_t mon, int32_t year, const plat::String& Caption);
  void AddRepeatHoliday(int32_t day, int32_t mon, const plat::String& Caption);
  void ClearHolidayList();
  // Row HDIndex (1-based) of the holiday list; false, outputs untouched, outside it.
  bool RetrieveHoliday(int32_t HDIndex, int32_t& Day, int32_t& Month, int32_t& Year, bool& IsRepeatHDay,
                       plat::String& Description) const;
  int32_t NumHolidays() const { return FHDayList->NrOfRows(); }

  // ---- colours and looks ----
  plat::TColor GetDayColors(TDayOfWeek day) const { return FDayColors[day]; }
  void SetDayColors(TDayOfWeek day, plat::TColor color);
  plat::TColor DayColors(TDayOfWeek day) const { return GetDayColors(day); }

  bool AutoSwitch() const { return FAutoSwitch; }
  void SetAutoSwitch(bool Value) { FAutoSwitch = Value; }
  plat::TColor ColorActiveMonth() const { return FColorActMon; }
  void SetColorActiveMonth(plat::TColor Value) { StoreColor(FColorActMon, Value); }
  plat::TColor ColorInactiveMonth() const { return FColorInactMon; }
  void SetColorInactiveMonth(plat::TColor Value) { StoreColor(FColorInactMon, Value); }
  plat::TColor ColorWeekNoBg() const { return FColorWknBg; }
  void SetColorWeekNoBg(plat::TColor Value) { StoreColor(FColorWknBg, Value); }
  plat::TColor ColorWeekNoFg() const { return FColorWknFg; }
  void SetColorWeekNoFg(plat::TColor Value) { StoreColor(FColorWknFg, Value); }
  plat::TColor ColorDayIdBg() const { return FColorDayIdBg; }
  void SetColorDayIdBg(plat::TColor Value) { StoreColor(FColorDayIdBg, Value); }
  plat::TColor ColorDayIdFg() const { return FColorDayIdFg; }
  void SetColorDayIdFg(plat::TColor Value) { StoreColor(FColorDayIdFg, Value); }
  plat::TColor ColorSelectedBg() const { return FColorSelBg; }
  void SetColorSelectedBg(plat::TColor Value) { StoreColor(FColorSelBg, Value); }
  plat::TColor ColorSelectedFg() const { return FColorSelFg; }
  void SetColorSelectedFg(plat::TColor Value) { StoreColor(FColorSelFg, Value); }
  plat::TColor ColorHolidayBg() const { return FColorHdayBg; }
  void SetColorHolidayBg(plat::TColor Value) { StoreColor(FColorHdayBg, Value); }
  plat::TColor ColorHolidayFg() const { return FColorHdayFg; }
  void SetColorHolidayFg(plat::TColor Value) { StoreColor(FColorHdayFg, Value); }
  plat::TColor ColorToday() const { return FColorToday; }
  void SetColorToday(plat::TColor Value) { StoreColor(FColorToday, Value); }
  bool MarkToday() const { return FMarkToday; }
  void SetMarkToday(bool Value);
  bool ShowMonthShort() const { return FMonthShort; }
  void SetShowMonthShort(bool Value);
  bool IndicateHolidays() const { return FIndicateHolid; }
  void SetIndicateHolidays(bool Value);
  bool ShowMovableHolidays() const { return FShowMovHdays; }
  void SetShowMovableHolidays(bool Value);
  bool ShowHolidayHint() const { return FShowHDayHint; }
  void SetShowHolidayHint(bool Value);
  Qel_qelbase::TLanguage Language() const { return FLanguage; }
  void SetLanguage(Qel_qelbase::TLanguage Value);
  TDayOfWeek FirstDayOfWeek() const { return F1stDayWeek; }
  void SetFirstDayOfWeek(TDayOfWeek Value);
  // The three-dimensional look of the navigation buttons (the platform's controls have no
  // such switch, so the calendar keeps it); it also enters the cell sizes.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);

  // The day shown in column 1 of week row 2 (1 when the month starts there).
  int32_t MonOfs() const { return FMonOfs; }

  plat::TNotifyEvent OnChange;

 protected:
  void UpdateCal();
  void MonthStep(int32_t n);
  virtual void Changed();
  void DrawBtnFrame(plat::TCanvas* Canvas, const plat::TRect& Rect);
  void DrawCell(int32_t ACol, int32_t ARow, plat::TRect ARect, plat::TGridDrawState AState) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int32_t X, int32_t Y) override;
  void WMSize(plat::TMessage& Message);
  void WndProc(plat::TMessage& Message) override;

 private:
  void StoreColor(plat::TColor& Field, plat::TColor Value);
  QEL_HIDDEN void FillFixedHolidays();
  // Replaces one part of the date (0 year, 1 month, 2 day) and encodes it again.
  QEL_HIDDEN void SetDatePart(int Part, int32_t Value);
  // The table row of the current language's names (English for lgUnknown).
  QEL_HIDDEN size_t NameRow() const;

  bool FAutoSwitch = true;
  plat::TColor FColorActMon = 0x000000;
  plat::TColor FColorInactMon = 0xC0C0C0;
  plat::TColor FColorWknBg = 0xC0C0C0;
  plat::TColor FColorWknFg = 0x000000;
  plat::TColor FColorDayIdBg = 0xC0C0C0;
  plat::TColor FColorDayIdFg = 0x000000;
  plat::TColor FColorSelBg = 0xD0A040;
  plat::TColor FColorSelFg = 0xFFFFFF;
  plat::TColor FColorHdayBg = 0x9BD8F1;
  plat::TColor FColorHdayFg = 0x0000C0;
  plat::TColor FColorToday = 0x0000FF;
  bool FShowHDayHint = true;
  bool FIndicateHolid = true;
  bool FShowMovHdays = true;
  std::unique_ptr<Qel_matrix::TIntMatrix> FHDayList;
  std::unique_ptr<plat::TStringList> FHDayCaptions;
  plat::TDateTime FDate = 0;
  TDayColors FDayColors{0xF8F8F8, 0xF8F8F8, 0xF8F8F8, 0xF8F8F8, 0xF8F8F8, 0xBBDDEE, 0xCCEEFF};
  Qel_qelbase::TLanguage FLanguage = Qel_qelbase::lgEnglish;
  bool FMarkToday = true;
  int32_t FMonOfs = 1;
  bool FMonthShort = true;
  bool FUpdating = false;
  TDayOfWeek F1stDayWeek = dwMon;
  bool FCtl3D = true;
};

}  // namespace Qel_minical

QEL_API_END
