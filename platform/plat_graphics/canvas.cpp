/*
 * Carries out the canvas's drawing on the pixels of its bitmap: lines, polygons, boxes, arcs,
 * fills, text, single pixels and stretched copies. Each public operation checks for a bitmap,
 * calls Changing, builds a Target from the bitmap and the current clip rectangle, turns the shape
 * into row spans with the raster helpers, paints those spans with the brush and then the pen, and
 * ends with Changed. Pixel values are $00BBGGRR, and writes go through the bitmap's Quantize when
 * its pixel format limits the colours. The dash phase carried from LineTo to LineTo and the clip
 * rectangle are the only drawing state kept between calls.
 */
#include "platform/plat_graphics/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/plat_graphics/internal/raster.h"
#include "platform/plat_graphics/internal/text.h"

namespace plat {

using namespace gfx;

namespace {

// Raster operations can set the top byte through ~, so their results are masked back to the 24
// colour bits.
constexpr uint32_t RGBMask = 0xFFFFFF;
constexpr double TwoPi = 2 * std::numbers::pi;

// Binary raster operation of pen colour P on destination D, done on all colour bits at once; any
// mode not listed draws the pen colour as pmCopy does.
uint32_t Rop2(TPenMode mode, uint32_t p, uint32_t d) {
  uint32_t r;
  switch (mode) {
    case pmBlack:
      r = 0;
      break;
    case pmWhite:
      r = RGBMask;
      break;
    case pmNop:
      r = d;
      break;
    case pmNot:
      r = ~d;
      break;
    case pmCopy:
      r = p;
      break;
    case pmNotCopy:
      r = ~p;
      break;
    case pmMergePenNot:
      r = p | ~d;
      break;
    case pmMaskPenNot:
      r = p & ~d;
      break;
    case pmMergeNotPen:
      r = ~p | d;
      break;
    case pmMaskNotPen:
      r = ~p & d;
      break;
    case pmMerge:
      r = p | d;
      break;
    case pmNotMerge:
      r = ~(p | d);
      break;
    case pmMask:
      r = p & d;
      break;
    case pmNotMask:
      r = ~(p & d);
      break;
    case pmXor:
      r = p ^ d;
      break;
    case pmNotXor:
      r = ~(p ^ d);
      break;
    default:
      r = p;
      break;
  }
  return r & RGBMask;
}

// Result of a ternary raster code: bit (4P + 2S + D) of the code's middle byte, for each
// of the 24 colour bits at once.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // Common codes are answered directly; any other code is built bit by bit below. For example 0x88
  // has bits 3 (~P & S & D) and 7 (P & S & D) set, whose union is S & D.
  switch (code) {
    case 0x00:
      return 0;
    case 0xFF:
      return RGBMask;
    case 0xCC:
      return s;
    case 0x88:
      return s & d;
    case 0xEE:
      return s | d;
    case 0x66:
      return s ^ d;
    case 0x33:
      return ~s & RGBMask;
    case 0x55:
      return ~d & RGBMask;
    case 0xF0:
      return p;
    default:
      break;
  }
  uint32_t r = 0;
  // Bit i of the code stands for the case P = bit 2 of i, S = bit 1, D = bit 0; each set bit adds
  // the colour bits where that case holds.
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & RGBMask;
}

// Hatched brushes repeat every 8 pixels from the bitmap's origin.
bool HatchBit(TBrushStyle style, Integer x, Integer y) {
  // The pattern is tied to bitmap coordinates, not to the shape, so neighbouring shapes line up.
  // For bsFDiagonal, (10, 2) gives hx = hy = 2 and is set; for bsBDiagonal, (3, 4) gives 3 + 4 = 7
  // and is set.
  const Integer hx = x & 7, hy = y & 7;
  switch (style) {
    case bsHorizontal:
      return hy == 0;
    case bsVertical:
      return hx == 0;
    case bsFDiagonal:
      return ((hx - hy) & 7) == 0;
    case bsBDiagonal:
      return ((hx + hy) & 7) == 7;
    case bsCross:
      return hx == 0 || hy == 0;
    case bsDiagCross:
      return ((hx - hy) & 7) == 0 || ((hx + hy) & 7) == 7;
    default:
      return true;
  }
}

// On and off runs of the styled pens, in pixels.
std::span<const Integer> DashPattern(TPenStyle style) {
  // Runs alternate on, off, on, ... starting with on; an even index is an on run.
  static constexpr Integer Dash[] = {18, 6};
  static constexpr Integer Dot[] = {3, 3};
  static constexpr Integer DashDot[] = {9, 6, 3, 6};
  static constexpr Integer DashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case psDash:
      return Dash;
    case psDot:
      return Dot;
    case psDashDot:
      return DashDot;
    case psDashDotDot:
      return DashDotDot;
    default:
      return {};
  }
}

Integer PatternLength(std::span<const Integer> pattern) {
  Integer total = 0;
  for (Integer v : pattern) total += v;
  return total;
}

bool PatternOn(std::span<const Integer> pattern, int64_t pos) {
  const Integer total = PatternLength(pattern);
  // The position is taken modulo the pattern length, negative positions wrapping forward. With
  // DashDot (length 24), position 40 gives 16, which passes the 9 on and 6 off runs and lands 1
  // into the 3-pixel on run; position -5 gives 19 and lands in the last, off run.
  int64_t k = pos % total;
  if (k < 0) k += total;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (k < pattern[i]) return i % 2 == 0;
    k -= pattern[i];
  }
  return true;
}

