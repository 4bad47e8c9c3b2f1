// TNumIO: the filtering edit.
#include <algorithm>

#include "platform/plat_controls/windows.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_numio/TNumIO.h"
#include "qelcontrols/Qel_numio/internal/numtext.h"
#include "qelcore/Qel_stringl.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"

namespace Qel_numio {

using namespace Qel_qelbase;

// While designed, the range spans the whole Double range; at run time it stays at the field
// defaults 0..0, so only 0 passes until a range is set. Setting the empty text on an empty edit
// returns at once and leaves FInternalChg false.
TNumIO::TNumIO(plat::TComponent* AOwner) : plat::TCustomEdit(AOwner) {
  if (ComponentState().Contains(plat::csDesigning)) {
    FMinimum = -static_cast<double>(Qel_univconst::uc_MaxDouble);
    FMaximum = static_cast<double>(Qel_univconst::uc_MaxDouble);
  }
  SetEditText("");
}

TNumIO::~TNumIO() = default;

// Each setter called here clears FOldText and runs Change, so the present text is tested again
// against the copied format and range.
void TNumIO::Assign(plat::TPersistent* Source) {
  if (auto* src = dynamic_cast<TNumIO*>(Source)) {
    SetInputFormat(src->FInFormat);
    FBeep = src->FBeep;
    SetRangeLow(src->FMinimum);
    SetRangeHigh(src->FMaximum);
    SetDecPlaceSep(src->FDecPSep);
    return;
  }
  plat::TCustomEdit::Assign(Source);
}

void TNumIO::AssignTo(plat::TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TNumIO*>(Dest)) {
    dst->Assign(this);
    return;
  }
  plat::TCustomEdit::AssignTo(Dest);
}

void TNumIO::SetInputFormat(TInFormat Value) {
  if (Value == FInFormat) return;
  FInFormat = Value;
  // With FOldText empty, a present text that fails the new format is replaced by the empty text.
  FOldText.clear();
  Change();
}

void TNumIO::SetDecPlaceSep(TDecPSep Value) {
  if (Value == FDecPSep) return;
  FDecPSep = Value;
  FOldText.clear();
  Change();
}

// Out-of-range decimals are pulled in, e.g. 0 becomes 1 and 12 becomes 8.
void TNumIO::SetFixPointDecPlaces(int32_t Value) { FFixPDecPl = std::clamp(Value, 1, 8); }

// A low bound at or above the high one swaps them: with 0..10, SetRangeLow(15) gives 10..15.
void TNumIO::SetRangeLow(double Value) {
  if (Value >= FMaximum) {
    FMinimum = FMaximum;
    FMaximum = Value;
  } else {
    FMinimum = Value;
  }
  FOldText.clear();
  Change();
}

// A high bound at or below the low one swaps them: with 0..10, SetRangeHigh(-3) gives -3..0.
void TNumIO::SetRangeHigh(double Value) {
  if (Value > FMinimum) {
    FMaximum = Value;
  } else {
    FMaximum = FMinimum;
    FMinimum = Value;
  }
  FOldText.clear();
  Change();
}

// Only the first comma becomes a point, and a trailing point gets a "0", so "3." reads as 3; any
// text the scanner does not fully consume gives 0.
double TNumIO::GetLabValue() const {
  std::string s = Text();
  if (const size_t c = s.find(','); c != std::string::npos) s[c] = '.';
  if (!s.empty() && s.back() == '.') s += '0';
  double v = 0;
  // The point is the separator here whatever DecPlaceSep says.
  if (!ConvertNumString(s, v, 3)) return 0;
  return v;
}

void TNumIO::SetLabValue(double Value) {
  using namespace internal;
  // The rounded 32-bit pattern is used only by the hex, octal and binary cases.
  const int32_t bits = RoundToBits32(Value);
  std::string s;
  switch (FInFormat) {
    case itExp:
    case itDynamic:
      s = SciText(Value, 12);
      break;
    case itFloat:
      s = Qel_stringl::strff(Value, 1, 8);
      break;
    case itFixPoint:
      s = Qel_stringl::strff(Value, 1, FFixPDecPl);
      break;
    case itInt:
      s = Qel_stringl::strff(Value, 1, 0);
      break;
    case itHex:
    case itOct:
    case itBin:
      s = PatternText(bits, FInFormat);
      break;
  }
  // SetEditText makes Change skip this text, so a value outside the range is written without a
  // range test.
  SetEditText(s);
  // A refused edit restores the value set here, not an older text.
  FOldText = s;
}

// Maps the separator choice to the scanner's mode: 1 point, 2 comma, 3 both; dsSystem follows the
// system's decimal separator.
int32_t TNumIO::ScannerSepMode() const {
  switch (FDecPSep) {
    case dsDot:
      return 1;
    case dsComma:
      return 2;
    case dsBoth:
      return 3;
    case dsSystem:
      break;
  }
  return plat::FormatSettings().DecimalSeparator == ',' ? 2 : 1;
}

bool TNumIO::ConvertNumString(const std::string& Text, double& Value) const {
  return ConvertNumString(Text, Value, ScannerSepMode());
}

