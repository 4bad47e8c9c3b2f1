// TRandGen: random numbers of a density given as a table of bin heights over an interval.
// Included by qelnumerics/Qel_statis.h.
//
// Table. Resolution bins (10 to 4000, 500 after construction) cover LowBorder to
// HighBorder; bin i (1-based) starts at λ_i = LowBorder + (i - 1)(HighBorder - LowBorder)
// / Resolution. A height is the relative chance of its bin start; between the starts of
// two bins the chance runs linearly, and the last bin falls linearly to 0 at its end.
// Heights meant for drawing lie in 0 to 1 (1 = always accepted): SetProbability clamps
// into that range, while the shape presets write raw density values, which Standardize
// or Normalize then bring into it.
//
// Drawing. Rejection sampling with the platform's generator (plat::Random), whose state
// the whole process shares: a bin b and an offset u in [0, 1) are drawn, the
// interpolated height v at that point is accepted when v >= 1 or when a further uniform
// draw is below v, and the number is LowBorder + (b - 1 + u)(HighBorder - LowBorder) /
// Resolution. At most 100001 points are tried; a table from which none was accepted (all
// heights 0, or so small that nothing came through) raises EQELStatisError instead of
// passing an unaccepted draw off as a number.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_statis {

class TRandGen : public plat::TComponent {
 public:
  // The largest number of points GetRandNum tries before it gives up.
  static constexpr int32_t MaxDraws = 100001;

  // 500 bins of height 1.0, both borders 0. Raises EQELStatisError with the component
  // message "not enough memory on heap" when the table cannot be had.
  explicit TRandGen(plat::TComponent* AOwner = nullptr);
  ~TRandGen() override;

  plat::String ClassName() const override { return "TRandGen"; }

  // ---- Published properties ----

  double LowBorder() const { return FLowBorder; }
  void SetLowBorder(double Value) { FLowBorder = Value; }
  double HighBorder() const { return FHighBorder; }
  void SetHighBorder(double Value) { FHighBorder = Value; }
  int32_t Resolution() const { return FResolution; }
  // Count clamped into 10..4000; the table is resized and every height reset to 1.0.
  // Raises EQELStatisError with the component message "not enough memory" (the table
  // unchanged) when the storage cannot be had.
  void SetResolution(int32_t Count);

  // ---- Table ----

  // Height of bin Idx (1-based); 0 outside 1..Resolution.
  double GetProbability(int32_t Idx) const;
  double Probability(int32_t Idx) const { return GetProbability(Idx); }
  // Value clamped into 0..1 and stored; ignored outside 1..Resolution.
  void SetProbability(int32_t Idx, double Value);
  // λ_ix, the start of bin ix; LowBorder for ix <= 0, HighBorder for ix > Resolution.
  double GetLambda(int32_t ix) const;
  double Lambda(int32_t ix) const { return GetLambda(ix); }
  // The bin that holds Lambda: 0 below LowBorder, Resolution + 1 above HighBorder,
  // otherwise floor((Lambda - LowBorder)·Resolution/(HighBorder - LowBorder)) + 1 (so
  // HighBorder itself gives Resolution + 1). With both borders equal, Lambda on them gives
  // 1; NaN gives 0.
  int32_t IndexOfLambda(double Lambda) const;

  // ---- Drawing ----

  // One random number of the tabulated distribution (see the head of this file). Raises
  // EQELStatisError with the component message "all probabilities are 0" or "no number
  // accepted in 100001 draws" when no point was accepted.
  double GetRandNum();
  double Random() { return GetRandNum(); }

  // ---- Scaling ----

  // Maps the heights linearly onto 0..1 (smallest -> 0, largest -> 1); nothing when all
  // are equal.
  void Normalize();
  // Divides every height by the largest. False, with nothing changed, when the largest is 0.
  bool Standardize();

  // ---- Shape presets: height_i from λ_i, raw density values ----

  // exp(-(λ_i - m)²/(2s²)).
  void NormalDistri(double m, double s);
  // Student's t density with df degrees of freedom (tDistriDensity).
  void tDistri(int32_t df);
  // 0 for λ_i < 0, else the chi-square density (Chi2DistriDensity; +Inf at 0 for df 1).
  void Chi2Distri(int32_t df);
  // 0 for λ_i <= 0, else the F density (FDistriDensity).
  void FDistri(int32_t df1, int32_t df2);
  // WeibullDensity(λ_i, beta, eta).
  void WeibullDistri(double beta, double eta);
  // Every height 1.0.
  void UniformDistri();

 private:
  template <typename Shape>
  void FillFromShape(Shape shape);

  double FLowBorder = 0;
  double FHighBorder = 0;
  int32_t FResolution = 500;
  std::vector<double> FDistVec;  // heights of bins 1..FResolution at 0..FResolution-1
};

}  // namespace Qel_statis

QEL_API_END
