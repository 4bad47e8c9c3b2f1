// Colour interpolation, conversion between the colour models, grey levels, distance,
// random colours, wavelengths and names.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/plat_graphics/colors.h"
#include "platform/plat_math.h"
#include "platform/plat_random.h"
#include "qelcore/Qel_qelcolors.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_qelcolors {

using namespace plat;

namespace {

// Clamped to 0..1; a value that is not a number counts as 0, so that no rounding below
// meets a NaN.
double Clamp01(double x) {
  if (std::isnan(x)) return 0;
  return std::clamp(x, 0.0, 1.0);
}

// No clamping here: the conversions below keep their argument within 0..255 before rounding, so
// the result fits a channel.
int32_t RoundChannel(double x) { return static_cast<int32_t>(Round(x)); }

// Keeps integer channel arguments in range before they are scaled or weighted, e.g. 300 becomes
// 255 and -5 becomes 0.
int32_t ClampChannel(int32_t c) { return std::clamp(c, 0, 255); }

// The Byte casts take each channel as given, so every caller passes values already within 0..255.
TColor ChannelsToColor(int32_t r, int32_t g, int32_t b) {
  return RGB(static_cast<Byte>(r), static_cast<Byte>(g), static_cast<Byte>(b));
}

// Hue brought into 0 (inclusive) to 360 (exclusive); a hue that is not finite counts as 0.
double WrapHue(double H) {
  if (!std::isfinite(H)) return 0;
  // fmod keeps the sign of H: -30 stays -30 and is lifted to 330 below, while 725 becomes 5.
  H = std::fmod(H, 360.0);
  if (H < 0) H += 360;
  if (H >= 360) H = 0;  // a tiny negative hue rounds up to 360 when wrapped
  return H;
}

// (r', g', b') of a sector of 60 degrees for the chroma C and second component X.
void SectorChannels(int32_t sector, double C, double X, double& r, double& g, double& b) {
  // Sector is H/60 truncated, 0..5 for a wrapped hue, and the default arm serves sector 5. C goes
  // to the leading channel, X to the one rising or falling within the sector, and the third is 0;
  // e.g. sector 1 (60 to 120 degrees) gives r = X, g = C, b = 0.
  switch (sector) {
    case 0:
      r = C;
      g = X;
      b = 0;
      break;
    case 1:
      r = X;
      g = C;
      b = 0;
      break;
    case 2:
      r = 0;
      g = C;
      b = X;
      break;
    case 3:
      r = 0;
      g = X;
      b = C;
      break;
    case 4:
      r = X;
      g = 0;
      b = C;
      break;
    default:
      r = C;
      g = 0;
      b = X;
      break;
  }
}

// Hue in degrees from the channel that is largest (ties to red, then green), no wrap.
double HueOfMax(double r, double g, double b, double max, double delta) {
  // Callers return before this when max equals min, so delta is never 0 here. Example R 255, G 0,
  // B 128: red is the max, h = (0 - 128) / 255 = -0.502, times 60 is -30.1, lifted to 329.9.
  double h;
  if (r == max)
    h = (g - b) / delta;
  else if (g == max)
    h = (b - r) / delta + 2;
  else
    h = (r - g) / delta + 4;
  h *= 60;
  if (h < 0) h += 360;
  return h;
}

}  // namespace

// ---- interpolation and simple transforms ------------------------------------------------

TColor InterpolateColor(TColor Color1, TColor Color2, double Fraction) {
  // A NaN fraction gives Color2 outright; the clamp then keeps every channel between its two end
  // values.
  if (std::isnan(Fraction)) Fraction = 1;
  Fraction = std::clamp(Fraction, 0.0, 1.0);
  // Each channel moves Fraction of the way and is truncated toward zero, so the mean of 0 and 255
  // is 127 either way round (127.5 truncated).
  auto channel = [Fraction](int32_t c1, int32_t c2) { return static_cast<int32_t>(Trunc(c1 + (c2 - c1) * Fraction)); };
  return ChannelsToColor(channel(GetRValue(Color1), GetRValue(Color2)), channel(GetGValue(Color1), GetGValue(Color2)),
                         channel(GetBValue(Color1), GetBValue(Color2)));
}