// Success means the scanner consumed the whole text: pos is 1-based, so for "12" it must end at 3.
bool TNumIO::ConvertNumString(const std::string& Text, double& Value, int32_t SepMode) const {
  if (Text.empty()) return false;
  Value = 0;
  std::string s = Text;
  // Leading spaces are dropped; any space left after that fails the text.
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  if (s.find(' ') != std::string::npos) return false;
  s = plat::LowerCase(s);
  // A text of spaces only is a valid 0.
  if (s.empty()) return true;
  TInFormat format = FInFormat;
  std::string digits = s;
  // Under itDynamic a leading '$', '%' or '&' picks hex, binary or octal and is stripped from the
  // digits; anything else is read as a scientific number.
  if (format == itDynamic) {
    format = itExp;
    if (s[0] == '$') format = itHex;
    if (s[0] == '%') format = itBin;
    if (s[0] == '&') format = itOct;
    if (format != itExp) digits.erase(0, 1);
  }
  int32_t pos = 1;
  switch (format) {
    case itExp: {
      // An exponent still being typed ('1e', '2.5e-') counts as none.
      const size_t e = s.find('e');
      // For example "2.5e-" is scanned as "2.5".
      if (e != std::string::npos && (e + 1 == s.size() || (e + 2 == s.size() && (s[e + 1] == '+' || s[e + 1] == '-'))))
        s.erase(e);
      Value = Qel_math1::ScanFPNum(s, true, SepMode, pos);
      return pos == static_cast<int32_t>(s.size()) + 1;
    }
    case itFloat:
    case itFixPoint:
      Value = Qel_math1::ScanFPNum(s, false, SepMode, pos);
      return pos == static_cast<int32_t>(s.size()) + 1;
    case itInt:
      Value = Qel_math1::ScanDecimal(s, pos);
      // A number beyond the Integer range is refused, not read wrapped around.
      return pos == static_cast<int32_t>(s.size()) + 1 && internal::DecimalFits32(s);
    case itHex:
    case itOct:
    case itBin: {
      // A lone prefix is a number being typed and reads as 0.
      if (digits.empty()) return Text.size() > 0 && FInFormat == itDynamic;
      const bool valid = format == itHex   ? Qel_math1::IsValidHex(digits)
                         : format == itOct ? Qel_math1::IsValidOct(digits)
                                           : Qel_math1::IsValidBin(digits);
      // Bits per digit are 4 for hex, 3 for octal and 1 for binary.
      if (!valid || !internal::BaseDigitsFit32(digits, format == itHex ? 4 : format == itOct ? 3 : 1)) return false;
      Value = format == itHex   ? Qel_math1::ScanHex(digits, pos)
              : format == itOct ? Qel_math1::ScanOctal(digits, pos)
                                : Qel_math1::ScanBin(digits, pos);
      return true;
    }
    case itDynamic:
      break;
  }
  return false;
}

void TNumIO::SetEditText(const std::string& Text) {
  // Setting the same text again runs no Change, so the flag would wait for the user's
  // next edit and let it through unfiltered.
  if (Text == this->Text()) return;
  FInternalChg = true;
  SetText(Text);
  FInternalChg = false;
}

void TNumIO::Change() {
  if (ComponentState().Contains(plat::csDesigning)) return;
  if (FInternalChg) {
    FInternalChg = false;
    return;
  }
  const std::string text = Text();
  std::string replacement;
  bool replace = false;
  if (FInFormat == itFixPoint) {
    // The caret goes to the old text's point; an old text without one (the field was
    // empty) leaves it behind what was typed, so that "42" stays "42".
    const int32_t oldPoint = plat::Pos(".", FOldText);
    // Pos is 1-based and gives 0 when absent; p is the first point, q a second one after it.
    int32_t p = plat::Pos(".", text);
    const int32_t q = p > 0 ? plat::Pos(".", text, p + 1) : 0;
    if (p == 0) {  // the point was deleted
      replacement = FOldText;
      replace = true;
      p = oldPoint;
      if (p > 1) --p;
      if (oldPoint > 0) SetSelStart(p);
    }
    if (p < q || p == 0) {  // a second point, or still none
      replacement = FOldText;
      replace = true;
      if (oldPoint > 0) SetSelStart(oldPoint);
    }
    const int32_t p3 = plat::Pos(".", text);
    // Decimals beyond FFixPDecPl are cut: with 2 decimals, "3.141" has its point at 2 and becomes
    // "3.14".
    if (static_cast<int32_t>(text.size()) > p3 + FFixPDecPl) {
      replacement = text.substr(0, static_cast<size_t>(p3 + FFixPDecPl));
      replace = true;
    }
  }
  double value = 0;
  bool accepted = false;
  if (ConvertNumString(text, value)) {
    if (FInFormat == itFixPoint) {
      // An accepted fixed-point number is rewritten with exactly FFixPDecPl decimals, e.g. "3.1"
      // becomes "3.10", overriding any replacement chosen above.
      replacement = Qel_stringl::strff(value, 1, FFixPDecPl);
      replace = true;
    }
    // 0 passes whatever the range.
    if ((value >= FMinimum && value <= FMaximum) || value == 0) {
      // The text that will stand in the field, so that a later refusal restores it.
      FOldText = FInFormat == itFixPoint ? replacement : text;
      accepted = true;
      plat::TCustomEdit::Change();
    }
  }
  // A refusal restores the last accepted text and moves the caret one place left, but not below 0.
  if (!accepted) {
    replacement = FOldText;
    replace = true;
    SetSelStart(std::max(SelStart() - 1, 0));
    Update();
    if (FBeep) plat::MessageBeep(0);
  }
  // SetEditText raises FInternalChg, so the Change this replacement fires is skipped and not
  // filtered again.
  if (replace) SetEditText(replacement);
}

}  // namespace Qel_numio
