#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plat_files.h"
#include "qelcore/Qel_qelcolors.h"
#include "tests/shared/cut_file_helpers.h"

using namespace Qel_qelcolors;
using plat::TColor;

namespace {

std::string OutFile(const std::string& name) { return std::string(QEL_TEST_OUT_DIR) + "/" + name; }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A palette of n colours numbered 1..n as their own colour values.
void Number(TColorArray& a, int n) {
  a.Resize(n);
  for (int i = 1; i <= n; ++i) a.SetColorElem(i, i);
}

struct Counter {
  int count = 0;
  plat::TNotifyEvent Handler() {
    return [this](plat::TObject*) { ++count; };
  }
};

}  // namespace

TEST(TColorArray, NewPaletteIsTheRainbow) {
  TColorArray a;
  EXPECT_EQ(a.Size(), 1000);
  EXPECT_EQ(a.ColorElem(1), 0x400020);
  EXPECT_EQ(a.ColorElem(100), 0x800060);
  EXPECT_EQ(a.ColorElem(1000), 0x000040);
  EXPECT_EQ(a.ColorElem(500), 0x00FF18);
  // Clamped reads.
  EXPECT_EQ(a.GetColorElem(0), a.ColorElem(1));
  EXPECT_EQ(a.GetColorElem(-5), a.ColorElem(1));
  EXPECT_EQ(a.GetColorElem(5000), a.ColorElem(1000));
  // The backup holds the same colours.
  a.Fill(0x123456);
  a.Restore();
  EXPECT_EQ(a.ColorElem(100), 0x800060);
}

TEST(TColorArray, WritesAndEvents) {
  TColorArray a;
  Counter c;
  a.OnChange = c.Handler();
  a.SetColorElem(1001, 5);
  a.SetColorElem(0, 5);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(a.ColorElem(1000), 0x000040);
  a.SetColorElem(1000, 5);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(a.ColorElem(1000), 5);
  a.Backup();
  EXPECT_EQ(c.count, 1);

  EXPECT_FALSE(a.Resize(0));
  EXPECT_FALSE(a.Resize(-3));
  EXPECT_EQ(a.Size(), 1000);
  EXPECT_TRUE(a.Resize(1000));
  EXPECT_EQ(c.count, 1);
  EXPECT_TRUE(a.Resize(1002));
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(a.ColorElem(1000), 5);
  EXPECT_EQ(a.ColorElem(1002), 0);
  a.SetSize(0);
  EXPECT_EQ(a.Size(), 1002);
  a.SetSize(3);
  EXPECT_EQ(a.Size(), 3);
  // The backup follows the size and keeps its colours.
  a.Restore();
  EXPECT_EQ(a.ColorElem(1), 0x400020);
}

TEST(TColorArray, Transforms) {
  TColorArray a;
  Number(a, 5);
  Counter c;
  a.OnChange = c.Handler();
  a.MirrorColors();
  EXPECT_EQ(std::vector<TColor>({a.ColorElem(1), a.ColorElem(3), a.ColorElem(5)}), std::vector<TColor>({5, 3, 1}));
  a.InvertColors();
  EXPECT_EQ(a.ColorElem(1), 0xFFFFFA);
  a.ReverseRGB();
  EXPECT_EQ(a.ColorElem(1), 0xFAFFFF);
  a.Fill(0x0000FF);
  EXPECT_EQ(a.ColorElem(4), 0x0000FF);
  EXPECT_EQ(c.count, 4);
}

