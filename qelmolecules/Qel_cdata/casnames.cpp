// CAS registry numbers and the compression of chemical names.
#include <algorithm>

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cdata/internal/tables.h"

namespace Qel_cdata {

// The last digit is the check digit, and the other digits are weighted 1, 2, 3, ... from the
// right. For 7732185: 8·1 + 1·2 + 2·3 + 3·4 + 7·5 + 7·6 = 105, and 105 % 10 = 5 matches.
bool CheckCASNr(int32_t CASNr) {
  if (CASNr < 0) return false;
  const int32_t check = CASNr % 10;
  int32_t sum = 0;
  int32_t weight = 1;
  for (int32_t rest = CASNr / 10; rest > 0; rest /= 10) sum += (rest % 10) * weight++;
  return sum % 10 == check;
}

// 7732185 becomes "7732-185" and then "7732-18-5", because the second insert counts from the
// lengthened text. Padding makes 185 come out as "0-18-5".
std::string FormatCASNr(int32_t CASNr) {
  std::string text = std::to_string(CASNr);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  text.insert(text.size() - 3, 1, '-');
  text.insert(text.size() - 1, 1, '-');
  return text;
}

bool ConvertStrToCASNr(const std::string& Instring, int32_t& CASNr) {
  const size_t first = Instring.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  // Only blanks are trimmed, so tabs or other white space make the text malformed.
  const std::string text = Instring.substr(first, Instring.find_last_not_of(' ') - first + 1);
  if (std::count(text.begin(), text.end(), '-') != 2) return false;
  const size_t dash1 = text.find('-');
  const size_t dash2 = text.find('-', dash1 + 1);
  // The text needs exactly two digits between the dashes and one after the second; the length of
  // the first group is not checked here.
  if (dash2 != dash1 + 3 || dash2 + 2 != text.size()) return false;
  std::string digits = text;
  digits.erase(dash2, 1);
  digits.erase(dash1, 1);
  // Decimal digits only: no sign, no blanks, no hexadecimal prefix; and it must fit.
  if (digits.empty() || digits.size() > 10) return false;
  // Ten digits fit in 64 bits without overflow, so the range test below sees the true value.
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  // The number is stored before the check, so a wrong check digit still delivers it.
  CASNr = static_cast<int32_t>(value);
  return CheckCASNr(CASNr);
}

std::string CompressChemName(const std::string& ChemName) {
  // A byte of 128 or above would read back as a fragment: such a name cannot be coded.
  if (std::any_of(ChemName.begin(), ChemName.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
    throw Qel_qelbase::EQELError("CompressChemName: the name holds a character of code 128 or above");
  }
  std::string name = ChemName;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Codes are tried in ascending order, so a fragment with a lower code is replaced first and
  // later fragments match only in what is left.
  for (int code = 128; code <= 255; ++code) {
    const std::string_view fragment = internal::NameFragments[code - 128];
    for (size_t at = name.find(fragment); at != std::string::npos; at = name.find(fragment, at)) {
      name.replace(at, fragment.size(), 1, static_cast<char>(code));
    }
  }
  return name;
}

std::string DeCompressChemName(const std::string& ChemName) {
  std::string name;
  name.reserve(ChemName.size() * 2);
  for (char c : ChemName) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 128) {
      name += internal::NameFragments[code - 128];
    } else {
      name += c;
    }
  }
  return name;
}

}  // namespace Qel_cdata
