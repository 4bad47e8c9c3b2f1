// Plane geometry, polynomials and interpolation tables of module Qel_math1. Rectangles may
// be given with their corners in either order unless a routine says otherwise. Included
// by qelnumerics/Qel_math1.h.
#pragma once

#include <cstdint>
#include <span>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_math1 {

// Angle of the vector (dx, dy) to the positive x axis, in radians in 0..2 pi; the zero
// vector gives 3 pi / 2.
double AngleToXAxis(double dx, double dy);
// Distance between two points; the squares of the differences are scaled where they would
// overflow or underflow, so that a distance that fits a Double comes out right.
double EuclideanDistance(Qel_qelbase::TPointDouble P1, Qel_qelbase::TPointDouble P2);
double EuclideanDistance(double x1, double y1, double x2, double y2);
// Distance of P from the segment A-B (from A when A = B); right for coordinates of any
// size whose differences are finite, like EuclideanDistance.
double DistanceToSegment(Qel_qelbase::TPointDouble P, Qel_qelbase::TPointDouble A, Qel_qelbase::TPointDouble B);
// Distance of P from the rectangle R (Left < Right, Top < Bottom), 0 on or inside it;
// beside a corner the corner distance rounded to the nearest integer.
int32_t DistFromRect(plat::TPoint P, plat::TRect R);
// Distance of P from the axis-parallel ellipse with the given centre and semi-axes, and the
// nearest point on it. A semi-axis of 0 raises plat::EZeroDivide. Lengths may lie anywhere
// in the range of a double: no square of a length is formed at the lengths' own scale, so
// far points, tiny ellipses and extreme axis ratios give the answer the geometry gives, as
// far as a double holds it. Where the plain formulas stay in range (axis ratios up to about
// 1e77, points up to about 1e154 semi-axes away, lengths above about 1e-154), the bits are
// theirs, with one exception: inside, near the long axis, where the root of the plain
// bisection comes within 2^-26 of -1 and keeps fewer than half its bits (the nearest point
// even went to infinity), the root is found again by its offset from -1. That, axis ratios
// beyond about 1e150 and points about 1e300 semi-axes away take 80-bit extended precision
// and up to some thousand more bisection steps (some microseconds). A plain root between
// -1 + 2^-26 and -1 + 2^-12 still loses 12 to 26 bits there, as it always did.
double DistFromEllipse(Qel_qelbase::TPointDouble P, double CenterX, double CenterY, double SemiAxisX, double SemiAxisY,
                       Qel_qelbase::TPointDouble& Nearest);
// 1 when P1, P2, P3 turn counter-clockwise, -1 when clockwise, 0 when collinear: the exact
// sign of (P2 - P1) x (P3 - P1) for finite coordinates, however nearly collinear the points
// and wherever in the range of a Double they lie (the rounded determinant where its error
// bound shows its sign, else exact integer arithmetic). Coordinates that are not finite
// give the sign of the rounded determinant (0 for NaN).
int32_t CcwTriangle(Qel_qelbase::TPointDouble P1, Qel_qelbase::TPointDouble P2, Qel_qelbase::TPointDouble P3);
// True when the segments P1-P2 and P3-P4 have a point in common (touching counts;
// segments on one line meet only where they overlap), from the exact orientations.
bool SegmentsIntersect(Qel_qelbase::TPointDouble P1, Qel_qelbase::TPointDouble P2, Qel_qelbase::TPointDouble P3,
                       Qel_qelbase::TPointDouble P4);
// True when P lies inside R or on its border.
bool WithinRect(Qel_qelbase::TPointDouble P, Qel_qelbase::TRectDouble R);
// Moves P onto the nearest point of R (border included); true when P was moved.
bool ConfinePointToRect(Qel_qelbase::TPointDouble& P, Qel_qelbase::TRectDouble R);

// Coeffs[0] + Coeffs[1] x + ... + Coeffs[Order] x^Order. Order < 0 or beyond the last
// coefficient raises EQELMath1Error "Polynomial: invalid order of polynomial".
double Polynomial(std::span<const double> Coeffs, int32_t Order, double x);
// The same polynomial evaluated at b - a, with the same error.
double CenteredPolynomial(std::span<const double> Coeffs, int32_t Order, double a, double b);

// Linear interpolation in a table of pivots, Table[0] the abscissae (monotonic, either
// direction) and Table[1] the ordinates. Beyond the end pivots the line through the two
// outer pivots of that side is extended, or, with Extrapolate false, the result is 0 (the
// end pivots themselves give their ordinates). Raises EQELMath1Error
// "InterpolXYTable: pivot array must contain at least 2 rows" for fewer than two pivots,
// then "InterpolXYTable: pivot array must contain 2 columns". Two pivots of equal abscissa
// used together raise plat::EZeroDivide (plat::EInvalidOp at x equal to them).
double InterpolXYTable(double x, const Qel_qelbase::TDouble2DArray& Table, bool Extrapolate);
// Linear interpolation in values at equally spaced abscissae from XFirst to XLast (either
// direction), extrapolated linearly beyond them. Raises EQELMath1Error
// "InterpolTable: pivot array must contain at least 2 values" and
// "InterpolTable: specified range of pivot array is zero".
double InterpolTable(double x, double XFirst, double XLast, const Qel_qelbase::TDoubleArray& Table);
double InterpolTable(double x, double XFirst, double XLast, const Qel_qelbase::TIntArray& Table);
// Bilinear interpolation at the fractional position (u, v) of a cell whose corners hold
// z1 (u 0, v 0), z3 (u 1, v 0), z2 (u 0, v 1) and z4 (u 1, v 1).
double InterpolZofXYRect(double z1, double z2, double z3, double z4, double u, double v);

}  // namespace Qel_math1

QEL_API_END