// Disjoint rectangles give an empty rectangle (Right = Left or Bottom = Top) at the larger
// Left/Top rather than an inverted one, so Width() and Height() are never negative.
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Puts two corners given in any order into Left <= Right, Top <= Bottom.
TRect Normalized(Integer x1, Integer y1, Integer x2, Integer y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Counter-clockwise angle (as seen on the screen) of (x, y) around (cx, cy), 0 to 2 pi.
double Angle(double x, double y, double cx, double cy) {
  // Y is negated because screen Y grows downwards: a point straight above the centre gives pi / 2.
  double a = std::atan2(-(y - cy), x - cx);
  if (a < 0) a += TwoPi;
  return a;
}

// The pixels an operation may touch, and how it writes them.
struct Target {
  // Pixel access for one drawing call: Px is row 0 of the bitmap with rows of W pixels following
  // it, and Clip is the rectangle no write may leave.
  TBitmap* Bmp;
  uint32_t* Px;
  Integer W;
  TRect Clip;
  bool Quant;

  // Inclusive row range of the clip widened by margin rows on each side, handed to the shape
  // builders so they produce no rows far outside the clip.
  RowRange Rows(Integer margin) const { return {Clip.Top - margin, Clip.Bottom - 1 + margin}; }
  bool In(Integer x, Integer y) const { return x >= Clip.Left && x < Clip.Right && y >= Clip.Top && y < Clip.Bottom; }
  // No bounds check: callers test the clip (In, or span clamping) before reaching here.
  uint32_t& At(Integer x, Integer y) const {
    return Px[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
  }
  void Put(Integer x, Integer y, uint32_t v) const { At(x, y) = Quant ? Bmp->Quantize(v) : v; }

  void PaintSpans(const Spans& spans, uint32_t color, TPenMode mode) const {
    // In pmCopy mode every pixel gets the same colour, so it is quantized once and the row is
    // filled directly; other modes mix with each destination pixel and quantize each result.
    const uint32_t fixed = Quant ? Bmp->Quantize(color) : color;
    for (const Span& s : spans) {
      if (s.Y < Clip.Top || s.Y >= Clip.Bottom) continue;
      const Integer x0 = std::max(s.X0, Clip.Left), x1 = std::min(s.X1, Clip.Right - 1);
      if (x0 > x1) continue;
      uint32_t* row = &At(0, s.Y);
      if (mode == pmCopy) {
        std::fill(row + x0, row + x1 + 1, fixed);
      } else {
        // Rop2 gets the unquantized colour; Put quantizes the mixed result.
        for (Integer x = x0; x <= x1; ++x) Put(x, s.Y, Rop2(mode, color, row[x]));
      }
    }
  }

  void PaintBrush(const Spans& spans, const TBrush& brush, TPenMode mode) const {
    // A hatched brush paints only the pixels of its hatch and leaves the others as they are.
    if (brush.Style() == bsClear) return;
    const uint32_t color = static_cast<uint32_t>(ColorToRGB(brush.Color())) & RGBMask;
    if (brush.Style() == bsSolid) {
      PaintSpans(spans, color, mode);
      return;
    }
    for (const Span& s : spans) {
      if (s.Y < Clip.Top || s.Y >= Clip.Bottom) continue;
      const Integer x0 = std::max(s.X0, Clip.Left), x1 = std::min(s.X1, Clip.Right - 1);
      // Each span is clamped to the clip first; a span wholly left or right of it gives x0 > x1
      // and an empty loop.
      for (Integer x = x0; x <= x1; ++x)
        if (HatchBit(brush.Style(), x, s.Y)) Put(x, s.Y, Rop2(mode, color, At(x, s.Y)));
    }
  }
};

// The source pixels of one axis that a destination pixel covers, with the length of each
// that lies under it (in source pixels); sources outside the picture have no weight.
struct AreaWeights {
  // First is the first source index covered; Weight[k] is the covered length of source First + k,
  // and Total their sum (0 when the pixel falls wholly outside the source).
  Integer First = 0;
  std::vector<double> Weight;
  double Total = 0;
};

// Maps destination pixels from..to-1 onto a source axis of srcSize pixels, destination
// dstStart..+dstLen covering source srcStart..+srcLen. With srcLen 3 and dstLen 2 (scale 1.5),
// pixel 0 covers source 0..1.5, giving weights 1 and 0.5; pixel 1 covers 1.5..3, giving 0.5 and 1;
// both totals are 1.5.
std::vector<AreaWeights> AreaAxis(Integer from, Integer to, int64_t dstStart, int64_t dstLen, int64_t srcStart,
                                  int64_t srcLen, Integer srcSize) {
  std::vector<AreaWeights> out;
  out.reserve(static_cast<size_t>(std::max(0, to - from)));
  const double scale = static_cast<double>(srcLen) / static_cast<double>(dstLen);
  for (Integer p = from; p < to; ++p) {
    const double a = static_cast<double>(srcStart) + static_cast<double>(p - dstStart) * scale;
    const double b = a + scale;  // a mirrored axis runs backwards
    // The interval is cut to 0..srcSize, so source pixels off the picture add no weight.
    const double lo = std::max(std::min(a, b), 0.0), hi = std::min(std::max(a, b), static_cast<double>(srcSize));
    AreaWeights w;
    if (lo < hi) {
      w.First = static_cast<Integer>(std::floor(lo));
      const Integer last = std::min<Integer>(srcSize - 1, static_cast<Integer>(std::ceil(hi)) - 1);
      for (Integer s = w.First; s <= last; ++s) {
        // Overlap of the pixel's interval lo..hi with source pixel s..s+1.
        const double part = std::min<double>(hi, s + 1.0) - std::max<double>(lo, s);
        w.Weight.push_back(std::max(0.0, part));
        w.Total += std::max(0.0, part);
      }
    }
    out.push_back(std::move(w));
  }
  return out;
}

// a + b, held within the Integer range.
Integer SatAdd(Integer a, int64_t b) { return static_cast<Integer>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

Target MakeTarget(TBitmap* bmp, const TRect& clip) {
  // ScanLine raises for a row outside the bitmap, so an empty bitmap gets a null pixel pointer;
  // drawing code checks for an empty clip or bitmap before touching pixels.
  uint32_t* pixels = bmp->Width() > 0 && bmp->Height() > 0 ? bmp->ScanLine(0) : nullptr;
  return Target{bmp, pixels, bmp->Width(), clip, bmp->Quantizes()};
}

// How the canvas's pen draws.
struct PenUse {
  bool Visible;
  bool InsideFrame;
  Integer Width;
  uint32_t Color;
  TPenMode Mode;
  std::span<const Integer> Pattern;  // empty: solid
};

// A pen width below 1 draws as 1. Only a pen one pixel wide gets a dash pattern; a wider styled
// pen draws solid.
PenUse UsePen(const TPen& pen) {
  PenUse u;
  u.Visible = pen.Style() != psClear;
  u.InsideFrame = pen.Style() == psInsideFrame;
  u.Width = std::max<Integer>(1, pen.Width());
  u.Color = static_cast<uint32_t>(ColorToRGB(pen.Color())) & RGBMask;
  u.Mode = pen.Mode();
  u.Pattern = u.Width == 1 ? DashPattern(pen.Style()) : std::span<const Integer>{};
  return u;
}

// What a pen lays down: On in the pen's colour, Off (the gaps of a styled pen) in the
// brush's colour when the brush is solid.
struct Stroke {
  // On and Off never hold a pixel twice once the caller has normalized them; All is their union,
  // used to keep fills off the outline.
  Spans On;
  Spans Off;
  Spans All() const {
    Spans a = On;
    a.insert(a.end(), Off.begin(), Off.end());
    Normalize(a);
    return a;
  }
};

// The gaps of a styled pen take the brush colour only for a solid brush; otherwise the pixels
// under the gaps stay as they were.
void PaintStroke(const Target& t, const Stroke& s, const PenUse& pen, const TBrush& brush) {
  t.PaintSpans(s.On, pen.Color, pen.Mode);
  if (!s.Off.empty() && brush.Style() == bsSolid)
    t.PaintSpans(s.Off, static_cast<uint32_t>(ColorToRGB(brush.Color())) & RGBMask, pen.Mode);
}

// Splits ordered pixels into the on and off parts of the pen's pattern.
void AddPatterned(Stroke& out, const std::vector<LinePixel>& pixels, const PenUse& pen, int64_t phase) {
  // LinePixel.Index is the pixel's position along its segment, so adding the phase continues the
  // pattern from the previous segment.
  for (const LinePixel& p : pixels) {
    const bool on = pen.Pattern.empty() || PatternOn(pen.Pattern, phase + p.Index);
    (on ? out.On : out.Off).push_back({p.P.Y, p.P.X, p.P.X});
  }
}

// The pixels of the path through Points (closed: back to the first point). Phase carries
// a styled pen's pattern position from one call to the next.
Stroke StrokePath(const Target& t, std::span<const TPoint> pts, bool closed, const PenUse& pen, int64_t& phase) {
  Stroke out;
  // A single point or none draws nothing; a closed path of n points has n segments, the last
  // running from pts[n-1] back to pts[0].
  if (!pen.Visible || pts.size() < 2) return out;
  const size_t nseg = closed ? pts.size() : pts.size() - 1;
  if (pen.Width > 1) {
    // Spans outside the clip are dropped when painted: the rows beyond it are never needed.
    const RowRange rows = t.Rows(2);
    for (size_t i = 0; i < nseg; ++i) {
      // A segment of no length still shows the pen's round end.
      AddThickSegment(out.On, pts[i], pts[(i + 1) % pts.size()], pen.Width, rows);
    }
    Normalize(out.On);
    return out;
  }
  std::vector<LinePixel> pixels;
  for (size_t i = 0; i < nseg; ++i) {
    pixels.clear();
    // LinePixels keeps only pixels inside the clip but returns the length of the whole segment, so
    // the phase advances as if nothing were clipped and the dashes do not move when the clip
    // changes.
    const int64_t len = LinePixels(pixels, pts[i], pts[(i + 1) % pts.size()], t.Clip);
    AddPatterned(out, pixels, pen, phase);
    phase += len;
  }
  // The phase is kept below one pattern length; LineTo stores it in an Integer.
  if (!pen.Pattern.empty()) phase %= PatternLength(pen.Pattern);
  Normalize(out.On);
  Normalize(out.Off);
  return out;
}

// A stroke along the pixels of a ring, ordered counter-clockwise by angle from `from`.
Stroke RingStroke(const Spans& ring, const PenUse& pen, double cx, double cy, double from) {
  Stroke out;
  // A solid pen needs no ordering: the whole ring is on.
  if (pen.Pattern.empty()) {
    out.On = ring;
    return out;
  }
  struct P {
    double A;
    TPoint Pt;
  };
  std::vector<P> ps;
  for (const Span& s : ring)
    for (Integer x = s.X0; x <= s.X1; ++x) {
      // Angles are measured from pixel centres and made relative to `from`, so sorting puts the
      // pixels in counter-clockwise order starting at `from`, and each pixel's rank becomes its
      // pattern position.
      double a = Angle(x + 0.5, s.Y + 0.5, cx, cy) - from;
      if (a < 0) a += TwoPi;
      ps.push_back({a, {x, s.Y}});
    }
  std::sort(ps.begin(), ps.end(), [](const P& a, const P& b) { return a.A < b.A; });
  std::vector<LinePixel> ordered;
  ordered.reserve(ps.size());
  for (size_t i = 0; i < ps.size(); ++i) ordered.push_back({ps[i].Pt, static_cast<int64_t>(i)});
  AddPatterned(out, ordered, pen, 0);
  Normalize(out.On);
  Normalize(out.Off);
  return out;
}

enum class BoxKind { Rect, Ellipse, RoundRect };

// Shapes are built only for the given rows; corner sizes cw and ch are used by RoundRect only.
RowShape MakeBox(BoxKind kind, double l, double t, double r, double b, double cw, double ch, RowRange rows) {
  switch (kind) {
    case BoxKind::Rect:
      return RectShape(l, t, r, b, rows);
    case BoxKind::Ellipse:
      return EllipseShape(l, t, r, b, rows);
    case BoxKind::RoundRect:
      return RoundRectShape(l, t, r, b, cw, ch, rows);
  }
  return {};
}

// The outline ring and the inside of a box shape as the pen draws it. A pen of width 1
// lies on the box's edge pixels; a wider one is centred on them (psInsideFrame: inside
// the box); without a pen, the brush covers the box less its last column and row.
struct BoxParts {
  Spans Ring;
  Spans Inside;
};

// Keeps the parts of the spans inside the clip rectangle.
Spans ClipSpans(const Spans& spans, const TRect& clip) {
  // The clip's Right and Bottom are exclusive, span ends inclusive.
  Spans out;
  for (const Span& s : spans) {
    if (s.Y < clip.Top || s.Y >= clip.Bottom) continue;
    const Integer x0 = std::max(s.X0, clip.Left), x1 = std::min(s.X1, clip.Right - 1);
    if (x0 <= x1) out.push_back({s.Y, x0, x1});
  }
  return out;
}

// A styled pen counts its pattern along the whole ring, so that clipping changes no pixel
// inside the clip; past this size (width plus height) the ring is counted inside the clip
// only, which keeps a huge styled box affordable.
constexpr int64_t MaxWholeRing = int64_t{1} << 22;

// A whole ring needs rows for the entire box; otherwise rows just beyond the clip are enough.
BoxParts MakeBoxParts(BoxKind kind, TRect box, double cw, double ch, const PenUse& pen, const TRect& clip) {
  BoxParts parts;
  const bool wholeRing = pen.Visible && !pen.Pattern.empty() &&
                         (int64_t(box.Right) - box.Left) + (int64_t(box.Bottom) - box.Top) <= MaxWholeRing;
  // One row beyond the clip is all the single erosion below looks at; a margin as wide as
  // the pen would make a huge pen cost as many rows. (A styled pen is one pixel wide.)
  const RowRange rows = wholeRing ? RowRange{box.Top - 3, box.Bottom + 2} : RowRange{clip.Top - 3, clip.Bottom + 2};
  // Without a pen the brush covers Left..Right-1 by Top..Bottom-1: for a box (0,0,10,10) the fill
  // is 9 x 9 pixels.
  if (!pen.Visible) {
    parts.Inside =
        ClipSpans(ToSpans(MakeBox(kind, box.Left, box.Top, box.Right - 1.0, box.Bottom - 1.0, cw, ch, rows)), clip);
    return parts;
  }
  const Integer w = pen.Width;
  double l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
  // A wider pen straddles the box edge: w = 5 grows each side by 2, while w = 4 grows left and top
  // by 2 and right and bottom by 1, so the pen covers w pixels across.
  if (w > 1 && !pen.InsideFrame) {
    l -= w / 2;
    t -= w / 2;
    r += (w - 1) / 2;
    b += (w - 1) / 2;
  }
  const RowShape outer = MakeBox(kind, l, t, r, b, cw, ch, rows);
  RowShape inner;
  if (kind == BoxKind::Rect) {
    // The box eroded w times is the box inset by w (or nothing when the pen fills it).
    if (l + w < r - w && t + w < b - w) inner = RectShape(l + w, t + w, r - w, b - w, rows);
  } else if (w == 1) {
    inner = Erode(outer, 1);
  } else {
    // Ellipse and round rectangle insides are the shape inset by w with corners shrunk by 2w, one
    // new shape instead of w erosions.
    inner = MakeBox(kind, l + w, t + w, r - w, b - w, cw - 2.0 * w, ch - 2.0 * w, rows);
  }
  // Painting clips the ring; a whole ring keeps its pixels for the pattern's count.
  parts.Ring = wholeRing ? Difference(outer, inner) : ClipSpans(Difference(outer, inner), clip);
  Normalize(parts.Ring);
  parts.Inside = ClipSpans(ToSpans(inner), clip);
  return parts;
}

// Keeps the pixels for which keep(x, y) is true, joining neighbours in the same row back into
// spans; the output keeps the input's order.
Spans Filter(const Spans& spans, const std::function<bool(Integer, Integer)>& keep) {
  Spans out;
  for (const Span& s : spans)
    for (Integer x = s.X0; x <= s.X1; ++x)
      if (keep(x, s.Y)) {
        if (!out.empty() && out.back().Y == s.Y && out.back().X1 == x - 1)
          out.back().X1 = x;
        else
          out.push_back({s.Y, x, x});
      }
  return out;
}

}  // namespace

// ---- the canvas ----

TCanvas::TCanvas(TBitmap* Bitmap)
    : FBitmap(Bitmap),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}

// The pen, brush and font are owned through unique_ptr and freed with the canvas; the bitmap is
// not.
TCanvas::~TCanvas() = default;

// A canvas made without a bitmap answers queries but raises on every drawing call.
void TCanvas::RequireBitmap() const {
  if (FBitmap == nullptr) throw EInvalidGraphicOperation("Canvas does not allow drawing");
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// With a bitmap the clip is always cut to the bitmap's bounds, so drawing code may index pixels
// anywhere inside ClipRect().
TRect TCanvas::ClipRect() const {
  if (FBitmap == nullptr) return FClipSet ? FClip : TRect{};
  const TRect bounds{0, 0, FBitmap->Width(), FBitmap->Height()};
  return FClipSet ? Intersect(bounds, FClip) : bounds;
}

// An inverted rectangle becomes empty rather than swapped: {10, 10, 5, 20} is stored as {10, 10,
// 10, 20}, which clips everything away.
void TCanvas::SetClipRect(const TRect& Rect) {
  FClip = Rect;
  if (FClip.Right < FClip.Left) FClip.Right = FClip.Left;
  if (FClip.Bottom < FClip.Top) FClip.Bottom = FClip.Top;
  FClipSet = true;
}

void TCanvas::ResetClipRect() { FClipSet = false; }

void TCanvas::MoveTo(Integer X, Integer Y) {
  FPenPos = {X, Y};
  // A new starting point restarts a styled pen's pattern; LineTo continues it, so a run of LineTo
  // calls keeps its dashes unbroken across the joints.
  FDashPhase = 0;
}

void TCanvas::LineTo(Integer X, Integer Y) {
  RequireBitmap();
  Changing();
  const TPoint pts[2] = {FPenPos, {X, Y}};
  // On an empty bitmap nothing is drawn, but the pen position still moves and the change events
  // still fire.
  if (FBitmap->Width() > 0 && FBitmap->Height() > 0) {
    const Target t = MakeTarget(FBitmap, ClipRect());
    const PenUse pen = UsePen(*FPen);
    int64_t phase = FDashPhase;
    PaintStroke(t, StrokePath(t, pts, false, pen, phase), pen, *FBrush);
    // StrokePath has reduced the phase below the pattern length for a styled pen, so it fits the
    // Integer field.
    FDashPhase = static_cast<Integer>(phase);
  }
  FPenPos = {X, Y};
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  RequireBitmap();
  if (FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
  Changing();
  const Target t = MakeTarget(FBitmap, ClipRect());
  const PenUse pen = UsePen(*FPen);
  // Each Polyline starts the pattern afresh and leaves the pen position and stored phase alone.
  int64_t phase = 0;
  PaintStroke(t, StrokePath(t, Points, false, pen, phase), pen, *FBrush);
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  RequireBitmap();
  // An empty point list draws nothing and fires no events.
  if (FBitmap->Width() == 0 || FBitmap->Height() == 0 || Points.empty()) return;
  Changing();
  const Target t = MakeTarget(FBitmap, ClipRect());
  const PenUse pen = UsePen(*FPen);
  std::vector<PointF> poly;
  poly.reserve(Points.size());
  // The outline runs through the vertex pixels' centres; the inside must meet it there.
  for (const TPoint& p : Points) poly.push_back({p.X + 0.5, p.Y + 0.5});
  int64_t phase = 0;
  // The outline is computed before the fill because the fill is cut by it.
  const Stroke outline = StrokePath(t, Points, true, pen, phase);
  // The outline covers the edge, so that a raster operation meets every pixel once.
  t.PaintBrush(Subtract(FillPolygon(poly, t.Rows(1)), outline.All()), *FBrush, pen.Mode);
  PaintStroke(t, outline, pen, *FBrush);
  Changed();
}

namespace {

void DrawBox(const Target& t, BoxKind kind, TRect box, double cw, double ch, const TPen& penObj, const TBrush& brush) {
  // An empty clip (which includes a 0 x 0 bitmap) ends the call before any pixel is looked at.
  if (t.Clip.Width() == 0 || t.Clip.Height() == 0) return;
  const PenUse pen = UsePen(penObj);
  // Without a pen only the brush paints, and an empty box has nothing to fill.
  if (!pen.Visible && (box.Right == box.Left || box.Bottom == box.Top)) return;
  const BoxParts parts = MakeBoxParts(kind, box, cw, ch, pen, t.Clip);
  t.PaintBrush(parts.Inside, brush, pen.Mode);
  if (pen.Visible) {
    // The dash pattern starts at 3 pi / 4, the upper left of the shape, and runs
    // counter-clockwise.
    const Stroke s = RingStroke(parts.Ring, pen, (double(box.Left) + box.Right) / 2, (double(box.Top) + box.Bottom) / 2,
                                3 * std::numbers::pi / 4);
    PaintStroke(t, s, pen, brush);
  }
}

}  // namespace

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequireBitmap();
  Changing();
  // Normalized lets the two corners come in any order; the box's Right and Bottom are exclusive.
  DrawBox(MakeTarget(FBitmap, ClipRect()), BoxKind::Rect, Normalized(X1, Y1, X2, Y2), 0, 0, *FPen, *FBrush);
  Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  RequireBitmap();
  Changing();
  // X3 and Y3 are the width and height of the corner ellipses.
  DrawBox(MakeTarget(FBitmap, ClipRect()), BoxKind::RoundRect, Normalized(X1, Y1, X2, Y2), X3, Y3, *FPen, *FBrush);
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  RequireBitmap();
  Changing();
  DrawBox(MakeTarget(FBitmap, ClipRect()), BoxKind::Ellipse, Normalized(X1, Y1, X2, Y2), 0, 0, *FPen, *FBrush);
  Changed();
}

namespace {

enum class ArcKind { Arc, Pie, Chord };

void DrawArcShape(const Target& t, ArcKind kind, TRect box, TPoint p3, TPoint p4, const TPen& penObj,
                  const TBrush& brush) {
  // A box of zero width or height draws nothing, pen or not.
  if (t.Clip.Width() == 0 || t.Clip.Height() == 0 || box.Right == box.Left || box.Bottom == box.Top) return;
  const PenUse pen = UsePen(penObj);
  const double cx = (double(box.Left) + box.Right) / 2, cy = (double(box.Top) + box.Bottom) / 2;
  const double a = (double(box.Right) - box.Left) / 2, b = (double(box.Bottom) - box.Top) / 2;
  // The arc runs counter-clockwise from the direction of (X3, Y3) to that of (X4, Y4), seen from
  // the box centre. With the start to the right (0) and the end straight above (pi / 2), the sweep
  // is the upper-right quarter; swapped, it is 3 pi / 2.
  const double from = Angle(p3.X, p3.Y, cx, cy), to = Angle(p4.X, p4.Y, cx, cy);
  double sweep = to - from;
  if (sweep < 0) sweep += TwoPi;
  // Equal start and end directions give the whole ellipse.
  const bool full = sweep < 1e-12;
  if (full) sweep = TwoPi;
  auto inSweep = [&](Integer x, Integer y) {
    if (full) return true;
    double d = Angle(x + 0.5, y + 0.5, cx, cy) - from;
    if (d < 0) d += TwoPi;
    // A small tolerance keeps pixels lying exactly on the end ray.
    return d <= sweep + 1e-9;
  };
  // Where the ray at `angle` leaves the ellipse, and the pixel there.
  auto ellipsePoint = [&](double angle) {
    const double dx = std::cos(angle), dy = -std::sin(angle);
    // k scales the unit direction so that (k dx / a)^2 + (k dy / b)^2 = 1; for a circle of radius
    // 10 at angle 0 the point is (cx + 10, cy).
    const double k = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
    return PointF{cx + k * dx, cy + k * dy};
  };
  auto onEllipse = [&](double angle) {
    const PointF p = ellipsePoint(angle);
    // The point on the right or bottom edge would fall one pixel outside the box (x = Right), so
    // it is clamped into Left..Right-1 and Top..Bottom-1.
    return TPoint{static_cast<Integer>(std::clamp(std::floor(p.X), double(box.Left), box.Right - 1.0)),
                  static_cast<Integer>(std::clamp(std::floor(p.Y), double(box.Top), box.Bottom - 1.0))};
  };
  const TPoint ps = onEllipse(from), pe = onEllipse(from + sweep);
  const TPoint centre{static_cast<Integer>(std::floor(cx)), static_cast<Integer>(std::floor(cy))};

  const BoxParts parts = MakeBoxParts(BoxKind::Ellipse, box, 0, 0, pen, t.Clip);
  Stroke outline;
  // Only the ring pixels inside the sweep form the curved outline, with the pattern counted from
  // the start angle.
  if (pen.Visible) outline = RingStroke(Filter(parts.Ring, inSweep), pen, cx, cy, from);
  if (kind == ArcKind::Arc) {
    PaintStroke(t, outline, pen, brush);
    return;
  }
  if (pen.Visible && !full) {
    // The straight edges, end points included.
    const std::vector<TPoint> edge =
        kind == ArcKind::Pie ? std::vector<TPoint>{pe, centre, ps} : std::vector<TPoint>{pe, ps};
    int64_t phase = 0;
    Stroke lines = StrokePath(t, edge, false, pen, phase);
    // The pixel at ps is added on its own for a one-pixel pen so that the start of the arc is in
    // the outline.
    if (pen.Width == 1 && t.In(ps.X, ps.Y)) lines.On.push_back({ps.Y, ps.X, ps.X});
    outline.On.insert(outline.On.end(), lines.On.begin(), lines.On.end());
    outline.Off.insert(outline.Off.end(), lines.Off.begin(), lines.Off.end());
    Normalize(outline.On);
    Normalize(outline.Off);
    // A pixel that is both a dash and a gap ends up in the pen colour only.
    outline.Off = Subtract(outline.Off, outline.On);
  }
  Spans inside;
  if (kind == ArcKind::Pie) {
    inside = Filter(parts.Inside, inSweep);
  } else {
    // Keep the side of the chord on which the middle of the arc lies.
    const PointF m = ellipsePoint(from + sweep / 2);
    const double ex = pe.X - ps.X, ey = pe.Y - ps.Y;
    // Cross product of the chord direction with the point relative to the centre of ps's pixel:
    // its sign tells the side of the chord, 0 on it.
    auto side = [&](double x, double y) { return ex * (y - (ps.Y + 0.5)) - ey * (x - (ps.X + 0.5)); };
    const double arcSide = side(m.X, m.Y);
    inside = full ? parts.Inside : Filter(parts.Inside, [&](Integer x, Integer y) {
      const double s = side(x + 0.5, y + 0.5);
      // Pixels on the chord line itself belong to the inside.
      return s == 0 || (s > 0) == (arcSide > 0);
    });
  }
  // As in Polygon, the fill leaves out the outline so every pixel takes the raster operation once.
  t.PaintBrush(Subtract(inside, outline.All()), brush, pen.Mode);
  PaintStroke(t, outline, pen, brush);
}

}  // namespace

void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequireBitmap();
  Changing();
  DrawArcShape(MakeTarget(FBitmap, ClipRect()), ArcKind::Arc, Normalized(X1, Y1, X2, Y2), {X3, Y3}, {X4, Y4}, *FPen,
               *FBrush);
  Changed();
}

void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequireBitmap();
  Changing();
  DrawArcShape(MakeTarget(FBitmap, ClipRect()), ArcKind::Pie, Normalized(X1, Y1, X2, Y2), {X3, Y3}, {X4, Y4}, *FPen,
               *FBrush);
  Changed();
}