TEST(TColorArray, FillByInterpolationLevels) {
  TColorArray a;
  const std::vector<TColor> anchors = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  a.FillByInterpolation(5, anchors);
  // Six runs: 1-100 (k 0), 101-299 (k 200), 300-500, 501-699, 700-900, 901-1000 (k 1000).
  const int runStarts[] = {1, 101, 300, 501, 700, 901, 1001};
  for (int r = 0; r < 6; ++r) {
    const TColor first = a.ColorElem(runStarts[r]);
    for (int i = runStarts[r]; i < runStarts[r + 1]; ++i) ASSERT_EQ(a.ColorElem(i), first) << i;
    if (r > 0) {
      EXPECT_NE(first, a.ColorElem(runStarts[r] - 1)) << r;
    }
  }
  EXPECT_EQ(a.ColorElem(1), 0x000000);
  EXPECT_EQ(a.ColorElem(1000), 0xFFFFFF);

  // Continuous fill ends on the last anchor and meets every anchor on the way.
  a.FillByInterpolation(0, anchors);
  EXPECT_EQ(a.ColorElem(250), 0x0000FF);
  EXPECT_EQ(a.ColorElem(1000), 0xFFFFFF);
}

TEST(TColorArray, FillWithFewAnchors) {
  TColorArray a;
  Number(a, 7);
  const TColor one[] = {0xABCDEF};
  a.FillByInterpolation(0, one);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(a.ColorElem(i), 0xABCDEF);
  a.FillByInterpolation(3, one);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(a.ColorElem(i), 0xABCDEF);
  // Without anchors the palette stays as it is.
  a.SetColorElem(2, 1);
  a.FillByInterpolation(0, std::span<const TColor>());
  EXPECT_EQ(a.ColorElem(2), 1);
  // A palette shorter than the anchor list reads only anchors that exist.
  a.Resize(1);
  a.FillByInterpolation(0, ColorArray_Rainbow);
  EXPECT_EQ(a.ColorElem(1), ColorArray_Rainbow[1]);
}

TEST(TColorArray, LogTransform) {
  TColorArray a;
  Number(a, 100);
  a.LogTransform(0);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(a.ColorElem(i), i);
  a.LogTransform(1);
  // Element i takes element round(ln(i) * 100 / ln(100)) + 1.
  EXPECT_EQ(a.ColorElem(1), 1);
  EXPECT_EQ(a.ColorElem(2), 16);
  EXPECT_EQ(a.ColorElem(10), 51);
  EXPECT_EQ(a.ColorElem(100), 100);
  for (int i = 2; i <= 100; ++i) EXPECT_GE(a.ColorElem(i), a.ColorElem(i - 1));
  // Gamma beyond 1 counts as 1; a single colour is left alone.
  TColorArray b;
  Number(b, 100);
  b.LogTransform(7);
  EXPECT_EQ(b.ColorElem(10), 51);
  b.Resize(1);
  b.LogTransform(1);
  EXPECT_EQ(b.ColorElem(1), 1);
}

TEST(TColorArray, ColorToIndex) {
  TColorArray a;
  Number(a, 10);
  a.SetColorElem(7, 0x0000FF);
  a.SetColorElem(9, 0x0000FF);
  double d = -1;
  EXPECT_EQ(a.ColorToIndex(0x0000FF, d), 7);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(a.ColorToIndex(0x0000FE, d), 7);
  EXPECT_GT(d, 0);
  // Everything black but white itself at distance 1: nothing is nearer than 1.
  a.Fill(0);
  EXPECT_EQ(a.ColorToIndex(0xFFFFFF, d), 1);
  EXPECT_EQ(d, 1);
}

TEST(TColorArray, CopyFrom) {
  TColorArray src, dst;
  Number(src, 20);
  dst.Fill(0);
  dst.CopyFrom(&src, 1, 10, 995);
  EXPECT_EQ(dst.ColorElem(994), 0);
  for (int i = 995; i <= 1000; ++i) EXPECT_EQ(dst.ColorElem(i), i - 994);
  // Bounds clamped to the source and exchanged.
  dst.Fill(0);
  dst.CopyFrom(&src, 30, -4, 1);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(dst.ColorElem(i), i);
  EXPECT_EQ(dst.ColorElem(21), 0);
  // Positions before 1 are skipped.
  dst.Fill(0);
  dst.CopyFrom(&src, 1, 5, -1);
  EXPECT_EQ(dst.ColorElem(1), 3);
  EXPECT_EQ(dst.ColorElem(3), 5);
  dst.CopyFrom(nullptr, 1, 5, 1);
  // Within one palette, overlapping ranges copy the original colours.
  src.CopyFrom(&src, 1, 5, 3);
  EXPECT_EQ(std::vector<TColor>({src.ColorElem(3), src.ColorElem(5), src.ColorElem(7)}),
            std::vector<TColor>({1, 3, 5}));
  // Far-off destinations do not overflow.
  dst.CopyFrom(&src, 1, 20, 2147483640);
  EXPECT_EQ(dst.ColorElem(1000), 0);
}

