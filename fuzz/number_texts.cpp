// Number texts on arbitrary bytes: the binary, octal, hexadecimal and decimal scanners and
// validity tests, the platform's integer conversion, tri-state words, the line reader of
// texts and the hexadecimal form of floating-point values.
// Checks: positions stay inside the text (or one past it); a text the validity test
// passes is taken whole, to the value its digits make in 32 bits; the hexadecimal form of
// a Double reads back to the same bits.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math1.h"

namespace {

using TScanner = int32_t (*)(const std::string&, int32_t&);

// Digits of Base (2, 8, 10 or 16) in 32 bits that wrap, as the scanners keep them.
uint32_t Wrapped(const std::string& Digits, uint32_t Base) {
  uint32_t v = 0;
  for (char c : Digits) {
    const uint32_t d = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    v = v * Base + d;
  }
  return v;
}

void Scanner(const std::string& text, TScanner scan, bool valid, uint32_t base) {
  const auto end = static_cast<int32_t>(text.size()) + 1;
  for (int32_t start : {-3, 1, 2, end - 1, end, end + 5}) {
    int32_t p = start;
    scan(text, p);
    qelfuzz::Require(p >= 1 && p <= std::max(end, start), "scanner position");
  }
  if (valid) {
    int32_t p = 1;
    const int32_t v = scan(text, p);
    qelfuzz::Require(p == end, "a valid number is taken whole");
    qelfuzz::Require(static_cast<uint32_t>(v) == Wrapped(text, base), "value of a valid number");
  }
}

void Decimal(const std::string& text) {
  if (!Qel_stringl::IsValidDecInt(text)) return;
  int32_t p = 1;
  const int32_t v = Qel_stringl::ScanDecimal(text, p);
  qelfuzz::Require(p == static_cast<int32_t>(text.size()) + 1, "a valid integer is taken whole");
  const bool sign = text[0] == '+' || text[0] == '-';
  uint32_t expected = Wrapped(text.substr(sign ? 1 : 0), 10);
  if (text[0] == '-') expected = 0u - expected;
  qelfuzz::Require(static_cast<uint32_t>(v) == expected, "value of a valid integer");
  // The platform's conversion takes a valid integer that fits as it stands.
  if (text.size() <= 9 + (sign ? 1u : 0u))
    qelfuzz::Require(Qel_math1::StrToIntDefault(text, v ^ 1) == v, "the platform's conversion of an integer");
}

void Lines(const std::string& text) {
  for (int32_t mode = 0; mode <= 5; ++mode) {
    int32_t p = 1;
    bool end = false;
    size_t taken = 0;
    for (int guard = 0; !end && guard <= static_cast<int>(text.size()) + 1; ++guard) {
      const int32_t before = p;
      taken += Qel_stringl::ReadLnString(text, p, end, mode).size();
      qelfuzz::Require(p >= before && p <= static_cast<int32_t>(text.size()) + 1, "line position");
      qelfuzz::Require(end || p > before, "a line reader moves on");
    }
    qelfuzz::Require(end && taken <= text.size(), "lines end with the text");
  }
}

void HexForms(const uint8_t* Data, size_t Size, const std::string& text) {
  if (Size >= 8) {
    uint64_t bits = 0;
    std::memcpy(&bits, Data, 8);
    double x = 0;
    std::memcpy(&x, &bits, 8);
    const double back = Qel_math1::HexToDouble(Qel_math1::FPNumToHex(x));
    uint64_t backBits = 0;
    std::memcpy(&backBits, &back, 8);
    qelfuzz::Require(backBits == bits, "Double through its hexadecimal form");
  }
  try {
    const double d = Qel_math1::HexToDouble(text);
    std::string upper = text;
    for (char& c : upper)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    qelfuzz::Require(Qel_math1::FPNumToHex(d) == upper, "hexadecimal form reads back");
  } catch (const plat::Exception&) {
  }
  for (auto* f : {+[](const std::string& s) { Qel_math1::HexToSingle(s); },
                  +[](const std::string& s) { Qel_math1::HexToExtended(s); }}) {
    try {
      f(text);
    } catch (const plat::Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text = qelfuzz::Text(Data, Size);
  Scanner(text, Qel_math1::ScanBin, Qel_math1::IsValidBin(text), 2);
  Scanner(text, Qel_math1::ScanOctal, Qel_math1::IsValidOct(text), 8);
  Scanner(text, Qel_stringl::ScanHex, Qel_math1::IsValidHex(text), 16);
  Decimal(text);
  for (auto sep : {Qel_qelbase::dsSystem, Qel_qelbase::dsDot, Qel_qelbase::dsComma, Qel_qelbase::dsBoth}) {
    Qel_math1::IsValidFPNum(text, sep);
    for (bool exp : {false, true}) Qel_stringl::IsValidDouble(text, exp, sep);
  }
  Qel_math1::StrToIntDefault(text, 0);
  const auto tri = Qel_stringl::StrToTriState(text);
  qelfuzz::Require(tri == Qel_qelbase::tsFalse || tri == Qel_qelbase::tsTrue || tri == Qel_qelbase::tsUndefined,
                   "tri-state");
  Lines(text);
  HexForms(Data, Size, text);
  return 0;
}
