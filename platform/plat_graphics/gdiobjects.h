// Pen, brush and font: the drawing tools a canvas holds. Each fires OnChange after a
// change made through a writer (also when the value is unchanged, as on the platform).
#pragma once

#include "platform/plat_classes.h"
#include "platform/plat_graphics/colors.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// How the pen (and, for filled shapes, the brush) combines with the pixels below:
// P is the pen or brush colour, D the pixel, all 24 bits at once.
enum TPenMode {
  pmBlack,        // 0
  pmWhite,        // all bits set
  pmNop,          // D
  pmNot,          // not D
  pmCopy,         // P
  pmNotCopy,      // not P
  pmMergePenNot,  // P or not D
  pmMaskPenNot,   // P and not D
  pmMergeNotPen,  // not P or D
  pmMaskNotPen,   // not P and D
  pmMerge,        // P or D
  pmNotMerge,     // not (P or D)
  pmMask,         // P and D
  pmNotMask,      // not (P and D)
  pmXor,          // P xor D
  pmNotXor        // not (P xor D)
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
// How glyphs are rasterized; the ordinals are the platform's quality codes. fqAntialiased
// blends the glyphs' grey coverage into the pixels; every other value draws monochrome
// glyphs, as the default does.
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased };

// Base of the drawing tools: OnChange after every change through a writer.
class TGraphicsObject : public TPersistent {
 public:
  String ClassName() const override { return "TGraphicsObject"; }
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

class TPen : public TGraphicsObject {
 public:
  String ClassName() const override { return "TPen"; }

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // Line width in pixels; values below 1 draw as 1. Styles other than psSolid,
  // psInsideFrame and psClear apply to pens of width 1 only (wider pens draw solid).
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);

  // Copies colour, width, style and mode from another pen (then fires OnChange); other
  // sources as TPersistent.
  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
 public:
  String ClassName() const override { return "TBrush"; }

  TColor Color() const { return FColor; }
  // Setting a colour on a clear brush makes it solid, as on the platform.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

  void Assign(TPersistent* Source) override;

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// The font of a canvas. Height is the master value: negative, it is the character
// height (em) in pixels; positive, the cell height (ascent plus descent). Size in points
// is derived through PixelsPerInch: Height = -round(Size * PixelsPerInch / 72).
class TFont : public TGraphicsObject {
 public:
  TFont();
  String ClassName() const override { return "TFont"; }

  // The font's name as the caller gave it; the font table maps it to an installed font.
  const String& Name() const { return FName; }
  void SetName(const String& Value);
  Integer Size() const;
  void SetSize(Integer Value);
  Integer Height() const { return FHeight; }
  void SetHeight(Integer Value);
  // The resolution behind Size; changing it keeps Height (so Size reads differently).
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  // Angle of the text's baseline in tenths of a degree, counter-clockwise.
  Integer Orientation() const { return FOrientation; }
  void SetOrientation(Integer Value);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality Value);
  // True when the quality draws antialiased glyphs.
  bool Antialiased() const { return FQuality == fqAntialiased; }

  // Copies name, colour, styles, pitch, orientation, quality and height from another font; the
  // height is scaled by the ratio of the two resolutions, so the point size stays.
  void Assign(TPersistent* Source) override;

 private:
  String FName = "Tahoma";
  Integer FHeight = 0;
  Integer FPixelsPerInch = 96;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontPitch FPitch = fpDefault;
  Integer FOrientation = 0;
  TFontQuality FQuality = fqDefault;
};

}  // namespace plat

QEL_API_END
