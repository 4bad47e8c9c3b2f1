// A month calendar and a folder tree side by side on one form. The calendar shows April
// 2025 with Easter Monday selected and a holiday of our own; the folder tree opens the
// folder this program runs in. The form is saved as calendar_folders.png.
#include <cstdio>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_foldertree.h"
#include "qelcontrols/Qel_minical.h"

#include "show.h"

using namespace plat;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 620, 320);

  auto* cal = new Qel_minical::TMiniCal(&form);
  cal->SetParent(&form);
  cal->SetBounds(10, 10, 300, 180);
  cal->SetDate(EncodeDate(2025, 4, 21));
  cal->AddHoliday(11, 4, 2025, "Founders' Day");
  cal->OnChange = [cal](TObject*) {
    String name;
    const bool holiday = cal->CheckHoliday(cal->Year(), cal->Month(), cal->Day(), name);
    std::printf("%s%s\n", FormatDateTime("yyyy-mm-dd", cal->Date()).c_str(),
                holiday ? (" (" + name + ")").c_str() : "");
  };

  auto* tree = new Qel_foldertree::TFolderTree(&form);
  tree->SetParent(&form);
  tree->SetBounds(320, 10, 290, 300);

  THostDriver host(&form);
  int easterDay = 0, easterMonth = 0;
  Qel_minical::CalcEasterSunday(2025, easterDay, easterMonth);
  std::printf("Easter Sunday 2025: %d.%d.\n", easterDay, easterMonth);
  // A click on the 11th (a Friday in the second week row), then on ">" and back on "<".
  const TRect day = cal->CellRect(5, 3);
  host.Click(10 + (day.Left + day.Right) / 2, 10 + (day.Top + day.Bottom) / 2);
  const TRect next = cal->CellRect(6, 0);
  host.Click(10 + (next.Left + next.Right) / 2, 10 + (next.Top + next.Bottom) / 2);
  const TRect prev = cal->CellRect(2, 0);
  host.Click(10 + (prev.Left + prev.Right) / 2, 10 + (prev.Top + prev.Bottom) / 2);

  if (!tree->SelectPath(GetCurrentDir())) tree->SelectPath("/");
  std::printf("folder tree at %s\n", tree->Directory().c_str());
  host.SaveToPng("calendar_folders.png");
  std::printf("saved calendar_folders.png\n");
  return ShowMainForm(argc, argv, "Calendar and folders");
}
