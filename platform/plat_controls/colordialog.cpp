// The colour dialog's form.
#include "platform/plat_controls/colordialog.h"

#include <algorithm>
#include <memory>

#include "platform/plat_controls/extctrls.h"
#include "platform/plat_controls/stdctrls.h"
#include "platform/plat_sysutils.h"

namespace plat {

namespace {
// SwatchSize is the side of a swatch and SwatchStep its pitch, so neighbouring swatches leave a
// 4-pixel gap and eight columns make the form 8 * 24 + 16 = 208 pixels wide.
constexpr Integer SwatchSize = 20;
constexpr Integer SwatchStep = 24;

// Red goes in the low byte, green in the next and blue in the third, each clamped first: (300, -5,
// 128) gives 255 | 0 << 8 | 128 << 16.
TColor RGBColor(Integer R, Integer G, Integer B) {
  return static_cast<TColor>(std::clamp(R, 0, 255) | (std::clamp(G, 0, 255) << 8) | (std::clamp(B, 0, 255) << 16));
}

// The form of one Execute: it keeps the present colour and the controls in step.
class TColorForm : public TForm {
 public:
  // The hint and the OK button must exist before SetPresent runs at the end, because SetPresent
  // calls ShowValid, which uses both.
  explicit TColorForm(TColor Start) {
    SetCaption("Color");
    SetBounds(0, 0, 8 * SwatchStep + 16, 6 * SwatchStep + 110);
    SetKeyPreview(true);
    SetPosition(poOwnerFormCenter);
    for (Integer i = 0; i < 48; ++i) {
      auto* swatch = new TPanel(this);
      swatch->SetName("Swatch" + std::to_string(i));
      swatch->SetParent(this);
      // Swatch i sits in column i % 8 and row i / 8: swatch 13 goes to column 5, row 1, at left 8
      // + 120 = 128 and top 8 + 24 = 32.
      swatch->SetBounds(8 + (i % 8) * SwatchStep, 8 + (i / 8) * SwatchStep, SwatchSize, SwatchSize);
      swatch->SetBevelOuter(bvLowered);
      swatch->SetColor(TColorDialog::BasicColor(i));
      swatch->SetTabStop(false);
      swatch->OnClick = [this, i](TObject*) { SetPresent(TColorDialog::BasicColor(i)); };
    }
    // The row of edits lies under the six swatch rows: 8 + 144 + 4 = 156.
    const Integer y = 8 + 6 * SwatchStep + 4;
    const char* names[3] = {"RedEdit", "GreenEdit", "BlueEdit"};
    for (Integer k = 0; k < 3; ++k) {
      auto* e = new TEdit(this);
      e->SetName(names[k]);
      e->SetParent(this);
      e->SetBounds(8 + k * 44, y, 40, 21);
      e->SetMaxLength(3);
      e->OnChange = [this](TObject*) { PartsTyped(); };
      FParts[k] = e;
    }
    FPreview = new TPanel(this);
    FPreview->SetName("Preview");
    FPreview->SetParent(this);
    // The preview takes the rest of the row after the three edits: 208 - 16 - 132 = 60 pixels.
    FPreview->SetBounds(8 + 3 * 44, y, Width() - 16 - 3 * 44, 21);
    FPreview->SetBevelOuter(bvLowered);
    auto button = [this](const char* Name, const char* Caption, Integer Left, TModalResult Result) {
      auto* b = new TButton(this);
      b->SetName(Name);
      b->SetCaption(Caption);
      b->SetParent(this);
      // The buttons sit 40 pixels above the form's bottom: with a height of 6 * 24 + 110 = 254,
      // their top is 214.
      b->SetBounds(Left, Height() - 40, 75, 25);
      b->OnClick = [this, Result](TObject*) { SetModalResult(Result); };
      return b;
    };
    FOk = button("OKButton", "OK", 8, mrOk);
    button("CancelButton", "Cancel", 8 + 80, mrCancel);
    FRangeHint = new TLabel(this);
    FRangeHint->SetName("RangeHint");
    FRangeHint->SetParent(this);
    FRangeHint->SetCaption("Each part: 0 to 255");
    FRangeHint->SetTransparent(true);
    FRangeHint->Font()->SetColor(clMaroon);
    FRangeHint->SetBounds(8, y + 25, Width() - 16, 15);
    FRangeHint->Hide();
    // Start may be a system colour. ColorToRGB resolves it, and the mask keeps only its three
    // colour bytes.
    SetPresent(static_cast<TColor>(ColorToRGB(Start) & 0xFFFFFF));
    SetActiveControl(FParts[0]);
  }

