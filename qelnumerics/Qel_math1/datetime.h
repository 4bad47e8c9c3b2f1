// Reading a date and time from text under a picture format.
#pragma once

#include <cstdint>
#include <string>

#include "platform/plat_datetime.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// Reads a date and time from Text under Format, a sequence of picture codes (runs of one
// of the letters H M d h m s t y, case-sensitive: "MM" month, "mm" minute) and literal
// text (plain, or in single quotes with '' for a quote). Codes: yyyy yy MMMM MMM MM M
// dddd ddd dd d HH H hh h mm m ss s t tt; two-letter runs and yyyy take exactly that many
// characters as an integer, single letters read a decimal number of any length, MMMM and
// dddd/ddd match the names of Language's word tables (without case), MMM the abbreviations,
// t and tt "a" and "am" (12-hour clock with h and hh). Two-digit years are completed by
// the platform's century window and the current year. Text left over is ignored.
//
// ErrorCode 0 on success; -1 when literal text is not at the current place of the text,
// -2 for a run that is no picture code, -3 for a fixed-width number that is no integer or
// a name not in the table; the result is then 0. Without a year, month and day the result
// is the time of day alone. A date or time that passes the format but does not exist
// (31 April, hour 24, a number too large for an Integer) raises plat::EConvertError.
plat::TDateTime ScanDateTime(const std::string& Text, const std::string& Format, Qel_qelbase::TLanguage Language,
                             int32_t& ErrorCode);

}  // namespace Qel_math1

QEL_API_END
