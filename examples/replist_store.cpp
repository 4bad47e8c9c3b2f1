// The report-list store on its own: a small sample list with a check column, defaults
// from column formats, sorting, the clipboard text in both forms, a date read under a
// picture format, and the check for a report-list root line.
#include <cstdio>
#include <string>

#include "platform/plat_datetime.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_streams.h"
#include "qelcontrols/Qel_replist.h"
#include "qelnumerics/Qel_math1.h"

using namespace Qel_replist;

int main() {
  TRLData list;
  list.SetDataID("samples");
  list.SetNrOfColumns(4);
  list.SetHeader(1, "Sample");
  list.SetHeader(2, "Taken");
  list.SetHeader(3, "Mass");
  list.SetHeader(4, "Key");
  list.SetColumnFormat(1, "[i][60]rix3");
  list.SetColumnFormat(2, "[dyyyy-MM-dd]2024-01-01");
  list.SetColumnFormat(3, "[f]0.0");
  list.SetColumnFormat(4, "[s]$pwd$8");
  list.SetColCheckMode(1, cmBox);

  const char* taken[] = {"2024-03-07", "2024-02-11", "2024-03-01"};
  const char* mass[] = {"12,5", "3.25", "7"};
  list.SetNrOfRows(3);
  for (int32_t r = 1; r <= 3; ++r) {
    list.SetElem(1, r, list.DefaultValue(1, r));  // the row number with three digits
    list.SetElem(2, r, taken[r - 1]);
    list.SetElem(3, r, mass[r - 1]);
    // A made-up key per row; it is stored, never printed.
    list.SetElem(4, r, list.DefaultValue(4, r));
  }
  list.SetElemChecked(1, 2, true);
  std::printf("checked samples: %d, first: row %d; key length %zu\n", list.CountCheckedElemsInCol(1),
              list.FirstCheckedElemInCol(1), list.Elem(4, 1).size());
  std::printf("total mass: %.2f\n", list.AsNumber(3, 1) + list.AsNumber(3, 2) + list.AsNumber(3, 3));

  // Sorted by date, shown through the sort index; the stored order is unchanged.
  list.Sort(2, 1, true);
  list.CopyToClipBoard(1, 1, 3, 3, true, false);
  std::printf("\nfixed width, by date:\n%s", plat::Clipboard()->AsText().c_str());
  list.CopyToClipBoard(1, 1, 3, 3, false, std::string(" ; "));
  std::printf("\nseparated:\n%s", plat::Clipboard()->AsText().c_str());

  // A copy shows the same rows in the same order.
  TRLData copy;
  copy.Assign(&list);
  std::printf("\ncopy, first row shown: %s %s\n", copy.Elem(1, 1).c_str(), copy.Elem(2, 1).c_str());

  // Dates as the row editor reads them.
  int32_t err = 0;
  const plat::TDateTime when = Qel_math1::ScanDateTime(list.Elem(2, 1), "yyyy-MM-dd", Qel_qelbase::lgEnglish, err);
  std::printf("first date read: %s (error %d)\n", plat::FormatDateTime("dddd, mmmm d, yyyy", when).c_str(), err);
  const plat::TDateTime t = Qel_math1::ScanDateTime("07:30 pm", "hh:mm tt", Qel_qelbase::lgEnglish, err);
  std::printf("'07:30 pm' read as %s\n", plat::FormatDateTime("hh:nn", t).c_str());

  // Is this the list we are looking for?
  plat::TMemoryStream file;
  const std::string text = "<?xml version=\"1.0\"?>\n<replist sig=\"QELLibSet\" id=\"Samples\">\n</replist>\n";
  file.Write(text.data(), static_cast<plat::Int64>(text.size()));
  file.SetPosition(0);
  std::printf("stream holds list 'samples': %s\n", CheckIfValidReplist(&file, list.DataID()) ? "yes" : "no");
  return 0;
}