TEST(TColorArray, AssignAndIsEqual) {
  TColorArray a, b;
  Number(a, 12);
  a.Backup();
  a.SetColorElem(1, 0xFF);
  Counter ca, cb;
  a.OnChange = ca.Handler();
  b.OnChange = cb.Handler();
  EXPECT_FALSE(b.IsEqual(&a));
  b.Assign(&a);
  EXPECT_EQ(cb.count, 0);
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(nullptr));
  b.Restore();
  EXPECT_EQ(b.ColorElem(1), 1);  // the backup came along
  EXPECT_EQ(cb.count, 1);        // and b kept its own handler
  EXPECT_EQ(ca.count, 0);
  // Backups are not compared.
  b.SetColorElem(1, 0xFF);
  b.Fill(0);
  b.Assign(&a);
  b.Backup();
  EXPECT_TRUE(b.IsEqual(&a));
  plat::TComponent other;
  EXPECT_THROW(b.Assign(&other), plat::EConvertError);
}

TEST(TColorArray, StoreAndLoad) {
  TColorArray a;
  const std::string name = OutFile("palette.txt");
  ASSERT_TRUE(a.StoreOnFile(10, 5, name));
  std::string expected = "5 10\n";
  for (int i = 5; i <= 10; ++i) expected += ColorToHexStr(a.ColorElem(i)) + "\n";
  EXPECT_EQ(ReadText(name), expected);

  TColorArray b;
  b.Fill(0);
  ASSERT_TRUE(b.LoadFromFile(name, false));
  EXPECT_EQ(b.Size(), 1000);
  EXPECT_EQ(b.ColorElem(4), 0);
  for (int i = 5; i <= 10; ++i) EXPECT_EQ(b.ColorElem(i), a.ColorElem(i));
  EXPECT_EQ(b.ColorElem(11), 0);

  TColorArray c;
  ASSERT_TRUE(c.LoadFromFile(name, true));
  EXPECT_EQ(c.Size(), 10);
  EXPECT_EQ(c.ColorElem(10), a.ColorElem(10));

  // Bounds limited to the palette.
  ASSERT_TRUE(c.StoreOnFile(-3, 99, name));
  EXPECT_EQ(ReadText(name).substr(0, 5), "1 10\n");
  EXPECT_FALSE(c.StoreOnFile(1, 2, OutFile("no/such/dir/p.txt")));
  EXPECT_FALSE(c.LoadFromFile(OutFile("missing.txt"), true));
}

TEST(TColorArray, ReadsLenientColourLines) {
  const std::string name = OutFile("lenient.txt");
  WriteText(name, "2 5\r\n  0000FF\r\n$00ff00\r\n00000000FFFFFFFF  \r\n0\r\n");
  TColorArray a;
  ASSERT_TRUE(a.LoadFromFile(name, true));
  EXPECT_EQ(a.Size(), 5);
  EXPECT_EQ(a.ColorElem(2), 0x0000FF);
  EXPECT_EQ(a.ColorElem(3), 0x00FF00);
  EXPECT_EQ(a.ColorElem(4), static_cast<TColor>(0xFFFFFFFF));
  EXPECT_EQ(a.ColorElem(5), 0);
}

