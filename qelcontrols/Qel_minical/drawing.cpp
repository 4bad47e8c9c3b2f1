// TMiniCal: painting of the cells.
#include <cmath>

#include "qelcontrols/Qel_minical.h"
#include "qelcore/Qel_qelcolors.h"

namespace Qel_minical {

using namespace plat;

namespace {

// Centres Text in R by adding half the spare width and height to R's corner; TextRect clips to R,
// so text larger than the cell starts left of or above R and is cut at its edges.
void CentredText(TCanvas* Canvas, const TRect& R, const String& Text) {
  const Integer x = R.Left + (R.Right - R.Left - Canvas->TextWidth(Text)) / 2;
  const Integer y = R.Top + (R.Bottom - R.Top - Canvas->TextHeight(Text)) / 2;
  Canvas->TextRect(R, x, y, Text);
}

int32_t MonthDays(int32_t Year, int32_t Month) {
  return DaysInAMonth(static_cast<Word>(Year), static_cast<Word>(Month));
}

// Takes the Thursday of the date's Monday-based week, whose year decides the week's year. The week
// number is the whole weeks from 1 January of that year, plus one: a Thursday on day 10 of January
// gives 9 / 7 + 1 = 2.
int32_t IsoWeek(TDateTime Date) {
  const double day = std::floor(Date);
  const double thursday = day - DayOfTheWeek(day) + 4;
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  return static_cast<int32_t>(thursday - EncodeDate(y, 1, 1)) / 7 + 1;
}

}  // namespace

// With Ctl3D off, buttons get no frame. Otherwise it draws a raised bevel: light top and left and
// dark bottom and right outer lines, then a second, softer pair one pixel inside.
void TMiniCal::DrawBtnFrame(TCanvas* Canvas, const TRect& R) {
  if (!FCtl3D) return;
  TPen* pen = Canvas->Pen();
  pen->SetColor(0xFFFFFF);
  Canvas->MoveTo(R.Left, R.Bottom - 1);
  Canvas->LineTo(R.Left, R.Top);
  Canvas->LineTo(R.Right, R.Top);
  pen->SetColor(0x686868);
  Canvas->MoveTo(R.Left, R.Bottom);
  Canvas->LineTo(R.Right, R.Bottom);
  Canvas->LineTo(R.Right, R.Top);
  pen->SetColor(0x9CA0A5);
  Canvas->MoveTo(R.Left + 1, R.Bottom - 1);
  Canvas->LineTo(R.Right - 1, R.Bottom - 1);
  Canvas->LineTo(R.Right - 1, R.Top);
  pen->SetColor(0xE6E2E2);
  Canvas->MoveTo(R.Left + 1, R.Bottom - 2);
  Canvas->LineTo(R.Left + 1, R.Top + 1);
  Canvas->LineTo(R.Right - 1, R.Top + 1);
}

void TMiniCal::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState) {
  TCanvas* cv = Canvas();
  const Qel_qelbase::TLanguage lang = FLanguage;
  cv->Font()->SetColor(clBlack);
  cv->Brush()->SetStyle(bsSolid);
  // Row 0 and cell (0, 1) are the buttons; the remaining cells are the weekday heading, the week
  // numbers and the days.
  const bool button = ARow == 0 || (ARow == 1 && ACol == 0);
  if (button) {
    cv->Brush()->SetColor(clBtnFace);
    TRect r = ARect;
    String text;
    if (ARow == 0) {
      switch (ACol) {
        case 1:
          text = "<<";
          break;
        case 2:
          text = "<";
          break;
        case 6:
          text = ">";
          break;
        case 7:
          text = ">>";
          break;
        // The title is painted from column 5's cell with its rectangle widened two cells (plus two
        // grid lines) to the left, so it covers columns 3 to 5; columns 3 and 4 paint nothing
        // themselves. A cell 36 wide moves Left back by 74.
        case 5: {
          const std::string_view name =
              FMonthShort ? Qel_qelbase::MonthShort(lang, Month()) : Qel_qelbase::MonthLong(lang, Month());
          text = String(name) + " " + std::to_string(Year());
          r.Left = ARect.Left - 2 * (ARect.Right - ARect.Left) - 2;
          break;
        }
        default:
          return;
      }
    } else {
      text = "#";
      // The "#" button is painted from row 1 with its rectangle stretched up over row 0 and its
      // grid line; cell (0, 0) falls to the default case and paints nothing.
      r.Top = ARect.Top - (RowHeights(0) + 1);
    }
    CentredText(cv, r, text);
    DrawBtnFrame(cv, r);
    return;
  }
  if (ARow == 1) {
    cv->Brush()->SetColor(FColorDayIdBg);
    cv->Font()->SetColor(FColorDayIdFg);
    // Rotates the weekday by FirstDayOfWeek into the range 1 to 7: with dwMon (0) column 1 gives
    // 1; with dwSun (6) column 1 gives 7 and column 2 gives 1.
    CentredText(cv, ARect, String(Qel_qelbase::WeekDayShort(lang, (F1stDayWeek + ACol - 1) % 7 + 1)));
    return;
  }
  const int32_t y = Year(), m = Month();
  if (ACol == 0) {
    cv->Brush()->SetColor(FColorWknBg);
    cv->Font()->SetColor(FColorWknFg);
    const TDateTime first = EncodeDate(static_cast<Word>(y), static_cast<Word>(m), 1);
    // Row 2 always holds day 1, since MonOfs lies in -5..1; each further row adds seven days to
    // the 1st, so the day used lies in that row.
    CentredText(cv, ARect, std::to_string(IsoWeek(first + (ARow - 2) * 7)));
    return;
  }
  const int32_t d = (ARow - 2) * 7 + FMonOfs + ACol - 1;
  const int32_t len = MonthDays(y, m);
  // The background follows the weekday colours, shifted by FirstDayOfWeek like the heading.
  cv->Brush()->SetColor(FDayColors[(ACol + F1stDayWeek - 1) % 7]);
  if (d < 1) {
    cv->Font()->SetColor(FColorInactMon);
    // A day before the 1st shows its number in the previous month; December has 31 days, so
    // January needs no lookup. With d = -2 and a 28-day previous month it shows 26.
    CentredText(cv, ARect, std::to_string(m == 1 ? d + 31 : MonthDays(y, m - 1) + d));
  } else if (d > len) {
    cv->Font()->SetColor(FColorInactMon);
    CentredText(cv, ARect, std::to_string(d - len));
  } else {
    cv->Font()->SetColor(FColorActMon);
    String caption;
    const bool holiday = FIndicateHolid && CheckHoliday(y, m, d, caption);
    if (holiday) {
      cv->Brush()->SetColor(FColorHdayBg);
      cv->Font()->SetColor(FColorHdayFg);
    }
    // The selected day overrides the holiday colours; on a holiday its background is the mean of
    // the selection and holiday backgrounds.
    if (d == Day()) {
      cv->Font()->SetColor(FColorSelFg);
      cv->Brush()->SetColor(holiday ? Qel_qelcolors::MeanColor(FColorSelBg, FColorHdayBg) : FColorSelBg);
    }
    CentredText(cv, ARect, std::to_string(d));
    if (FMarkToday) {
      Word ty, tm, td;
      DecodeDate(Now(), ty, tm, td);
      if (ty == y && tm == m && td == d) {
        cv->Pen()->SetColor(FColorToday);
        cv->Pen()->SetStyle(psSolid);
        // The brush is cleared so the today ring does not fill over the number, then set back to
        // solid for the next cell.
        cv->Brush()->SetStyle(bsClear);
        cv->Ellipse(ARect.Left + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom - 2);
        cv->Brush()->SetStyle(bsSolid);
      }
    }
  }
}

}  // namespace Qel_minical
