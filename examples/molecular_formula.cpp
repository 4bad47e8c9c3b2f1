// Molecular formulas: reading them from text, weighing and comparing them, searching the
// formulas that fit a nominal or an exact mass, and showing them on a form with raised mass numbers and
// lowered counts. The form is saved as molecular_formula.png.
#include <cstdio>
#include <string>

#include "platform/plat_controls.h"
#include "qelmolecules/qelmolecules.h"

#include "show.h"

using namespace plat;
using Qel_cform::TFormulaRec;
using Qel_cform::TMolForm;

// The formula as text; parts of count 0 write nothing but their blank, which is dropped.
std::string Written(const TMolForm& f) {
  std::string text;
  for (char c : f.AsString(0))
    if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
  return text;
}

int main(int argc, char** argv) {
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 300, 170);
  form.SetColor(clWhite);

  // Symbols that follow each other need a blank or a digit between them ("CO" is cobalt).
  const char* texts[] = {"C2 H6 O", "D2O", "13C O2", "Ca(O H)2"};
  TMolForm* shown[4];
  Integer top = 5;
  for (int i = 0; i < 4; ++i) {
    auto* mf = new TMolForm(&form);
    mf->SetParent(&form);
    mf->SetBounds(10, top, 280, 30);
    mf->Font()->SetSize(14);
    mf->SetAlignment(taLeftJustify);
    mf->SetColorBkg(clCream);
    mf->SetColorTxt(clNavy);
    mf->SetMolFormula(texts[i]);
    std::printf("%-10s -> '%s'  weight %8.4f  exact %9.5f  nominal %d\n", texts[i], mf->MolFormula().c_str(),
                mf->ChemMolWgt(), mf->ExactMolWgt(), mf->NominalMolWgt());
    shown[i] = mf;
    top += 40;
  }
  shown[3]->SetIsotopeVis(Qel_cform::ivAlways);

  TMolForm ethane;
  ethane.SetMolFormula("C2 H6");
  std::printf("C2 H6 O compared with C2 H6: %d (1: the first holds the second)\n", shown[0]->CompareTo(&ethane));

  // Every formula of nominal mass 28 with at most C2 H4 N2 O, largest counts first.
  TFormulaRec high;
  high.FLeng = 4;
  const int parts[4][3] = {{6, 12, 2}, {1, 1, 4}, {7, 14, 2}, {8, 16, 1}};
  for (int k = 0; k < 4; ++k) {
    high.AtNum[k] = static_cast<uint8_t>(parts[k][0]);
    high.AtWgt[k] = static_cast<uint16_t>(parts[k][1]);
    high.AtCnt[k] = parts[k][2];
  }
  TMolForm search;
  search.InitFindFormula(28, 0, TFormulaRec{}, high);
  std::printf("nominal mass 28:");
  while (search.FindFormulaNominalMass(true)) {
    std::printf("  %s(exact %.4f)", Written(search).c_str(), search.ExactMolWgt());
  }
  std::printf("\n");

  // The exact mass 180.0634 within C100 H400 N50 O50, some 1.1e8 combinations of counts:
  // the search skips every range of counts already too heavy or too light to fit.
  const int wide[4] = {100, 400, 50, 50};
  for (int k = 0; k < 4; ++k) high.AtCnt[k] = wide[k];
  search.InitFindFormula(180.0634, 0.0005, TFormulaRec{}, high);
  std::printf("exact mass 180.0634 +- 0.0005:");
  while (search.FindFormulaExactMass(true)) std::printf("  %s", Written(search).c_str());
  std::printf("\n");

  THostDriver host(&form);
  host.SaveToPng("molecular_formula.png");
  std::printf("wrote molecular_formula.png (%d x %d)\n", form.Width(), form.Height());
  return ShowMainForm(argc, argv, "Molecular formula");
}
