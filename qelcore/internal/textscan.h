// The number scanners of qelcore's string module and the reader they share, for the modules
// that the string module builds on: the base module's chart labels read their XML with them.
// Qel_stringl's routines of the same names call these; their header says what each does.
#pragma once

#include <cstdint>
#include <string>

namespace qelcore_internal {

// The largest magnitude ScanFPNum gives back (Qel_univconst's uc_MaxDouble).
inline constexpr long double kLargestScanned = 1.7e308L;

// The states of the floating-point reader; stEnd when it ended a number, stError otherwise.
enum FPState { stStart = 1, stSign, stInt, stSep, stFrac, stE, stExpSign, stExpDigits, stEnd, stError };

// Runs the reader from position and leaves the position on the character that ended it.
// Collects the number's text (separator as ".") unless collected is null. With
// strictExponent an exponent beyond 4200 is an error; otherwise its further digits
// are consumed but not collected.
FPState RunFPReader(const std::string& text, bool AllowExp, int32_t DecPChar, bool strictExponent, int32_t& position,
                    std::string* collected);

int32_t ScanDecimal(const std::string& text, int32_t& position);
int32_t ScanHex(const std::string& text, int32_t& position);
double ScanFPNum(const std::string& text, bool AllowExp, int32_t DecPChar, int32_t& position);
std::string StripLTBlanks(const std::string& text);

}  // namespace qelcore_internal
