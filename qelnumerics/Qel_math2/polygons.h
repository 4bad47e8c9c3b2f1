// Polygon geometry and the great-circle distance of Qel_math2. Included by Qel_math2.h.
//
// A polygon is an array of vertices indexed from 0; where a routine treats it as closed,
// the last vertex connects back to the first. Areas and hulls take the y axis upwards:
// counter-clockwise means positive area. No routine raises; empty polygons are answered
// as each routine says.
#pragma once

#include <cstdint>

#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math2 {

// Distance along a sphere of the given radius between two points given by latitude and
// longitude in degrees (the central angle by atan2, exact for near and for opposite points).
double SphereGreatCircleDist(double radius, double lat1, double long1, double lat2, double long2);

// Removes every vertex equal to its predecessor, then every interior vertex collinear
// with its two neighbours (slopes equal within 1e-10; the first and last vertex stay).
// Returns the new number of vertices.
int32_t ReducePolygon(Qel_qelbase::TPIntArray& Polygon);
int32_t ReducePolygon(Qel_qelbase::TPDblArray& Polygon);

// True when (x, y) lies strictly inside the closed polygon (a point on the boundary is
// outside; so is every point for an empty polygon). Self-intersecting polygons follow
// the even-odd rule.
bool PointIsInsidePolygon(double x, double y, const Qel_qelbase::TPDblArray& Polygon);

// Signed area: positive for counter-clockwise vertices, negative for clockwise, 0 for an
// empty polygon. The shoelace sum is taken about the first vertex's height (the same value
// in exact arithmetic as about the origin), so a polygon far from the origin keeps the
// accuracy it has near it: the area of an integer polygon moved by 1e15 is exact. The bits
// are those of the sum about the origin wherever that sum was exact (integer vertices of
// moderate size, for one) and whenever the first vertex lies on the x axis; elsewhere the
// last bits may differ, the new sum being the more accurate one.
double PolygonArea(const Qel_qelbase::TPDblArray& Polygon);
// The same, and in Intersections the number of pairs of non-neighbouring edges that meet
// (Qel_math1::SegmentsIntersect: crossing, touching and overlapping count; two edges on
// one line that are apart do not): 0 for a simple polygon and for one of fewer than three
// vertices.
double PolygonArea(const Qel_qelbase::TPDblArray& Polygon, int32_t& Intersections);

// Sum of the edge lengths; with Closed also the edge from the last vertex to the first.
double PolygonLength(const Qel_qelbase::TPDblArray& Polygon, bool Closed);

// The bounding rectangle of the vertices; an empty polygon leaves the outputs as they are.
void OuterRectOfPolygon(const Qel_qelbase::TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY);

// Differences[j - 1] := P_j - P_{j-1} (j = 1..n - 1). Mode 0 keeps every difference;
// other modes leave out the differences (0, 0); Mode 2 also merges each run of
// consecutive differences that point in the same direction (equal slope dy/dx, or both
// vertical, and equal signs) into one. ConvertFromDiffPolygon from the first vertex
// rebuilds every vertex that was not left out or merged. Returns the number of
// differences.
int32_t ConvertToDiffPolygon(const Qel_qelbase::TPDblArray& Polygon, Qel_qelbase::TPDblArray& Differences,
                             int32_t Mode);
// Polygon[0] := Start, Polygon[i] := Polygon[i - 1] + Differences[i - 1]; returns the
// number of vertices (the differences plus 1).
int32_t ConvertFromDiffPolygon(Qel_qelbase::TPointDouble Start, const Qel_qelbase::TPDblArray& Differences,
                               Qel_qelbase::TPDblArray& Polygon);

// The smallest distance of P to the edges of the polygon (with Closed including the edge
// from the last vertex to the first); Qel_univconst::uc_MaxDouble when there is no edge.
double DistanceToPolygon(Qel_qelbase::TPointDouble P, const Qel_qelbase::TPDblArray& Polygon, bool Closed);

// True when (x, y) lies strictly to the left of every edge of the hull, whose vertices
// must be in counter-clockwise order (as Convex2DHull gives them); false for an empty hull.
bool PointIsInsideConvexHull(double x, double y, const Qel_qelbase::TPDblArray& Hull);

// The convex hull of the points: its corners only (no point inside or on an edge
// between two corners, no point twice), counter-clockwise, ordered by the angle of each
// corner around the centroid of all the points; the first is the corner just
// counter-clockwise of the direction straight down from the centroid (a corner straight
// below it comes last). Collinear points give the two ends, identical points one point,
// no points no hull; so does a point with a coordinate that is NaN or infinite.
Qel_qelbase::TPDblArray Convex2DHull(const Qel_qelbase::TPDblArray& Points);

}  // namespace Qel_math2

QEL_API_END
