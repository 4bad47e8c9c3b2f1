/*
 * Draws frames, rectangle outlines and 52 numbered shape marks, or characters, on a canvas, and
 * also scales font sizes, tests for TrueType fonts and prints bitmaps. DrawMarkOnCanvas sends
 * marks 0 to 51 to DrawShapeMark, which looks up each mark's family in MarkFamilies and calls the
 * family's routine. Some of those routines draw a 7 x 7 pixel pattern on the screen and lines on
 * the printer's canvas. Filled shapes take the pen colour into the brush, and DrawMarkOnCanvas
 * restores the brush colour afterwards. CreateMarkAsBitmap paints a background and draws one mark
 * at the bitmap's centre.
 */
#include "qelcore/Qel_qelbase/Qel_qelbase_draw.h"

#include <algorithm>
#include <array>
#include <iterator>

using namespace plat;

namespace Qel_qelbase {

namespace {

// The 7 x 7 screen patterns: one byte per row from the top, bit 6 the leftmost pixel.
using Pattern = std::array<uint8_t, 7>;
constexpr Pattern Pattern1 = {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00};
constexpr Pattern Pattern2 = {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00};
constexpr Pattern Pattern3 = {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08};
constexpr Pattern Pattern4 = {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00};
constexpr Pattern Pattern5 = {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00};
constexpr Pattern Pattern6 = {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41};
constexpr Pattern Pattern18 = {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55};

// Row 0 and column 0 land at (x - 3, y - 3), which centres the 7 x 7 grid on (x, y). Only set bits
// paint pixels, so clear bits leave the canvas as it was.
void DrawPattern(TCanvas* c, const Pattern& p, int32_t x, int32_t y) {
  const TColor color = c->Pen()->Color();
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col)
      if ((p[static_cast<size_t>(row)] >> (6 - col)) & 1) c->SetPixels(x - 3 + col, y - 3 + row, color);
}

void Line(TCanvas* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// Solid shapes are filled in the pen colour, so outline and fill match. DrawMarkOnCanvas puts the
// brush colour back afterwards.
void Filled(TCanvas* c) { c->Brush()->SetColor(c->Pen()->Color()); }

// Runs Draw with a clear brush, then makes the brush solid.
template <typename F>
void Hollow(TCanvas* c, F draw) {
  // The brush is left solid afterwards, whatever style it had before.
  c->Brush()->SetStyle(bsClear);
  draw();
  c->Brush()->SetStyle(bsSolid);
}

void Poly(TCanvas* c, std::initializer_list<TPoint> pts) {
  // The span points into the initializer list, which lives only until the call returns.
  c->Polygon(std::span<const TPoint>(pts.begin(), pts.size()));
}

void DiamondOutline(TCanvas* c, int32_t x, int32_t y) {
  c->MoveTo(x - 3, y);
  c->LineTo(x, y + 3);
  c->LineTo(x + 3, y);
  c->LineTo(x, y - 3);
  c->LineTo(x - 3, y);
}

// Both arms run from -4 to +5 around the centre, used by marks 49 to 51.
void CrossOf49(TCanvas* c, int32_t x, int32_t y) {
  Line(c, x - 4, y, x + 5, y);
  Line(c, x, y - 4, x, y + 5);
}

// Marks 1 to 6: an upright cross (1 to 3) or a diagonal one (4 to 6); on the screen from
// patterns, on the printer as lines.
void DrawCrossMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y, bool printer) {
  switch (mark) {
    case 1:
    case 2:
    case 3: {
      // On the printer the arm length is mark + 1: mark 1 gives arms of 2 pixels and mark 3 gives
      // arms of 4.
      const int32_t a = mark + 1;
      if (printer) {
        Line(c, x - a, y, x + a, y);
        Line(c, x, y - a, x, y + a);
      } else {
        DrawPattern(c, mark == 1 ? Pattern1 : mark == 2 ? Pattern2 : Pattern3, x, y);
      }
      break;
    }
    case 4:
    case 5:
    case 6: {
      // The diagonal half-width is mark - 2, from 2 for mark 4 to 4 for mark 6.
      const int32_t a = mark - 2;
      if (printer) {
        Line(c, x - a, y - a, x + a, y + a);
        Line(c, x - a, y + a, x + a, y - a);
      } else {
        DrawPattern(c, mark == 4 ? Pattern4 : mark == 5 ? Pattern5 : Pattern6, x, y);
      }
      break;
    }
    default:
      break;
  }
}

// Marks 7 to 12: a filled square (7 to 9) or an outlined one (10 to 12).
void DrawSquareMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y) {
  switch (mark) {
    case 7:
    case 8:
    case 9: {
      const int32_t a = mark - 6;
      Filled(c);
      // The half-width a is 1 to 3. The far sides get + 1, as CreateMarkAsBitmap does for its
      // full-size fill, so the square stays centred on (x, y).
      c->Rectangle(x - a, y - a, x + a + 1, y + a + 1);
      break;
    }
    case 10:
    case 11:
    case 12: {
      // The half-width is 1 to 3. The path closes on its starting corner.
      const int32_t a = mark - 9;
      c->MoveTo(x - a, y - a);
      c->LineTo(x - a, y + a);
      c->LineTo(x + a, y + a);
      c->LineTo(x + a, y - a);
      c->LineTo(x - a, y - a);
      break;
    }
    default:
      break;
  }
}