TColor Interpolate3Colors(TColor Color1, TColor Color2, TColor Color3, double Fraction) {
  if (std::isnan(Fraction)) Fraction = 1;
  Fraction = std::clamp(Fraction, 0.0, 1.0);
  // The first half runs Color1 to Color2 and the second Color2 to Color3; 0.5 gives Color2 exactly
  // and 0.75 the midpoint of Color2 and Color3.
  if (Fraction <= 0.5) return InterpolateColor(Color1, Color2, 2 * Fraction);
  return InterpolateColor(Color2, Color3, (Fraction - 0.5) * 2);
}

// Truncation makes the mean of 1 and 2 in a channel 1, not 2.
TColor MeanColor(TColor Color1, TColor Color2) { return InterpolateColor(Color1, Color2, 0.5); }

// Red and blue trade places and green stays, so applying it twice gives back the same channels.
TColor ReverseRGBColor(TColor Color) { return ChannelsToColor(GetBValue(Color), GetGValue(Color), GetRValue(Color)); }

TColor InvertColor(TColor Color) {
  // Each channel becomes its complement, e.g. (10, 200, 255) becomes (245, 55, 0).
  return ChannelsToColor(255 - GetRValue(Color), 255 - GetGValue(Color), 255 - GetBValue(Color));
}

// ---- hexadecimal texts ---------------------------------------------------------------------

std::string ColorToHexStr(TColor Color) {
  // Eight hexadecimal digits of the whole 32-bit value plus the terminator; %08X pads with zeros,
  // so 255 gives "000000FF".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(Color));
  return buf;
}

TColor HexStrToColor(const std::string& text) {
  // Surrounding blanks are stripped first; an empty or blank text gives 0.
  const std::string s = Qel_stringl::StripLTBlanks(text);
  if (s.empty()) return 0;
  // Position 2 steps over a leading "$"; otherwise scanning starts at the first character,
  // position 1.
  int32_t position = s[0] == '$' ? 2 : 1;
  return Qel_stringl::ScanHex(s, position);
}

// ---- HSL -------------------------------------------------------------------------------------

void RGBtoHSL(int32_t R, int32_t G, int32_t B, double& H, double& S, double& L) {
  // Channels are clamped and scaled to 0..1, so out-of-range integers count as 0 or 255.
  const double r = ClampChannel(R) / 255.0, g = ClampChannel(G) / 255.0, b = ClampChannel(B) / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double delta = max - min;
  L = (max + min) / 2;
  // A grey (all channels equal) reports H 0 and S 0, whereas RGBtoHSV and RGBtoHSI report H -1 for
  // a grey.
  if (delta == 0) {
    H = 0;
    S = 0;
    return;
  }
  double h;
  if (r == max)
    h = static_cast<double>(Frac((g - b) / delta / 6)) * 6;
  else if (g == max)
    h = (b - r) / delta + 2;
  else
    h = (r - g) / delta + 4;
  H = 60 * h;
  if (H < 0) H += 360;
  // delta above 0 means max above 0 and min below 1, so L lies strictly between 0 and 1 and the
  // divisor is never 0. Example pure red: L 0.5, divisor 1, S 1, H 0.
  S = delta / (1 - std::fabs(2 * L - 1));
}

void ColorToHSL(TColor Color, double& H, double& S, double& L) {
  RGBtoHSL(GetRValue(Color), GetGValue(Color), GetBValue(Color), H, S, L);
}

void HSLtoRGB(double H, double S, double L, int32_t& R, int32_t& G, int32_t& B) {
  // Unlike HSVtoRGB, the hue is wrapped, so 370 means 10; S and L are clamped to 0..1.
  H = WrapHue(H);
  S = Clamp01(S);
  L = Clamp01(L);
  // C is the chroma, X the second component from the position within the sector pair, and m lifts
  // all three to the lightness. Example H 60, S 1, L 0.5: C 1, sector 1, Frac(0.5) makes |0.5*2 -
  // 1| = 0 so X is 1, m 0, hence r = g = 1, b = 0 and the result is (255, 255, 0).
  const double C = (1 - std::fabs(2 * L - 1)) * S;
  const auto sector = static_cast<int32_t>(H / 60);
  const double X = (1 - std::fabs(static_cast<double>(Frac(H / 120)) * 2 - 1)) * C;
  const double m = L - C / 2;
  double r, g, b;
  SectorChannels(sector, C, X, r, g, b);
  R = RoundChannel((r + m) * 255);
  G = RoundChannel((g + m) * 255);
  B = RoundChannel((b + m) * 255);
}

