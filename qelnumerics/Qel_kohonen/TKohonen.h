// TKohonen: a self-organising map. Included by qelnumerics/Qel_kohonen.h.
//
// Weights. The weight cube holds the weights of the standardised data: column = x cell
// (1..SizeX), row = y cell (1..SizeY), layer = input component (1..NrOfInSens). Changing
// SizeX, SizeY, NrOfInSens or the training data discards them (zeros, not random);
// construction and Trainit draw random weights in [-0.1, 0.1) from the platform's
// generator (x outer, y middle, component inner).
//
// Training. Pass t of T = NrOfTrnSteps (a T below 1 counts as 1) has q = (T - t)/T,
// radius r = round(q²·(InitialNeighbors - 1) + 1) and rate α = q²·InitialAlpha. For each
// training row in order, the best-matching cell (first with the strictly smallest squared
// distance, x outer, y inner) and its neighbours within r on each axis (clamped to the
// grid; with Cyclic the radius is limited to size div 2 - 1 and indexes wrap around) move
// towards the row by h = α/(1 + √(d² - d²min)), d² being the cell's own squared distance.
// After each pass OnFeedback receives round(t·100/T) and t grows by 1; passes go on while
// t < T and no stop was requested (AbortTraining, meant for the OnFeedback handler).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_qelbase.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_vector.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_kohonen {

class TKohonen : public plat::TComponent {
 public:
  // A 1 x 1 map with one input and one training row of 0, random weights; 200 passes,
  // InitialNeighbors 2, InitialAlpha 1, not cyclic; mean 0 and standard deviation 1.
  explicit TKohonen(plat::TComponent* AOwner = nullptr);
  ~TKohonen() override;

  plat::String ClassName() const override { return "TKohonen"; }

  // ---- Published properties ----

  int32_t InitialNeighbors() const { return FMaxNeighb; }
  void SetInitialNeighbors(int32_t Value) { FMaxNeighb = Value; }
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { FComment = Value; }
  int32_t NrOfTrnSteps() const { return FMaxSteps; }
  void SetNrOfTrnSteps(int32_t Value) { FMaxSteps = Value; }
  double InitialAlpha() const { return FMaxAlpha; }
  void SetInitialAlpha(double Value) { FMaxAlpha = Value; }
  int32_t SizeX() const { return FSizeX; }
  int32_t SizeY() const { return FSizeY; }
  // Ignored for n <= 0; otherwise a new zero weight cube.
  void SetSizeX(int32_t n);
  void SetSizeY(int32_t n);
  int32_t NrOfInSens() const { return FNrInSens; }
  // Ignored for n <= 0; otherwise a new zero weight cube, a new zero data matrix of n
  // columns x the training rows, mean 0 and standard deviation 1.
  void SetNumInsens(int32_t n);
  void SetNrOfInSens(int32_t n) { SetNumInsens(n); }
  bool Cyclic() const { return FCyclic; }
  void SetCyclic(bool Value) { FCyclic = Value; }
  Qel_qelbase::TOnPercentDoneEvent OnFeedback;

  // ---- Data and weights ----

  // The training data: one row per object, one column per input.
  const Qel_matrix::TMatrix* TrainData() const { return FDataMat.get(); }
  // NrOfInSens := Value's columns, the training rows := its rows, the data a copy of Value;
  // a new zero weight cube; mean 0 and standard deviation 1. Nothing for a null Value.
  void SetDataMat(const Qel_matrix::TMatrix* Value);
  void SetTrainData(const Qel_matrix::TMatrix* Value) { SetDataMat(Value); }
  // Standardises the columns of the training data, keeping their means and standard
  // deviations for GetWeight and ApplyIt. A column without spread (standard deviation 0)
  // is only centred, as ApplyIt centres such a component of its input.
  void StandardizeData();
  // Weight wi of cell (ix, iy) in the units of the raw data: weight·StdDev[wi] + Mean[wi].
  double GetWeight(int32_t ix, int32_t iy, int32_t wi) const;
  double Weights(int32_t ix, int32_t iy, int32_t wi) const { return GetWeight(ix, iy, wi); }

  // Per input the mean and standard deviation of the standardisation.
  Qel_vector::TVector* MeanVec() const { return FMeanVec.get(); }
  Qel_vector::TVector* StdDevVec() const { return FStdDevVec.get(); }

  // ---- Training and use ----

  // Pass 1, random weights, then ContinueTraining.
  void Trainit();
  // Runs passes from the current one on; at least one.
  void ContinueTraining();
  // Asks training to stop after the running pass.
  void AbortTraining() { FAbort = true; }
  // The cell nearest to InData (raw units): Distance := the smallest squared distance found
  // below uc_MaxDouble, BestIx and BestIy its cell; ties keep the first (x outer, y inner).
  void ApplyIt(const Qel_vector::TVector* InData, int32_t& BestIx, int32_t& BestIy, double& Distance) const;

 private:
  QEL_HIDDEN void NewWeightCube();
  QEL_HIDDEN void ResetStandardisation();
  QEL_HIDDEN void RandomWeights();
  QEL_HIDDEN void RunPass(std::vector<double>& w, const std::vector<double>& data);

  int32_t FMaxNeighb = 2;
  std::string FComment;
  int32_t FCurNeighb = 2;
  int32_t FMaxSteps = 200;
  int32_t FCurStep = 1;
  double FMaxAlpha = 1.0;
  double FCurAlpha = 1.0;
  std::unique_ptr<Qel_matrix::TMat3D> FKohMat;
  int32_t FSizeX = 1;
  int32_t FSizeY = 1;
  int32_t FNrInSens = 1;
  int32_t FNrTrnObj = 1;
  std::unique_ptr<Qel_vector::TVector> FMeanVec;
  std::unique_ptr<Qel_vector::TVector> FStdDevVec;
  // Per input, the power of two StandardizeData moved the data by where their sums left the
  // range (0 elsewhere) and the mean and deviation of the moved data: MeanVec and StdDevVec
  // hold them moved back, rounded where they fall below the normal range, and ApplyIt takes
  // the moved ones while those still stand there.
  struct TMovedSpread {
    int Exp = 0;
    double Mean = 0, Deviation = 0;
  };
  std::vector<TMovedSpread> FMoved;
  bool FCyclic = false;
  bool FAbort = false;
  bool FReserved = false;
  std::unique_ptr<Qel_matrix::TMatrix> FDataMat;
};

}  // namespace Qel_kohonen

QEL_API_END
