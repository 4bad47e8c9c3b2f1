// The canvas: drawing on a bitmap with pen, brush and font.
//
// Pixel rules: a pixel (x, y) is the unit square whose top-left corner is (x, y). A line
// leaves out its end point; Rectangle, Ellipse, RoundRect, FillRect and the arc shapes
// cover the columns Left to Right - 1 and the rows Top to Bottom - 1 (right and bottom
// edge outside). Pens of width w > 1 are centred on the outline of a shape (psInsideFrame
// keeps them inside the box) and have round ends and joins; a line of no length draws
// nothing with a 1-pixel pen and the pen's dot with a wider one. Without a pen (psClear)
// Rectangle, Ellipse, RoundRect, Pie and Chord fill one pixel less on the right and at
// the bottom, as on the platform. Shapes are never antialiased; text is when the font's
// Quality asks for it (TFont::Antialiased), and copies average when the stretch mode is
// HALFTONE.
//
// Raster operations: the pen mode combines the pen colour with the pixels for lines and
// outlines and the brush colour for the insides of shapes; FillRect, FrameRect, FloodFill,
// text and Pixels ignore it. A solid brush also paints the gaps of styled pens and the
// cell behind text; hatched brushes paint only their lines. The copy mode (a ternary
// raster code of source, destination and brush) applies to CopyRect, Draw, StretchDraw.
//
// Clipping: every operation stays inside the bitmap and inside the clip rectangle.
// A canvas without a bitmap (a printer that is not printing) raises
// EInvalidGraphicOperation ("Canvas does not allow drawing") when asked to draw.
//
// Threads: the font machinery is shared and locked, so canvases on different threads may
// measure and draw text at once; one canvas is used by one thread at a time.
#pragma once

#include <memory>
#include <span>

#include "platform/plat_classes.h"
#include "platform/plat_graphics/bitmap.h"
#include "platform/plat_graphics/gdiobjects.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend constexpr bool operator==(TSize, TSize) = default;
};

// Ternary raster codes: bits 16 to 23 hold the result for each combination of brush
// (bit value $F0), source ($CC) and destination ($AA).
using TCopyMode = Integer;
inline constexpr TCopyMode cmBlackness = 0x00000042;
inline constexpr TCopyMode cmDstInvert = 0x00550009;
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6;
inline constexpr TCopyMode cmPatCopy = 0x00F00021;
inline constexpr TCopyMode cmPatInvert = 0x005A0049;
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;
inline constexpr TCopyMode cmSrcErase = 0x00440328;
inline constexpr TCopyMode cmSrcInvert = 0x00660046;
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;
inline constexpr TCopyMode SRCCOPY = cmSrcCopy;
inline constexpr TCopyMode SRCAND = cmSrcAnd;
inline constexpr TCopyMode SRCPAINT = cmSrcPaint;
inline constexpr TCopyMode SRCINVERT = cmSrcInvert;

// How copies scale pictures: COLORONCOLOR takes the source pixel under each destination
// pixel's centre (the default); HALFTONE gives each destination pixel the average of the
// source area it covers, each source pixel weighted by the part of it under the
// destination pixel (smooth shrinking). The values are the platform's stretch modes.
enum TStretchBltMode { COLORONCOLOR = 3, HALFTONE = 4 };

// FloodFill: fill the area of Color (fsSurface) or the area bounded by Color (fsBorder).
enum TFillStyle { fsSurface, fsBorder };

// Bits of TTextMetric::tmPitchAndFamily. As on the platform, TMPF_FIXED_PITCH is set
// when the font is NOT of fixed pitch.
inline constexpr Byte TMPF_FIXED_PITCH = 0x01;
inline constexpr Byte TMPF_VECTOR = 0x02;
inline constexpr Byte TMPF_TRUETYPE = 0x04;
inline constexpr Byte TMPF_DEVICE = 0x08;

// Measures of the canvas's font in pixels.
struct TTextMetric {
  Integer tmHeight = 0;  // ascent + descent
  Integer tmAscent = 0;
  Integer tmDescent = 0;
  Integer tmInternalLeading = 0;  // height - em
  Integer tmExternalLeading = 0;
  Integer tmAveCharWidth = 0;
  Integer tmMaxCharWidth = 0;
  Integer tmWeight = 0;  // 400 regular, 700 bold
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  Byte tmPitchAndFamily = 0;
};

