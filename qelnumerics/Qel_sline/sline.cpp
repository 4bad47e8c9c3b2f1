// TSLine: parameters, constructions, evaluation and box clipping.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "qelnumerics/Qel_sline.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_sline {

namespace {

constexpr double kPi = std::numbers::pi;
// Stands in for a zero divisor when SubstituteInf is on.
constexpr double kTinyDivisor = 1e-100;

const TSLine& Need(const TSLine* line, const char* routine) {
  if (line == nullptr) throw EQELSLineError(std::string(routine) + ": missing argument");
  return *line;
}

// A line's parameters moved by the power of two that brings the larger of |A| and |B| to
// [1, 2): the same line, with A and B free of the scale of the points that made it, so that
// the products of the parameters below stay in the range wherever the line lies. Moving by a
// power of two is exact, so that where the plain products stayed in the range their ratios
// are the same, bit for bit.
struct TParams {
  double A, B, C;
};
TParams Moved(double A, double B, double C) {
  const double top = std::max(std::fabs(A), std::fabs(B));
  if (top == 0 || !std::isfinite(top)) return {A, B, C};
  const int e = std::ilogb(top);
  return {std::ldexp(A, -e), std::ldexp(B, -e), std::ldexp(C, -e)};
}

}  // namespace

TSLine::TSLine(plat::TComponent* AOwner) : plat::TComponent(AOwner) {}

TSLine::~TSLine() = default;

void TSLine::SetParA(double x) {
  if (x == 0 && FParB == 0) throw EQELSLineError("parameter A and B must not both be zero");
  FParA = x;
}

void TSLine::SetParB(double x) {
  if (x == 0 && FParA == 0) throw EQELSLineError("parameter A and B must not both be zero");
  FParB = x;
}

void TSLine::SetParC(double x) { FParC = x; }

double TSLine::GetDirect() const {
  double a;
  if (FParB != 0)
    a = std::atan(-FParA / FParB);
  else
    a = FParA <= 0 ? -kPi / 2 : kPi / 2;
  if (FParB <= 0) return a + kPi;
  if (FParA <= 0) return a;
  return a + 2 * kPi;
}

double TSLine::GetSlope() const {
  if (FParB == 0) throw EQELSLineError("slope is infinite");
  return -FParA / FParB;
}

double TSLine::GetIntercept() const {
  if (FParB == 0) throw EQELSLineError("cannot calculate intercept (line is parallel to y axis)");
  return -FParC / FParB;
}

bool TSLine::LineFrom2Points(double P1X, double P1Y, double P2X, double P2Y) {
  if (P1X == P2X && P1Y == P2Y) return false;
  FParA = P1Y - P2Y;
  FParB = P2X - P1X;
  FParC = P1X * P2Y - P1Y * P2X;
  return true;
}

void TSLine::LineFromSlopeIcpt(double k, double d) {
  FParA = k;
  FParB = -1;
  FParC = d;
}

void TSLine::LineThroughPoint(double px, double py, double angle) {
  FParA = -std::sin(angle);
  FParB = std::cos(angle);
  FParC = -FParA * px - FParB * py;
}

void TSLine::NormalLine(double px, double py, const TSLine* OtherLine) {
  const TSLine& other = Need(OtherLine, "NormalLine");
  const double a = -other.FParB, b = other.FParA;
  FParA = a;
  FParB = b;
  FParC = -a * px - b * py;
}

void TSLine::ParallelLine(double px, double py, const TSLine* OtherLine) {
  const TSLine& other = Need(OtherLine, "ParallelLine");
  const double a = other.FParA, b = other.FParB;
  FParA = a;
  FParB = b;
  FParC = -a * px - b * py;
}

void TSLine::CalcKDForm(double& k, double& d) const {
  if (FParB == 0) throw EQELSLineError("cannot convert to k-d-form if ParB is zero");
  k = -FParA / FParB;
  d = -FParC / FParB;
}

double TSLine::CalcX(double y) const {
  double divisor = FParA;
  if (divisor == 0) {
    if (!FSubstInf) throw EQELSLineError("cannot calculate x");
    divisor = kTinyDivisor;
  }
  return (-y * FParB - FParC) / divisor;
}

double TSLine::CalcY(double x) const {
  double divisor = FParB;
  if (divisor == 0) {
    if (!FSubstInf) throw EQELSLineError("cannot calculate y");
    divisor = kTinyDivisor;
  }
  return (-x * FParA - FParC) / divisor;
}

double TSLine::Distance(double px, double py) const {
  return (FParA * px + FParB * py + FParC) / std::sqrt(FParA * FParA + FParB * FParB);
}

bool TSLine::InterSection(const TSLine* OtherLine, double& x, double& y) const {
  const TSLine& o = Need(OtherLine, "InterSection");
  // Both lines with A and B near 1 and their C moved once more by the power of two of the
  // larger C: the crossing is (B1 C2 - B2 C1, A2 C1 - A1 C2) / det, whose products then
  // stay in the range, moved back by that power once.
  const TParams p = Moved(FParA, FParB, FParC), q = Moved(o.FParA, o.FParB, o.FParC);
  const double det = p.A * q.B - q.A * p.B;
  if (det == 0) return false;
  const double topC = std::max(std::fabs(p.C), std::fabs(q.C));
  const int e = qelnumerics_internal::scaled::ExponentOf(topC);
  const double pc = std::ldexp(p.C, -e), qc = std::ldexp(q.C, -e);
  x = std::ldexp((p.B * qc - q.B * pc) / det, e);
  y = std::ldexp((q.A * pc - p.A * qc) / det, e);
  return true;
}

double TSLine::AngleBetweenLines(const TSLine* OtherLine) const {
  const TSLine& o = Need(OtherLine, "AngleBetweenLines");
  const double dot = FParA * o.FParA + FParB * o.FParB;
  if (dot == 0) return kPi / 2;
  return std::fabs(std::atan((FParA * o.FParB - o.FParA * FParB) / dot));
}

bool TSLine::ClipBox(double bllx, double blly, double burx, double bury, double& x1, double& y1, double& x2,
                     double& y2) {
  // Vertical and horizontal lines go through the 1e-100 divisor rather than raising.
  struct TRestore {
    bool& flag;
    bool saved;
    ~TRestore() { flag = saved; }
  } restore{FSubstInf, FSubstInf};
  FSubstInf = true;

  const double cand[4][2] = {{bllx, CalcY(bllx)}, {burx, CalcY(burx)}, {CalcX(blly), blly}, {CalcX(bury), bury}};
  // A corner is found twice (once through each of its edges), the second time with
  // rounding in it: a point this close to the first one is the same point.
  const double tol = 1e-12 * std::max(std::fabs(burx - bllx), std::fabs(bury - blly));
  int found = 0;
  for (const auto& c : cand) {
    const double x = c[0], y = c[1];
    if (x < bllx || x > burx || y < blly || y > bury) continue;
    if (found == 0) {
      x1 = x;
      y1 = y;
      found = 1;
    } else if (std::fabs(x - x1) > tol || std::fabs(y - y1) > tol) {
      x2 = x;
      y2 = y;
      return true;
    }
  }
  if (found == 0) return false;
  x2 = x1;
  y2 = y1;
  return true;
}

}  // namespace Qel_sline