TEST(TColorArray, RefusesBadFiles) {
  const std::string name = OutFile("bad.txt");
  TColorArray a;
  Number(a, 20);
  Counter c;
  a.OnChange = c.Handler();
  const struct {
    const char* text;
    bool adjust;
  } cases[] = {
      {"1 5\n000001\n000002\n", false},  // truncated
      {"1 5\n000001\n000002\n", true},   // truncated, would resize
      {"1 30\n", false},                 // more colours than the palette holds
      {"", false},                       // no header
      {"abc def\n000001\n", false},      // header not numbers
      {"5\n000001\n", false},            // one number only
      {"-2147483647 3\n1\n", true},      // header far off, colour lines missing
      {"4444444444 43\n1\n", true},      // a number beyond 32 bits does not wrap
      // Lines that are no hexadecimal colour.
      {"1 2\n000001\nzz\n", false},
      {"1 2\n000001\nzz\n", true},
      {"1 1\n\n", true},
      {"1 1\n   \n", true},
      {"1 1\n$\n", true},
      {"1 1\n12G4\n", true},
      {"1 1\n-12\n", true},
      {"1 1\n  $12\n", true},
      {"1 1\n$ 12\n", true},
      {"1 1\n1FFFFFFFF\n", true},  // beyond 32 bits
  };
  for (const auto& t : cases) {
    WriteText(name, t.text);
    EXPECT_FALSE(a.LoadFromFile(name, t.adjust)) << t.text;
    EXPECT_EQ(a.Size(), 20) << t.text;
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(a.ColorElem(i), i) << t.text;
  }
  EXPECT_EQ(c.count, 0);
}

TEST(TColorArray, ReadsFromAnOpenFile) {
  const std::string name = OutFile("two.txt");
  WriteText(name, "1 2\nFF\nFF00\n3 3\n0000AB\n");
  TColorArray a;
  plat::TextFile f;
  plat::AssignFile(f, name);
  plat::Reset(f);
  ASSERT_TRUE(a.ReadFromOpenTextFile(f, false));
  ASSERT_TRUE(a.ReadFromOpenTextFile(f, false));
  EXPECT_FALSE(a.ReadFromOpenTextFile(f, false));  // nothing left
  plat::CloseFile(f);
  EXPECT_EQ(a.ColorElem(1), 0xFF);
  EXPECT_EQ(a.ColorElem(2), 0xFF00);
  EXPECT_EQ(a.ColorElem(3), 0xAB);

  plat::AssignFile(f, OutFile("out.txt"));
  plat::Rewrite(f);
  EXPECT_TRUE(a.WriteToOpenTextFile(f, 3, 1));
  plat::CloseFile(f);
  EXPECT_EQ(ReadText(OutFile("out.txt")), "1 3\n000000FF\n0000FF00\n000000AB\n");
  // A file not open for output: false, no exception.
  EXPECT_FALSE(a.WriteToOpenTextFile(f, 1, 3));
}

// A file that lacks a colour line is refused and leaves the palette as it was. The format
// has no end mark: the file without its last line end reads whole, and one cut inside its
// last colour reads that colour from the digits left, as the header states.
TEST(TColorArray, CutFilesAreRefused) {
  TColorArray a;
  a.Resize(4);
  const TColor colours[] = {0x00FF8040, 0x12345678, 0, static_cast<TColor>(0xFFFFFFFF)};
  for (int i = 1; i <= 4; ++i) a.SetColorElem(i, colours[i - 1]);
  const std::string path = cut_files::ScratchPath("palette.txt");
  for (const bool adjust : {true, false}) {
    cut_files::ExpectCutFilesRefused({adjust ? "resizing" : "in place",
                                      [&] {
                                        EXPECT_TRUE(a.StoreOnFile(1, 4, path));
                                        return cut_files::ReadBytes(path);
                                      },
                                      [&](const std::string& Bytes) {
                                        cut_files::WriteBytes(path, Bytes);
                                        TColorArray back;
                                        back.Resize(adjust ? 1 : 4);
                                        const bool ok = back.LoadFromFile(path, adjust);
                                        return cut_files::TReadBack{ok, back.Size() == 4 && back.IsEqual(&a)};
                                      },
                                      {},
                                      {},
                                      /*UnendedLastLine=*/true});
  }
}
