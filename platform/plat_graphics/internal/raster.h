// Internal to the graphics: pixel spans and the shapes the canvas and the text layout
// turn into them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/plat_types.h"

namespace plat::gfx {

// A coordinate far outside any bitmap, yet safe to add small numbers to: what lies beyond
// it is clamped or skipped, so that positions stay in range.
inline constexpr double FarOutside = 1 << 30;

// The pixels X0..X1 (both included) of row Y.
struct Span {
  Integer Y;
  Integer X0;
  Integer X1;
};
using Spans = std::vector<Span>;

// Sorts by row and column and joins spans of a row that overlap or touch, so that every
// pixel appears once.
void Normalize(Spans& spans);

// A point of the plane; pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1).
struct PointF {
  double X;
  double Y;
};

// Shapes are only computed for the rows Lo..Hi (callers pass the clip with a margin), so
// that a huge shape costs no more than the visible part.
struct RowRange {
  Integer Lo;
  Integer Hi;
};

// Pixels whose centres lie inside the polygon (alternate rule; a centre on a left or top
// edge is inside, on a right or bottom edge outside).
Spans FillPolygon(std::span<const PointF> points, RowRange rows);

// Pixels within distance Width / 2 of the segment (round ends), as a pen of that width
// draws it between the pixels A and B.
void AddThickSegment(Spans& out, TPoint a, TPoint b, Integer width, RowRange rows);

// A shape given as one run of pixels per row (Left[i] > Right[i] for an empty row),
// rows Top .. Top + size - 1.
struct RowShape {
  Integer Top = 0;
  std::vector<Integer> Left;
  std::vector<Integer> Right;
  Integer Rows() const { return static_cast<Integer>(Left.size()); }
};

// The ellipse inscribed in the box (X2, Y2 excluded): pixels whose centres are inside.
RowShape EllipseShape(double x1, double y1, double x2, double y2, RowRange rows);
// The box with corners rounded by ellipses of cw x ch.
RowShape RoundRectShape(double x1, double y1, double x2, double y2, double cw, double ch, RowRange rows);
RowShape RectShape(double x1, double y1, double x2, double y2, RowRange rows);
// The pixels that remain after removing every pixel with a 4-neighbour outside, Times times.
RowShape Erode(const RowShape& shape, Integer times);
// Pixels of Outer not in Inner.
Spans Difference(const RowShape& outer, const RowShape& inner);
Spans ToSpans(const RowShape& shape);

}  // namespace plat::gfx

namespace plat::gfx {

// Pixels of A not in B (both normalized); the result is normalized.
Spans Subtract(const Spans& a, const Spans& b);

struct LinePixel {
  TPoint P;
  int64_t Index;  // steps from the line's start
};
// Appends the pixels of the line from A towards B (B left out) that lie in Bounds, in
// drawing order; returns the line's length in steps.
int64_t LinePixels(std::vector<LinePixel>& out, TPoint a, TPoint b, const TRect& bounds);

}  // namespace plat::gfx