// Marks 13 to 15 and 19: diamonds, outlined (19, with its centre: 13) or filled.
void DrawDiamondMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y) {
  switch (mark) {
    case 13:
      DiamondOutline(c, x, y);
      // Mark 13 adds the centre pixel that mark 19 leaves out.
      c->SetPixels(x, y, c->Pen()->Color());
      break;
    case 14:
    case 15: {
      // Filled diamonds 14 and 15 have half-widths 2 and 3.
      const int32_t a = mark - 12;
      Filled(c);
      Poly(c, {{x - a, y}, {x, y + a}, {x + a, y}, {x, y - a}});
      break;
    }
    case 19:
      DiamondOutline(c, x, y);
      break;
    default:
      break;
  }
}

// Marks 16, 17, 24 and 26 to 28: circles, outlined or filled.
void DrawCircleMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y) {
  switch (mark) {
    case 16:
      // Marks 27 and 28 use bounds that end at + 2 rather than + 3, so they differ in size from
      // marks 16 and 26.
      Hollow(c, [&] { c->Ellipse(x - 2, y - 2, x + 3, y + 3); });
      break;
    case 17:
      Hollow(c, [&] { c->Ellipse(x - 3, y - 3, x + 4, y + 4); });
      break;
    case 24:
      Filled(c);
      c->Ellipse(x - 3, y - 3, x + 4, y + 4);
      break;
    case 26:
      Filled(c);
      c->Ellipse(x - 2, y - 2, x + 3, y + 3);
      break;
    case 27:
      Hollow(c, [&] { c->Ellipse(x - 2, y - 2, x + 2, y + 2); });
      break;
    case 28:
      Filled(c);
      c->Ellipse(x - 2, y - 2, x + 2, y + 2);
      break;
    default:
      break;
  }
}

// Mark 18: a checkered square (a pattern on the screen, dots on the printer).
void DrawCheckeredMark(TCanvas* c, int32_t x, int32_t y, bool printer) {
  // On the printer the dots fall where both offsets, from -3 to 3, have the same parity: 4 x 4 + 3
  // x 3 = 25 positions.
  if (!printer) {
    DrawPattern(c, Pattern18, x, y);
    return;
  }
  // Lines of no length: a 1-pixel pen leaves them out, a wider pen shows its dot.
  for (int32_t i = 1; i <= 7; ++i)
    for (int32_t j = 1; j <= 7; ++j)
      if (i % 2 == j % 2) Line(c, x + i - 4, y + j - 4, x + i - 4, y + j - 4);
}

