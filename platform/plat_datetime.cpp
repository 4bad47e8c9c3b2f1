/*
 * Converts between calendar dates and TDateTime values, whose whole part counts days from 30
 * December 1899 and whose fraction is the time of day. Dates pass through proleptic Gregorian day
 * arithmetic counted from 1 January 1970 (DaysFromCivil and CivilFromDays), shifted by
 * kEpochFromUnix; times are milliseconds within a day. FormatDateTime decodes a value once into
 * TParts, then AppendFormatted walks the picture token by token, taking names and separators from
 * FormatSettings and recursing into the pictures that the c, t and ddddd tokens name.
 */
#include "platform/plat_datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/plat_exceptions.h"
#include "platform/plat_math.h"

namespace plat {

namespace {

constexpr Int64 kMSecsPerDay = 86400000;
// Day number of 30 December 1899 counted from 1 January 1970.
constexpr Int64 kEpochFromUnix = -25569;

// Days from 1 January 1970 to a proleptic Gregorian date.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day ends the year: February 2000 belongs to year
  // 1999 here.
  y -= m <= 2;
  // A 400-year era repeats exactly; subtracting 399 makes the division round down for negative
  // years.
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March: 1 March gives 0, and 1 January (m 1, shifted by 9) gives
  // (1530 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the offset from 1 March of year 0 to 1 January 1970, which therefore gives 0: y
  // 1969, era 4, yoe 369, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Days are shifted to count from 1 March of year 0, and the era is found with floor division as
  // in DaysFromCivil.
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days inside the era before dividing by 365, so that the last day of a leap
  // year stays in that year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<Int64>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the following civil year.
  y += m <= 2;
}

Int64 WholeDays(TDateTime date) { return Trunc(date); }

// Day numbers of 1 January 0001 and 31 December 9999; the calendar arithmetic stays inside
// them, so that no far-off date overflows it.
constexpr Int64 kFirstDay = -693593;
constexpr Int64 kLastDay = 2958465;

}  // namespace

// Gregorian rule: 1900 is no leap year, 2000 and 2024 are.
bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  static constexpr Word kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

Word DaysInMonth(TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  return DaysInAMonth(y, m);
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  // Each field is checked before any arithmetic, so 30 February or year 0 returns false and leaves
  // date untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  // 1 January 1970 gives 0 - (-25569) = 25569.
  date = static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochFromUnix);
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // 12:00:00.000 gives 43200000 ms, which is 0.5 of a day.
  const Int64 ms = ((static_cast<Int64>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
  time = static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  const Int64 whole = WholeDays(date);
  // Outside years 1 to 9999 all three parts are 0.
  if (whole < kFirstDay || whole > kLastDay) {
    year = month = day = 0;
    return;
  }
  Int64 y;
  unsigned m, d;
  // Adding kEpochFromUnix turns the day number back into days from 1970: 25569 - 25569 = 0, which
  // is 1 January 1970.
  CivilFromDays(whole + kEpochFromUnix, y, m, d);
  year = static_cast<Word>(y);
  month = static_cast<Word>(m);
  day = static_cast<Word>(d);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  // The fraction's magnitude is taken, rounded to the nearest millisecond: 0.75 gives 64800000,
  // that is 18:00:00.000.
  Int64 ms = Round(std::fabs(Frac(time)) * kMSecsPerDay);
  // A fraction a hair below 1 would round to midnight of the next day, which is no time of day.
  if (ms >= kMSecsPerDay) ms = kMSecsPerDay - 1;
  msec = static_cast<Word>(ms % 1000);
  ms /= 1000;
  sec = static_cast<Word>(ms % 60);
  ms /= 60;
  min = static_cast<Word>(ms % 60);
  hour = static_cast<Word>(ms / 60);
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                    static_cast<Word>(local.tm_mday)) +
         EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                    static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<Word>(ms < 0 ? 0 : ms));
}

// The whole days of Now, at midnight.
TDateTime Date() { return static_cast<TDateTime>(WholeDays(Now())); }