class TCanvas : public TPersistent {
 public:
  // A canvas that draws on Bitmap (not owned; may be nullptr for a canvas with no target).
  explicit TCanvas(TBitmap* Bitmap = nullptr);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  String ClassName() const override { return "TCanvas"; }

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  // Copy the settings of the given tool into the canvas's own.
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  // The scaling of CopyRect, Draw, StretchDraw and StretchPixels; a value other than
  // HALFTONE scales as COLORONCOLOR.
  TStretchBltMode StretchBltMode() const { return FStretchBltMode; }
  void SetStretchBltMode(TStretchBltMode Value) { FStretchBltMode = Value; }

  // The bitmap drawn on (nullptr when the canvas has none).
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value) { FBitmap = Value; }

  // The area drawing can reach: the clip rectangle within the bitmap.
  TRect ClipRect() const;
  // Limits drawing to Rect (replacing an earlier clip rectangle) / lifts the limit.
  void SetClipRect(const TRect& Rect);
  void ResetClipRect();

  void MoveTo(Integer X, Integer Y);
  // Line from the pen position to (X, Y), leaving out (X, Y); then moves the pen there.
  void LineTo(Integer X, Integer Y);
  // Lines through the points, drawn as by LineTo (so the last point is left out); the
  // pen position does not change.
  void Polyline(std::span<const TPoint> Points);
  // The closed polygon, inside filled with the brush (alternate rule), outline with the pen.
  void Polygon(std::span<const TPoint> Points);
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  // Rectangle with corners rounded by ellipses of X3 x Y3 pixels.
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  // Part of the ellipse in (X1, Y1, X2, Y2), counter-clockwise from the ray through
  // (X3, Y3) to the ray through (X4, Y4); equal rays give the whole ellipse. Arc draws the
  // curve, Pie the sector and Chord the segment (both filled with the brush).
  void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  // Fills Rect with the brush (raster operation: copy).
  void FillRect(const TRect& Rect);
  // One-pixel border of Rect in the brush's colour.
  void FrameRect(const TRect& Rect);
  // Fills from (X, Y) through 4-connected pixels with the brush.
  void FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle);

  // Text with the top-left corner of its cell at (X, Y) (the cell's baseline rotates about
  // (X, Y) with Font.Orientation); the text is UTF-8 (bytes that are not valid UTF-8 stand
  // for themselves as Latin-1). A solid brush paints the cell first. Moves the pen
  // position to (X + TextWidth(Text), Y).
  void TextOut(Integer X, Integer Y, const String& Text);
  // Text at (X, Y) clipped to Rect; a solid brush paints the whole of Rect first.
  void TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text);
  Integer TextWidth(const String& Text) const;
  Integer TextHeight(const String& Text) const;
  TSize TextExtent(const String& Text) const;
  // Measures of the current font; always true (kept for the platform's call shape).
  bool GetTextMetrics(TTextMetric& Metrics) const;

  // The pixel's RGB colour, or -1 (all bits set) outside the bitmap or the clip.
  TColor Pixels(Integer X, Integer Y) const;
  void SetPixels(Integer X, Integer Y, TColor Color);

  // Copies Source of Canvas into Dest of this canvas, scaled (by the stretch mode) and
  // mirrored where the rectangles' directions differ, through the copy mode.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  void Draw(Integer X, Integer Y, const TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, const TGraphic* Graphic);

  // Copies the pixels of Src (a block of SrcWidth x SrcHeight values) from its rectangle
  // Source into Dest of this canvas with the copy mode; the pictures use it to draw.
  void StretchPixels(const TRect& Dest, const uint32_t* Src, Integer SrcWidth, Integer SrcHeight, const TRect& Source);

  // Fired before and after each drawing operation.
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 private:
  QEL_HIDDEN void RequireBitmap() const;
  QEL_HIDDEN void Changing();
  void Changed();

  TBitmap* FBitmap;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  TStretchBltMode FStretchBltMode = COLORONCOLOR;
  bool FClipSet = false;
  TRect FClip;
  Integer FDashPhase = 0;  // where a styled pen's pattern stands between LineTo calls
};

}  // namespace plat

namespace plat {

// The installed font family that draws text of font name Name: the family itself when
// it is installed (without regard to case), else the font table's choice for the usual
// platform names (sans, serif and fixed faces), else a family of the pitch asked for.
// Empty only when no font is installed at all.
String InstalledFontFamily(const String& Name, TFontPitch Pitch = fpDefault);

}  // namespace plat

QEL_API_END
