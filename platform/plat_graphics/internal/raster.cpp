/*
 * Turns shapes into spans of pixels, a pixel belonging when its centre lies inside; RectShape
 * instead takes the cells between its edges. Polygons and thick segments give spans directly,
 * while ellipses and rectangles give a RowShape, one Left/Right pair per row from Top, and every
 * shape is clipped to an inclusive RowRange. Erode, Difference and ToSpans turn RowShapes into
 * spans; Normalize sorts and merges spans into the form Subtract reads; LinePixels walks thin
 * lines.
 */
#include "platform/plat_graphics/internal/raster.h"

#include <algorithm>
#include <cmath>

namespace plat::gfx {

namespace {

// Tolerance for the centre tests, so an edge a rounding error off a pixel centre decides as an
// exact one would.
constexpr double Eps = 1e-9;

// Clamps before the cast so an infinite or far-off value becomes a bounded Integer.
Integer ToInt(double v) { return static_cast<Integer>(std::clamp(v, -FarOutside, FarOutside)); }

// First pixel whose centre is at or right of x, and last pixel whose centre is at or left of x.
Integer FirstCentreFrom(double x) { return ToInt(std::ceil(x - 0.5 - Eps)); }
// Pixel i has its centre at i + 0.5: x = 2.5 gives 2 from both, while x = 2.6 gives 3 here above
// and 2 here.
Integer LastCentreUpTo(double x) { return ToInt(std::floor(x - 0.5 + Eps)); }

// Left > Right marks an empty row; it is still pushed so that row i stays at Top + i.
void EmptyRow(RowShape& s) {
  s.Left.push_back(1);
  s.Right.push_back(0);
}

}  // namespace

// Merges spans of one row that overlap or touch (0..3 and 4..6 become 0..6), leaving sorted,
// disjoint spans; 64 bits keep X1 + 1 from overflowing.
void Normalize(Spans& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  size_t out = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    if (s.X0 > s.X1) continue;
    if (out > 0 && spans[out - 1].Y == s.Y &&
        static_cast<int64_t>(s.X0) <= static_cast<int64_t>(spans[out - 1].X1) + 1) {
      spans[out - 1].X1 = std::max(spans[out - 1].X1, s.X1);
    } else {
      spans[out++] = s;
    }
  }
  spans.resize(out);
}

