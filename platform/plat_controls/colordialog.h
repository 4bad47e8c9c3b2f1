// The colour dialog. Execute shows a modal form (see TCustomForm::ShowModal: the host's
// OnShowModal answers it at once by acting on the form's controls, as a person would;
// without it the desktop host, when it runs, shows the form as a modal window) and tells
// whether the person confirmed a colour. The form, captioned "Color", holds:
//   "Swatch0" .. "Swatch47"  panels of the basic colours, 8 to a row; a click picks one;
//   "RedEdit", "GreenEdit", "BlueEdit"  the parts of the present colour, 0 to 255; typing a
//                            number there changes the colour;
//   "Preview"                a panel in the present colour;
//   "OKButton", "CancelButton"  push buttons that end the dialog (Enter on another control
//                               is OK, Esc is Cancel);
//   "RangeHint"              a label, "Each part: 0 to 255", shown while a part holds text
//                            that is no whole number from 0 to 255: meanwhile OK is disabled
//                            and Enter does nothing, so that the colour confirmed is always
//                            the one the parts show.
// The present colour starts as Color (resolved to RGB); confirming stores it in Color.
#pragma once

#include "platform/plat_controls/forms.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* AOwner = nullptr) : TCommonDialog(AOwner) {}
  String ClassName() const override { return "TColorDialog"; }

  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Kept for the caller, in the form "ColorA=RRGGBB" (hexadecimal); the dialog does not
  // change them.
  TStrings* CustomColors() { return &FCustomColors; }

  bool Execute() override;
  // The dialog's form while Execute runs (nullptr otherwise).
  TCustomForm* Form() const { return FForm; }

  // The colour of basic swatch Index (0..47).
  static TColor BasicColor(Integer Index);

 private:
  TColor FColor = clBlack;
  TStringList FCustomColors;
  TCustomForm* FForm = nullptr;
};

}  // namespace plat

QEL_API_END