void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  RequireBitmap();
  Changing();
  DrawArcShape(MakeTarget(FBitmap, ClipRect()), ArcKind::Chord, Normalized(X1, Y1, X2, Y2), {X3, Y3}, {X4, Y4}, *FPen,
               *FBrush);
  Changed();
}

void TCanvas::FillRect(const TRect& Rect) {
  RequireBitmap();
  if (FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
  Changing();
  const Target t = MakeTarget(FBitmap, ClipRect());
  // FillRect ignores the pen and always copies the brush, whatever the pen mode; the rectangle is
  // cut to the clip first.
  const TRect r = Intersect(Rect, t.Clip);
  Spans s;
  // The width test stops a rectangle with Left >= Right from producing spans with X1 < X0.
  for (Integer y = r.Top; y < r.Bottom && r.Left < r.Right; ++y) s.push_back({y, r.Left, r.Right - 1});
  t.PaintBrush(s, *FBrush, pmCopy);
  Changed();
}

// The frame is one pixel wide and drawn with the brush, not the pen.
void TCanvas::FrameRect(const TRect& Rect) {
  RequireBitmap();
  if (FBitmap->Width() == 0 || FBitmap->Height() == 0 || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  Changing();
  const Target t = MakeTarget(FBitmap, ClipRect());
  // A frame one or two pixels across is all edge: nothing is left inside to cut out.
  const RowShape outer = RectShape(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, t.Rows(2));
  // A rectangle two pixels or fewer across is painted solid: {0, 0, 2, 5} has width 2 and is all
  // frame.
  const bool hollow = int64_t(Rect.Right) - Rect.Left > 2 && int64_t(Rect.Bottom) - Rect.Top > 2;
  Spans s = hollow ? Difference(outer, RectShape(Rect.Left + 1.0, Rect.Top + 1.0, Rect.Right - 1.0, Rect.Bottom - 1.0,
                                                 t.Rows(2)))
                   : ToSpans(outer);
  t.PaintBrush(s, *FBrush, pmCopy);
  Changed();
}

void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle) {
  RequireBitmap();
  const Target t = MakeTarget(FBitmap, ClipRect());
  // The fill is bounded by the clip, and nothing happens when the start lies outside it or the
  // brush is clear.
  if (!t.In(X, Y) || FBrush->Style() == bsClear) return;
  Changing();
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color)) & RGBMask;
  // fsSurface fills the connected pixels equal to Color; any other style fills the connected
  // pixels that differ from it, up to a border of that colour. Pixels are compared as stored,
  // after quantization.
  auto match = [&](Integer x, Integer y) { return (t.At(x, y) == c) == (FillStyle == fsSurface); };
  if (match(X, Y)) {
    const Integer cw = t.Clip.Width();
    // One flag per clip pixel records what is already in the region, so each pixel is taken once.
    std::vector<uint8_t> seen(static_cast<size_t>(cw) * static_cast<size_t>(t.Clip.Height()), 0);
    auto mark = [&](Integer x, Integer y) -> uint8_t& {
      return seen[static_cast<size_t>(y - t.Clip.Top) * static_cast<size_t>(cw) + static_cast<size_t>(x - t.Clip.Left)];
    };
    Spans region;
    std::vector<TPoint> todo{{X, Y}};
    while (!todo.empty()) {
      const TPoint p = todo.back();
      todo.pop_back();
      // Stale stack entries are dropped here: the same pixel may be pushed more than once before
      // its row is filled.
      if (mark(p.X, p.Y) || !match(p.X, p.Y)) continue;
      // Each popped pixel grows into the longest matching run of its row, stopping at marked
      // pixels and the clip.
      Integer l = p.X, r = p.X;
      while (l - 1 >= t.Clip.Left && !mark(l - 1, p.Y) && match(l - 1, p.Y)) --l;
      while (r + 1 < t.Clip.Right && !mark(r + 1, p.Y) && match(r + 1, p.Y)) ++r;
      for (Integer x = l; x <= r; ++x) mark(x, p.Y) = 1;
      region.push_back({p.Y, l, r});
      for (Integer dy : {-1, 1}) {
        const Integer y = p.Y + dy;
        if (y < t.Clip.Top || y >= t.Clip.Bottom) continue;
        for (Integer x = l; x <= r; ++x)
          if (!mark(x, y) && match(x, y) && (x == l || mark(x - 1, y) || !match(x - 1, y))) todo.push_back({x, y});
      }
    }
    // The region was found on the pixels as they were; painting comes after.
    t.PaintBrush(region, *FBrush, pmCopy);
  }
  // Changed fires even when the start pixel does not match and nothing was painted.
  Changed();
}

