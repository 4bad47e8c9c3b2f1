// Plane and sphere geometry with images: straight lines (intersection, distance, clipping to
// a box), a field boundary (area, length, reduction, point tests, distance), the convex hull
// of survey points, a great-circle distance, edge detection with a Kirsch kernel on a
// synthetic picture, and the balance check of a formula's parentheses.
#include <cmath>
#include <cstdio>
#include <string>

#include "qelcore/qelcore.h"
#include "qelnumerics/qelnumerics.h"

namespace {

std::string Num(double x, int decimals = 3) { return Qel_stringl::strff(x, 1, decimals); }

}  // namespace

int main() {
  using Qel_qelbase::TPDblArray;

  // Two roads as straight lines.
  Qel_sline::TSLine road1, road2;
  road1.LineFrom2Points(0, 0, 10, 5);
  road2.LineThroughPoint(2, 8, 3 * std::acos(-1.0) / 4);  // 135 degrees, in radians
  double x = 0, y = 0;
  road1.InterSection(&road2, x, y);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  road1.ClipBox(-4, -4, 4, 4, x1, y1, x2, y2);
  std::printf(
      "Roads cross at (%s, %s) at an angle of %s degrees; the well at (3, 7) is %s from road 1;\n"
      "road 1 crosses the 8 x 8 map square from (%s, %s) to (%s, %s)\n",
      Num(x).c_str(), Num(y).c_str(), Num(road1.AngleBetweenLines(&road2) * 180 / std::acos(-1.0), 1).c_str(),
      Num(road1.Distance(3, 7)).c_str(), Num(x1).c_str(), Num(y1).c_str(), Num(x2).c_str(), Num(y2).c_str());

  // A field boundary walked with a GPS (metres), with a few points on straight edges.
  TPDblArray field = {{0, 0}, {50, 0}, {100, 0}, {100, 40}, {100, 80}, {60, 120}, {0, 80}, {0, 40}};
  const double area = Qel_math2::PolygonArea(field);
  const double length = Qel_math2::PolygonLength(field, true);
  Qel_math2::ReducePolygon(field);
  std::printf("Field: area %s m2, boundary %s m, %zu corners after dropping points on straight edges\n",
              Num(area, 1).c_str(), Num(length, 1).c_str(), field.size());
  std::printf("  the barn at (50, 60) is %s; the gate at (50, -10) is %s m from the boundary\n",
              Qel_math2::PointIsInsidePolygon(50, 60, field) ? "inside" : "outside",
              Num(Qel_math2::DistanceToPolygon({50, -10}, field, true), 1).c_str());

  // The convex hull of survey points.
  const TPDblArray survey = {{1, 1}, {4, 2}, {2, 5}, {6, 6}, {3, 3}, {7, 1}, {5, 4}, {0, 4}, {4, 7}};
  const TPDblArray hull = Qel_math2::Convex2DHull(survey);
  std::printf("Hull of %zu survey points:", survey.size());
  for (const auto& p : hull) std::printf(" (%g, %g)", p.X, p.Y);
  std::printf("\n");

  // Great-circle distance between two cities (degrees of latitude and longitude).
  std::printf("Great-circle distance 48.21N 16.37E to 40.71N 74.01W: %s km\n",
              Num(Qel_math2::SphereGreatCircleDist(6371.0, 48.21, 16.37, 40.71, -74.01), 0).c_str());

  // Edges of a bright square on a dark ground with the north Kirsch kernel.
  Qel_qelbase::TDouble2DArray picture(12, Qel_qelbase::TDoubleArray(12, 10.0));
  for (int c = 4; c < 8; ++c)
    for (int r = 4; r < 8; ++r) picture[c][r] = 200;
  Qel_qelbase::TDouble2DArray edges;
  Qel_math2::ApplyKirschKernel(0, picture, edges, nullptr);
  double strongest = 0;
  for (const auto& column : edges)
    for (double v : column) strongest = std::max(strongest, std::fabs(v));
  std::printf("Kirsch edge response: strongest %s over a step of 190\n", Num(strongest, 0).c_str());

  for (const char* expression : {"(a + b) * (c - d)", "((x + 1) * y", "a) + (b"})
    std::printf("Parentheses of \"%s\": %d\n", expression, Qel_math2::CheckParanthInExp(expression));
  return 0;
}
