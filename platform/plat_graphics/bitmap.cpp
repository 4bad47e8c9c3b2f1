/*
 * Reads and writes pictures in the BMP file format for TBitmap. A TBitmap holds its pixels as one
 * 32-bit word per pixel, top row first, with red in the low byte, then green, then blue. Palette
 * and 15/16-bit formats keep each pixel quantized to a colour their format can hold, through
 * Quantize. SetPixelFormat re-quantizes the pixels already there, and SetSize fills new area with
 * quantized white. LoadFromStream checks the header, masks, palette and data before it allocates,
 * then decodes raw or run-length rows. SaveToStream builds the whole file in memory, with a
 * palette of the bitmap's own colours when they fit, and writes it once.
 */
#include "platform/plat_graphics/bitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "platform/plat_graphics/canvas.h"
#include "platform/plat_streams.h"

namespace plat {

namespace {

// Only the low 24 bits carry colour; the top byte of a pixel word is cleared wherever colours are
// compared or written.
constexpr uint32_t RGBMask = 0xFFFFFF;
// Each side may be at most 65535. The pixel count may be at most 2^28 = 268,435,456, which is also
// the highest read limit that can be set.
constexpr Integer MaxSide = 65535;
constexpr int64_t MaxPixels = int64_t{1} << 28;

const char* const InvalidBitmap = "Bitmap image is not valid";

// The default read limit is 2^27 pixels. It is atomic with relaxed order, so it can be read and
// set from any thread with no other ordering implied.
std::atomic<Int64> ReadPixelLimit{Int64{1} << 27};

constexpr std::array<uint32_t, 16> Vga16 = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                            0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                            0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Squared distance over the three channels; the largest value, 3 * 255^2 = 195075, fits an int.
int Dist2(uint32_t a, uint32_t b) {
  const int dr = int(a & 0xFF) - int(b & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int db = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// Only a strictly closer colour replaces the current best, so on a tie the earlier table entry
// wins.
uint32_t NearestVga(uint32_t c) {
  uint32_t best = Vga16[0];
  for (uint32_t v : Vga16)
    if (Dist2(c, v) < Dist2(c, best)) best = v;
  return best;
}

// The 256-colour palette: the 16 standard colours, a 6x6x6 cube and 24 greys.
uint32_t Nearest256(uint32_t c) {
  // Rounds a channel to the nearest cube level 0, 51, ..., 255. For example, 130 gives (130 + 25)
  // / 51 = 3, so 153.
  auto level = [](uint32_t v) { return ((v + 25) / 51) * 51; };
  const uint32_t cube = level(c & 0xFF) | (level((c >> 8) & 0xFF) << 8) | (level((c >> 16) & 0xFF) << 16);
  const uint32_t mean = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
  // Grey levels run 8, 18, ..., 238. A mean of 100 gives (100 - 8 + 5) / 10 = 9, so 98. A mean
  // below 8 gives 8, and 255 is capped at step 23, giving 238.
  const uint32_t g = std::min<uint32_t>(23, mean < 8 ? 0 : (mean - 8 + 5) / 10) * 10 + 8;
  const uint32_t grey = g | (g << 8) | (g << 16);
  // The cube and grey candidates replace the standard colour only when strictly closer.
  uint32_t best = NearestVga(c);
  if (Dist2(c, cube) < Dist2(c, best)) best = cube;
  if (Dist2(c, grey) < Dist2(c, best)) best = grey;
  return best;
}

// Returns 2 entries for pf1bit, 16 for pf4bit, and 16 + 216 + 24 = 256 for the rest. These are the
// same candidates Nearest256 picks from, so a colour it quantized has an exact entry.
std::vector<uint32_t> StandardPalette(TPixelFormat f) {
  std::vector<uint32_t> p;
  if (f == pf1bit) return {0x000000, 0xFFFFFF};
  p.assign(Vga16.begin(), Vga16.end());
  if (f == pf4bit) return p;
  // Red varies fastest in the cube, then green, then blue.
  for (uint32_t b = 0; b < 6; ++b)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t r = 0; r < 6; ++r) p.push_back(r * 51 | (g * 51) << 8 | (b * 51) << 16);
  for (uint32_t i = 0; i < 24; ++i) {
    const uint32_t v = i * 10 + 8;
    p.push_back(v | v << 8 | v << 16);
  }
  return p;
}

// Widens a bits-wide value to 8 bits by repeating its top bits below it. A 5-bit 31 gives 248 | 7
// = 255, and 16 gives 128 | 4 = 132. This is only meaningful for 4 to 8 bits.
uint32_t Expand(uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

// A zero width or height is allowed. 65535 x 65535 passes the side test but fails the pixel count
// test.
void CheckSize(Integer w, Integer h) {
  if (w < 0 || h < 0) throw EInvalidGraphic("Invalid bitmap size");
  if (w > MaxSide || h > MaxSide || int64_t(w) * h > MaxPixels) throw EInvalidGraphic("Bitmap image is too large");
}

// Little-endian readers over a byte block; every read is checked against its end.
struct Reader {
  const std::vector<uint8_t>& D;
  // Tests the range without computing at + n, so a huge n cannot wrap around.
  bool Has(size_t at, size_t n) const { return at <= D.size() && n <= D.size() - at; }
  uint32_t U8(size_t at) const { return D[at]; }
  // Bytes are assembled little-endian: 0x34 followed by 0x12 reads as 0x1234.
  uint32_t U16(size_t at) const { return D[at] | (uint32_t(D[at + 1]) << 8); }
  uint32_t U32(size_t at) const { return U16(at) | (U16(at + 2) << 16); }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
};

// Writes values little-endian, low byte first.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// Channel from a bit-field mask, scaled to 8 bits.
struct Field {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // Shift becomes the position of the mask's lowest set bit, and Max the mask shifted down. For
  // example, 0x07E0 gives Shift 5 and Max 63. A zero mask leaves Max 0, and its channel reads as
  // 0.
  explicit Field(uint32_t mask) : Mask(mask) {
    if (!mask) return;
    while (!((mask >> Shift) & 1)) ++Shift;
    Max = mask >> Shift;
  }
  // Fields of 4 to 8 bits widen by repeating their top bits, as the bitmap itself widens
  // 5- and 6-bit channels (Quantize), so that a saved bitmap reads back the same.
  uint32_t Get(uint32_t px) const {
    if (!Max) return 0;
    const uint32_t v = (px & Mask) >> Shift;
    // A contiguous field of 4 to 8 bits goes through Expand; any other field scales linearly. A
    // 10-bit field maps 1023 to 255, and 512 to 512 * 255 / 1023 = 127.
    const int bits = std::bit_width(Max);
    if (bits >= 4 && bits <= 8 && Max == (1u << bits) - 1) return Expand(v, bits);
    return v * 255 / Max;
  }
};

// Walks the run-length codes of a picture of w x h from At, bottom row first: Paint gets
// the place (y * w + x) and palette index of every pixel that falls inside the picture.
// True when the codes end with the end-of-bitmap code or have filled every row; false for
// codes cut off by the end of the data. End gets the position after the last code.
template <class PaintFn>
bool DecodeRle(const Reader& rd, size_t At, uint32_t Compression, Integer w, Integer h, PaintFn&& Paint, size_t& End) {
  size_t at = At;
  // Rows count from the bottom: y starts at the picture's last row and delta codes move it up. x
  // and y are 64-bit, so large delta codes cannot overflow.
  int64_t x = 0, y = h - 1;
  auto put = [&](uint32_t idx) {
    // A pixel outside the picture is dropped but still moves x on.
    if (x >= 0 && x < w && y >= 0 && y < h) Paint(static_cast<size_t>(y) * size_t(w) + size_t(x), idx);
    ++x;
  };
  bool done = false;
  // Stops at the end-of-bitmap code or once y passes the top row.
  while (!done && y >= 0) {
    if (!rd.Has(at, 2)) return false;
    const uint32_t n = rd.U8(at), v = rd.U8(at + 1);
    at += 2;
    if (n > 0) {
      // A run repeats v: as one index for 8-bit codes, or as alternating high and low nibbles for
      // 4-bit codes. A 4-bit run of 3 with v = 0x12 gives indices 1, 2, 1.
      for (uint32_t i = 0; i < n; ++i) put(Compression == 1 ? v : (i % 2 ? v & 0x0F : v >> 4));
    } else if (v == 0) {
      x = 0;
      --y;
    } else if (v == 1) {
      done = true;
    } else if (v == 2) {
      if (!rd.Has(at, 2)) return false;
      x += rd.U8(at);
      y -= rd.U8(at + 1);
      at += 2;
    } else {
      // A 4-bit literal run packs two indices per byte: v = 5 needs 3 bytes.
      const size_t bytes = Compression == 1 ? v : (v + 1) / 2;
      if (!rd.Has(at, bytes)) return false;
      for (uint32_t i = 0; i < v; ++i) {
        const uint32_t b = rd.U8(at + (Compression == 1 ? i : i / 2));
        put(Compression == 1 ? b : (i % 2 ? b & 0x0F : b >> 4));
      }
      // Literal data is padded to an even byte count, so 3 bytes advance 4 and 4 bytes advance 4.
      at += (bytes + 1) & ~size_t{1};
    }
  }
  End = at;
  return true;
}

}  // namespace

// ---- TGraphic ----

Int64 GraphicReadPixelLimit() { return ReadPixelLimit.load(std::memory_order_relaxed); }

void SetGraphicReadPixelLimit(Int64 Value) {
  // Values are clamped to 1..2^28; a value of 0 or below becomes 1, which refuses any picture of
  // more than one pixel.
  ReadPixelLimit.store(std::clamp<Int64>(Value, 1, MaxPixels), std::memory_order_relaxed);
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& FileName) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
  stream.Commit();
}

// ---- TBitmap ----

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() = default;

// The size is checked first, so a refused size leaves the bitmap unchanged. An unchanged size
// keeps the pixels as they are.
void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  CheckSize(AWidth, AHeight);
  if (AWidth == FWidth && AHeight == FHeight) return;
  internal::TPixelBuffer pixels(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight));
  // White, quantized to the current format, fills the new area. The top-left overlap keeps the old
  // pixels: going from 4x3 to 2x5 copies 3 rows of 2.
  std::fill(pixels.begin(), pixels.end(), Quantize(RGBMask));
  const Integer cw = std::min(AWidth, FWidth), ch = std::min(AHeight, FHeight);
  for (Integer y = 0; y < ch; ++y)
    std::copy_n(FPixels.begin() + static_cast<std::ptrdiff_t>(y) * FWidth, cw,
                pixels.begin() + static_cast<std::ptrdiff_t>(y) * AWidth);
  FPixels = std::move(pixels);
  FWidth = AWidth;
  FHeight = AHeight;
}

