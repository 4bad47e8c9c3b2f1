/*
 * Holds up to MaxColSelColors colours, names and editable flags in three parallel arrays indexed
 * by entry minus one, and mirrors the first FNumColors names into the combo list. Setters change
 * the arrays and call Refresh or refill the list, while DrawItem paints every item from the arrays
 * rather than from the item strings. FSelColorIx tracks the selected entry: Click copies it from
 * ItemIndex, and DropDown uses it with FMouseAreaCode, which MouseMove sets, to edit the selected
 * colour through a dialog.
 */
#include "qelcontrols/Qel_colsel/TColSel.h"

#include <cmath>
#include <memory>

#include "qelcore/Qel_qelcolors.h"

using namespace plat;

namespace Qel_colsel {

// All 47 slots are filled here with unfiltered ColorToString names, so raising NumColors later
// shows table colours rather than zeros.
TColSel::TColSel(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetSorted(false);
  SetStyle(csOwnerDrawFixed);
  for (int32_t i = 0; i < MaxColSelColors; ++i) {
    FColors[i] = Qel_qelcolors::PredefinedColors[i];
    FColorNames[i] = ColorToString(FColors[i]);
  }
}

void TColSel::Loaded() {
  TCustomComboBox::Loaded();
  LoadColorsIntoComboList();
}

void TColSel::LoadColorsIntoComboList() {
  Items()->Clear();
  // Counts down, so with 3 colours the strings are added as names 3, 2, 1.
  for (int32_t i = FNumColors; i >= 1; --i) Items()->Add(FColorNames[i - 1]);
  // The item index is zero-based, so entry 1 selects item 0.
  SetItemIndex(FSelColorIx - 1);
}

String TColSel::NameOf(TColor Color) {
  String name = ColorToString(Color);
  if (OnColorNameChange) OnColorNameChange(this, name);
  return name;
}

void TColSel::SetNumColors(int32_t Value) {
  if (Value < 1 || Value > MaxColSelColors) return;
  FNumColors = Value;
  FSelColorIx = 1;
  LoadColorsIntoComboList();
}

void TColSel::SetColorBarWidth(int32_t Value) {
  // Negative widths and the current width are ignored; a width of zero makes DrawItem skip the
  // colour bar.
  if (Value == FColorBarWidth || Value < 0) return;
  FColorBarWidth = Value;
  Refresh();
}

void TColSel::SetEnabled(bool Value) {
  // FEnabled is kept here because DrawItem reads it to choose the grey drawing.
  FEnabled = Value;
  TCustomComboBox::SetEnabled(Value);
  Refresh();
}

TColor TColSel::SelColor() const { return FColors[FSelColorIx - 1]; }

void TColSel::SetSelColor(TColor Value) {
  // Colours are compared as RGB, so a system colour matches an entry with the same plain RGB
  // value; only the first NumColors entries are searched.
  const TColor rgb = ColorToRGB(Value);
  int32_t found = -1;
  for (int32_t i = 0; i < FNumColors && found < 0; ++i)
    if (ColorToRGB(FColors[i]) == rgb) found = i;
  if (found >= 0) {
    FSelColorIx = found + 1;
    SetItemIndex(found);
  } else {
    FColors[FSelColorIx - 1] = Value;
    // The colour is stored as given, but its name is taken from the RGB value.
    FColorNames[FSelColorIx - 1] = NameOf(rgb);
  }
  Refresh();
}

TColor TColSel::GetArrayColor(int32_t Index) const {
  return Index >= 1 && Index <= FNumColors ? FColors[Index - 1] : 0;
}

void TColSel::SetArrayColor(int32_t Index, TColor Value) {
  if (Index < 1 || Index > FNumColors) return;
  FColors[Index - 1] = Value;
  FColorNames[Index - 1] = NameOf(Value);
  Refresh();
}

String TColSel::GetArrayColorName(int32_t Index) const {
  return Index >= 1 && Index <= FNumColors ? FColorNames[Index - 1] : String();
}

bool TColSel::GetArrayAllowEdit(int32_t Index) const {
  return Index >= 1 && Index <= FNumColors && FIsUserEditable[Index - 1];
}

void TColSel::SetArrayAllowEdit(int32_t Index, bool Value) {
  if (Index < 1 || Index > FNumColors) return;
  FIsUserEditable[Index - 1] = Value;
  Refresh();
}

void TColSel::SetAllColorEditFlags() {
  FIsUserEditable.fill(true);
  Refresh();
}

void TColSel::ResetAllColorEditFlags() {
  FIsUserEditable.fill(false);
  Refresh();
}

String TColSel::GetSelColorID() const {
  if (ItemIndex() < 0) return String();
  return FColorNames[FSelColorIx - 1];
}

void TColSel::LoadPalette(int32_t First, int32_t Count) {
  FSelColorIx = 1;
  FNumColors = Count;
  for (int32_t i = 0; i < Count; ++i) {
    FColors[i] = Qel_qelcolors::PredefinedColors[First - 1 + i];
    FColorNames[i] = NameOf(FColors[i]);
  }
  LoadColorsIntoComboList();
}

void TColSel::LoadBasicVGAPalette() { LoadPalette(1, 16); }
void TColSel::LoadExtendedPalette() { LoadPalette(1, 20); }
void TColSel::LoadStandardPalette() { LoadPalette(1, 47); }
void TColSel::LoadWindowsSystemPalette() { LoadPalette(21, 27); }

void TColSel::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState /*State*/) {
  // Index is used directly as the array slot; indexes outside the arrays draw nothing.
  if (Index < 0 || Index >= MaxColSelColors) return;
  TCanvas* cv = Canvas();
  const TColor savedBrush = cv->Brush()->Color();
  const TColor savedFont = cv->Font()->Color();
  const int32_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  const int32_t wb = FColorBarWidth;
  cv->Brush()->SetStyle(bsSolid);
  if (wb > 0) {
    if (FEnabled) {
      cv->Brush()->SetColor(FColors[Index]);
    } else {
      cv->Pen()->SetColor(0xC0C0C0);
      cv->Brush()->SetColor(0xC0C0C0);
      // When disabled, a grey block covers the bar column one pixel beyond the item, and the bar
      // is then drawn with a grey fill and a dark grey outline.
      cv->Rectangle(L - 1, T - 1, L + wb + 3, B + 1);
      cv->Pen()->SetColor(0x808080);
    }
    cv->Rectangle(L + 3, T + 2, L + wb + 3, B - 2);
  }
  if (FIsUserEditable[Index] && wb > 11 && FEnabled) {
    const TColor rgb = ColorToRGB(FColors[Index]);
    const double r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    // Green counts twice. White gives sqrt(4·255²)/2 = 255, which is above 180, so the sign is
    // black; black gives 0 and a white sign. The sign is drawn only on bars wider than 11 pixels.
    const double v = std::sqrt(r * r + b * b + 2 * g * g) / 2;
    cv->Pen()->SetColor(v > 180 ? clBlack : clWhite);
    const TPoint sign[7] = {{L + 5, T + 4},  {L + 5, B - 5}, {L + 8, B - 5}, {L + 11, B - 8},
                            {L + 11, T + 7}, {L + 8, T + 4}, {L + 5, T + 4}};
    cv->Polyline(sign);
    cv->Pen()->SetColor(clBlack);
  }
  if (FEnabled) {
    cv->Font()->SetColor(clBlack);
    cv->Brush()->SetColor(Color());
  } else {
    cv->Font()->SetColor(0x808080);
    cv->Brush()->SetColor(0xC0C0C0);
  }
  const TRect textRect{L + wb + 3, T, R, B};
  const String& name = FColorNames[Index];
  // The text is centred vertically: an item 16 pixels high with text 12 pixels high places the
  // text at T + 2.
  cv->TextRect(textRect, textRect.Left + 3, T + ((B - T) - cv->TextHeight(name)) / 2, name);
  cv->Brush()->SetColor(savedBrush);
  cv->Font()->SetColor(savedFont);
}

