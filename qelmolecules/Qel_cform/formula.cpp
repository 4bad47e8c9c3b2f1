// TMolForm: reading formulas from text, writing them back, comparing and weighing them.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/plat_sysutils.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_cform {

namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '.'; }
char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends a digit to a number that stops growing just past Limit, so that a long run of
// digits is still seen to be too large without overflowing.
void AddDigit(int64_t& Value, char Digit, int64_t Limit) { Value = std::min(Value * 10 + (Digit - '0'), Limit + 1); }

// The atomic number of an upper-cased symbol text, "D" counting as hydrogen; 0 when no
// element has that symbol.
int32_t ElementOfSymbol(const std::string& Symbol) {
  if (Symbol == "D") return 1;
  for (int32_t z = 1; z <= Qel_cdata::MaxAtomicNumber; ++z) {
    if (plat::UpperCase(Qel_cdata::CElemSymb(z)) == Symbol) return z;
  }
  return 0;
}

}  // namespace

// ---- reading ----

bool TMolForm::ScanNextFormPart(const std::string& Instring, int32_t& Index, int32_t& AtNr, int32_t& AtWt,
                                int32_t& AtNum) const {
  AtNr = 0;
  AtWt = 0;
  AtNum = 0;
  if (Index < 1) Index = 1;
  const auto len = static_cast<int64_t>(Instring.size());
  int state = 0;
  int64_t mass = 0;
  int64_t count = 0;
  std::string symbol;
  // States: 0 start, 1 mass digits, 2 mass then separator, 3 symbol letters, 4 symbol
  // then separator, 5 count digits. The character that ends the part stays unread.
  for (; Index <= len; ++Index) {
    const char c = UpCase(Instring[static_cast<size_t>(Index - 1)]);
    if (c == '(' || c == ')') break;
    const bool letter = IsLetter(c);
    const bool digit = IsDigit(c);
    const bool separator = IsSeparator(c);
    bool endOfPart = false;
    switch (state) {
      case 0:
      case 1:
        if (letter) {
          symbol += c;
          state = 3;
        } else if (digit) {
          AddDigit(mass, c, MaxFormMass);
          state = 1;
        } else if (separator && state == 1) {
          state = 2;
        }
        break;
      case 2:
        if (letter) {
          symbol += c;
          state = 3;
        } else if (digit) {
          endOfPart = true;
        }
        break;
      case 3:
        if (letter) {
          symbol += c;
        } else if (digit) {
          AddDigit(count, c, MaxFormCount);
          state = 5;
        } else if (separator) {
          state = 4;
        }
        break;
      case 4:
        if (letter) {
          endOfPart = true;
        } else if (digit) {
          AddDigit(count, c, MaxFormCount);
          state = 5;
        }
        break;
      default:  // 5
        if (letter || separator)
          endOfPart = true;
        else if (digit)
          AddDigit(count, c, MaxFormCount);
        break;
    }
    if (endOfPart) break;
  }
  if (symbol.empty() || mass > MaxFormMass || count > MaxFormCount) return false;
  const int32_t z = ElementOfSymbol(symbol);
  if (z == 0) return false;
  AtNr = z;
  if (mass != 0)
    AtWt = static_cast<int32_t>(mass);
  else
    AtWt = symbol == "D" ? 2 : Qel_cdata::IntAtWeight(z);
  AtNum = count != 0 ? static_cast<int32_t>(count) : 1;
  return true;
}

bool TMolForm::AppendPart(int32_t AtNr, int32_t AtWt, int32_t AtCount) {
  if (FBFLeng >= MaxFormParts) return false;
  const auto k = static_cast<size_t>(FBFLeng);
  FAtNum[k] = static_cast<uint8_t>(AtNr);
  FAtWgt[k] = static_cast<uint16_t>(AtWt);
  FAtCnt[k] = AtCount;
  ++FBFLeng;
  return true;
}

bool TMolForm::ScanMolFormula(const std::string& Instring) {
  ClearParts();
  FTruncated = false;
  const auto len = static_cast<int64_t>(Instring.size());
  int32_t pos = 1;
  int32_t multiplier = 1;
  while (pos <= len) {
    const char c = Instring[static_cast<size_t>(pos - 1)];
    if (c == '(') {
      // The number after the first ")" multiplies the group; groups do not nest.
      const size_t close = Instring.find(')', static_cast<size_t>(pos));
      if (close != std::string::npos) {
        int32_t after = static_cast<int32_t>(close) + 2;
        // A signed number is no count: such a group counts 0 times, as one without number.
        multiplier = std::max(Qel_math1::ScanDecimal(Instring, after), 0);
      }
      ++pos;
    } else if (c == ')') {
      multiplier = 1;
      ++pos;
      Qel_math1::ScanDecimal(Instring, pos);
    } else {
      int32_t nr = 0, wt = 0, cnt = 0;
      if (!ScanNextFormPart(Instring, pos, nr, wt, cnt)) break;
      const int64_t total = static_cast<int64_t>(cnt) * multiplier;
      if (total > MaxFormCount) break;  // a count past every real formula ends the reading
      if (!AppendPart(nr, wt, static_cast<int32_t>(total))) {
        FTruncated = true;
        break;
      }
    }
  }
  Redraw();
  return !FTruncated;
}

