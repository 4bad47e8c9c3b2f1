// Structure drawing: molecules read from SD records are drawn by the drawing control into
// boxes of one picture, in two label modes, and written as structures.png; then the
// control's own picture with a frame, and the atom nearest to a point.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plat_controls.h"
#include "platform/plat_files.h"
#include "qelmolecules/qelmolecules.h"

#include "show.h"

namespace {

// Two SD records (coordinates in the file's units; the reader rescales them).
const char* const Records =
    "nitrobenzene\n"
    "     QELex          2D\n"
    "\n"
    "  9  9  0  0  0  0  0  0  0  0999 V2000\n"
    "    3.7500   -1.2990    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
    "    3.0000    0.0000    0.0000 N   0  3  0  0  0  0  0  0  0  0  0  0\n"
    "    3.7500    1.2990    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.7500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.7500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  2  0\n"
    "  2  4  1  0\n"
    "  4  5  2  0\n"
    "  5  6  1  0\n"
    "  6  7  2  0\n"
    "  7  8  1  0\n"
    "  8  9  2  0\n"
    "  9  4  1  0\n"
    "M  CHG  2   1  -1   2   1\n"
    "M  END\n"
    "$$$$\n"
    "caffeine\n"
    "     QELex          2D\n"
    "\n"
    " 14 15  0  0  0  0  0  0  0  0999 V2000\n"
    "    2.7760    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2760    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.3943    1.2135    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.0323    0.7500    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.0323   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.3943   -1.2135    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.7062   -2.6807    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.1328   -3.1443    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.4086   -3.6844    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.0967   -5.1517    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.8351   -3.2209    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -2.9499   -4.2246    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -2.1470   -1.7537    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -3.5736   -1.2902    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "  3  4  2  0\n"
    "  4  5  1  0\n"
    "  5  6  2  0\n"
    "  6  7  1  0\n"
    "  7  8  2  0\n"
    "  7  9  1  0\n"
    "  9 10  1  0\n"
    "  9 11  1  0\n"
    " 11 12  2  0\n"
    " 11 13  1  0\n"
    " 13 14  1  0\n"
    "  6  2  1  0\n"
    " 13  5  1  0\n"
    "M  END\n"
    "$$$$\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace plat;
  using Qel_chemgrph::TChemGraph;
  // The SD records are written to a temporary file because the reader takes an open TextFile.
  const std::string path = (std::filesystem::temp_directory_path() / "qel_structures_example.sdf").string();
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before Reset opens it.
  std::ofstream(path, std::ios::binary) << Records;

  TBitmap picture(640, 400);
  TCanvas* c = picture.Canvas();
  c->Brush()->SetColor(clWhite);
  // The whole picture is painted white before any boxes are drawn on it.
  c->FillRect({0, 0, 640, 400});

  TChemGraph graph;
  graph.SetSuppressPaint(true);  // only boxes of the picture are drawn here
  graph.SetColorStructure(clNavy);
  TextFile f;
  AssignFile(f, path);
  Reset(f);
  Qel_cstruct::TProps props;
  // row picks a 200-pixel band: row 0 draws at y 20..180 and row 1 at y 220..380. The 640 x 400
  // picture therefore holds two records, and the file has exactly two.
  int row = 0;
  // The loop ends at the end of the file or at the first record that fails to read. Each record is
  // read into the structure the graph draws, so the next record replaces it.
  while (!Eof(f) && graph.Structure()->ReadFromMDLSDFile(f, props)) {
    Qel_cstruct::TCTab* t = graph.Structure();
    std::printf("%s: %d atoms, %d rings\n", t->StrucName().c_str(), t->NAtoms(), t->RingsInMolecule());
    // Heteroatoms labelled on the left, every atom numbered on the right.
    graph.ShowMoleculeInABox(c, Qel_chemgrph::dmHeteroOnly, 20, row * 200 + 20, 300, row * 200 + 180, 40);
    graph.ShowMoleculeInABox(c, Qel_chemgrph::dmNumbers, 340, row * 200 + 20, 620, row * 200 + 180, 40);
    ++row;
  }
  // The file is closed before it is removed.
  CloseFile(f);
  std::filesystem::remove(path);
  TPngImage png;
  png.Assign(&picture);
  png.SaveToFile("structures.png");
  std::printf("wrote structures.png (%dx%d)\n", picture.Width(), picture.Height());

  // The control itself: the last molecule read, in its frame, skeleton mode.
  TForm* mainForm = nullptr;
  // CreateForm sets mainForm. The application owns the form and frees it when the program ends.
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 340, 240);
  // The form owns the control, and SetParent places it on the form so that it is drawn there.
  TChemGraph* cg = new TChemGraph(&form);
  cg->SetParent(&form);
  cg->SetBounds(20, 20, 300, 200);
  // graph still holds the last record read, caffeine, and its structure is copied into the
  // control.
  cg->Structure()->CopyFrom(graph.Structure());
  cg->SetMaxBondLeng(35);
  THostDriver driver(&form);
  // The handler is set before the mouse moves, so the move below triggers it. It reports the
  // pointer in structure units, not pixels.
  cg->OnMoveOverStruct = [](TObject*, int32_t atom, double dist, TShiftState, double x, double y) {
    std::printf("pointer at (%.0f, %.0f) in structure units: nearest atom %d, %.1f away\n", x, y, atom, dist);
  };
  // (170, 120) is the middle of the control in form pixels: 20 + 300 / 2 and 20 + 200 / 2.
  driver.MouseMove(170, 120);
  driver.SaveToPng("structure_control.png");
  std::printf("wrote structure_control.png\n");
  // Without --show this returns 0 at once; with it, the form stays open until the person closes
  // it.
  return ShowMainForm(argc, argv, "Structure drawing");
}
