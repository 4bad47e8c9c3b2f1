// Module Qel_math1: the numeric core's scalar routines. Number texts and base conversion,
// sorting and selection in caller-owned arrays, random generators, scalar functions,
// plane geometry, polynomials and interpolation tables; it also offers qelcore's number
// scanners under its own name.
#pragma once

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_stringl.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// qelcore's number scanners and validity tests, the same functions under this module's name.
using Qel_stringl::IsValidDecInt;
using Qel_stringl::IsValidDouble;
using Qel_stringl::ScanDecimal;
using Qel_stringl::ScanFPNum;
using Qel_stringl::ScanHex;

// Binary and octal integers without sign, read as ScanHex reads hexadecimal ones: blanks
// are skipped while the position is below the text's length, digits are accumulated in
// 32 bits that wrap around, and the position is left on the first character not taken. A
// position beyond the end gives 0 and stays (below 1 counts as 1).
int32_t ScanBin(const std::string& text, int32_t& position);
int32_t ScanOctal(const std::string& text, int32_t& position);

// True when the text is not empty and holds only digits of the base: "0" and "1"; "0" to
// "7"; "0" to "9" and "a" to "f" in either case (no prefix character).
bool IsValidBin(const std::string& text);
bool IsValidOct(const std::string& text);
bool IsValidHex(const std::string& text);

// True when the text is a plain decimal number: an optional sign, digits, at most one
// separator of the mode (dsSystem: the platform's separator) and digits, nothing else.
// A lone sign, a lone separator and a number ending in the separator count as numbers
// (texts being typed); blanks, an exponent and a second separator do not.
bool IsValidFPNum(const std::string& text, Qel_qelbase::TDecPSep DecPSep);

// The module's exception.
class EQELMath1Error : public Qel_qelbase::EQELError {
 public:
  using Qel_qelbase::EQELError::EQELError;
};

}  // namespace Qel_math1

#include "qelnumerics/Qel_math1/datetime.h"
#include "qelnumerics/Qel_math1/format.h"
#include "qelnumerics/Qel_math1/geometry.h"
#include "qelnumerics/Qel_math1/random.h"
#include "qelnumerics/Qel_math1/scalar.h"
#include "qelnumerics/Qel_math1/sort.h"

QEL_API_END