// pf1bit keeps only pure white as white, so 0xFEFFFF becomes black. The 15- and 16-bit formats
// truncate each channel to 5 (green 6 in pf16bit) bits and widen it back: red 200 gives 25, then
// 206. Other formats only clear the top byte.
uint32_t TBitmap::Quantize(uint32_t Color) const {
  Color &= RGBMask;
  switch (FPixelFormat) {
    case pf1bit:
      return Color == RGBMask ? RGBMask : 0;
    case pf4bit:
      return NearestVga(Color);
    case pf8bit:
      return Nearest256(Color);
    case pf15bit:
      return Expand((Color & 0xFF) >> 3, 5) | Expand(((Color >> 8) & 0xFF) >> 3, 5) << 8 |
             Expand(((Color >> 16) & 0xFF) >> 3, 5) << 16;
    case pf16bit:
      return Expand((Color & 0xFF) >> 3, 5) | Expand(((Color >> 8) & 0xFF) >> 2, 6) << 8 |
             Expand(((Color >> 16) & 0xFF) >> 3, 5) << 16;
    default:
      return Color;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  FPixelFormat = Value;
  // Only these five formats quantize. Changing to any other format leaves the pixels as they are,
  // and colours lost to an earlier quantization are not restored.
  FQuantizes = Value == pf1bit || Value == pf4bit || Value == pf8bit || Value == pf15bit || Value == pf16bit;
  if (!FQuantizes) return;
  // Quantize runs once per distinct colour, so a large picture with few colours stays cheap.
  std::unordered_map<uint32_t, uint32_t> seen;
  for (uint32_t& p : FPixels) {
    auto it = seen.find(p);
    if (it == seen.end()) it = seen.emplace(p, Quantize(p)).first;
    p = it->second;
  }
}

TCanvas* TBitmap::Canvas() {
  // The canvas is created on first use and owned by the bitmap; later calls return the same
  // pointer.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(this);
  return FCanvas.get();
}

uint32_t* TBitmap::ScanLine(Integer Y) {
  // Row Y starts at Y * FWidth, counted from the top. A bitmap of zero width has no rows to
  // return.
  if (Y < 0 || Y >= FHeight || FWidth == 0) throw EInvalidGraphicOperation("Scan line index out of range");
  return FPixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(FWidth);
}

// Delegates to the non-const overload, which changes nothing.
const uint32_t* TBitmap::ScanLine(Integer Y) const { return const_cast<TBitmap*>(this)->ScanLine(Y); }

void TBitmap::Assign(TPersistent* Source) {
  // A null source empties the bitmap to 0 x 0.
  if (Source == nullptr) {
    SetSize(0, 0);
    return;
  }
  if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
    if (bmp == this) return;
    // Copies pixels, size, format and the quantize flag, but not the canvas. Assigning a bitmap to
    // itself does nothing, and other sources go to TGraphic.
    FPixels = bmp->FPixels;
    FWidth = bmp->FWidth;
    FHeight = bmp->FHeight;
    FPixelFormat = bmp->FPixelFormat;
    FQuantizes = bmp->FQuantizes;
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) const {
  if (ACanvas == nullptr || Empty()) return;
  // Stretches the whole picture into Rect. Nothing is drawn for a null canvas or an empty bitmap.
  ACanvas->StretchPixels(Rect, FPixels.data(), FWidth, FHeight, TRect{0, 0, FWidth, FHeight});
}

void TBitmap::SaveToStream(TStream* Stream) const {
  int bpp = 24;
  // pf15bit and pf16bit both store 16 bits per pixel; only pf16bit writes 5-6-5 masks. Formats not
  // listed save as 24 bits.
  switch (FPixelFormat) {
    case pf1bit:
      bpp = 1;
      break;
    case pf4bit:
      bpp = 4;
      break;
    case pf8bit:
      bpp = 8;
      break;
    case pf15bit:
    case pf16bit:
      bpp = 16;
      break;
    case pf32bit:
      bpp = 32;
      break;
    default:
      bpp = 24;
      break;
  }
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint32_t> index;
  if (bpp <= 8) {
    // The bitmap's own colours when they fit, else the standard palette.
    const size_t room = size_t{1} << bpp;
    // ~RGBMask never equals a masked pixel, so the first pixel is always counted. Skipping repeats
    // of the previous pixel avoids most map lookups.
    uint32_t previous = ~RGBMask;
    for (uint32_t p : FPixels) {
      p &= RGBMask;
      if (p == previous) continue;
      previous = p;
      if (index.count(p)) continue;
      // One colour too many clears the map, which selects the standard palette. For example, three
      // colours in a pf1bit bitmap are saved as black and white.
      if (index.size() == room) {
        index.clear();
        break;
      }
      index.emplace(p, 0);
    }
    // An empty bitmap also lands here with no colours, and the next step then gives it a one-entry
    // palette holding black.
    if (!index.empty() || FPixels.empty()) {
      for (auto& [c, i] : index) palette.push_back(c);
      std::sort(palette.begin(), palette.end());
    } else {
      palette = StandardPalette(FPixelFormat);
    }
    if (palette.empty()) palette.push_back(0);
    index.clear();
    // The map is rebuilt to give each palette colour its position in the sorted palette.
    for (size_t i = 0; i < palette.size(); ++i) index.emplace(palette[i], static_cast<uint32_t>(i));
  }
  // Neighbouring pixels mostly share their colour: the last answer is kept.
  uint32_t lastColor = ~RGBMask, lastIndex = 0;  // no colour yet
  // An unknown colour takes the nearest entry, with ties going to the lower index, and is
  // remembered in the map for later pixels.
  auto paletteIndex = [&](uint32_t c) -> uint32_t {
    c &= RGBMask;
    if (c == lastColor) return lastIndex;
    auto it = index.find(c);
    uint32_t best = 0;
    if (it != index.end()) {
      best = it->second;
    } else {
      for (uint32_t i = 1; i < palette.size(); ++i)
        if (Dist2(c, palette[i]) < Dist2(c, palette[best])) best = i;
      index.emplace(c, best);
    }
    lastColor = c;
    lastIndex = best;
    return best;
  };
  const bool fields = FPixelFormat == pf16bit;
  // Rows are padded to whole 4-byte words. A width of 5 at 24 bits needs 120 bits, so 16 bytes; a
  // width of 3 at 1 bit needs 4 bytes.
  const uint32_t stride = ((uint32_t(FWidth) * uint32_t(bpp) + 31) / 32) * 4;
  const uint32_t imageSize = stride * uint32_t(FHeight);
  // The 14-byte file header and 40-byte info header, 12 bytes of masks for pf16bit, and 4 bytes
  // per palette entry. A full 256-colour palette gives 1078.
  const uint32_t headers = 14 + 40 + (fields ? 12 : 0) + uint32_t(palette.size()) * 4;
  std::vector<uint8_t> out;
  out.reserve(headers + imageSize);
  out.push_back('B');
  out.push_back('M');
  // File size, a reserved word, the offset of the pixels, then the info header: its size, width, a
  // positive height (rows bottom-up), 1 plane, bits per pixel, and compression 3 (bit fields) or
  // 0.
  Put32(out, headers + imageSize);
  Put32(out, 0);
  Put32(out, headers);
  Put32(out, 40);
  Put32(out, uint32_t(FWidth));
  Put32(out, uint32_t(FHeight));
  Put16(out, 1);
  Put16(out, uint32_t(bpp));
  Put32(out, fields ? 3 : 0);
  Put32(out, imageSize);
  Put32(out, 3780);  // 96 pixels per inch
  Put32(out, 3780);
  // The number of colours used is the palette's size; the important-colour count 0 means all of
  // them.
  Put32(out, uint32_t(palette.size()));
  Put32(out, 0);
  if (fields) {
    // Red, green and blue masks of the 5-6-5 layout, red in the high bits.
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  for (uint32_t c : palette) {
    // Palette entries are stored as blue, green, red and a zero byte.
    out.push_back(uint8_t(c >> 16));
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c));
    out.push_back(0);
  }
  std::vector<uint8_t> row(stride);
  // The bottom row is written first, matching the positive height.
  for (Integer y = FHeight - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    const uint32_t* src = FPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    for (Integer x = 0; x < FWidth; ++x) {
      const uint32_t c = src[x] & RGBMask;
      const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      const size_t ux = static_cast<size_t>(x);
      switch (bpp) {
        case 1:
          // The leftmost pixel goes in the highest bit. With 4 bits, even x goes in the high
          // nibble.
          row[ux / 8] |= uint8_t(paletteIndex(c) << (7 - ux % 8));
          break;
        case 4:
          row[ux / 2] |= uint8_t(paletteIndex(c) << (ux % 2 ? 0 : 4));
          break;
        case 8:
          row[ux] = uint8_t(paletteIndex(c));
          break;
        case 16: {
          // Red 255, green 128, blue 0 gives 0xF800 | 0x400 = 0xFC00 in 5-6-5. The 5-5-5 layout
          // puts red at bit 10 and leaves the top bit clear.
          const uint32_t v =
              fields ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
          row[ux * 2] = uint8_t(v);
          row[ux * 2 + 1] = uint8_t(v >> 8);
          break;
        }
        case 24:
          row[ux * 3] = uint8_t(b);
          row[ux * 3 + 1] = uint8_t(g);
          row[ux * 3 + 2] = uint8_t(r);
          break;
        // The fourth byte of a 32-bit pixel stays zero from the row fill.
        default:
          row[ux * 4] = uint8_t(b);
          row[ux * 4 + 1] = uint8_t(g);
          row[ux * 4 + 2] = uint8_t(r);
          break;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  Stream->WriteBuffer(out.data(), static_cast<Int64>(out.size()));
}

void TBitmap::LoadFromStream(TStream* Stream) {
  // Reads from the current position to the stream's end. That needs at least 26 bytes (file header
  // plus the smallest info header) and at most 1 GiB + 4096, all held in memory.
  const Int64 start = Stream->Position();
  const Int64 avail = Stream->Size() - start;
  if (avail < 26) throw EInvalidGraphic(InvalidBitmap);
  if (avail > (Int64{1} << 30) + 4096) throw EInvalidGraphic("Bitmap image is too large");
  std::vector<uint8_t> data(static_cast<size_t>(avail));
  Stream->ReadBuffer(data.data(), avail);
  const Reader rd{data};
  if (data[0] != 'B' || data[1] != 'M') throw EInvalidGraphic(InvalidBitmap);
  const uint32_t fileSize = rd.U32(2);
  const uint32_t offBits = rd.U32(10);
  const uint32_t hs = rd.U32(14);
  // A 12-byte header carries 16-bit width and height. The others must be at least 40 bytes, with
  // signed 32-bit sides, and the whole header must lie inside the data.
  const bool core = hs == 12;
  if (!core && hs < 40) throw EInvalidGraphic(InvalidBitmap);
  if (!rd.Has(14, hs)) throw EInvalidGraphic(InvalidBitmap);
  int64_t width, height;
  uint32_t bpp, compression = 0, clrUsed = 0;
  if (core) {
    width = rd.U16(18);
    height = rd.U16(20);
    bpp = rd.U16(24);
  } else {
    width = rd.I32(18);
    height = rd.I32(22);
    bpp = rd.U16(28);
    compression = rd.U32(30);
    clrUsed = rd.U32(46);
  }
  // A negative height stores the top row first. height is 64-bit, so negating the most negative
  // 32-bit value cannot overflow, and the side test then refuses it.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) throw EInvalidGraphic(InvalidBitmap);
  // Both sides are at most 65535 here, so the product cannot overflow.
  if (width * height > GraphicReadPixelLimit()) throw EInvalidGraphic("Bitmap image is too large");
  // Compression 1 is 8-bit run-length and 2 is 4-bit run-length; 3 and 6 are bit fields.
  // Run-length pictures may not be top-down.
  const bool rle = compression == 1 || compression == 2;
  const bool fields = compression == 3 || compression == 6;
  const bool bppOk = (compression == 0 && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) ||
                     (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4) ||
                     (fields && (bpp == 16 || bpp == 32));
  if (!bppOk || (rle && topDown)) throw EInvalidGraphic(InvalidBitmap);

  // Colour masks: inside the larger headers, after the small one.
  uint32_t rMask = 0, gMask = 0, bMask = 0;
  size_t after = 14 + hs;
  if (fields) {
    // The masks sit at byte 54: right after a 40-byte header, and at the same place inside larger
    // headers.
    size_t at = 54;
    if (hs == 40) {
      // After a 40-byte header the palette follows the masks: three masks, or four for compression
      // 6.
      after += compression == 6 ? 16 : 12;
    }
    if (!rd.Has(at, 12)) throw EInvalidGraphic(InvalidBitmap);
    rMask = rd.U32(at);
    gMask = rd.U32(at + 4);
    bMask = rd.U32(at + 8);
  } else if (bpp == 16) {
    // Uncompressed 16-bit data defaults to the 5-5-5 layout.
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  }
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // Palette entries have 3 bytes after the 12-byte header and 4 otherwise. The count is the
    // colours-used field, or 2^bpp when that field is 0, capped at 256.
    const size_t entry = core ? 3 : 4;
    size_t count = clrUsed ? clrUsed : size_t{1} << bpp;
    count = std::min<size_t>(count, 256);
    if (!rd.Has(after, count * entry)) throw EInvalidGraphic(InvalidBitmap);
    for (size_t i = 0; i < count; ++i) {
      const size_t at = after + i * entry;
      // Stored blue, green, red; they are turned into the bitmap's red-low order.
      palette.push_back(rd.U8(at + 2) | rd.U8(at + 1) << 8 | rd.U8(at) << 16);
    }
  }
  // The pixel data offset must fall inside the data read.
  if (offBits >= data.size()) throw EInvalidGraphic(InvalidBitmap);
  const Integer w = static_cast<Integer>(width), h = static_cast<Integer>(height);
  const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  // The data must be all there before the picture is allocated, so that memory follows
  // what the file really holds.
  if (!rle && !rd.Has(offBits, stride * size_t(h))) throw EInvalidGraphic(InvalidBitmap);
  // Run-length coded rows, bottom-up, are walked once to check them before the picture is
  // allocated, then again to paint.
  size_t end = offBits;
  // This first pass paints nothing; it only proves the codes are complete before memory is
  // allocated.
  if (rle && !DecodeRle(
                 rd, offBits, compression, w, h, [](size_t, uint32_t) {}, end))
    throw EInvalidGraphic(InvalidBitmap);
  // Black, without a pixel written: a run-length file that leaves most of its picture
  // untouched costs no more time than its codes.
  internal::TPixelBuffer pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  // An index past the palette's end reads as black.
  auto fromPalette = [&](uint32_t i) { return i < palette.size() ? palette[i] : 0u; };
  if (rle) {
    DecodeRle(
        rd, offBits, compression, w, h, [&](size_t at, uint32_t idx) { pixels[at] = fromPalette(idx); }, end);
  } else {
    const Field fr(rMask), fg(gMask), fb(bMask);
    for (Integer row = 0; row < h; ++row) {
      const size_t base = offBits + stride * size_t(row);
      // Unless the picture is top-down, the file's first row becomes the picture's last.
      const Integer y = topDown ? row : h - 1 - row;
      uint32_t* dst = pixels.data() + static_cast<size_t>(y) * size_t(w);
      for (Integer x = 0; x < w; ++x) {
        const size_t ux = size_t(x);
        uint32_t c = 0;
        switch (bpp) {
          case 1:
            c = fromPalette((data[base + ux / 8] >> (7 - ux % 8)) & 1);
            break;
          case 4:
            c = fromPalette((data[base + ux / 2] >> (ux % 2 ? 0 : 4)) & 0x0F);
            break;
          case 8:
            c = fromPalette(data[base + ux]);
            break;
          case 16: {
            // In 5-5-5, 0x7FFF gives 31 in each field, which Expand widens to 255: white.
            const uint32_t px = rd.U16(base + ux * 2);
            c = fr.Get(px) | fg.Get(px) << 8 | fb.Get(px) << 16;
            break;
          }
          case 24:
            c = data[base + ux * 3 + 2] | uint32_t(data[base + ux * 3 + 1]) << 8 | uint32_t(data[base + ux * 3]) << 16;
            break;
          default:
            // Without bit fields, 32-bit pixels are blue, green, red and an ignored fourth byte.
            if (fields) {
              const uint32_t px = rd.U32(base + ux * 4);
              c = fr.Get(px) | fg.Get(px) << 8 | fb.Get(px) << 16;
            } else {
              c = data[base + ux * 4 + 2] | uint32_t(data[base + ux * 4 + 1]) << 8 |
                  uint32_t(data[base + ux * 4]) << 16;
            }
            break;
        }
        dst[x] = c;
      }
    }
    end = offBits + stride * size_t(h);
  }
  FPixels = std::move(pixels);
  FWidth = w;
  FHeight = h;
  switch (bpp) {
    case 1:
      FPixelFormat = pf1bit;
      break;
    case 4:
      FPixelFormat = pf4bit;
      break;
    case 8:
      FPixelFormat = pf8bit;
      break;
    case 16:
      // Only a green mask of 0x07E0 marks pf16bit, so the default 5-5-5 layout and any other masks
      // become pf15bit.
      FPixelFormat = gMask == 0x07E0 ? pf16bit : pf15bit;
      break;
    case 24:
      FPixelFormat = pf24bit;
      break;
    default:
      FPixelFormat = pf32bit;
      break;
  }
  // Colours read from a palette are kept as the file gives them; only 16-bit pixels are quantized
  // below.
  FQuantizes = bpp <= 16;
  // Colour masks other than the standard ones give colours the 15- and 16-bit formats do
  // not hold: the picture is kept as its format holds it, so that it saves as it reads.
  if (bpp == 16)
    for (uint32_t& p : FPixels) p = Quantize(p);
  // Leave the stream after the picture, as far as the file says it reaches.
  const size_t stop = fileSize >= end && fileSize <= data.size() ? fileSize : end;
  Stream->SetPosition(start + static_cast<Int64>(std::min(stop, data.size())));
}

}  // namespace plat
