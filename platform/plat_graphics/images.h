// PNG and JPEG pictures. Both hold their pixels as a bitmap; Assign converts to and
// from TBitmap in either direction.
#pragma once

#include "platform/plat_graphics/bitmap.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

// A PNG picture. Reads every PNG (palette, grey, 16-bit, interlaced); transparent pixels
// are laid over white. Writes 8-bit RGB.
class TPngImage : public TGraphic {
 public:
  TPngImage();
  ~TPngImage() override;
  String ClassName() const override { return "TPngImage"; }

  Integer Width() const override { return FBitmap.Width(); }
  Integer Height() const override { return FBitmap.Height(); }
  // Takes the pixels of a bitmap or another PNG picture.
  void Assign(TPersistent* Source) override;
  // Raises EInvalidGraphic with libpng's reason when the data is not a valid PNG.
  void LoadFromStream(TStream* Stream) override;
  // Raises EInvalidGraphicOperation for an empty picture, which PNG cannot hold.
  void SaveToStream(TStream* Stream) const override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) const override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TBitmap FBitmap;
};

// A JPEG picture (baseline, 8 bits). CompressionQuality (1 to 100, default 90) applies
// when saving.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  String ClassName() const override { return "TJPEGImage"; }

  Integer Width() const override { return FBitmap.Width(); }
  Integer Height() const override { return FBitmap.Height(); }
  Integer CompressionQuality() const { return FQuality; }
  // Values are clamped to 1..100.
  void SetCompressionQuality(Integer Value);
  void Assign(TPersistent* Source) override;
  // Raises EInvalidGraphic with libjpeg's reason when the data is not a valid JPEG.
  void LoadFromStream(TStream* Stream) override;
  // Raises EInvalidGraphicOperation for an empty picture.
  void SaveToStream(TStream* Stream) const override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) const override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TBitmap FBitmap;
  Integer FQuality = 90;
};

}  // namespace plat

QEL_API_END
