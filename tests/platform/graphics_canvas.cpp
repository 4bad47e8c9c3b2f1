/*
 * Tests the platform's raster canvas by drawing through a TBitmap's TCanvas with pens, brushes,
 * shapes, copies, clipping, flood fill and pixel formats. Each test then reads the pixels back and
 * compares them with exact pictures, point lists or counts. Picture turns a bitmap into rows of
 * characters and PixelsOf lists where one colour lies, so whole results compare in one EXPECT. The
 * expected pictures show that a new bitmap is white and that the default pen draws black, one
 * pixel wide. Several tests push coordinates and pen widths to the integer limits and expect the
 * drawing to finish and stay inside the bitmap.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/plat_graphics.h"

using namespace plat;

namespace {

// Short names for the two colours most expected pictures use. Pixels must equal them exactly, so a
// near-white pixel shows as '?' in Picture, not '.'.
constexpr TColor W = clWhite;
constexpr TColor K = clBlack;

// Rows of the bitmap as text: '.' white, '#' black, 'r' red, 'b' blue, '?' anything else.
std::vector<std::string> Picture(TBitmap& b) {
  std::vector<std::string> rows;
  for (Integer y = 0; y < b.Height(); ++y) {
    std::string row;
    for (Integer x = 0; x < b.Width(); ++x) {
      const TColor c = b.Canvas()->Pixels(x, y);
      // The colours are tried in order. Any value not listed, such as a quantised or XORed colour,
      // becomes '?' so that it cannot pass as white or black.
      row += c == W ? '.' : c == K ? '#' : c == clRed ? 'r' : c == clBlue ? 'b' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Scans with y outer and x inner, so the points come out sorted by Y and then X; callers comparing
// point lists must sort their expectations the same way.
std::vector<TPoint> PixelsOf(TBitmap& b, TColor color) {
  std::vector<TPoint> out;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) == color) out.push_back({x, y});
  return out;
}

}  // namespace

// ColorToRGB replaces system colours (clBtnFace, clWindow, clWindowText) with their RGB values and
// passes plain colours and clNone through. RGB puts red in the low byte, so RGB(1,2,3) is 0x030201
// and GetBValue reads 3 back. An unknown system index such as 99 gives 0.
TEST(Colors, SystemColoursResolveAndOthersPass) {
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(GetSysColor(99), 0);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

// LineTo paints from the start up to but not including the end point: (1,2) to (5,2) paints x 1 to
// 4. A line of no length paints nothing. In every case the pen ends on the end point.
TEST(Lines, LeaveOutTheirEndPointInEveryDirection) {
  struct Case {
    TPoint from, to;
    std::vector<TPoint> painted;
  };
  const Case cases[] = {
      {{1, 2}, {5, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}}, {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {{3, 0}, {3, 4}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}}, {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{4, 0}, {0, 4}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}}, {{2, 2}, {2, 2}, {}},
  };
  for (const Case& c : cases) {
    TBitmap b(7, 6);
    b.Canvas()->MoveTo(c.from.X, c.from.Y);
    b.Canvas()->LineTo(c.to.X, c.to.Y);
    std::vector<TPoint> got = PixelsOf(b, K);
    std::vector<TPoint> want = c.painted;
    // PixelsOf returns row-major order, so the expected points, listed along each line's
    // direction, are sorted the same way before the vectors are compared.
    auto order = [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; };
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(got, want) << c.from.X << "," << c.from.Y << " -> " << c.to.X << "," << c.to.Y;
    EXPECT_EQ(b.Canvas()->PenPos(), c.to);
  }
}

TEST(Lines, PolylineJoinsSegmentsAndKeepsThePenPosition) {
  TBitmap b(6, 6);
  TCanvas* c = b.Canvas();
  c->MoveTo(5, 5);
  const TPoint pts[] = {{0, 0}, {4, 0}, {4, 4}};
  // Polyline starts at its first point, not at the pen position (5,5), which it leaves unchanged.
  // Its last point (4,4) is left out like any line end, so row 4 stays white.
  c->Polyline(pts);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"#####.", "....#.", "....#.", "....#.", "......", "......"}));
  EXPECT_EQ(c->PenPos(), (TPoint{5, 5}));
}

TEST(Lines, LineFarOutsideTheBitmapDrawsOnlyTheVisiblePart) {
  TBitmap b(8, 3);
  // Only the eight pixels of row 1 lie inside. The test returning at all shows clipping limits the
  // work, rather than stepping through four billion positions.
  b.Canvas()->MoveTo(-2000000000, 1);
  b.Canvas()->LineTo(2000000000, 1);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"........", "########", "........"}));
  // A diagonal across the whole coordinate range: its step arithmetic outgrows 64 bits.
  TBitmap d(4, 4);
  d.Canvas()->MoveTo(-2000000000, -2000000000);
  d.Canvas()->LineTo(2000000000, 2000000000);
  EXPECT_EQ(Picture(d), (std::vector<std::string>{"#...", ".#..", "..#.", "...#"}));
}

// An odd width is centred on the line: width 3 on row 2 covers rows 1 to 3. An even width leans
// upward: width 2 on row 7 covers rows 6 and 7.
TEST(Lines, WidePensCoverTheirWidthWithRoundEnds) {
  TBitmap b(12, 9);
  TCanvas* c = b.Canvas();
  c->Pen()->SetWidth(3);
  c->MoveTo(3, 2);
  c->LineTo(8, 2);
  c->Pen()->SetWidth(2);
  c->MoveTo(3, 7);
  c->LineTo(8, 7);
  // Width 3: rows 1 to 3 and nothing else on those columns; width 2: rows 6 and 7.
  for (Integer x = 4; x <= 7; ++x) {
    EXPECT_EQ(c->Pixels(x, 0), W);
    EXPECT_EQ(c->Pixels(x, 1), K);
    EXPECT_EQ(c->Pixels(x, 2), K);
    EXPECT_EQ(c->Pixels(x, 3), K);
    EXPECT_EQ(c->Pixels(x, 4), W);
    EXPECT_EQ(c->Pixels(x, 5), W);
    EXPECT_EQ(c->Pixels(x, 6), K);
    EXPECT_EQ(c->Pixels(x, 7), K);
    EXPECT_EQ(c->Pixels(x, 8), W);
  }
  // Round ends reach past the end points.
  EXPECT_EQ(c->Pixels(9, 2), K);
  EXPECT_EQ(c->Pixels(2, 2), K);
  EXPECT_EQ(c->Pixels(10, 2), W);
  // A line of no length shows the pen's dot (a 1-pixel pen draws nothing, as tested above).
  TBitmap dot(7, 7);
  // A width-3 dot is the 3 by 3 square centred on (3,3), columns and rows 2 to 4.
  dot.Canvas()->Pen()->SetWidth(3);
  dot.Canvas()->MoveTo(3, 3);
  dot.Canvas()->LineTo(3, 3);
  EXPECT_EQ(Picture(dot),
            (std::vector<std::string>{".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}));
}

// psDot repeats 3 pixels on and 3 off. With a solid brush the gaps take the brush colour (red on
// row 0); with bsClear they keep what was there (blue on row 1).
TEST(Lines, StyledPensDrawTheirPatternAndFillGapsOnlyWithASolidBrush) {
  TBitmap b(12, 2);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 12, 2));
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetColor(clRed);
  c->MoveTo(0, 0);
  c->LineTo(12, 0);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(0, 1);
  c->LineTo(12, 1);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"###rrr###rrr", "###bbb###bbb"}));
}

// The dot pattern's phase carries over from one LineTo to the next. Row 0 reads as one 12-pixel
// line although it is drawn in two pieces. MoveTo restarts the pattern, so row 1 begins with 3 on
// at x 4.
TEST(Lines, PatternContinuesAcrossLineToUntilMoveTo) {
  TBitmap b(12, 2);
  TCanvas* c = b.Canvas();
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(0, 0);
  c->LineTo(4, 0);
  c->LineTo(12, 0);
  c->MoveTo(4, 1);
  c->LineTo(12, 1);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"###...###...", "....###...##"}));
}

// Each mode combines pen P with pixel D bitwise over 24 bits. Pixel (1,0) is inside the line;
// (2,0) is its end point and must keep D whatever the mode.
TEST(PenModes, CombinePenAndPixelBitwise) {
  const uint32_t P = 0x00F0CC, D = 0x0FAA33;
  struct Case {
    TPenMode mode;
    uint32_t want;
  };
  const Case cases[] = {
      {pmBlack, 0},
      {pmWhite, 0xFFFFFF},
      {pmNop, D},
      {pmNot, ~D},
      {pmCopy, P},
      {pmNotCopy, ~P},
      {pmMergePenNot, P | ~D},
      {pmMaskPenNot, P & ~D},
      {pmMergeNotPen, ~P | D},
      {pmMaskNotPen, ~P & D},
      {pmMerge, P | D},
      {pmNotMerge, ~(P | D)},
      {pmMask, P & D},
      {pmNotMask, ~(P & D)},
      {pmXor, P ^ D},
      {pmNotXor, ~(P ^ D)},
  };
  for (const Case& c : cases) {
    TBitmap b(3, 1);
    b.Canvas()->Brush()->SetColor(static_cast<TColor>(D));
    b.Canvas()->FillRect(Rect(0, 0, 3, 1));
    b.Canvas()->Pen()->SetColor(static_cast<TColor>(P));
    b.Canvas()->Pen()->SetMode(c.mode);
    b.Canvas()->MoveTo(0, 0);
    b.Canvas()->LineTo(2, 0);
    // The mask drops the high byte that ~ sets: ~D & 0xFFFFFF is 0xF055CC for D = 0x0FAA33.
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), static_cast<TColor>(c.want & 0xFFFFFF)) << "mode " << c.mode;
    EXPECT_EQ(b.Canvas()->Pixels(2, 0), static_cast<TColor>(D)) << "end point, mode " << c.mode;
  }
}

// XOR commutes, so drawing the same shapes twice restores the picture only if every pixel, outline
// and brush-filled interior alike, is combined by XOR. Any pixel that was overwritten instead
// would fail.
TEST(PenModes, XorShapeTwiceRestoresEveryPixelIncludingTheInside) {
  TBitmap b(20, 20);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 10, 20));
  const std::vector<std::string> before = Picture(b);
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clLime);
  const TPoint tri[] = {{2, 2}, {17, 4}, {6, 17}};
  for (int i = 0; i < 2; ++i) {
    c->Rectangle(1, 1, 15, 12);
    c->Ellipse(4, 3, 19, 18);
    c->Polygon(tri);
    c->Pie(0, 0, 20, 20, 20, 10, 10, 0);
  }
  EXPECT_EQ(Picture(b), before);
}

TEST(Shapes, RectangleLeavesOutRightAndBottomEdge) {
  TBitmap b(9, 7);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  // Corners (1,1) and (7,6) cover columns 1 to 6 and rows 1 to 5, since right and bottom are
  // exclusive. The outline is the pen's, the inside the brush's.
  c->Rectangle(1, 1, 7, 6);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{".........", ".######..", ".#rrrr#..", ".#rrrr#..", ".#rrrr#..",
                                                  ".######..", "........."}));
  // Reversed corners give the same rectangle.
  TBitmap b2(9, 7);
  b2.Canvas()->Brush()->SetColor(clRed);
  b2.Canvas()->Rectangle(7, 6, 1, 1);
  EXPECT_EQ(Picture(b2), Picture(b));
}

TEST(Shapes, RectangleWithClearPenFillsOnePixelLessOnTheRightAndBottom) {
  TBitmap b(6, 5);
  TCanvas* c = b.Canvas();
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clRed);
  // With no pen the fill covers columns 1 to 3 and rows 1 to 2: one pixel short of what a pen
  // outline would reach on the right and bottom.
  c->Rectangle(1, 1, 5, 4);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", ".rrr..", ".rrr..", "......", "......"}));
}

// With psInsideFrame a 3-wide outline fills columns and rows 1 to 3 and 6 to 8 within the box
// 1..8, and the brush starts at 4. A centred pen instead spills to 0 and 9.
TEST(Shapes, InsideFramePenStaysInsideTheBox) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->Pen()->SetWidth(3);
  c->Pen()->SetStyle(psInsideFrame);
  c->Brush()->SetColor(clRed);
  c->Rectangle(1, 1, 9, 9);
  for (Integer i = 0; i < 10; ++i) {
    EXPECT_EQ(c->Pixels(0, i), W);
    EXPECT_EQ(c->Pixels(i, 9), W);
  }
  EXPECT_EQ(c->Pixels(1, 1), K);
  EXPECT_EQ(c->Pixels(3, 3), K);
  EXPECT_EQ(c->Pixels(4, 4), clRed);
  EXPECT_EQ(c->Pixels(8, 8), K);
  // Centred, the same pen reaches one pixel outside the box.
  TBitmap b2(10, 10);
  b2.Canvas()->Pen()->SetWidth(3);
  b2.Canvas()->Rectangle(1, 1, 9, 9);
  EXPECT_EQ(b2.Canvas()->Pixels(0, 4), K);
  EXPECT_EQ(b2.Canvas()->Pixels(9, 4), K);
}

TEST(Shapes, EllipseStaysInsideItsBoxAndTouchesEverySide) {
  TBitmap b(8, 7);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  // The box 1..6 gives an ellipse on columns and rows 1 to 5, with the brush inside the outline.
  c->Ellipse(1, 1, 6, 6);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"........", "..###...", ".#rrr#..", ".#rrr#..", ".#rrr#..",
                                                  "..###...", "........"}));
  TBitmap b2(16, 10);
  b2.Canvas()->Ellipse(2, 1, 14, 9);
  std::vector<TPoint> painted = PixelsOf(b2, K);
  Integer minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (TPoint p : painted) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  EXPECT_EQ(minX, 2);
  EXPECT_EQ(maxX, 13);
  EXPECT_EQ(minY, 1);
  EXPECT_EQ(maxY, 8);
  // Symmetric about the box's centre.
  for (TPoint p : painted) EXPECT_EQ(b2.Canvas()->Pixels(15 - p.X, 9 - p.Y), K) << p.X << "," << p.Y;
}

TEST(Shapes, RoundRectCutsItsCorners) {
  TBitmap b(12, 10);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  // The 6 by 6 corner ellipses leave the bitmap's corners white while the edge midpoints stay on
  // the outline.
  c->RoundRect(0, 0, 12, 10, 6, 6);
  EXPECT_EQ(c->Pixels(0, 0), W);
  EXPECT_EQ(c->Pixels(11, 9), W);
  EXPECT_EQ(c->Pixels(6, 0), K);
  EXPECT_EQ(c->Pixels(0, 5), K);
  EXPECT_EQ(c->Pixels(11, 5), K);
  EXPECT_EQ(c->Pixels(6, 9), K);
  EXPECT_EQ(c->Pixels(6, 5), clRed);
}

TEST(Shapes, PolygonFillsInsideItsOutline) {
  TBitmap b(12, 10);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  const TPoint tri[] = {{1, 1}, {10, 1}, {5, 8}};
  c->Polygon(tri);
  EXPECT_EQ(Picture(b),
            (std::vector<std::string>{"............", ".##########.", "..#rrrrrr#..", "..#rrrrrr#..", "...#rrrr#...",
                                      "...#rrr#....", "....#r#.....", "....#r#.....", ".....#......", "............"}));
}

// Pie, Chord and Arc go counter-clockwise from the ray through the first point to the ray through
// the second, about the centre (10,10) of the 21-pixel box. Screen y grows downward, so "up" means
// smaller y.
TEST(Shapes, ArcPieAndChordFollowTheirRaysCounterClockwise) {
  // Quarter from the ray to the right (0 degrees) to the ray upwards (90 degrees).
  TBitmap pie(21, 21);
  pie.Canvas()->Brush()->SetColor(clRed);
  pie.Canvas()->Pie(0, 0, 21, 21, 20, 10, 10, 0);
  EXPECT_EQ(pie.Canvas()->Pixels(15, 5), clRed);  // upper right: inside
  EXPECT_EQ(pie.Canvas()->Pixels(5, 5), W);
  EXPECT_EQ(pie.Canvas()->Pixels(5, 15), W);
  EXPECT_EQ(pie.Canvas()->Pixels(15, 15), W);
  EXPECT_EQ(pie.Canvas()->Pixels(15, 10), K);  // the radius to the right
  EXPECT_EQ(pie.Canvas()->Pixels(10, 5), K);   // the radius upwards

  // Swapping the rays takes the other three quarters.
  TBitmap rest(21, 21);
  rest.Canvas()->Brush()->SetColor(clRed);
  rest.Canvas()->Pie(0, 0, 21, 21, 10, 0, 20, 10);
  EXPECT_EQ(rest.Canvas()->Pixels(15, 5), W);
  EXPECT_EQ(rest.Canvas()->Pixels(5, 5), clRed);
  EXPECT_EQ(rest.Canvas()->Pixels(5, 15), clRed);
  EXPECT_EQ(rest.Canvas()->Pixels(15, 15), clRed);

  // The upper half: the chord runs along the middle row.
  TBitmap chord(21, 21);
  chord.Canvas()->Brush()->SetColor(clRed);
  // From (20,10) counter-clockwise to (0,10) passes the top, so the chord along row 10 closes the
  // upper half.
  chord.Canvas()->Chord(0, 0, 21, 21, 20, 10, 0, 10);
  EXPECT_EQ(chord.Canvas()->Pixels(10, 3), clRed);
  EXPECT_EQ(chord.Canvas()->Pixels(10, 10), K);
  EXPECT_EQ(chord.Canvas()->Pixels(10, 15), W);

  // Arc: only the curve, lower half, no fill.
  TBitmap arc(21, 21);
  arc.Canvas()->Brush()->SetColor(clRed);
  // From (0,10) counter-clockwise to (20,10) passes the bottom (10,20). Arc never uses the brush,
  // so no red appears.
  arc.Canvas()->Arc(0, 0, 21, 21, 0, 10, 20, 10);
  EXPECT_EQ(arc.Canvas()->Pixels(10, 20), K);
  EXPECT_EQ(arc.Canvas()->Pixels(10, 0), W);
  EXPECT_TRUE(PixelsOf(arc, clRed).empty());
}

// FillRect paints the brush colour directly despite pmXor; FrameRect draws its 1-pixel frame in
// the brush colour, not the pen's. The fill 1..3 by 1..2 leaves column 4 and row 3 white.
TEST(Brushes, FillRectIgnoresThePenModeAndFrameRectUsesTheBrush) {
  TBitmap b(6, 5);
  TCanvas* c = b.Canvas();
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(1, 1, 4, 3));
  c->Brush()->SetColor(clBlue);
  c->FrameRect(Rect(0, 0, 6, 5));
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"bbbbbb", "brrr.b", "brrr.b", "b....b", "bbbbbb"}));
}

// Frames one pixel across are the whole line; empty boxes without a pen paint nothing.
TEST(Brushes, ThinFramesAndEmptyBoxes) {
  struct Case {
    TRect r;
    std::vector<std::string> picture;
  };
  // A frame one pixel high or wide is painted as a solid line or block rather than two overlapping
  // edges.
  for (const Case& k :
       {Case{Rect(1, 1, 5, 2), {"......", ".####.", "......"}}, Case{Rect(1, 0, 2, 3), {".#....", ".#....", ".#...."}},
        Case{Rect(2, 1, 3, 2), {"......", "..#...", "......"}},
        Case{Rect(1, 0, 5, 2), {".####.", ".####.", "......"}}}) {
    TBitmap b(6, 3);
    b.Canvas()->Brush()->SetColor(clBlack);
    b.Canvas()->FrameRect(k.r);
    EXPECT_EQ(Picture(b), k.picture) << k.r.Left << "," << k.r.Top << "," << k.r.Right << "," << k.r.Bottom;
  }
  TBitmap b(8, 8);
  TCanvas* c = b.Canvas();
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clBlack);
  // Each of these boxes has zero width or height, and with no pen nothing at all is painted.
  c->Rectangle(5, 1, 5, 6);
  c->Ellipse(1, 3, 7, 3);
  c->RoundRect(2, 2, 2, 7, 2, 2);
  EXPECT_TRUE(PixelsOf(b, K).empty());
}

// bsCross draws lines on every multiple of 8 from the bitmap origin in the brush colour and leaves
// the pixels between them as they were.
TEST(Brushes, HatchesPaintOnlyTheirLines) {
  TBitmap b(16, 16);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clRed);
  c->Brush()->SetStyle(bsCross);
  c->FillRect(Rect(0, 0, 16, 16));
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 16; ++x)
      EXPECT_EQ(c->Pixels(x, y), (x % 8 == 0 || y % 8 == 0) ? clRed : W) << x << "," << y;
}

// Setting a colour switches a clear brush back to bsSolid, so the order of SetStyle and SetColor
// matters.
TEST(Brushes, SettingAColourMakesAClearBrushSolid) {
  TBrush brush;
  brush.SetStyle(bsClear);
  brush.SetColor(clRed);
  EXPECT_EQ(brush.Style(), bsSolid);
}

TEST(Clipping, NothingIsDrawnOutsideTheClipRectangle) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->SetClipRect(Rect(2, 3, 7, 8));
  c->Brush()->SetColor(clRed);
  c->Rectangle(0, 0, 10, 10);
  c->MoveTo(0, 0);
  c->LineTo(10, 10);
  c->TextOut(0, 0, "WWWWWWWW");
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 8;
      if (!inside) {
        // Outside the clip, Pixels reads -1 while ScanLine still shows the untouched white
        // 0xFFFFFF. Reading through the canvas is clipped too.
        EXPECT_EQ(c->Pixels(x, y), -1) << x << "," << y;
        EXPECT_EQ(b.ScanLine(y)[x], 0xFFFFFFu) << x << "," << y;
      }
    }
  EXPECT_EQ(c->ClipRect(), Rect(2, 3, 7, 8));
  c->ResetClipRect();
  // ResetClipRect restores the whole bitmap, and Pixels outside it still gives -1.
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 10, 10));
  EXPECT_EQ(c->Pixels(-1, 0), -1);
  EXPECT_EQ(c->Pixels(10, 0), -1);
}

// Clipping only cuts: every pixel inside the clip is the one the unclipped shape paints,
// also for styled pens whose pattern runs around the whole outline.
TEST(Clipping, StyledOutlinesKeepTheirPatternInsideTheClip) {
  using Draw = void (*)(TCanvas*);
  const std::pair<const char*, Draw> shapes[] = {
      {"rectangle", [](TCanvas* c) { c->Rectangle(2, 2, 42, 22); }},
      {"ellipse", [](TCanvas* c) { c->Ellipse(2, 2, 42, 22); }},
      {"round rectangle", [](TCanvas* c) { c->RoundRect(2, 2, 42, 22, 9, 7); }},
      {"arc", [](TCanvas* c) { c->Arc(2, 2, 42, 22, 40, 2, 2, 20); }},
      {"pie", [](TCanvas* c) { c->Pie(2, 2, 42, 22, 40, 2, 2, 20); }},
      {"chord", [](TCanvas* c) { c->Chord(2, 2, 42, 22, 40, 2, 2, 20); }},
  };
  // The clip is the right half, columns 22 to 43. Comparing only inside it shows the dash phase
  // runs from the start of the whole outline, not from where the clip cuts it.
  const TRect clip = Rect(22, 0, 44, 24);
  for (TPenStyle style : {psDot, psDash, psDashDot}) {
    for (const auto& [name, draw] : shapes) {
      TBitmap whole(44, 24), clipped(44, 24);
      for (TBitmap* b : {&whole, &clipped}) {
        b->Canvas()->Pen()->SetStyle(style);
        b->Canvas()->Brush()->SetStyle(bsClear);
      }
      clipped.Canvas()->SetClipRect(clip);
      draw(whole.Canvas());
      draw(clipped.Canvas());
      int differ = 0;
      for (Integer y = clip.Top; y < clip.Bottom; ++y)
        for (Integer x = clip.Left; x < clip.Right; ++x) differ += whole.ScanLine(y)[x] != clipped.ScanLine(y)[x];
      EXPECT_EQ(differ, 0) << name << ", pen style " << style;
    }
  }
}

// A canvas with no bitmap throws EInvalidGraphicOperation on drawing and reads -1, yet TextWidth
// still measures text.
TEST(Clipping, CanvasWithoutABitmapRefusesToDraw) {
  TCanvas c;
  EXPECT_THROW(c.Rectangle(0, 0, 5, 5), EInvalidGraphicOperation);
  EXPECT_THROW(c.LineTo(1, 1), EInvalidGraphicOperation);
  EXPECT_EQ(c.Pixels(0, 0), -1);
  EXPECT_GT(c.TextWidth("abc"), 0);
}

// The outline spans 2..7 by 1..6, leaving a 4 by 4 inside of 16 pixels. fsSurface fills the
// connected pixels of the given colour (white); fsBorder fills until it meets the given colour
// (black).
TEST(FloodFill, SurfaceAndBorderStopAtTheOutline) {
  for (TFillStyle style : {fsSurface, fsBorder}) {
    TBitmap b(10, 8);
    TCanvas* c = b.Canvas();
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(2, 1, 8, 7);
    c->Brush()->SetColor(clRed);
    if (style == fsSurface)
      c->FloodFill(4, 4, clWhite, fsSurface);
    else
      c->FloodFill(4, 4, clBlack, fsBorder);
    EXPECT_EQ(PixelsOf(b, clRed).size(), 4u * 4u) << style;
    EXPECT_EQ(c->Pixels(0, 0), W);
    EXPECT_EQ(c->Pixels(3, 2), clRed);
    EXPECT_EQ(c->Pixels(2, 2), K);
  }
}

TEST(FloodFill, DiagonalGapsDoNotLeakAndSeedOnOtherColourDoesNothing) {
  TBitmap b(5, 5);
  TCanvas* c = b.Canvas();
  c->MoveTo(0, 4);
  // The wall paints (0,4), (1,3), (2,2), (3,1) and (4,0). The fill spreads only to side
  // neighbours, never diagonally, so it cannot slip between wall pixels to (4,4).
  c->LineTo(5, -1);  // a diagonal wall from bottom-left to top-right
  c->Brush()->SetColor(clRed);
  c->FloodFill(0, 0, clWhite, fsSurface);
  EXPECT_EQ(c->Pixels(0, 0), clRed);
  EXPECT_EQ(c->Pixels(4, 4), W);
  c->FloodFill(0, 4, clWhite, fsSurface);  // seed on the black wall
  EXPECT_EQ(c->Pixels(4, 4), W);
}

// The cmPat modes use the destination canvas's brush, set to red, which is 0x0000FF; cmMergeCopy
// is that pattern ANDed with the source.
TEST(Copies, CopyModesCombineSourceAndDestination) {
  const uint32_t S = 0x00FF0F, D = 0x0F33F0;
  struct Case {
    TCopyMode mode;
    uint32_t want;
  };
  const Case cases[] = {
      {cmSrcCopy, S},
      {cmSrcAnd, S & D},
      {cmSrcPaint, S | D},
      {cmSrcInvert, S ^ D},
      {cmNotSrcCopy, ~S},
      {cmSrcErase, S & ~D},
      {cmNotSrcErase, ~(S | D)},
      {cmMergePaint, ~S | D},
      {cmDstInvert, ~D},
      {cmBlackness, 0},
      {cmWhiteness, 0xFFFFFF},
      {cmPatCopy, 0x0000FF},
      {cmPatInvert, 0x0000FF ^ D},
      {cmMergeCopy, 0x0000FF & S},
  };
  TBitmap src(2, 2);
  src.Canvas()->Brush()->SetColor(static_cast<TColor>(S));
  src.Canvas()->FillRect(Rect(0, 0, 2, 2));
  for (const Case& c : cases) {
    TBitmap dst(2, 2);
    dst.Canvas()->Brush()->SetColor(static_cast<TColor>(D));
    dst.Canvas()->FillRect(Rect(0, 0, 2, 2));
    dst.Canvas()->Brush()->SetColor(clRed);
    dst.Canvas()->SetCopyMode(c.mode);
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 1), static_cast<TColor>(c.want & 0xFFFFFF)) << std::hex << c.mode;
  }
}

TEST(Copies, StretchScalesByNearestPixelAndMirrorsReversedRectangles) {
  TBitmap src(2, 1);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clBlue);
  TBitmap dst(6, 3);
  // Stretching the red-blue pair to 4 by 2 doubles each pixel by nearest neighbour. The reversed
  // source rectangle 2..0 on the next line mirrors it to blue-red.
  dst.Canvas()->StretchDraw(Rect(0, 0, 4, 2), &src);
  dst.Canvas()->CopyRect(Rect(0, 2, 4, 3), src.Canvas(), Rect(2, 0, 0, 1));  // mirrored
  EXPECT_EQ(Picture(dst), (std::vector<std::string>{"rrbb..", "rrbb..", "bbrr.."}));
  // A canvas copies onto itself without smearing.
  dst.Canvas()->CopyRect(Rect(1, 0, 5, 1), dst.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(Picture(dst)[0], "rrrbb.");
}

// A bitmap drawn onto its own canvas reads every source pixel before it is overwritten.
TEST(Copies, ABitmapDrawsOntoItsOwnCanvas) {
  auto row = [](TBitmap& b) {
    std::vector<uint32_t> v;
    for (Integer x = 0; x < b.Width(); ++x) v.push_back(b.ScanLine(0)[x]);
    return v;
  };
  auto number = [](TBitmap& b) {
    for (Integer x = 0; x < 6; ++x) b.ScanLine(0)[x] = static_cast<uint32_t>(x + 1);
  };
  TBitmap shifted(6, 1), mirrored(6, 1);
  number(shifted);
  // Drawing at x=1 onto itself yields 1,1,2,3,4,5. Each destination pixel takes the source value
  // from before the copy, not one the copy has already written.
  shifted.Canvas()->Draw(1, 0, &shifted);
  EXPECT_EQ(row(shifted), (std::vector<uint32_t>{1, 1, 2, 3, 4, 5}));
  number(mirrored);
  mirrored.Canvas()->StretchDraw(Rect(6, 0, 0, 1), &mirrored);
  EXPECT_EQ(row(mirrored), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
}

TEST(Pixels, WritesIgnoreThePenModeAndKeepOnlyRGB) {
  TBitmap b(2, 2);
  b.Canvas()->Pen()->SetMode(pmXor);
  // SetPixels stores the RGB that the system colour resolves to and ignores pmXor.
  b.Canvas()->SetPixels(1, 1, clBtnFace);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), GetSysColor(COLOR_BTNFACE));
  b.Canvas()->SetPixels(5, 5, clRed);  // outside: ignored
}

TEST(Bitmaps, ResizeKeepsTheCommonPartAndFillsWhite) {
  TBitmap b(3, 2);
  b.Canvas()->SetPixels(2, 1, clRed);
  // SetSize keeps the pixels both sizes share and makes the new ones white.
  b.SetSize(4, 3);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(3, 2), W);
  b.SetWidth(2);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_THROW(b.SetSize(-1, 3), EInvalidGraphic);
  // Negative and oversized sizes throw EInvalidGraphic. ScanLine(3) on a 3-row bitmap is out of
  // range, since rows are 0 to 2.
  EXPECT_THROW(b.SetSize(70000, 3), EInvalidGraphic);
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
  b.Canvas()->Rectangle(0, 0, 5, 5);  // an empty bitmap draws nothing and does not fail
}

// Both SetPixels and FillRect pass through the format's quantisation. pf1bit turns near-white 250
// grey into black. pf8bit rounds 50, 100, 150 to 51, 102, 153. pf15bit and pf16bit differ only in
// green, 7 becoming 0 or 4.
TEST(Bitmaps, PixelFormatsLimitTheColoursHeld) {
  struct Case {
    TPixelFormat format;
    TColor in;
    TColor held;
  };
  const Case cases[] = {
      {pf1bit, clWhite, clWhite},
      {pf1bit, RGB(250, 250, 250), clBlack},
      {pf4bit, RGB(250, 10, 10), clRed},
      {pf4bit, clSilver, clSilver},
      {pf8bit, clSilver, clSilver},
      {pf8bit, RGB(50, 100, 150), RGB(51, 102, 153)},
      {pf15bit, RGB(255, 7, 128), RGB(255, 0, 132)},
      {pf16bit, RGB(255, 7, 128), RGB(255, 4, 132)},
      {pf24bit, RGB(1, 2, 3), RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    TBitmap b(2, 1);
    b.SetPixelFormat(c.format);
    b.Canvas()->SetPixels(0, 0, c.in);
    b.Canvas()->Brush()->SetColor(c.in);
    b.Canvas()->FillRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), c.held) << c.format;
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), c.held) << c.format;
  }
  // Changing the format converts what is there.
  TBitmap b(1, 1);
  // Lowering the format re-quantises existing pixels: gray becomes black in pf1bit.
  b.Canvas()->SetPixels(0, 0, clGray);
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
}

TEST(Clipping, CoordinatesNearTheIntegerLimitsStayCheap) {
  TBitmap b(40, 30);
  TCanvas* c = b.Canvas();
  // Every shape here spans about four billion pixels across a 40 by 30 bitmap, so the test only
  // finishes quickly if each call clips to the bitmap first.
  const Integer B = 2000000000;
  c->Brush()->SetColor(clRed);
  c->Pen()->SetWidth(5);
  c->Ellipse(-B, -B, B, B);
  c->RoundRect(-B, -B, B, B, B, B);
  c->Pie(-B, -B, B, B, B, 0, 0, -B);
  const TPoint tri[] = {{-B, -B}, {B, 0}, {0, B}};
  c->Polygon(tri);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psDot);
  c->Arc(-B, -B, B, B, B, 0, 0, -B);
  c->Ellipse(-B, 0, B, 20);
  c->StretchDraw(Rect(-B, -B, B, B), &b);
  c->TextOut(B, B, "far away");
  c->TextOut(-B, 0, "far away");
  // TextOut leaves the pen after the text, at x + TextWidth on the same y, even far outside the
  // bitmap.
  EXPECT_EQ(c->PenPos(), (TPoint{-B + c->TextWidth("far away"), 0}));
  c->Brush()->SetColor(clBlue);
  // This fill covers the whole bitmap, so the final check does not depend on what the earlier
  // shapes drew.
  c->FillRect(Rect(-B, -B, B, B));
  EXPECT_EQ(c->Pixels(39, 29), clBlue);
}

TEST(Clipping, HugePensCoverTheBitmapAndStayCheap) {
  // A pen a million or INT_MAX pixels wide covers all 6 by 5 = 30 pixels, so shapes and lines
  // alike turn the whole bitmap the pen colour.
  for (Integer width : {1000000, INT_MAX}) {
    TBitmap b(6, 5);
    TCanvas* c = b.Canvas();
    c->Pen()->SetWidth(width);
    c->Brush()->SetColor(clRed);
    c->Rectangle(1, 1, 4, 4);
    EXPECT_EQ(PixelsOf(b, K).size(), 30u) << width;
    c->Pen()->SetColor(clBlue);
    c->RoundRect(1, 1, 4, 4, 2, 2);
    c->MoveTo(0, 0);
    c->LineTo(3, 3);
    EXPECT_EQ(PixelsOf(b, clBlue).size(), 30u) << width;
  }
}
