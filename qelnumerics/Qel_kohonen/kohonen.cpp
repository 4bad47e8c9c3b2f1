// Qel_kohonen: construction, configuration, training and use of TKohonen.
//
// Training works on a copy of the weights laid out cell by cell (the components of one
// cell contiguous), written back to the weight cube after each pass so that an OnFeedback
// handler sees the current map.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/plat_random.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_kohonen.h"
#include "qelnumerics/internal/moments.h"
#include "qelnumerics/internal/round.h"

namespace Qel_kohonen {

using Qel_matrix::TMat3D;
using Qel_matrix::TMatrix;
using Qel_vector::TVector;

// Each step needs the one before it. The data matrix is sized first, then the weight cube, then
// the identity standardisation. RandomWeights comes last because it writes every cell of the cube
// at its current size.
TKohonen::TKohonen(plat::TComponent* AOwner)
    : plat::TComponent(AOwner),
      FKohMat(std::make_unique<TMat3D>()),
      FMeanVec(std::make_unique<TVector>()),
      FStdDevVec(std::make_unique<TVector>()),
      FReserved(true),
      FDataMat(std::make_unique<TMatrix>()) {
  (void)FReserved;
  // Resize takes columns, then rows: one column per input component and one row per training
  // object. This matches GetVal(k, t) and MeanVar over column k elsewhere in the file.
  FDataMat->Resize(FNrInSens, FNrTrnObj);
  NewWeightCube();
  ResetStandardisation();
  RandomWeights();
}

TKohonen::~TKohonen() = default;

// ResizeAndClear leaves every weight at 0. Only the constructor and Trainit reseed the weights, so
// a ContinueTraining after a size change starts from an all-zero map.
void TKohonen::NewWeightCube() { FKohMat->ResizeAndClear(FSizeX, FSizeY, FNrInSens); }

void TKohonen::ResetStandardisation() {
  // Default entries here make ApplyIt take its plain mean/deviation path unless an entry's Exp is
  // nonzero.
  FMoved.assign(static_cast<size_t>(FNrInSens), {});
  FMeanVec->Resize(FNrInSens);
  FStdDevVec->Resize(FNrInSens);
  // A mean of 0 and a deviation of 1 make the standardisation an identity. GetWeight then returns
  // raw cube values, and ApplyIt leaves its input unchanged.
  for (int32_t i = 1; i <= FNrInSens; ++i) {
    FMeanVec->SetVal(i, 0.0);
    FStdDevVec->SetVal(i, 1.0);
  }
}

// Each weight is (Random() - 0.5) * 0.2. With Random() in [0, 1), this lies in [-0.1, 0.1), close
// to the centre of standardised data.
void TKohonen::RandomWeights() {
  for (int32_t x = 1; x <= FSizeX; ++x)
    for (int32_t y = 1; y <= FSizeY; ++y)
      for (int32_t k = 1; k <= FNrInSens; ++k) FKohMat->SetVal(x, y, k, (plat::Random() - 0.5) * 0.2);
}

void TKohonen::SetSizeX(int32_t n) {
  // Non-positive sizes are ignored; any accepted size discards the current weights.
  if (n <= 0) return;
  FSizeX = n;
  NewWeightCube();
}

void TKohonen::SetSizeY(int32_t n) {
  if (n <= 0) return;
  FSizeY = n;
  NewWeightCube();
}

void TKohonen::SetNumInsens(int32_t n) {
  if (n <= 0) return;
  FNrInSens = n;
  NewWeightCube();
  // The data matrix is cleared because its column count must follow the new number of inputs.
  FDataMat->ResizeAndClear(FNrInSens, FNrTrnObj);
  ResetStandardisation();
}

void TKohonen::SetDataMat(const TMatrix* Value) {
  if (Value == nullptr) return;
  // FNrInSens is set before NewWeightCube so that the cube's depth matches the new columns. The
  // cloned data stay raw until StandardizeData is called.
  FNrInSens = Value->NrOfColumns();
  FNrTrnObj = Value->NrOfRows();
  FDataMat->Clone(Value);
  NewWeightCube();
  ResetStandardisation();
}

void TKohonen::StandardizeData() {
  // The spreads as StandardizeColumns takes them, kept moved for ApplyIt.
  FMoved.assign(static_cast<size_t>(FNrInSens), {});
  for (int32_t k = 1; k <= FNrInSens; ++k) {
    double mean = 0, variance = 0;
    // The mean and variance of column k over rows 1..FNrTrnObj.
    FDataMat->MeanVar(k, 1, k, FNrTrnObj, mean, variance);
    const qelnumerics_internal::TSpread sp = qelnumerics_internal::Spread(
        static_cast<size_t>(FNrTrnObj), [&](size_t i) { return FDataMat->GetVal(k, static_cast<int32_t>(i) + 1); },
        mean, variance);
    // ApplyIt later tests mean == ldexp(Mean, Exp), so Mean and Deviation are kept scaled by
    // 2^-Exp.
    FMoved[static_cast<size_t>(k - 1)] = {sp.Exp, sp.MovedMean, sp.MovedDeviation};
  }
  // This fills FMeanVec and FStdDevVec. From here on, the data are in the cube's units, and
  // GetWeight and ApplyIt convert through these two vectors.
  FDataMat->StandardizeColumns(FMeanVec.get(), FStdDevVec.get());
  // A column without spread stays raw there, but ApplyIt centres its input by the mean:
  // the training data are centred the same way, so that both meet at 0.
  for (int32_t k = 1; k <= FNrInSens; ++k) {
    if (FStdDevVec->GetVal(k) != 0.0) continue;
    const double mean = FMeanVec->GetVal(k);
    for (int32_t t = 1; t <= FNrTrnObj; ++t) FDataMat->SetVal(k, t, FDataMat->GetVal(k, t) - mean);
  }
}

double TKohonen::GetWeight(int32_t ix, int32_t iy, int32_t wi) const {
  // This undoes the standardisation. A weight of 0.5 with mean 10 and deviation 2 gives 0.5 * 2 +
  // 10 = 11. A zero deviation gives the mean.
  return FKohMat->GetVal(ix, iy, wi) * FStdDevVec->GetVal(wi) + FMeanVec->GetVal(wi);
}

void TKohonen::Trainit() {
  // This restarts the schedule at step 1 from fresh random weights. ContinueTraining alone resumes
  // from FCurStep and the current weights.
  FCurStep = 1;
  RandomWeights();
  ContinueTraining();
}

void TKohonen::RunPass(std::vector<double>& w, const std::vector<double>& data) {
  // max(..., 1) keeps the division defined when FMaxSteps is 0 or negative.
  const int32_t steps = std::max(FMaxSteps, 1);
  const double q = static_cast<double>(steps - FCurStep) / steps;
  // The radius and the rate both shrink with q². With 10 steps and FMaxNeighb 5, step 1 gives q =
  // 0.9 and a radius of round(0.81 * 4 + 1) = 4. Step 9, the last one ContinueTraining runs, gives
  // q = 0.1 and a radius of round(1.04) = 1.
  FCurNeighb = qelnumerics_internal::ClampRoundToInt(q * q * (FMaxNeighb - 1) + 1);
  FCurAlpha = q * q * FMaxAlpha;

  const size_t p = static_cast<size_t>(FNrInSens);
  auto cell = [&](int32_t x, int32_t y) {
    // The offset follows load's order (x outer, then y, then component k), so each cell's p
    // components are contiguous.
    return w.data() + (static_cast<size_t>(x - 1) * static_cast<size_t>(FSizeY) + static_cast<size_t>(y - 1)) * p;
  };
  auto dist2 = [&](const double* c, const double* t) {
    double s = 0.0;
    for (size_t k = 0; k < p; ++k) {
      const double d = c[k] - t[k];
      s += d * d;
    }
    return s;
  };
  int32_t rx = FCurNeighb;
  int32_t ry = FCurNeighb;
  if (FCyclic) {
    // On a torus, the radius is capped at Size / 2 - 1 so that the wrapped window never reaches a
    // cell twice. Size 10 allows at most 4 (9 cells). Sizes 1 to 3 give 0, and max(..., 0) covers
    // Size 1, where Size / 2 - 1 is -1.
    rx = std::max(std::min(rx, FSizeX / 2 - 1), 0);
    ry = std::max(std::min(ry, FSizeY / 2 - 1), 0);
  }
  // The objects are taken in order and the weights change after each one, so later objects meet a
  // map already moved by earlier ones.
  for (int32_t t = 0; t < FNrTrnObj; ++t) {
    const double* row = data.data() + static_cast<size_t>(t) * p;
    double dmin = static_cast<double>(Qel_univconst::uc_MaxDouble);
    int32_t bx = 1;
    int32_t by = 1;
    for (int32_t x = 1; x <= FSizeX; ++x)
      for (int32_t y = 1; y <= FSizeY; ++y) {
        const double d = dist2(cell(x, y), row);
        // The strict < gives a tie to the first cell in x-then-y order. If no distance is below
        // the start value, the winner stays at (1, 1).
        if (d < dmin) {
          dmin = d;
          bx = x;
          by = y;
        }
      }
    int32_t xlo = bx - rx, xhi = bx + rx, ylo = by - ry, yhi = by + ry;
    if (!FCyclic) {
      xlo = std::max(xlo, 1);
      xhi = std::min(xhi, FSizeX);
      ylo = std::max(ylo, 1);
      yhi = std::min(yhi, FSizeY);
    }
    for (int32_t xi = xlo; xi <= xhi; ++xi) {
      // One add or subtract is enough because the capped radius keeps xi within one map width of
      // the grid. Without FCyclic, the window is already clipped.
      const int32_t x = xi < 1 ? xi + FSizeX : (xi > FSizeX ? xi - FSizeX : xi);
      for (int32_t yi = ylo; yi <= yhi; ++yi) {
        const int32_t y = yi < 1 ? yi + FSizeY : (yi > FSizeY ? yi - FSizeY : yi);
        double* c = cell(x, y);
        // The step falls with the cell's distance in data space, not on the grid. The winner gets
        // FCurAlpha, and a cell whose squared distance exceeds dmin by 9 gets FCurAlpha / 4. Each
        // cell's distance is taken before its own update, so it is never below dmin.
        const double h = FCurAlpha / (1 + std::sqrt(dist2(c, row) - dmin));
        // Moves the cell a fraction h of the way towards the object.
        for (size_t k = 0; k < p; ++k) c[k] += h * (row[k] - c[k]);
      }
    }
  }
}

void TKohonen::ContinueTraining() {
  const size_t p = static_cast<size_t>(FNrInSens);
  std::vector<double> data(static_cast<size_t>(FNrTrnObj) * p);
  for (int32_t t = 1; t <= FNrTrnObj; ++t)
    for (int32_t k = 1; k <= FNrInSens; ++k)
      data[static_cast<size_t>(t - 1) * p + static_cast<size_t>(k - 1)] = FDataMat->GetVal(k, t);
  std::vector<double> w(static_cast<size_t>(FSizeX) * static_cast<size_t>(FSizeY) * p);
  auto load = [&](bool toCube) {
    size_t i = 0;
    for (int32_t x = 1; x <= FSizeX; ++x)
      for (int32_t y = 1; y <= FSizeY; ++y)
        for (int32_t k = 1; k <= FNrInSens; ++k, ++i) {
          if (toCube)
            FKohMat->SetVal(x, y, k, w[i]);
          else
            w[i] = FKohMat->GetVal(x, y, k);
        }
  };
  // Training continues from the weights now in the cube.
  load(false);

  const int32_t steps = std::max(FMaxSteps, 1);
  // Clearing FAbort first keeps an earlier abort from stopping this call. Setting it during the
  // loop stops training after the current pass.
  FAbort = false;
  do {
    RunPass(w, data);
    load(true);
    // The progress is FCurStep * 100 / steps. With 10 steps, step 3 reports 30, and the last pass
    // (step 9) reports 90.
    if (OnFeedback) OnFeedback(this, qelnumerics_internal::ClampRoundToInt(FCurStep * 100.0 / steps));
    ++FCurStep;
  } while (!FAbort && FCurStep < steps);
  // Cleared again so that the next call starts unaborted.
  FAbort = false;
}

void TKohonen::ApplyIt(const TVector* InData, int32_t& BestIx, int32_t& BestIy, double& Distance) const {
  // The input is standardised as the training data were, and the result is the cell at the
  // smallest squared distance in standardised units. BestIx and BestIy are left unchanged when no
  // cell's distance beats uc_MaxDouble.
  if (InData == nullptr) throw Qel_qelbase::EQELError("ApplyIt: missing argument");
  std::vector<double> z(static_cast<size_t>(FNrInSens));
  for (int32_t k = 1; k <= FNrInSens; ++k) {
    const double sd = FStdDevVec->GetVal(k), mean = FMeanVec->GetVal(k);
    // The moved spread of StandardizeData, while MeanVec and StdDevVec still hold it: the
    // input is standardised as the data were, also where the spread rounds below the normal
    // range.
    const TMovedSpread m =
        static_cast<size_t>(k) <= FMoved.size() ? FMoved[static_cast<size_t>(k - 1)] : TMovedSpread{};
    // The moved path is taken only while the stored spread still equals FMeanVec and FStdDevVec
    // exactly, that is, while they have not changed since StandardizeData.
    if (m.Exp != 0 && mean == std::ldexp(m.Mean, m.Exp) && sd == std::ldexp(m.Deviation, m.Exp)) {
      // The input is scaled by 2^-Exp before centring, so the subtraction happens at the same
      // scale as the stored mean.
      const double centred = std::ldexp(InData->GetVal(k), -m.Exp) - m.Mean;
      // With a zero deviation, the centred value is scaled back by 2^Exp. This gives raw input
      // minus mean, as the centred columns without spread have in StandardizeData.
      z[static_cast<size_t>(k - 1)] = m.Deviation == 0.0 ? std::ldexp(centred, m.Exp) : centred / m.Deviation;
      continue;
    }
    const double centred = InData->GetVal(k) - mean;
    // A zero deviation leaves the input only centred, matching the loop in StandardizeData that
    // centres such columns.
    z[static_cast<size_t>(k - 1)] = sd == 0.0 ? centred : centred / sd;
  }
  Distance = static_cast<double>(Qel_univconst::uc_MaxDouble);
  for (int32_t x = 1; x <= FSizeX; ++x)
    for (int32_t y = 1; y <= FSizeY; ++y) {
      double d = 0.0;
      for (int32_t k = 1; k <= FNrInSens; ++k) {
        const double diff = FKohMat->GetVal(x, y, k) - z[static_cast<size_t>(k - 1)];
        d += diff * diff;
      }
      if (d < Distance) {
        Distance = d;
        BestIx = x;
        BestIy = y;
      }
    }
}

}  // namespace Qel_kohonen