// Marks 20 to 23, 25, 37 and 38: marks of strokes (chevrons, a thick cross, T and H).
void DrawStrokeMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y, bool printer) {
  switch (mark) {
    case 20:
    case 21: {
      // The arms of marks 20 and 21, 3 and 4 pixels long, run from the centre towards larger y.
      const int32_t a = mark - 17;
      Line(c, x, y, x - a, y + a);
      Line(c, x, y, x + a, y + a);
      break;
    }
    case 22:
    case 23: {
      // The arms of marks 22 and 23, 3 and 4 pixels long, run towards smaller y.
      const int32_t a = mark - 19;
      Line(c, x, y, x - a, y - a);
      Line(c, x, y, x + a, y - a);
      break;
    }
    case 25: {
      // Three parallel diagonals each way. On the printer the far ends are one pixel shorter (3
      // and 2 instead of 4 and 3).
      const int32_t a = printer ? 3 : 4, b = printer ? 2 : 3;
      Line(c, x - 3, y - 3, x + a, y + a);
      Line(c, x - 3, y - 2, x + b, y + a);
      Line(c, x - 2, y - 3, x + a, y + b);
      Line(c, x - 3, y + 3, x + a, y - a);
      Line(c, x - 3, y + 2, x + b, y - a);
      Line(c, x - 2, y + 3, x + a, y - b);
      break;
    }
    case 37:
      Line(c, x - 3, y, x + 4, y);
      // The stem rises 8 pixels above the bar, so this mark sits above its centre.
      Line(c, x, y, x, y - 8);
      break;
    case 38:
      Line(c, x - 3, y - 2, x + 4, y - 2);
      Line(c, x - 3, y + 2, x + 4, y + 2);
      Line(c, x, y - 2, x, y + 2);
      break;
    default:
      break;
  }
}

// Marks 29 to 36 and 40 to 47: triangles pointing down, up, left and right, outlined or
// filled.
void DrawTriangleMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y) {
  switch (mark) {
    case 29:
    case 30: {
      // The half-widths are 2 and 3, and the third point lies at y + a.
      const int32_t a = mark - 27;
      Filled(c);
      Poly(c, {{x - a, y}, {x, y + a}, {x + a, y}});
      break;
    }
    case 31:
    case 32: {
      const int32_t a = mark - 29;
      Hollow(c, [&] { Poly(c, {{x - a, y}, {x, y + a}, {x + a, y}}); });
      break;
    }
    case 33:
      Hollow(c, [&] { Poly(c, {{x - 4, y - 3}, {x, y + 4}, {x + 4, y - 3}}); });
      break;
    case 34:
      Filled(c);
      Poly(c, {{x - 4, y - 3}, {x, y + 4}, {x + 4, y - 3}});
      break;
    case 35:
      Hollow(c, [&] { Poly(c, {{x - 4, y + 3}, {x, y - 4}, {x + 4, y + 3}}); });
      break;
    case 36:
      Filled(c);
      Poly(c, {{x - 4, y + 3}, {x, y - 4}, {x + 4, y + 3}});
      break;
    case 40:
    case 41:
    case 42:
    case 43: {
      // Marks 40 and 41 use the small size (3, 2) and marks 42 and 43 the large one (4, 3). The
      // tip is at x - b.
      const int32_t a = mark <= 41 ? 3 : 4, b = mark <= 41 ? 2 : 3;
      auto shape = [&] { Poly(c, {{x + a, y - b}, {x - b, y}, {x + a, y + b}}); };
      // Even marks are outlined and odd marks are filled; the same rule applies to 44 to 47.
      if (mark % 2 == 0) {
        Hollow(c, shape);
      } else {
        Filled(c);
        shape();
      }
      break;
    }
    case 44:
    case 45:
    case 46:
    case 47: {
      const int32_t a = mark <= 45 ? 3 : 4, b = mark <= 45 ? 2 : 3;
      auto shape = [&] { Poly(c, {{x - a, y - b}, {x + b, y}, {x - a, y + b}}); };
      if (mark % 2 == 0) {
        Hollow(c, shape);
      } else {
        Filled(c);
        shape();
      }
      break;
    }
    default:
      break;
  }
}

