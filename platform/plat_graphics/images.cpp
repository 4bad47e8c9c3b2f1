/*
 * Reads and writes PNG and JPEG pictures, each held as a 24-bit TBitmap. Loading first reads every
 * remaining byte of the stream into memory and checks the size claimed by the header against fixed
 * limits. It then decodes through libpng or libjpeg into a byte buffer and packs that buffer into
 * the bitmap. Saving unpacks the bitmap into RGB bytes and encodes them into memory before writing
 * them to the stream. Both libraries report errors by longjmp, so every decode or encode function
 * sets a jump point, copies the library's message into a char buffer, and returns false; the
 * caller then raises EInvalidGraphic with that message.
 */
#include "platform/plat_graphics/images.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/plat_graphics/canvas.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_streams.h"

namespace plat {

namespace {

// The most bytes ReadRest will load from one stream: 1 GiB.
constexpr Int64 MaxImageBytes = Int64{1} << 30;
// The longest side, in pixels, that any image may claim.
constexpr uint32_t MaxSide = 65535;

std::vector<uint8_t> ReadRest(TStream* Stream, const char* what) {
  const Int64 avail = Stream->Size() - Stream->Position();
  // A stream already at its end, or past it, holds no image.
  if (avail <= 0) throw EInvalidGraphic(String(what) + ": no data");
  if (avail > MaxImageBytes) throw EInvalidGraphic(String(what) + ": image is too large");
  // Everything from the current position to the end is read, so the stream is left at its end
  // unless the caller moves it.
  std::vector<uint8_t> data(static_cast<size_t>(avail));
  Stream->ReadBuffer(data.data(), avail);
  return data;
}

bool SizeOk(uint32_t w, uint32_t h) {
  // The product is formed in Int64; at 65535 x 65535 it would overflow 32 bits.
  return w > 0 && h > 0 && w <= MaxSide && h <= MaxSide && Int64{w} * h <= GraphicReadPixelLimit();
}

// ---- PNG through libpng; its errors come back by longjmp, so the functions that call it
// keep only plain data in their frames and report through the message buffer. ----

struct PngRead {
  const std::vector<uint8_t>* Data;
  // The number of bytes libpng has taken so far; LoadFromStream uses it to leave the stream just
  // past the PNG.
  size_t Pos = 0;
  // Filled by PngError; it stays empty when the failure came from outside libpng's error handler.
  char Error[200] = "";
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // filled by the reader: 3 bytes a pixel, over white
};

// This handler never returns. It jumps back to the setjmp in DecodePng, and C++ destructors in the
// frames it skips do not run.
void PngError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngRead*>(png_get_error_ptr(png));
  if (st) std::snprintf(st->Error, sizeof st->Error, "%s", msg);
  png_longjmp(png, 1);
}
// Warnings are dropped; only errors stop a decode.
void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, png_size_t n) {
  auto* st = static_cast<PngRead*>(png_get_io_ptr(png));
  // A read past the buffer is turned into a libpng error, so truncated data ends the decode
  // through PngError.
  if (st->Pos + n > st->Data->size()) png_error(png, "PNG data ends early");
  std::memcpy(out, st->Data->data() + st->Pos, n);
  st->Pos += n;
}

// The caller owns rgba and rows, so their memory is freed normally even when a libpng error jumps
// out of this frame.
bool DecodePng(PngRead& st, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
  if (!png) {
    std::snprintf(st.Error, sizeof st.Error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when an error jumps back here; the same cleanup also handles a failure
  // to create info.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // An empty message means no libpng error was reported, which here is a failed allocation of
    // the info structure.
    if (!st.Error[0]) std::snprintf(st.Error, sizeof st.Error, "out of memory");
    return false;
  }
  png_set_read_fn(png, &st, PngReadData);
  // This makes libpng itself refuse a header wider or taller than MaxSide.
  png_set_user_limits(png, MaxSide, MaxSide);
  png_read_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeOk(w, h)) png_error(png, "image is too large");
  // Deflate packs at most 1032 bytes into one: data too short for the rows the header
  // claims is refused before the picture is allocated.
  const uint64_t rawBytes = uint64_t(h) * (1 + png_get_rowbytes(png, info));
  // Example: a header of h = 1000 and 3000 bytes a row needs 1000 * 3001 = 3,001,000 raw bytes, so
  // at least 2907 compressed bytes must remain.
  if (rawBytes / 1032 > st.Data->size() - st.Pos) png_error(png, "PNG data ends early");
  // Everything to 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffers below are sized for exactly 4 bytes a pixel; any other row size after the
  // transforms would overrun them.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected PNG layout");
  rgba.resize(size_t(w) * h * 4);
  rows.resize(h);
  // Each row pointer aims into rgba, so png_read_image writes straight into the caller's buffer.
  for (uint32_t y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
  // With interlace handling set, this call runs every pass and the rows end up complete.
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Width and Height are set only on success; LoadFromStream reads them only after a true return.
  st.Width = w;
  st.Height = h;
  return true;
}

struct PngWrite {
  // The encoded PNG, appended to by PngWriteData.
  std::vector<uint8_t> Out;
  char Error[200] = "";
};

void PngWriteError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngWrite*>(png_get_error_ptr(png));
  if (st) std::snprintf(st->Error, sizeof st->Error, "%s", msg);
  png_longjmp(png, 1);
}

