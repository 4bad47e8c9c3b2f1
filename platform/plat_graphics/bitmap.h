// Graphics: the common base of pictures, and the bitmap with its canvas and BMP files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/plat_classes.h"
#include "platform/plat_exceptions.h"
#include "platform/plat_graphics/colors.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

class TCanvas;
class TStream;

// A picture that cannot be read or made (bad file, bad size).
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
// An operation a picture or canvas does not allow in its state.
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

namespace internal {

// The pixels of a bitmap, in memory taken from the system already zeroed: a new buffer
// is black without a pixel written, so that a large picture costs time and memory only
// where it is drawn on (the system hands out zeroed pages when they are first touched).
class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  explicit TPixelBuffer(size_t Count)
      : FData(static_cast<uint32_t*>(Count ? std::calloc(Count, sizeof(uint32_t)) : nullptr)), FSize(Count) {
    if (Count != 0 && !FData) throw std::bad_alloc();
  }
  TPixelBuffer(const TPixelBuffer& Other) : TPixelBuffer(Other.FSize) {
    if (FSize != 0) std::memcpy(data(), Other.data(), FSize * sizeof(uint32_t));
  }
  TPixelBuffer(TPixelBuffer&&) noexcept = default;
  TPixelBuffer& operator=(const TPixelBuffer& Other) {
    if (this != &Other) *this = TPixelBuffer(Other);
    return *this;
  }
  TPixelBuffer& operator=(TPixelBuffer&&) noexcept = default;

  uint32_t* data() { return FData.get(); }
  const uint32_t* data() const { return FData.get(); }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  uint32_t& operator[](size_t i) { return FData[i]; }
  uint32_t operator[](size_t i) const { return FData[i]; }
  uint32_t* begin() { return data(); }
  uint32_t* end() { return data() + FSize; }
  const uint32_t* begin() const { return data(); }
  const uint32_t* end() const { return data() + FSize; }

 private:
  struct TFree {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t[], TFree> FData;
  size_t FSize = 0;
};

}  // namespace internal

// Base of the pictures (bitmap, PNG, JPEG): size, files and streams.
class TGraphic : public TPersistent {
 public:
  String ClassName() const override { return "TGraphic"; }

  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  // True when the picture has no pixels.
  bool Empty() const { return Width() == 0 || Height() == 0; }

  // Read the picture from the stream's position; raise EInvalidGraphic when the data is
  // not a picture of this class, and the stream's errors as they come.
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) const = 0;
  // Raise EFOpenError / EFCreateError when the file cannot be opened or made, and
  // EInvalidGraphic as LoadFromStream.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

  // Draws the picture into Rect of ACanvas (scaled to fit), with the canvas's copy mode.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) const = 0;
};

// The most pixels (width x height) a BMP, PNG or JPEG file may claim for its reader to
// load it: a larger claim raises EInvalidGraphic before any pixel is allocated, so that a
// small file cannot ask for gigabytes. 2^27 at start; a new value is clamped to 1..2^28,
// the largest bitmap. One setting for the whole process.
Int64 GraphicReadPixelLimit();
void SetGraphicReadPixelLimit(Int64 Value);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A picture of Width x Height pixels, each an RGB colour ($00BBGGRR). New pixels are
// white. The pixel format limits the colours the bitmap holds: pf1bit keeps white and
// turns every other colour black, pf4bit and pf8bit keep the nearest colour of their
// standard palette (16 colours; those 16 plus a 6x6x6 cube and 24 greys), pf15bit and
// pf16bit keep 5 (green 6) bits per channel; the others keep all 24 bits. The format
// also decides the bit depth of the BMP file written.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  // A bitmap of the given size (white).
  TBitmap(Integer AWidth, Integer AHeight);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  String ClassName() const override { return "TBitmap"; }

  Integer Width() const override { return FWidth; }
  Integer Height() const override { return FHeight; }
  void SetWidth(Integer Value) { SetSize(Value, FHeight); }
  void SetHeight(Integer Value) { SetSize(FWidth, Value); }
  // Keeps the pixels of the common top-left area, fills the rest white. Raises
  // EInvalidGraphic for a negative size or one beyond 65535 x 65535 or 2^28 pixels.
  void SetSize(Integer AWidth, Integer AHeight);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the present pixels to what the new format can hold.
  void SetPixelFormat(TPixelFormat Value);

  // The canvas that draws on this bitmap (owned by the bitmap).
  TCanvas* Canvas();

  // Row Y of the pixels, Width values each $00BBGGRR. Raises EInvalidGraphicOperation
  // ("Scan line index out of range") outside 0..Height-1. Writing through it bypasses
  // the pixel format's limits.
  uint32_t* ScanLine(Integer Y);
  const uint32_t* ScanLine(Integer Y) const;

  // Copies another bitmap, or a picture that can give its pixels (PNG, JPEG, the
  // clipboard); nullptr empties the bitmap.
  void Assign(TPersistent* Source) override;

  // BMP format: 1, 4, 8 bits with palette (also run-length coded), 16 bits (5-5-5 or
  // bit fields), 24 and 32 bits, bottom-up or top-down. Raises EInvalidGraphic
  // ("Bitmap image is not valid") for anything else or for a short or damaged file, and
  // ("Bitmap image is too large") for more pixels than GraphicReadPixelLimit.
  void LoadFromStream(TStream* Stream) override;
  // Writes a BMP file of the pixel format's depth: pf1bit, pf4bit and pf8bit with a
  // palette of the bitmap's own colours when they fit (else the standard palette),
  // pf15bit and pf16bit as 16 bits, pf32bit as 32 bits, the rest as 24 bits.
  void SaveToStream(TStream* Stream) const override;

  void Draw(TCanvas* ACanvas, const TRect& Rect) const override;

  // The colour that a pixel of this bitmap holds when Color is written to it.
  uint32_t Quantize(uint32_t Color) const;
  // True when the pixel format limits the colours (writes go through Quantize).
  bool Quantizes() const { return FQuantizes; }

 private:
  friend class TCanvas;
  Integer FWidth = 0;
  Integer FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  bool FQuantizes = false;
  internal::TPixelBuffer FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace plat

QEL_API_END
