// String routines and number conversions of the platform's run-time library.
//
// Text is bytes: one character is one byte, positions count from 1, and case conversion or
// case-blind comparison touches only A-Z and a-z.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// ---- Positions, substrings and case ---------------------------------------------------------

// Up to count characters of s from position index (1-based); index below 1 counts as 1;
// an index past the end or a count of 0 or less gives the empty text.
String Copy(const String& s, Integer index, Integer count);
// Position (1-based) of the first occurrence of sub in s, 0 when absent or sub is empty.
Integer Pos(const String& sub, const String& s);
// As Pos, searching from position offset on; 0 when offset is below 1 or past the end.
Integer Pos(const String& sub, const String& s, Integer offset);
// Removes up to count characters from position index; nothing when index is outside 1..Length.
void Delete(String& s, Integer index, Integer count);
// Inserts src before position index of s; index below 1 inserts at the front, past the end appends.
void Insert(const String& src, String& s, Integer index);
// n copies of c (empty for n <= 0).
String StringOfChar(Char c, Integer n);
// The code points of UTF-8 text, as the canvas draws it: a byte that starts no valid
// sequence (a stray continuation byte, a cut, overlong or surrogate form, a value beyond
// U+10FFFF) stands for itself.
std::vector<char32_t> DecodeUtf8(const String& text);
// The code point that starts at byte i (< text.size()) as DecodeUtf8 reads it, with the
// number of its bytes in length (1 for a byte that stands for itself).
char32_t DecodeUtf8At(const String& text, size_t i, size_t& length);
// The text with a-z turned into A-Z; every other byte unchanged.
String UpperCase(const String& s);
// The text with A-Z turned into a-z; every other byte unchanged.
String LowerCase(const String& s);
// Byte order comparison: negative, zero or positive as a sorts before, equal to or after b.
Integer CompareStr(const String& a, const String& b);
// As CompareStr after upper-casing A-Z/a-z in both.
Integer CompareText(const String& a, const String& b);
// True when a and b are equal apart from the case of A-Z/a-z.
bool SameText(const String& a, const String& b);
// Removes leading and trailing characters <= ' ' (control characters and blanks).
String Trim(const String& s);
// Removes leading characters <= ' '.
String TrimLeft(const String& s);
// Removes trailing characters <= ' '.
String TrimRight(const String& s);

// ---- Integers ---------------------------------------------------------------------------

// Decimal text of the value.
String IntToStr(Integer value);
String IntToStr(Int64 value);
// Upper-case hexadecimal text, zero-padded to at least digits characters; negative values
// are written as their two's complement of 32 bits (Integer) or 64 bits (Int64).
String IntToHex(Integer value, Integer digits);
String IntToHex(Int64 value, Integer digits);
// Reads a whole text as a 32-bit integer: optional blanks in front, optional sign, decimal
// digits or "$"/"0x" and hexadecimal digits. False when the text is not such a number or out
// of range; value is then left unchanged.
bool TryStrToInt(const String& s, Integer& value);
bool TryStrToInt64(const String& s, Int64& value);
// As TryStrToInt; raises EConvertError ("'<s>' is not a valid integer value") on failure.
Integer StrToInt(const String& s);
Int64 StrToInt64(const String& s);
// As TryStrToInt; returns def on failure.
Integer StrToIntDef(const String& s, Integer def);
Int64 StrToInt64Def(const String& s, Int64 def);

// ---- Reals ------------------------------------------------------------------------------

// Process-wide conversion settings standing for the locale's, English by default; not locked.
// DecimalSeparator serves StrToFloat, TryStrToFloat and FloatToStr; the date and time fields
// serve FormatDateTime and DateTimeToStr (plat_datetime.h). TwoDigitYearCenturyWindow is the
// two-digit-year setting (0 when off) for readers that complete two-digit years.
struct TFormatSettings {
  Char DecimalSeparator = '.';
  Char DateSeparator = '-';
  Char TimeSeparator = ':';
  String ShortDateFormat = "yyyy/mm/dd";
  String LongDateFormat = "dddd, mmmm d, yyyy";
  String ShortTimeFormat = "hh:nn";
  String LongTimeFormat = "hh:nn:ss";
  String TimeAMString = "AM";
  String TimePMString = "PM";
  String ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  String LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
  // Sunday first, as DayOfWeek counts.
  String ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  String LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  Word TwoDigitYearCenturyWindow = 50;
};
TFormatSettings& FormatSettings();

