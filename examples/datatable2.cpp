// A small survey in a data table: sorted by a value and by names, copied, turned into its
// long form, with fingerprints that tell when headers or states have changed.
#include <cstdio>
#include <string>

#include "qelcore/qelcore.h"
#include "qelnumerics/Qel_datatable.h"
#include "qelnumerics/qelnumerics.h"

namespace {

using Qel_datatable::TDataTable;

// Prints a table with 1-based column and row indices. The header line gives columns before rows,
// then one line per row led by its row name.
void Print(const char* Title, const TDataTable& t) {
  std::printf("%s (%d x %d)\n%-10s", Title, t.NrOfColumns(), t.NrOfRows(), "");
  for (int c = 1; c <= t.NrOfColumns(); ++c) std::printf("%14s", t.ColName(c).c_str());
  std::printf("\n");
  for (int r = 1; r <= t.NrOfRows(); ++r) {
    std::printf("%-10s", t.RowName(r).c_str());
    for (int c = 1; c <= t.NrOfColumns(); ++c) {
      // The empty flag is tested first, so an empty cell never shows what it stores. Ida's weight
      // of 0 prints as "(empty)". A non-empty nominal text comes next, and only then the number,
      // formatted with FormatData(…, 8, 2).
      std::string cell = t.IsEmpty(c, r)                ? "(empty)"
                         : !t.ElemNominal(c, r).empty() ? t.ElemNominal(c, r)
                                                        : Qel_stringl::FormatData(t.Elem(c, r), 8, 2);
      // An imputed cell keeps its value and gets an asterisk after it, so Carl's weight prints as
      // its number followed by "*".
      if (t.IsImputed(c, r)) cell += "*";
      std::printf("%14s", cell.c_str());
    }
    std::printf("\n");
  }
  std::printf("\n");
}

}  // namespace

int main() {
  TDataTable survey;
  survey.SetComment("garden survey");
  // Columns come first and rows second, matching SetElem(column, row) below: 3 columns and 4 rows.
  survey.Resize(3, 4);
  survey.SetColName(1, "height");
  survey.SetColName(2, "weight");
  survey.SetColName(3, "colour");
  // Column 3 holds nominal text, so its cells are filled with SetElemNominal, and Print shows that
  // text instead of a number.
  survey.SetMScaleType(3, Qel_datatable::stNominal);
  const char* names[] = {"Olga", "Ben", "Ida", "Carl"};
  const double heights[] = {1.68, 1.82, 1.59, 1.75};
  const double weights[] = {61, 84, 0, 79};
  const char* colours[] = {"red", "blue", "red", "green"};
  for (int r = 1; r <= 4; ++r) {
    survey.SetRowName(r, names[r - 1]);
    survey.SetElem(1, r, heights[r - 1]);
    survey.SetElem(2, r, weights[r - 1]);
    survey.SetElemNominal(3, r, colours[r - 1]);
  }
  survey.SetIsEmpty(2, 3, true);
  survey.SetIsImputed(2, 4, true);
  Print("As entered (* imputed)", survey);

  // Both fingerprints are taken before any sorting, so they can be compared with fresh ones after
  // it.
  const std::string headers = survey.CRCofNamesAndAttributes();
  const std::string states = survey.CRCofCellStates();

  // By height, tallest first, the row names moving along.
  int exchanges = 0;
  // Counts each exchange the sort reports, ignoring every argument.
  survey.OnSortExchange = [&](plat::TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++exchanges; };
  survey.SortRows(1, false, 0, 0, 0, 0, true);
  std::printf("%d exchanges\n", exchanges);
  Print("Sorted by height, descending", survey);
  std::printf("headers changed: %s, states changed: %s\n\n", survey.CRCofNamesAndAttributes() != headers ? "yes" : "no",
              survey.CRCofCellStates() != states ? "yes" : "no");

  survey.SortRowNames(true, 0, 0, 0, 0);
  Print("Sorted by name", survey);

  // A copy, then its long form: one row per cell.
  TDataTable longForm;
  // The copy has the sorted-by-name contents, which is the state compared below.
  longForm.CopyContentsFrom(&survey);
  std::printf("copy has the same fingerprints: %s\n\n",
              longForm.CRCofNamesAndAttributes() == survey.CRCofNamesAndAttributes() &&
                      longForm.CRCofCellStates() == survey.CRCofCellStates()
                  ? "yes"
                  : "no");
  longForm.Serialize(true, true);
  Print("Long form", longForm);

  Qel_qelbase::TDoubleArray column;
  // The heights come out in the current row order, which is the order by name.
  survey.CopyDataColumnToArray(1, column);
  std::printf("heights:");
  for (double h : column) std::printf(" %.2f", h);
  std::printf("\nfingerprint of names and attributes: %s\nfingerprint of cell states:          %s\n",
              survey.CRCofNamesAndAttributes().c_str(), survey.CRCofCellStates().c_str());
  return 0;
}