TDateTime Time() {
  const TDateTime n = Now();
  // Only the time of day of Now, with the date removed.
  return n - static_cast<TDateTime>(WholeDays(n));
}

Integer DayOfWeek(TDateTime date) {
  // 30 December 1899 (day 0) was a Saturday.
  const Int64 r = (WholeDays(date) + 6) % 7;
  // Sunday is 1 and Saturday 7: day 0 gives (0 + 6) % 7 + 1 = 7; a negative remainder is lifted,
  // so day -7 also gives 7.
  return static_cast<Integer>((r < 0 ? r + 7 : r) + 1);
}

Integer DayOfTheWeek(TDateTime date) {
  const Integer d = DayOfWeek(date) - 1;
  // Monday is 1 and Sunday 7: Sunday's 1 becomes 0, then 7.
  return d == 0 ? 7 : d;
}

namespace {

String TwoDigits(Integer v) {
  String s = IntToStr(v);
  return s.size() < 2 ? "0" + s : s;
}

String Digits(Integer v, size_t width) {
  String s = IntToStr(v);
  // Pads with leading zeros and never truncates: 12345 at width 4 stays "12345".
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

bool StartsWithNoCase(const String& s, size_t at, const char* word) {
  // word must be lower case; running past the end of s is a mismatch.
  for (size_t k = 0; word[k]; ++k)
    if (at + k >= s.size() || LowerCase(String(1, s[at + k]))[0] != word[k]) return false;
  return true;
}

struct TParts {
  Word year, month, day, hour, min, sec, msec;
  // 1 for Sunday to 7 for Saturday, as DayOfWeek gives.
  Integer dow;
};

// Formats one picture; depth guards the pictures that name other pictures (c, t, tt, ddddd).
void AppendFormatted(String& out, const String& fmt, const TParts& p, int depth) {
  // The whole picture is scanned first, so an h that comes before its am/pm marker is already in
  // 12-hour form.
  const TFormatSettings& fs = FormatSettings();
  bool twelveHour = false;
  for (size_t k = 0; k < fmt.size(); ++k)
    if (StartsWithNoCase(fmt, k, "am/pm") || StartsWithNoCase(fmt, k, "a/p") || StartsWithNoCase(fmt, k, "ampm"))
      twelveHour = true;
  bool lastWasHour = false;
  size_t i = 0;
  const size_t n = fmt.size();
  // Counts the run of one letter in either case, so "dDd" is a run of 3; lower - 32 is its ASCII
  // capital.
  auto runOf = [&](char lower) {
    size_t j = i;
    while (j < n && (fmt[j] == lower || fmt[j] == lower - 32)) ++j;
    return j - i;
  };
  while (i < n) {
    const char c = fmt[i];
    const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    bool hourToken = false;
    if (c == '\'' || c == '"') {
      size_t j = fmt.find(c, i + 1);
      // An unclosed quote takes the rest of the picture as literal text.
      if (j == String::npos) j = n;
      out.append(fmt, i + 1, j - i - 1);
      i = j < n ? j + 1 : n;
    } else if (lc == 'a' && (StartsWithNoCase(fmt, i, "am/pm") || StartsWithNoCase(fmt, i, "a/p") ||
                             StartsWithNoCase(fmt, i, "ampm"))) {
      const bool am = p.hour < 12;
      if (StartsWithNoCase(fmt, i, "am/pm")) {
        const String word = am ? "am" : "pm";
        // The case of the first letter sets the case of the output: "AM/PM" gives "PM".
        out += fmt[i] >= 'A' && fmt[i] <= 'Z' ? UpperCase(word) : word;
        i += 5;
      } else if (StartsWithNoCase(fmt, i, "a/p")) {
        const char ch = am ? 'a' : 'p';
        out += fmt[i] >= 'A' && fmt[i] <= 'Z' ? static_cast<char>(ch - 32) : ch;
        i += 3;
      } else {
        out += am ? fs.TimeAMString : fs.TimePMString;
        i += 4;
      }
    } else if (lc == 'd') {
      // Runs of 1 and 2 give the day number, 3 and 4 the short and long day names, 5 the short
      // date picture and 6 or more the long one.
      const size_t len = runOf('d');
      i += len;
      if (len == 1)
        out += IntToStr(p.day);
      else if (len == 2)
        out += TwoDigits(p.day);
      else if (len == 3)
        out += fs.ShortDayNames[p.dow - 1];
      else if (len == 4)
        out += fs.LongDayNames[p.dow - 1];
      else if (depth < 2)
        AppendFormatted(out, len == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, depth + 1);
    } else if (lc == 'm') {
      const size_t len = runOf('m');
      i += len;
      // An m run of 1 or 2 right after an hour gives minutes; 3 or more always gives a month name.
      if (lastWasHour && len <= 2)
        out += len == 1 ? IntToStr(p.min) : TwoDigits(p.min);
      else if (len == 1)
        out += IntToStr(p.month);
      else if (len == 2)
        out += TwoDigits(p.month);
      else if (len == 3)
        out += fs.ShortMonthNames[p.month - 1];
      else
        out += fs.LongMonthNames[p.month - 1];
    } else if (lc == 'y') {
      const size_t len = runOf('y');
      i += len;
      // y and yy give the last two digits (2024 gives "24"); three or more give at least four
      // digits.
      out += len <= 2 ? TwoDigits(p.year % 100) : Digits(p.year, 4);
    } else if (lc == 'h') {
      const size_t len = runOf('h');
      i += len;
      Integer h = p.hour;
      // In 12-hour form 0 and 12 both show as 12 and 13 shows as 1.
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      out += len == 1 ? IntToStr(h) : TwoDigits(h);
      hourToken = true;
    } else if (lc == 'n' || lc == 's') {
      const size_t len = runOf(lc);
      i += len;
      const Integer v = lc == 'n' ? p.min : p.sec;
      out += len == 1 ? IntToStr(v) : TwoDigits(v);
    } else if (lc == 'z') {
      const size_t len = runOf('z');
      i += len;
      // z and zz print unpadded; zzz pads to three digits, so 7 becomes "007".
      out += len >= 3 ? Digits(p.msec, 3) : IntToStr(p.msec);
    } else if (lc == 't') {
      const size_t len = runOf('t');
      i += len;
      // Depth stops at 2, so pictures naming pictures cannot recurse endlessly; past it the token
      // prints nothing.
      if (depth < 2) AppendFormatted(out, len == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, depth + 1);
    } else if (lc == 'c') {
      ++i;
      if (depth < 2) {
        AppendFormatted(out, fs.ShortDateFormat, p, depth + 1);
        // The time is added only when it is not exactly midnight.
        if (p.hour || p.min || p.sec || p.msec) {
          out += ' ';
          AppendFormatted(out, fs.LongTimeFormat, p, depth + 1);
        }
      }
    } else if (c == '/') {
      // A bare slash or colon always becomes the locale separator; quote it to keep the character
      // itself.
      out += fs.DateSeparator;
      ++i;
    } else if (c == ':') {
      out += fs.TimeSeparator;
      ++i;
    } else {
      out += c;
      ++i;
    }
    // Literals and separators between h and m keep m a minute ("hh:mm").
    if (hourToken)
      lastWasHour = true;
    else if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'n' || lc == 's' || lc == 'z' || lc == 't' || lc == 'c')
      lastWasHour = false;
  }
}

}  // namespace

String FormatDateTime(const String& format, TDateTime dateTime) {
  TParts p{};
  DecodeDate(dateTime, p.year, p.month, p.day);
  DecodeTime(dateTime, p.hour, p.min, p.sec, p.msec);
  p.dow = DayOfWeek(dateTime);
  if (p.month == 0) p.month = 1;  // outside years 1..9999: names still need a valid index
  String out;
  AppendFormatted(out, format, p, 0);
  return out;
}

// The c picture: the short date, followed by the long time unless the value falls exactly at
// midnight.
String DateTimeToStr(TDateTime dateTime) { return FormatDateTime("c", dateTime); }

}  // namespace plat
