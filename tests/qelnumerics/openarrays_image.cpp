/*
 * Saves a 3 × 2 colour array through SaveArrayAsImg to PNG, BMP and JPEG files and to the
 * clipboard, each cell drawn as a mag × mag block, and reads the images back with the platform
 * image classes to compare pixels. Refused arguments return -1 for an unsupported extension, -2
 * for a bad magnification and -3 for an empty array, and they create no file and keep the
 * clipboard text. A failure to create the file reaches the caller as a platform exception.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/plat_exceptions.h"
#include "platform/plat_graphics/colors.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_graphics/images.h"
#include "qelnumerics/Qel_openarrays.h"

using namespace Qel_openarrays;
namespace fs = std::filesystem;

namespace {

const std::string OutDir = QEL_TEST_OUT_DIR;

std::string Out(const std::string& name) {
  const std::string path = OutDir + "/openarrays_image_" + name;
  // Removing any earlier file lets the exists checks and reloads below see only this run's output.
  fs::remove(path);
  return path;
}

// 3 columns of 2 rows: red, green, blue over white, black and a system colour.
const TInt2DArray Colours = {
    {plat::clRed, plat::clWhite}, {plat::clLime, plat::clBlack}, {plat::clBlue, plat::clBtnFace}};

// plat::ColorToRGB also resolves system colours such as clBtnFace; the mask keeps the low 24 bits
// for comparison with scan-line words.
uint32_t Rgb(int32_t colour) { return static_cast<uint32_t>(plat::ColorToRGB(colour)) & 0xFFFFFF; }

// Every pixel of bmp is the colour of its cell.
void ExpectCells(const plat::TBitmap& bmp, int32_t mag) {
  ASSERT_EQ(bmp.Width(), 3 * mag);
  ASSERT_EQ(bmp.Height(), 2 * mag);
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      // The first index selects x and the second y: with mag 3, pixel (4, 5) belongs to cell
      // [1][1], black.
      const uint32_t got = bmp.ScanLine(y)[x], want = Rgb(Colours[x / mag][y / mag]);
      ASSERT_EQ(got, want) << x << "," << y;
    }
}

}  // namespace

TEST(SaveArrayAsImg, PngBmpAndJpegFiles) {
  const std::string png = Out("a.PNG");  // the extension test ignores case
  ASSERT_EQ(SaveArrayAsImg(png, Colours, 3), 0);
  plat::TPngImage p;
  p.LoadFromFile(png);
  plat::TBitmap fromPng;
  fromPng.Assign(&p);
  ExpectCells(fromPng, 3);

  const std::string bmp = Out("a.bmp");
  ASSERT_EQ(SaveArrayAsImg(bmp, Colours, 1), 0);
  plat::TBitmap b;
  b.LoadFromFile(bmp);
  ExpectCells(b, 1);

  // JPEG is lossy and blends the colour of neighbouring cells: the size and a plain
  // colour are what come back.
  const std::string jpg = Out("a.jpg");
  // 3 columns × 8 give 24 pixels of width, and 2 rows × 8 give 16 of height.
  ASSERT_EQ(SaveArrayAsImg(jpg, Colours, 8), 0);
  plat::TJPEGImage j;
  j.LoadFromFile(jpg);
  EXPECT_EQ(j.Width(), 24);
  EXPECT_EQ(j.Height(), 16);
  // Two columns of three rows at mag 5 give an image 10 wide and 15 tall.
  ASSERT_EQ(SaveArrayAsImg(jpg, TInt2DArray(2, TIntArray(3, plat::clTeal)), 5), 0);
  j.LoadFromFile(jpg);
  plat::TBitmap fromJpg;
  fromJpg.Assign(&j);
  ASSERT_EQ(fromJpg.Width(), 10);
  ASSERT_EQ(fromJpg.Height(), 15);
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const uint32_t got = fromJpg.ScanLine(y)[x];
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(int((got >> shift) & 0xFF) - int((Rgb(plat::clTeal) >> shift) & 0xFF)), 4) << x << "," << y;
    }
}

TEST(SaveArrayAsImg, Clipboard) {
  plat::Clipboard()->Clear();
  // An empty file name sends the bitmap to the clipboard.
  ASSERT_EQ(SaveArrayAsImg("", Colours, 1), 0);
  ASSERT_TRUE(plat::Clipboard()->HasFormat(plat::CF_BITMAP));
  plat::TBitmap b;
  b.Assign(plat::Clipboard());
  ExpectCells(b, 1);
}

TEST(SaveArrayAsImg, RefusedArgumentsWriteNothing) {
  struct Case {
    std::string name;
    int32_t mag, status;
  };
  const Case cases[] = {
      {"b.png", 0, -2}, {"b.png", 11, -2}, {"b.gif", 0, -1}, {"b.gif", 2, -1},
      {"b", 2, -1},     {"b", 0, -2},      {"b.", 1, -1},
  };
  for (const Case& c : cases) {
    const std::string path = Out(c.name);
    EXPECT_EQ(SaveArrayAsImg(path, Colours, c.mag), c.status) << c.name << " " << c.mag;
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
  // The text placed here shows that the refused clipboard calls below leave it in place.
  plat::Clipboard()->SetAsText("kept");
  EXPECT_EQ(SaveArrayAsImg("", Colours, 0), -2);
  EXPECT_EQ(SaveArrayAsImg("", TInt2DArray{{}}, 1), -3);
  EXPECT_EQ(plat::Clipboard()->AsText(), "kept");
  const std::string empty = Out("empty.png");
  EXPECT_EQ(SaveArrayAsImg(empty, TInt2DArray{}, 1), -3);
  EXPECT_FALSE(fs::exists(empty));
}

TEST(SaveArrayAsImg, PlatformFailuresReachTheCaller) {
  // A missing folder reaches the caller as plat::EFCreateError, not as a status code.
  EXPECT_THROW(SaveArrayAsImg(OutDir + "/no/such/folder/c.png", Colours, 1), plat::EFCreateError);
}
