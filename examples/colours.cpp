// Colours and palettes: a few colour-model conversions, colour names, palette strips of
// the ready-made anchor sets drawn into colours.png, a palette saved as text, and a small
// regular-expression search over colour names.
#include <cstdio>
#include <string>

#include "platform/plat_graphics.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelcore/Qel_stringl.h"

using namespace Qel_qelcolors;

namespace {

constexpr int Width = 512;
constexpr int StripHeight = 28;

// One palette as a horizontal strip with its label.
void DrawStrip(plat::TCanvas* canvas, int row, const TColorArray& palette, const char* label) {
  const int top = 8 + row * (StripHeight + 18);
  canvas->Brush()->SetColor(plat::clWhite);
  canvas->TextOut(8, top, label);
  for (int x = 0; x < Width - 16; ++x) {
    const int ix = 1 + x * palette.Size() / (Width - 16);
    canvas->Pen()->SetColor(palette.ColorElem(ix));
    canvas->MoveTo(8 + x, top + 16);
    canvas->LineTo(8 + x, top + 16 + StripHeight);
  }
}

}  // namespace

int main() {
  double H, S, L;
  ColorToHSL(0x3F85CD, H, S, L);  // Peru
  std::printf("%s: H %.1f S %.3f L %.3f -> %s\n", ObtainColorName(0x3F85CD).c_str(), H, S, L,
              ColorToHexStr(HSLtoColor(H, S, L)).c_str());
  std::printf("grey of %s: %d; mean of red and blue: %s\n", ObtainColorName(plat::clRed).c_str(),
              ColorToGray(plat::clRed), ObtainColorName(MeanColor(plat::clRed, plat::clBlue)).c_str());
  std::printf("600 nm is %s\n", ColorToHexStr(WavelengthToColor(600, 0.8)).c_str());

  TColorArray palette;
  plat::TBitmap bitmap;
  bitmap.SetSize(Width, 8 + 6 * (StripHeight + 18));
  plat::TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(plat::clWhite);
  canvas->FillRect(plat::Rect(0, 0, bitmap.Width(), bitmap.Height()));
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(9);

  DrawStrip(canvas, 0, palette, "ColorArray_Rainbow");
  palette.LogTransform(0.7);
  DrawStrip(canvas, 1, palette, "Rainbow, LogTransform(0.7)");
  palette.FillByInterpolation(8, ColorArray_Geo1);
  DrawStrip(canvas, 2, palette, "ColorArray_Geo1 in 8 levels");
  palette.FillByInterpolation(0, ColorArray_MorgenStemning);
  DrawStrip(canvas, 3, palette, "ColorArray_MorgenStemning");
  palette.FillByInterpolation(0, ColorArray_Circle);
  palette.InvertColors();
  DrawStrip(canvas, 4, palette, "ColorArray_Circle, inverted");
  for (int i = 1; i <= palette.Size(); ++i) palette.SetColorElem(i, WavelengthToColor(380 + i * 400 / 1001, 0.8));
  DrawStrip(canvas, 5, palette, "WavelengthToColor, 380 to 780 nm");

  plat::TPngImage png;
  png.Assign(&bitmap);
  png.SaveToFile("colours.png");
  std::printf("wrote colours.png (%dx%d)\n", bitmap.Width(), bitmap.Height());

  palette.Resize(16);
  palette.FillByInterpolation(0, ColorArray_Contrast);
  std::printf("palette of 16 saved to palette.txt: %s\n", palette.StoreOnFile(1, 16, "palette.txt") ? "yes" : "no");

  Qel_stringl::TGrep grep;
  grep.SetIgnoreCase(true);
  grep.SetRegExp("^dark[a-z]+(green)?4$");
  std::printf("colour names matching %s:", grep.RegExp().c_str());
  for (std::string_view name : AllQELColorNames) {
    int pos;
    if (grep.MatchString(std::string(name), pos)) std::printf(" %.*s", static_cast<int>(name.size()), name.data());
  }
  std::printf("\n");

  // A pattern whose search would explode by backtracking: every thread of the pattern runs
  // through the text in step, so a megabyte of "a" is rejected in a moment.
  grep.SetIgnoreCase(false);
  grep.SetRegExp("a*" + std::string(62, '.') + "b");
  const std::string text(1 << 20, 'a');
  int pos;
  std::printf("\"a*\", 62 \".\" and \"b\" in 1 MiB of \"a\": %s\n", grep.MatchString(text, pos) ? "found" : "no match");
}
