// TSLine: a straight line A·x + B·y + C = 0. Included by qelnumerics/Qel_sline.h.
//
// A new line is y = 0 (A = 0, B = 1, C = 0). The setters of A and B refuse to make both
// zero; the constructions (LineFrom2Points and the others) write the three parameters
// directly. Angles are in radians.
#pragma once

#include "platform/plat_classes.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_sline {

// The module's exception; derived from the platform's exception class directly.
class EQELSLineError : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

class TSLine : public plat::TComponent {
 public:
  explicit TSLine(plat::TComponent* AOwner = nullptr);
  ~TSLine() override;

  plat::String ClassName() const override { return "TSLine"; }

  // ---- Published properties ----

  double ParA() const { return FParA; }
  double ParB() const { return FParB; }
  double ParC() const { return FParC; }
  // A and B: raise EQELSLineError "parameter A and B must not both be zero" (the value
  // kept) when the new value is 0 while the other one is 0.
  void SetParA(double x);
  void SetParB(double x);
  void SetParC(double x);
  // With SubstituteInf, CalcX and CalcY divide by 1e-100 in place of a zero A or B
  // instead of raising.
  bool SubstituteInf() const { return FSubstInf; }
  void SetSubstituteInf(bool Value) { FSubstInf = Value; }

  // ---- Read-only properties ----

  // Direction angle of the vector (B, -A) in [0, 2 pi).
  double Direction() const { return GetDirect(); }
  double Slope() const { return GetSlope(); }
  double Intercept() const { return GetIntercept(); }
  double GetDirect() const;
  // -A/B; raises "slope is infinite" when B = 0.
  double GetSlope() const;
  // -C/B; raises "cannot calculate intercept (line is parallel to y axis)" when B = 0.
  double GetIntercept() const;

  // ---- Construction ----

  // The line through both points: A = P1Y - P2Y, B = P2X - P1X, C = P1X·P2Y - P1Y·P2X.
  // False, with nothing changed, when the points coincide.
  bool LineFrom2Points(double P1X, double P1Y, double P2X, double P2Y);
  // y = k·x + d (A = k, B = -1, C = d).
  void LineFromSlopeIcpt(double k, double d);
  // The line through (px, py) at the given angle to the x axis.
  void LineThroughPoint(double px, double py, double angle);
  // The perpendicular to OtherLine through (px, py).
  void NormalLine(double px, double py, const TSLine* OtherLine);
  // The parallel to OtherLine through (px, py).
  void ParallelLine(double px, double py, const TSLine* OtherLine);
  // (The routines taking OtherLine raise "<routine>: missing argument" for a null line.)

  // ---- Evaluation ----

  // y = k·x + d; raises "cannot convert to k-d-form if ParB is zero" when B = 0.
  void CalcKDForm(double& k, double& d) const;
  // x at y; A = 0 raises "cannot calculate x" unless SubstituteInf.
  double CalcX(double y) const;
  // y at x; B = 0 raises "cannot calculate y" unless SubstituteInf.
  double CalcY(double x) const;
  // Signed distance (A·px + B·py + C)/√(A² + B²).
  double Distance(double px, double py) const;
  // The crossing point; false (x, y untouched) for parallel lines. Taken of each line's
  // parameters moved by a power of two to A and B near 1, and of the C moved once more, so
  // that its products of three coordinates stay in the range: lines through points of any
  // magnitude cross where they do, to the last bit of the unmoved lines moved.
  bool InterSection(const TSLine* OtherLine, double& x, double& y) const;
  // The smaller angle between the lines, 0..pi/2.
  double AngleBetweenLines(const TSLine* OtherLine) const;

  // Where the line meets the box [bllx, burx] x [blly, bury] (bounds inclusive): the
  // crossings with the left, right, bottom and top edge, tested in that order; the first
  // goes to (x1, y1), the next different one to (x2, y2). With one point only (the line
  // touches a corner) (x2, y2) repeats it; with none the outputs are untouched and the
  // result is false.
  bool ClipBox(double bllx, double blly, double burx, double bury, double& x1, double& y1, double& x2, double& y2);

 private:
  double FParA = 0;
  double FParB = 1;
  double FParC = 0;
  bool FSubstInf = false;
};

}  // namespace Qel_sline

QEL_API_END