TColor HSLtoColor(double H, double S, double L) {
  int32_t R, G, B;
  HSLtoRGB(H, S, L, R, G, B);
  return ChannelsToColor(R, G, B);
}

// ---- HSV -------------------------------------------------------------------------------------

void RGBtoHSV(int32_t R, int32_t G, int32_t B, double& H, double& S, double& V) {
  R = ClampChannel(R);
  G = ClampChannel(G);
  B = ClampChannel(B);
  const int32_t max = std::max({R, G, B}), min = std::min({R, G, B});
  // V is the largest channel scaled to 0..1; black gives S 0 and H 0 before any division by max.
  V = max / 255.0;
  if (max == 0) {
    S = 0;
    H = 0;
    return;
  }
  // Example (255, 0, 128): S = 255 / 255 = 1, V 1, and HueOfMax gives about 329.9.
  S = static_cast<double>(max - min) / max;
  if (S == 0) {
    // A grey above black reports H -1 as a mark of no hue; HSVtoRGB maps any H outside 0..360 to 0
    // and ignores the hue anyway when S is 0.
    H = -1;
    return;
  }
  H = HueOfMax(R, G, B, max, max - min);
}

void ColorToHSV(TColor Color, double& H, double& S, double& V) {
  RGBtoHSV(GetRValue(Color), GetGValue(Color), GetBValue(Color), H, S, V);
}

void HSVtoRGB(double H, double S, double V, int32_t& R, int32_t& G, int32_t& B) {
  S = Clamp01(S);
  V = Clamp01(V);
  // The negated test also catches NaN; a hue of 360 or more is not wrapped but becomes 0, so 370
  // gives red rather than the hue at 10 degrees.
  if (!(H >= 0 && H < 360)) H = 0;
  if (S == 0) {
    // Grey: every channel is V scaled to 255.
    R = G = B = RoundChannel(V * 255);
    return;
  }
  const auto sector = static_cast<int32_t>(H / 60);
  // f is the position within the sector; p is the lowest channel, q the falling and t the rising
  // one, all already scaled to 255. Example H 300, S 1, V 1: sector 5, f 0, p 0, q 255, so the
  // default arm gives (255, 0, 255).
  const double f = H / 60 - sector;
  const double p = V * (1 - S) * 255;
  const double q = V * (1 - f * S) * 255;
  const double t = V * (1 - (1 - f) * S) * 255;
  const double v = V * 255;
  double r, g, b;
  switch (sector) {
    case 0:
      r = v;
      g = t;
      b = p;
      break;
    case 1:
      r = q;
      g = v;
      b = p;
      break;
    case 2:
      r = p;
      g = v;
      b = t;
      break;
    case 3:
      r = p;
      g = q;
      b = v;
      break;
    case 4:
      r = t;
      g = p;
      b = v;
      break;
    default:
      r = v;
      g = p;
      b = q;
      break;
  }
  R = RoundChannel(r);
  G = RoundChannel(g);
  B = RoundChannel(b);
}

TColor HSVtoColor(double H, double S, double V) {
  int32_t R, G, B;
  HSVtoRGB(H, S, V, R, G, B);
  return ChannelsToColor(R, G, B);
}

// ---- HSI -------------------------------------------------------------------------------------

void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& H, double& S, double& I) {
  R = ClampChannel(R);
  G = ClampChannel(G);
  B = ClampChannel(B);
  const int32_t max = std::max({R, G, B}), min = std::min({R, G, B});
  I = (static_cast<double>(R) + G + B) / 3 / 255;
  if (max == 0) {
    S = 0;
    H = 0;
    return;
  }
  S = 1 - (min / 255.0) / I;
  if (S == 0) {
    H = -1;
    return;
  }
  H = HueOfMax(R, G, B, max, max - min);
}

