// Number scanners and validity tests.
#include "platform/plat_sysutils.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/internal/textscan.h"

namespace Qel_stringl {

// The position argument is passed through by reference, so it comes back changed by the shared
// scanner.
int32_t ScanDecimal(const std::string& text, int32_t& position) {
  return qelcore_internal::ScanDecimal(text, position);
}

int32_t ScanHex(const std::string& text, int32_t& position) { return qelcore_internal::ScanHex(text, position); }

double ScanFPNum(const std::string& text, bool AllowExp, int32_t DecPChar, int32_t& position) {
  return qelcore_internal::ScanFPNum(text, AllowExp, DecPChar, position);
}

// A one-character text must be a digit. A longer text may begin with '+' or '-', and every later
// character must be a digit. So "7", "-12" and "+0" pass, while "+", "1-2" and "" do not.
bool IsValidDecInt(const std::string& text) {
  if (text.empty()) return false;
  const char first = text[0];
  if (text.size() == 1) return first >= '0' && first <= '9';
  if (first != '+' && first != '-' && (first < '0' || first > '9')) return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The separator choice becomes a reader mode. Mode 1 is a dot, 2 a comma, and 3 any other enum
// value. dsSystem follows the platform's current decimal separator.
bool IsValidDouble(const std::string& text, bool AllowExp, Qel_qelbase::TDecPSep DecPSep) {
  int32_t mode;
  switch (DecPSep) {
    case Qel_qelbase::dsSystem:
      mode = plat::FormatSettings().DecimalSeparator == '.' ? 1 : 2;
      break;
    case Qel_qelbase::dsDot:
      mode = 1;
      break;
    case Qel_qelbase::dsComma:
      mode = 2;
      break;
    default:
      mode = 3;
      break;
  }
  if (text.empty()) return false;
  // The reader starts at the first character, 1-based. The text is valid only when the reader ends
  // in stEnd.
  int32_t position = 1;
  return qelcore_internal::RunFPReader(text, AllowExp, mode, true, position, nullptr) == qelcore_internal::stEnd;
}

}  // namespace Qel_stringl
