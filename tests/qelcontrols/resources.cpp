// The bitmaps and the dot font compiled into qelcontrols: the generator reproduces the
// checked-in files, every resource loads by name with its size and depth, the segment
// shapes fill as the seven-segment display colours them, and the font's given records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/plat_controls.h"
#include "platform/plat_graphics.h"
#include "qelcontrols/internal/resources.h"
#include "qelcontrols/qelcontrols_init.h"

using namespace plat;
using qelcontrols_internal::ResourceModule;
namespace fs = std::filesystem;

namespace {

// Pixels of this colour are background on the glyph sheets: the sheet test skips them and requires
// that each sheet holds some.
constexpr TColor KeyColor = 0xEBBEEB;

struct Expected {
  const char* Name;
  Integer Width, Height;
  TPixelFormat Format;
};
// Each entry gives a resource's name, width, height and pixel format. Entries 0 to 5 are the
// segment parts used by the segment tests.
constexpr Expected Bitmaps[] = {
    {"SEGVERT", 68, 190, pf1bit},    {"SEGHORZ", 200, 38, pf1bit},     {"SEGDOT", 38, 38, pf1bit},
    {"SEGPLUS", 200, 190, pf24bit},  {"SEGDEG", 160, 138, pf24bit},    {"SEGCOLON", 68, 190, pf24bit},
    {"EMPTYBOX", 16, 16, pf8bit},    {"CHECKEDBOX", 16, 16, pf8bit},   {"CHECKBOX", 32, 32, pf24bit},
    {"RADIOBUT", 28, 28, pf24bit},   {"SLIDETOPBOT", 36, 60, pf24bit}, {"SLIDELFTRGT", 60, 36, pf24bit},
    {"COLSLIDETB", 36, 60, pf24bit}, {"COLSLIDELR", 60, 36, pf24bit},  {"LEDREDGREEN", 28, 28, pf24bit},
    {"ARROWTR", 50, 50, pf24bit},    {"ARROWUD", 50, 50, pf24bit},     {"ARROWLR", 50, 50, pf24bit},
    {"TRAFFICLGT", 62, 62, pf24bit}, {"BEVELEDLED", 34, 34, pf24bit},  {"SMILEYS", 36, 36, pf24bit},
    {"SMILEYRG", 36, 36, pf24bit},   {"BULB", 78, 98, pf24bit},        {"BUTLAMP", 98, 48, pf24bit},
    {"HDLEFT", 96, 32, pf24bit},     {"HDRIGHT", 96, 32, pf24bit},     {"USER1", 48, 48, pf24bit},
    {"USER2", 48, 48, pf24bit},      {"USER3", 48, 48, pf24bit},       {"USER4", 48, 48, pf24bit},
    {"USER5", 48, 48, pf24bit},
};
constexpr int FirstSheet = 8;  // Bitmaps[8..] are the button's glyph sheets

// Reads a whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the pixels exactly equal to c, reading each one through the canvas.
Integer Count(TBitmap& b, TColor c) {
  Integer n = 0;
  for (Integer y = 0; y < b.Height(); ++y)
    for (Integer x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == c;
  return n;
}

// A resource as the display uses it: loaded, then made 32 bits per pixel.
void Load32(TBitmap& b, const char* name) {
  LoadBitmapResource(&b, ResourceModule, name);
  b.SetPixelFormat(pf32bit);
}

class Resources : public ::testing::Test {
 protected:
  // qelcontrols::Initialize runs once, before the first test in this suite.
  static void SetUpTestSuite() { qelcontrols::Initialize(); }
};

}  // namespace

TEST_F(Resources, GeneratorReproducesTheCheckedInFiles) {
  const fs::path out = fs::path(QEL_TEST_OUT_DIR) / "qelcontrols_resgen";
  // The output directory is emptied first so that files left by an earlier run do not count as
  // written.
  fs::remove_all(out);
  fs::create_directories(out);
  // Both paths are quoted for the shell, and a non-zero exit status stops the test at once.
  const std::string command = std::string("\"") + QEL_RESGEN + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::set<std::string> written, checkedIn;
  for (const auto& e : fs::directory_iterator(out)) written.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(QEL_RESOURCE_DIR)) checkedIn.insert(e.path().filename().string());
  // The generator must write exactly the file names of the checked-in resource directory, each
  // identical byte for byte.
  EXPECT_EQ(written, checkedIn);
  for (const std::string& f : written)
    EXPECT_TRUE(ReadAll(out / f) == ReadAll(fs::path(QEL_RESOURCE_DIR) / f)) << f << " differs from the generator's";
}

