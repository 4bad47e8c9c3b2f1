// TCurveFit: the store of pairs, its running sums and the regression fits.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/internal/parabola.h"
#include "qelnumerics/internal/scaled.h"
#include "qelnumerics/internal/tiles.h"
#include "qelnumerics/Qel_math2/internal/leastsq.h"
#include "qelnumerics/Qel_matrix.h"
#include "qelnumerics/Qel_statis.h"
#include "qelnumerics/Qel_vector.h"

namespace Qel_math2 {

using Qel_matrix::TMatrix;
using Qel_vector::TVector;

namespace {

constexpr int32_t InitialRows = 1000;
constexpr double LargestDouble = std::numeric_limits<double>::max();
// Magnitudes up to this count as zero for the reciprocal sums.
constexpr double ZeroBound = 1e-30;

// Two-sided significance of t with df degrees of freedom: 2·(1 - P(T <= |t|)), which is
// I_{df/(df + t²)}(df/2, 1/2).
double TwoSidedSignificance(double t, int32_t df) {
  const double d = df;
  return Qel_statis::IncompleteBeta(d / (d + t * t), d / 2, 0.5);
}

// ---- Data far from 1 ----
// The fits form sums and products of the values up to some power (x²·y for the line, x⁶
// for the parabola, y⁴ for r² of the polynomials), with powers of the count besides. Where
// the largest |x| and |y| of the store, raised to those powers, stay within 2^±RangeBudget,
// the margin left covers the count and the spread of the data, no sum overflows and none
// loses digits to underflow, and the pairs are fitted as they are. Otherwise they are
// fitted moved by the powers of two 2^-Ex and 2^-Ey that bring the largest |x| and |y| to
// [1, 2), and the results are moved back. A fit of data moved by powers of two is the same
// fit moved, bit for bit, while no value in it leaves the normal range of Double, so the
// margin costs no bits where the plain sums would have fitted.
constexpr int RangeBudget = 800;

// ilogb of the larger magnitude of the extremes Lo and Hi of a column; 0 when both are 0 or
// one is not finite (such data give what they give either way).
int RangeExponent(double Lo, double Hi) {
  const double top = std::max(std::fabs(Lo), std::fabs(Hi));
  return qelnumerics_internal::scaled::ExponentOf(top);
}

// Whether a power of the data with exponents Ex, Ey: (DegX·Ex + DegY·Ey) at most, stays
// within the budget.
bool WithinBudget(int DegX, int Ex, int DegY, int Ey) {
  return DegX * std::abs(Ex) + DegY * std::abs(Ey) <= RangeBudget;
}

// To := the first n pairs of From (x in column 1, y in column 2) moved by 2^-Ex and 2^-Ey.
// Exact for every moved value that stays a normal number; the smallest values of data
// spread over more than the whole range may round, below the last place of every sum.
void MovePairs(const TMatrix& From, int32_t n, int Ex, int Ey, TMatrix& To) {
  To.Resize(2, n);
  const auto xs = From.ColumnData(1), ys = From.ColumnData(2);
  for (int32_t i = 1; i <= n; ++i) {
    To.SetVal(1, i, std::ldexp(xs[static_cast<size_t>(i - 1)], -Ex));
    To.SetVal(2, i, std::ldexp(ys[static_cast<size_t>(i - 1)], -Ey));
  }
}

// A result of the moved data moved back by 2^Power, and whether it still is a number: a
// finite value that overflows on the way back was beyond the range of Double. One that
// falls below the normal range is rounded there, as any result of the arithmetic is.
double MovedBack(double Value, int Power, bool& Overflow) {
  const double v = std::ldexp(Value, Power);
  Overflow |= std::isfinite(Value) && !std::isfinite(v);
  return v;
}

// The straight line through the pairs (x[i], y[i]), i < n: the means as TMatrix::MeanVar
// forms them (the plain sum in order over n), then the sums of the centred values.
struct TLine {
  double k = 0, d = 0, FitQual = 0;
  bool Vertical = false;
};
TLine LineThrough(const double* xs, const double* ys, size_t n) {
  double sx = 0, sy = 0;
  for (size_t i = 0; i < n; ++i) {
    sx += xs[i];
    sy += ys[i];
  }
  const double dn = static_cast<double>(n);
  const double mx = sx / dn, my = sy / dn;
  double Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0;
  for (size_t i = 0; i < n; ++i) {
    const double u = xs[i] - mx, v = ys[i] - my;
    Su += u;
    Sv += v;
    Suu += u * u;
    Svv += v * v;
    Suv += u * v;
  }
  TLine line;
  const double D = dn * Suu - Su * Su;
  if (D == 0) {
    line.Vertical = true;
    return line;
  }
  line.k = (dn * Suv - Su * Sv) / D;
  // The intercept over the centred values: the one at x = 0 is large far from the origin
  // and, times the small Sv, would cost r² its digits.
  const double a0 = (Suu * Sv - Su * Suv) / D;
  line.d = a0 - line.k * mx + my;
  const double T = Svv - Sv * Sv / dn;
  line.FitQual = T != 0 ? (a0 * Sv + line.k * Suv - Sv * Sv / dn) / T : 1.0;
  return line;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------

TCurveFit::TCurveFit(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  FData = new TMatrix;
  FData->Resize(2, InitialRows);
  Init();
}

TCurveFit::~TCurveFit() {
  delete Spl2Deriv;
  delete SplSortedX;
  delete SplSortedY;
  delete FData;
}

void TCurveFit::InvalidateCaches() {
  FSplineValid = false;
  FPenSplineValid = false;
  FKendallValid = false;
}

void TCurveFit::Init() {
  sumx = sumy = sumxq = sumyq = sumDiff = SumDiffq = 0;
  sumxy = sumx2y = sumxy2 = sumx3 = sumy3 = sumx4 = sumy4 = 0;
  sum1byy = sum1byyq = sumxbyy = sum1byxy = 0;
  sum1byx = sum1byxq = sumybyx = 0;
  sumlnx = sumlnxq = sumylnx = sumxlnx = sumyqlnx = sumlnxbyy = sumlnxlny = 0;
  sumlny = sumlnyq = sumylny = sumxlny = sumxqlny = sumlnybyx = 0;
  FShiftX = FShiftY = 0;
  su = sv = suq = svq = suv = su3 = sv3 = su2v = suv2 = 0;
  FNumData = 0;
  FPSplineFQ = 0;
  FData->Fill(0);
  FMinX = FMinY = LargestDouble;
  FMaxX = FMaxY = -LargestDouble;
  FErrIndic = {};
  InvalidateCaches();
}

// ---- Spline settings ------------------------------------------------------------------

void TCurveFit::SetSplineNatural1(bool Value) {
  FNatural1 = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineNaturalN(bool Value) {
  FNaturalN = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineDerivY1(double Value) {
  FY1Dash = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineDerivYN(double Value) {
  FYNDash = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineSmoothingFactor(double Value) {
  FPSplineSmooth = Value;
  FPenSplineValid = false;
}

// ---- Entry and removal ----------------------------------------------------------------

void TCurveFit::AccumulatePair(double x, double y, int Sign) {
  using Qel_univconst::uc_MaxReal;
  const long double s = Sign;
  const bool mark = Sign > 0;
  const long double X = x, Y = y;
  const auto markIf = [&](TCurveFitError e) {
    if (mark) FErrIndic.Include(e);
  };

  sumx += s * X;
  sumy += s * Y;
  sumxq += s * X * X;
  sumyq += s * Y * Y;
  sumDiff += s * (X - Y);
  SumDiffq += s * (X - Y) * (X - Y);
  sumxy += s * X * Y;
  sumx2y += s * X * X * Y;
  sumxy2 += s * X * Y * Y;
  sumx3 += s * X * X * X;
  sumy3 += s * Y * Y * Y;
  sumx4 += s * X * X * X * X;
  sumy4 += s * Y * Y * Y * Y;

  const long double u = x - FShiftX, v = y - FShiftY;
  su += s * u;
  sv += s * v;
  suq += s * u * u;
  svq += s * v * v;
  suv += s * u * v;
  su3 += s * u * u * u;
  sv3 += s * v * v * v;
  su2v += s * u * u * v;
  suv2 += s * u * v * v;

  const bool xZero = std::fabs(x) <= ZeroBound, yZero = std::fabs(y) <= ZeroBound;
  // Reciprocals of y, then of x·y.
  if (!yZero) {
    sum1byy += s / Y;
    sum1byyq += s / (Y * Y);
    sumxbyy += s * X / Y;
  } else {
    markIf(cfeYEQ0);
    sum1byy += s * uc_MaxReal;
    sum1byyq += s * uc_MaxReal * uc_MaxReal;
    sumxbyy += s * X * uc_MaxReal;
  }
  if (!xZero && !yZero) {
    sum1byxy += s / X / Y;
  } else if (!xZero) {
    sum1byxy += s * uc_MaxReal / X;
  } else if (!yZero) {
    markIf(cfeXEQ0);
    sum1byxy += s * uc_MaxReal / Y;
  } else {
    markIf(cfeXEQ0);
    sum1byxy += s * uc_MaxReal;
  }
  // Reciprocals of x.
  if (!xZero) {
    sum1byx += s / X;
    sum1byxq += s / (X * X);
    sumybyx += s * Y / X;
  } else {
    markIf(cfeXEQ0);
    sum1byx += s * uc_MaxReal;
    sum1byxq += s * uc_MaxReal * uc_MaxReal;
    sumybyx += s * Y * uc_MaxReal;
  }
  // Logarithms of x.
  if (x > 0) {
    const long double lx = std::log(x);
    sumlnx += s * lx;
    sumlnxq += s * lx * lx;
    sumylnx += s * Y * lx;
    sumxlnx += s * X * lx;
    sumyqlnx += s * Y * Y * lx;
    if (y != 0)
      sumlnxbyy += s * lx / Y;
    else
      markIf(cfeYEQ0);
    if (y > 0)
      sumlnxlny += s * lx * std::log(y);
    else
      markIf(cfeYLE0);
  } else {
    markIf(cfeXLE0);
  }
  // Logarithms of y.
  if (y > 0) {
    const long double ly = std::log(y);
    sumlny += s * ly;
    sumylny += s * Y * ly;
    sumlnyq += s * ly * ly;
    sumxlny += s * X * ly;
    sumxqlny += s * X * X * ly;
    if (x != 0)
      sumlnybyx += s * ly / X;
    else
      markIf(cfeXEQ0);
  } else {
    markIf(cfeYLE0);
  }
}

int32_t TCurveFit::EnterStatValue(double x, double y) {
  if (FNumData == 0) {
    // The shifted sums start afresh about the first pair of an empty store.
    FShiftX = x;
    FShiftY = y;
    su = sv = suq = svq = suv = su3 = sv3 = su2v = suv2 = 0;
  }
  if (x < FMinX) FMinX = x;
  if (y < FMinY) FMinY = y;
  if (x > FMaxX) FMaxX = x;
  if (y > FMaxY) FMaxY = y;
  AccumulatePair(x, y, +1);
  const int32_t rows = FData->NrOfRows();
  if (FNumData >= rows) {
    // Growing by a share of the size keeps the copies of the store linear in the pairs.
    FData->Resize(2, rows + std::max(InitialRows, rows / 2));
  }
  ++FNumData;
  FData->SetVal(1, FNumData, x);
  FData->SetVal(2, FNumData, y);
  InvalidateCaches();
  return FNumData;
}

void TCurveFit::RecomputeExtremes() {
  FMinX = FMinY = LargestDouble;
  FMaxX = FMaxY = -LargestDouble;
  const auto xs = FData->ColumnData(1), ys = FData->ColumnData(2);
  for (int32_t i = 0; i < FNumData; ++i) {
    const double x = xs[static_cast<size_t>(i)], y = ys[static_cast<size_t>(i)];
    if (x < FMinX) FMinX = x;
    if (y < FMinY) FMinY = y;
    if (x > FMaxX) FMaxX = x;
    if (y > FMaxY) FMaxY = y;
  }
}

void TCurveFit::RemoveStatValue(int32_t ix) {
  InvalidateCaches();
  if (ix < 1 || ix > FNumData) return;
  AccumulatePair(FData->GetVal(1, ix), FData->GetVal(2, ix), -1);
  for (int32_t r = ix; r < FNumData; ++r) {
    FData->SetVal(1, r, FData->GetVal(1, r + 1));
    FData->SetVal(2, r, FData->GetVal(2, r + 1));
  }
  FData->SetVal(1, FNumData, 0);
  FData->SetVal(2, FNumData, 0);
  --FNumData;
  RecomputeExtremes();
}

void TCurveFit::FlipXY() {
  using std::swap;
  swap(FMinX, FMinY);
  swap(FMaxX, FMaxY);
  swap(sumx, sumy);
  swap(sumxq, sumyq);
  swap(sumx2y, sumxy2);
  swap(sumx3, sumy3);
  swap(sumx4, sumy4);
  swap(sum1byy, sum1byx);
  swap(sum1byyq, sum1byxq);
  swap(sumxbyy, sumybyx);
  swap(sumlnx, sumlny);
  swap(sumlnxq, sumlnyq);
  swap(sumylnx, sumxlny);
  swap(sumxlnx, sumylny);
  swap(sumlnxbyy, sumlnybyx);
  swap(sumxqlny, sumyqlnx);
  sumDiff = -sumDiff;
  swap(FShiftX, FShiftY);
  swap(su, sv);
  swap(suq, svq);
  swap(su3, sv3);
  swap(su2v, suv2);
  plat::Set<TCurveFitError> flipped;
  const std::pair<TCurveFitError, TCurveFitError> partners[] = {
      {cfeXLE0, cfeYLE0}, {cfeYLE0, cfeXLE0}, {cfeXEQ0, cfeYEQ0}, {cfeYEQ0, cfeXEQ0}};
  for (const auto& [from, to] : partners)
    if (FErrIndic.Contains(from)) flipped.Include(to);
  FErrIndic = flipped;
  FData->ExchangeColumns(1, 2);
  InvalidateCaches();
}

double TCurveFit::GetDataX(int32_t ix) const { return ix >= 1 && ix <= FNumData ? FData->GetVal(1, ix) : 0.0; }
double TCurveFit::GetDataY(int32_t ix) const { return ix >= 1 && ix <= FNumData ? FData->GetVal(2, ix) : 0.0; }

void TCurveFit::ColumnMeanVar(int32_t Col, double& Mean, double& Variance) const {
  FData->MeanVar(Col, 1, Col, FNumData, Mean, Variance);
}

// ---- Straight line and parabola -------------------------------------------------------

void TCurveFit::CalcLinFit(double& k, double& d, double& FitQual) const {
  k = d = FitQual = 0;
  if (FNumData < 2) throw EQELMath2Error("CalcLinFit: not enough data points");
  const size_t n = static_cast<size_t>(FNumData);
  // The sums reach x²·y (Suu·Sv) and y².
  int ex = RangeExponent(FMinX, FMaxX), ey = RangeExponent(FMinY, FMaxY);
  TLine line;
  if (WithinBudget(2, ex, 1, ey) && WithinBudget(0, ex, 2, ey)) {
    ex = ey = 0;
    line = LineThrough(FData->ColumnData(1).data(), FData->ColumnData(2).data(), n);
  } else {
    TMatrix moved;
    MovePairs(*FData, FNumData, ex, ey, moved);
    line = LineThrough(moved.ColumnData(1).data(), moved.ColumnData(2).data(), n);
  }
  if (line.Vertical) throw EQELMath2Error("CalcLinFit: slope is infinite");
  bool overflow = false;
  const double slope = MovedBack(line.k, ey - ex, overflow), intercept = MovedBack(line.d, ey, overflow);
  // A line too steep for Double: its slope, or its value at x = 0, is beyond the range.
  if (overflow) throw EQELMath2Error("CalcLinFit: slope is infinite");
  k = slope;
  d = intercept;
  FitQual = line.FitQual;
}

void TCurveFit::CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0;
  if (FNumData < 3) throw EQELMath2Error("CalcParabolFit: not enough data points");
  const size_t n = static_cast<size_t>(FNumData);
  // The sums reach x⁶ (c·g), x⁴·y (c·p) and y².
  int ex = RangeExponent(FMinX, FMaxX), ey = RangeExponent(FMinY, FMaxY);
  qelnumerics_internal::fit::TParabola fit;
  if (WithinBudget(6, ex, 0, ey) && WithinBudget(4, ex, 1, ey) && WithinBudget(0, ex, 2, ey)) {
    ex = ey = 0;
    fit = qelnumerics_internal::fit::Parabola(FData->ColumnData(1).data(), FData->ColumnData(2).data(), n);
  } else {
    TMatrix moved;
    MovePairs(*FData, FNumData, ex, ey, moved);
    fit = qelnumerics_internal::fit::Parabola(moved.ColumnData(1).data(), moved.ColumnData(2).data(), n);
  }
  bool overflow = false;
  const double c0 = MovedBack(fit.k0, ey, overflow), c1 = MovedBack(fit.k1, ey - ex, overflow),
               c2 = MovedBack(fit.k2, ey - 2 * ex, overflow);
  if (overflow) throw EQELMath2Error("CalcParabolFit: a coefficient is infinite");
  k0 = c0;
  k1 = c1;
  k2 = c2;
  FitQual = fit.FitQual;
}

// ---- Polynomials ----------------------------------------------------------------------

namespace {

// The polynomial fit of the first n pairs of Data (x in column 1, y in column 2): the design
// holds u = (x - XShift)/Scale to the powers 1..nOrder and 1; the right-hand side y - YShift.
// b receives the coefficients (b[k] for u^k, b[0] the constant) and Alpha their
// significances in the same order.
bool SolvePolyOf(const TMatrix& Data, int32_t n, int32_t nOrder, double XShift, double Scale, double YShift,
                 std::vector<double>& b, std::vector<double>& Alpha, double& FitQual, bool& NearSingular) {
  const int32_t nc = nOrder + 1;
  const auto xs = Data.ColumnData(1), ys = Data.ColumnData(2);
  // The thread's design matrix serves its next fit of the same size (every cell is written
  // below): a fresh one of 1e6 rows faulted in and cleared 48 MB on every call. One past
  // the dense kernels' limit of kept work space is given back after the fit; a fit from
  // within a fit (a progress handler's) takes a matrix of its own.
  thread_local TMatrix kept;
  thread_local bool keptBusy = false;
  TMatrix own;
  struct TKeptDesign {
    TMatrix& A;
    bool Kept;
    ~TKeptDesign() {
      if (!Kept) return;
      keptBusy = false;
      if (static_cast<size_t>(A.NrOfColumns()) * static_cast<size_t>(A.NrOfRows()) * sizeof(double) >
          qelnumerics_internal::tiles::KeptScratchLimit)
        A.Resize(1, 1);
    }
  } design{keptBusy ? own : kept, !keptBusy};
  keptBusy = true;
  TMatrix& A = design.A;
  TVector rhs, coef, se;
  if (A.NrOfColumns() != nc || A.NrOfRows() != n) A.Resize(0, 0);
  A.Resize(nc, n);
  rhs.Resize(n);
  coef.Resize(nc);
  se.Resize(nc);
  for (int32_t i = 1; i <= n; ++i) {
    const double u = (xs[static_cast<size_t>(i - 1)] - XShift) / Scale;
    double power = 1;
    for (int32_t k = 1; k <= nOrder; ++k) {
      power *= u;
      A.SetVal(k, i, power);
    }
    A.SetVal(nc, i, 1);
    rhs.SetVal(i, ys[static_cast<size_t>(i - 1)] - YShift);
  }
  Qel_qelbase::AbortMathProc = false;
  if (!SingValLeastSquares(&A, &rhs, &coef, &se, NearSingular)) return false;

  b.assign(static_cast<size_t>(nc), 0.0);
  std::vector<double> sb(static_cast<size_t>(nc));
  b[0] = coef.GetVal(nc);
  sb[0] = se.GetVal(nc);
  for (int32_t k = 1; k <= nOrder; ++k) {
    b[static_cast<size_t>(k)] = coef.GetVal(k);
    sb[static_cast<size_t>(k)] = se.GetVal(k);
  }

  double Syq = 0, Sfq = 0, Sy = 0, Sf = 0, Syf = 0, SSE = 0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const double u = (xs[i] - XShift) / Scale;
    double fit = 0;
    for (int32_t k = nOrder; k >= 1; --k) fit = (fit + b[static_cast<size_t>(k)]) * u;
    fit += b[0];
    const double y = ys[i] - YShift;
    Syq += y * y;
    Sfq += fit * fit;
    Sy += y;
    Sf += fit;
    Syf += y * fit;
    SSE += (fit + YShift - ys[i]) * (fit + YShift - ys[i]);
  }
  const int32_t df = n - nOrder - 1;
  const double s = df > 0 ? std::sqrt(SSE / df) : 0.0;
  double r = 0;
  const double dn = n;
  const double Syy = Syq - Sy * Sy / dn, Sff = Sfq - Sf * Sf / dn;
  if (Syq > 0 && Sfq > 0 && Syy != 0 && Sff != 0) r = (Syf - Sy * Sf / dn) / std::sqrt(std::fabs(Syy * Sff));
  FitQual = r * r;

  Alpha.assign(static_cast<size_t>(nc), 0.0);
  for (size_t k = 0; k < static_cast<size_t>(nc); ++k)
    if (s != 0 && sb[k] != 0) Alpha[k] = TwoSidedSignificance(b[k] / (s * sb[k]), df);
  return true;
}

}  // namespace

bool TCurveFit::SolvePoly(int32_t nOrder, double XShift, double Scale, double YShift, std::vector<double>& b,
                          std::vector<double>& Alpha, double& FitQual, bool& NearSingular) const {
  return SolvePolyOf(*FData, FNumData, nOrder, XShift, Scale, YShift, b, Alpha, FitQual, NearSingular);
}

bool TCurveFit::CalcPolyFit(int32_t nOrder, std::vector<double>& kArray, std::vector<double>& Alpha, double& FitQual,
                            bool& NearSingular) const {
  if (nOrder < 0 || FNumData <= nOrder) return false;
  const int ex = RangeExponent(FMinX, FMaxX), ey = RangeExponent(FMinY, FMaxY);
  std::vector<double> b;
  if (ex == 0 && ey == 0) {
    if (!SolvePoly(nOrder, 0, 1, 0, b, Alpha, FitQual, NearSingular)) return false;
    if (kArray.size() < b.size()) kArray.resize(b.size());
    std::copy(b.begin(), b.end(), kArray.begin());
    return true;
  }
  // The design holds the raw powers of x: with x near 2^E its columns lie near 2^(k E), and
  // from x near 2^+-160 on (order 3) the decomposition cuts them as near singular though
  // every sum fits. So the fit is made on the pairs moved to x and y in [1, 2):
  // y/2^Ey = sum of b_k (x/2^Ex)^k, kArray[k] = b_k 2^(Ey - k Ex), the same design at every
  // scale. r² and the significances do not change with the units.
  TMatrix moved;
  MovePairs(*FData, FNumData, ex, ey, moved);
  std::vector<double> alpha;
  double fitQual = 0;
  bool nearSingular = false;
  const bool solved = SolvePolyOf(moved, FNumData, nOrder, 0, 1, 0, b, alpha, fitQual, nearSingular);
  if (!solved) {
    NearSingular = nearSingular;
    return false;
  }
  bool overflow = false;
  for (size_t k = 0; k < b.size(); ++k) b[k] = MovedBack(b[k], ey - static_cast<int>(k) * ex, overflow);
  if (overflow) return false;
  if (kArray.size() < b.size()) kArray.resize(b.size());
  std::copy(b.begin(), b.end(), kArray.begin());
  Alpha = std::move(alpha);
  FitQual = fitQual;
  NearSingular = nearSingular;
  return true;
}

bool TCurveFit::CalcPolyFit(int32_t nOrder, std::vector<double>& kArray, double& FitQual, bool& NearSingular) const {
  std::vector<double> alpha;
  return CalcPolyFit(nOrder, kArray, alpha, FitQual, NearSingular);
}

bool TCurveFit::CalcCenteredPolyFit(int32_t nOrder, std::vector<double>& kArray, std::vector<double>& alpha,
                                    double& XShift, double& FitQual, bool& NearSingular) const {
  if (nOrder < 0 || FNumData <= nOrder) return false;
  // The design is scaled by σ; the variance of x reaches x², r² the product of two sums of
  // squares of y, y⁴, and the coefficients σ^nOrder.
  int ex = RangeExponent(FMinX, FMaxX), ey = RangeExponent(FMinY, FMaxY);
  const TMatrix* data = FData;
  TMatrix moved;
  if (WithinBudget(std::max(2, nOrder), ex, 0, ey) && WithinBudget(0, ex, 4, ey)) {
    ex = ey = 0;
  } else {
    MovePairs(*FData, FNumData, ex, ey, moved);
    data = &moved;
  }
  double mx, vx, my, vy;
  data->MeanVar(1, 1, 1, FNumData, mx, vx);
  data->MeanVar(2, 1, 2, FNumData, my, vy);
  const double shift = XShift == 0 ? mx : std::ldexp(XShift, -ex);
  double sigma = std::sqrt(vx);
  if (sigma == 0) sigma = 1;
  std::vector<double> b, a;
  double fitQual = 0;
  bool nearSingular = false;
  const bool solved = SolvePolyOf(*data, FNumData, nOrder, shift, sigma, my, b, a, fitQual, nearSingular);
  if (!solved) {
    NearSingular = nearSingular;
    if (XShift == 0) XShift = std::ldexp(mx, ex);
    return false;
  }
  // On the moved data the fit is y/2^Ey = sum of c_k ((x - XShift)/2^Ex)^k.
  bool overflow = false;
  std::vector<double> c(b.size());
  c[0] = MovedBack(b[0] + my, ey, overflow);
  double scale = 1;
  for (size_t k = 1; k < b.size(); ++k) {
    scale *= sigma;
    const double ck = b[k] / scale;
    overflow |= std::isfinite(b[k]) && !std::isfinite(ck);
    c[k] = MovedBack(ck, ey - static_cast<int>(k) * ex, overflow);
  }
  if (overflow) return false;
  NearSingular = nearSingular;
  if (XShift == 0) XShift = std::ldexp(mx, ex);
  if (kArray.size() < c.size()) kArray.resize(c.size());
  std::copy(c.begin(), c.end(), kArray.begin());
  alpha = std::move(a);
  FitQual = fitQual;
  return true;
}

bool TCurveFit::CalcCenteredPolyFit(int32_t nOrder, std::vector<double>& kArray, double& XShift, double& FitQual,
                                    bool& NearSingular) const {
  std::vector<double> alpha;
  return CalcCenteredPolyFit(nOrder, kArray, alpha, XShift, FitQual, NearSingular);
}

// ---- Circle ---------------------------------------------------------------------------

void TCurveFit::CalcCircleFit(double& r, double& dx, double& dy) const {
  r = dx = dy = 0;
  if (FNumData < 3) throw EQELMath2Error("CalcCircleFit: not enough data points");
  // Solved about the shift: the same equations, free of the cancellation a centre far
  // from the origin would bring into sums of third powers.
  const long double n = FNumData;
  const long double t = sv * sv - n * svq;
  const long double m = su * su - n * suq;
  const long double q = n * suv - su * sv;
  const long double u = t * m - q * q;
  if (u == 0) throw EQELMath2Error("CalcCircleFit: radius is infinite");
  const long double b = (suq + svq) * sv - n * (su2v + sv3);
  const long double c = (suq + svq) * su - n * (suv2 + su3);
  const long double du = (q * b + t * c) / 2 / u;
  const long double dv = (q * c + m * b) / 2 / u;
  r = static_cast<double>(std::sqrt((suq + svq - 2 * (su * du + sv * dv) + (du * du + dv * dv) * n) / n));
  dx = static_cast<double>(du + FShiftX);
  dy = static_cast<double>(dv + FShiftY);
}

// ---- Analysis of variance -------------------------------------------------------------

void TCurveFit::CalcAnovaReg(int32_t NumVars, bool IncludeConst, int32_t& dfreg, int32_t& dfres, int32_t& dftotal,
                             double& SSE, double& SSR, double& SST, double& MSE, double& MSR, double& F) const {
  const long double n = FNumData;
  dfreg = NumVars;
  long double m = 0;
  if (IncludeConst) {
    dftotal = FNumData - 1;
    if (FNumData > 0) m = sumx / n;
  } else {
    dftotal = FNumData;
  }
  dfres = dftotal - dfreg;
  SSE = static_cast<double>(SumDiffq);
  if (IncludeConst && FNumData > 0) {
    // Σ(y - m)² and Σ(x - m)² about the shift, m the mean of x.
    const long double c = FShiftY - m;
    SSR = static_cast<double>(svq + 2 * c * sv + n * c * c);
    SST = static_cast<double>(suq - su * su / n);
  } else {
    SSR = static_cast<double>(sumyq);
    SST = static_cast<double>(sumxq);
  }
  MSE = dfres > 0 ? SSE / dfres : 0.0;
  MSR = dfreg > 0 ? SSR / dfreg : 0.0;
  if (dfres <= 0 || dfreg <= 0 || MSR == 0)
    F = 0;
  else if (MSE != 0)
    F = MSR / MSE;
  else
    F = 1e10;
}

}  // namespace Qel_math2