bool TMolForm::ReadFromString(const std::string& Instring) {
  ClearParts();
  FTruncated = false;
  int32_t pos = 1;
  int32_t nr = 0, wt = 0, cnt = 0;
  while (ScanNextFormPart(Instring, pos, nr, wt, cnt)) {
    if (cnt <= 0) continue;
    if (!AppendPart(nr, wt, cnt)) {
      FTruncated = true;
      break;
    }
  }
  Redraw();
  return !FTruncated;
}

// ---- writing ----

std::string TMolForm::ChemElem(int32_t AtNr, int32_t AtWt, int32_t AtCount, int32_t Fmt) const {
  if (AtNr < 1 || AtNr > Qel_cdata::MaxAtomicNumber || AtCount < 1) return "";
  const std::string symbol = AtNr == 1 && AtWt == 2 ? "D" : Qel_cdata::CElemSymb(AtNr);
  const std::string count = AtCount > 1 ? std::to_string(AtCount) : "";
  if (Fmt == 1) return std::to_string(AtWt) + symbol + count;
  return symbol + count;
}

std::string TMolForm::AsString(int32_t Fmt) const {
  const auto n = static_cast<size_t>(FBFLeng);
  std::vector<std::string> pieces(n);
  for (size_t k = 0; k < n; ++k) pieces[k] = ChemElem(FAtNum[k], FAtWgt[k], FAtCnt[k], Fmt);
  std::string s;
  bool followed = false;  // a written part with a leading mass number comes later
  for (size_t k = n; k-- > 0;) {
    // Read back, the mass number of a following part would become this part's count
    // ("12C 16O2" is C16 O2), so a count of 1 is written out before one.
    if (Fmt == 1 && followed && FAtCnt[k] == 1 && !pieces[k].empty()) pieces[k] += "1";
    followed = followed || !pieces[k].empty();
  }
  for (const std::string& p : pieces) s += p + " ";
  return s;
}

// ---- comparison ----

int32_t TMolForm::CompareTo(const TMolForm* Other) const {
  if (Other == nullptr || FBFLeng == 0 || Other->FBFLeng == 0) return -2;
  struct Entry {
    uint8_t AtNum;
    uint16_t AtWgt;
    int64_t Diff;
  };
  // Two formulas together hold at most twice the parts of one.
  std::array<Entry, 2 * MaxFormParts> entries{};
  size_t used = 0;
  auto add = [&](const TMolForm& F, int64_t Sign) {
    for (size_t k = 0; k < static_cast<size_t>(F.FBFLeng); ++k) {
      const auto match = std::find_if(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(used),
                                      [&](const Entry& e) { return e.AtNum == F.FAtNum[k] && e.AtWgt == F.FAtWgt[k]; });
      const int64_t d = Sign * F.FAtCnt[k];
      if (match != entries.begin() + static_cast<std::ptrdiff_t>(used))
        match->Diff += d;
      else
        entries[used++] = {F.FAtNum[k], F.FAtWgt[k], d};
    }
  };
  add(*this, 1);
  add(*Other, -1);
  bool positive = false, negative = false;
  for (size_t i = 0; i < used; ++i) {
    positive = positive || entries[i].Diff > 0;
    negative = negative || entries[i].Diff < 0;
  }
  if (!positive && !negative) return 0;
  if (!positive) return 2;
  if (!negative) return 1;
  return -1;
}

// ---- weights ----

double TMolForm::ChemMolWgt() const {
  double w = 0;
  for (size_t k = 0; k < static_cast<size_t>(FBFLeng); ++k) w += Qel_cdata::ChemAtWeight(FAtNum[k]) * FAtCnt[k];
  return w;
}

double TMolForm::ExactMolWgt() const {
  double w = 0;
  for (size_t k = 0; k < static_cast<size_t>(FBFLeng); ++k) w += Qel_cdata::ExactAtWeight(FAtNum[k]) * FAtCnt[k];
  return w;
}

int32_t TMolForm::NominalMolWgt() const {
  int64_t w = 0;  // 20 parts of at most 65535 x (2^31 - 1) stay far inside 64 bits
  for (size_t k = 0; k < static_cast<size_t>(FBFLeng); ++k) w += static_cast<int64_t>(FAtWgt[k]) * FAtCnt[k];
  return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

}  // namespace Qel_cform