TEST_F(Resources, EveryBitmapLoadsByNameWithItsSizeAndDepth) {
  for (const Expected& e : Bitmaps) {
    TBitmap b;
    ASSERT_NO_THROW(LoadBitmapResource(&b, ResourceModule, e.Name)) << e.Name;
    EXPECT_EQ(b.Width(), e.Width) << e.Name;
    EXPECT_EQ(b.Height(), e.Height) << e.Name;
    EXPECT_EQ(b.PixelFormat(), e.Format) << e.Name;
  }
  TBitmap b;
  // The module can also be named by the string "QELCONTROLS".
  LoadBitmapResource(&b, "QELCONTROLS", "segvert");  // names without regard to case
  EXPECT_EQ(b.Width(), 68);
  // An unknown name throws EResNotFound.
  EXPECT_THROW(LoadBitmapResource(&b, ResourceModule, "USER6"), EResNotFound);
}

TEST_F(Resources, SegmentPartsAreBlackShapesOnWhite) {
  // Each of the first six entries must hold only black and white, with some black, and white top
  // and bottom rows.
  for (int i = 0; i < 6; ++i) {
    TBitmap b;
    Load32(b, Bitmaps[i].Name);
    const Integer black = Count(b, clBlack), white = Count(b, clWhite);
    EXPECT_GT(black, 0) << Bitmaps[i].Name;
    EXPECT_EQ(black + white, b.Width() * b.Height()) << Bitmaps[i].Name << " has other colours";
    // A white border all round, so that a part placed in a digit touches nothing.
    for (Integer x = 0; x < b.Width(); ++x)
      EXPECT_TRUE(b.Canvas()->Pixels(x, 0) == clWhite && b.Canvas()->Pixels(x, b.Height() - 1) == clWhite)
          << Bitmaps[i].Name;
  }
}

// The display recolours each part by a flood fill from fixed points: each shape must be
// one 4-connected region through those points, and nothing black may be left over.
TEST_F(Resources, SegmentShapesFillCompletelyFromTheirPoints) {
  struct Fill {
    const char* Name;
    std::vector<TPoint> Points;  // filled one after another
  };
  const Fill fills[] = {
      {"SEGVERT", {{34, 95}}},  {"SEGHORZ", {{100, 19}}},    {"SEGDOT", {{19, 19}}},
      {"SEGPLUS", {{100, 95}}}, {"SEGDEG", {{25, 138 / 2}}}, {"SEGCOLON", {{18, 190 - 18}, {68 - 18, 18}}},
  };
  for (const Fill& f : fills) {
    TBitmap b;
    Load32(b, f.Name);
    const Integer black = Count(b, clBlack);
    b.Canvas()->Brush()->SetColor(clRed);
    Integer filled = 0;
    for (const TPoint& p : f.Points) {
      // A fill point that is not black would fill nothing, so the test stops there.
      ASSERT_EQ(b.Canvas()->Pixels(p.X, p.Y), clBlack) << f.Name << " is not black at its fill point";
      // fsSurface repaints the clBlack region around the point with the red brush.
      b.Canvas()->FloodFill(p.X, p.Y, clBlack, fsSurface);
      const Integer now = Count(b, clRed);
      EXPECT_GT(now, filled) << f.Name;  // the colon's two dots are separate regions
      filled = now;
    }
    // After all points, no black may remain, and the red count must equal the black count taken
    // before filling.
    EXPECT_EQ(Count(b, clBlack), 0) << f.Name;
    EXPECT_EQ(filled, black) << f.Name;
  }
}

// A digit composed as the display does (parts ANDed onto white at their corners, then the
// white around them filled from (1, 1)) keeps no white: the parts enclose no background.
TEST_F(Resources, ComposedDigitsLeaveNoEnclosedBackground) {
  TBitmap vert, horz, dot, plus, colon, deg;
  Load32(vert, "SEGVERT");
  Load32(horz, "SEGHORZ");
  Load32(dot, "SEGDOT");
  Load32(plus, "SEGPLUS");
  Load32(colon, "SEGCOLON");
  Load32(deg, "SEGDEG");
  struct Placed {
    TBitmap* Part;
    TPoint At;
  };
  const std::vector<Placed> eight = {{&horz, {94, 0}},  {&vert, {37, 23}},   {&vert, {244, 23}}, {&horz, {57, 197}},
                                     {&vert, {0, 220}}, {&vert, {207, 220}}, {&horz, {20, 394}}, {&dot, {269, 394}}};
  const std::vector<std::vector<Placed>> glyphs = {
      eight, {{&plus, {57, 120}}}, {{&colon, {122, 121}}}, {{&deg, {150, 0}}}};
  for (size_t g = 0; g < glyphs.size(); ++g) {
    // The 312 x 432 canvas receives the eight parts of an eight, or a single plus, colon or degree
    // part. SRCAND keeps a pixel black wherever any part is black.
    TBitmap digit(312, 432);
    digit.SetPixelFormat(pf32bit);
    digit.Canvas()->SetCopyMode(SRCAND);
    for (const Placed& p : glyphs[g]) digit.Canvas()->Draw(p.At.X, p.At.Y, p.Part);
    EXPECT_GT(Count(digit, clBlack), 0);
    // The outer white is filled from (1, 1) with a colour that is neither white nor black, so any
    // white that is left was enclosed by the parts.
    digit.Canvas()->Brush()->SetColor(0x333333);
    digit.Canvas()->FloodFill(1, 1, clWhite, fsSurface);
    EXPECT_EQ(Count(digit, clWhite), 0) << "glyph " << g;
  }
}

