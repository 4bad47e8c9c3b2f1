/*
 * Tests the Qel_qelcolors helpers: interpolation, hex text, the HSL, HSV, HSI, CMY and CMYK
 * conversions, grey values, distance, random colours, wavelengths and the named colour tables.
 * TColor keeps red in the low byte, so 0xFF0000 is blue and 0x00FFFF is yellow. Most cases probe
 * edges: hues outside 0..360, channels outside a byte, NaN arguments, and system colours whose
 * high byte is set. The round trips visit every 0x0F1B37th value of the 24-bit range and demand an
 * exact return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/plat_graphics/colors.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_qelcolors.h"

using namespace Qel_qelcolors;
using plat::TColor;

namespace {

// Holds three int channels. Its defaulted equality and its stream output let gtest compare triples
// and print them on failure.
struct RGBv {
  RGBv(int R, int G, int B) : r(R), g(G), b(B) {}
  int r, g, b;
  friend bool operator==(const RGBv&, const RGBv&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RGBv& v) {
    return os << "(" << v.r << "," << v.g << "," << v.b << ")";
  }
};

// Splits a TColor into its red, green and blue bytes.
RGBv Channels(TColor c) { return {plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)}; }

}  // namespace

TEST(QelColors, Interpolation) {
  // 0.5 between 0 and 255 is 127.5, truncated to 0x7F in each channel.
  EXPECT_EQ(InterpolateColor(plat::clBlack, plat::clWhite, 0.5), 0x7F7F7F);
  // A factor below 0 gives the first colour, and a factor above 1 or NaN gives the second.
  EXPECT_EQ(InterpolateColor(0x102030, 0x908070, -1), 0x102030);
  EXPECT_EQ(InterpolateColor(0x102030, 0x908070, 2), 0x908070);
  EXPECT_EQ(InterpolateColor(0x102030, 0x908070, std::nan("")), 0x908070);
  // Truncation toward zero also when a channel falls.
  EXPECT_EQ(InterpolateColor(0x0000FF, 0x000000, 0.5), 0x00007F);
  // System colours are not resolved: only the three low bytes count.
  EXPECT_EQ(InterpolateColor(plat::clBtnFace, plat::clBtnFace, 0.3) & 0xFF000000, 0);
  EXPECT_EQ(MeanColor(plat::clBlack, plat::clWhite), 0x7F7F7F);
  // Factors 0 to 0.5 blend the first and second colours, and 0.5 to 1 blend the second and third.
  // So 0.25 is halfway from blue to green, 0x007F7F, and 7 gives the third colour.
  EXPECT_EQ(Interpolate3Colors(0x0000FF, 0x00FF00, 0xFF0000, 0.5), 0x00FF00);
  EXPECT_EQ(Interpolate3Colors(0x0000FF, 0x00FF00, 0xFF0000, 0), 0x0000FF);
  EXPECT_EQ(Interpolate3Colors(0x0000FF, 0x00FF00, 0xFF0000, 7), 0xFF0000);
  EXPECT_EQ(Interpolate3Colors(0x0000FF, 0x00FF00, 0xFF0000, 0.25), 0x007F7F);
  EXPECT_EQ(Interpolate3Colors(0x0000FF, 0x00FF00, 0xFF0000, 0.75), 0x7F7F00);
  EXPECT_EQ(ReverseRGBColor(0x123456), 0x563412);
  // ReverseRGBColor swaps bytes 0 and 2. InvertColor flips the low 24 bits, so 0x00FF10 becomes
  // 0xFF00EF.
  EXPECT_EQ(InvertColor(0x00FF10), 0xFF00EF);
}

TEST(QelColors, HexTexts) {
  // Output is always eight upper-case digits of all 32 bits, so clNone and system colours keep
  // their high bytes.
  EXPECT_EQ(ColorToHexStr(plat::clRed), "000000FF");
  EXPECT_EQ(ColorToHexStr(plat::clNone), "1FFFFFFF");
  EXPECT_EQ(ColorToHexStr(plat::clBtnFace), "FF00000F");
  // Surrounding blanks and a leading '$' are accepted. A '#' prefix, empty or blank text, or a
  // lone '$' gives 0.
  EXPECT_EQ(HexStrToColor(" $FF "), 255);
  EXPECT_EQ(HexStrToColor("FF"), 255);
  EXPECT_EQ(HexStrToColor("#FF"), 0);
  EXPECT_EQ(HexStrToColor(""), 0);
  EXPECT_EQ(HexStrToColor("   "), 0);
  EXPECT_EQ(HexStrToColor("$"), 0);
  // Reading stops at the first non-hex character, so "c0ffeeZ1" yields 0xC0FFEE.
  EXPECT_EQ(HexStrToColor("c0ffeeZ1"), 0xC0FFEE);
  EXPECT_EQ(HexStrToColor(ColorToHexStr(plat::clBtnFace)), plat::clBtnFace);
}

TEST(QelColors, HSL) {
  double H, S, L;
  RGBtoHSL(255, 0, 0, H, S, L);
  // H is in degrees and S and L run from 0 to 1. Pure red gives H 0, S 1, L 0.5.
  EXPECT_DOUBLE_EQ(H, 0);
  EXPECT_DOUBLE_EQ(S, 1);
  EXPECT_DOUBLE_EQ(L, 0.5);
  RGBtoHSL(0, 0, 255, H, S, L);
  EXPECT_DOUBLE_EQ(H, 240);
  RGBtoHSL(128, 128, 128, H, S, L);
  // A grey gives H and S exactly 0 here, while the HSV and HSI tests expect H -1 for a grey.
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 0);
  RGBtoHSL(255, 0, 128, H, S, L);  // red maximum with a negative hue
  // With red largest and blue above green, the raw hue is negative and 360 is added: 360 - 60 x
  // 128 / 255.
  EXPECT_NEAR(H, 360 - 60 * 128.0 / 255, 1e-9);
  RGBtoHSL(300, -5, 0, H, S, L);  // channels clamped
  EXPECT_DOUBLE_EQ(S, 1);
  EXPECT_DOUBLE_EQ(L, 0.5);
  ColorToHSL(0x00FF00, H, S, L);
  EXPECT_DOUBLE_EQ(H, 120);

  int R, G, B;
  HSLtoRGB(360, 1, 0.5, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 0));
  // Hues wrap in both directions: -30 gives the same colour as 330, and 960 the same as 240.
  HSLtoRGB(-30, 1, 0.5, R, G, B);
  int R2, G2, B2;
  HSLtoRGB(330, 1, 0.5, R2, G2, B2);
  EXPECT_EQ(RGBv(R, G, B), RGBv(R2, G2, B2));
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 128));
  HSLtoRGB(720 + 240, 2, 0.5, R, G, B);
  // A saturation of 2 still yields pure blue at L 0.5.
  EXPECT_EQ(RGBv(R, G, B), RGBv(0, 0, 255));
  HSLtoRGB(std::nan(""), std::nan(""), 0.5, R, G, B);  // no exception, a grey
  // NaN hue and saturation give a grey: L 0.5 is 127.5, which becomes 128.
  EXPECT_EQ(RGBv(R, G, B), RGBv(128, 128, 128));
  // L 0.25 with S 1 gives green at 0.5 x 255, which is 127.5 and becomes 0x80.
  EXPECT_EQ(HSLtoColor(120, 1, 0.25), 0x008000);
  // Round trip over a spread of colours.
  for (int c = 0; c < 0x1000000; c += 0x0F1B37) {
    ColorToHSL(c, H, S, L);
    EXPECT_EQ(HSLtoColor(H, S, L), c) << std::hex << c;
  }
}

TEST(QelColors, HSVandHSI) {
  double H, S, V;
  RGBtoHSV(0, 0, 0, H, S, V);
  EXPECT_EQ(RGBv(H, S, V), RGBv(0, 0, 0));
  RGBtoHSV(128, 128, 128, H, S, V);
  // For a grey, HSV reports H as -1 and S as 0, and V is the largest channel over 255.
  EXPECT_EQ(H, -1);
  EXPECT_EQ(S, 0);
  EXPECT_DOUBLE_EQ(V, 128.0 / 255);
  RGBtoHSV(255, 0, 64, H, S, V);
  EXPECT_NEAR(H, 360 - 60 * 64.0 / 255, 1e-9);
  ColorToHSV(0xFF0000, H, S, V);
  // 0xFF0000 is blue in TColor, hence the hue of 240.
  EXPECT_DOUBLE_EQ(H, 240);
  EXPECT_DOUBLE_EQ(S, 1);

  int R, G, B;
  HSVtoRGB(360, 1, 1, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 0));
  HSVtoRGB(-10, 1, 1, R, G, B);
  // A hue of -10 gives the same pure red as 0 and 360.
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 0));
  HSVtoRGB(200, 0, 0.5, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(128, 128, 128));
  for (int c = 0; c < 0x1000000; c += 0x0F1B37) {
    ColorToHSV(c, H, S, V);
    EXPECT_EQ(HSVtoColor(H, S, V), c) << std::hex << c;
  }

  double I;
  RGBtoHSI(0, 0, 0, H, S, I);
  EXPECT_EQ(RGBv(H, S, I), RGBv(0, 0, 0));
  RGBtoHSI(128, 128, 128, H, S, I);
  EXPECT_EQ(H, -1);
  EXPECT_EQ(S, 0);
  EXPECT_DOUBLE_EQ(I, 128.0 / 255);
  RGBtoHSI(255, 0, 0, H, S, I);
  EXPECT_DOUBLE_EQ(H, 0);
  EXPECT_DOUBLE_EQ(S, 1);
  EXPECT_DOUBLE_EQ(I, 1.0 / 3);
  ColorToHSI(0x00FF00, H, S, I);
  EXPECT_DOUBLE_EQ(H, 120);
  // HSI to RGB: pure hues, a grey, and the cut at 1 when a channel would overflow.
  HSItoRGB(0, 1, 1.0 / 3, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 0));
  // -240 wraps to 120, which is green.
  HSItoRGB(-240, 1, 1.0 / 3, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(0, 255, 0));
  HSItoRGB(50, 0, 0.5, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(128, 128, 128));
  HSItoRGB(0, 1, 1, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 0));
  EXPECT_EQ(HSItoColor(240, 1, 1.0 / 3), 0xFF0000);
}

TEST(QelColors, ChannelsOutsideAByteAreClamped) {
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  const struct {
    RGBv given, clamped;
  } cases[] = {
      {{1000, 1000, 1000}, {255, 255, 255}}, {{lo, 0, 0}, {0, 0, 0}},    {{1000, 0, 0}, {255, 0, 0}},
      {{-5, 300, 128}, {0, 255, 128}},       {{hi, lo, 7}, {255, 0, 7}}, {{0, 0, hi}, {0, 0, 255}},
  };
  // Each channel is clamped to 0..255 before any conversion, even at INT_MIN and INT_MAX. So every
  // result must equal the result for the clamped triple.
  for (const auto& c : cases) {
    const auto& [r, g, b] = c.given;
    const auto& [cr, cg, cb] = c.clamped;
    EXPECT_EQ(RGBtoGray(r, g, b), RGBtoGray(cr, cg, cb)) << c.given;
    EXPECT_EQ(RGBtoGrayColor(r, g, b), RGBtoGrayColor(cr, cg, cb)) << c.given;
    double H, S, X, cH, cS, cX;
    RGBtoHSL(r, g, b, H, S, X);
    RGBtoHSL(cr, cg, cb, cH, cS, cX);
    EXPECT_TRUE(H == cH && S == cS && X == cX) << "HSL " << c.given;
    RGBtoHSV(r, g, b, H, S, X);
    RGBtoHSV(cr, cg, cb, cH, cS, cX);
    EXPECT_TRUE(H == cH && S == cS && X == cX) << "HSV " << c.given;
    RGBtoHSI(r, g, b, H, S, X);
    RGBtoHSI(cr, cg, cb, cH, cS, cX);
    EXPECT_TRUE(H == cH && S == cS && X == cX) << "HSI " << c.given;
  }
}

TEST(QelColors, CMYandCMYK) {
  double C, M, Y, K;
  // C, M and Y are 1 - channel / 255, so 51 gives 0.8.
  RGBtoCMY(255, 0, 51, C, M, Y);
  EXPECT_DOUBLE_EQ(C, 0);
  EXPECT_DOUBLE_EQ(M, 1);
  EXPECT_DOUBLE_EQ(Y, 0.8);
  uint8_t R, G, B;
  CMYtoRGB(C, M, Y, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 51));
  // Components are clamped to 0..1 before converting: -1 gives 255, 2 gives 0, and 0.5 gives
  // 127.5, which becomes 128.
  CMYtoRGB(-1, 2, 0.5, R, G, B);
  EXPECT_EQ(RGBv(R, G, B), RGBv(255, 0, 128));
  C = 0.5, M = 0.7, Y = 1.5;
  // Y 1.5 is first taken as 1. K is then the smallest component, 0.5, and is taken from each,
  // leaving 0, 0.2 and 0.5.
  CMYtoCMYK(C, M, Y, K);
  EXPECT_DOUBLE_EQ(K, 0.5);
  EXPECT_DOUBLE_EQ(C, 0);
  EXPECT_NEAR(M, 0.2, 1e-15);
  EXPECT_DOUBLE_EQ(Y, 0.5);
  CMYKtoCMY(C, M, Y, K);
  EXPECT_DOUBLE_EQ(C, 0.5);
  EXPECT_NEAR(M, 0.7, 1e-15);
  EXPECT_DOUBLE_EQ(Y, 1);
  C = 0.9, M = 0.2, Y = 0;
  // Adding K back is capped at 1: 0.9 + 0.3 gives C 1.
  CMYKtoCMY(C, M, Y, 0.3);
  EXPECT_DOUBLE_EQ(C, 1);
}

TEST(QelColors, GreyAndDistance) {
  EXPECT_EQ(RGBtoGray(255, 255, 255), 255);
  // Grey weights are 0.30 for red, 0.59 for green and 0.11 for blue, rounded half to even. So red
  // 100 gives 30.
  EXPECT_EQ(RGBtoGray(100, 0, 0), 30);
  EXPECT_EQ(RGBtoGray(0, 0, 50), 6);    // 5.5 rounds to even
  EXPECT_EQ(RGBtoGray(0, 150, 0), 88);  // 88.5 rounds to even
  EXPECT_EQ(RGBtoGrayColor(100, 0, 0), 0x1E1E1E);
  EXPECT_EQ(ColorToGray(0x000064), 30);
  // Full red gives 76.5, which rounds to even 76 = 0x4C, repeated in all three bytes.
  EXPECT_EQ(ColorToGrayColor(0x0000FF), 0x4C4C4C);
  EXPECT_DOUBLE_EQ(RGBColorDistance(plat::clBlack, plat::clWhite), 1);
  EXPECT_DOUBLE_EQ(RGBColorDistance(0x123456, 0x123456), 0);
  // Distance is the Euclidean channel difference scaled so black to white is 1. One full channel
  // alone is therefore sqrt(1/3).
  EXPECT_DOUBLE_EQ(RGBColorDistance(0x0000FF, 0), std::sqrt(1.0 / 3));
}

TEST(QelColors, RandomColors) {
  plat::RandSeed = 12345;
  const uint32_t seed = plat::RandSeed;
  const TColor c = RandomColor();
  plat::RandSeed = seed;
  // RandomColor draws blue, then green, then red, each with Random(256). Three draws after
  // restoring the seed reproduce it.
  const int b = plat::Random(256), g = plat::Random(256), r = plat::Random(256);
  EXPECT_EQ(c, plat::RGB(r, g, b));

  std::set<int> reds;
  for (int i = 0; i < 500; ++i) {
    // The arguments are inclusive red, green and blue bounds. 500 draws are expected to hit all
    // three reds from 10 to 12.
    const TColor x = RandomColor(10, 12, 200, 200, 250, 255);
    EXPECT_EQ(x & 0xFF000000, 0);
    EXPECT_GE(plat::GetRValue(x), 10);
    EXPECT_LE(plat::GetRValue(x), 12);
    EXPECT_EQ(plat::GetGValue(x), 200);
    EXPECT_GE(plat::GetBValue(x), 250);
    reds.insert(plat::GetRValue(x));
  }
  EXPECT_EQ(reds.size(), 3u);
  // Reversed bounds are exchanged, the full range stays within a byte.
  for (int i = 0; i < 300; ++i) {
    const TColor x = RandomColor(12, 10, 0, 255, 255, 0);
    EXPECT_GE(plat::GetRValue(x), 10);
    EXPECT_LE(plat::GetRValue(x), 12);
    EXPECT_EQ(x & 0xFF000000, 0);
  }
}

TEST(QelColors, Wavelengths) {
  // Visible wavelengths run from 380 to 779. Anything outside that range, including negatives,
  // gives 0.
  EXPECT_EQ(Channels(WavelengthToColor(600, 1)), RGBv(255, 177, 0));
  EXPECT_EQ(Channels(WavelengthToColor(450, 1)), RGBv(0, 51, 255));
  EXPECT_EQ(WavelengthToColor(379, 1), 0);
  EXPECT_EQ(WavelengthToColor(780, 1), 0);
  EXPECT_EQ(WavelengthToColor(-5, 1), 0);
  EXPECT_EQ(Channels(WavelengthToColor(700, 1)), RGBv(255, 0, 0));
  // Near the ends an intensity factor scales the channels: 0.65 x 255 is 165.75, which becomes
  // 166.
  EXPECT_EQ(Channels(WavelengthToColor(740, 1)), RGBv(166, 0, 0));    // f = 0.65
  EXPECT_EQ(Channels(WavelengthToColor(400, 1)), RGBv(110, 0, 166));  // f = 0.65, r 2/3
  // Gamma is applied as a power of each channel fraction, so 0.5 raises green from 177 to 212.
  EXPECT_EQ(Channels(WavelengthToColor(600, 0.5)), RGBv(255, 212, 0));
  // A negative gamma lifts weak channels above full strength; they stay in their byte.
  for (int w = 380; w < 780; w += 7) {
    const TColor c = WavelengthToColor(w, -2);
    EXPECT_EQ(c & 0xFF000000, 0) << w;
    const TColor ref = WavelengthToColor(w, 1);
    for (int shift : {0, 8, 16}) EXPECT_EQ((c >> shift & 0xFF) == 0, (ref >> shift & 0xFF) == 0) << w;
  }
  // Gamma -1 lifts green to full strength, and red stays at 255.
  EXPECT_EQ(Channels(WavelengthToColor(600, -1)), RGBv(255, 255, 0));
  EXPECT_EQ(WavelengthToColor(600, std::nan("")), 0x0000FF);  // 1 to any power is 1
}

TEST(QelColors, Tables) {
  // AllQELColorNames and AllQELColors are parallel arrays: the same index gives a name and its
  // colour.
  EXPECT_EQ(AllQELColorNames[0], "Black");
  EXPECT_EQ(AllQELColorNames[15], "White");
  EXPECT_EQ(AllQELColors[15], 0xFFFFFF);
  EXPECT_EQ(AllQELColorNames[18], "MedGray");
  EXPECT_EQ(AllQELColors[18], 0xA4A0A0);
  EXPECT_EQ(AllQELColorNames[19], "AliceBlue");
  EXPECT_EQ(AllQELColors[19], 0xFFF8F0);
  EXPECT_EQ(AllQELColorNames[465], "YellowGreen");
  EXPECT_EQ(AllQELColors[465], 0x32CD9A);
  // Spot checks of published values, as TColor ($BBGGRR).
  const struct {
    const char* name;
    TColor value;
  } spots[] = {{"AntiqueWhite", 0xD7EBFA},   {"AntiqueWhite1", 0xDBEFFF},
               {"AntiqueWhite2", 0xCCDFEE},  {"AntiqueWhite3", 0xB0C0CD},
               {"AntiqueWhite4", 0x78838B},  {"Aquamarine", 0xD4FF7F},
               {"Yellow1", 0x00FFFF},        {"Yellow4", 0x008B8B},
               {"Crimson", 0x3C14DC},        {"RebeccaPurple", 0x993366},
               {"WebGray", 0x808080},        {"WebMaroon", 0x000080},
               {"NavyBlue", 0x800000},       {"LightGoldenRodYellow", 0xD2FAFA},
               {"Indigo", 0x82004B},         {"Maroon1", 0xB334FF},
               {"DarkSlateGray4", 0x8B8B52}, {"VioletRed", 0x9020D0}};
  for (const auto& s : spots) {
    const auto it = std::find(AllQELColorNames.begin(), AllQELColorNames.end(), s.name);
    ASSERT_NE(it, AllQELColorNames.end()) << s.name;
    EXPECT_EQ(AllQELColors[static_cast<size_t>(it - AllQELColorNames.begin())], s.value) << s.name;
  }
  // Every name is unique.
  std::set<std::string> seen;
  for (size_t i = 0; i < AllQELColorNames.size(); ++i) {
    EXPECT_TRUE(seen.insert(std::string(AllQELColorNames[i])).second) << AllQELColorNames[i];
  }
  // X11Colors is a separate table of colour values, shown here by index.
  EXPECT_EQ(X11Colors[0], 0xFFF8F0);
  EXPECT_EQ(X11Colors[2], 0xFFFF00);
  EXPECT_EQ(X11Colors[9], 0xFF0000);
  EXPECT_EQ(X11Colors[144], 0x32CD9A);
  EXPECT_EQ(PredefinedColors[16], plat::clMoneyGreen);
  EXPECT_EQ(PredefinedColors[17], 0xF0CAA6);
  EXPECT_EQ(PredefinedColors[20], plat::clActiveBorder);
  // PredefinedColors mixes plain colours with system colours and the special values 0x20000000 and
  // clNone, 0x1FFFFFFF.
  EXPECT_EQ(PredefinedColors[29], 0x20000000);
  EXPECT_EQ(PredefinedColors[40], 0x1FFFFFFF);
  EXPECT_EQ(PredefinedColors[46], plat::clWindowText);
}

TEST(QelColors, Names) {
  // A colour with an exact match in the name table returns that name. Any other colour returns its
  // eight-digit hex text.
  EXPECT_EQ(ObtainColorName(0x00FFFF), "Yellow");
  EXPECT_EQ(ObtainColorName(0xFFFF00), "Aqua");
  EXPECT_EQ(ObtainColorName(0xFF0000), "Blue");
  EXPECT_EQ(ObtainColorName(0x123456), "00123456");
  EXPECT_EQ(ObtainColorName(0xFFF8F0), "AliceBlue");
  // All 32 bits count: a system colour is not a named colour.
  EXPECT_EQ(ObtainColorName(plat::clSystemColor | 0x00FFFF), "FF00FFFF");
}