// Marks 39 and 48 to 51: a circle or a square with a cross, and crosses with bars.
void DrawCrossedMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y) {
  switch (mark) {
    case 39:
      Hollow(c, [&] { c->Ellipse(x - 3, y - 3, x + 4, y + 4); });
      Line(c, x - 3, y, x + 4, y);
      Line(c, x, y - 3, x, y + 4);
      break;
    case 48:
      Hollow(c, [&] { c->Rectangle(x - 3, y - 3, x + 4, y + 4); });
      Line(c, x - 3, y, x + 4, y);
      Line(c, x, y - 3, x, y + 4);
      break;
    case 49:
      Hollow(c, [&] { c->Rectangle(x - 2, y - 2, x + 3, y + 3); });
      CrossOf49(c, x, y);
      break;
    case 50:
      // These two marks only make the brush solid; their lines do not use it.
      c->Brush()->SetStyle(bsSolid);
      CrossOf49(c, x, y);
      Line(c, x - 3, y - 3, x + 4, y + 4);
      Line(c, x - 3, y + 3, x + 4, y - 4);
      break;
    case 51:
      c->Brush()->SetStyle(bsSolid);
      CrossOf49(c, x, y);
      Line(c, x - 1, y - 3, x + 2, y - 3);
      Line(c, x - 1, y + 3, x + 2, y + 3);
      Line(c, x - 3, y - 1, x - 3, y + 2);
      Line(c, x + 3, y - 1, x + 3, y + 2);
      break;
    default:
      break;
  }
}

// The groups that DrawShapeMark sends marks to. Each has its own routine below, except the
// single-pixel Dot.
enum class TMarkFamily : uint8_t { Dot, Cross, Square, Diamond, Circle, Checkered, Stroke, Triangle, Crossed };

// The family of each of the marks 0 to 51.
constexpr TMarkFamily MarkFamilies[52] = {
    TMarkFamily::Dot,                                                                             // 0
    TMarkFamily::Cross,    TMarkFamily::Cross,    TMarkFamily::Cross,     TMarkFamily::Cross,     // 1-4
    TMarkFamily::Cross,    TMarkFamily::Cross,                                                    // 5-6
    TMarkFamily::Square,   TMarkFamily::Square,   TMarkFamily::Square,    TMarkFamily::Square,    // 7-10
    TMarkFamily::Square,   TMarkFamily::Square,                                                   // 11-12
    TMarkFamily::Diamond,  TMarkFamily::Diamond,  TMarkFamily::Diamond,                           // 13-15
    TMarkFamily::Circle,   TMarkFamily::Circle,   TMarkFamily::Checkered, TMarkFamily::Diamond,   // 16-19
    TMarkFamily::Stroke,   TMarkFamily::Stroke,   TMarkFamily::Stroke,    TMarkFamily::Stroke,    // 20-23
    TMarkFamily::Circle,   TMarkFamily::Stroke,   TMarkFamily::Circle,    TMarkFamily::Circle,    // 24-27
    TMarkFamily::Circle,   TMarkFamily::Triangle, TMarkFamily::Triangle,  TMarkFamily::Triangle,  // 28-31
    TMarkFamily::Triangle, TMarkFamily::Triangle, TMarkFamily::Triangle,  TMarkFamily::Triangle,  // 32-35
    TMarkFamily::Triangle, TMarkFamily::Stroke,   TMarkFamily::Stroke,    TMarkFamily::Crossed,   // 36-39
    TMarkFamily::Triangle, TMarkFamily::Triangle, TMarkFamily::Triangle,  TMarkFamily::Triangle,  // 40-43
    TMarkFamily::Triangle, TMarkFamily::Triangle, TMarkFamily::Triangle,  TMarkFamily::Triangle,  // 44-47
    TMarkFamily::Crossed,  TMarkFamily::Crossed,  TMarkFamily::Crossed,   TMarkFamily::Crossed,   // 48-51
};