  TColor Present() const { return FPresent; }

 protected:
  // KeyPreview gives the form each key before the focused control. Setting Key to 0 consumes Enter
  // and Esc, and other keys go on untouched.
  void KeyPress(char& Key) override {
    TForm::KeyPress(Key);
    if (Key == '\r') {
      if (FOk->Enabled()) SetModalResult(mrOk);
    } else if (Key == 27)
      SetModalResult(mrCancel);
    else
      return;
    Key = 0;
  }

 private:
  // FSyncing makes PartsTyped ignore the OnChange that each SetText fires. Without it, the first
  // edit's change would be read against the two edits that still hold old parts.
  void SetPresent(TColor Value) {
    FPresent = Value;
    FPreview->SetColor(Value);
    FSyncing = true;
    // For 0x804020 the parts are red 32, green 64 and blue 128.
    const Integer parts[3] = {Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF};
    for (Integer k = 0; k < 3; ++k) FParts[k]->SetText(std::to_string(parts[k]));
    FSyncing = false;
    ShowValid(true);
  }
  void PartsTyped() {
    if (FSyncing) return;
    Integer v[3];
    bool valid = true;
    // An empty part, "-1" or "300" makes the whole colour invalid, and the checks stop at the
    // first bad part.
    for (Integer k = 0; k < 3; ++k) valid = valid && TryStrToInt(FParts[k]->Text(), v[k]) && v[k] >= 0 && v[k] <= 255;
    ShowValid(valid);
    // While the parts are invalid, FPresent keeps the last valid colour, and the disabled OK
    // cannot confirm it.
    if (!valid) return;
    FPresent = RGBColor(v[0], v[1], v[2]);
    FPreview->SetColor(FPresent);
  }
  // OK confirms only a colour the parts show: while one of them is no number of 0..255 it
  // is refused, and the hint says why.
  void ShowValid(bool Valid) {
    FOk->SetEnabled(Valid);
    FRangeHint->SetVisible(!Valid);
  }

  TEdit* FParts[3] = {nullptr, nullptr, nullptr};
  TPanel* FPreview = nullptr;
  TButton* FOk = nullptr;
  TLabel* FRangeHint = nullptr;
  TColor FPresent = clBlack;
  bool FSyncing = false;
};
}  // namespace

// Index 10 is hue 2, yellow (255, 255, 0), in row 1, and each part becomes c * 2 / 3, which gives
// (170, 170, 0). Index 33 is orange in row 4, where 128 + 127 * 2 / 4 gives (255, 191, 127).
TColor TColorDialog::BasicColor(Integer Index) {
  // Eight hues (red, orange, yellow, green, cyan, blue, violet, grey) from dark to light.
  static const Integer hues[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 192, 0},
                                     {0, 192, 192}, {0, 0, 255},   {160, 0, 192}, {128, 128, 128}};
  // Indexes outside the range are pulled in: -3 becomes swatch 0 and 99 becomes swatch 47.
  Index = std::clamp(Index, 0, 47);
  const Integer* h = hues[Index % 8];
  const Integer row = Index / 8;  // 0: darkest, 5: lightest
  auto part = [&](Integer c) {
    // Rows 0 to 2 darken the hue by thirds, rows 3 to 5 lighten it by quarters.
    if (row < 3) return c * (row + 1) / 3;
    return c + (255 - c) * (row - 2) / 4;
  };
  // Column 7 takes its grey from a table instead of scaling: index 15, in row 1, is (64, 64, 64).
  if (Index % 8 == 7) {
    static const Integer greys[6] = {0, 64, 128, 160, 192, 255};
    return RGBColor(greys[row], greys[row], greys[row]);
  }
  return RGBColor(part(h[0]), part(h[1]), part(h[2]));
}

// FForm is set for the time of ShowModal, so the host's OnShowModal can reach the form through
// Form(). It is cleared on both exits because the unique_ptr frees the form when Execute returns.
bool TColorDialog::Execute() {
  auto form = std::make_unique<TColorForm>(FColor);
  FForm = form.get();
  TModalResult result;
  try {
    result = form->ShowModal();
  } catch (...) {
    FForm = nullptr;
    throw;
  }
  FForm = nullptr;
  if (result != mrOk) return false;
  // Only mrOk stores the colour, and it is read while the form is still alive. Any other result
  // leaves Color unchanged.
  FColor = form->Present();
  return true;
}

}  // namespace plat