void PngWriteData(png_structp png, png_bytep in, png_size_t n) {
  auto* st = static_cast<PngWrite*>(png_get_io_ptr(png));
  st->Out.insert(st->Out.end(), in, in + n);
}
// All output goes to memory, so there is nothing to flush.
void PngFlush(png_structp) {}

bool EncodePng(PngWrite& st, uint32_t w, uint32_t h, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, PngWriteError, PngWarning);
  // A failure to create the write struct returns false with Error still empty.
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &st, PngWriteData, PngFlush);
  // The output is written as 8-bit RGB with no alpha and no interlacing, matching the 3-byte rows
  // built by SaveToStream.
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- JPEG through libjpeg, errors likewise by longjmp ----

struct JpegError {
  // Mgr must stay the first member: JpegErrorExit casts cinfo->err, which points at Mgr, back to
  // the whole JpegError.
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = "";
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  // This jumps to the setjmp in DecodeJpeg or EncodeJpeg; control never comes back here.
  longjmp(err->Jump, 1);
}
// libjpeg's printing of messages is silenced; messages reach the caller only through Message.
void JpegOutput(j_common_ptr) {}
// A warning (corrupt or missing data) ends the decoding as an error would: libjpeg would
// carry on and make up the rest of the picture.
void JpegMessage(j_common_ptr cinfo, int level) {
  // In libjpeg, level -1 marks a warning; levels 0 and above are trace messages and are ignored.
  if (level < 0) JpegErrorExit(cinfo);
}

bool DecodeJpeg(const std::vector<uint8_t>& data, JpegError& err, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgb) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.output_message = JpegOutput;
  err.Mgr.emit_message = JpegMessage;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The decoder reads straight from the loaded buffer; it does not take a copy.
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  // The claim is judged before the decoder sets up its buffers.
  if (!SizeOk(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(err.Message, sizeof err.Message, "image is too large");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Requesting RGB output makes greyscale and YCbCr files arrive as 3 bytes a pixel; the check
  // below refuses any other layout.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (!SizeOk(cinfo.output_width, cinfo.output_height) || cinfo.output_components != 3) {
    std::snprintf(err.Message, sizeof err.Message, "unsupported JPEG size or colour layout");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  w = cinfo.output_width;
  h = cinfo.output_height;
  // The picture grows as rows arrive, so that a header claiming a huge picture over a
  // few bytes of data costs no more than the rows those bytes hold.
  rgb.clear();
  while (cinfo.output_scanline < cinfo.output_height) {
    // Example: after 10 rows, rgb holds 11 * w * 3 bytes, the last row ready to receive the next
    // scanline.
    rgb.resize(size_t(cinfo.output_scanline + 1) * w * 3);
    JSAMPROW row = rgb.data() + size_t(cinfo.output_scanline) * w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// On success, out holds a buffer that libjpeg allocated through jpeg_mem_dest; the caller must
// release it with free.
bool EncodeJpeg(JpegError& err, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h, int quality,
                unsigned char*& out, unsigned long& outSize) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.output_message = JpegOutput;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Each 32-bit pixel gives its low byte first, then the next two; both encoders read the first byte
// of each triple as red.
std::vector<uint8_t> ToRgb(const TBitmap& bmp) {
  std::vector<uint8_t> rgb(size_t(bmp.Width()) * size_t(bmp.Height()) * 3);
  size_t k = 0;
  for (Integer y = 0; y < bmp.Height(); ++y) {
    const uint32_t* row = bmp.ScanLine(y);
    for (Integer x = 0; x < bmp.Width(); ++x) {
      rgb[k++] = uint8_t(row[x]);
      rgb[k++] = uint8_t(row[x] >> 8);
      rgb[k++] = uint8_t(row[x] >> 16);
    }
  }
  return rgb;
}

void FromRgb(TBitmap& bmp, const uint8_t* px, uint32_t w, uint32_t h, size_t step) {
  // The bitmap becomes 24-bit at the decoded size; FromRgb fills every pixel, so none of the old
  // picture is left.
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(0, 0);
  bmp.SetSize(static_cast<Integer>(w), static_cast<Integer>(h));
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = bmp.ScanLine(static_cast<Integer>(y));
    // step is 4 for RGBA input, which skips the alpha byte, and 3 for packed RGB.
    for (uint32_t x = 0; x < w; ++x, px += step) row[x] = px[0] | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
  }
}

// Copies a picture's pixels into Dest when Dest is a bitmap; false otherwise.
bool CopyToBitmap(const TBitmap& own, TPersistent* Dest) {
  auto* bmp = dynamic_cast<TBitmap*>(Dest);
  if (!bmp) return false;
  // Assign takes a non-const pointer; the source picture is only read.
  bmp->Assign(const_cast<TBitmap*>(&own));
  return true;
}

// The pixels of a bitmap or another picture as a bitmap, or nullptr.
const TBitmap* PixelsOf(TPersistent* Source, TBitmap& scratch) {
  if (auto* bmp = dynamic_cast<TBitmap*>(Source)) return bmp;
  // Other pictures and the clipboard are converted through the scratch bitmap's own Assign.
  if (dynamic_cast<TGraphic*>(Source) || dynamic_cast<TClipboard*>(Source)) {
    scratch.Assign(Source);
    return &scratch;
  }
  return nullptr;
}

}  // namespace

// ---- TPngImage ----

TPngImage::TPngImage() = default;
TPngImage::~TPngImage() = default;

void TPngImage::Assign(TPersistent* Source) {
  TBitmap scratch;
  // scratch lives only for this call; FBitmap takes its own copy before scratch goes.
  if (const TBitmap* bmp = Source ? PixelsOf(Source, scratch) : nullptr) {
    FBitmap.Assign(const_cast<TBitmap*>(bmp));
    return;
  }
  TGraphic::Assign(Source);
}

void TPngImage::AssignTo(TPersistent* Dest) {
  if (!CopyToBitmap(FBitmap, Dest)) TGraphic::AssignTo(Dest);
}

void TPngImage::LoadFromStream(TStream* Stream) {
  // The start position is kept so the stream can be moved back from its end to just past the bytes
  // the PNG used.
  const Int64 start = Stream->Position();
  std::vector<uint8_t> data = ReadRest(Stream, "PNG");
  PngRead st;
  st.Data = &data;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  if (!DecodePng(st, rgba, rows)) throw EInvalidGraphic(String("PNG: ") + st.Error);
  // Transparent parts are laid over white.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    // The +127 makes the division round. Example: colour 200 at alpha 128 gives (25600 + 32385 +
    // 127) / 255 = 227. Alpha 255 keeps the colour; alpha 0 gives 255, white.
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = uint8_t((rgba[i + c] * a + 255 * (255 - a) + 127) / 255);
  }
  FromRgb(FBitmap, rgba.data(), st.Width, st.Height, 4);
  // Any bytes after the PNG stay unread, ready for the next reader of the stream.
  Stream->SetPosition(start + static_cast<Int64>(st.Pos));
}