void ColorToHSI(TColor Color, double& H, double& S, double& I) {
  RGBtoHSI(GetRValue(Color), GetGValue(Color), GetBValue(Color), H, S, I);
}

void HSItoRGB(double H, double S, double I, int32_t& R, int32_t& G, int32_t& B) {
  H = WrapHue(H);
  S = Clamp01(S);
  I = Clamp01(I);
  const auto sector = static_cast<int32_t>(H / 60);
  // Z runs from 0 at each primary to 1 midway between two; C is chosen so the two nonzero channels
  // before m sum to 3*I*S, and m = I*(1-S) adds the grey part, making the mean of the three I.
  const double Z = 1 - std::fabs(static_cast<double>(Frac(H / 120)) * 2 - 1);
  const double C = 3 * I * S / (1 + Z);
  const double X = C * Z;
  const double m = I * (1 - S);
  double r, g, b;
  SectorChannels(sector, C, X, r, g, b);
  // A bright saturated request can need more than full scale, e.g. H 0, S 1, I 1 gives C 3, so
  // std::min caps each channel at 255. H 0, S 1, I 1/3 gives (255, 0, 0).
  R = RoundChannel(std::min(r + m, 1.0) * 255);
  G = RoundChannel(std::min(g + m, 1.0) * 255);
  B = RoundChannel(std::min(b + m, 1.0) * 255);
}

TColor HSItoColor(double H, double S, double I) {
  int32_t R, G, B;
  HSItoRGB(H, S, I, R, G, B);
  return ChannelsToColor(R, G, B);
}

// ---- CMY and CMYK ----------------------------------------------------------------------------

void RGBtoCMY(uint8_t R, uint8_t G, uint8_t B, double& C, double& M, double& Y) {
  // Byte inputs need no clamp; white gives C = M = Y = 0 and black gives 1 each.
  C = 1 - R / 255.0;
  M = 1 - G / 255.0;
  Y = 1 - B / 255.0;
}

void CMYtoRGB(double C, double M, double Y, uint8_t& R, uint8_t& G, uint8_t& B) {
  // Components are clamped to 0..1 first, so the rounded value fits the byte cast.
  R = static_cast<uint8_t>(RoundChannel((1 - Clamp01(C)) * 255));
  G = static_cast<uint8_t>(RoundChannel((1 - Clamp01(M)) * 255));
  B = static_cast<uint8_t>(RoundChannel((1 - Clamp01(Y)) * 255));
}

void CMYtoCMYK(double& C, double& M, double& Y, double& K) {
  C = Clamp01(C);
  M = Clamp01(M);
  Y = Clamp01(Y);
  // K is the shared part, the smallest component, taken out of all three so at least one of them
  // ends at 0. Example C 0.8, M 0.5, Y 0.3: K 0.3, then C 0.5, M 0.2, Y 0.
  K = std::min({C, M, Y});
  C -= K;
  M -= K;
  Y -= K;
}

void CMYKtoCMY(double& C, double& M, double& Y, double K) {
  // Adds K back and clamps the sums to 0..1; with the example above 0.5 + 0.3 gives 0.8 again. K
  // itself is left as given.
  C = Clamp01(C + K);
  M = Clamp01(M + K);
  Y = Clamp01(Y + K);
}

// ---- grey and distance -----------------------------------------------------------------------

int32_t RGBtoGray(int32_t R, int32_t G, int32_t B) {
  // The weights sum to 1, so clamped channels give a level within 0..255 and white gives 255; pure
  // green gives 0.59 * 255 = 150.45, rounded.
  return RoundChannel(0.3 * ClampChannel(R) + 0.59 * ClampChannel(G) + 0.11 * ClampChannel(B));
}

TColor RGBtoGrayColor(int32_t R, int32_t G, int32_t B) {
  const int32_t level = RGBtoGray(R, G, B);
  return ChannelsToColor(level, level, level);
}

int32_t ColorToGray(TColor Color) { return RGBtoGray(GetRValue(Color), GetGValue(Color), GetBValue(Color)); }

TColor ColorToGrayColor(TColor Color) { return RGBtoGrayColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)); }

