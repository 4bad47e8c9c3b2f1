// TColSel: an owner-drawn combo box listing up to 47 colours (the shared table
// PredefinedColors), each shown as a colour bar and a name.
//
// Entries are numbered 1..NumColors. The list's item strings run from the last entry
// down to the first, but every item is drawn from the entry of its position, so entry i
// always shows at position i. A control made in code shows an empty list until NumColors
// is set or a palette is loaded (Loaded fills it for one read from a form).
//
// Names come from plat::ColorToString and may be changed by OnColorNameChange whenever a
// colour is set. An entry marked editable shows an edit sign on its bar; dropping the
// list down with the mouse over the bar column opens a colour dialog for the selected
// entry when it is editable.
#pragma once

#include <array>

#include "platform/plat_controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_colsel {

using TOnColorNameChangeEvent = std::function<void(plat::TObject* Sender, plat::String& ColorName)>;

inline constexpr int32_t MaxColSelColors = 47;

class TColSel : public plat::TCustomComboBox {
 public:
  // Owner-drawn (csOwnerDrawFixed), unsorted, bar width 30, 20 colours in use, entry 1
  // selected, no entry editable.
  explicit TColSel(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TColSel"; }

  void Loaded() override;

  // 1..47; other values are ignored. A valid value (also the current one) selects entry 1
  // and refills the list.
  int32_t NumColors() const { return FNumColors; }
  void SetNumColors(int32_t Value);
  int32_t ColorBarWidth() const { return FColorBarWidth; }
  void SetColorBarWidth(int32_t Value);
  // The colour of the selected entry. Writing selects the first entry of the same RGB
  // value, or else replaces (and renames) the selected entry's colour.
  plat::TColor SelColor() const;
  void SetSelColor(plat::TColor Value);
  void SetEnabled(bool Value) override;

  // Colour Index (1..NumColors); 0 outside, writes outside ignored.
  plat::TColor Colors(int32_t Index) const { return GetArrayColor(Index); }
  void SetColors(int32_t Index, plat::TColor Value) { SetArrayColor(Index, Value); }
  plat::TColor GetArrayColor(int32_t Index) const;
  void SetArrayColor(int32_t Index, plat::TColor Value);
  // Name of colour Index; empty outside 1..NumColors.
  plat::String ColorNames(int32_t Index) const { return GetArrayColorName(Index); }
  plat::String GetArrayColorName(int32_t Index) const;
  // Editable flag of colour Index (1..NumColors); false outside, writes outside ignored.
  bool ColorEditAllowed(int32_t Index) const { return GetArrayAllowEdit(Index); }
  void SetColorEditAllowed(int32_t Index, bool Value) { SetArrayAllowEdit(Index, Value); }
  bool GetArrayAllowEdit(int32_t Index) const;
  void SetArrayAllowEdit(int32_t Index, bool Value);
  void SetAllColorEditFlags();
  void ResetAllColorEditFlags();
  // The selected colour's name; empty when no entry is selected.
  plat::String SelColorID() const { return GetSelColorID(); }
  plat::String GetSelColorID() const;

  // Palettes from PredefinedColors: entries 1..16, 1..20, 1..47, and the 27 system
  // colours (entries 21..47). Each selects entry 1 and keeps the editable flags.
  void LoadBasicVGAPalette();
  void LoadExtendedPalette();
  void LoadStandardPalette();
  void LoadWindowsSystemPalette();

  TOnColorNameChangeEvent OnColorNameChange;

 protected:
  void DrawItem(int32_t Index, const plat::TRect& Rect, plat::TOwnerDrawState State) override;
  void Click() override;
  void DropDown() override;
  void MouseMove(plat::TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  QEL_HIDDEN void LoadColorsIntoComboList();
  QEL_HIDDEN void LoadPalette(int32_t First, int32_t Count);
  // The name of Color as stored: ColorToString, passed through OnColorNameChange.
  plat::String NameOf(plat::TColor Color);

  int32_t FColorBarWidth = 30;
  int32_t FSelColorIx = 1;
  int32_t FNumColors = 20;
  bool FEnabled = true;
  int32_t FMouseAreaCode = 0;
  std::array<plat::TColor, MaxColSelColors> FColors{};
  std::array<plat::String, MaxColSelColors> FColorNames;
  std::array<bool, MaxColSelColors> FIsUserEditable{};
};

}  // namespace Qel_colsel

QEL_API_END
