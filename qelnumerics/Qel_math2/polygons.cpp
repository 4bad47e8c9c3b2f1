// Polygon geometry: reduction, point in polygon, area, length, bounding rectangle,
// difference polygons, distance to a polygon, convex hull; the great-circle distance.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"
#include "qelnumerics/internal/scaled.h"

namespace Qel_math2 {

using Qel_qelbase::TPDblArray;
using Qel_qelbase::TPIntArray;
using Qel_qelbase::TPointDouble;

namespace {

constexpr double kPi = std::numbers::pi;

double Rad(double degrees) { return degrees * kPi / 180; }

// Interior vertex k collinear with its neighbours (differences taken in Double, so that
// the Integer form cannot overflow).
template <typename TPt>
bool Collinear(const TPt& prev, const TPt& cur, const TPt& next) {
  const double dx1 = static_cast<double>(prev.X) - cur.X, dy1 = static_cast<double>(prev.Y) - cur.Y;
  const double dx2 = static_cast<double>(cur.X) - next.X, dy2 = static_cast<double>(cur.Y) - next.Y;
  if (dx1 == 0) return dx2 == 0;
  if (dx2 == 0) return dy2 == 0;
  return std::fabs(dy1 / dx1 - dy2 / dx2) < 1e-10;
}

template <typename TPt>
int32_t Reduce(std::vector<TPt>& poly) {
  if (poly.empty()) return 0;
  // Repeated vertices.
  std::vector<TPt> kept;
  kept.reserve(poly.size());
  kept.push_back(poly[0]);
  for (size_t i = 1; i < poly.size(); ++i)
    if (!(poly[i] == poly[i - 1])) kept.push_back(poly[i]);
  // Collinear vertices, each judged by its neighbours before any of them is removed.
  std::vector<TPt> out;
  out.reserve(kept.size());
  for (size_t k = 0; k < kept.size(); ++k)
    if (k == 0 || k + 1 == kept.size() || !Collinear(kept[k - 1], kept[k], kept[k + 1])) out.push_back(kept[k]);
  poly = std::move(out);
  return static_cast<int32_t>(poly.size());
}

// The factor of one edge (B, C) in the sign product of PointIsInsidePolygon: -1 when the
// rightward ray from Q crosses it, 0 when Q lies on it, +1 otherwise.
int32_t CrossFactor(TPointDouble Q, TPointDouble B, TPointDouble C) {
  if (Q.Y == B.Y && Q.Y == C.Y) {
    const bool between = (B.X <= Q.X && Q.X <= C.X) || (C.X <= Q.X && Q.X <= B.X);
    return between ? 0 : 1;
  }
  if (B.Y > C.Y) std::swap(B, C);
  if (Q == B) return 0;
  if (Q.Y <= B.Y || Q.Y > C.Y) return 1;
  // The side of Q, exactly: a rounded cross product misplaces points near an edge, and every
  // point of a polygon whose size squared leaves the range.
  return -Qel_math1::CcwTriangle(Q, B, C);
}

// Slope used to compare differences: dy/dx, or 2147483647 for a vertical difference.
double DiffSlope(TPointDouble d) { return d.X == 0 ? 2147483647.0 : d.Y / d.X; }

int Sign(double v) { return (v > 0) - (v < 0); }

bool SameDirection(TPointDouble a, TPointDouble b) {
  return DiffSlope(a) == DiffSlope(b) && Sign(a.X) == Sign(b.X) && Sign(a.Y) == Sign(b.Y);
}

// Corners of the hull, counter-clockwise (monotone chain; points on an edge dropped). Every
// turn is judged by its exact orientation, so that nearly collinear points, and points whose
// differences' products leave the range, give the hull of the points as they stand.
TPDblArray HullCorners(TPDblArray pts) {
  std::sort(pts.begin(), pts.end(),
            [](TPointDouble a, TPointDouble b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  TPDblArray hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Qel_math1::CcwTriangle(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Qel_math1::CcwTriangle(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k - 1);  // the last point is the first again
  return hull;
}

}  // namespace

double SphereGreatCircleDist(double radius, double lat1, double long1, double lat2, double long2) {
  // The central angle as atan2 of its sine and cosine: exact for points close together
  // and for points nearly opposite, where the arccosine of the cosine loses every digit.
  const double p1 = Rad(lat1), p2 = Rad(lat2), dl = Rad(long2) - Rad(long1);
  const double c1 = std::cos(p1), s1 = std::sin(p1), c2 = std::cos(p2), s2 = std::sin(p2);
  const double cdl = std::cos(dl);
  const double sine = std::hypot(c2 * std::sin(dl), c1 * s2 - s1 * c2 * cdl);
  const double cosine = s1 * s2 + c1 * c2 * cdl;
  return radius * std::atan2(sine, cosine);
}

int32_t ReducePolygon(TPIntArray& Polygon) { return Reduce(Polygon); }
int32_t ReducePolygon(TPDblArray& Polygon) { return Reduce(Polygon); }

bool PointIsInsidePolygon(double x, double y, const TPDblArray& Polygon) {
  if (Polygon.empty()) return false;
  const TPointDouble q{x, y};
  int32_t t = -1;
  TPointDouble prev = Polygon.back();
  for (const TPointDouble& cur : Polygon) {
    t *= CrossFactor(q, prev, cur);
    if (t == 0) return false;
    prev = cur;
  }
  return t == 1;
}

double PolygonArea(const TPDblArray& Polygon) {
  if (Polygon.empty()) return 0;
  // The trapezoids are measured down to the first vertex's height, not to the x axis: the
  // x differences sum to 0 around the polygon, so the area is the same, but far from the
  // origin the heights stay as small as the polygon instead of cancelling each other in
  // the last bits. The x differences do not depend on the position at all.
  // The products of two differences leave the range from coordinates near 2^+-500 on: they
  // are taken of the coordinates moved by the power of two that brings the largest to
  // [1, 2), the area moved back by twice it. Moving by a power of two is exact, so that
  // where the plain products stayed in the range the bits are theirs.
  double top = 0;
  for (const TPointDouble& p : Polygon) top = std::max({top, std::fabs(p.X), std::fabs(p.Y)});
  const int e = qelnumerics_internal::scaled::ExponentOf(top);
  const auto x = [&](size_t i) { return qelnumerics_internal::scaled::Moved(Polygon[i].X, -e); };
  const auto y = [&](size_t i) { return qelnumerics_internal::scaled::Moved(Polygon[i].Y, -e); };
  const size_t last = Polygon.size() - 1;
  const double y0 = y(0);
  double sum = (x(last) - x(0)) * (y(last) - y0);
  for (size_t i = 0; i < last; ++i) sum += (x(i) - x(i + 1)) * ((y(i) - y0) + (y(i + 1) - y0));
  return std::ldexp(sum / 2, 2 * e);
}

double PolygonArea(const TPDblArray& Polygon, int32_t& Intersections) {
  const size_t n = Polygon.size();
  if (n < 3) {
    // Fewer than three vertices have no two edges that are not neighbours.
    Intersections = 0;
    return PolygonArea(Polygon);
  }
  // Every edge meets its two neighbours: start at -n to leave those n pairs out.
  int32_t count = -static_cast<int32_t>(n);
  const TPointDouble& first = Polygon.front();
  const TPointDouble& last = Polygon.back();
  for (size_t b = 0; b + 1 < n; ++b) {
    const TPointDouble& b0 = Polygon[b];
    const TPointDouble& b1 = Polygon[b + 1];
    for (size_t e = b + 1; e + 1 < n; ++e)
      if (Qel_math1::SegmentsIntersect(b0, b1, Polygon[e], Polygon[e + 1])) ++count;
    if (Qel_math1::SegmentsIntersect(b0, b1, last, first)) ++count;
  }
  Intersections = count;
  return PolygonArea(Polygon);
}

double PolygonLength(const TPDblArray& Polygon, bool Closed) {
  if (Polygon.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i + 1 < Polygon.size(); ++i) sum += Qel_math1::EuclideanDistance(Polygon[i], Polygon[i + 1]);
  if (Closed) sum += Qel_math1::EuclideanDistance(Polygon.back(), Polygon.front());
  return sum;
}

void OuterRectOfPolygon(const TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY) {
  if (Polygon.empty()) return;
  MinX = MaxX = Polygon[0].X;
  MinY = MaxY = Polygon[0].Y;
  for (const TPointDouble& p : Polygon) {
    MinX = std::min(MinX, p.X);
    MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxY = std::max(MaxY, p.Y);
  }
}

int32_t ConvertToDiffPolygon(const TPDblArray& Polygon, TPDblArray& Differences, int32_t Mode) {
  TPDblArray diffs;
  for (size_t j = 1; j < Polygon.size(); ++j) {
    const TPointDouble d{Polygon[j].X - Polygon[j - 1].X, Polygon[j].Y - Polygon[j - 1].Y};
    if (Mode != 0 && d.X == 0 && d.Y == 0) continue;
    // Only a difference in the same direction extends the run: a spike (there and back
    // along one line) stays two differences.
    if (Mode == 2 && !diffs.empty() && SameDirection(diffs.back(), d)) {
      diffs.back().X += d.X;
      diffs.back().Y += d.Y;
    } else {
      diffs.push_back(d);
    }
  }
  Differences = std::move(diffs);
  return static_cast<int32_t>(Differences.size());
}

int32_t ConvertFromDiffPolygon(TPointDouble Start, const TPDblArray& Differences, TPDblArray& Polygon) {
  TPDblArray poly(Differences.size() + 1);
  poly[0] = Start;
  for (size_t i = 1; i < poly.size(); ++i)
    poly[i] = {poly[i - 1].X + Differences[i - 1].X, poly[i - 1].Y + Differences[i - 1].Y};
  Polygon = std::move(poly);
  return static_cast<int32_t>(Polygon.size());
}

double DistanceToPolygon(TPointDouble P, const TPDblArray& Polygon, bool Closed) {
  double best = static_cast<double>(Qel_univconst::uc_MaxDouble);
  // A distance that is NaN (a coordinate that is) makes the answer NaN, not "no edge".
  const auto take = [&](TPointDouble A, TPointDouble B) {
    const double d = Qel_math1::DistanceToSegment(P, A, B);
    best = std::isnan(d) || std::isnan(best) ? std::numeric_limits<double>::quiet_NaN() : std::min(best, d);
  };
  for (size_t i = 0; i + 1 < Polygon.size(); ++i) take(Polygon[i], Polygon[i + 1]);
  if (Closed && !Polygon.empty()) take(Polygon.back(), Polygon.front());
  return best;
}

bool PointIsInsideConvexHull(double x, double y, const TPDblArray& Hull) {
  if (Hull.empty()) return false;
  const TPointDouble q{x, y};
  TPointDouble a = Hull.back();
  for (const TPointDouble& b : Hull) {
    if (Qel_math1::CcwTriangle(a, b, q) <= 0) return false;
    a = b;
  }
  return true;
}

TPDblArray Convex2DHull(const TPDblArray& Points) {
  // A point without finite coordinates has no place in the plane: no hull, as for no points.
  if (Points.empty() || !std::all_of(Points.begin(), Points.end(),
                                     [](const TPointDouble& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }))
    return {};
  const double n = static_cast<double>(Points.size());
  double cx = 0, cy = 0;
  for (const TPointDouble& p : Points) {
    cx += p.X;
    cy += p.Y;
  }
  cx /= n;
  cy /= n;
  if (!std::isfinite(cx) || !std::isfinite(cy)) {
    // Coordinates near the largest Double: their sum overflows, the sum of their n-th parts not.
    cx = cy = 0;
    for (const TPointDouble& p : Points) {
      cx += p.X / n;
      cy += p.Y / n;
    }
  }

  // The corners come counter-clockwise; the first is the one of smallest angle around the
  // centroid, measured from straight down. Around a centroid inside the hull the angles rise
  // counter-clockwise, so this is the order by angle; the rotation keeps the corners
  // counter-clockwise also where a rounded centroid falls outside a hull too thin to hold it.
  // The angles are compared exactly, without being taken: by the half turn a corner lies in
  // (right of the centroid or straight above it first, then left of it or straight below),
  // and within a half turn by the exact orientation of the centroid and the two corners. An
  // angle in radians plus pi/2 would lose an offset of 1e-17 from straight down.
  const TPointDouble c{cx, cy};
  const auto half = [&](const TPointDouble& p) { return p.X > cx || (p.X == cx && p.Y > cy) ? 0 : 1; };
  TPDblArray hull = HullCorners(Points);
  size_t first = 0;
  for (size_t i = 1; i < hull.size(); ++i) {
    const int hi = half(hull[i]), hf = half(hull[first]);
    if (hi < hf || (hi == hf && Qel_math1::CcwTriangle(c, hull[i], hull[first]) > 0)) first = i;
  }
  std::rotate(hull.begin(), hull.begin() + static_cast<std::ptrdiff_t>(first), hull.end());
  return hull;
}

}  // namespace Qel_math2