void DrawShapeMark(TCanvas* c, uint8_t mark, int32_t x, int32_t y, bool printer) {
  // Only marks 0 to 51 have an entry; any higher mark draws nothing here.
  if (mark >= std::size(MarkFamilies)) return;
  switch (MarkFamilies[mark]) {
    case TMarkFamily::Dot:
      c->SetPixels(x, y, c->Pen()->Color());
      break;
    case TMarkFamily::Cross:
      DrawCrossMark(c, mark, x, y, printer);
      break;
    case TMarkFamily::Square:
      DrawSquareMark(c, mark, x, y);
      break;
    case TMarkFamily::Diamond:
      DrawDiamondMark(c, mark, x, y);
      break;
    case TMarkFamily::Circle:
      DrawCircleMark(c, mark, x, y);
      break;
    case TMarkFamily::Checkered:
      DrawCheckeredMark(c, x, y, printer);
      break;
    case TMarkFamily::Stroke:
      DrawStrokeMark(c, mark, x, y, printer);
      break;
    case TMarkFamily::Triangle:
      DrawTriangleMark(c, mark, x, y);
      break;
    case TMarkFamily::Crossed:
      DrawCrossedMark(c, mark, x, y);
      break;
  }
}

}  // namespace

void SetCanvasFontSizeScaled(TCanvas* Canvas, int32_t Size) {
  TFont* font = Canvas->Font();
  const int32_t screen = Screen()->PixelsPerInch();
  // When the font already uses the screen's resolution, the size can be set directly.
  if (font->PixelsPerInch() == screen) {
    font->SetSize(Size);
    return;
  }
  const int32_t own = font->PixelsPerInch();
  // The screen's resolution is in effect while Size is converted to a pixel height, and the font's
  // own value is put back afterwards. For example, Size 10 at 96 per inch gives -round(13.33) =
  // -13 pixels.
  font->SetPixelsPerInch(screen);
  font->SetSize(Size);
  font->SetPixelsPerInch(own);
}