void TPngImage::SaveToStream(TStream* Stream) const {
  if (Empty()) throw EInvalidGraphicOperation("PNG: cannot save an empty image");
  std::vector<uint8_t> rgb = ToRgb(FBitmap);
  const uint32_t w = static_cast<uint32_t>(Width()), h = static_cast<uint32_t>(Height());
  std::vector<png_bytep> rows(h);
  // Each row is w * 3 bytes, the packed RGB that EncodePng declares in its header.
  for (uint32_t y = 0; y < h; ++y) rows[y] = rgb.data() + size_t(y) * w * 3;
  PngWrite st;
  if (!EncodePng(st, w, h, rows)) throw EInvalidGraphic(String("PNG: ") + st.Error);
  Stream->WriteBuffer(st.Out.data(), static_cast<Int64>(st.Out.size()));
}

void TPngImage::Draw(TCanvas* ACanvas, const TRect& Rect) const { FBitmap.Draw(ACanvas, Rect); }

// ---- TJPEGImage ----

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

// Example: 0 is stored as 1 and 150 as 100.
void TJPEGImage::SetCompressionQuality(Integer Value) { FQuality = std::clamp<Integer>(Value, 1, 100); }

void TJPEGImage::Assign(TPersistent* Source) {
  TBitmap scratch;
  if (const TBitmap* bmp = Source ? PixelsOf(Source, scratch) : nullptr) {
    FBitmap.Assign(const_cast<TBitmap*>(bmp));
    // Quality is carried over only from another JPEG; every other source keeps this image's
    // current quality.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(Source)) FQuality = jpeg->FQuality;
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (!CopyToBitmap(FBitmap, Dest)) TGraphic::AssignTo(Dest);
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  std::vector<uint8_t> data = ReadRest(Stream, "JPEG");
  JpegError err;
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb;
  if (!DecodeJpeg(data, err, w, h, rgb)) throw EInvalidGraphic(String("JPEG: ") + err.Message);
  // Unlike the PNG loader, this leaves the stream at its end.
  FromRgb(FBitmap, rgb.data(), w, h, 3);
}

void TJPEGImage::SaveToStream(TStream* Stream) const {
  if (Empty()) throw EInvalidGraphicOperation("JPEG: cannot save an empty image");
  const std::vector<uint8_t> rgb = ToRgb(FBitmap);
  JpegError err;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool ok =
      EncodeJpeg(err, rgb, static_cast<uint32_t>(Width()), static_cast<uint32_t>(Height()), FQuality, out, outSize);
  if (!ok) {
    // libjpeg may have allocated out before the error, so it is released here too; free ignores
    // nullptr.
    std::free(out);
    throw EInvalidGraphic(String("JPEG: ") + err.Message);
  }
  try {
    Stream->WriteBuffer(out, static_cast<Int64>(outSize));
  } catch (...) {
    std::free(out);
    throw;
  }
  std::free(out);
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) const { FBitmap.Draw(ACanvas, Rect); }

}  // namespace plat
