// Colours: interpolation, conversion between TColor and the RGB, HSL, HSV, HSI, CMY and
// CMYK models, grey levels, distance, random colours, the colour of a light wavelength,
// hexadecimal texts, the names of colours, and the palette component TColorArray.
//
// A TColor here is $00BBGGRR: the routines read red, green and blue from its three low
// bytes and do not resolve system colours; the colours they build have a zero top byte.
// Channels are 0..255; hues are degrees; saturation, lightness, value, intensity and the
// CMY(K) components run from 0 to 1. No routine raises; out-of-range inputs are clamped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/plat_types.h"
#include "qelcore/Qel_qelbase.h"
#include "qelcore/Qel_qelcolors/Qel_qelcolors_base.h"  // EQELColArrayError
#include "qelcore/Qel_qelcolors/TColorArray.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_qelcolors {

// ---------------------------------------------------------------------------------------
// Tables.

// Parallel tables of 466 colours and their names: the 16 standard colours, MoneyGreen,
// Cream and MedGray, then the X11 and web colours in alphabetical order, each name
// followed by its numbered variants 1 to 4 where the X11 database has them.
extern const std::array<plat::TColor, 466> AllQELColors;
extern const std::array<std::string_view, 466> AllQELColorNames;

// The 145 X11 and web base colours in alphabetical order of their names (Gray, Green,
// Maroon and Purple with their X11 values; the web values are WebGray ... WebPurple).
extern const std::array<plat::TColor, 145> X11Colors;

// The choice offered by colour pickers: the 16 standard colours, MoneyGreen, SkyBlue,
// Cream, MedGray, then system colours and the special values clDefault and clNone.
extern const std::array<plat::TColor, 47> PredefinedColors;

// ---------------------------------------------------------------------------------------
// Interpolation and simple transforms.

// Each channel trunc(c1 + (c2 - c1) * Fraction), Fraction clamped to 0..1 (NaN counts as 1).
plat::TColor InterpolateColor(plat::TColor Color1, plat::TColor Color2, double Fraction);
// Color1 to Color2 over Fraction 0..0.5, Color2 to Color3 over 0.5..1.
plat::TColor Interpolate3Colors(plat::TColor Color1, plat::TColor Color2, plat::TColor Color3, double Fraction);
// InterpolateColor with 0.5.
plat::TColor MeanColor(plat::TColor Color1, plat::TColor Color2);
// Red and blue exchanged.
plat::TColor ReverseRGBColor(plat::TColor Color);
// Each channel c replaced by 255 - c.
plat::TColor InvertColor(plat::TColor Color);

// ---------------------------------------------------------------------------------------
// Hexadecimal texts.

// The 32-bit value as exactly 8 upper-case hexadecimal digits, without "$".
std::string ColorToHexStr(plat::TColor Color);
// Blanks around the text removed; an optional "$" in front; hexadecimal digits read up
// to the first other character. The empty text gives 0.
plat::TColor HexStrToColor(const std::string& text);

// ---------------------------------------------------------------------------------------
// Colour models.

void RGBtoHSL(int32_t R, int32_t G, int32_t B, double& H, double& S, double& L);
void ColorToHSL(plat::TColor Color, double& H, double& S, double& L);
// Hue taken modulo 360; S and L clamped to 0..1.
void HSLtoRGB(double H, double S, double L, int32_t& R, int32_t& G, int32_t& B);
plat::TColor HSLtoColor(double H, double S, double L);

// A grey gives H = -1 (black H = 0).
void RGBtoHSV(int32_t R, int32_t G, int32_t B, double& H, double& S, double& V);
void ColorToHSV(plat::TColor Color, double& H, double& S, double& V);
// A hue below 0 or from 360 on counts as 0; S and V clamped to 0..1.
void HSVtoRGB(double H, double S, double V, int32_t& R, int32_t& G, int32_t& B);
plat::TColor HSVtoColor(double H, double S, double V);

// A grey gives H = -1 (black H = 0).
void RGBtoHSI(int32_t R, int32_t G, int32_t B, double& H, double& S, double& I);
void ColorToHSI(plat::TColor Color, double& H, double& S, double& I);
// Hue taken modulo 360; S and I clamped to 0..1.
void HSItoRGB(double H, double S, double I, int32_t& R, int32_t& G, int32_t& B);
plat::TColor HSItoColor(double H, double S, double I);

void RGBtoCMY(uint8_t R, uint8_t G, uint8_t B, double& C, double& M, double& Y);
void CMYtoRGB(double C, double M, double Y, uint8_t& R, uint8_t& G, uint8_t& B);
// K becomes the smallest of C, M, Y (after clamping), which is taken off each of them.
void CMYtoCMYK(double& C, double& M, double& Y, double& K);
// K added back to each of C, M, Y, each clamped to 0..1.
void CMYKtoCMY(double& C, double& M, double& Y, double K);

// ---------------------------------------------------------------------------------------
// Grey, distance, random colours, wavelengths and names.

// round(0.3 R + 0.59 G + 0.11 B).
int32_t RGBtoGray(int32_t R, int32_t G, int32_t B);
plat::TColor RGBtoGrayColor(int32_t R, int32_t G, int32_t B);
int32_t ColorToGray(plat::TColor Color);
plat::TColor ColorToGrayColor(plat::TColor Color);

// Euclidean distance of the channels scaled to 0..1 (black to white is 1).
double RGBColorDistance(plat::TColor Color1, plat::TColor Color2);

// Drawn from the platform's generator, blue first, then green, then red. With bounds,
// each channel lies between its minimum and maximum; a reversed pair is exchanged.
plat::TColor RandomColor();
plat::TColor RandomColor(uint8_t RMin, uint8_t RMax, uint8_t GMin, uint8_t GMax, uint8_t BMin, uint8_t BMax);

// The colour of light of that wavelength (380 to below 780 nanometres; black outside),
// each channel's intensity raised to the power Gamma.
plat::TColor WavelengthToColor(int32_t WaveLength, double Gamma);

// The name of the first entry of AllQELColors equal to the colour (all 32 bits), or the
// colour's 8 hexadecimal digits when none is.
std::string ObtainColorName(plat::TColor Color);

}  // namespace Qel_qelcolors

QEL_API_END
