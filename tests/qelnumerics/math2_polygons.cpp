#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "qelcore/Qel_univconst.h"
#include "qelnumerics/Qel_math1.h"
#include "qelnumerics/Qel_math2.h"

using namespace Qel_math2;
using Qel_qelbase::TPDblArray;
using Qel_qelbase::TPIntArray;
using Qel_qelbase::TPointDouble;

namespace {

constexpr double kPi = std::numbers::pi;

const TPDblArray kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

double Haversine(double r, double lat1, double lon1, double lat2, double lon2) {
  const double d = kPi / 180;
  const double a = std::pow(std::sin((lat2 - lat1) * d / 2), 2) +
                   std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon2 - lon1) * d / 2), 2);
  return 2 * r * std::asin(std::sqrt(a));
}

double Shoelace(const TPDblArray& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TPointDouble& a = p[i];
    const TPointDouble& b = p[(i + 1) % p.size()];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s / 2;
}

// The orientation of o, a, b, exact: 1 counter-clockwise, -1 clockwise, 0 collinear.
int Cross(TPointDouble o, TPointDouble a, TPointDouble b) { return Qel_math1::CcwTriangle(o, a, b); }

// Gift wrapping: the corners of the hull (no point on an edge), counter-clockwise from
// the lowest-leftmost point.
TPDblArray GiftWrap(TPDblArray pts) {
  std::sort(pts.begin(), pts.end(),
            [](TPointDouble a, TPointDouble b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 2) return pts;
  TPDblArray hull;
  size_t cur = 0;
  do {
    hull.push_back(pts[cur]);
    size_t next = (cur + 1) % pts.size();
    for (size_t j = 0; j < pts.size(); ++j) {
      const int c = Cross(pts[cur], pts[next], pts[j]);
      const auto d2 = [&](size_t k) { return std::pow(pts[k].X - pts[cur].X, 2) + std::pow(pts[k].Y - pts[cur].Y, 2); };
      if (c < 0 || (c == 0 && d2(j) > d2(next))) next = j;
    }
    cur = next;
  } while (cur != 0 && hull.size() <= pts.size());
  return hull;
}

// The same cyclic sequence, whatever point it starts with.
bool SameCycle(const TPDblArray& a, const TPDblArray& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  const auto it = std::find(b.begin(), b.end(), a[0]);
  if (it == b.end()) return false;
  const size_t off = static_cast<size_t>(it - b.begin());
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[(i + off) % b.size()])) return false;
  return true;
}

TPDblArray Scaled(const TPDblArray& p, double s) {
  TPDblArray r = p;
  for (auto& v : r) v = {v.X * s, v.Y * s};
  return r;
}

// Every turn of the hull strictly counter-clockwise.
bool StrictlyConvex(const TPDblArray& h) {
  for (size_t i = 0; i < h.size() && h.size() >= 3; ++i)
    if (Cross(h[i], h[(i + 1) % h.size()], h[(i + 2) % h.size()]) != 1) return false;
  return true;
}

// Angle around the centroid of Points as Convex2DHull orders the corners.
double OrderAngle(TPointDouble p, const TPDblArray& points) {
  double cx = 0, cy = 0;
  for (const auto& q : points) {
    cx += q.X;
    cy += q.Y;
  }
  cx /= static_cast<double>(points.size());
  cy /= static_cast<double>(points.size());
  double a = Qel_math1::AngleToXAxis(p.X - cx, p.Y - cy) + kPi / 2;
  return a > 2 * kPi ? a - 2 * kPi : a;
}

}  // namespace

TEST(GreatCircle, AgreesWithHaversine) {
  EXPECT_DOUBLE_EQ(SphereGreatCircleDist(6371, 0, 0, 0, 90), 6371 * kPi / 2);
  EXPECT_DOUBLE_EQ(SphereGreatCircleDist(1, 90, 0, -90, 0), kPi);
  EXPECT_EQ(SphereGreatCircleDist(1, 12.5, 40, 12.5, 40), 0);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  for (int i = 0; i < 200; ++i) {
    const double a = lat(rng), b = lon(rng), c = lat(rng), d = lon(rng);
    EXPECT_NEAR(SphereGreatCircleDist(6371, a, b, c, d), Haversine(6371, a, b, c, d), 1e-6);
  }
}

