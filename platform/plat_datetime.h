// Dates and times of the platform's run-time library.
//
// A TDateTime counts days since 30 December 1899; its fraction is the time of day. Before that
// day the whole part is negative and the fraction still counts forwards from midnight in
// magnitude (-1.25 is 29 December 1899, 06:00), as on the platform. Years run from 1 to 9999.
#pragma once

#include "platform/plat_sysutils.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

using TDateTime = Double;

// True for years divisible by 4 and not by 100, or by 400.
bool IsLeapYear(Word year);
// Days of the month (28..31); 0 for a month outside 1..12.
Word DaysInAMonth(Word year, Word month);
// Days of the month that holds the date.
Word DaysInMonth(TDateTime date);

// The date of year, month, day; false (date unchanged) when any part is out of range.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
// As TryEncodeDate; raises EConvertError "Invalid argument to date encode" on bad parts.
TDateTime EncodeDate(Word year, Word month, Word day);
// The time of day (fraction of a day); false (time unchanged) unless hour < 24, min < 60,
// sec < 60 and msec < 1000.
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// As TryEncodeTime; raises EConvertError "Invalid argument to time encode" on bad parts.
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
// Year, month and day of the date (all 0 outside years 1..9999); EInvalidOp for NaN.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
// Hour, minute, second and millisecond of the time of day, rounded to the millisecond
// (never 24:00:00.000).
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);

// The current local date and time, its date part and its time part.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Day of the week, 1 = Sunday .. 7 = Saturday.
Integer DayOfWeek(TDateTime date);
// Day of the week, ISO order: 1 = Monday .. 7 = Sunday.
Integer DayOfTheWeek(TDateTime date);

// Text of a date and time by a picture format, with the names and separators of
// FormatSettings(). Specifiers (case-blind): d dd ddd dddd ddddd (short date) dddddd (long
// date), m mm mmm mmmm (minutes instead when m/mm directly follows h/hh), yy yyyy, h hh,
// n nn, s ss, z zzz, t (short time), tt (long time), c (short date and long time, the time
// left out at midnight), am/pm, a/p, ampm (these make h a 12-hour clock), "/" the date
// separator, ":" the time separator, text in single or double quotes verbatim. Every other
// character is copied.
String FormatDateTime(const String& format, TDateTime dateTime);
// FormatDateTime("c", dateTime).
String DateTimeToStr(TDateTime dateTime);

}  // namespace plat

QEL_API_END
