// Five display controls on one form: a progress bar that counts up by itself, a
// seven-segment read-out, a rotated label, a scrolling dot-matrix text and an auto-repeat
// button held down for a second. The form is saved as displays.png.
#include <cstdio>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_progbar.h"
#include "qelcontrols/Qel_rasterlab.h"
#include "qelcontrols/Qel_repsbut.h"
#include "qelcontrols/Qel_rotlab.h"
#include "qelcontrols/Qel_sevenseg.h"

#include "show.h"

using namespace plat;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 440, 340);
  form.SetColor(clBtnFace);

  // The bar starts at 40 and moves by the step of 5 once auto increment is switched on below.
  auto* bar = new Qel_progbar::TProgBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(10, 10, 300, 28);
  bar->SetShowColorGradient(true);
  bar->SetGridDist(10);
  bar->SetValue(40);
  bar->SetAutoIncStep(5);

  auto* seg = new Qel_sevenseg::TSevenSeg(&form);
  seg->SetParent(&form);
  seg->SetBounds(10, 50, 216, 76);
  seg->SetNumDigits(6);
  // The literal is split so the letter C is not read as another hex digit of the preceding \x
  // escape.
  seg->SetCaption(
      "-21.5\xC2\xB0"
      "C");

  auto* rot = new Qel_rotlab::TRotLab(&form);
  rot->SetParent(&form);
  rot->SetBounds(240, 50, 120, 120);
  rot->SetCaption("rotated 30\xC2\xB0");
  rot->SetTextAngle(30);

  auto* dots = new Qel_rasterlab::TRasterLab(&form);
  dots->SetParent(&form);
  dots->SetBounds(10, 180, 420, 60);
  dots->SetText("Dot matrix \xC3\x84");
  dots->SetAutoHeight(true);
  dots->SetScrollIncrement(4);
  dots->SetScrollMode(Qel_rasterlab::rdsmRight);

  int repeats = 0;
  auto* button = new Qel_repsbut::TRepSpeedButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 260, 60, 30);
  button->SetCaption("+1");
  // Each repeat rewrites the read-out from the count: after 3 repeats it begins "-23.5".
  button->SetOnRepeatClick([&](TObject*) {
    ++repeats;
    seg->SetCaption("-2" + std::to_string(repeats) +
                    ".5\xC2\xB0"
                    "C");
  });

  THostDriver driver(&form);
  // Auto increment starts just before time is advanced, so the bar counts only during the Advance
  // calls.
  bar->SetAutoInc(true);
  // The pointer is moved onto the button (x 10–70, y 260–290) before it is pressed there.
  driver.MouseMove(30, 270);
  driver.MouseDown(mbLeft, 30, 270);
  // 100 steps of 10 ms each keep the button held for 1000 ms.
  for (int i = 0; i < 100; ++i) driver.Advance(10);  // one second, held
  driver.MouseUp(mbLeft, 30, 270);
  // Another 1.2 s after release lets the bar and the scrolling text move on.
  for (int i = 0; i < 120; ++i) driver.Advance(10);
  driver.SaveToPng("displays.png");
  std::printf("bar value %.0f, %d repeats while held, text scrolled by %d pixels\n", bar->Value(), repeats,
              dots->ScrollPosX());
  std::printf("saved displays.png\n");
  return ShowMainForm(argc, argv, "Displays");
}