TEST(ReducePolygon, RepeatsAndCollinearVertices) {
  TPDblArray p = {{0, 0}, {0, 0}, {1, 1}, {2, 2}, {2, 0}};
  EXPECT_EQ(ReducePolygon(p), 3);
  EXPECT_EQ(p, (TPDblArray{{0, 0}, {2, 2}, {2, 0}}));

  // Vertical runs, the end points kept even when collinear.
  p = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 2}, {3, 2}};
  EXPECT_EQ(ReducePolygon(p), 3);
  EXPECT_EQ(p, (TPDblArray{{0, 0}, {0, 2}, {3, 2}}));

  TPIntArray q = {{5, 5}, {5, 5}, {6, 7}, {7, 9}, {9, 9}, {2000000000, 9}, {-2000000000, 9}};
  EXPECT_EQ(ReducePolygon(q), 3);  // the far spike is collinear too; differences beyond 32 bits
  EXPECT_EQ(q, (TPIntArray{{5, 5}, {7, 9}, {-2000000000, 9}}));

  TPDblArray empty;
  EXPECT_EQ(ReducePolygon(empty), 0);
  TPIntArray one = {{1, 1}, {1, 1}};
  EXPECT_EQ(ReducePolygon(one), 1);
}

TEST(PointInPolygon, SquareAndConcaveShape) {
  EXPECT_TRUE(PointIsInsidePolygon(0.5, 0.5, kSquare));
  EXPECT_FALSE(PointIsInsidePolygon(1, 0.5, kSquare));  // on an edge
  EXPECT_FALSE(PointIsInsidePolygon(0.5, 0, kSquare));  // on the bottom edge
  EXPECT_FALSE(PointIsInsidePolygon(1, 1, kSquare));    // a vertex
  EXPECT_FALSE(PointIsInsidePolygon(1.5, 0.5, kSquare));
  EXPECT_FALSE(PointIsInsidePolygon(0.5, 0.5, {}));

  // A U shape, listed clockwise: the notch (1..2 x 1..3) is outside.
  const TPDblArray u = {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}};
  struct TCase {
    double x, y;
    bool inside;
  } cases[] = {{0.5, 2.5, true}, {1.5, 2, false}, {1.5, 0.5, true}, {2.5, 1, true}, {1.5, 1, false},
               {3.5, 1, false},  {0.5, 3, false}, {2.5, 2.9, true}, {-1, 1, false}};
  for (const TCase& c : cases) EXPECT_EQ(PointIsInsidePolygon(c.x, c.y, u), c.inside) << c.x << "," << c.y;
}

