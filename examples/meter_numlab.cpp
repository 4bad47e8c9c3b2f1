// A small instrument panel: two meters (a 90-degree dial with coloured sectors and a
// 300-degree dial with a second needle) and three numeric labels showing the same reading.
// Moving the mouse over the first meter reports the value under the pointer. The form is
// saved as meter_numlab.png.
#include <cstdio>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_meter.h"
#include "qelcontrols/Qel_numlab.h"

#include "show.h"

using namespace plat;
using Qel_meter::TMeter;
using Qel_numlab::TNumLab;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 640, 330);
  form.SetColor(0xE0F0F0);

  auto* volts = new TMeter(&form);
  volts->SetParent(&form);
  volts->SetBounds(10, 10, 297, 209);
  volts->SetCaption("Volt");
  volts->SetScaleBkVisible(true);
  volts->SetMeterMaxValue(250);
  volts->SetThresholdLow(50);
  volts->SetThresholdHigh(200);
  volts->NeedleLayout()->SetShadowDx(3);
  volts->NeedleLayout()->SetShadowDy(3);
  volts->SetValue(182.5);

  auto* rpm = new TMeter(&form);
  rpm->SetParent(&form);
  rpm->SetBounds(320, 10, 297, 209);
  rpm->SetMeterLayout(Qel_meter::mlCirc300);
  rpm->SetCaption("rpm");
  rpm->SetMeterMaxValue(8000);
  rpm->SetMeterNrTicks(8);
  rpm->SetMeterDecPlaces(0);
  rpm->SetThresholdHigh(6500);
  rpm->SetThresholdLow(500);
  rpm->NeedleLayoutSec()->SetVisible(true);
  rpm->NeedleLayoutSec()->SetColorBody(0x4040FF);
  rpm->NeedleLayoutSec()->SetPercentNeedleLength(70);
  rpm->SetValue(3150);
  rpm->SetValueSec(6000);

  const Qel_numlab::TDisplay kinds[] = {Qel_numlab::dtFixP, Qel_numlab::dtExp, Qel_numlab::dtInt};
  const char* names[] = {"fixed", "exp", "int"};
  for (int i = 0; i < 3; ++i) {
    auto* lab = new TNumLab(&form);
    lab->SetParent(&form);
    lab->SetBounds(10 + 205 * i, 240, 200, 28);
    lab->SetLeftSpace(45);
    lab->SetLeftText(names[i]);
    lab->SetRightText("V");
    lab->SetDisplayType(kinds[i]);
    lab->SetPrecision(3);
    lab->SetTransparent(i == 2);
    lab->SetValue(volts->Value());
  }

  THostDriver host(&form);
  volts->OnMouseMoveInMeter = [](TObject*, bool within, TShiftState, double v) {
    if (within)
      std::printf("pointer over %.1f V\n", v);
    else
      std::printf("pointer outside the scale\n");
  };
  host.MouseMove(10 + 148, 60);
  host.MouseMove(10 + 148, 205);
  host.SaveToPng("meter_numlab.png");
  std::printf("wrote meter_numlab.png (%d x %d)\n", form.Width(), form.Height());
  return ShowMainForm(argc, argv, "Meter and numeric label");
}