// ---- text ----

namespace {

Spans QuadSpans(const Quad& q, RowRange rows) { return FillPolygon(std::span<const PointF>(q.data(), q.size()), rows); }

// Text is drawn in layers: the brush cell behind it (solid brush only), fully covered glyph
// pixels, partly covered pixels blended by coverage, colour glyph pixels, then the Bands quads in
// the font colour.
void PaintText(const Target& t, const TFont& font, const TBrush& brush, const TextLayout& L, bool paintCell) {
  if (paintCell && brush.Style() == bsSolid) t.PaintBrush(QuadSpans(L.Cell, t.Rows(1)), brush, pmCopy);
  const uint32_t color = static_cast<uint32_t>(ColorToRGB(font.Color())) & RGBMask;
  t.PaintSpans(L.Glyphs, color, pmCopy);
  // Src weighted by Weight over the pixel, which keeps 255 - Alpha of its own.
  auto over = [&](Integer x, Integer y, uint32_t src, uint32_t weight, uint32_t alpha) {
    if (!t.In(x, y)) return;
    const uint32_t d = t.At(x, y);
    uint32_t v = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t sc = (src >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      // Rounded blend per channel: a source of 255 over 0 at alpha 128 gives (255 * 128 + 0 * 127
      // + 127) / 255 = 128.
      v |= ((sc * weight + dc * (255u - alpha) + 127u) / 255u) << shift;
    }
    t.Put(x, y, v);
  };
  // Partly covered pixels weight the font colour by their alpha.
  for (const CoveragePixel& p : L.Partial) over(p.X, p.Y, color, p.Alpha, p.Alpha);
  // Colour glyphs keep their own colours (premultiplied).
  for (const ColourPixel& p : L.Colour) over(p.X, p.Y, p.Color, 255, p.Alpha);
  for (const Quad& q : L.Bands) t.PaintSpans(QuadSpans(q, t.Rows(1)), color, pmCopy);
}

}  // namespace

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  RequireBitmap();
  Changing();
  if (FBitmap->Width() > 0 && FBitmap->Height() > 0) {
    const Target t = MakeTarget(FBitmap, ClipRect());
    const TextLayout L = LayoutText(*FFont, Text, X, Y, true, t.Rows(0));
    PaintText(t, *FFont, *FBrush, L, true);
    // The pen position moves to the end of the text, clamped to the Integer range; without pixels
    // to draw on the width is measured instead.
    FPenPos = {SatAdd(X, L.Width), Y};
  } else {
    FPenPos = {SatAdd(X, TextWidth(Text)), Y};
  }
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text) {
  RequireBitmap();
  if (FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
  Changing();
  // Nothing is drawn outside Rect: the clip is narrowed to it, and a solid brush fills all of it
  // before the text.
  const Target t = MakeTarget(FBitmap, Intersect(ClipRect(), Rect));
  if (FBrush->Style() == bsSolid) {
    Spans s;
    for (Integer y = t.Clip.Top; y < t.Clip.Bottom && t.Clip.Left < t.Clip.Right; ++y)
      s.push_back({y, t.Clip.Left, t.Clip.Right - 1});
    t.PaintBrush(s, *FBrush, pmCopy);
  }
  const TextLayout L = LayoutText(*FFont, Text, X, Y, true, t.Rows(0));
  // The cell is not painted again: the rectangle fill already covered it.
  PaintText(t, *FFont, *FBrush, L, false);
  Changed();
}

Integer TCanvas::TextWidth(const String& Text) const { return MeasureText(*FFont, Text); }

// The height is the font's line height from its metrics, the same for any text.
Integer TCanvas::TextHeight(const String& Text) const { return TextExtent(Text).cy; }

TSize TCanvas::TextExtent(const String& Text) const {
  return TSize{MeasureText(*FFont, Text), GetFontMetrics(*FFont).Height};
}

bool TCanvas::GetTextMetrics(TTextMetric& Metrics) const {
  const FontMetrics m = GetFontMetrics(*FFont);
  Metrics = TTextMetric{};
  Metrics.tmHeight = m.Height;
  Metrics.tmAscent = m.Ascent;
  Metrics.tmDescent = m.Descent;
  Metrics.tmInternalLeading = m.InternalLeading;
  Metrics.tmExternalLeading = m.ExternalLeading;
  Metrics.tmAveCharWidth = m.AveCharWidth;
  Metrics.tmMaxCharWidth = m.MaxCharWidth;
  Metrics.tmWeight = m.Weight;
  Metrics.tmItalic = m.Italic ? 1 : 0;
  Metrics.tmUnderlined = FFont->Style().Contains(fsUnderline) ? 1 : 0;
  Metrics.tmStruckOut = FFont->Style().Contains(fsStrikeOut) ? 1 : 0;
  // As in the Windows TEXTMETRIC convention, the fixed-pitch bit is set for a font whose pitch is
  // not fixed.
  Metrics.tmPitchAndFamily =
      static_cast<Byte>((m.FixedPitch ? 0 : TMPF_FIXED_PITCH) | (m.TrueType ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
  // Always succeeds; the answer comes from the font alone, without a bitmap.
  return true;
}

// ---- pixels and copies ----

TColor TCanvas::Pixels(Integer X, Integer Y) const {
  // -1 means no pixel: no bitmap, or a point outside the clip.
  if (FBitmap == nullptr) return -1;
  const TRect clip = ClipRect();
  if (X < clip.Left || X >= clip.Right || Y < clip.Top || Y >= clip.Bottom) return -1;
  return static_cast<TColor>(FBitmap->ScanLine(Y)[X] & RGBMask);
}

void TCanvas::SetPixels(Integer X, Integer Y, TColor Color) {
  RequireBitmap();
  const TRect clip = ClipRect();
  if (X < clip.Left || X >= clip.Right || Y < clip.Top || Y >= clip.Bottom) return;
  Changing();
  // The colour is quantized to the pixel format, so reading it back may give a different colour.
  FBitmap->ScanLine(Y)[X] = FBitmap->Quantize(static_cast<uint32_t>(ColorToRGB(Color)) & RGBMask);
  Changed();
}

// Copies the Source rectangle of a SrcWidth x SrcHeight pixel block into Dest on this bitmap,
// scaled and combined by the copy mode's raster code; a Dest or Source running backwards mirrors
// the picture.
void TCanvas::StretchPixels(const TRect& Dest, const uint32_t* Src, Integer SrcWidth, Integer SrcHeight,
                            const TRect& Source) {
  RequireBitmap();
  const int64_t dw = int64_t(Dest.Right) - Dest.Left, dh = int64_t(Dest.Bottom) - Dest.Top;
  const int64_t sw = int64_t(Source.Right) - Source.Left, sh = int64_t(Source.Bottom) - Source.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
  // Pixels of this very bitmap are read from a copy, so that none is read after it was
  // written (a bitmap drawn onto its own canvas).
  std::vector<uint32_t> own;
  const uint32_t* first = FBitmap->ScanLine(0);
  const size_t srcCount = static_cast<size_t>(SrcWidth) * static_cast<size_t>(SrcHeight);
  // std::less gives a total order on pointers, so the overlap test is valid even when Src points
  // into another block.
  if (std::less_equal<const uint32_t*>()(first, Src) &&
      std::less<const uint32_t*>()(Src, first + static_cast<size_t>(FBitmap->Width()) * FBitmap->Height())) {
    own.assign(Src, Src + srcCount);
    Src = own.data();
  }
  Changing();
  const Target t = MakeTarget(FBitmap, ClipRect());
  const TRect d = Intersect(Normalized(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom), t.Clip);
  // Source column and row of each destination pixel (its centre mapped back), -1 outside.
  auto mapAxis = [](Integer from, Integer to, int64_t dstStart, int64_t dstLen, int64_t srcStart, int64_t srcLen,
                    Integer srcSize) {
    std::vector<Integer> map;
    map.reserve(static_cast<size_t>(std::max(0, to - from)));
    for (Integer p = from; p < to; ++p) {
      // The centre of each destination pixel is mapped back. Stretching 2 source pixels over 4
      // maps the centres 0.5, 1.5, 2.5, 3.5 to 0.25, 0.75, 1.25, 1.75, i.e. sources 0, 0, 1, 1.
      const double u = (p + 0.5 - static_cast<double>(dstStart)) / static_cast<double>(dstLen);
      const int64_t s =
          static_cast<int64_t>(std::floor(static_cast<double>(srcStart) + u * static_cast<double>(srcLen)));
      map.push_back(s >= 0 && s < srcSize ? static_cast<Integer>(s) : -1);
    }
    return map;
  };
  // The raster code is the third byte of the copy mode: 0x00CC0020 gives 0xCC, which copies the
  // source.
  const uint8_t code = static_cast<uint8_t>((FCopyMode >> 16) & 0xFF);
  const TBrushStyle bstyle = FBrush->Style();
  const uint32_t bcolor = static_cast<uint32_t>(ColorToRGB(FBrush->Color())) & RGBMask;
  auto brushAt = [&](Integer x, Integer y) -> uint32_t {
    if (bstyle == bsSolid) return bcolor;
    // A hatched brush gives its colour on hatch pixels and white elsewhere; a clear brush gives 0.
    if (bstyle != bsClear) return HatchBit(bstyle, x, y) ? bcolor : RGBMask;
    return 0;
  };
  // HALFTONE averages every source pixel under a destination pixel, weighted by the covered area;
  // any other mode takes the one source pixel under the destination pixel's centre.
  if (FStretchBltMode == HALFTONE) {
    const std::vector<AreaWeights> wx = AreaAxis(d.Left, d.Right, Dest.Left, dw, Source.Left, sw, SrcWidth);
    const std::vector<AreaWeights> wy = AreaAxis(d.Top, d.Bottom, Dest.Top, dh, Source.Top, sh, SrcHeight);
    // Rows of the source averaged across the columns first: each source row is read once
    // per destination row that covers it.
    std::vector<double> acc(static_cast<size_t>(d.Width()) * 3);
    for (Integer y = d.Top; y < d.Bottom; ++y) {
      const AreaWeights& ay = wy[static_cast<size_t>(y - d.Top)];
      if (ay.Total <= 0) continue;
      std::fill(acc.begin(), acc.end(), 0.0);
      for (size_t k = 0; k < ay.Weight.size(); ++k) {
        const uint32_t* srow =
            Src + static_cast<size_t>(ay.First + static_cast<Integer>(k)) * static_cast<size_t>(SrcWidth);
        const double wrow = ay.Weight[k];
        for (Integer x = d.Left; x < d.Right; ++x) {
          const AreaWeights& ax = wx[static_cast<size_t>(x - d.Left)];
          double* a = &acc[static_cast<size_t>(x - d.Left) * 3];
          for (size_t j = 0; j < ax.Weight.size(); ++j) {
            const uint32_t px = srow[ax.First + static_cast<Integer>(j)];
            const double w = wrow * ax.Weight[j];
            a[0] += w * (px & 0xFF);
            a[1] += w * ((px >> 8) & 0xFF);
            a[2] += w * ((px >> 16) & 0xFF);
          }
        }
      }
      uint32_t* drow = &t.At(0, y);
      for (Integer x = d.Left; x < d.Right; ++x) {
        const AreaWeights& ax = wx[static_cast<size_t>(x - d.Left)];
        if (ax.Total <= 0) continue;
        const double* a = &acc[static_cast<size_t>(x - d.Left) * 3];
        // Dividing by the product of the totals turns the weighted sum into an average, including
        // at edges where part of the pixel lies off the source.
        const double total = ax.Total * ay.Total;
        uint32_t s = 0;
        for (int c = 0; c < 3; ++c)
          s |= static_cast<uint32_t>(std::clamp(std::lround(a[c] / total), 0L, 255L)) << (8 * c);
        const uint32_t v = Rop3(code, brushAt(x, y), s, drow[x]);
        drow[x] = t.Quant ? FBitmap->Quantize(v) : v;
      }
    }
    Changed();
    return;
  }
  const std::vector<Integer> xs = mapAxis(d.Left, d.Right, Dest.Left, dw, Source.Left, sw, SrcWidth);
  const std::vector<Integer> ys = mapAxis(d.Top, d.Bottom, Dest.Top, dh, Source.Top, sh, SrcHeight);
  for (Integer y = d.Top; y < d.Bottom; ++y) {
    const Integer sy = ys[static_cast<size_t>(y - d.Top)];
    // Destination pixels that map outside the source are left unchanged.
    if (sy < 0) continue;
    const uint32_t* srow = Src + static_cast<size_t>(sy) * static_cast<size_t>(SrcWidth);
    uint32_t* drow = &t.At(0, y);
    for (Integer x = d.Left; x < d.Right; ++x) {
      const Integer sx = xs[static_cast<size_t>(x - d.Left)];
      if (sx < 0) continue;
      const uint32_t v = Rop3(code, brushAt(x, y), srow[sx] & RGBMask, drow[x]);
      drow[x] = t.Quant ? FBitmap->Quantize(v) : v;
    }
  }
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  RequireBitmap();
  if (Canvas == nullptr) return;
  Canvas->RequireBitmap();
  const TBitmap* src = Canvas->FBitmap;
  // A copy of the source's pixels, so that a canvas can copy onto itself.
  const TRect s = Normalized(Source.Left, Source.Top, Source.Right, Source.Bottom);
  const TRect inside = Intersect(s, TRect{0, 0, src->Width(), src->Height()});
  if (inside.Width() == 0 || inside.Height() == 0) return;
  std::vector<uint32_t> block(static_cast<size_t>(inside.Width()) * static_cast<size_t>(inside.Height()));
  for (Integer y = inside.Top; y < inside.Bottom; ++y) {
    const uint32_t* row = src->ScanLine(y);
    std::copy(row + inside.Left, row + inside.Right,
              block.begin() + static_cast<std::ptrdiff_t>(y - inside.Top) * inside.Width());
  }
  // The original Source rectangle is moved into block coordinates, so the scale and any mirroring
  // stay as given. With Source {-10, 0, 10, 10} on a bitmap 20 wide, the block holds columns 0..9
  // and local is {-10, 0, 10, 10}: the destination's left half maps before the block and stays
  // unchanged.
  const TRect local{SatAdd(Source.Left, -int64_t(inside.Left)), SatAdd(Source.Top, -int64_t(inside.Top)),
                    SatAdd(Source.Right, -int64_t(inside.Left)), SatAdd(Source.Bottom, -int64_t(inside.Top))};
  StretchPixels(Dest, block.data(), inside.Width(), inside.Height(), local);
}

void TCanvas::Draw(Integer X, Integer Y, const TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  // Draws the picture at its own size with its top left at (X, Y); empty or null pictures draw
  // nothing.
  Graphic->Draw(this, TRect{X, Y, SatAdd(X, Graphic->Width()), SatAdd(Y, Graphic->Height())});
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  // The picture is scaled to fit Rect by its own Draw.
  Graphic->Draw(this, Rect);
}

}  // namespace plat
