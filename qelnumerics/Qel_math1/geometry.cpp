// Plane geometry, polynomials and interpolation tables of module Qel_math1.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/plat_math.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/internal/exact_int.h"
#include "qelnumerics/internal/scaled.h"

using Qel_qelbase::TPointDouble;
using Qel_qelbase::TRectDouble;

namespace Qel_math1 {

namespace {

constexpr long double kPi = plat::Pi();

// num / den, raising the platform's exceptions where the division would trap.
double Divide(double num, double den) {
  if (den == 0) {
    if (num == 0 || std::isnan(num)) throw plat::EInvalidOp("Invalid floating point operation");
    throw plat::EZeroDivide("Floating point division by zero");
  }
  return num / den;
}

double Sqr(double v) { return v * v; }

// sqrt(a^2 + b^2) without overflow or underflow on the way: a and b are moved by the power
// of two that brings the larger into [0.5, 1), and the root back. Where the plain formula
// neither overflows nor underflows, the bits are its own.
double Norm2(double a, double b) {
  const double big = std::max(std::fabs(a), std::fabs(b));
  if (big == 0 || !std::isfinite(big)) return std::sqrt(a * a + b * b);
  int e = 0;
  std::frexp(big, &e);
  a = std::ldexp(a, -e);
  b = std::ldexp(b, -e);
  return std::ldexp(std::sqrt(a * a + b * b), e);
}

long double Norm2(long double a, long double b) { return std::sqrt(a * a + b * b); }

// The root s of (k0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1 by bisection: the parameter of the
// nearest point on an ellipse with semi-axes e0 >= e1, r0 = (e0 / e1)^2. The caller keeps
// k0 = r0 z0 finite; the squares in the test may overflow (to a positive infinity, which
// still gives the sign).
double EllipseRoot(double r0, double z0, double z1, double g) {
  const double k0 = r0 * z0;
  double s0 = z1 - 1;
  double s1 = g < 0 ? 0 : Norm2(k0, z1) - 1;
  double s = 0;
  for (int i = 0; i < 1075; ++i) {
    s = (s0 + s1) / 2;
    if (s == s0 || s == s1) break;
    const double ratio0 = k0 / (s + r0);
    const double ratio1 = z1 / (s + 1);
    const double G = ratio0 * ratio0 + ratio1 * ratio1 - 1;
    if (G > 0)
      s0 = s;
    else if (G < 0)
      s1 = s;
    else
      break;
  }
  return s;
}

// The nearest point (x0, x1) on the ellipse with semi-axes e0 >= e1 to (y0, y1), both
// coordinates positive and g = z0^2 + z1^2 - 1 not 0, and its distance, in 80-bit extended
// precision, whose exponent range holds every square and ratio of the root's equation for
// any doubles. The unknown is the root's offset q = s + 1, which keeps its relative
// precision where s comes close to -1 (points near the long axis, inside): the same
// bisection on (k0 / (q + r0 - 1))^2 + (z1 / q)^2 = 1 between z1 and 1 (inside) or
// sqrt(k0^2 + z1^2) (outside). Its range may take some thousand steps more than in doubles.
void NearestInExtended(double y0, double y1, double e0, double e1, double& x0, double& x1, double& distance) {
  const long double Y0 = y0, Y1 = y1, E0 = e0, E1 = e1;
  const long double z0 = Y0 / E0, z1 = Y1 / E1;
  const long double g = z0 * z0 + z1 * z1 - 1;
  const long double r0 = (E0 / E1) * (E0 / E1), rm1 = (E0 - E1) * (E0 + E1) / (E1 * E1);
  const long double k0 = r0 * z0;
  long double q0 = z1, q1 = g < 0 ? 1 : Norm2(k0, z1), q = q0;
  for (int i = 0; i < 16384; ++i) {
    q = (q0 + q1) / 2;
    if (q == q0 || q == q1) break;
    const long double ratio0 = k0 / (q + rm1), ratio1 = z1 / q;
    const long double G = ratio0 * ratio0 + ratio1 * ratio1 - 1;
    if (G > 0)
      q0 = q;
    else if (G < 0)
      q1 = q;
    else
      break;
  }
  const long double X0 = r0 * Y0 / (q + rm1), X1 = Y1 / q;
  x0 = static_cast<double>(X0);
  x1 = static_cast<double>(X1);
  distance = static_cast<double>(Norm2(X0 - Y0, X1 - Y1));
}

template <class T>
double InterpolEqualSpacing(double x, double XFirst, double XLast, const std::vector<T>& Table) {
  const size_t n = Table.size();
  if (n < 2) throw EQELMath1Error("InterpolTable: pivot array must contain at least 2 values");
  if (XFirst == XLast) throw EQELMath1Error("InterpolTable: specified range of pivot array is zero");
  const double last = static_cast<double>(n - 1);
  const double g = (x - XFirst) / (XLast - XFirst) * last;
  auto at = [&](size_t i) { return static_cast<double>(Table[i]); };
  if (g >= 0 && g <= last) {
    const size_t k = static_cast<size_t>(g);
    if (k >= n - 1) return at(n - 1);
    return at(k) + (at(k + 1) - at(k)) * (g - static_cast<double>(k));
  }
  if (g < 0) return at(0) + (at(1) - at(0)) * g;
  return at(n - 2) + (at(n - 1) - at(n - 2)) * (g - static_cast<double>(n - 2));
}

// ---- Exact orientation ----

using qelnumerics_internal::TExactInt;

// The forward error bound of the determinant of two rounded differences' products:
// (3 + 16 eps) eps times the sum of the products' magnitudes, eps = 2^-53.
constexpr double CcwErrorBound = (3 + 16 * 0x1p-53) * 0x1p-53;

// v = m 2^q with m odd, or m = 0 for v = 0.
void OddSplit(double v, uint64_t& m, int& q) {
  m = 0;
  q = 0;
  if (v == 0) return;
  int e = 0;
  const double f = std::frexp(std::fabs(v), &e);
  m = static_cast<uint64_t>(std::ldexp(f, 53));
  q = e - 53;
  const int z = std::countr_zero(m);
  m >>= z;
  q += z;
}

// The exact sign of (x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1) for finite c = {x1, y1, x2, y2,
// x3, y3}: every double is an integer multiple of the smallest last bit among them, 2^Q, and
// is taken as that integer (a coordinate spans at most 2,098 bits, a difference one more, a
// product twice that).
int32_t ExactOrientation(const double (&c)[6]) {
  uint64_t m[6];
  int q[6];
  int Q = std::numeric_limits<int>::max();
  for (size_t i = 0; i < 6; ++i) {
    OddSplit(c[i], m[i], q[i]);
    if (m[i] != 0) Q = std::min(Q, q[i]);
  }
  if (Q == std::numeric_limits<int>::max()) return 0;
  TExactInt v[6];
  for (size_t i = 0; i < 6; ++i) {
    if (m[i] == 0) continue;
    v[i] = TExactInt(static_cast<int64_t>(m[i])) << (q[i] - Q);
    if (c[i] < 0) v[i] = -v[i];
  }
  return ((v[2] - v[0]) * (v[5] - v[1]) - (v[4] - v[0]) * (v[3] - v[1])).Sign();
}

}  // namespace

double AngleToXAxis(double dx, double dy) {
  if (dx != 0) {
    long double a = std::atan(static_cast<long double>(dy) / dx);
    if (dx < 0) a += kPi;
    if (a < 0) a += 2 * kPi;
    return static_cast<double>(a);
  }
  return static_cast<double>(dy > 0 ? kPi / 2 : 3 * kPi / 2);
}

double EuclideanDistance(TPointDouble P1, TPointDouble P2) { return EuclideanDistance(P1.X, P1.Y, P2.X, P2.Y); }

double EuclideanDistance(double x1, double y1, double x2, double y2) {
  // The differences' squares in order, rescaled only where they leave the range.
  return qelnumerics_internal::scaled::SumSquaredDiffs(
             2, [&](size_t i) { return i == 0 ? x2 : y2; }, [&](size_t i) { return i == 0 ? x1 : y1; })
      .Root();
}

double DistanceToSegment(TPointDouble P, TPointDouble A, TPointDouble B) {
  const double dx = B.X - A.X, dy = B.Y - A.Y;
  double t = -1;
  if (dx != 0 || dy != 0) {
    // The position of the foot along the segment, (P - A)·(B - A) / |B - A|². Where a square
    // or a product could leave the range (a difference beyond 2^450 or below 2^-450), each
    // difference is moved by the power of two that brings it near 1 and the quotient moved
    // back: the segment's length and the distance of P may lie far apart. The moves are exact,
    // so that the bits are the plain formula's wherever that one stays in the range.
    const double px = P.X - A.X, py = P.Y - A.Y;
    const double uTop = std::max(std::fabs(dx), std::fabs(dy)), pTop = std::max(std::fabs(px), std::fabs(py));
    const auto moderate = [](double v) { return v == 0 || (v >= 0x1p-450 && v <= 0x1p450); };
    if ((moderate(uTop) && moderate(pTop)) || !std::isfinite(uTop) || !std::isfinite(pTop)) {
      t = (px * dx + py * dy) / (dx * dx + dy * dy);
    } else {
      const int eu = std::ilogb(uTop), ep = pTop == 0 ? 0 : std::ilogb(pTop);
      const double ux = std::ldexp(dx, -eu), uy = std::ldexp(dy, -eu);
      t = std::ldexp((std::ldexp(px, -ep) * ux + std::ldexp(py, -ep) * uy) / (ux * ux + uy * uy), ep - eu);
    }
  }
  TPointDouble nearest;
  if (t < 0)
    nearest = A;
  else if (t > 1)
    nearest = B;
  else
    nearest = {A.X + t * dx, A.Y + t * dy};
  return EuclideanDistance(P, nearest);
}

int32_t DistFromRect(plat::TPoint P, plat::TRect R) {
  // In 64 bits: differences of two Integers need 33.
  const int64_t px = P.X, py = P.Y;
  const int64_t left = R.Left, top = R.Top, right = R.Right, bottom = R.Bottom;
  int64_t d;
  if (left < px && px < right) {
    d = py < top ? top - py : (py > bottom ? py - bottom : 0);
  } else if (top < py && py < bottom) {
    d = px <= left ? left - px : px - right;
  } else {
    // Squares of differences up to 2^32 overflow Int64; in extended precision they are exact.
    auto corner = [&](int64_t cx, int64_t cy) {
      const long double dx = static_cast<long double>(px - cx), dy = static_cast<long double>(py - cy);
      return plat::Round(std::sqrt(dx * dx + dy * dy));
    };
    d = std::min({corner(left, top), corner(right, top), corner(left, bottom), corner(right, bottom)});
  }
  return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

double DistFromEllipse(TPointDouble P, double CenterX, double CenterY, double SemiAxisX, double SemiAxisY,
                       TPointDouble& Nearest) {
  if (SemiAxisX == 0 || SemiAxisY == 0) throw plat::EZeroDivide("Floating point division by zero");
  double y0 = P.X - CenterX, y1 = P.Y - CenterY;
  double e0 = SemiAxisX, e1 = SemiAxisY;
  const bool exchanged = SemiAxisX < SemiAxisY;
  if (exchanged) {
    std::swap(y0, y1);
    std::swap(e0, e1);
  }
  // Solved in the first quadrant; the signs go back on afterwards.
  const bool neg0 = y0 < 0, neg1 = y1 < 0;
  y0 = std::fabs(y0);
  y1 = std::fabs(y1);

  // Every square of a length is formed apart from the lengths' own scale (ratios, Norm2, or
  // lengths moved by a power of two), so that no answer a double can hold is lost to an
  // overflow or underflow on the way; the steps scale exactly with the lengths, so where
  // they stayed in range, the bits are those of the plain formulas.
  double x0, x1, distance;
  if (y1 > 0) {
    if (y0 > 0) {
      const double z0 = y0 / e0, z1 = y1 / e1;
      const double g = z0 * z0 + z1 * z1 - 1;
      const double r0 = Sqr(e0 / e1);
      // The root's ratios in doubles while they stay well in range: up to axis ratios of
      // about 1e150 and points about 1e300 semi-axes away; beyond, in extended precision.
      constexpr double limit = 0x1p1000;
      if (g == 0) {
        x0 = y0;
        x1 = y1;
        distance = 0;
      } else {
        // In doubles s + 1 keeps only its absolute precision: where it falls below 2^-26
        // (near the long axis, inside), more than half its bits would be lost, and all of
        // them close enough to the axis (the nearest point then went to infinity).
        const double s = r0 < limit && r0 * z0 < limit && z1 < limit ? EllipseRoot(r0, z0, z1, g) : -1;
        if (s + 1 >= 0x1p-26) {
          const double num = r0 * y0;
          if (std::isfinite(num)) {
            x0 = num / (s + r0);
          } else {
            int e = 0;
            std::frexp(y0, &e);
            x0 = std::ldexp(r0 * std::ldexp(y0, -e) / (s + r0), e);
          }
          x1 = y1 / (s + 1);
          distance = Norm2(x0 - y0, x1 - y1);
        } else {
          NearestInExtended(y0, y1, e0, e1, x0, x1, distance);
        }
      }
    } else {
      x0 = 0;
      x1 = e1;
      distance = std::fabs(y1 - e1);
    }
  } else {
    // n and m in the frame where e0 lies in [0.5, 1): t is their ratio. A point closer to
    // the centre than 2^-1022 e0 would lose bits there; its t is all but 0, and x0 is taken
    // as y0 e0^2 / (e0^2 - e1^2) from the ratio of the semi-axes.
    int e = 0;
    std::frexp(e0, &e);
    const double se0 = std::ldexp(e0, -e), se1 = std::ldexp(e1, -e), sy0 = std::ldexp(y0, -e);
    const double n = se0 * sy0, m = se0 * se0 - se1 * se1;
    const double rho = e1 / e0;
    if (sy0 < std::numeric_limits<double>::min() && rho < 1) {
      x0 = y0 / ((1 - rho) * (1 + rho));
      const double t = x0 / e0;
      x1 = e1 * std::sqrt(1 - t * t);
      distance = Norm2(x0 - y0, x1);
    } else if (n < m) {
      const double t = n / m;
      x0 = e0 * t;
      x1 = e1 * std::sqrt(1 - t * t);
      distance = Norm2(x0 - y0, x1);
    } else {
      x0 = e0;
      x1 = 0;
      distance = std::fabs(y0 - e0);
    }
  }
  if (neg0) x0 = -x0;
  if (neg1) x1 = -x1;
  if (exchanged) std::swap(x0, x1);
  Nearest = {x0 + CenterX, x1 + CenterY};
  return distance;
}

int32_t CcwTriangle(TPointDouble P1, TPointDouble P2, TPointDouble P3) {
  const double l = (P2.X - P1.X) * (P3.Y - P1.Y), r = (P3.X - P1.X) * (P2.Y - P1.Y);
  const double d = l - r;
  // The rounded determinant's sign is sure beyond its error bound: relative to the two
  // products for the roundings, plus a few units of the smallest subnormal for products that
  // fell below the normal range. Within it, or where a product overflowed, the exact sign.
  const double bound = CcwErrorBound * (std::fabs(l) + std::fabs(r)) + 0x1p-1070;
  if (d > bound) return 1;
  if (d < -bound) return -1;
  const double c[6] = {P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y};
  if (!std::all_of(c, c + 6, [](double v) { return std::isfinite(v); })) return d > 0 ? 1 : (d < 0 ? -1 : 0);
  return ExactOrientation(c);
}

bool SegmentsIntersect(TPointDouble P1, TPointDouble P2, TPointDouble P3, TPointDouble P4) {
  const int32_t c1 = CcwTriangle(P1, P2, P3), c2 = CcwTriangle(P1, P2, P4);
  const int32_t c3 = CcwTriangle(P3, P4, P1), c4 = CcwTriangle(P3, P4, P2);
  if (c1 == 0 && c2 == 0 && c3 == 0 && c4 == 0) {
    // On one line (or points): they meet only where their extents overlap.
    auto overlap = [](double a1, double a2, double b1, double b2) {
      return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
    };
    return overlap(P1.X, P2.X, P3.X, P4.X) && overlap(P1.Y, P2.Y, P3.Y, P4.Y);
  }
  return c1 * c2 <= 0 && c3 * c4 <= 0;
}

bool WithinRect(TPointDouble P, TRectDouble R) {
  return P.X >= std::min(R.Left, R.Right) && P.X <= std::max(R.Left, R.Right) && P.Y >= std::min(R.Top, R.Bottom) &&
         P.Y <= std::max(R.Top, R.Bottom);
}

bool ConfinePointToRect(TPointDouble& P, TRectDouble R) {
  const TPointDouble old = P;
  P.X = ConfineValue(P.X, R.Left, R.Right);
  P.Y = ConfineValue(P.Y, R.Top, R.Bottom);
  return !(P == old);
}

double Polynomial(std::span<const double> Coeffs, int32_t Order, double x) {
  if (Order < 0 || static_cast<size_t>(Order) >= Coeffs.size())
    throw EQELMath1Error("Polynomial: invalid order of polynomial");
  // Term by term from the constant upwards, as defined; Horner's scheme would round
  // differently in the last bits.
  double sum = 0, power = 1;
  for (int32_t i = 0; i <= Order; ++i) {
    sum += Coeffs[static_cast<size_t>(i)] * power;
    power *= x;
  }
  return sum;
}

double CenteredPolynomial(std::span<const double> Coeffs, int32_t Order, double a, double b) {
  return Polynomial(Coeffs, Order, b - a);
}

double InterpolXYTable(double x, const Qel_qelbase::TDouble2DArray& Table, bool Extrapolate) {
  size_t n = Table.empty() ? 0 : Table[0].size();
  if (Table.size() >= 2) n = std::min(n, Table[1].size());
  if (n < 2) throw EQELMath1Error("InterpolXYTable: pivot array must contain at least 2 rows");
  if (Table.size() != 2) throw EQELMath1Error("InterpolXYTable: pivot array must contain 2 columns");
  const double* X = Table[0].data();
  const double* Y = Table[1].data();
  // The line through pivots i and j, taken from pivot i.
  auto line = [&](size_t i, size_t j) { return Y[i] + Divide(x - X[i], X[j] - X[i]) * (Y[j] - Y[i]); };
  const size_t last = n - 1;

  if (X[0] <= X[last]) {
    if (x <= X[0]) return !Extrapolate && x < X[0] ? 0 : line(0, 1);
    if (x >= X[last]) return !Extrapolate && x > X[last] ? 0 : line(last, last - 1);
    size_t lo = 1, hi = last;  // the first k with X[k] >= x
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (X[mid] >= x)
        hi = mid;
      else
        lo = mid + 1;
    }
    return line(lo - 1, lo);
  }
  if (x >= X[0]) return !Extrapolate && x > X[0] ? 0 : line(0, 1);
  if (x <= X[last]) return !Extrapolate && x < X[last] ? 0 : line(last, last - 1);
  size_t lo = 0, hi = last - 1;  // the last k with X[k] >= x
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (X[mid] >= x)
      lo = mid;
    else
      hi = mid - 1;
  }
  return line(lo, lo + 1);
}

double InterpolTable(double x, double XFirst, double XLast, const Qel_qelbase::TDoubleArray& Table) {
  return InterpolEqualSpacing(x, XFirst, XLast, Table);
}

double InterpolTable(double x, double XFirst, double XLast, const Qel_qelbase::TIntArray& Table) {
  return InterpolEqualSpacing(x, XFirst, XLast, Table);
}

double InterpolZofXYRect(double z1, double z2, double z3, double z4, double u, double v) {
  const double p = z1 + (z3 - z1) * u;
  const double q = z2 + (z4 - z2) * u;
  return p + (q - p) * v;
}

}  // namespace Qel_math1
