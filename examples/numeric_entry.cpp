// The two numeric entry fields on one form, driven through the headless host: a filtering
// edit that refuses a value out of its range, and a self-drawn entry box with spin buttons
// that snap to pivots and a gauge strip clicked to set the value. The form is saved as
// numeric_entry.png.
#include <cstdio>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_numio.h"

#include "show.h"

using namespace plat;
using namespace Qel_numio;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 260, 110);

  auto* edit = new TNumIO(&form);
  edit->SetParent(&form);
  edit->SetBounds(45, 10, 120, 21);
  edit->SetInputFormat(itFixPoint);
  edit->SetRangeHigh(100);
  edit->SetRangeLow(-100);
  edit->SetBeep(true);

  auto* box = new TNumIO2(&form);
  box->SetParent(&form);
  box->SetBounds(10, 50, 200, 40);
  box->SetHeight(40);
  box->SetLeftText("T");
  box->SetRightText("K");
  box->SetButVisible(true);
  box->SetGaugeVisible(true);
  box->SetRangeLow(200);
  box->SetRangeHigh(400);
  box->ButtonPivots = {273.15, 300, 373.15};
  int boxChanges = 0;
  box->OnChange = [&](TObject*) { ++boxChanges; };

  THostDriver host(&form);
  edit->SetFocus();
  host.Type("42");  // shown with two decimals
  std::printf("edit after typing 42: '%s'\n", edit->Text().c_str());
  host.Press(VK_HOME);
  host.Type("9");  // 942 is out of range: refused with a beep
  std::printf("edit after a refused 9: '%s' (beeps: %zu)\n", edit->Text().c_str(), BeepLog().size());

  box->SetFocus();
  host.Type("290");
  std::printf("box: '%s'\n", box->Text().c_str());
  host.Click(10 + 35 + 80 + 3 + 9, 50 + 5);  // the up button snaps to the next pivot
  std::printf("box after the up button: %g\n", box->Value());
  host.Click(10 + 35 + 61, 50 + 34);  // three quarters along the gauge
  std::printf("box after the gauge click: %g (changes: %d)\n", box->Value(), boxChanges);

  host.SaveToPng("numeric_entry.png");
  std::printf("saved numeric_entry.png\n");
  return ShowMainForm(argc, argv, "Numeric entry");
}
