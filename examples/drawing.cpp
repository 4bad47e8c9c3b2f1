// Drawing on the platform layer's canvas and saving the picture as PNG.
#include <cstdio>

#include "platform/plat_graphics.h"
#include "qelcore/Qel_qelbase.h"

int main() {
  plat::TBitmap bitmap;
  bitmap.SetSize(240, 120);
  plat::TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(plat::clWhite);
  // The whole bitmap is filled white before the frame and shapes are drawn over it.
  canvas->FillRect(plat::Rect(0, 0, 240, 120));
  Qel_qelbase::DrawFrame(canvas, Qel_qelbase::fsRaised, 4, 4, 235, 115, plat::clWhite, plat::clSilver, plat::clGray,
                         plat::clBlack, plat::clBlack);

  canvas->Pen()->SetColor(plat::clNavy);
  canvas->Brush()->SetColor(0xFFCC99);
  canvas->Ellipse(20, 20, 100, 90);
  canvas->Brush()->SetColor(plat::clWhite);
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(12);
  canvas->TextOut(115, 40, "Hello, canvas");
  // Marks 1 to 6 are drawn 18 pixels apart at y 85, from x 128 up to x 218.
  for (uint8_t mark = 1; mark <= 6; ++mark) Qel_qelbase::DrawMarkOnCanvas(canvas, mark, 110 + 18 * mark, 85);

  const char* path = "drawing.png";
  plat::TPngImage png;
  // The PNG takes its picture from the bitmap before it is written to disk.
  png.Assign(&bitmap);
  png.SaveToFile(path);
  std::printf("wrote %s (%dx%d)\n", path, bitmap.Width(), bitmap.Height());
}