bool FontIsTrueType(const std::string& FontName) {
  // The installed-font check comes first, so an unknown name is reported as an error instead of
  // measuring a substituted font.
  if (Screen()->Fonts()->IndexOf(FontName) < 0)
    throw EQELError("FontIsTrueType: font " + FontName + " is not installed");
  TCanvas probe;
  probe.Font()->SetName(FontName);
  TTextMetric tm;
  probe.GetTextMetrics(tm);
  // The font counts as TrueType when the text metric's pitch-and-family field has the
  // TMPF_TRUETYPE bit.
  return (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

void PrintBitmap(TBitmap* Bitmap, int32_t x, int32_t y) {
  TCanvas* canvas = Printer()->Canvas();
  // The copy mode is saved so that the printer canvas gets its own mode back on every exit.
  const TCopyMode mode = canvas->CopyMode();
  canvas->SetCopyMode(cmSrcCopy);
  try {
    // Draw places the bitmap at its own size and keeps the far corner within the Integer
    // range, where x + Width could overflow.
    canvas->Draw(x, y, Bitmap);
  } catch (...) {
    // The mode is restored before the exception passes on to the caller.
    canvas->SetCopyMode(mode);
    throw;
  }
  canvas->SetCopyMode(mode);
}

void DrawRectangle(TCanvas* Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Canvas->MoveTo(Left, Top);
  Canvas->LineTo(Left, Bottom);
  Canvas->LineTo(Right, Bottom);
  Canvas->LineTo(Right, Top);
  // Returning to the start closes the outline on its first corner.
  Canvas->LineTo(Left, Top);
}

void DrawFrame(TCanvas* Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               TColor Color1, TColor Color2, TColor Color3, TColor Color4, TColor Color5) {
  // a and b colour the outer ring's top-left and bottom-right edges, and c and d the inner ring's.
  // Raised uses Color1, Color4 outside and Color2, Color3 inside; lowered swaps these pairs.
  TColor a, b, c, d;
  switch (Style) {
    case fsSimple:
      Canvas->Pen()->SetColor(Color5);
      DrawRectangle(Canvas, Left, Top, Right, Bottom);
      return;
    case fsLowered:
      a = Color3;
      b = Color1;
      c = Color4;
      d = Color2;
      break;
    case fsRaised:
      a = Color1;
      b = Color4;
      c = Color2;
      d = Color3;
      break;
    case fsEmbossed:
      // Embossed and engraved use only Color1 and Color3, with the inner ring in the reverse order
      // of the outer one. This gives a ridge or a groove.
      a = Color1;
      b = Color3;
      c = Color3;
      d = Color1;
      break;
    case fsEngraved:
      a = Color3;
      b = Color1;
      c = Color1;
      d = Color3;
      break;
    default:
      return;  // fsNone and values outside the type
  }
  const int32_t L = Left, T = Top, R = Right, B = Bottom;
  Canvas->Pen()->SetColor(a);
  Canvas->MoveTo(L, B);
  Canvas->LineTo(L, T);
  // The top edge runs to R + 1 so that column R is covered, and the right edge starts one row
  // lower at T + 1.
  Canvas->LineTo(R + 1, T);
  Canvas->MoveTo(R, T + 1);
  Canvas->Pen()->SetColor(b);
  Canvas->LineTo(R, B);
  // The bottom edge runs to L - 1 so that column L of row B is covered as well.
  Canvas->LineTo(L - 1, B);
  Canvas->Pen()->SetColor(c);
  // The inner ring is inset by one pixel on each side and is drawn the same way, with colours c
  // and d.
  Canvas->MoveTo(L + 1, B - 1);
  Canvas->LineTo(L + 1, T + 1);
  Canvas->LineTo(R, T + 1);
  Canvas->MoveTo(R - 1, T + 2);
  Canvas->Pen()->SetColor(d);
  Canvas->LineTo(R - 1, B - 1);
  Canvas->LineTo(L, B - 1);
}

void DrawMarkOnCanvas(TCanvas* Canvas, uint8_t Mark, int32_t x, int32_t y) {
  if (Mark <= 51) {
    // Only the brush colour is saved; a shape drawn through Hollow leaves the brush style solid.
    const TColor saved = Canvas->Brush()->Color();
    // A pointer comparison with the printer's canvas picks the printer variants of the marks.
    DrawShapeMark(Canvas, Mark, x, y, Canvas == Printer()->Canvas());
    Canvas->Brush()->SetColor(saved);
    return;
  }
  // Digit marks map to character codes: 200 - 152 = 48, which is "0", and 209 maps to "9". Marks
  // 52 to 199 and 210 to 255 print their own code.
  const char code = static_cast<char>(Mark >= 200 && Mark <= 209 ? Mark - 152 : Mark);
  const std::string text(1, code);
  Canvas->Font()->SetColor(Canvas->Pen()->Color());
  // A clear brush keeps the text background from painting over the canvas.
  Canvas->Brush()->SetStyle(bsClear);
  const int32_t w = Canvas->TextWidth(text), h = Canvas->TextHeight(text);
  // Integer halves of the text size centre the character; an odd width puts the extra pixel on the
  // right.
  Canvas->TextOut(x - w / 2, y - h / 2, text);
}

std::unique_ptr<TBitmap> CreateMarkAsBitmap(uint8_t Mark, TColor MarkColor, TColor BackColor, int32_t Margin) {
  // A Margin of 2 gives an 11-pixel bitmap with its centre at (5, 5). A negative Margin gives a
  // 7-pixel bitmap, and anything above 255 gives 517 pixels.
  Margin = std::clamp<int32_t>(Margin, 0, 255);
  const int32_t size = 2 * Margin + 7;
  auto bmp = std::make_unique<TBitmap>(size, size);
  TCanvas* c = bmp->Canvas();
  // The pen takes the background colour too, so the fill's border does not show.
  c->Pen()->SetColor(BackColor);
  c->Brush()->SetColor(BackColor);
  c->Brush()->SetStyle(bsSolid);
  c->Rectangle(0, 0, size, size);
  c->Pen()->SetColor(MarkColor);
  // The pen is already set to MarkColor, which DrawMarkOnCanvas uses for the shape or character.
  DrawMarkOnCanvas(c, Mark, Margin + 3, Margin + 3);
  return bmp;
}

}  // namespace Qel_qelbase
