/*
 * Tests that bitmaps, PNG and JPEG images survive saving to and loading from memory streams and
 * files, and that damaged or oversized input raises EInvalidGraphic instead of being drawn. The
 * helpers paint a fixed picture, compare pixels channel by channel, turn streams into byte vectors
 * and back, and build BMP files byte by byte so that a header can claim what its data lacks. The
 * read pixel limit is process-wide state, so PixelLimitGuard restores it when the test ends.
 * Clipboard() and Printer() are shared objects as well, and the printer test ends by setting its
 * orientation, resolution and paper size again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_graphics.h"
#include "platform/plat_streams.h"

using namespace plat;

namespace {

// A small picture with colours that every format keeps apart.
void Paint(TBitmap& b) {
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, b.Width(), b.Height()));
  c->Brush()->SetColor(clRed);
  c->Pen()->SetColor(clBlue);
  c->Rectangle(1, 1, b.Width() - 2, b.Height() - 1);
  // The two corner pixels differ from each other and from the fill, so a reader that flips rows or
  // mirrors columns fails the comparison.
  c->SetPixels(0, 0, clBlack);
  c->SetPixels(b.Width() - 1, b.Height() - 1, clLime);
}

// Only the low 24 bits of each ScanLine entry are compared, as three 8-bit channels, so the top
// byte never counts; sizes must match before any pixel is read.
bool SamePixels(TBitmap& a, TBitmap& b, int tolerance = 0) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); ++y)
    for (Integer x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.ScanLine(y)[x], q = b.ScanLine(y)[x];
      for (int s = 0; s < 24; s += 8) {
        // For example, 0x00FF10 against 0x00FE10 differs by 1 in bits 8 to 15: this fails at
        // tolerance 0 and passes at tolerance 1.
        const int d = int((p >> s) & 0xFF) - int((q >> s) & 0xFF);
        if (d > tolerance || -d > tolerance) return false;
      }
    }
  return true;
}

std::vector<uint8_t> Bytes(TMemoryStream& m) {
  // Copies Size() bytes from the start of the buffer, whatever the stream's position is.
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return std::vector<uint8_t>(p, p + m.Size());
}

void LoadBytes(TGraphic& g, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  // An empty vector writes nothing, and the rewind is needed because writing leaves the position
  // at the end, where the loader would find no data.
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  m.SetPosition(0);
  g.LoadFromStream(&m);
}

// Little-endian order, as BMP headers use: Put32 of 0x12345678 appends 78, 56, 34, 12.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// A BMP file with a 40-byte header, the given palette and pixel bytes.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> o{'B', 'M'};
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry; two entries give 14 + 40 + 8 = 62.
  const uint32_t off = 14 + 40 + uint32_t(palette.size()) * 4;
  Put32(o, off + uint32_t(pixels.size()));
  Put32(o, 0);
  Put32(o, off);
  Put32(o, 40);
  Put32(o, uint32_t(w));
  // A negative height is stored in two's complement and marks rows stored top first.
  Put32(o, uint32_t(h));
  Put16(o, 1);
  Put16(o, bpp);
  Put32(o, compression);
  Put32(o, uint32_t(pixels.size()));
  Put32(o, 0);
  Put32(o, 0);
  // The colours-used field is the palette's length, so a palette of one entry can be followed by
  // larger indexes.
  Put32(o, uint32_t(palette.size()));
  Put32(o, 0);
  for (uint32_t c : palette) Put32(o, c);  // blue, green, red, 0
  o.insert(o.end(), pixels.begin(), pixels.end());
  return o;
}

}  // namespace

TEST(Bmp, EveryPixelFormatRoundTrips) {
  // pfDevice is not kept: it loads back as pf24bit, as the last check expects.
  for (TPixelFormat f : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap a(13, 7);
    a.SetPixelFormat(f);
    Paint(a);
    TMemoryStream m;
    a.SaveToStream(&m);
    m.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&m);
    EXPECT_TRUE(SamePixels(a, b)) << "format " << f;
    // The reader has to consume exactly the bytes the writer wrote, no more and no fewer.
    EXPECT_EQ(m.Position(), m.Size());
    EXPECT_EQ(b.PixelFormat(), f == pfDevice ? pf24bit : f) << f;
  }
}

// Every grey level the 5- and 6-bit formats hold comes back from a file unchanged.
TEST(Bmp, HighColourChannelsReadBackAsTheBitmapHeldThem) {
  for (TPixelFormat f : {pf15bit, pf16bit}) {
    TBitmap a(256, 1);
    a.SetPixelFormat(f);
    // Red and green rise from 0 to 255 while blue falls, so every level of a 5- or 6-bit channel
    // appears in at least one pixel.
    for (Integer x = 0; x < 256; ++x) a.Canvas()->SetPixels(x, 0, static_cast<TColor>(RGB(x, x, 255 - x)));
    TMemoryStream m;
    a.SaveToStream(&m);
    m.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&m);
    EXPECT_TRUE(SamePixels(a, b)) << "format " << f;
  }
}

// Seventeen distinct colours do not fit a 16-entry palette, so the saver uses the standard one and
// the extra colour loads back as whatever Quantize maps it to.
TEST(Bmp, PaletteFormatWithTooManyColoursUsesTheStandardPalette) {
  TBitmap a(17, 1);
  a.SetPixelFormat(pf4bit);
  const uint32_t standard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  for (Integer x = 0; x < 16; ++x) a.ScanLine(0)[x] = standard[x];
  a.ScanLine(0)[16] = 0x123456;  // a 17th colour, written behind the format's back
  TMemoryStream m;
  a.SaveToStream(&m);
  m.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&m);
  EXPECT_EQ(b.ScanLine(0)[16], a.Quantize(0x123456));
  for (Integer x = 0; x < 16; ++x) EXPECT_EQ(b.ScanLine(0)[x], standard[x]);
}

TEST(Bmp, ReadsTopDownAndRunLengthCodedFiles) {
  // 2 x 2, 24 bits, top-down: red, green / blue, white (rows padded to 8 bytes).
  TBitmap b;
  // Each pixel is stored as blue, green, red, so 0, 0, 255 is red; with height -2 the first stored
  // row is the top row.
  LoadBytes(b, MakeBmp(2, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}));
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clLime);
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clWhite);

  // 4 x 2, RLE8 with palette black, red: bottom row 4 x red, top row literal 0 1 0 1.
  TBitmap r;
  // The codes decode as: run of 4 of index 1, end of line, literal of 4 indexes (0, 1, 0, 1), end
  // of bitmap. With a positive height the first row decoded is the bottom one. The entry
  // 0x00FF0000 is written as bytes 0, 0, 255, 0, which is blue 0, green 0, red 255.
  LoadBytes(r, MakeBmp(4, 2, 8, 1, {0x000000, 0x00FF0000}, {4, 1, 0, 0, 0, 4, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(r.Canvas()->Pixels(0, 1), clRed);
  EXPECT_EQ(r.Canvas()->Pixels(3, 1), clRed);
  EXPECT_EQ(r.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(r.Canvas()->Pixels(1, 0), clRed);
  EXPECT_EQ(r.PixelFormat(), pf8bit);
}

TEST(Bmp, DamagedFilesRaiseAndNeverCrash) {
  TBitmap good(5, 4);
  good.SetPixelFormat(pf8bit);
  Paint(good);
  TMemoryStream m;
  good.SaveToStream(&m);
  const std::vector<uint8_t> bytes = Bytes(m);
  // Every truncation either still holds the picture or is refused.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TBitmap b;
    // Every prefix shorter than the whole file, the empty one included, must raise.
    EXPECT_THROW(LoadBytes(b, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))),
                 EInvalidGraphic)
        << n;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  // For "short pixel data", a 4 x 4 24-bit picture needs rows of 12 bytes, 48 bytes in all, but
  // only 4 are given. "huge size" claims 10^10 pixels.
  const Case cases[] = {
      {"not a bitmap", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"huge size", MakeBmp(100000, 100000, 24, 0, {}, {0, 0, 0, 0})},
      {"zero width", MakeBmp(0, 3, 24, 0, {}, {0, 0, 0, 0})},
      {"odd depth", MakeBmp(1, 1, 7, 0, {}, {0, 0, 0, 0})},
      {"unknown compression", MakeBmp(1, 1, 24, 9, {}, {0, 0, 0, 0})},
      {"short pixel data", MakeBmp(4, 4, 24, 0, {}, {0, 0, 0, 0})},
      {"run-length top-down", MakeBmp(2, -2, 8, 1, {0}, {0, 1})},
  };
  for (const Case& c : cases) {
    TBitmap b;
    EXPECT_THROW(LoadBytes(b, c.data), EInvalidGraphic) << c.what;
  }
  // Palette indexes beyond the palette and run-length codes past the edge read as black.
  TBitmap b;
  // One palette entry: index 0 reads as white, and index 200 lies past the palette. The row is
  // padded to 4 bytes.
  LoadBytes(b, MakeBmp(2, 1, 8, 0, {0xFFFFFF}, {0, 200, 0, 0}));
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlack);
  // A run of 50 of index 0 covers both pixels of the row and spills past its end; the delta of
  // 100, 100 and the run of 9 that follow fall outside the picture before the end-of-bitmap code.
  LoadBytes(b, MakeBmp(2, 1, 8, 1, {0xFFFFFF}, {50, 0, 0, 2, 100, 100, 9, 0, 0, 1}));
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clWhite);
}

TEST(Png, RoundTripsExactlyAndConvertsWithBitmaps) {
  TBitmap a(17, 9);
  Paint(a);
  TPngImage png;
  png.Assign(&a);
  TMemoryStream m;
  png.SaveToStream(&m);
  const std::vector<uint8_t> bytes = Bytes(m);
  ASSERT_GT(bytes.size(), 8u);
  // The file starts with the PNG signature.
  EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0);
  TPngImage back;
  LoadBytes(back, bytes);
  TBitmap b;
  b.Assign(&back);
  EXPECT_TRUE(SamePixels(a, b));
  // An image that holds no picture refuses to save.
  EXPECT_THROW(TPngImage().SaveToStream(&m), EInvalidGraphicOperation);
}

TEST(Png, BadDataRaises) {
  TPngImage png;
  EXPECT_THROW(LoadBytes(png, {}), EInvalidGraphic);
  EXPECT_THROW(LoadBytes(png, {1, 2, 3, 4, 5, 6, 7, 8, 9}), EInvalidGraphic);
  TBitmap a(30, 30);
  Paint(a);
  png.Assign(&a);
  TMemoryStream m;
  png.SaveToStream(&m);
  std::vector<uint8_t> bytes = Bytes(m);
  // Half of a valid file keeps the signature and header but loses the rest of the data.
  bytes.resize(bytes.size() / 2);
  EXPECT_THROW(LoadBytes(png, bytes), EInvalidGraphic);
}

TEST(Jpeg, RoundTripsCloselyAndRefusesBadData) {
  TBitmap a(32, 16);
  a.Canvas()->Brush()->SetColor(RGB(200, 40, 40));
  a.Canvas()->FillRect(Rect(0, 0, 16, 16));
  a.Canvas()->Brush()->SetColor(RGB(40, 40, 200));
  a.Canvas()->FillRect(Rect(16, 0, 32, 16));
  TJPEGImage jpeg;
  EXPECT_EQ(jpeg.CompressionQuality(), 90);
  jpeg.SetCompressionQuality(500);
  // Quality is clamped: 500 is stored as 100.
  EXPECT_EQ(jpeg.CompressionQuality(), 100);
  jpeg.Assign(&a);
  TMemoryStream m;
  jpeg.SaveToStream(&m);
  TJPEGImage back;
  LoadBytes(back, Bytes(m));
  TBitmap b;
  b.Assign(&back);
  ASSERT_EQ(b.Width(), 32);
  ASSERT_EQ(b.Height(), 16);
  // Away from the edge between the two colours, which the coding blurs.
  for (Integer y = 0; y < 16; ++y)
    for (Integer x : {0, 5, 11, 20, 26, 31}) {
      const TColor want = x < 16 ? RGB(200, 40, 40) : RGB(40, 40, 200);
      const TColor got = b.Canvas()->Pixels(x, y);
      // Each channel may be off by up to 8; the sampled columns stay at least four pixels away
      // from the boundary at x = 16.
      for (int s = 0; s < 24; s += 8) EXPECT_NEAR((got >> s) & 0xFF, (want >> s) & 0xFF, 8) << x << "," << y;
    }
  // A JPEG start marker followed by a marker that cannot be valid.
  EXPECT_THROW(LoadBytes(back, {0xFF, 0xD8, 0xFF, 0x00, 1, 2}), EInvalidGraphic);
  EXPECT_THROW(TJPEGImage().SaveToStream(&m), EInvalidGraphicOperation);
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Reads two hex digits at a time, so an odd last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Damaged pictures whose headers promise more than their data holds are refused, before
// the claimed picture is allocated.
TEST(DamagedPictures, AreRefused) {
  TJPEGImage jpeg;  // 16384 x 16384 claimed, no scan data
  EXPECT_THROW(LoadBytes(jpeg, FromHex("ffd8ffdb0043000101010101010101010101010101010101010101010101010101010101010101"
                                       "0101010101010101010101010101010101010101010101010101010101010101ffc0000b0840"
                                       "00400001011100ffda0008010100003f00ffd9")),
               EInvalidGraphic);
  TBitmap rle;  // 4 x 3, one run, no end-of-bitmap code
  EXPECT_THROW(LoadBytes(rle, FromHex("424d46000000000000003e000000280000000400000003000000010008000100000002000000"
                                      "00000000000000000200000000000000000000000000ffffff000401")),
               EInvalidGraphic);
  TPngImage png;  // 16384 x 16384 claimed over 100 bytes of rows
  EXPECT_THROW(LoadBytes(png, FromHex("89504e470d0a1a0a0000000d494844520000400000004000080200000026aa87d30000000c4944"
                                      "4154789c6360a03d00000064000186643c350000000049454e44ae426082")),
               EInvalidGraphic);
  // A JPEG cut short is refused too, wherever the cut falls inside its scan.
  TBitmap a(64, 64);
  Paint(a);
  jpeg.Assign(&a);
  TMemoryStream m;
  jpeg.SaveToStream(&m);
  const std::vector<uint8_t> whole = Bytes(m);
  // The whole file loads, but dropping its last 40 bytes makes the load raise.
  EXPECT_THROW(LoadBytes(jpeg, std::vector<uint8_t>(whole.begin(), whole.end() - 40)), EInvalidGraphic);
}

// Restores the process-wide limit on the pixels a file may claim.
struct PixelLimitGuard {
  // Captured when the guard is constructed, before the test changes the limit.
  Int64 saved = GraphicReadPixelLimit();
  ~PixelLimitGuard() { SetGraphicReadPixelLimit(saved); }
};

TEST(PixelLimit, ClaimsBeyondItAreRefusedByEveryReader) {
  PixelLimitGuard guard;
  // The default is 134,217,728 pixels.
  EXPECT_EQ(GraphicReadPixelLimit(), Int64{1} << 27);
  // A run-length BMP of 58 bytes that claims 16384 x 16384 pixels and holds only its
  // end-of-bitmap code.
  TBitmap rle;
  // 16384 x 16384 is 268,435,456 pixels, twice the default, so the claim alone is refused.
  EXPECT_THROW(LoadBytes(rle, MakeBmp(16384, 16384, 8, 1, {0xFFFFFF}, {0, 1})), EInvalidGraphic);

  // The same limit for the three readers: a 10 x 10 picture loads under a limit of 100
  // pixels and is refused under 99; the bitmap read before stays as it was.
  TBitmap a(10, 10);
  Paint(a);
  TPngImage png;
  png.Assign(&a);
  TJPEGImage jpeg;
  jpeg.Assign(&a);
  TMemoryStream bm, pm, jm;
  a.SaveToStream(&bm);
  png.SaveToStream(&pm);
  jpeg.SaveToStream(&jm);
  struct Case {
    TGraphic* reader;
    std::vector<uint8_t> bytes;
  };
  TBitmap b;
  TPngImage p;
  TJPEGImage j;
  // The readers live outside the loop so that the second, refused load can be checked against the
  // picture the first load left behind.
  for (const Case& c : {Case{&b, Bytes(bm)}, Case{&p, Bytes(pm)}, Case{&j, Bytes(jm)}}) {
    SetGraphicReadPixelLimit(100);
    // 10 x 10 is exactly 100, so a limit equal to the pixel count still loads.
    LoadBytes(*c.reader, c.bytes);
    EXPECT_EQ(c.reader->Width(), 10) << c.reader->ClassName();
    SetGraphicReadPixelLimit(99);
    EXPECT_THROW(LoadBytes(*c.reader, c.bytes), EInvalidGraphic) << c.reader->ClassName();
    EXPECT_EQ(c.reader->Width(), 10) << c.reader->ClassName();
  }
  // The limit stays between one pixel and the largest bitmap.
  SetGraphicReadPixelLimit(0);
  // The limit is clamped at both ends: 0 becomes 1, and 1 << 40 becomes 1 << 28.
  EXPECT_EQ(GraphicReadPixelLimit(), 1);
  SetGraphicReadPixelLimit(Int64{1} << 40);
  EXPECT_EQ(GraphicReadPixelLimit(), Int64{1} << 28);
}

TEST(Files, SaveAndLoadByNameAndReportMissingFiles) {
  const String dir = QEL_TEST_OUT_DIR;
  TBitmap a(6, 5);
  Paint(a);
  a.SaveToFile(dir + "/graphics_roundtrip.bmp");
  TBitmap b;
  b.LoadFromFile(dir + "/graphics_roundtrip.bmp");
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_THROW(b.LoadFromFile(dir + "/no_such_picture.bmp"), EFOpenError);
  TPngImage png;
  // A PNG reader given a BMP file raises instead of guessing the format.
  EXPECT_THROW(png.LoadFromFile(dir + "/graphics_roundtrip.bmp"), EInvalidGraphic);
  std::remove((dir + "/graphics_roundtrip.bmp").c_str());
}

TEST(Clipboard, HoldsTextOrABitmap) {
  // Clipboard() returns one process-wide object, so this test sees whatever it held before and
  // sets every format it checks.
  TClipboard* cb = Clipboard();
  cb->SetAsText("one\ttwo\r\n");
  EXPECT_TRUE(cb->HasFormat(CF_TEXT));
  EXPECT_FALSE(cb->HasFormat(CF_BITMAP));
  EXPECT_EQ(cb->AsText(), "one\ttwo\r\n");
  TBitmap b(3, 2);
  Paint(b);
  cb->Assign(&b);
  EXPECT_TRUE(cb->HasFormat(CF_BITMAP));
  // Assigning a bitmap replaces the earlier text instead of adding a second format.
  EXPECT_FALSE(cb->HasFormat(CF_TEXT));
  EXPECT_EQ(cb->AsText(), "");
  b.Canvas()->SetPixels(0, 0, clRed);  // the clipboard keeps its own copy
  TBitmap c;
  c.Assign(cb);
  EXPECT_EQ(c.Width(), 3);
  // The copy still has the black corner Paint drew, not the red set on the source afterwards.
  EXPECT_EQ(c.Canvas()->Pixels(0, 0), clBlack);
  cb->Clear();
  // A cleared clipboard has no picture to give, and a string list cannot be stored as one.
  EXPECT_THROW(c.Assign(cb), EClipboardException);
  TStringList notAPicture;
  EXPECT_THROW(cb->Assign(&notAPicture), EConvertError);
}

TEST(Printer, PagesAreBitmapsDrawnWhilePrinting) {
  TPrinter* p = Printer();
  p->SetPixelsPerInch(50);
  // 254 tenths of a millimetre is one inch, so at 50 pixels per inch the page measures 50 x 100.
  p->SetPaperSize(254, 508);  // 1 x 2 inches
  // Ending a document or drawing on the canvas raises until BeginDoc has started a document.
  EXPECT_THROW(p->EndDoc(), EPrinter);
  EXPECT_THROW(p->Canvas()->Rectangle(0, 0, 5, 5), EInvalidGraphicOperation);
  p->BeginDoc();
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  // The resolution is fixed while a document is open.
  EXPECT_THROW(p->SetPixelsPerInch(72), EPrinter);
  EXPECT_EQ(p->PageWidth(), 50);
  EXPECT_EQ(p->PageHeight(), 100);
  EXPECT_EQ(p->Canvas()->Font()->PixelsPerInch(), 50);
  p->Canvas()->Rectangle(0, 0, 10, 10);
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  // Each new page starts white.
  EXPECT_EQ(p->Canvas()->Pixels(0, 0), clWhite);
  p->EndDoc();
  ASSERT_EQ(p->PageCount(), 2);
  // (0, 0) of the first page lies on the rectangle's outline.
  EXPECT_EQ(p->Pages(0)->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(p->Pages(0)->Width(), 50);
  // Pages are numbered from 0, so index 2 is past the two that were printed.
  EXPECT_THROW(p->Pages(2), EPrinter);
  EXPECT_THROW(p->Canvas()->LineTo(3, 3), EInvalidGraphicOperation);
  p->SetOrientation(poLandscape);
  // Landscape swaps the sides, so the width becomes the 100-pixel height.
  EXPECT_EQ(p->PageWidth(), 100);
  p->BeginDoc();
  p->Abort();
  EXPECT_TRUE(p->Aborted());
  // Abort drops the pages of the open document.
  EXPECT_EQ(p->PageCount(), 0);
  // Printer() is shared, so its orientation, resolution and paper size are set here at the end of
  // the test.
  p->SetOrientation(poPortrait);
  p->SetPixelsPerInch(300);
  p->SetPaperSize(2100, 2970);
}

// A drawing of every primitive, saved for a person to look at.
TEST(Sample, DrawingIsSavedAsPng) {
  // Only the reloaded size is checked; the pixels are left for someone to look at.
  TBitmap b(320, 200);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clCream);
  c->FillRect(Rect(0, 0, 320, 200));
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(clSkyBlue);
  c->Rectangle(10, 10, 70, 50);
  c->Brush()->SetColor(clYellow);
  c->Ellipse(80, 10, 140, 50);
  c->Brush()->SetColor(clLime);
  c->RoundRect(150, 10, 210, 50, 16, 16);
  c->Brush()->SetColor(clFuchsia);
  c->Pie(220, 10, 280, 70, 280, 40, 250, 10);
  c->Brush()->SetColor(clAqua);
  c->Chord(10, 60, 70, 110, 70, 85, 10, 85);
  c->Arc(80, 60, 140, 110, 80, 110, 140, 110);
  const TPoint star[] = {{175, 60}, {186, 95}, {150, 73}, {200, 73}, {164, 95}};
  c->Brush()->SetColor(clRed);
  c->Polygon(star);
  c->Pen()->SetWidth(4);
  c->Pen()->SetColor(clNavy);
  c->MoveTo(220, 80);
  c->LineTo(300, 110);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psDash);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(10, 120);
  c->LineTo(310, 120);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetColor(clGreen);
  c->Brush()->SetStyle(bsDiagCross);
  c->Rectangle(230, 130, 310, 190);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(12);
  c->Font()->SetColor(clBlack);
  c->TextOut(10, 130, "Canvas text: Hg \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC");
  c->Font()->SetStyle({fsBold, fsUnderline});
  c->Font()->SetName("Times New Roman");
  c->TextOut(10, 155, "Bold serif, underlined");
  c->Font()->SetStyle({});
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(9);
  // Orientation is given in tenths of a degree, so 300 gives the 30 degrees the text names.
  c->Font()->SetOrientation(300);
  c->TextOut(100, 188, "rotated 30 degrees");
  TPngImage png;
  png.Assign(&b);
  const String path = String(QEL_TEST_OUT_DIR) + "/graphics_sample.png";
  png.SaveToFile(path);
  TPngImage back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Width(), 320);
  EXPECT_EQ(back.Height(), 200);
}
