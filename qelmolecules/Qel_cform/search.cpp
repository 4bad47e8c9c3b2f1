// TMolForm: the search for a formula of a given nominal or exact mass.
#include <algorithm>
#include <cmath>

#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"

namespace Qel_cform {

bool TMolForm::InitFindFormula(double Mass, double Tol, const TFormulaRec& LowF, const TFormulaRec& HighF) {
  FMassBForm = Mass;
  FTolBForm = Tol;
  FLowBForm = LowF;
  FHighBForm = HighF;
  // The record's fields are open to callers: keep the length within the slots and the
  // bounds from going negative, which no formula can hold.
  FHighBForm.FLeng = std::clamp(HighF.FLeng, 0, MaxFormParts);
  for (auto& c : FLowBForm.AtCnt) c = std::max(c, 0);
  for (auto& c : FHighBForm.AtCnt) c = std::max(c, 0);
  FPermutCnt.fill(0);
  for (size_t k = 0; k < static_cast<size_t>(FHighBForm.FLeng); ++k) FPermutCnt[k] = FHighBForm.AtCnt[k];
  return true;
}

bool TMolForm::FindFormulaNominalMass(bool CheckPlausibility) { return FindFormulaIntern(false, CheckPlausibility); }

bool TMolForm::FindFormulaExactMass(bool CheckPlausibility) { return FindFormulaIntern(true, CheckPlausibility); }

bool TMolForm::Plausible() const {
  // Where an element stands in several parts, the last of them counts.
  int64_t h = 0, c = 0, n = 0, halogens[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < static_cast<size_t>(FHighBForm.FLeng); ++k) {
    const int64_t cnt = FPermutCnt[k];
    switch (FHighBForm.AtNum[k]) {
      case 1: h = cnt; break;
      case 6: c = cnt; break;
      case 7: n = cnt; break;
      case 9: halogens[0] = cnt; break;
      case 17: halogens[1] = cnt; break;
      case 35: halogens[2] = cnt; break;
      case 53: halogens[3] = cnt; break;
      default: break;
    }
  }
  return h + halogens[0] + halogens[1] + halogens[2] + halogens[3] <= 2 * c + n + 2;
}

bool TMolForm::StepCounts() {
  // An odometer running downwards whose last part turns fastest.
  for (size_t k = static_cast<size_t>(FHighBForm.FLeng); k-- > 0;) {
    if (--FPermutCnt[k] >= FLowBForm.AtCnt[k]) return false;
    FPermutCnt[k] = FHighBForm.AtCnt[k];
  }
  return true;
}

bool TMolForm::FindFormulaIntern(bool ExactMode, bool CheckPlausibility) {
  const auto parts = static_cast<size_t>(FHighBForm.FLeng);
  if (parts == 0) {
    Redraw();
    return false;
  }
  const double nominalTarget = std::nearbyint(FMassBForm);  // halves to even
  bool found = false;
  bool over = false;
  do {
    bool fits;
    if (ExactMode) {
      double mass = 0;
      for (size_t k = 0; k < parts; ++k) mass += Qel_cdata::ExactAtWeight(FHighBForm.AtNum[k]) * FPermutCnt[k];
      fits = std::fabs(mass - FMassBForm) < FTolBForm;
    } else {
      int64_t mass = 0;
      for (size_t k = 0; k < parts; ++k) mass += static_cast<int64_t>(FHighBForm.AtWgt[k]) * FPermutCnt[k];
      fits = static_cast<double>(mass) == nominalTarget;
    }
    if (fits && (!CheckPlausibility || Plausible())) {
      found = true;
      ClearParts();
      for (size_t k = 0; k < parts; ++k) {
        FAtNum[k] = FHighBForm.AtNum[k];
        FAtWgt[k] = FHighBForm.AtWgt[k];
        FAtCnt[k] = FPermutCnt[k];
      }
      FBFLeng = FHighBForm.FLeng;
    }
    over = StepCounts();
  } while (!found && !over);
  Redraw();
  return found;
}

}  // namespace Qel_cform