void TColSel::Click() {
  // Only a real selection updates FSelColorIx; an ItemIndex of -1 keeps the previous entry.
  if (ItemIndex() >= 0) FSelColorIx = ItemIndex() + 1;
  TCustomComboBox::Click();
}

void TColSel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // Area 1 is the colour bar column, the only place where DropDown opens the dialog.
  FMouseAreaCode = X < FColorBarWidth ? 1 : 0;
  TCustomComboBox::MouseMove(Shift, X, Y);
}

void TColSel::DropDown() {
  if (FMouseAreaCode == 1 && FIsUserEditable[FSelColorIx - 1]) {
    auto dlg = std::make_unique<TColorDialog>(this);
    dlg->SetColor(FColors[FSelColorIx - 1]);
    if (dlg->Execute()) {
      FColors[FSelColorIx - 1] = dlg->Color();
      String name = ColorToString(ColorToRGB(dlg->Color()));
      // Unlike NameOf, the name here starts from the RGB value; the handler may change it before
      // it is stored.
      if (OnChange) OnChange(this);
      if (OnColorNameChange) OnColorNameChange(this, name);
      FColorNames[FSelColorIx - 1] = name;
    }
    // The dialog is freed before Refresh, and the list still drops down afterwards through the
    // base call.
    dlg.reset();
    Refresh();
  }
  TCustomComboBox::DropDown();
}

}  // namespace Qel_colsel
