/*
 * Tests TSLine, a straight line kept as A x + B y + C = 0 (the default is the x axis, 0, 1, 0),
 * against hand-worked cases: construction from points, an angle or a slope, the text of each
 * EQELSLineError it raises, evaluation, signed distance, crossings and clipping to a box. Message
 * turns a raised error into its text so errors can be compared as strings. SetLine exists because
 * every setter rejects a state with A and B both zero, so the order of the three calls depends on
 * the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "qelnumerics/Qel_sline.h"

using Qel_sline::EQELSLineError;
using Qel_sline::TSLine;

namespace {

constexpr double kPi = std::numbers::pi;

// Returns the text of an EQELSLineError thrown by f, or an empty string when f returns normally;
// any other exception passes through.
template <typename F>
std::string Message(F f) {
  try {
    f();
  } catch (const EQELSLineError& e) {
    return e.what();
  }
  return "";
}

// C never takes part in the guard, so it goes first; a nonzero A is set before B so B may then be
// zero, and otherwise B is set first so A can become zero. Example: from the default (0, 1, 0),
// setting x = 2 as (1, 0, -2) works only with A first.
void SetLine(TSLine& l, double a, double b, double c) {
  l.SetParC(c);
  if (a != 0) {
    l.SetParA(a);
    l.SetParB(b);
  } else {
    l.SetParB(b);
    l.SetParA(a);
  }
}

}  // namespace

TEST(SLine, NewLineIsXAxisAndSettersGuardAB) {
  TSLine l;
  EXPECT_EQ(l.ParA(), 0);
  EXPECT_EQ(l.ParB(), 1);
  EXPECT_EQ(l.ParC(), 0);
  EXPECT_FALSE(l.SubstituteInf());
  l.SetParA(0);  // B is 1
  // The rejected call leaves B at its old value, which is what keeps the line valid.
  EXPECT_EQ(Message([&] { l.SetParB(0); }), "parameter A and B must not both be zero");
  EXPECT_EQ(l.ParB(), 1);
  l.SetParA(2);
  l.SetParB(0);
  EXPECT_EQ(Message([&] { l.SetParA(0); }), "parameter A and B must not both be zero");
  EXPECT_EQ(l.ParA(), 2);
  static_assert(std::is_base_of_v<plat::Exception, EQELSLineError>);
}

TEST(SLine, FromTwoPoints) {
  TSLine l;
  ASSERT_TRUE(l.LineFrom2Points(0, 0, 1, 1));
  EXPECT_EQ(l.ParA(), -1);
  EXPECT_EQ(l.ParB(), 1);
  EXPECT_EQ(l.ParC(), 0);
  EXPECT_EQ(l.Slope(), 1);
  EXPECT_EQ(l.Intercept(), 0);
  EXPECT_DOUBLE_EQ(l.Direction(), kPi / 4);

  // Slope (9 - 5) / (3 - 1) = 2 and intercept 5 - 2 * 1 = 3, so CalcY(10) = 23 and CalcX(23) = 10.
  ASSERT_TRUE(l.LineFrom2Points(1, 5, 3, 9));  // y = 2x + 3
  double k = 0, d = 0;
  l.CalcKDForm(k, d);
  EXPECT_DOUBLE_EQ(k, 2);
  EXPECT_DOUBLE_EQ(d, 3);
  EXPECT_DOUBLE_EQ(l.CalcY(10), 23);
  EXPECT_DOUBLE_EQ(l.CalcX(23), 10);

  // Coinciding points define no line: false, and the previous line y = 2x + 3 is kept.
  EXPECT_FALSE(l.LineFrom2Points(2, 3, 2, 3));
  EXPECT_DOUBLE_EQ(l.Slope(), 2);
}

TEST(SLine, VerticalAndHorizontalLines) {
  TSLine l;
  // A = 1, B = 0, C = -2: y cannot be solved for, slope and intercept are infinite, and x is 2 for
  // any y.
  SetLine(l, 1, 0, -2);  // x = 2
  EXPECT_EQ(Message([&] { l.CalcY(5); }), "cannot calculate y");
  EXPECT_EQ(Message([&] { (void)l.Slope(); }), "slope is infinite");
  EXPECT_EQ(Message([&] { (void)l.Intercept(); }), "cannot calculate intercept (line is parallel to y axis)");
  double k = 7, d = 8;
  EXPECT_EQ(Message([&] { l.CalcKDForm(k, d); }), "cannot convert to k-d-form if ParB is zero");
  EXPECT_DOUBLE_EQ(l.Direction(), 3 * kPi / 2);
  EXPECT_EQ(l.CalcX(123), 2);
  // With SubstituteInf on, CalcY returns a finite number instead of raising.
  l.SetSubstituteInf(true);
  EXPECT_DOUBLE_EQ(l.CalcY(5), -3e100);
  // The infinite slope and intercept raise whatever SubstituteInf says.
  EXPECT_EQ(Message([&] { (void)l.Slope(); }), "slope is infinite");

  TSLine h;  // y = 0
  EXPECT_EQ(Message([&] { h.CalcX(1); }), "cannot calculate x");
  h.SetSubstituteInf(true);
  EXPECT_DOUBLE_EQ(h.CalcX(1), -1e100);
}

TEST(SLine, DirectionIsTheAngleOfTheLine) {
  TSLine l;
  // The angles cover every quadrant and both axis directions; Direction gives back the angle
  // itself, not just the line's slope, so opposite directions stay apart.
  for (double angle : {0.0, 0.3, kPi / 2, 2.0, kPi, 4.0, 3 * kPi / 2, 5.5}) {
    l.LineThroughPoint(1, 2, angle);
    EXPECT_NEAR(l.Direction(), angle, 1e-12) << angle;
    EXPECT_NEAR(l.Distance(1, 2), 0, 1e-15);
  }
  // The same point set as the x axis but with the signs reversed, so Direction turns by pi.
  SetLine(l, 0, -1, 0);
  EXPECT_DOUBLE_EQ(l.Direction(), kPi);
}

TEST(SLine, DistanceIntersectionAndAngles) {
  TSLine x, y;  // y = 0 and x = 0
  EXPECT_EQ(x.Distance(0, 1), 1);
  SetLine(x, 0, -1, 0);
  // Distance is signed: negating A, B and C flips the side a point lies on.
  EXPECT_EQ(x.Distance(0, 1), -1);
  SetLine(y, 1, 0, 0);
  EXPECT_DOUBLE_EQ(x.AngleBetweenLines(&y), kPi / 2);

  TSLine diag;
  diag.LineFromSlopeIcpt(1, 1);  // y = x + 1
  EXPECT_DOUBLE_EQ(diag.AngleBetweenLines(&x), kPi / 4);
  double px = 9, py = 9;
  ASSERT_TRUE(diag.InterSection(&x, px, py));
  EXPECT_DOUBLE_EQ(px, -1);
  EXPECT_DOUBLE_EQ(py, 0);

  TSLine par;
  // The parallel through (0, 5) is y = x + 5; InterSection then returns false and leaves both
  // outputs untouched.
  par.ParallelLine(0, 5, &diag);
  EXPECT_EQ(par.AngleBetweenLines(&diag), 0);
  px = py = 9;
  EXPECT_FALSE(par.InterSection(&diag, px, py));
  EXPECT_EQ(px, 9);
  EXPECT_EQ(py, 9);
  EXPECT_NEAR(par.CalcY(0), 5, 1e-15);

  TSLine nor;
  nor.NormalLine(3, 4, &diag);
  EXPECT_NEAR(nor.Distance(3, 4), 0, 1e-15);
  EXPECT_DOUBLE_EQ(nor.AngleBetweenLines(&diag), kPi / 2);
  EXPECT_DOUBLE_EQ(nor.Slope(), -1);

  EXPECT_EQ(Message([&] { nor.NormalLine(0, 0, nullptr); }), "NormalLine: missing argument");
  EXPECT_EQ(Message([&] { (void)nor.AngleBetweenLines(nullptr); }), "AngleBetweenLines: missing argument");
}

TEST(SLine, InterSectionAtEveryScale) {
  // The crossing's numerator multiplied three coordinates: (inf, inf) from s = 1e103 on and
  // (0, -0) below 1e-105, with success.
  for (double s : {1.0, 1e103, 1e150, 1e-105, 1e-150, 0x1p500, 0x1p-500}) {
    TSLine a, b;
    ASSERT_TRUE(a.LineFrom2Points(0, 0, s, s));
    ASSERT_TRUE(b.LineFrom2Points(0, s, s, 0));
    double x = 0, y = 0;
    ASSERT_TRUE(a.InterSection(&b, x, y)) << s;
    EXPECT_NEAR(x / s, 0.5, 2e-16) << s;
    EXPECT_NEAR(y / s, 0.5, 2e-16) << s;
  }
  // Lines through points on a grid of eighths, moved by powers of two: the crossing at 1
  // moved, bit for bit.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> grid(8, 80);
  // Grid values 1 to 10 in steps of 1/8 are exact, and scaling by a power of two is exact, so
  // every crossing should scale exactly too.
  for (int t = 0; t < 200; ++t) {
    double p[8];
    for (double& v : p) v = grid(rng) / 8.0;
    TSLine a, b;
    // Draws that repeat a point define no line and are skipped.
    if (!a.LineFrom2Points(p[0], p[1], p[2], p[3]) || !b.LineFrom2Points(p[4], p[5], p[6], p[7])) continue;
    double x1 = 0, y1 = 0;
    const bool crosses = a.InterSection(&b, x1, y1);
    for (int e : {-500, -300, 300, 500}) {
      TSLine c, d;
      ASSERT_TRUE(
          c.LineFrom2Points(std::ldexp(p[0], e), std::ldexp(p[1], e), std::ldexp(p[2], e), std::ldexp(p[3], e)));
      ASSERT_TRUE(
          d.LineFrom2Points(std::ldexp(p[4], e), std::ldexp(p[5], e), std::ldexp(p[6], e), std::ldexp(p[7], e)));
      double x = 0, y = 0;
      // Whether two lines cross must not change with the scale.
      ASSERT_EQ(c.InterSection(&d, x, y), crosses) << t << " at 2^" << e;
      if (!crosses) continue;
      EXPECT_EQ(x, std::ldexp(x1, e)) << t << " at 2^" << e;
      EXPECT_EQ(y, std::ldexp(y1, e)) << t << " at 2^" << e;
    }
  }
}

TEST(SLine, ClipBox) {
  struct TCase {
    double a, b, c;
    bool meets;
    double x1, y1, x2, y2;
  };
  // Box [0, 1] x [0, 1].
  const TCase cases[] = {
      {-1, 1, 0, true, 0, 0, 1, 1},        // y = x: the corners found through CalcY
      {2, 1, -2, true, 1, 0, 0.5, 1},      // through the corner (1, 0) and the top edge
      {1, 1, -1, true, 0, 1, 1, 0},        // the other diagonal
      {1, 0, -0.5, true, 0.5, 0, 0.5, 1},  // x = 0.5
      {0, 1, -0.25, true, 0, 0.25, 1, 0.25}, {-1, 1, 1, true, 1, 0, 1, 0},  // y = x - 1 touches the corner (1, 0) only
      {-1, 1, -3, false, 7, 7, 7, 7},                                       // y = x + 3 misses
  };
  // Each case gives A, B, C, whether the line meets the box and the expected endpoints; the
  // missing line expects the outputs left at 7.
  for (const TCase& t : cases) {
    TSLine l;
    SetLine(l, t.a, t.b, t.c);
    double x1 = 7, y1 = 7, x2 = 7, y2 = 7;
    EXPECT_EQ(l.ClipBox(0, 0, 1, 1, x1, y1, x2, y2), t.meets) << t.a << " " << t.b << " " << t.c;
    EXPECT_DOUBLE_EQ(x1, t.x1) << t.a << " " << t.b << " " << t.c;
    EXPECT_DOUBLE_EQ(y1, t.y1) << t.a << " " << t.b << " " << t.c;
    EXPECT_DOUBLE_EQ(x2, t.x2) << t.a << " " << t.b << " " << t.c;
    EXPECT_DOUBLE_EQ(y2, t.y2) << t.a << " " << t.b << " " << t.c;
    // Clipping must not change the SubstituteInf setting, whether it starts false here or true
    // below.
    EXPECT_FALSE(l.SubstituteInf());
  }
  TSLine l;
  l.SetSubstituteInf(true);
  double x1, y1, x2, y2;
  l.ClipBox(-1, -1, 1, 1, x1, y1, x2, y2);
  EXPECT_TRUE(l.SubstituteInf());
}