TEST_F(Resources, GlyphSheetsHoldFourGlyphsOnTheKeyColour) {
  for (size_t i = FirstSheet; i < std::size(Bitmaps); ++i) {
    const Expected& e = Bitmaps[i];
    TBitmap b;
    LoadBitmapResource(&b, ResourceModule, e.Name);
    // A sheet is a 2 x 2 grid of glyphs, each half the sheet's size. CHECKBOX, 32 x 32, holds four
    // 16 x 16 glyphs, with quadrant q at column q % 2 and row q / 2.
    const Integer gw = e.Width / 2, gh = e.Height / 2;
    // Every pixel of each quadrant is kept so that whole glyphs can be compared.
    std::vector<std::vector<TColor>> quads(4);
    for (int q = 0; q < 4; ++q) {
      const Integer ox = (q % 2) * gw, oy = (q / 2) * gh;
      Integer drawn = 0;
      for (Integer y = 0; y < gh; ++y)
        for (Integer x = 0; x < gw; ++x) {
          const TColor c = b.Canvas()->Pixels(ox + x, oy + y);
          quads[q].push_back(c);
          if (c == KeyColor) continue;
          ++drawn;
          // The bottom row is disabled: grey only.
          if (q >= 2) {
            EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << e.Name;
          }
        }
      EXPECT_GT(drawn, 0) << e.Name << " glyph " << q;
    }
    EXPECT_GT(Count(b, KeyColor), 0) << e.Name;
    // Quadrants 0 and 1 must differ somewhere.
    EXPECT_NE(quads[0], quads[1]) << e.Name << ": on and off look alike";
  }
}

TEST_F(Resources, DotFontTableHoldsTheGivenRecords) {
  const auto data = FindResource(ResourceModule, qelcontrols_internal::DotFontResource);
  // The table must be exactly DotFontRecords records of DotFontRecordSize bytes each.
  ASSERT_EQ(data.size(), size_t(qelcontrols_internal::DotFontRecords * qelcontrols_internal::DotFontRecordSize));
  struct Given {
    int Code;
    std::vector<uint8_t> Record;
  };
  const Given given[] = {
      {32, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {33, {3, 3, 0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x08, 0x00, 0x00}},
      {48, {1, 5, 0x00, 0x1C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00, 0x00}},
      {65, {0, 6, 0x00, 0x08, 0x08, 0x14, 0x14, 0x22, 0x3E, 0x22, 0x22, 0x77, 0x00, 0x00}},
      {103, {0, 6, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x21, 0x21, 0x21, 0x3E, 0x20, 0x20, 0x1E}},
      {196, {0, 6, 0x22, 0x08, 0x08, 0x14, 0x14, 0x22, 0x3E, 0x22, 0x22, 0x77, 0x00, 0x00}},
  };
  for (const Given& g : given) {
    // Records are stored by code from DotFontFirstCode on, so a code's record starts at (code -
    // DotFontFirstCode) * DotFontRecordSize; its first 14 bytes are compared.
    const size_t at = size_t(g.Code - qelcontrols_internal::DotFontFirstCode) * qelcontrols_internal::DotFontRecordSize;
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + at, data.begin() + at + 14), g.Record) << "code " << g.Code;
  }
  // Every record in the layout: columns 0 to 6, left-most 0 to 3, right-most 3 to 6, and
  // no dot outside them.
  for (int code = 32; code < 256; ++code) {
    const uint8_t* r = data.data() + size_t(code - 32) * 14;
    EXPECT_LE(r[0], 3) << code;
    EXPECT_GE(r[1], 3) << code;
    EXPECT_LE(r[1], 6) << code;
    // Byte 0 is the left-most column and byte 1 the right-most, and the mask keeps bits r[0] to
    // r[1]. For 2 and 4: (1 << 5) - 1 = 0x1F, and clearing bits 0 and 1 leaves 0x1C, which is bits
    // 2 to 4. No row byte may set a bit outside the mask.
    const unsigned inside = ((1u << (r[1] + 1)) - 1) & ~((1u << r[0]) - 1);
    for (int row = 0; row < 12; ++row) EXPECT_EQ(r[2 + row] & ~inside, 0u) << code << " row " << row;
  }
  // The printable ASCII characters other than the space all have dots.
  for (int code = 33; code < 127; ++code) {
    const uint8_t* r = data.data() + size_t(code - 32) * 14;
    unsigned any = 0;
    for (int row = 0; row < 12; ++row) any |= r[2 + row];
    EXPECT_NE(any, 0u) << code;
  }
}