// Reads a whole text (blanks around it allowed) as a real: optional sign, digits with the
// current decimal separator, optional exponent "E"/"e" with sign. "NAN", "INF", "+INF",
// "-INF" (any case) give those values. False on anything else, also for a number beyond the
// range of the value's type (underflow gives 0 or a tiny value); value then unchanged. The
// value is the one nearest to the text in the value's type, rounded once: a Double is not
// read through an Extended, so a text that rounds to the largest double gives it. A caller
// that wants a Double takes the Double form, not StrToFloat's Extended.
bool TryStrToFloat(const String& s, Extended& value);
bool TryStrToFloat(const String& s, Double& value);
// As TryStrToFloat; raises EConvertError ("'<s>' is not a valid floating point value").
Extended StrToFloat(const String& s);
// As TryStrToFloat; returns def on failure.
Extended StrToFloatDef(const String& s, Extended def);

// Reads a number strictly, reporting where it fails: blanks in front, then the whole rest of
// the text must be the number ("." as decimal point whatever the locale; reals take an
// optional exponent, integers decimal digits or "$" and hexadecimal digits). code is 0 on
// success, otherwise the 1-based position of the first character that does not fit (the
// length + 1 when the text ends early); value is 0 on failure. The value is the one nearest
// to the text in the value's type, rounded once (a Double is not read through an Extended);
// beyond its range it is an infinity, below it a zero, each with the number's sign.
void Val(const String& s, Extended& value, Integer& code);
void Val(const String& s, Double& value, Integer& code);
void Val(const String& s, Integer& value, Integer& code);
void Val(const String& s, Int64& value, Integer& code);

// General text of a real with up to 15 significant digits, trailing zeros dropped, the
// current decimal separator: fixed form for decimal exponents -5..14 ("0.00001", "123.5"),
// otherwise "1.5E-10", "1E20" (exponent without "+" or leading zeros). NaN and infinities
// give "NAN", "INF", "-INF".
String FloatToStr(Extended value);

// The field-width conversion of an extended value, always with "." as separator.
// decimals >= 0: fixed form: "-" for values below zero, the integer digits ("0" below 1),
//   and for decimals > 0 a "." and exactly that many digits, correctly rounded (ties to even
//   on the exact binary value); right-aligned in width, never cut.
// decimals < 0: exponential form " d.dddE+dddd" / "-d.dddE-dddd" with width - 8 significant
//   digits, kept between 2 and 18: the text is width characters long for widths 10..26;
//   narrower widths act as 10, and wider ones keep 18 digits and pad with blanks in front.
// NaN and infinities give "NAN", "+INF", "-INF", right-aligned in width.
String Str(Extended value, Integer width, Integer decimals);

// ---- Format -------------------------------------------------------------------------------

// One argument of Format: an integer, a real or a text.
struct TVarRec {
  enum TKind { vkInteger, vkExtended, vkString };
  TKind Kind;
  Int64 VInteger = 0;
  Extended VExtended = 0;
  String VString;
  TVarRec(int v) : Kind(vkInteger), VInteger(v) {}
  TVarRec(long v) : Kind(vkInteger), VInteger(v) {}
  TVarRec(long long v) : Kind(vkInteger), VInteger(v) {}
  TVarRec(double v) : Kind(vkExtended), VExtended(v) {}
  TVarRec(long double v) : Kind(vkExtended), VExtended(v) {}
  TVarRec(const char* v) : Kind(vkString), VString(v) {}
  TVarRec(const String& v) : Kind(vkString), VString(v) {}
};

// The platform's formatting of arguments into a text. A specifier is
//   "%" ["-"] [width] ["." precision] type
// where width and precision are digits or "*" (taken from the next argument, which must be
// an integer; a negative width counts as left-justified). "%%" gives "%". The result is
// padded with blanks to width (on the left, on the right with "-"), never cut. Types:
//   d  integer: "-" for negatives, at least precision digits (zero-padded).
//   f  real, fixed: precision decimals (default 2, at most 18).
//   e  real, scientific: precision counts ALL digits (default 15, kept in 1..18), the
//      mantissa has one digit before the separator, the exponent always has its sign and at
//      least three digits: Format("%.2e", {12345.0}) is "1.2E+004".
//   g  real, general: precision significant digits (default 15, kept in 1..18), trailing
//      zeros and a lone separator dropped; fixed form when the value is at least 0.00001
//      and has no more than precision digits before the separator, else scientific with
//      "E", a "-" only for negative exponents and at least three exponent digits
//      ("1E020", "1.5E-010").
//   s  text.
// Reals use FormatSettings().DecimalSeparator; NaN and infinities give "NAN", "INF" and
// "-INF". Integers are accepted by d only and reals by e, f and g only. A type not listed,
// a missing argument or an argument of the wrong kind raises EConvertError ("Format '<fmt>'
// invalid or incompatible with argument").
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);

}  // namespace plat

QEL_API_END