TEST(PolygonArea, SignsIntersectionsAndShoelace) {
  EXPECT_EQ(PolygonArea(kSquare), 1);
  EXPECT_EQ(PolygonArea(TPDblArray(kSquare.rbegin(), kSquare.rend())), -1);
  EXPECT_EQ(PolygonArea({}), 0);
  int32_t n = 99;
  EXPECT_EQ(PolygonArea(kSquare, n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(PolygonArea({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, n), 0);
  EXPECT_EQ(n, 1);
  // A pentagram crosses itself five times.
  TPDblArray star;
  for (int k = 0; k < 5; ++k)
    star.push_back({std::cos(kPi / 2 + k * 4 * kPi / 5), std::sin(kPi / 2 + k * 4 * kPi / 5)});
  PolygonArea(star, n);
  EXPECT_EQ(n, 5);
  // Two bottom edges on one line, apart from each other: a simple polygon still.
  EXPECT_EQ(PolygonArea({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 2}, {0, 2}}, n), 5);
  EXPECT_EQ(n, 0);
  // Fewer than three vertices: no pair of edges that are not neighbours.
  PolygonArea({{0, 0}, {1, 1}}, n);
  EXPECT_EQ(n, 0);
  PolygonArea({}, n);
  EXPECT_EQ(n, 0);

  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coord(-10, 10);
  for (int t = 0; t < 50; ++t) {
    TPDblArray p(3 + t % 9);
    for (auto& v : p) v = {coord(rng), coord(rng)};
    EXPECT_NEAR(PolygonArea(p), Shoelace(p), 1e-9);
  }
}

// Far from the origin the area keeps the accuracy it has near it: an integer polygon is
// measured exactly wherever it lies (summed about the origin, moved by 1e15 it gave 64).
TEST(PolygonArea, ExactFarFromTheOrigin) {
  const TPDblArray p = {{6, 0}, {4, 1}, {4, 4}, {-3, 7}, {-4, 0}, {-5, 0}, {4, -4}};
  int32_t n = 0;
  for (const double shift : {0.0, 1e9, -1e9, 1e15, -3e15}) {
    TPDblArray moved = p;
    for (TPointDouble& v : moved) v = {v.X + shift, v.Y + shift};
    EXPECT_EQ(PolygonArea(moved), 65) << shift;
    EXPECT_EQ(PolygonArea(moved, n), 65) << shift;
    EXPECT_EQ(n, 0);
    // Turned the other way round, from another first vertex.
    TPDblArray reversed(moved.rbegin(), moved.rend());
    EXPECT_EQ(PolygonArea(reversed), -65) << shift;
  }
}

TEST(PolygonLength, OpenClosedAndRectangle) {
  EXPECT_EQ(PolygonLength(kSquare, false), 3);
  EXPECT_EQ(PolygonLength(kSquare, true), 4);
  EXPECT_EQ(PolygonLength({}, true), 0);
  EXPECT_EQ(PolygonLength({{0, 0}, {3, 4}}, true), 10);

  double x0 = 7, y0 = 7, x1 = 7, y1 = 7;
  OuterRectOfPolygon({}, x0, y0, x1, y1);
  EXPECT_EQ(x0 + y0 + x1 + y1, 28);
  OuterRectOfPolygon({{1, 5}, {-2, 3}, {4, -1}}, x0, y0, x1, y1);
  EXPECT_EQ(x0, -2);
  EXPECT_EQ(y0, -1);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 5);
}

TEST(DiffPolygon, ModesAndExactRebuild) {
  const TPDblArray p = {{0, 0}, {1, 0}, {2, 0}, {2, 1}};
  TPDblArray d;
  EXPECT_EQ(ConvertToDiffPolygon(p, d, 0), 3);
  EXPECT_EQ(d, (TPDblArray{{1, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(ConvertToDiffPolygon(p, d, 2), 2);
  EXPECT_EQ(d, (TPDblArray{{2, 0}, {0, 1}}));
  TPDblArray back;
  EXPECT_EQ(ConvertFromDiffPolygon({0, 0}, d, back), 3);
  EXPECT_EQ(back, (TPDblArray{{0, 0}, {2, 0}, {2, 1}}));

  const TPDblArray rep = {{0, 0}, {0, 0}, {1, 1}};
  EXPECT_EQ(ConvertToDiffPolygon(rep, d, 0), 2);
  EXPECT_EQ(ConvertToDiffPolygon(rep, d, 1), 1);
  EXPECT_EQ(d, (TPDblArray{{1, 1}}));

  // Spikes: back along the same line, horizontally and vertically, stay apart.
  const TPDblArray spikes = {{0, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 3}, {1, 4}, {1, 1}, {5, 1}};
  EXPECT_EQ(ConvertToDiffPolygon(spikes, d, 2), 5);
  EXPECT_EQ(d, (TPDblArray{{2, 0}, {-1, 0}, {0, 4}, {0, -3}, {4, 0}}));
  ConvertFromDiffPolygon(spikes[0], d, back);
  EXPECT_EQ(back, (TPDblArray{{0, 0}, {2, 0}, {1, 0}, {1, 4}, {1, 1}, {5, 1}}));

  EXPECT_EQ(ConvertToDiffPolygon({{3, 3}}, d, 2), 0);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(ConvertFromDiffPolygon({3, 3}, d, back), 1);
  EXPECT_EQ(back, (TPDblArray{{3, 3}}));
}

TEST(DistanceToPolygon, OpenClosedAndNoEdge) {
  EXPECT_DOUBLE_EQ(DistanceToPolygon({0.5, 0.4}, kSquare, true), 0.4);
  EXPECT_DOUBLE_EQ(DistanceToPolygon({-1, 0.5}, kSquare, true), 1);
  EXPECT_DOUBLE_EQ(DistanceToPolygon({-1, 0.5}, kSquare, false), std::sqrt(1.25));
  EXPECT_EQ(DistanceToPolygon({0, 0}, {{3, 4}}, false), static_cast<double>(Qel_univconst::uc_MaxDouble));
  EXPECT_EQ(DistanceToPolygon({0, 0}, {{3, 4}}, true), 5);
  EXPECT_EQ(DistanceToPolygon({0, 0}, {}, true), static_cast<double>(Qel_univconst::uc_MaxDouble));
}

TEST(ConvexHull, SquareWithCentreAndInsideTest) {
  const TPDblArray hull = Convex2DHull({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}});
  EXPECT_EQ(hull, (TPDblArray{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_GT(PolygonArea(hull), 0);
  EXPECT_TRUE(PointIsInsideConvexHull(0.5, 0.5, hull));
  EXPECT_FALSE(PointIsInsideConvexHull(1, 0.5, hull));  // on an edge
  EXPECT_FALSE(PointIsInsideConvexHull(1.1, 0.5, hull));
  EXPECT_FALSE(PointIsInsideConvexHull(0.5, 0.5, {}));
  EXPECT_FALSE(PointIsInsideConvexHull(0.5, 0.5, TPDblArray(hull.rbegin(), hull.rend())));
}

TEST(GreatCircle, ExactForNearAndOppositePoints) {
  // The arccosine form gave 1.5e-8 rad for a point and itself and 0 for points 1e-8
  // degrees apart.
  for (double lat : {0.0, 37.3, -64.1, 89.9}) {
    EXPECT_EQ(SphereGreatCircleDist(6371, lat, 12.7, lat, 12.7), 0) << lat;
    // The step as the Doubles hold it; the conversion to radians rounds at about 1e-17.
    const double step = (lat + 1e-8) - lat;
    EXPECT_NEAR(SphereGreatCircleDist(1, lat, 12.7, lat + step, 12.7), step * kPi / 180, 1e-6 * step) << lat;
  }
  EXPECT_NEAR(SphereGreatCircleDist(1, 0, 0, 0, 1e-8), 1e-8 * kPi / 180, 1e-25);
  // Nearly opposite points: π less the small offset.
  EXPECT_NEAR(SphereGreatCircleDist(1, 0, 0, 1e-6, 180), kPi - 1e-6 * kPi / 180, 1e-15);
}

TEST(ConvexHull, NonFinitePointsGiveNoHull) {
  // The NaN broke the sort: six corners with repeats, or hulls larger than the input.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(Convex2DHull({{0, 0}, {4, 0}, {nan, 4}, {0, 4}}).empty());
  EXPECT_TRUE(Convex2DHull({{0, 0}, {4, 0}, {4, 4}, {0, inf}, {1, 1}}).empty());
  EXPECT_TRUE(Convex2DHull({{-inf, 0}}).empty());
}

TEST(ConvexHull, FirstCornerIsExactlyTheOneAfterStraightDown) {
  // Around the centroid (0, 0): a corner 1e-17 rad counter-clockwise of straight down came
  // last, as if straight down (the angle plus pi/2 lost the offset). One as far clockwise of
  // it comes last, as straight down itself does.
  EXPECT_EQ(Convex2DHull({{1e-17, -1}, {-1e-17, 1}, {1, 0}, {-1, 0}}),
            (TPDblArray{{1e-17, -1}, {1, 0}, {-1e-17, 1}, {-1, 0}}));
  EXPECT_EQ(Convex2DHull({{-1e-17, -1}, {1e-17, 1}, {1, 0}, {-1, 0}}),
            (TPDblArray{{1, 0}, {1e-17, 1}, {-1, 0}, {-1e-17, -1}}));
  EXPECT_EQ(Convex2DHull({{0, -1}, {0, 1}, {1, 0}, {-1, 0}}), (TPDblArray{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
  // Straight up lies in the first half turn, straight left in the second.
  EXPECT_EQ(Convex2DHull({{0, 1}, {-1, 0}, {0, -1}, {1e-300, -1}, {1, 0}}),
            (TPDblArray{{1e-300, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
}

TEST(ConvexHull, FewAndDegeneratePoints) {
  EXPECT_TRUE(Convex2DHull({}).empty());
  EXPECT_EQ(Convex2DHull({{2, 3}}), (TPDblArray{{2, 3}}));
  EXPECT_EQ(Convex2DHull({{2, 3}, {2, 3}, {2, 3}, {2, 3}}), (TPDblArray{{2, 3}}));
  EXPECT_EQ(Convex2DHull({{0, 0}, {0, 2}}).size(), 2u);
  // A clockwise triangle comes back counter-clockwise.
  const TPDblArray tri = Convex2DHull({{0, 0}, {0, 1}, {1, 0}});
  ASSERT_EQ(tri.size(), 3u);
  EXPECT_GT(PolygonArea(tri), 0);
  EXPECT_TRUE(SameCycle(tri, {{0, 0}, {1, 0}, {0, 1}}));
  // Points on one line: its two ends.
  const TPDblArray line = Convex2DHull({{0, 0}, {1, 1}, {3, 3}, {2, 2}, {1, 1}});
  ASSERT_EQ(line.size(), 2u);
  EXPECT_TRUE(SameCycle(line, {{0, 0}, {3, 3}}));
}

TEST(ConvexHull, AgreesWithGiftWrapping) {
  std::vector<TPDblArray> sets = {{{-0.0017312286804153424, 0.24773554373979575},
                                   {-1.0375332707866054, 1.149430935966668},
                                   {0.5121806974450182, 0.19911746993804572},
                                   {0.6981201770328557, 0.4592965901388609},
                                   {-0.24997533809684852, -1.9492447793242906},
                                   {0.9605599741669688, 0.47565549456596395}}};
  std::mt19937_64 rng(31);
  std::normal_distribution<double> gauss;
  std::uniform_int_distribution<int> grid(0, 4);
  for (int t = 0; t < 3000; ++t) {
    TPDblArray p(4 + t % 12);
    // Every third set on a small grid: repeated points and points on edges.
    for (auto& v : p)
      v = t % 3 == 0 ? TPointDouble{double(grid(rng)), double(grid(rng))} : TPointDouble{gauss(rng), gauss(rng)};
    sets.push_back(p);
  }
  for (const TPDblArray& p : sets) {
    const TPDblArray hull = Convex2DHull(p);
    const TPDblArray ref = GiftWrap(p);
    ASSERT_TRUE(SameCycle(hull, ref)) << "set of " << p.size() << " points starting " << p[0].X << "," << p[0].Y;
    for (size_t i = 1; i < hull.size(); ++i) EXPECT_LT(OrderAngle(hull[i - 1], p), OrderAngle(hull[i], p));
  }
  EXPECT_EQ(Convex2DHull(sets[0]).size(), 3u);
}

TEST(ConvexHull, ExactForNearlyCollinearPointsAndAtEveryScale) {
  // Rounded cross products kept a point that is no corner, lost a corner and turned
  // clockwise; and at scales whose products leave the range, the square became two points.
  const TPDblArray nearlyCollinear = {{0.49679611296932613, -1.5301717470604688},
                                      {0.5944533551826656, -1.3686839648933506},
                                      {0.7193886383751602, -1.1620887207526052},
                                      {-0.926736840114345, -3.884151587419808},
                                      {0.8916003700843675, -0.8773162861990527}};
  const TPDblArray squareAndCentre = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}};
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss;
  std::vector<TPDblArray> sets = {nearlyCollinear, squareAndCentre};
  // Points near a line through the origin: many turns too close to call in rounded products.
  for (int t = 0; t < 30; ++t) {
    TPDblArray p(5);
    for (auto& v : p) {
      const double a = gauss(rng);
      v = {a * 0.6, a * 1.7 + 1e-15 * gauss(rng)};
    }
    sets.push_back(p);
  }
  for (const double s :
       {1.0, 1e-170, 1e-300, std::ldexp(1, -540), std::ldexp(1, -1000), std::ldexp(1, 520), std::ldexp(1, 1000)}) {
    for (size_t k = 0; k < sets.size(); ++k) {
      const TPDblArray p = Scaled(sets[k], s);
      const TPDblArray hull = Convex2DHull(p);
      EXPECT_TRUE(SameCycle(hull, GiftWrap(p))) << "set " << k << " at scale " << s;
      EXPECT_TRUE(StrictlyConvex(hull)) << "set " << k << " at scale " << s;
    }
    const TPDblArray hull = Convex2DHull(Scaled(squareAndCentre, s));
    EXPECT_EQ(hull.size(), 4u) << s;
    EXPECT_TRUE(PointIsInsideConvexHull(0.5 * s, 0.5 * s, hull)) << s;
    EXPECT_TRUE(PointIsInsidePolygon(0.5 * s, 0.5 * s, Scaled(kSquare, s))) << s;
    EXPECT_TRUE(PointIsInsidePolygon(0.25 * s, 0.75 * s, hull)) << s;
    EXPECT_FALSE(PointIsInsideConvexHull(s, 0.5 * s, hull)) << s;  // on an edge
    EXPECT_FALSE(PointIsInsidePolygon(1.5 * s, 0.5 * s, hull)) << s;
  }
}

TEST(DistanceToSegment, RightAtEveryScale) {
  // The squared length overflowed (NaN from 1e155) or underflowed (NaN from 1e-163).
  for (const double s : {1.0, 1e150, 1e154, 1e155, 1e200, 1e300, 1e-160, 1e-163, 1e-200, 1e-300, std::ldexp(1, -1000),
                         std::ldexp(1, 1020)}) {
    const double expected = s / std::sqrt(2.0);
    EXPECT_NEAR(Qel_math1::DistanceToSegment({s, 0}, {0, 0}, {s, s}), expected, 1e-15 * expected) << s;
    // Beyond an end: the distance to that end.
    const double beyond = s * std::sqrt(5.0);
    EXPECT_NEAR(Qel_math1::DistanceToSegment({2 * s, 3 * s}, {0, 0}, {s, s}), beyond, 1e-15 * beyond) << s;
    const TPDblArray square = Scaled(kSquare, s);
    EXPECT_NEAR(DistanceToPolygon({0.5 * s, 0.4 * s}, square, true), 0.4 * s, 1e-15 * s) << s;
  }
  // A segment and a distance far apart in size: the squared length underflowed or the
  // products did, and the foot's position became 0 / 0.
  const struct {
    TPointDouble P, A, B;
    double Expected;
  } apart[] = {
      {{0, 1e150}, {0, 0}, {1e-150, 0}, 1e150},      {{0, 1}, {0, 0}, {1e-200, 0}, 1},
      {{0.5e-200, 1}, {0, 0}, {1e-200, 0}, 1},       {{5e-301, 1e300}, {0, 0}, {1e-300, 0}, 1e300},
      {{0, 1e-300}, {0, 0}, {1e100, 0}, 1e-300},     {{5e99, 1e-200}, {0, 0}, {1e100, 0}, 1e-200},
      {{3e200, 4e200}, {0, 0}, {-1e-200, 0}, 5e200},
  };
  for (const auto& c : apart)
    EXPECT_NEAR(Qel_math1::DistanceToSegment(c.P, c.A, c.B), c.Expected, 1e-15 * c.Expected) << c.P.X << " " << c.P.Y;
  // A NaN coordinate has no distance: NaN, not the answer for no edge.
  EXPECT_TRUE(std::isnan(DistanceToPolygon({std::nan(""), 0}, kSquare, true)));
  EXPECT_TRUE(std::isnan(DistanceToPolygon({0.5, 0.5}, {{0, 0}, {std::nan(""), 1}, {1, 1}}, false)));
}
