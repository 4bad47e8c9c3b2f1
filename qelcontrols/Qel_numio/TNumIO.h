// TNumIO: a one-line edit that refuses every change leaving a text that is no number of
// its input format or a number outside its range (0 always passes). A refused change
// restores the last accepted text, moves the caret one place left and beeps when Beep is
// set. The value lives only as the text.
#pragma once

#include <string>

#include "platform/plat_controls/stdctrls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_numio {

// Input formats of the numeric entry fields.
enum TInFormat { itExp, itFloat, itFixPoint, itInt, itHex, itOct, itBin, itDynamic };

class TNumIO : public plat::TCustomEdit {
 public:
  // itDynamic, 2 fixed-point decimals, no beep, the system's separator, empty text; the
  // range is the whole Double range while designed and 0..0 otherwise.
  explicit TNumIO(plat::TComponent* AOwner = nullptr);
  ~TNumIO() override;
  plat::String ClassName() const override { return "TNumIO"; }

  // From another TNumIO: InputFormat, Beep, the range and DecPlaceSep (not the decimals,
  // not the text).
  void Assign(plat::TPersistent* Source) override;
  void AssignTo(plat::TPersistent* Dest) override;

  // Changing the format or the separator tests the present text at once (a text that
  // fails becomes empty).
  TInFormat InputFormat() const { return FInFormat; }
  void SetInputFormat(TInFormat Value);
  Qel_qelbase::TDecPSep DecPlaceSep() const { return FDecPSep; }
  void SetDecPlaceSep(Qel_qelbase::TDecPSep Value);
  // Decimals of itFixPoint, 1 to 8; the text is not tested again.
  int32_t FixPointDecPlaces() const { return FFixPDecPl; }
  void SetFixPointDecPlaces(int32_t Value);
  // The accepted range; a bound set beyond the other swaps them. The text is tested again.
  double RangeLow() const { return FMinimum; }
  void SetRangeLow(double Value);
  double RangeHigh() const { return FMaximum; }
  void SetRangeHigh(double Value);
  bool Beep() const { return FBeep; }
  void SetBeep(bool Value) { FBeep = Value; }

  // The text's number ("," read as "."; 0 when the text is no number); writing it sets the
  // text in the form of the input format.
  double Value() const { return GetLabValue(); }
  void SetValue(double Value) { SetLabValue(Value); }
  double GetLabValue() const;
  void SetLabValue(double Value);

 protected:
  // Filters every change of the text (see the class comment); accepted changes fire OnChange.
  void Change() override;

 private:
  QEL_HIDDEN bool ConvertNumString(const std::string& Text, double& Value) const;
  QEL_HIDDEN bool ConvertNumString(const std::string& Text, double& Value, int32_t SepMode) const;
  QEL_HIDDEN void SetEditText(const std::string& Text);
  QEL_HIDDEN int32_t ScannerSepMode() const;

  TInFormat FInFormat = itDynamic;
  int32_t FFixPDecPl = 2;
  std::string FOldText;
  bool FInternalChg = false;
  bool FBeep = false;
  double FMinimum = 0;
  double FMaximum = 0;
  Qel_qelbase::TDecPSep FDecPSep = Qel_qelbase::dsSystem;
};

}  // namespace Qel_numio

QEL_API_END
