// The report-list grid on a form: a common header, a check column, a password column, a
// disabled and a selected row, a highlight row, a sort arrow and an indicator line, painted
// and saved as report_list.png in the working folder.
#include <cstdio>
#include <string>

#include "platform/plat_compiler.h"
#include "platform/plat_controls.h"
#include "qelcontrols/Qel_replist.h"

#include "show.h"

using namespace plat;
using namespace Qel_replist;

// GCC 12 reports -Wrestrict inside std::string when "literal" + a temporary string is
// inlined: a false positive of that compiler, silenced here alone.
QEL_GCC_WARNING_OFF("-Wrestrict")
int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 460, 240);
  auto* list = new TReportListView(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 460, 240);
  list->SetNrOfColumns(4);
  list->SetNrOfRows(6);
  list->SetCommonHeaderVisible(true);
  list->SetCommonHeader("Samples of the week");
  list->SetHeader(1, "Done");
  list->SetHeader(2, "Sample");
  list->SetHeader(3, "Mass / g");
  list->SetHeader(4, "Key");
  list->SetColumnCheckMode(1, cmBox);
  list->SetColumnIsPwd(4, true);
  list->SetColAlignment(3, taRightJustify);
  const char* names[] = {"Quartz", "Feldspar", "Mica", "Olivine with a rather long description", "Calcite", "Gypsum"};
  const char* mass[] = {"12.5", "3.25", "7.0", "18.75", "0.5", "2.0"};
  for (int r = 1; r <= 6; ++r) {
    list->SetElem(1, r, "");
    list->SetElem(2, r, names[r - 1]);
    list->SetElem(3, r, mass[r - 1]);
    list->SetElem(4, r, "k" + std::to_string(r * 7919));
    list->SetElemChecked(1, r, r % 2 == 1);
  }
  list->SetColWidths(1, 60);
  list->SetColWidths(2, 150);
  list->SetColWidths(3, 90);
  list->Sort(3, -1, true);
  list->SetRowEnabled(2, false);
  list->SelectRow(4);
  list->SetHighLightRow(6);
  list->SetInterRowIndicatorPos(3);

  THostDriver host(&form);
  host.Paint();
  host.SaveToPng("report_list.png");
  std::printf("%d rows sorted by \"%s\"; first selected row %d; saved report_list.png\n", list->NrOfRows(),
              list->Header(list->LastSortColumn()).c_str(), list->FirstSelectedRow());
  return ShowMainForm(argc, argv, "Report list");
}
QEL_GCC_WARNING_ON
