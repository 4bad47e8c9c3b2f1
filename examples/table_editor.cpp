// A table editor over a small data table of measurements, driven through the headless
// host as a person would: typing values (one with a decimal comma, one that is not a
// number), choosing a category by name, marking cells, selecting a range, widening a
// column with the mouse and copying through the built-in popup menu. The editor is saved
// as table_editor.png.
#include <cstdio>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_ntabed.h"

#include "show.h"

using namespace plat;
using Qel_ntabed::TNTabEd;

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 470, 230);
  auto* ed = new TNTabEd(&form);
  ed->SetParent(&form);
  ed->SetAlign(alClient);  // fills the form, and follows it when it is resized
  ed->SetDrawingStyle(gdsGradient);
  ed->SetOptions(ed->Options() + TGridOptions{goColSizing});
  ed->SetAttribColVisible(true);
  ed->Redimension(4, 6);

  // Column 1 holds a category, the others numbers.
  Qel_datatable::TDataTable* t = ed->Data;
  t->SetMScaleType(1, Qel_datatable::stNominal);
  for (const char* id : {"pine", "oak", "birch"}) t->AddNominalID(1, id);
  const char* names[] = {"Kind", "Height", "Girth", "Age"};
  for (int c = 1; c <= 4; ++c) ed->SetColName(c, names[c - 1]);
  for (int r = 1; r <= 6; ++r) {
    ed->SetRowName(r, "Tree " + std::to_string(r));
    ed->SetRowAttrib(r, static_cast<uint8_t>(r % 3));
    ed->SetElem(1, r, 1 + r % 3);
    ed->SetElem(2, r, 10.5 + 2.25 * r);
    ed->SetElem(3, r, 0.8 + 0.13 * r);
    ed->SetElem(4, r, 20 + 7 * r);
  }
  ed->SetPrecision(2, 2);
  ed->SetPrecision(4, 0);
  ed->SetColAttrib(2, 1);
  t->SetCellState(4, 6, Qel_ntabed::csLocked);

  THostDriver host(&form);
  ed->SetFocus();
  host.Type("birch");  // row 1 of the category column, by name
  host.Press(VK_RETURN, '\r');
  host.Type("oak");
  host.Press(VK_RETURN, '\r');
  host.Press(VK_RIGHT);
  host.Type("17,75");  // a decimal comma reads as a point
  host.Press(VK_RETURN, '\r');
  host.Type("tall");  // not a number: the cell shows -nan-
  host.Press(VK_RETURN, '\r');
  ed->SetElemMarkedA(3, 2, true);
  ed->SetElemMarkedB(3, 4, true);
  ed->SetElemMarkedA(4, 5, true);
  ed->SetElemMarkedB(4, 5, true);
  ed->SetSelection({3, 5, 4, 6});  // grid cells: columns 2..3, rows 4..5 of the data

  // Drag the line right of the "Girth" heading 20 pixels to the right.
  const TRect girth = ed->CellRect(4, 0);
  host.MouseDown(mbLeft, girth.Right, girth.Top + 5);
  host.MouseMove(girth.Right + 20, girth.Top + 5);
  host.MouseUp(mbLeft, girth.Right + 20, girth.Top + 5);

  // A right click on a selected cell opens the data menu; the host's menu hook stands for
  // the person choosing "Copy".
  Application()->OnPopupMenu = [](TPopupMenu* Menu, TPoint) { Menu->Choose(Menu->Items()->Find("Copy")); };
  const TRect cell = ed->CellRect(3, 5);
  host.Click(cell.Left + 5, cell.Top + 5, mbRight);
  Application()->OnPopupMenu = nullptr;
  int32_t cols = 0, rows = 0;
  ed->GetClipMatrixSize(cols, rows);
  host.SaveToPng("table_editor.png");

  std::printf("kind of tree 1: %s, height of tree 3: %.2f, tree 4 height state %d\n", t->ElemNominal(1, 1).c_str(),
              ed->Elem(2, 3), ed->CellState(2, 4));
  std::printf("copied %d x %d cells:\n%s", cols, rows, Clipboard()->AsText().c_str());
  std::printf("wrote table_editor.png (%d x %d)\n", form.Width(), form.Height());
  return ShowMainForm(argc, argv, "Table editor");
}