// One picture of everything, for a person to look at: the bitmaps twice their size on
// grey, then the dot font, 32 characters a line.
TEST_F(Resources, SheetOfAllResourcesIsSaved) {
  constexpr Integer Scale = 2, Gap = 8, SheetWidth = 1100;
  TBitmap sheet(SheetWidth, 10);
  sheet.SetPixelFormat(pf24bit);
  std::vector<std::pair<TRect, const Expected*>> places;
  Integer x = Gap, y = Gap, rowHeight = 0;
  for (const Expected& e : Bitmaps) {
    // Each bitmap is drawn at twice its size in a cell at least 90 wide, with 14 pixels above it
    // for the name. SEGVERT takes 136 x 380, while EMPTYBOX is drawn 32 x 32 in a 90-wide cell.
    const Integer w = e.Width * Scale, h = e.Height * Scale;
    const Integer cell = std::max<Integer>(w, 90);  // room for the name above
    // A cell that would pass the sheet's right edge starts a new row, placed below the tallest
    // bitmap of the previous row.
    if (x + cell + Gap > SheetWidth) {
      x = Gap;
      y += rowHeight + Gap + 14;
      rowHeight = 0;
    }
    places.push_back({TRect{x, y + 14, x + w, y + 14 + h}, &e});
    x += cell + Gap;
    rowHeight = std::max(rowHeight, h);
  }
  // The font block starts below the last bitmap row. Its 224 codes fill 7 lines of 32 cells, each
  // 24 x 39 pixels, with one 2-pixel dot on a 3-pixel pitch for each bit.
  const Integer fontTop = y + rowHeight + Gap + 14 + Gap;
  constexpr Integer Dot = 2, Pitch = 3, CellW = 8 * Pitch, CellH = 13 * Pitch;
  // The sheet's height is only known now, so it is resized before anything is drawn.
  sheet.SetSize(SheetWidth, fontTop + 7 * CellH + Gap);
  TCanvas* c = sheet.Canvas();
  c->Brush()->SetColor(0xC0C0C0);
  c->FillRect(TRect{0, 0, sheet.Width(), sheet.Height()});
  c->Font()->SetHeight(-11);
  c->Font()->SetColor(clBlack);
  for (const auto& [r, e] : places) {
    TBitmap b;
    LoadBitmapResource(&b, ResourceModule, e->Name);
    // bsClear draws each name without a filled box behind it.
    c->Brush()->SetStyle(bsClear);
    c->TextOut(r.Left, r.Top - 14, e->Name);
    c->StretchDraw(r, &b);
  }
  const auto font = FindResource(ResourceModule, qelcontrols_internal::DotFontResource);
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{Gap, fontTop, Gap + 32 * CellW, fontTop + 7 * CellH});
  for (int code = 32; code < 256; ++code) {
    const uint8_t* rec = font.data() + size_t(code - 32) * 14;
    const Integer ox = Gap + ((code - 32) % 32) * CellW, oy = fontTop + ((code - 32) / 32) * CellH;
    for (int row = 0; row < 12; ++row)
      for (int col = 0; col < 7; ++col) {
        // Bit col of a row byte lights dot column col, with bit 0 on the left; set dots are drawn
        // in lime and clear ones in dark grey.
        c->Brush()->SetColor(((rec[2 + row] >> col) & 1) ? clLime : TColor(0x303030));
        c->FillRect(TRect{ox + col * Pitch, oy + row * Pitch, ox + col * Pitch + Dot, oy + row * Pitch + Dot});
      }
  }
  const fs::path png = fs::path(QEL_TEST_OUT_DIR) / "qelcontrols_resources.png";
  TPngImage image;
  // The bitmap is written as a PNG through TPngImage, and the test checks only that the file
  // exists.
  image.Assign(&sheet);
  image.SaveToFile(png.string());
  EXPECT_TRUE(fs::exists(png));
}