// Even-odd fill: each row's edge crossings on its centre line are sorted and taken in pairs; fewer
// than three points give nothing.
Spans FillPolygon(std::span<const PointF> points, RowRange rows) {
  Spans out;
  const size_t n = points.size();
  if (n < 3) return out;
  double minY = points[0].Y, maxY = points[0].Y;
  for (const PointF& p : points) {
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  const Integer y0 = std::max(FirstCentreFrom(minY), rows.Lo);
  // Rows whose centres lie in [minY, maxY): minY 1 and maxY 4 give y0 = 1 and y1 = ceil(3.5) - 1 =
  // 3.
  const Integer y1 = std::min(ToInt(std::ceil(maxY - 0.5 - Eps)) - 1, rows.Hi);
  std::vector<double> xs;
  for (Integer y = y0; y <= y1; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const PointF& a = points[i];
      const PointF& b = points[(i + 1) % n];
      // Half-open in y so that a vertex shared by two edges counts once.
      if ((a.Y <= yc && b.Y > yc) || (b.Y <= yc && a.Y > yc)) {
        // A horizontal edge fails the test above, so b.Y - a.Y is never zero here.
        xs.push_back(a.X + (yc - a.Y) * (b.X - a.X) / (b.Y - a.Y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Centres in [xs[i], xs[i+1]).
      const Integer xa = ToInt(std::ceil(xs[i] - 0.5 - Eps));
      // Crossings at 1.0 and 4.0 give xa = ceil(0.5) = 1 and xb = ceil(3.5) - 1 = 3.
      const Integer xb = ToInt(std::ceil(xs[i + 1] - 0.5 - Eps)) - 1;
      if (xa <= xb) out.push_back({y, xa, xb});
    }
  }
  Normalize(out);
  return out;
}

// Round-ended stroke: discs of radius width / 2 at both ends plus the rectangle between them. That
// union is convex, so the widest bounds of the three pieces on a row are its one interval. Spans
// are appended without Normalize.
void AddThickSegment(Spans& out, TPoint a, TPoint b, Integer width, RowRange rows) {
  const double r = width / 2.0;
  // Odd widths are centred on the pixel centres, even ones on the pixel corners, so that
  // a straight line covers exactly `width` rows or columns.
  const double off = (width % 2 == 1) ? 0.5 : 0.0;
  const double ax = a.X + off, ay = a.Y + off, bx = b.X + off, by = b.Y + off;
  const double dx = bx - ax, dy = by - ay;
  const double len = std::hypot(dx, dy);
  // A zero-length segment skips the body below and draws only the disc, which at width 1 is the
  // one pixel.
  const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
  const Integer yTop = std::max(ToInt(std::floor(std::min(ay, by) - r)), rows.Lo);
  const Integer yBot = std::min(ToInt(std::ceil(std::max(ay, by) + r)), rows.Hi);
  for (Integer y = yTop; y <= yBot; ++y) {
    const double yc = y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    auto disc = [&](double cx, double cy) {
      const double d = yc - cy;
      if (std::fabs(d) < r) {
        const double h = std::sqrt(r * r - d * d);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
      }
    };
    disc(ax, ay);
    disc(bx, by);
    if (len > 0) {
      // Body of the stroke: 0 <= (p - a).u <= len and |(p - a) x u| < r, each linear in x.
      double from = -INFINITY, to = INFINITY;
      bool empty = false;
      auto clampLinear = [&](double coef, double constant, double lower, double upper) {
        // lower <= coef * x + constant <= upper
        if (std::fabs(coef) < 1e-12) {
          // With no slope in x the condition holds for every x or none.
          if (constant < lower || constant > upper) empty = true;
          return;
        }
        double p = (lower - constant) / coef, q = (upper - constant) / coef;
        if (p > q) std::swap(p, q);
        from = std::max(from, p);
        to = std::min(to, q);
      };
      const double py = yc - ay;
      // (x - ax) * ux + py * uy in [0, len]
      clampLinear(ux, -ax * ux + py * uy, 0, len);
      // (x - ax) * uy - py * ux in (-r, r)
      clampLinear(uy, -ax * uy - py * ux, -r, r);
      if (!empty && from <= to) {
        lo = std::min(lo, from);
        hi = std::max(hi, to);
      }
    }
    if (lo > hi) continue;
    // Centres strictly inside (lo, hi).
    const Integer x0 = ToInt(std::floor(lo - 0.5 + Eps)) + 1;
    const Integer x1 = ToInt(std::ceil(hi - 0.5 - Eps)) - 1;
    // Width 1 from (0, 5) to (10, 5): row 5 gets lo 0 and hi 11, so pixels 0 to 10; rows 4 and 6
    // get nothing.
    if (x0 <= x1) out.push_back({y, x0, x1});
  }
}

// Keeps, per row, the pixels whose centres fit the ellipse's width at the row centre: (0, 0, 4, 2)
// gives row 0 half-width 2 * sqrt(0.75) ≈ 1.73, so pixels 0 to 3. A flat box gives no rows.
RowShape EllipseShape(double x1, double y1, double x2, double y2, RowRange rows) {
  RowShape s;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const double a = (x2 - x1) / 2, b = (y2 - y1) / 2;
  if (a <= 0 || b <= 0) return s;
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const Integer top = std::max(ToInt(std::floor(y1)), rows.Lo);
  const Integer bottom = std::min(ToInt(std::ceil(y2)) - 1, rows.Hi);
  s.Top = top;
  for (Integer y = top; y <= bottom; ++y) {
    const double d = (y + 0.5 - cy) / b;
    const double q = 1 - d * d;
    if (q < -Eps) {
      EmptyRow(s);
      continue;
    }
    const double hw = a * std::sqrt(std::max(0.0, q));
    s.Left.push_back(FirstCentreFrom(cx - hw));
    s.Right.push_back(LastCentreUpTo(cx + hw));
  }
  return s;
}

RowShape RoundRectShape(double x1, double y1, double x2, double y2, double cw, double ch, RowRange rows) {
  RowShape s;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 <= 0 || y2 - y1 <= 0) return s;
  // Radii are capped at half the box, so oversized corners turn the shape into an ellipse.
  const double rx = std::clamp(std::fabs(cw) / 2, 0.0, (x2 - x1) / 2);
  const double ry = std::clamp(std::fabs(ch) / 2, 0.0, (y2 - y1) / 2);
  const Integer top = std::max(ToInt(std::floor(y1)), rows.Lo);
  const Integer bottom = std::min(ToInt(std::ceil(y2)) - 1, rows.Hi);
  s.Top = top;
  for (Integer y = top; y <= bottom; ++y) {
    const double yc = y + 0.5;
    double inset = 0;
    double dy = 0;
    if (yc < y1 + ry)
      dy = (y1 + ry - yc);
    else if (yc > y2 - ry)
      dy = (yc - (y2 - ry));
    if (dy > 0 && ry > 0 && rx > 0) {
      const double d = dy / ry;
      const double q = 1 - d * d;
      if (q < -Eps) {
        EmptyRow(s);
        continue;
      }
      // Box 0..10 with corners 4: row 0 has dy 1.5 and inset ≈ 0.68, so pixels 1 to 8; middle rows
      // span 0 to 9.
      inset = rx - rx * std::sqrt(std::max(0.0, q));
    }
    s.Left.push_back(FirstCentreFrom(x1 + inset));
    s.Right.push_back(LastCentreUpTo(x2 - inset));
  }
  return s;
}

// Whole cells, not centres: (0, 0, 3, 2) covers columns 0 to 2 on rows 0 and 1, and Eps keeps an
// edge a hair past a whole number from adding a cell.
RowShape RectShape(double x1, double y1, double x2, double y2, RowRange rows) {
  RowShape s;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const Integer top = std::max(ToInt(std::ceil(y1 - Eps)), rows.Lo);
  const Integer bottom = std::min(ToInt(std::ceil(y2 - Eps)) - 1, rows.Hi);
  s.Top = top;
  for (Integer y = top; y <= bottom; ++y) {
    s.Left.push_back(ToInt(std::ceil(x1 - Eps)));
    s.Right.push_back(ToInt(std::ceil(x2 - Eps)) - 1);
  }
  return s;
}

// Each step keeps a pixel only if its left, right, upper and lower neighbours are in the shape;
// the first and last rows empty, while Top and the row count stay.
RowShape Erode(const RowShape& shape, Integer times) {
  RowShape cur = shape;
  for (Integer t = 0; t < times; ++t) {
    RowShape next = cur;
    const Integer n = cur.Rows();
    for (Integer i = 0; i < n; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (i == 0 || i == n - 1) {
        next.Left[k] = 1;
        next.Right[k] = 0;
        continue;
      }
      next.Left[k] = std::max({cur.Left[k] + 1, cur.Left[k - 1], cur.Left[k + 1]});
      next.Right[k] = std::min({cur.Right[k] - 1, cur.Right[k - 1], cur.Right[k + 1]});
      // Rows above or below that are empty empty this row too.
      if (cur.Left[k - 1] > cur.Right[k - 1] || cur.Left[k + 1] > cur.Right[k + 1]) {
        next.Left[k] = 1;
        next.Right[k] = 0;
      }
    }
    cur = std::move(next);
  }
  return cur;
}

Spans Difference(const RowShape& outer, const RowShape& inner) {
  Spans out;
  for (Integer i = 0; i < outer.Rows(); ++i) {
    const Integer y = outer.Top + i;
    const Integer l = outer.Left[static_cast<size_t>(i)], r = outer.Right[static_cast<size_t>(i)];
    if (l > r) continue;
    const Integer j = y - inner.Top;
    Integer il = 1, ir = 0;
    if (j >= 0 && j < inner.Rows()) {
      il = inner.Left[static_cast<size_t>(j)];
      ir = inner.Right[static_cast<size_t>(j)];
    }
    il = std::max(il, l);
    ir = std::min(ir, r);
    if (il > ir) {
      out.push_back({y, l, r});
    } else {
      if (l < il) out.push_back({y, l, il - 1});
      if (ir < r) out.push_back({y, ir + 1, r});
    }
  }
  return out;
}

Spans ToSpans(const RowShape& shape) {
  Spans out;
  for (Integer i = 0; i < shape.Rows(); ++i) {
    const size_t k = static_cast<size_t>(i);
    if (shape.Left[k] <= shape.Right[k]) out.push_back({shape.Top + i, shape.Left[k], shape.Right[k]});
  }
  return out;
}

}  // namespace plat::gfx

namespace plat::gfx {

// Both lists must be sorted by row and start, since j only moves forward; on one row, a 0..9 less
// b 3..4 and 7..12 gives 0..2 and 5..6.
Spans Subtract(const Spans& a, const Spans& b) {
  Spans out;
  size_t j = 0;
  for (const Span& s : a) {
    while (j < b.size() && (b[j].Y < s.Y || (b[j].Y == s.Y && b[j].X1 < s.X0))) ++j;
    Integer from = s.X0;
    size_t k = j;
    while (k < b.size() && b[k].Y == s.Y && b[k].X0 <= s.X1 && from <= s.X1) {
      if (b[k].X0 > from) out.push_back({s.Y, from, b[k].X0 - 1});
      from = std::max(from, b[k].X1 + 1);
      ++k;
    }
    if (from <= s.X1) out.push_back({s.Y, from, s.X1});
  }
  return out;
}

// Walks a one-pixel line from a, leaving out b, appending each pixel inside bounds with its step
// index, and returns the step count: (0, 0) to (4, 1) gives (0, 0), (1, 0), (2, 0), (3, 1) and
// returns 4.
int64_t LinePixels(std::vector<LinePixel>& out, TPoint a, TPoint b, const TRect& bounds) {
  const int64_t dx = std::llabs(static_cast<int64_t>(b.X) - a.X);
  const int64_t dy = std::llabs(static_cast<int64_t>(b.Y) - a.Y);
  const int64_t sx = b.X >= a.X ? 1 : -1;
  const int64_t sy = b.Y >= a.Y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const int64_t smaj = xMajor ? sx : sy, smin = xMajor ? sy : sx;
  const int64_t amaj = xMajor ? a.X : a.Y, amin = xMajor ? a.Y : a.X;
  const int64_t lo = xMajor ? bounds.Left : bounds.Top, hi = (xMajor ? bounds.Right : bounds.Bottom) - 1;
  // Step i reaches amaj + smaj * i; only the steps inside [lo, hi] can show.
  int64_t i0 = 0, i1 = major - 1;
  if (smaj > 0) {
    i0 = std::max<int64_t>(i0, lo - amaj);
    i1 = std::min<int64_t>(i1, hi - amaj);
  } else {
    i0 = std::max<int64_t>(i0, amaj - hi);
    i1 = std::min<int64_t>(i1, amaj - lo);
  }
  // Clipping i to the bounds' major range keeps a far-reaching line from costing a step per pixel
  // outside.
  for (int64_t i = i0; i <= i1; ++i) {
    // The midpoint walk in closed form: the minor axis has stepped this often after i steps.
    // In 128 bits: for lines spanning the whole coordinate range 2 * minor * i needs 65.
    const int64_t k = static_cast<int64_t>((__int128{2} * minor * i + major - 1) / (__int128{2} * major));
    // k is minor * i / major rounded, halves down: with major 4 and minor 1, i = 2 gives 7 / 8 = 0
    // and i = 3 gives 1.
    const int64_t pmaj = amaj + smaj * i, pmin = amin + smin * k;
    const int64_t px = xMajor ? pmaj : pmin, py = xMajor ? pmin : pmaj;
    if (px < bounds.Left || px >= bounds.Right || py < bounds.Top || py >= bounds.Bottom) continue;
    out.push_back({TPoint{static_cast<Integer>(px), static_cast<Integer>(py)}, i});
  }
  return major;
}

}  // namespace plat::gfx
