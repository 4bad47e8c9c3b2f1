// TMolForm: the search for a formula of a given nominal or exact mass.
#include <algorithm>
#include <array>
#include <cmath>

#include "qelcore/Qel_qelbase.h"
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
      case 1:
        h = cnt;
        break;
      case 6:
        c = cnt;
        break;
      case 7:
        n = cnt;
        break;
      case 9:
        halogens[0] = cnt;
        break;
      case 17:
        halogens[1] = cnt;
        break;
      case 35:
        halogens[2] = cnt;
        break;
      case 53:
        halogens[3] = cnt;
        break;
      default:
        break;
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
  // The window a mass must fall in, and each part's weight and lowest count. A part whose
  // lower bound lies above its upper one only ever takes the upper.
  const double windowLow = ExactMode ? FMassBForm - FTolBForm : nominalTarget;
  const double windowHigh = ExactMode ? FMassBForm + FTolBForm : nominalTarget;
  std::array<double, MaxFormParts> weight{};
  std::array<int32_t, MaxFormParts> lowest{};
  // Mass ranges of the parts behind each position, every count free.
  std::array<double, MaxFormParts + 1> restLow{}, restHigh{};
  for (size_t k = parts; k-- > 0;) {
    weight[k] = ExactMode ? Qel_cdata::ExactAtWeight(FHighBForm.AtNum[k]) : FHighBForm.AtWgt[k];
    lowest[k] = std::min(FLowBForm.AtCnt[k], FHighBForm.AtCnt[k]);
    restLow[k] = restLow[k + 1] + weight[k] * lowest[k];
    restHigh[k] = restHigh[k + 1] + weight[k] * FHighBForm.AtCnt[k];
  }
  bool found = false;
  bool over = false;
  // Weights are never negative, so the candidates still to come with the parts before k
  // as they stand, and part k at or below its count, weigh between low and high below.
  // Where that range cannot reach the window, or the count of part k overshoots it with
  // the lightest rest, the odometer is moved past those candidates at once; the hits and
  // their order stay those of the full enumeration. The margin covers the rounding of
  // the sums. True when the counts were moved (or the enumeration ended).
  auto skipHopeless = [&]() -> bool {
    double before = 0;
    for (size_t k = 0; k < parts; ++k) {
      const double w = weight[k];
      const double low = before + w * lowest[k] + restLow[k + 1];
      const double high = before + w * FPermutCnt[k] + restHigh[k + 1];
      const double margin = 1e-9 * (std::fabs(low) + std::fabs(high) + 1);
      if (!(low - margin <= windowHigh && high + margin >= windowLow)) {
        for (size_t j = k; j < parts; ++j) FPermutCnt[j] = lowest[j];
        over = StepCounts();
        return true;
      }
      auto overshoots = [&](int32_t c) { return before + w * c + restLow[k + 1] - margin > windowHigh; };
      if (overshoots(FPermutCnt[k])) {
        // Then w > 0, and the lowest count does not overshoot: go down to the highest
        // count that does not, with the parts behind it starting over.
        const double guess = std::floor((windowHigh + margin - before - restLow[k + 1]) / w);
        int32_t c = lowest[k];
        if (guess > c) c = static_cast<int32_t>(std::min<double>(guess, FPermutCnt[k] - 1));
        while (c > lowest[k] && overshoots(c)) --c;
        while (c + 1 < FPermutCnt[k] && !overshoots(c + 1)) ++c;
        FPermutCnt[k] = c;
        for (size_t j = k + 1; j < parts; ++j) FPermutCnt[j] = FHighBForm.AtCnt[j];
        return true;
      }
      before += w * FPermutCnt[k];
    }
    return false;
  };
  do {
    if (Qel_qelbase::AbortMathProc) break;
    if (skipHopeless()) continue;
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
