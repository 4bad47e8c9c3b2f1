// Plane geometry, polynomials and interpolation tables of Qel_math1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "qelnumerics/Qel_math1.h"

using namespace Qel_math1;
using Qel_qelbase::TDouble2DArray;
using Qel_qelbase::TPointDouble;
using Qel_qelbase::TRectDouble;

namespace {

template <class F>
std::string Math1ErrorOf(F f) {
  try {
    f();
  } catch (const EQELMath1Error& e) {
    return e.what();
  }
  return "";
}

TEST(Math1Geometry, AngleToXAxis) {
  struct Case {
    double dx, dy, angle;
  };
  for (Case c : {Case{1, 1, M_PI / 4},
                 {-1, 0, M_PI},
                 {0, -1, 3 * M_PI / 2},
                 {1, -1, 7 * M_PI / 4},
                 {0, 1, M_PI / 2},
                 {0, 0, 3 * M_PI / 2},
                 {-1, -1, 5 * M_PI / 4},
                 {-1, 1, 3 * M_PI / 4},
                 {1, 0, 0}}) {
    EXPECT_NEAR(AngleToXAxis(c.dx, c.dy), c.angle, 1e-15) << c.dx << " " << c.dy;
  }
}

TEST(Math1Geometry, PointAndSegmentDistances) {
  EXPECT_EQ(EuclideanDistance(TPointDouble{0, 0}, TPointDouble{3, 4}), 5);
  EXPECT_EQ(EuclideanDistance(1, 1, -2, -3), 5);
  const TPointDouble A{-1, 0}, B{1, 0};
  EXPECT_EQ(DistanceToSegment({0, 1}, A, B), 1);
  EXPECT_EQ(DistanceToSegment({3, 0}, A, B), 2);
  EXPECT_EQ(DistanceToSegment({-4, 4}, A, B), 5);
  EXPECT_EQ(DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
}

TEST(Math1Geometry, DistFromRect) {
  const plat::TRect R = plat::Rect(3, 4, 10, 10);
  struct Case {
    plat::TPoint p;
    int32_t distance;
  };
  for (Case c : {Case{{3, 6}, 0},
                 {{0, 0}, 5},
                 {{5, 5}, 0},
                 {{5, 1}, 3},
                 {{12, 5}, 2},
                 {{5, 4}, 0},
                 {{5, 13}, 3},
                 {{13, 14}, 5},
                 {{3, 4}, 0},
                 {{1, 2}, 3},
                 {{11, 11}, 1}}) {
    EXPECT_EQ(DistFromRect(c.p, R), c.distance) << c.p.X << "," << c.p.Y;
  }
  // Far apart: no Integer overflow on the way.
  EXPECT_EQ(DistFromRect({INT32_MIN, 5}, plat::Rect(INT32_MAX - 10, 0, INT32_MAX, 10)), INT32_MAX);
  // Beside a far corner the squared differences exceed Int64.
  EXPECT_EQ(DistFromRect({INT32_MIN, INT32_MIN}, plat::Rect(INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX)),
            INT32_MAX);
  EXPECT_EQ(DistFromRect({INT32_MAX, INT32_MIN + 1}, plat::Rect(INT32_MIN, 0, -2147483000, 10)), INT32_MAX);
}

// Nearest point on the ellipse by dense sampling of its parameter.
double SampledDistance(TPointDouble p, double cx, double cy, double a, double b) {
  double best = INFINITY;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    best = std::min(best, std::hypot(cx + a * std::cos(t) - p.X, cy + b * std::sin(t) - p.Y));
  }
  return best;
}

TEST(Math1Geometry, DistFromEllipseDocumentedCases) {
  TPointDouble nearest;
  EXPECT_EQ(DistFromEllipse({1, -1}, 1, -1, 2, 2, nearest), 2);
  EXPECT_EQ(nearest, (TPointDouble{3, -1}));
  EXPECT_EQ(DistFromEllipse({5, 0}, 0, 0, 3, 1, nearest), 2);
  EXPECT_EQ(nearest, (TPointDouble{3, 0}));
  EXPECT_EQ(DistFromEllipse({0, 5}, 0, 0, 3, 1, nearest), 4);
  EXPECT_EQ(nearest, (TPointDouble{0, 1}));
  EXPECT_EQ(DistFromEllipse({0, -5}, 0, 0, 1, 3, nearest), 2);  // the longer axis along y
  EXPECT_EQ(nearest, (TPointDouble{0, -3}));
  EXPECT_THROW(DistFromEllipse({1, 1}, 0, 0, 0, 1, nearest), plat::EZeroDivide);
  EXPECT_THROW(DistFromEllipse({1, 1}, 0, 0, 1, 0, nearest), plat::EZeroDivide);
}

TEST(Math1Geometry, DistFromEllipseMatchesSampling) {
  struct Case {
    TPointDouble p;
    double cx, cy, a, b;
  };
  const Case cases[] = {
      {{3, 3}, 0, 0, 3, 1},   {{-3, 3}, 0, 0, 3, 1}, {{-3, -3}, 0, 0, 3, 1},
      {{3, -3}, 0, 0, 3, 1},  {{2, 1}, 0, 0, 1, 3},  {{0.5, 0.2}, 0, 0, 3, 1},
      {{11, 7}, 10, 5, 2, 4}, {{1, 0}, 0, 0, 3, 1},  {{-7, 0.1}, -5, 0, 0.5, 0.25},
  };
  for (const auto& c : cases) {
    TPointDouble nearest;
    const double d = DistFromEllipse(c.p, c.cx, c.cy, c.a, c.b, nearest);
    EXPECT_NEAR(d, SampledDistance(c.p, c.cx, c.cy, c.a, c.b), 1e-6) << c.p.X << "," << c.p.Y;
    // The nearest point lies on the ellipse, at the distance returned.
    EXPECT_NEAR(std::pow((nearest.X - c.cx) / c.a, 2) + std::pow((nearest.Y - c.cy) / c.b, 2), 1, 1e-9);
    EXPECT_NEAR(std::hypot(nearest.X - c.p.X, nearest.Y - c.p.Y), d, 1e-12);
  }
  // A point on the ellipse is its own nearest point.
  TPointDouble nearest;
  const TPointDouble on{3 * std::cos(1.0), std::sin(1.0)};
  EXPECT_NEAR(DistFromEllipse(on, 0, 0, 3, 1, nearest), 0, 1e-12);
}

// Lengths anywhere in the range of a double: the answer for a problem moved by 2^k is the
// answer moved by 2^k, bit for bit (points beyond about 1.3e154 gave infinity, problems
// below about 1e-154 a distance of 0), and extreme axis ratios and distances give the
// nearest point the geometry gives (they gave 0.7071 or NaN).
TEST(Math1Geometry, DistFromEllipseOverTheWholeRange) {
  struct Case {
    TPointDouble p;
    double cx, cy, a, b;
  };
  const Case cases[] = {
      {{3, 3}, 0, 0, 3, 1},
      {{-3, 3}, 0, 0, 3, 1},
      {{2, 1}, 0, 0, 1, 3},
      {{0.5, 0.2}, 0, 0, 3, 1},
      {{11, 7}, 10, 5, 2, 4},
      {{1, 0}, 0, 0, 3, 1},
      {{0, 0.5}, 0, 0, 3, 1},
      {{-7, 0.125}, -5, 0, 0.5, 0.25},
      {{0, 0}, 1, -1, 2, 2},
      {{5, 0}, 0, 0, 3, 1},
      {{1e-5, 1e-5}, 0, 0, 1e-10, 2e-10},
  };
  for (const Case& c : cases) {
    TPointDouble base;
    const double d = DistFromEllipse(c.p, c.cx, c.cy, c.a, c.b, base);
    for (const int k : {-1000, 1000}) {
      auto m = [k](double v) { return std::ldexp(v, k); };
      TPointDouble nearest;
      EXPECT_EQ(DistFromEllipse({m(c.p.X), m(c.p.Y)}, m(c.cx), m(c.cy), m(c.a), m(c.b), nearest), m(d))
          << c.p.X << "," << c.p.Y << " k " << k;
      EXPECT_EQ(nearest, (TPointDouble{m(base.X), m(base.Y)})) << c.p.X << "," << c.p.Y << " k " << k;
    }
  }
  TPointDouble nearest;
  // A tiny problem: a point 1e-300 away from an ellipse 1e5 times smaller, whose squares underflow.
  TPointDouble big;
  const double dBig = DistFromEllipse({std::ldexp(1e-300, 1000), std::ldexp(1e-300, 1000)}, 0, 0,
                                      std::ldexp(1e-305, 1000), std::ldexp(2e-305, 1000), big);
  EXPECT_EQ(DistFromEllipse({1e-300, 1e-300}, 0, 0, 1e-305, 2e-305, nearest), std::ldexp(dBig, -1000));
  EXPECT_NEAR(dBig / std::ldexp(1e-300, 1000), std::sqrt(2.0), 1e-4);

  // Axis ratios of 1e150 to 1e300: the ellipse is all but the segment (-1, 0)-(1, 0).
  for (const double b : {1e-150, 1e-160, 1e-300}) {
    EXPECT_EQ(DistFromEllipse({0.5, 0.5}, 0, 0, 1, b, nearest), 0.5) << b;
    EXPECT_EQ(nearest.X, 0.5) << b;
    EXPECT_NEAR(nearest.Y / b, std::sqrt(0.75), 1e-15) << b;
    EXPECT_EQ(DistFromEllipse({-0.5, -0.25}, 0, 0, b, 1, nearest), 0.5) << b;  // the long axis along y
    EXPECT_NEAR(nearest.X / b, -std::sqrt(0.9375), 1e-15) << b;
    EXPECT_EQ(nearest.Y, -0.25) << b;
  }

  // Inside, all but on the long axis: the root comes so close to -1 that in doubles it
  // left no bit (the nearest point went to infinity); the answer is the one on the axis.
  TPointDouble onAxis;
  const double dAxis = DistFromEllipse({0.5, 0}, 0, 0, 1, 0.5, onAxis);
  EXPECT_NEAR(dAxis, std::sqrt(1 / 6.0), 1e-15);
  for (const double y : {1e-12, 1e-20, 1e-200}) {
    EXPECT_NEAR(DistFromEllipse({0.5, y}, 0, 0, 1, 0.5, nearest), dAxis, 1e-11) << y;
    EXPECT_NEAR(nearest.X, onAxis.X, 1e-11) << y;
    EXPECT_NEAR(nearest.Y, onAxis.Y, 1e-11) << y;
  }
  // On the long axis, closer to the centre than 2^-1022 semi-axes.
  EXPECT_EQ(DistFromEllipse({1e-300, 0}, 0, 0, 1e10, 1, nearest), 1);
  EXPECT_EQ(nearest, (TPointDouble{1e-300, 1}));

  // Points far away: the nearest point is where the normal points at them.
  struct Far {
    TPointDouble p;
    double a, b, x, y;  // the nearest point
  };
  const double r = 1 / std::sqrt(2.0);
  const Far far[] = {
      {{1e200, 1e200}, 1, 1, r, r},
      {{3e200, 4e200}, 3, 1, 27 / std::sqrt(97.0), 4 / std::sqrt(97.0)},
      {{1e200, 1e200}, 1e-200, 1e-200, r * 1e-200, r * 1e-200},
      {{-1e308, 1e308}, 1e-300, 1e-300, -r * 1e-300, r * 1e-300},
  };
  for (const Far& f : far) {
    EXPECT_DOUBLE_EQ(DistFromEllipse(f.p, 0, 0, f.a, f.b, nearest), std::hypot(f.p.X, f.p.Y)) << f.p.X << " " << f.a;
    EXPECT_NEAR(nearest.X / f.x, 1, 1e-14) << f.p.X << " " << f.a;
    EXPECT_NEAR(nearest.Y / f.y, 1, 1e-14) << f.p.X << " " << f.a;
  }
}

TEST(Math1Geometry, CcwAndSegmentIntersection) {
  EXPECT_EQ(CcwTriangle({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(CcwTriangle({0, 0}, {0, 1}, {1, 0}), -1);
  EXPECT_EQ(CcwTriangle({0, 0}, {1, 1}, {3, 3}), 0);

  struct Case {
    TPointDouble p1, p2, p3, p4;
    bool meet;
  };
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false},  // on one line, apart
      {{0, 0}, {0, 1}, {0, 2}, {0, 3}, false}, {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true},   // on one line, overlapping
      {{0, 0}, {1, 0}, {1, 0}, {2, 0}, true},                                            // on one line, touching
      {{0, 0}, {3, 3}, {2, 2}, {1, 1}, true},                                            // one inside the other
      {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true},                                            // T
      {{0, 0}, {2, 0}, {3, 0}, {3, 1}, false},  // on the extension of the other
      {{0, 0}, {1, 1}, {3, 0}, {2, 1}, false}, {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},  // parallel
      {{1, 1}, {1, 1}, {0, 0}, {2, 2}, true},                                            // a point on the segment
      {{3, 3}, {3, 3}, {0, 0}, {2, 2}, false},  // a point on the line, outside the segment
      {{1, 1}, {1, 1}, {1, 1}, {1, 1}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SegmentsIntersect(c.p1, c.p2, c.p3, c.p4), c.meet) << c.p1.X << "," << c.p1.Y << " " << c.p3.X;
    EXPECT_EQ(SegmentsIntersect(c.p3, c.p4, c.p2, c.p1), c.meet) << "swapped";
  }
}

namespace {

// The exact sign of (b - a) x (c - a) for points whose coordinates are integers times 2^-53
// below 2^60 in magnitude: in 128-bit integers the products hold every bit.
int ExactCcw(TPointDouble a, TPointDouble b, TPointDouble c) {
  auto units = [](double v) { return static_cast<__int128>(std::ldexp(v, 53)); };
  const __int128 d =
      (units(b.X) - units(a.X)) * (units(c.Y) - units(a.Y)) - (units(c.X) - units(a.X)) * (units(b.Y) - units(a.Y));
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

bool ExactMeet(TPointDouble p1, TPointDouble p2, TPointDouble p3, TPointDouble p4) {
  const int c1 = ExactCcw(p1, p2, p3), c2 = ExactCcw(p1, p2, p4), c3 = ExactCcw(p3, p4, p1), c4 = ExactCcw(p3, p4, p2);
  if (c1 == 0 && c2 == 0 && c3 == 0 && c4 == 0) {
    auto overlap = [](double a1, double a2, double b1, double b2) {
      return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
    };
    return overlap(p1.X, p2.X, p3.X, p4.X) && overlap(p1.Y, p2.Y, p3.Y, p4.Y);
  }
  return c1 * c2 <= 0 && c3 * c4 <= 0;
}

}  // namespace

// Nearly collinear points, where the rounded determinant is 0 or has the wrong sign: a
// point moved by a few units in the last place around (0.5, 0.5) against two far points on
// the diagonal, and points on long lines between grid points, nudged off them by a unit.
TEST(Math1Geometry, OrientationOfNearlyCollinearPointsIsExact) {
  std::vector<std::array<TPointDouble, 3>> triples;
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 24; ++j) {
      const TPointDouble p{0.5 + i * 0x1p-53, 0.5 + j * 0x1p-53};
      const TPointDouble q{12, 12}, r{24, 24};
      triples.push_back({p, q, r});
      triples.push_back({q, p, r});
      triples.push_back({r, q, p});
    }
  uint64_t s = 12345;
  auto next = [&s](int bits) {
    s = s * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(s >> (64 - bits));
  };
  auto grid = [](double units) { return std::ldexp(units, -53); };
  // a, b on the grid of 2^-53 below 2^-13, c the grid point nearest a + t (b - a) moved by
  // -1, 0, 1 or 2 units; f off the line a-b beside c, towards the left of a-b.
  std::vector<std::array<TPointDouble, 4>> lines;
  for (int n = 0; n < 600; ++n) {
    const TPointDouble a{grid(next(40)), grid(next(40))}, b{grid(next(40)), grid(next(40))};
    const double t = next(20) / 0x1p20;
    const TPointDouble c{grid(std::round(std::ldexp(a.X + t * (b.X - a.X), 53)) + next(2) - 1),
                         grid(std::round(std::ldexp(a.Y + t * (b.Y - a.Y), 53)))};
    const TPointDouble f{grid(std::round(std::ldexp(c.X - (b.Y - a.Y) / 8, 53))),
                         grid(std::round(std::ldexp(c.Y + (b.X - a.X) / 8, 53)))};
    triples.push_back({a, b, c});
    lines.push_back({a, b, c, f});
  }
  int turns = 0, straight = 0;
  for (const auto& t : triples) {
    const int exact = ExactCcw(t[0], t[1], t[2]);
    (exact == 0 ? straight : turns)++;
    ASSERT_EQ(CcwTriangle(t[0], t[1], t[2]), exact)
        << std::hexfloat << t[0].X << "," << t[0].Y << " " << t[1].X << "," << t[1].Y << " " << t[2].X << "," << t[2].Y;
  }
  EXPECT_GT(turns, 1000);  // both kinds are tested
  EXPECT_GT(straight, 50);

  // The segment a-b against c-f: crossing where c lies right of a-b, touching on it, apart
  // where it lies left.
  int meet = 0;
  for (const auto& l : lines) {
    const bool exact = ExactMeet(l[0], l[1], l[2], l[3]);
    meet += exact;
    ASSERT_EQ(SegmentsIntersect(l[0], l[1], l[2], l[3]), exact) << std::hexfloat << l[2].X << "," << l[2].Y;
    ASSERT_EQ(SegmentsIntersect(l[3], l[2], l[1], l[0]), exact) << std::hexfloat << l[2].X << "," << l[2].Y;
  }
  EXPECT_GT(meet, 100);
  EXPECT_LT(meet, 500);
}

TEST(Math1Geometry, RectangleTestsAndClamping) {
  const TRectDouble R{4, 3, 1, 1};  // corners in the other order
  EXPECT_TRUE(WithinRect({2, 2}, R));
  EXPECT_TRUE(WithinRect({4, 1}, R));
  EXPECT_FALSE(WithinRect({4.5, 2}, R));
  EXPECT_FALSE(WithinRect({2, 0.5}, R));

  TPointDouble p{2, 2};
  EXPECT_FALSE(ConfinePointToRect(p, R));
  EXPECT_EQ(p, (TPointDouble{2, 2}));
  p = {7, -2};
  EXPECT_TRUE(ConfinePointToRect(p, R));
  EXPECT_EQ(p, (TPointDouble{4, 1}));
  p = {0, 2};
  EXPECT_TRUE(ConfinePointToRect(p, R));
  EXPECT_EQ(p, (TPointDouble{1, 2}));
}

TEST(Math1Polynomial, ValuesAndOrders) {
  const std::vector<double> c = {1, 2, 3};
  EXPECT_EQ(Polynomial(c, 2, 2), 17);
  EXPECT_EQ(Polynomial(c, 1, 2), 5);
  EXPECT_EQ(Polynomial(c, 0, 2), 1);
  EXPECT_EQ(CenteredPolynomial(c, 2, 1, 3), 17);
  const std::string msg = "Polynomial: invalid order of polynomial";
  EXPECT_EQ(Math1ErrorOf([&] { Polynomial(c, 3, 2); }), msg);
  EXPECT_EQ(Math1ErrorOf([&] { Polynomial(c, -1, 2); }), msg);
  EXPECT_EQ(Math1ErrorOf([&] { Polynomial(std::vector<double>{}, 0, 2); }), msg);
  EXPECT_EQ(Math1ErrorOf([&] { CenteredPolynomial(c, 5, 0, 1); }), msg);
}

TEST(Math1Interpolation, XYTableAscendingAndDescending) {
  const TDouble2DArray up = {{0, 1, 2}, {0, 10, 40}};
  const TDouble2DArray down = {{2, 1, 0}, {40, 10, 0}};
  struct Case {
    double x, extrapolated, cut;
  };
  // The same curve, given either way round.
  for (Case c : {Case{0.5, 5, 5}, {1.5, 25, 25}, {1, 10, 10}, {3, 70, 0}, {-1, -10, 0}, {0, 0, 0}, {2, 40, 40}}) {
    EXPECT_DOUBLE_EQ(InterpolXYTable(c.x, up, true), c.extrapolated) << c.x;
    EXPECT_DOUBLE_EQ(InterpolXYTable(c.x, up, false), c.cut) << c.x;
    EXPECT_DOUBLE_EQ(InterpolXYTable(c.x, down, true), c.extrapolated) << c.x;
    EXPECT_DOUBLE_EQ(InterpolXYTable(c.x, down, false), c.cut) << c.x;
  }
  const TDouble2DArray uneven = {{10, 5, 4, 0}, {0, 1, 2, 3}};
  EXPECT_DOUBLE_EQ(InterpolXYTable(4.5, uneven, false), 1.5);
  EXPECT_DOUBLE_EQ(InterpolXYTable(7, uneven, false), 0.6);
  EXPECT_DOUBLE_EQ(InterpolXYTable(2, uneven, false), 2.5);
}

TEST(Math1Interpolation, XYTableOnALineIsExactEverywhere) {
  TDouble2DArray up(2), down(2);
  for (int k = 0; k <= 60; ++k) {
    up[0].push_back(k * k);
    up[1].push_back(3.0 * k * k + 1);
  }
  down[0].assign(up[0].rbegin(), up[0].rend());
  down[1].assign(up[1].rbegin(), up[1].rend());
  for (double x = -50; x <= 3700; x += 0.75) {
    ASSERT_NEAR(InterpolXYTable(x, up, true), 3 * x + 1, 1e-9) << x;
    ASSERT_NEAR(InterpolXYTable(x, down, true), 3 * x + 1, 1e-9) << x;
  }
}

TEST(Math1Interpolation, XYTableErrors) {
  const std::string rows = "InterpolXYTable: pivot array must contain at least 2 rows";
  const std::string cols = "InterpolXYTable: pivot array must contain 2 columns";
  EXPECT_EQ(Math1ErrorOf([] { InterpolXYTable(1, TDouble2DArray{}, true); }), rows);
  EXPECT_EQ(Math1ErrorOf([] { InterpolXYTable(1, TDouble2DArray{{0}, {0}}, true); }), rows);
  EXPECT_EQ(Math1ErrorOf([] { InterpolXYTable(1, TDouble2DArray{{0, 1, 2}, {0}}, true); }), rows);
  EXPECT_EQ(Math1ErrorOf([] { InterpolXYTable(1, TDouble2DArray{{0, 1, 2}}, true); }), cols);
  EXPECT_EQ(Math1ErrorOf([] { InterpolXYTable(1, TDouble2DArray{{0, 1}, {0, 1}, {0, 1}}, true); }), cols);
  // Two pivots at one abscissa divide by zero when they are used together.
  const TDouble2DArray flat = {{1, 1, 2}, {0, 5, 10}};
  EXPECT_THROW(InterpolXYTable(0, flat, true), plat::EZeroDivide);
  EXPECT_THROW(InterpolXYTable(1, flat, true), plat::EInvalidOp);
  EXPECT_DOUBLE_EQ(InterpolXYTable(1.5, flat, true), 7.5);
}

TEST(Math1Interpolation, EquallySpacedTables) {
  const Qel_qelbase::TDoubleArray two = {0, 100};
  EXPECT_EQ(InterpolTable(5, 0, 10, two), 50);
  EXPECT_EQ(InterpolTable(15, 0, 10, two), 150);
  EXPECT_EQ(InterpolTable(-5, 0, 10, two), -50);
  EXPECT_EQ(InterpolTable(10, 0, 10, two), 100);
  EXPECT_EQ(InterpolTable(2, 10, 0, two), 80);
  const Qel_qelbase::TDoubleArray squares = {0, 1, 4, 9, 16};
  const Qel_qelbase::TIntArray intSquares = {0, 1, 4, 9, 16};
  struct Case {
    double x, y;
  };
  for (Case c : {Case{2.5, 6.5}, {5, 23}, {-1, -1}, {4, 16}, {0, 0}, {3.25, 10.75}}) {
    EXPECT_DOUBLE_EQ(InterpolTable(c.x, 0, 4, squares), c.y) << c.x;
    EXPECT_DOUBLE_EQ(InterpolTable(c.x, 0, 4, intSquares), c.y) << c.x;
  }
  EXPECT_EQ(Math1ErrorOf([] { InterpolTable(1, 0, 1, Qel_qelbase::TDoubleArray{1}); }),
            "InterpolTable: pivot array must contain at least 2 values");
  EXPECT_EQ(Math1ErrorOf([] { InterpolTable(1, 0, 0, Qel_qelbase::TIntArray{}); }),
            "InterpolTable: pivot array must contain at least 2 values");
  EXPECT_EQ(Math1ErrorOf([] {
              InterpolTable(1, 3, 3, Qel_qelbase::TIntArray{1, 2});
            }),
            "InterpolTable: specified range of pivot array is zero");
  EXPECT_TRUE(std::isnan(InterpolTable(NAN, 0, 4, squares)));
}

TEST(Math1Interpolation, BilinearCell) {
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(0, 0, 1, 1, 0.25, 0.9), 0.25);
  EXPECT_EQ(InterpolZofXYRect(1, 2, 3, 4, 0, 0), 1);
  EXPECT_EQ(InterpolZofXYRect(1, 2, 3, 4, 1, 0), 3);
  EXPECT_EQ(InterpolZofXYRect(1, 2, 3, 4, 0, 1), 2);
  EXPECT_EQ(InterpolZofXYRect(1, 2, 3, 4, 1, 1), 4);
  EXPECT_DOUBLE_EQ(InterpolZofXYRect(1, 2, 3, 4, 0.5, 0.5), 2.5);
}

}  // namespace