double RGBColorDistance(TColor Color1, TColor Color2) {
  const double dR = GetRValue(Color1) - GetRValue(Color2);
  const double dG = GetGValue(Color1) - GetGValue(Color2);
  const double dB = GetBValue(Color1) - GetBValue(Color2);
  // The squared differences are divided by 195075, which is 3 * 255 * 255, the largest possible
  // sum, so black to white gives 1 and equal colours 0.
  return std::sqrt((dR * dR + dG * dG + dB * dB) / 195075);
}

// ---- random colours --------------------------------------------------------------------------

TColor RandomColor() {
  // Channels are drawn blue, green, red in this order, so a given random sequence always yields
  // the same colours.
  const Integer blue = Random(256);
  const Integer green = Random(256);
  const Integer red = Random(256);
  return ChannelsToColor(red, green, blue);
}

TColor RandomColor(uint8_t RMin, uint8_t RMax, uint8_t GMin, uint8_t GMax, uint8_t BMin, uint8_t BMax) {
  auto draw = [](uint8_t lo, uint8_t hi) {
    // Reversed bounds are swapped; the draw adds Random(hi - lo + 1) to lo, e.g. 200 and 100 give
    // 100 plus Random(101).
    if (hi < lo) std::swap(lo, hi);
    return lo + Random(hi - lo + 1);
  };
  const Integer blue = draw(BMin, BMax);
  const Integer green = draw(GMin, GMax);
  const Integer red = draw(RMin, RMax);
  return ChannelsToColor(red, green, blue);
}

// ---- wavelengths -----------------------------------------------------------------------------

TColor WavelengthToColor(int32_t WaveLength, double Gamma) {
  const double w = WaveLength;
  // Each band ramps one channel between 0 and 1 while a neighbour sits at 1; below 380 and from
  // 780 on all three stay 0, giving black. Example 600 with Gamma 1: r 1, g 45 / 65 = 0.692, f 1,
  // so about (255, 177, 0).
  double r = 0, g = 0, b = 0;
  if (w >= 380 && w < 440) {
    r = (440 - w) / 60;
    b = 1;
  } else if (w >= 440 && w < 490) {
    g = (w - 440) / 50;
    b = 1;
  } else if (w >= 490 && w < 510) {
    g = 1;
    b = (510 - w) / 20;
  } else if (w >= 510 && w < 580) {
    r = (w - 510) / 70;
    g = 1;
  } else if (w >= 580 && w < 645) {
    r = 1;
    g = (645 - w) / 65;
  } else if (w >= 645 && w < 780) {
    r = 1;
  }
  double f;
  // f fades the ends: from 0.3 at 380 up to 1 at 420, and from 1 at 700 down to 0.3 at 780;
  // farther out it turns negative and is set to 0 below.
  if (w > 700)
    f = 0.3 + 0.7 * (780 - w) / 80;
  else if (w >= 420)
    f = 1;
  else
    f = 0.3 + 0.7 * (w - 380) / 40;
  if (f < 0) f = 0;
  // A negative gamma lifts weak channels above 1; each channel stays within its byte.
  auto channel = [f, Gamma](double factor) -> int32_t {
    // A zero base returns 0 before pow, which would give infinity for a negative Gamma.
    if (f == 0 || factor == 0) return 0;
    const double v = std::pow(factor * f, Gamma) * 255;
    if (std::isnan(v)) return 0;
    // Covers infinity and any value pushed above full scale.
    if (v >= 255) return 255;
    return RoundChannel(v);
  };
  return ChannelsToColor(channel(r), channel(g), channel(b));
}

// ---- names -----------------------------------------------------------------------------------

std::string ObtainColorName(TColor Color) {
  // The first entry of AllQELColors equal to the colour picks the name at the same index of
  // AllQELColorNames, which must have an entry for that index; an unlisted colour comes back as
  // its eight-digit hexadecimal text.
  const auto it = std::find(AllQELColors.begin(), AllQELColors.end(), Color);
  if (it == AllQELColors.end()) return ColorToHexStr(Color);
  return std::string(AllQELColorNames[static_cast<size_t>(it - AllQELColors.begin())]);
}

}  // namespace Qel_qelcolors
