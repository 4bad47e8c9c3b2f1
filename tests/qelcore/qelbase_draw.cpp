/*
 * Tests the Qel_qelbase drawing helpers by painting on small bitmaps and on the printer canvas,
 * then comparing pixels with expected pictures. The Around helper turns a square of pixels into
 * rows of '#' and '.', so a shape can be written as a literal picture. The printer is shared
 * state, so every printer test runs between StartPrinting and StopPrinting. Marks are chosen by
 * number, and the tests sort them into screen patterns, filled or hollow shapes, text marks and
 * marks with their own printer form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

using namespace plat;
using namespace Qel_qelbase;

namespace {

// W is the colour of a fresh TBitmap: the frame tests expect it wherever nothing was drawn.
constexpr TColor W = clWhite;
// Five distinct colours, so a result pixel shows which DrawFrame colour argument painted it.
constexpr TColor C1 = 0x000011, C2 = 0x000022, C3 = 0x000033, C4 = 0x000044, C5 = 0x000055;

// The pixels around (cx, cy) within radius r as rows of '#' (not background) and '.'.
std::vector<std::string> Around(TCanvas* c, Integer cx, Integer cy, Integer r, TColor background = W) {
  // The result is a (2r+1)-wide square read top to bottom. For example, r = 3 gives seven strings
  // of seven characters, with the centre pixel at index 3 of row 3.
  std::vector<std::string> rows;
  for (Integer y = cy - r; y <= cy + r; ++y) {
    std::string row;
    // A pixel off the canvas reads as -1 (see the margin test), which is not the background, so it
    // shows as '#'.
    for (Integer x = cx - r; x <= cx + r; ++x) row += c->Pixels(x, y) == background ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

// Starts a small printer document (1 x 1 inch at 60 dots per inch).
void StartPrinting() {
  // At 60 dots per inch the page is 60 x 60 pixels, which holds the 30 x 30 regions that the mark
  // tests clear.
  Printer()->SetPixelsPerInch(60);
  Printer()->SetPaperSize(254, 254);
  Printer()->BeginDoc();
}

// Ends the document and sets 300 pixels per inch and 2100 x 2970 paper, so later tests do not
// inherit the small page.
void StopPrinting() {
  Printer()->EndDoc();
  Printer()->SetPixelsPerInch(300);
  Printer()->SetPaperSize(2100, 2970);
}

}  // namespace

// Both corners are inclusive, so (0,0)-(4,2) gives a top row five pixels wide and three rows in
// all. Around at (3,3) with radius 3 covers exactly the 7 x 7 bitmap, so row 0 of the picture is y
// = 0.
TEST(DrawRectangle, OutlinesTheBlockWithBothEndsIncluded) {
  TBitmap b(7, 7);
  DrawRectangle(b.Canvas(), 0, 0, 4, 2);
  EXPECT_EQ(Around(b.Canvas(), 3, 3, 3),
            (std::vector<std::string>{"#####..", "#...#..", "#####..", ".......", ".......", ".......", "......."}));
}

TEST(DrawFrame, LoweredBevelPaintsTheFourRunsInTheirColours) {
  TBitmap b(30, 30);
  TCanvas* c = b.Canvas();
  // The ring at 10..20 is the outer bevel and the ring at 11..19 the inner one. The scan runs from
  // 9 to 21, so the pixels just outside must stay white.
  DrawFrame(c, fsLowered, 10, 10, 20, 20, C1, C2, C3, C4, C5);
  for (Integer y = 9; y <= 21; ++y)
    for (Integer x = 9; x <= 21; ++x) {
      // The else-if order gives the top and bottom rows the corners. For example, (20,10) expects
      // C3 from the top run, not C1 from the right run.
      TColor want = W;
      if (y == 10 && x >= 10 && x <= 20)
        want = C3;
      else if (x == 10 && y >= 11 && y <= 19)
        want = C3;
      else if (x == 20 && y >= 11 && y <= 19)
        want = C1;
      else if (y == 20 && x >= 10 && x <= 20)
        want = C1;
      else if (y == 11 && x >= 11 && x <= 19)
        want = C4;
      else if (x == 11 && y >= 12 && y <= 18)
        want = C4;
      else if (x == 19 && y >= 12 && y <= 18)
        want = C2;
      else if (y == 19 && x >= 11 && x <= 19)
        want = C2;
      EXPECT_EQ(c->Pixels(x, y), want) << x << "," << y;
    }
  // The pen is left in C2, the colour of the inner bottom and right runs.
  EXPECT_EQ(c->Pen()->Color(), C2);
}

TEST(DrawFrame, EachStyleTakesItsColours) {
  struct Case {
    TFrameStyle style;
    TColor outerTop, outerBottom, innerTop, innerBottom;
  };
  // Column 5 on rows 1, 10, 2 and 9 samples the outer top, outer bottom, inner top and inner
  // bottom runs. Embossed and engraved use only C1 and C3, swapped between the two rings.
  const Case cases[] = {
      {fsLowered, C3, C1, C4, C2},
      {fsRaised, C1, C4, C2, C3},
      {fsEmbossed, C1, C3, C3, C1},
      {fsEngraved, C3, C1, C1, C3},
  };
  for (const Case& k : cases) {
    TBitmap b(12, 12);
    TCanvas* c = b.Canvas();
    DrawFrame(c, k.style, 1, 1, 10, 10, C1, C2, C3, C4, C5);
    EXPECT_EQ(c->Pixels(5, 1), k.outerTop) << k.style;
    EXPECT_EQ(c->Pixels(5, 10), k.outerBottom) << k.style;
    EXPECT_EQ(c->Pixels(5, 2), k.innerTop) << k.style;
    EXPECT_EQ(c->Pixels(5, 9), k.innerBottom) << k.style;
  }
  TBitmap b(12, 12);
  // fsSimple draws a single ring in C5 and leaves the inside, such as (2,2), white.
  DrawFrame(b.Canvas(), fsSimple, 1, 1, 10, 10, C1, C2, C3, C4, C5);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), C5);
  EXPECT_EQ(b.Canvas()->Pixels(10, 10), C5);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), W);
}

TEST(DrawFrame, NoneAndValuesOutsideTheTypeDrawNothing) {
  // 6 and 7 have no member but lie within the enumeration's range of values.
  for (int style : {0, 6, 7}) {
    TBitmap b(12, 12);
    DrawFrame(b.Canvas(), static_cast<TFrameStyle>(style), 1, 1, 10, 10, C1, C2, C3, C4, C5);
    // Each result is compared with an untouched 12 x 12 bitmap, so any pixel drawn fails that
    // style.
    EXPECT_EQ(Around(b.Canvas(), 6, 6, 5), Around(TBitmap(12, 12).Canvas(), 6, 6, 5)) << style;
  }
}

TEST(Marks, ScreenPatternsAndSinglePixel) {
  TBitmap b(40, 12);
  TCanvas* c = b.Canvas();
  // Marks sit ten pixels apart, so their 7 x 7 windows never overlap. Mark 0 is a single pixel, 3
  // a plus with arms of three, 5 a diagonal cross of two, and 18 a checkerboard across the whole
  // window.
  DrawMarkOnCanvas(c, 0, 5, 5);
  DrawMarkOnCanvas(c, 3, 15, 5);
  DrawMarkOnCanvas(c, 5, 25, 5);
  DrawMarkOnCanvas(c, 18, 35, 5);
  EXPECT_EQ(Around(c, 5, 5, 3),
            (std::vector<std::string>{".......", ".......", ".......", "...#...", ".......", ".......", "......."}));
  EXPECT_EQ(Around(c, 15, 5, 3),
            (std::vector<std::string>{"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}));
  EXPECT_EQ(Around(c, 25, 5, 3),
            (std::vector<std::string>{".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}));
  EXPECT_EQ(Around(c, 35, 5, 3),
            (std::vector<std::string>{"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"}));
}

TEST(Marks, ShapesAreFilledOrHollowAndTheBrushColourIsRestored) {
  struct Case {
    uint8_t mark;
    bool centreInk;
  };
  const Case cases[] = {{8, true},  {11, false}, {15, true}, {17, false}, {24, true}, {27, false},
                        {30, true}, {32, false}, {34, true}, {33, false}, {43, true}, {42, false}};
  for (const Case& k : cases) {
    TBitmap b(15, 15);
    TCanvas* c = b.Canvas();
    // The pen is red and the brush blue. A filled shape must show red inside, and no pixel may
    // ever be blue, so the brush colour never reaches the canvas.
    c->Pen()->SetColor(clRed);
    c->Brush()->SetColor(clBlue);
    DrawMarkOnCanvas(c, k.mark, 7, 7);
    // The downward triangles' insides lie below the centre row, which is their top edge.
    const Integer cy = (k.mark == 30 || k.mark == 32) ? 8 : k.mark == 34 ? 6 : 7;
    EXPECT_EQ(c->Pixels(7, cy) == clRed, k.centreInk) << int(k.mark);
    // After each mark the brush must again be blue and solid.
    EXPECT_EQ(c->Brush()->Color(), clBlue) << int(k.mark);
    EXPECT_EQ(c->Brush()->Style(), bsSolid) << int(k.mark);
    for (Integer y = 0; y < 15; ++y)
      for (Integer x = 0; x < 15; ++x) EXPECT_NE(c->Pixels(x, y), clBlue) << int(k.mark);
  }
}

TEST(Marks, LinesAndOutlinesFollowTheirMoves) {
  TBitmap b(40, 14);
  TCanvas* c = b.Canvas();
  DrawMarkOnCanvas(c, 12, 5, 5);   // square outline, a = 3
  DrawMarkOnCanvas(c, 13, 15, 5);  // diamond with centre
  DrawMarkOnCanvas(c, 37, 25, 9);  // inverted T
  EXPECT_EQ(Around(c, 5, 5, 3),
            (std::vector<std::string>{"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}));
  EXPECT_EQ(Around(c, 15, 5, 3),
            (std::vector<std::string>{"...#...", "..#.#..", ".#...#.", "#..#..#", ".#...#.", "..#.#..", "...#..."}));
  // The inverted T at (25,9) has a base from x = 22 to 28, with 29 left white. Its stem rises to
  // row 2, with row 1 left white: arms of three and a stem seven pixels high.
  EXPECT_EQ(c->Pixels(22, 9), clBlack);
  EXPECT_EQ(c->Pixels(28, 9), clBlack);
  EXPECT_EQ(c->Pixels(29, 9), W);
  EXPECT_EQ(c->Pixels(25, 2), clBlack);
  EXPECT_EQ(c->Pixels(25, 1), W);
}

TEST(Marks, CharactersAreCentredTextInThePenColour) {
  struct Case {
    uint8_t mark;
    const char* text;
  };
  for (const Case& k : {Case{203, "3"}, Case{65, "A"}, Case{200, "0"}, Case{120, "x"}}) {
    TBitmap marked(30, 30), expected(30, 30);
    marked.Canvas()->Pen()->SetColor(clRed);
    DrawMarkOnCanvas(marked.Canvas(), k.mark, 15, 15);
    TCanvas* e = expected.Canvas();
    // The expected picture draws the same text in a red font with a clear brush. It is offset by
    // half its width and height so that it centres on (15,15), the point the mark was given.
    e->Font()->SetColor(clRed);
    e->Brush()->SetStyle(bsClear);
    e->TextOut(15 - e->TextWidth(k.text) / 2, 15 - e->TextHeight(k.text) / 2, k.text);
    EXPECT_EQ(Around(marked.Canvas(), 15, 15, 14), Around(e, 15, 15, 14)) << int(k.mark);
    // The mark leaves the canvas with the font in the pen colour and a clear brush.
    EXPECT_EQ(marked.Canvas()->Font()->Color(), clRed);
    EXPECT_EQ(marked.Canvas()->Brush()->Style(), bsClear);
  }
}

TEST(Marks, SomeMarksHaveAPrinterForm) {
  StartPrinting();
  TCanvas* p = Printer()->Canvas();
  for (uint8_t mark = 1; mark <= 51; ++mark) {
    // The 30 x 30 corner is cleared to white and the pen reset to black before each mark, so
    // earlier marks and colours do not leak into the comparison.
    p->Brush()->SetColor(clWhite);
    p->FillRect(Rect(0, 0, 30, 30));
    p->Pen()->SetColor(clBlack);
    DrawMarkOnCanvas(p, mark, 15, 15);
    TBitmap screen(30, 30);
    DrawMarkOnCanvas(screen.Canvas(), mark, 15, 15);
    const bool differs = Around(p, 15, 15, 8) != Around(screen.Canvas(), 15, 15, 8);
    // Only marks 1 to 6, 18 and 25 may look different on the printer. Every other mark must match
    // its screen form pixel for pixel within radius 8.
    const bool printerForm = mark <= 6 || mark == 18 || mark == 25;
    EXPECT_EQ(differs, printerForm) << int(mark);
  }
  // The printer's cross of mark 2 reaches three pixels to the left, up, and (end points left
  // out) two to the right and down.
  p->FillRect(Rect(0, 0, 30, 30));
  DrawMarkOnCanvas(p, 2, 15, 15);
  EXPECT_EQ(Around(p, 15, 15, 3),
            (std::vector<std::string>{"...#...", "...#...", "...#...", "######.", "...#...", "...#...", "......."}));
  StopPrinting();
}

TEST(CreateMarkAsBitmap, MarginIsClampedAndTheMarkCentred) {
  struct Case {
    int32_t margin;
    Integer size;
  };
  for (const Case& k : {Case{-5, 7}, Case{0, 7}, Case{2, 11}, Case{300, 517}}) {
    // Mark 9 is a filled 7 x 7 square in the first colour, and the margin is painted in the
    // second. The size is 7 + 2 x margin: -5 counts as 0 and gives 7, 2 gives 11, and 300 gives
    // 517, so the margin is capped at 255.
    std::unique_ptr<TBitmap> b = CreateMarkAsBitmap(9, clRed, clYellow, k.margin);
    ASSERT_EQ(b->Width(), k.size) << k.margin;
    ASSERT_EQ(b->Height(), k.size);
    const Integer mid = k.size / 2;
    // The 7 x 7 square fills the middle; only a margin shows the background.
    EXPECT_EQ(b->Canvas()->Pixels(mid - 3, mid - 3), clRed);
    EXPECT_EQ(b->Canvas()->Pixels(mid + 3, mid + 3), clRed);
    EXPECT_EQ(b->Canvas()->Pixels(0, 0), k.size > 7 ? clYellow : clRed);
    // With no margin, mid - 4 is -1, which lies off the bitmap, where Pixels reads -1.
    EXPECT_EQ(b->Canvas()->Pixels(mid - 4, mid), k.size > 7 ? clYellow : -1);
  }
}

TEST(Fonts, SizeScaledKeepsTheScreenHeightOnAPrinter) {
  TBitmap b(1, 1);
  SetCanvasFontSizeScaled(b.Canvas(), 12);
  // On a screen canvas, 12 points become a height of -16: 12 x 96 / 72.
  EXPECT_EQ(b.Canvas()->Font()->Height(), -16);
  StartPrinting();
  TFont* f = Printer()->Canvas()->Font();
  EXPECT_EQ(f->PixelsPerInch(), 60);
  SetCanvasFontSizeScaled(Printer()->Canvas(), 12);
  // On the 60 ppi printer the height is still -16, not the 10 that 12 points at 60 ppi would give,
  // and the font's PixelsPerInch is left at 60.
  EXPECT_EQ(f->Height(), -16);
  EXPECT_EQ(f->PixelsPerInch(), 60);
  StopPrinting();
}

TEST(Fonts, TrueTypeTestNeedsAnInstalledFont) {
  EXPECT_TRUE(FontIsTrueType("DejaVu Sans"));
  EXPECT_TRUE(FontIsTrueType("arial"));
  // The lower-case "arial" is accepted. An unknown face throws EQELError rather than returning
  // false.
  EXPECT_THROW(FontIsTrueType("No Such Face"), EQELError);
}

TEST(PrintBitmap, CopiesTheBitmapOntoThePageWithThePlainCopyMode) {
  TBitmap bmp(3, 2);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(Rect(0, 0, 3, 2));
  // Without an open printer document, PrintBitmap throws.
  EXPECT_THROW(PrintBitmap(&bmp, 0, 0), EInvalidGraphicOperation);
  StartPrinting();
  Printer()->Canvas()->SetCopyMode(cmSrcAnd);
  PrintBitmap(&bmp, 10, 20);
  TCanvas* page = Printer()->Pages(0)->Canvas();
  // The 3 x 2 bitmap covers (10,20)-(12,21) of page 0, and the pixels just right of it and just
  // below it stay white.
  EXPECT_EQ(page->Pixels(10, 20), clRed);
  EXPECT_EQ(page->Pixels(12, 21), clRed);
  EXPECT_EQ(page->Pixels(13, 21), W);
  EXPECT_EQ(page->Pixels(12, 22), W);
  // The canvas copy mode the caller set is still cmSrcAnd after printing.
  EXPECT_EQ(Printer()->Canvas()->CopyMode(), cmSrcAnd);
  // Far off the page: nothing drawn, and no corner computed past the Integer range.
  PrintBitmap(&bmp, INT32_MAX - 1, INT32_MAX - 1);
  EXPECT_EQ(page->Pixels(page->Bitmap()->Width() - 1, page->Bitmap()->Height() - 1), W);
  // cmSrcCopy is set again before the document ends, so later printer tests start with that mode.
  Printer()->Canvas()->SetCopyMode(cmSrcCopy);
  StopPrinting();
}
